// nifdump [--number N] PATH: prints every line the NIF reader logs while it reads the model,
// then "--- tree" and the scene tree's items in fill order, in the load command's order (read,
// choose the pre-selection, fill the tree). Lines are written byte for byte as read.
#include "Exceptions.h"
#include "NIFFile.h"
#include "SceneTree.h"
#include "Stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {

const char* const Usage = "Usage: nifdump [--number N] PATH\n"
                          "Prints the lines the NIF reader logs while it reads the model at PATH,\n"
                          "then \"--- tree\" and one line per scene-tree item: two spaces per\n"
                          "depth level, \"* \" before the pre-selected item, then its label.\n"
                          "\n"
                          "  --number N  the model number, from 1 to 31 (default 1)\n"
                          "  --help      show this help and exit\n";

struct TOptions {
    int Number = 1;
    std::string Path;
};

// Writes the bytes and a line feed: names may hold any byte, a zero byte included.
void WriteLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::optional<int> ParseNumber(const std::string& text) {
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 31)
        return std::nullopt;
    return value;
}

enum class TParse { Run, Help, Bad };

TParse ParseArguments(int argc, char** argv, TOptions& options) {
    bool havePath = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::optional<std::string> number;
        if (!optionsEnded && arg == "--help") {
            return TParse::Help;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        } else if (!optionsEnded && arg == "--number") {
            if (i + 1 >= argc)
                return TParse::Bad;
            number = argv[++i];
        } else if (!optionsEnded && arg.rfind("--number=", 0) == 0) {
            number = arg.substr(9);
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return TParse::Bad;
        } else {
            if (havePath)
                return TParse::Bad;
            options.Path = arg;
            havePath = true;
            continue;
        }
        const std::optional<int> value = ParseNumber(*number);
        if (!value)
            return TParse::Bad;
        options.Number = *value;
    }
    return havePath ? TParse::Run : TParse::Bad;
}

// The model's stream for the path and number given on the command line: for now the path is a
// plain NIF file, opened read-only.
std::unique_ptr<TStream> OpenModel(const TOptions& options) {
    return std::make_unique<TFileStream>(options.Path);
}

// The load command's steps; an error at a step ends the output there.
void Dump(const TOptions& options) {
    std::unique_ptr<TStream> stream = OpenModel(options);
    LogHandler = WriteLine;
    TNIFFile model;
    model.LoadFromStream(*stream);
    stream.reset();
    TNIFNode* preselected = ChoosePreselection(model);
    const std::vector<TTreeItem> items = BuildTreeItems(model, preselected);
    WriteLine("--- tree");
    for (const TTreeItem& item : items)
        WriteLine(std::string(2 * static_cast<size_t>(item.Depth), ' ') +
                  (item.Selected ? "* " : "") + item.Label);
}

// Lines already printed stay on standard output; the error goes to standard error.
int Fail(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "nifdump: ");
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    switch (ParseArguments(argc, argv, options)) {
    case TParse::Help:
        std::fputs(Usage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case TParse::Bad:
        std::fputs(Usage, stderr);
        return 2;
    case TParse::Run:
        break;
    }
    try {
        Dump(options);
    } catch (const std::bad_alloc&) {
        return Fail(EOutOfMemory().Message);
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    // Output that could not be written (a full disk, a closed pipe) is a failure too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail(std::string("cannot write the output: ") + std::strerror(errno));
    return 0;
}
