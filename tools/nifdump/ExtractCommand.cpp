/*
 * Extracts the selected entries of one archive into a folder. SelectEntries turns the patterns
 * into entry indices and collects those that matched nothing. ExtractEntries then writes the
 * entries, calling back once per file written or entry refused.
 */
#include "ExtractCommand.h"

#include "ArchiveExtract.h"
#include "Format.h"
#include "MPKFile.h"

#include <cstdio>

namespace {

// fwrite writes every byte of the line, a zero byte included.
void WriteLine(FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
}

} // namespace

int RunExtract(const TExtractCommand& command) {
    TMPKFile archive(command.Archive);
    std::vector<std::string> unmatched;
    const std::vector<int32_t> entries = SelectEntries(archive, command.Entries, unmatched);
    for (const std::string& pattern : unmatched)
        WriteLine(stderr, "nifdump: no entry matches " + EscapeControlBytes(pattern));
    TExtractOptions options;
    options.Force = command.Force;
    options.Written = [](const std::string& path) { WriteLine(stdout, path); };
    options.Refused = [](const std::string& name, const std::string& reason) {
        std::fflush(stdout); // the lines keep their order where both streams meet
        WriteLine(stderr, "nifdump: refused " + EscapeControlBytes(name) + ": " +
                              EscapeControlBytes(reason));
    };
    const int refused = ExtractEntries(archive, entries, command.Folder, options);
    // The status is 1 when any entry was refused or any pattern matched nothing; unmatched
    // patterns do not stop the other entries from being extracted.
    return refused > 0 || !unmatched.empty() ? 1 : 0;
}
