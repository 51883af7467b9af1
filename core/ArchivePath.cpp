/*
 * Resolves "ARCHIVE/ENTRY" paths and entry references. SplitArchiveEntryPath tries each prefix
 * ending before a '/', from the left, and takes the first with an archive name that the predicate
 * accepts. FindArchiveEntry resolves "#N" by range, or a name through the archive's IndexOf.
 */
#include "ArchivePath.h"

#include "FileKind.h"
#include "MPKFile.h"
#include "PathText.h"

std::optional<TArchiveEntryPath> SplitArchiveEntryPath(const std::string& path) {
    return SplitArchiveEntryPath(path, IsRegularFile);
}

std::optional<TArchiveEntryPath>
SplitArchiveEntryPath(const std::string& path,
                      const std::function<bool(const std::string& archive)>& isArchiveFile) {
    // A regular file has nothing below it, so the first archive file met is the only one that
    // the path can go through.
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        // The prefix excludes the slash: "a.npk/b/c" tries "a.npk" and yields entry "b/c".
        const std::string archive = path.substr(0, slash);
        if (IsArchiveName(archive) && isArchiveFile(archive))
            return TArchiveEntryPath{archive, path.substr(slash + 1)};
    }
    return std::nullopt;
}

std::optional<int32_t> EntryNumber(std::string_view entry) {
    // A lone "#" and anything not starting with '#' are names, not numbers.
    if (entry.size() < 2 || entry[0] != '#')
        return std::nullopt;
    int64_t value = 0;
    for (const char c : entry.substr(1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit stops well before int64 overflows; "#2147483648" yields none.
        if (value > INT32_MAX)
            return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

int32_t FindArchiveEntry(TMPKFile& archive, std::string_view entry) {
    if (const std::optional<int32_t> number = EntryNumber(entry))
        return *number < archive.Entries.Count() ? *number : -1;
    return archive.IndexOf(entry);
}
