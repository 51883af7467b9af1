// What every command-line tool does around its command: one command-line syntax (CLI11's, so
// "--name VALUE" and "--name=VALUE" both work), --help and --version, the usage text for a
// command line it cannot use, and for an error the message on standard error.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TParse { Run, Help, Version, Bad };

struct TParsed {
    TParse Action = TParse::Run;
    std::string Fault; // for Bad: what is wrong, naming the option or argument
};

// A parser for the program with what every tool shares: --help, --version, and arguments it
// does not know kept aside so that ParseToolArguments can name the first of them.
void PrepareToolParser(CLI::App& parser);

// Reads the command line with the parser (made ready by PrepareToolParser).
TParsed ParseToolArguments(CLI::App& parser, int argc, char** argv);

// A whole number written in decimal digits alone (no sign, no blank), with no more digits than
// max has, from min to max.
std::optional<int> ParseWholeNumber(const std::string& text, int min, int max);

// An option with a whole number from min to max as its value; a bad value is a usage error that
// names the option.
CLI::Option* AddWholeNumberOption(CLI::App& parser, const std::string& names, int& value, int min,
                                  int max, const std::string& description);

// The options and positional arguments of a tool that writes one file per model, and many files
// into a folder when it is given many models.
struct TBatchArguments {
    int Workers = 1; // -j N, --jobs N: by default the number of cores
    bool Force = false;
    CLI::Option* JobsOption = nullptr;
    CLI::Option* ForceOption = nullptr;
    // From TakeModelArguments.
    bool Many = false;
    std::vector<std::string> Paths; // the PATHs
    std::string Output;             // the OUTPUT file, or with many models the OUTDIR
};

// Adds -j/--jobs and --force.
void AddBatchOptions(CLI::App& parser, TBatchArguments& batch);

// Takes the positional arguments "PATH... OUTPUT" apart into batch. They name many models,
// written into the folder OUTPUT, rather than one model and the file OUTPUT when there is more
// than one PATH, a PATH that is a folder, or an OUTPUT that is a folder already and does not end
// in one of the extensions of a single output (in any letter case), which always names the file
// to write. Returns the command line's fault, empty when there is none: a missing OUTPUT, -j or
// --force with one model, many models with an OUTDIR that is there but no folder.
std::string TakeModelArguments(const std::vector<std::string>& positionals,
                               const std::vector<std::string>& singleExtensions,
                               TBatchArguments& batch);

// --help: the usage on standard output, status 0. --version: "<program> <version>", status 0.
// A bad command line: "<program>: <fault>" and the usage on standard error, status 2. Otherwise
// runs command and returns its status; an exception it raises, or output that could not be
// written, ends in "<program>: <message>" on standard error and status 1 (what was printed
// before stays on standard output).
int RunTool(const char* program, const char* usage, const TParsed& parsed,
            const std::function<int()>& command);

// "<program>: <message>" on standard error after what standard output holds; returns 1.
int FailTool(const char* program, const std::string& message);
