/*
 * Provides the command-line handling shared by the tools, built on CLI11. A tool sets up its
 * parser with PrepareToolParser and the option helpers, turns argc/argv into a TParsed with
 * ParseToolArguments, and passes that to RunTool. RunTool prints help, the version or the fault,
 * or else runs the command and maps exceptions and failed output to an exit status. Batch tools
 * also call TakeModelArguments to split their positional arguments into paths and an output, and
 * to choose between one model and many. Because extras are allowed, unknown arguments are found
 * afterwards through the parser's remaining() list.
 */
#include "ToolMain.h"

#include "Exceptions.h"
#include "PathText.h"
#include "Version.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first argument the parser did not take, as the fault to report; empty when there is none.
// CLI11 keeps the "--" that ends the options among them, for a caller that passes them on.
std::string UnusedArgumentFault(const CLI::App& parser) {
    // Only the first argument left over, other than "--", produces a message.
    for (const std::string& unused : parser.remaining()) {
        if (unused == "--")
            continue;
        // A lone "-" counts as an argument; "--colour=red" is reported as "unknown option
        // --colour".
        if (unused.size() > 1 && unused[0] == '-')
            return "unknown option " + unused.substr(0, unused.find('='));
        return "unexpected argument " + unused;
    }
    return {};
}

// CLI11's words for an option without its value ("--number: 1 required TEXT missing") say less
// than this.
std::string Fault(const CLI::ParseError& error) {
    const std::string message = error.what();
    // Only an argument mismatch whose message starts with an option name followed by a colon is
    // reworded: "--number: 1 required TEXT missing" becomes "--number needs a value".
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        message.rfind("-", 0) == 0 && message.find(':') != std::string::npos)
        return message.substr(0, message.find(':')) + " needs a value";
    return message;
}

// 9999 gives 4 and 0 gives 1; any value below 10, negatives included, gives 1.
int DigitCount(int value) {
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

} // namespace

void PrepareToolParser(CLI::App& parser) {
    parser.set_help_flag("--help", "show this help and exit");
    parser.set_version_flag("--version", std::string(NifviewVersion), "show the version and exit");
    // Extras go into remaining() instead of making CLI11 throw, so UnusedArgumentFault can report
    // them in its own words.
    parser.allow_extras();
    // An option given twice keeps its last value, as a later option overrides an earlier one.
    parser.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

TParsed ParseToolArguments(CLI::App& parser, int argc, char** argv) {
    try {
        parser.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {TParse::Help, {}};
    } catch (const CLI::CallForVersion&) {
        return {TParse::Version, {}};
    } catch (const CLI::ParseError& error) {
        // An option the program does not know explains the rest: name it first.
        const std::string unused = UnusedArgumentFault(parser);
        // An unknown argument takes precedence over CLI11's own error.
        return {TParse::Bad, unused.empty() ? Fault(error) : unused};
    }
    const std::string unused = UnusedArgumentFault(parser);
    return unused.empty() ? TParsed{} : TParsed{TParse::Bad, unused};
}

std::optional<int> ParseWholeNumber(const std::string& text, int min, int max) {
    // Text longer than max's digit count is refused before the digits are added up; with max 9999,
    // "010" passes as 10, while "+7", " 7" and "12345" fail.
    if (text.empty() || static_cast<int>(text.size()) > DigitCount(max))
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

CLI::Option* AddWholeNumberOption(CLI::App& parser, const std::string& names, int& value, int min,
                                  int max, const std::string& description) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    // The value is checked as text before CLI11 converts it: its own conversion would take "010"
    // as octal and " 7" as seven.
    const CLI::Validator wholeNumber(
        [min, max, range](std::string& text) -> std::string {
            // An empty string tells CLI11 that the value passed.
            return ParseWholeNumber(text, min, max)
                       ? std::string()
                       : "needs a whole number from " + range + ", not \"" + text + "\"";
        },
        "N", "whole number");
    // CLI11 runs the validator before this callback, so the optional is always set here; value is
    // held by reference and must outlive the parse.
    CLI::Option* option = parser.add_option_function<std::string>(
        names,
        [&value, min, max](const std::string& text) { value = *ParseWholeNumber(text, min, max); },
        description);
    option->check(wholeNumber);
    return option;
}

void AddBatchOptions(CLI::App& parser, TBatchArguments& batch) {
    // hardware_concurrency may return 0, so the default is at least one worker; -j replaces it.
    batch.Workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    batch.JobsOption = AddWholeNumberOption(parser, "-j,--jobs", batch.Workers, 1, 9999, "");
    batch.ForceOption = parser.add_flag("--force", batch.Force);
}

namespace {

// Fewer than two arguments means one model and more than two means many. With exactly two, the
// choice is many if the path is a folder, one if the output ends in a single-model extension, and
// otherwise many only if the output is an existing folder.
bool NamesManyModels(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& singleExtensions) {
    if (arguments.size() != 2)
        return arguments.size() > 2;
    std::error_code ec;
    if (std::filesystem::is_directory(arguments[0], ec))
        return true;
    for (const std::string& extension : singleExtensions)
        if (HasExtension(arguments[1], extension))
            return false;
    return std::filesystem::is_directory(arguments[1], ec);
}

} // namespace

std::string TakeModelArguments(const std::vector<std::string>& positionals,
                               const std::vector<std::string>& singleExtensions,
                               TBatchArguments& batch) {
    if (positionals.size() < 2)
        return "OUTPUT is required";
    batch.Many = NamesManyModels(positionals, singleExtensions);
    batch.Output = positionals.back();
    batch.Paths.assign(positionals.begin(), positionals.end() - 1);
    if (!batch.Many) {
        // Each of these options is counted only when it was given on the command line.
        for (const CLI::Option* option : {batch.JobsOption, batch.ForceOption})
            if (option->count() > 0)
                return option->get_name() + " needs more than one model (PATH... OUTDIR)";
        return {};
    }
    std::error_code ec;
    // An output that does not exist yet is accepted; only an existing non-folder is refused.
    if (std::filesystem::exists(batch.Output, ec) &&
        !std::filesystem::is_directory(batch.Output, ec))
        return "OUTDIR " + batch.Output + " is not a folder";
    return {};
}

int FailTool(const char* program, const std::string& message) {
    // Flushing stdout first makes earlier output appear before the error.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", program);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

int RunTool(const char* program, const char* usage, const TParsed& parsed,
            const std::function<int()>& command) {
    // Exit statuses: 0 after help or version, 1 for a failure, 2 for bad arguments, and otherwise
    // the command's own status.
    switch (parsed.Action) {
    case TParse::Help:
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case TParse::Version:
        std::printf("%s %s\n", program, NifviewVersion);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case TParse::Bad:
        std::fprintf(stderr, "%s: %s\n", program, parsed.Fault.c_str());
        std::fputs(usage, stderr);
        return 2;
    case TParse::Run:
        break;
    }
    int status = 0;
    try {
        status = command();
    } catch (const std::bad_alloc&) {
        return FailTool(program, EOutOfMemory().Message);
    } catch (const std::exception& error) {
        return FailTool(program, error.what());
    }
    // Output that could not be written (a full disk, a closed pipe) is a failure too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return FailTool(program, std::string("cannot write the output: ") + std::strerror(errno));
    return status;
}
