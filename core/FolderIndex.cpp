/*
 * Resolves relative paths case-insensitively against a folder tree, listing folders only when
 * needed. Each distinct lower-case folder path is a key folder (0 is the root) that may have
 * several on-disk spellings. Files live in a TKeyTable and subfolders in FSubfolders, both keyed
 * by ChildKey. Find walks the parts and calls EnsureListed for a key folder not yet listed, and
 * that lists every spelling through List. List skips folders already in FSeen and stamps each
 * listed one for Unchanged. For caches indexes by root and rebuilds a changed one; Find,
 * KnownEmpty and Unchanged hold FLock.
 */
#include "FolderIndex.h"

#include "AsciiText.h"
#include "FileKind.h"
#include "TextureLookup.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Indexes of this many roots are kept; a viewer that opens models from ever new folders would
// otherwise keep every listing it ever made.
constexpr size_t KeptRoots = 8;

} // namespace

TFolderIndex::TFolderIndex(std::string folder) : FFolder(std::move(folder)) {}

std::optional<std::string> TFolderIndex::Find(const std::string& relative) {
    const std::lock_guard<std::mutex> lock(FLock);
    const std::string key = AsciiLowerCase(relative);
    // Each part is one map find below the folder before it, so a name costs its length however
    // deep it goes, and a part that no listing found ends the walk.
    uint32_t folder = 0;
    bool statted = false;
    for (size_t start = 0;;) {
        if (!FKeyFolders[folder].Listed) {
            // A name spelled as on disk needs no listing: a model whose textures all exist as
            // stored never lists their folders.
            if (!statted && IsRegularFile(FFolder + relative))
                return relative;
            // The direct stat is tried once per call; later unlisted folders on the same walk are
            // listed without repeating it.
            statted = true;
            EnsureListed(folder);
        }
        const size_t slash = key.find('/', start);
        const std::string childKey =
            ChildKey(folder, std::string_view(key).substr(start, slash - start));
        if (slash == std::string::npos) {
            const TSpelling* found = FFiles.Find(childKey);
            if (found == nullptr)
                return std::nullopt;
            std::string first = Spelling(childKey, *found);
            // When several spellings share the key and the one asked for is not the first in byte
            // order, the exact spelling wins if it exists as a regular file.
            if (found->Several && first != relative && IsRegularFile(FFolder + relative))
                return relative;
            return first;
        }
        const auto child = FSubfolders.find(childKey);
        if (child == FSubfolders.end())
            return std::nullopt;
        folder = child->second;
        start = slash + 1;
    }
}

bool TFolderIndex::KnownEmpty() const {
    const std::lock_guard<std::mutex> lock(FLock);
    return FKeyFolders[0].Listed && FSubfolders.empty() && FFiles.Empty();
}

// The key folder's number goes in as its raw four bytes ahead of the name, so the same name under
// different folders gives distinct keys; folder 3 with "a.png" is the four bytes of 3 followed by
// "a.png".
std::string TFolderIndex::ChildKey(uint32_t folder, std::string_view lowerName) {
    std::string key(sizeof folder, '\0');
    std::memcpy(key.data(), &folder, sizeof folder);
    key += lowerName;
    return key;
}

std::string TFolderIndex::Spelling(std::string_view key, const TSpelling& spelling) const {
    const std::string& folder = FFolderSpellings[spelling.Folder];
    // NameLength 0 means the spelling equals the lower-case name, taken from the key after its
    // four-byte prefix.
    return folder + std::string(spelling.NameLength == 0
                                    ? key.substr(sizeof(uint32_t))
                                    : std::string_view(FNames).substr(spelling.NameOffset,
                                                                      spelling.NameLength));
}

void TFolderIndex::EnsureListed(uint32_t folder) {
    if (FKeyFolders[folder].Listed)
        return;
    // Set before listing, so a folder that cannot be opened still counts as listed and is not
    // retried by this index.
    FKeyFolders[folder].Listed = true;
    // List adds key folders (and may grow the vector), so the spellings are copied first.
    const std::vector<uint32_t> spellings = FKeyFolders[folder].Spellings;
    // The root's only spelling is FFolderSpellings[0], the empty string, which is not in
    // FKeyFolders[0].Spellings, so it is listed directly.
    if (folder == 0)
        List(0, 0);
    for (const uint32_t spelling : spellings)
        List(folder, spelling);
}

