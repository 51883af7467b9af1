// The files under a folder by their relative paths in ASCII lower case, for the texture roots.
// Folders are listed when a name first needs them and each at most once, so a lookup is a map
// find, and a root of 100,000 files is never listed more than once however many names are asked.
#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TFolderIndex {
  public:
    // folder: an absolute path ending with '/'.
    explicit TFolderIndex(std::string folder);

    // The relative path of the regular file that relative names ('/' between parts, no "." or
    // ".." parts), every part matched without regard to ASCII letter case: the exact spelling
    // when it exists, else the first spelling in byte order.
    std::optional<std::string> Find(const std::string& relative);

    // Whether every folder listed so far still has the modification time (and inode) it had
    // when listed. A folder's time changes when a name in it is added, removed or renamed, not
    // when that happens in a subfolder, so each listed folder is checked.
    bool Unchanged() const;

    // The index of the folder, shared: kept while Unchanged, else made anew.
    static std::shared_ptr<TFolderIndex> For(const std::string& folder);

  private:
    struct TSpelling {
        std::string First; // in byte order
        bool Several = false;
    };
    struct TStamp {
        std::string Path;
        ino_t Inode;
        timespec Modified;
    };
    void EnsureListed(const std::string& key);
    void List(const std::string& relative, const std::string& key);

    std::string FFolder;
    mutable std::mutex FLock;
    std::unordered_map<std::string, TSpelling> FFiles;                     // key -> file
    std::unordered_map<std::string, std::vector<std::string>> FSubfolders; // key -> "a/B/"
    std::unordered_set<std::string> FListed; // keys of the folders listed ("" the root)
    std::vector<TStamp> FStamps;
};
