#include "ExtractCommand.h"

#include "ArchiveExtract.h"
#include "Format.h"
#include "MPKFile.h"

#include <cstdio>

namespace {

void WriteLine(FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
}

} // namespace

bool IsExtractMode(int argc, char** argv) {
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        if (std::string(argv[i]) == "--extract")
            return true;
    return false;
}

TParse ParseExtractArguments(int argc, char** argv, TExtractCommand& command) {
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--help")
            return TParse::Help;
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg == "--extract")
            continue; // the mode, already chosen
        else if (!optionsEnded && arg == "--force")
            command.Force = true;
        else if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            return TParse::Bad;
        else
            operands.push_back(arg);
    }
    if (operands.size() < 2)
        return TParse::Bad;
    command.Folder = operands[0];
    command.Archive = operands[1];
    command.Entries.assign(operands.begin() + 2, operands.end());
    return TParse::Run;
}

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
    return refused > 0 || !unmatched.empty() ? 1 : 0;
}