void TFolderIndex::List(uint32_t keyFolder, uint32_t spellingIndex) {
    // Copied, because pushing to FFolderSpellings in the loop below may reallocate it.
    const std::string relative = FFolderSpellings[spellingIndex];
    if (FolderListingHook)
        FolderListingHook(FFolder + relative);
    const int fd = ::open((FFolder + relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    // A folder already listed under another name (a link to it, or to a folder above it) is
    // left out: its names are found under the name it was listed by.
    if (::fstat(fd, &info) != 0 || !FSeen.emplace(info.st_dev, info.st_ino).second) {
        ::close(fd);
        return;
    }
    FStamps.push_back({FFolder + relative, info.st_ino, info.st_mtim});
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        // Links and unknown types are resolved with a following fstatat, so a link counts as what
        // it points to; a broken link is skipped.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target {};
            if (::fstatat(fd, entry->d_name, &target, 0) != 0)
                continue;
            type = S_ISREG(target.st_mode) ? DT_REG : S_ISDIR(target.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        const std::string key = ChildKey(keyFolder, AsciiLowerCase(name));
        if (type == DT_REG) {
            AddFile(key, spellingIndex, name);
        } else if (type == DT_DIR) {
            // Folders whose names differ only in case share one key folder: the first adds a
            // TKeyFolder, and later ones only add their spelling to it. child->second is an index,
            // so growing FKeyFolders does not invalidate it.
            const auto [child, added] =
                FSubfolders.emplace(key, static_cast<uint32_t>(FKeyFolders.size()));
            if (added)
                FKeyFolders.emplace_back();
            FFolderSpellings.push_back(relative + std::string(name) + '/');
            FKeyFolders[child->second].Spellings.push_back(
                static_cast<uint32_t>(FFolderSpellings.size() - 1));
        }
    }
    ::closedir(folder);
}

// Of files sharing a key, the spelling that sorts first as folder spelling plus name is kept; a
// later one replaces it only when it sorts lower, and Several records that there was a choice.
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
    // The name goes to FNames only when it differs from the key's tail, that is when it has
    // upper-case letters; NameOffset is read only when NameLength is nonzero.
    if (key.compare(key.size() - name.size(), name.size(), name) != 0) {
        spelling->NameLength = static_cast<uint32_t>(name.size());
        FNames += name;
    }
}

std::pair<TFolderIndex::TSpelling*, bool> TFolderIndex::TKeyTable::Insert(std::string_view key) {
    // Grows before inserting, keeping the table at most three quarters full so a probe always
    // meets a free slot; the first insert grows an empty table to 1024 slots.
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
    // Probe only reads, so removing const here changes nothing.
    const TSlot& slot = const_cast<TKeyTable*>(this)->Probe(key, HashOf(key));
    return slot.Entry != 0 ? &FEntries[slot.Entry - 1].Value : nullptr;
}

uint32_t TFolderIndex::TKeyTable::HashOf(std::string_view key) {
    const uint64_t hash = std::hash<std::string_view>()(key);
    // OR-ing in 1 keeps the hash nonzero, and folding the high half in keeps those bits in play.
    return static_cast<uint32_t>(hash ^ (hash >> 32)) | 1;
}

TFolderIndex::TKeyTable::TSlot& TFolderIndex::TKeyTable::Probe(std::string_view key,
                                                               uint32_t hash) {
    const size_t mask = FSlots.size() - 1;
    // The size is a power of two (1024, then doubled), so & mask wraps the linear probe.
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
    // Doubles, or starts at 1024; slots are reinserted by their stored hash, and FEntries, with
    // the indexes the slots hold, stays as it is.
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
        // A failed stat, a different inode or any change in modification time, down to the
        // nanosecond, makes the index stale.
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
    // kept maps a root to its last-use counter and index; uses rises on each call, so the smallest
    // counter marks the least recently asked root.
    auto& [lastUse, index] = kept[folder];
    lastUse = ++uses;
    // A stale index is replaced, not updated; holders of the old shared pointer keep using it.
    if (!index || !index->Unchanged())
        index = std::make_shared<TFolderIndex>(folder);
    // Eviction runs after the insertion; the root just used has the largest counter, so it is
    // never the one removed and kept[folder] below still finds it.
    if (kept.size() > KeptRoots) {
        auto oldest = kept.begin();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->second.first < oldest->second.first)
                oldest = it;
        kept.erase(oldest);
    }
    return kept[folder].second;
}
