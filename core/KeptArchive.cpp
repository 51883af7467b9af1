/*
 * Keeps one opened archive per thread, with its directory already read, and hands it back while a
 * stat of the same path text shows the same device, inode, size and modification time. A path that
 * cannot be stat'ed bypasses the kept archive and leaves it untouched.
 */
#include "KeptArchive.h"

#include <ctime>
#include <sys/stat.h>

namespace {

struct TKept {
    std::string Path;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    std::shared_ptr<TMPKFile> Archive;

    bool Same(const std::string& path, const struct stat& info) const {
        return Archive && Path == path && Device == info.st_dev && Inode == info.st_ino &&
               Size == info.st_size && Modified.tv_sec == info.st_mtim.tv_sec &&
               Modified.tv_nsec == info.st_mtim.tv_nsec;
    }
};

} // namespace

std::shared_ptr<TMPKFile> OpenKeptArchive(const std::string& path) {
    thread_local TKept kept;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::make_shared<TMPKFile>(path); // raises the archive's own error
    if (kept.Same(path, info))
        return kept.Archive;
    // Cleared before opening, so a failed open or directory read leaves nothing kept and the next
    // call opens the file anew instead of returning the old archive.
    kept = {};
    auto archive = std::make_shared<TMPKFile>(path);
    archive->ReadDirectory();
    kept = {path, info.st_dev, info.st_ino, info.st_size, info.st_mtim, archive};
    return archive;
}
