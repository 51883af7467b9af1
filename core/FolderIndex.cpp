#include "FolderIndex.h"

#include "AsciiText.h"

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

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
    const auto found = FFiles.find(key);
    if (found == FFiles.end())
        return std::nullopt;
    if (found->second.Several && found->second.First != relative &&
        IsRegularFile(FFolder + relative))
        return relative;
    return found->second.First;
}

void TFolderIndex::EnsureListed(const std::string& key) {
    if (FListed.contains(key))
        return;
    if (key.empty()) {
        List("", "");
    } else {
        EnsureListed(ParentKey(key));
        const auto spellings = FSubfolders.find(key);
        if (spellings != FSubfolders.end())
            for (const std::string& spelling : std::vector<std::string>(spellings->second))
                List(spelling, key + '/');
    }
    FListed.insert(key);
}

void TFolderIndex::List(const std::string& relative, const std::string& key) {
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
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target {};
            if (::fstatat(fd, entry->d_name, &target, 0) != 0)
                continue;
            type = S_ISREG(target.st_mode) ? DT_REG : S_ISDIR(target.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            auto [spelling, added] = FFiles.try_emplace(key + AsciiLowerCase(name));
            const std::string path = relative + name;
            if (added) {
                spelling->second.First = path;
            } else {
                spelling->second.Several = true;
                if (path < spelling->second.First)
                    spelling->second.First = path;
            }
        } else if (type == DT_DIR) {
            FSubfolders[key + AsciiLowerCase(name)].push_back(relative + name + '/');
        }
    }
    ::closedir(folder);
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
