// Writing an archive's entries out as files under a folder. Entry names come from the archive, and
// a hostile one can name "../../.bashrc", "/etc/x" or "C:\x": only a name that stays inside the
// folder is written, and nothing is followed out of it (a link in the folder's tree is refused).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMPKFile;

// Why name cannot be written as a path under a folder, or none when it can: an empty name, a
// zero byte, a control byte (below 0x20, and 0x7F), a leading '/' or '\', a drive letter, or a
// segment (between '/' or '\') that is empty, "." or "..".
std::optional<std::string> UnsafeEntryName(std::string_view name);

// The relative path a safe name is written to: '\' as '/'.
std::string EntryFilePath(std::string_view name);

// Makes the folders that file (a path relative to folder, '/' between its segments) names before
// its last segment, below folder, which must exist; returns why not when one cannot be made or
// is not a folder (a link to one is refused, so nothing is followed out of folder). Raises
// Exception when folder cannot be opened.
std::optional<std::string> MakeFoldersBelow(const std::string& folder, const std::string& file);

// pattern matches name: '*' any run of bytes, '?' any one byte, ASCII letter case and '/' against
// '\' aside.
bool EntryNameMatches(std::string_view pattern, std::string_view name);

// The entries the patterns select, in archive order, each once: "#N", a name, or a name with
// wildcards. No pattern selects every entry. A pattern that selects nothing goes to unmatched.
std::vector<int32_t> SelectEntries(TMPKFile& archive, const std::vector<std::string>& patterns,
                                   std::vector<std::string>& unmatched);

struct TExtractOptions {
    bool Force = false; // replace files that exist (regular files only)
    // After each file written: its path relative to the folder.
    std::function<void(const std::string& path)> Written;
    // After each entry not written: its name, and why not.
    std::function<void(const std::string& name, const std::string& reason)> Refused;
};

// Writes the entries under folder (made when missing), each through the temporary-then-rename
// rule, with the folders their names hold. An existing file is kept unless options.Force; an
// entry that would land on a file written earlier in the same run (names alike but for letter
// case, on a file system that does not tell them apart) is refused. Returns how many entries
// were refused. Raises when folder cannot be made or opened.
int ExtractEntries(TMPKFile& archive, const std::vector<int32_t>& entries,
                   const std::string& folder, const TExtractOptions& options);
