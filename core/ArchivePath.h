// A path that names an archive's entry: "ARCHIVE/ENTRY", where ARCHIVE is an existing regular
// file whose extension is ".npk" or ".mpk" (in any case), and ENTRY is an entry's name (any
// letter case, '/' and '\' alike) or "#N" for entry N counted from 0. The folder separator in
// the path is '/'.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TMPKFile;

struct TArchiveEntryPath {
    std::string Archive;
    std::string Entry; // as written after the archive's '/'
};

// The archive and entry that path names, or none when no part of it up to a '/' is an archive
// file (then the path is an ordinary file's, or an archive's own). isArchiveFile is asked about
// each such part with an archive's extension, from the left; by default it asks the file system.
std::optional<TArchiveEntryPath> SplitArchiveEntryPath(const std::string& path);
std::optional<TArchiveEntryPath>
SplitArchiveEntryPath(const std::string& path,
                      const std::function<bool(const std::string& archive)>& isArchiveFile);

// N for "#N" (decimal digits only, within int32), else none.
std::optional<int32_t> EntryNumber(std::string_view entry);

// The index of the entry that entry names ("#N" or a name), or -1 when there is none.
int32_t FindArchiveEntry(TMPKFile& archive, std::string_view entry);
