#include "FolderIndex.h"

#include "AsciiText.h"
#include "FileKind.h"
#include "TextureLookup.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The part before the last '/', or "".
std::string ParentKey(const std::string& key) {
    const size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// Indexes of this many roots are kept; a viewer that opens models from ever new folders would
// otherwise keep every listing it ever made.
constexpr size_t KeptRoots = 8;

} // namespace

TFolderIndex::TFolderIndex(std::string folder) : FFolder(std::move(folder)) {}

std::optional<std::string> TFolderIndex::Find(const std::string& relative) {
    const std::lock_guard<std::mutex> lock(FLock);
    const std::string key = AsciiLowerCase(relative);
    const std::string parent = ParentKey(key);
    if (!FListed.contains(parent)) {
        // A name spelled as on disk needs no listing: a model whose textures all exist as
        // stored never lists its folder.
        if (IsRegularFile(FFolder + relative))
            return relative;
        EnsureListed(parent);
    }
    const TSpelling* found = FFiles.Find(key);
    if (found == nullptr)
        return std::nullopt;
    std::string first = Spelling(key, *found);
    if (found->Several && first != relative && IsRegularFile(FFolder + relative))
        return relative;
    return first;
}

std::string TFolderIndex::Spelling(std::string_view key, const TSpelling& spelling) const {
    const std::string& folder = FFolderSpellings[spelling.Folder];
    return folder + std::string(spelling.NameLength == 0
                                    ? key.substr(folder.size())
                                    : std::string_view(FNames).substr(spelling.NameOffset,
                                                                      spelling.NameLength));
}

void TFolderIndex::EnsureListed(const std::string& key) {
    if (FListed.contains(key))
        return;
    if (key.empty()) {
        FFolderSpellings.emplace_back();
        List(0, "");
    } else {
        EnsureListed(ParentKey(key));
        const auto spellings = FSubfolders.find(key);
        if (spellings != FSubfolders.end())
            for (const std::string& spelling : std::vector<std::string>(spellings->second)) {
                FFolderSpellings.push_back(spelling);
                List(static_cast<uint32_t>(FFolderSpellings.size() - 1), key + '/');
            }
    }
    FListed.insert(key);
}

void TFolderIndex::List(uint32_t folderIndex, const std::string& key) {
    const std::string relative = FFolderSpellings[folderIndex];
    if (FolderListingHook)
        FolderListingHook(FFolder + relative);
    const int fd = ::open((FFolder + relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0)
        FStamps.push_back({FFolder + relative, info.st_ino, info.st_mtim});
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return;
    }
    std::string fileKey = key;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target {};
            if (::fstatat(fd, entry->d_name, &target, 0) != 0)
                continue;
            type = S_ISREG(target.st_mode) ? DT_REG : S_ISDIR(target.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        fileKey.resize(key.size());
        for (const char c : name)
            fileKey += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (type == DT_REG)
            AddFile(fileKey, folderIndex, name);
        else if (type == DT_DIR)
            FSubfolders[fileKey].push_back(relative + std::string(name) + '/');
    }
    ::closedir(folder);
}

void TFolderIndex::AddFile(const std::string& key, uint32_t folder, std::string_view name) {
    const auto [spelling, added] = FFiles.Insert(key);
    if (!added) {
        spelling->Several = true;
        if (FFolderSpellings[folder] + std::string(name) >= Spelling(key, *spelling))
            return;
    }
    spelling->Folder = folder;
    spelling->NameOffset = static_cast<uint32_t>(FNames.size());
    spelling->NameLength = 0;
    if (key.compare(key.size() - name.size(), name.size(), name) != 0) {
        spelling->NameLength = static_cast<uint32_t>(name.size());
        FNames += name;
    }
}

std::pair<TFolderIndex::TSpelling*, bool> TFolderIndex::TKeyTable::Insert(std::string_view key) {
    if (4 * (FEntries.size() + 1) > 3 * FSlots.size())
        Grow();
    const uint32_t hash = HashOf(key);
    TSlot& slot = Probe(key, hash);
    if (slot.Entry != 0)
        return {&FEntries[slot.Entry - 1].Value, false};
    FEntries.push_back(
        {static_cast<uint32_t>(FText.size()), static_cast<uint32_t>(key.size()), {}});
    FText += key;
    slot = {hash, static_cast<uint32_t>(FEntries.size())};
    return {&FEntries.back().Value, true};
}

const TFolderIndex::TSpelling* TFolderIndex::TKeyTable::Find(std::string_view key) const {
    if (FSlots.empty())
        return nullptr;
    const TSlot& slot = const_cast<TKeyTable*>(this)->Probe(key, HashOf(key));
    return slot.Entry != 0 ? &FEntries[slot.Entry - 1].Value : nullptr;
}

uint32_t TFolderIndex::TKeyTable::HashOf(std::string_view key) {
    const uint64_t hash = std::hash<std::string_view>()(key);
    return static_cast<uint32_t>(hash ^ (hash >> 32)) | 1;
}

TFolderIndex::TKeyTable::TSlot& TFolderIndex::TKeyTable::Probe(std::string_view key,
                                                               uint32_t hash) {
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        TSlot& slot = FSlots[i];
        if (slot.Entry == 0)
            return slot;
        if (slot.Hash == hash) {
            const TEntry& entry = FEntries[slot.Entry - 1];
            if (std::string_view(FText).substr(entry.Offset, entry.Length) == key)
                return slot;
        }
    }
}

void TFolderIndex::TKeyTable::Grow() {
    std::vector<TSlot> old(std::max<size_t>(FSlots.size() * 2, 1024));
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& slot : old)
        if (slot.Entry != 0) {
            size_t i = slot.Hash & mask;
            while (FSlots[i].Entry != 0)
                i = (i + 1) & mask;
            FSlots[i] = slot;
        }
}

bool TFolderIndex::Unchanged() const {
    const std::lock_guard<std::mutex> lock(FLock);
    for (const TStamp& stamp : FStamps) {
        struct stat info {};
        if (::stat(stamp.Path.c_str(), &info) != 0 || info.st_ino != stamp.Inode ||
            info.st_mtim.tv_sec != stamp.Modified.tv_sec ||
            info.st_mtim.tv_nsec != stamp.Modified.tv_nsec)
            return false;
    }
    return true;
}

std::shared_ptr<TFolderIndex> TFolderIndex::For(const std::string& folder) {
    static std::mutex lock;
    static std::map<std::string, std::pair<uint64_t, std::shared_ptr<TFolderIndex>>> kept;
    static uint64_t uses = 0;
    const std::lock_guard<std::mutex> guard(lock);
    auto& [lastUse, index] = kept[folder];
    lastUse = ++uses;
    if (!index || !index->Unchanged())
        index = std::make_shared<TFolderIndex>(folder);
    if (kept.size() > KeptRoots) {
        auto oldest = kept.begin();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->second.first < oldest->second.first)
                oldest = it;
        kept.erase(oldest);
    }
    return kept[folder].second;
}
