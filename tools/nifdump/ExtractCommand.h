// nifdump --extract [--force] DIR ARCHIVE [ENTRY...]: the archive's entries, or those named (a
// name, "#N", or a name with the wildcards '*' and '?'), written as files under DIR.
#pragma once

#include <string>
#include <vector>

struct TExtractCommand {
    bool Force = false;
    std::string Folder;
    std::string Archive;
    std::vector<std::string> Entries; // none: every entry
};

// Prints each file written (its path under the folder) on standard output and each entry refused
// ("nifdump: refused <name>: <reason>", control bytes escaped) and each ENTRY that selects
// nothing on standard error. Returns 1 when any entry was refused or any ENTRY selected nothing.
int RunExtract(const TExtractCommand& command);
