// The files under a folder by their relative paths in ASCII lower case, for the texture roots.
// Folders are listed when a name first needs them and each at most once, so a lookup is a map
// find per part of the name, and a root of 100,000 files is never listed more than once however
// many names are asked. A folder reached again through a link (by device and inode) is not
// listed again: a link that loops adds nothing, however many times a name goes round it.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

class TFolderIndex {
  public:
    // folder: an absolute path ending with '/'.
    explicit TFolderIndex(std::string folder);

    // The relative path of the regular file that relative names ('/' between parts, no "." or
    // ".." parts), every part matched without regard to ASCII letter case: the exact spelling
    // when it exists, else the first spelling in byte order.
    std::optional<std::string> Find(const std::string& relative);

    // Whether the folder was listed and held no file and no folder: a root that is one of
    // thousands the viewer keeps is passed over without a look per name.
    bool KnownEmpty() const;

    // Whether every folder listed so far still has the modification time (and inode) it had
    // when listed. A folder's time changes when a name in it is added, removed or renamed, not
    // when that happens in a subfolder, so each listed folder is checked.
    bool Unchanged() const;

    // The index of the folder, shared: kept while Unchanged, else made anew.
    static std::shared_ptr<TFolderIndex> For(const std::string& folder);

  private:
    // The first spelling in byte order: the name in its folder's first spelling, held only
    // when it differs from the key's last part (most names on disk are written in lower case;
    // a root of 100,000 files otherwise pays an allocation per file for nothing).
    struct TSpelling {
        uint32_t Folder = 0;                     // in FFolderSpellings
        uint32_t NameOffset = 0, NameLength = 0; // in FNames; no length: the key's last part
        bool Several = false;
    };
    std::string Spelling(std::string_view key, const TSpelling& spelling) const;

    // Keys in one block of text, entries in one array and a small open-addressing table of
    // hashes over them: a root of 100,000 files is read without an allocation per file, and the
    // table stays small enough to be probed from the cache.
    class TKeyTable {
      public:
        std::pair<TSpelling*, bool> Insert(std::string_view key);
        const TSpelling* Find(std::string_view key) const;
        bool Empty() const { return FEntries.empty(); }

      private:
        struct TEntry {
            uint32_t Offset = 0, Length = 0; // the key in FText
            TSpelling Value;
        };
        struct TSlot {
            uint32_t Hash = 0;  // of the key, never 0
            uint32_t Entry = 0; // 1 + index in FEntries; 0: free
        };
        static uint32_t HashOf(std::string_view key);
        TSlot& Probe(std::string_view key, uint32_t hash);
        void Grow();
        std::string FText;
        std::vector<TEntry> FEntries;
        std::vector<TSlot> FSlots;
    };
    struct TStamp {
        std::string Path;
        ino_t Inode;
        timespec Modified;
    };
    // The folders of one key (its spellings differ in letter case only), listed together.
    struct TKeyFolder {
        std::vector<uint32_t> Spellings; // in FFolderSpellings
        bool Listed = false;
    };
    static std::string ChildKey(uint32_t folder, std::string_view lowerName);
    void EnsureListed(uint32_t folder);
    void List(uint32_t folder, uint32_t spelling);
    void AddFile(const std::string& key, uint32_t spelling, std::string_view name);

    std::string FFolder;
    mutable std::mutex FLock;
    TKeyTable FFiles;                                      // ChildKey(key folder, name) -> file
    std::string FNames;                                    // spellings that differ from their keys
    std::vector<TKeyFolder> FKeyFolders{1};                // [0]: the root
    std::unordered_map<std::string, uint32_t> FSubfolders; // ChildKey -> key folder
    std::vector<std::string> FFolderSpellings{""};         // "" or "a/B/"
    std::set<std::pair<dev_t, ino_t>> FSeen;               // the folders listed
    std::vector<TStamp> FStamps;
};
