// What every command-line tool does around its command: the usage text for --help or a command
// line it cannot use, and for an error the message on standard error.
#pragma once

#include <functional>
#include <string>

enum class TParse { Run, Help, Bad };

// --help: the usage on standard output, status 0. A bad command line: the usage on standard
// error, status 2. Otherwise runs command and returns its status; an exception it raises, or
// output that could not be written, ends in "<program>: <message>" on standard error and status 1
// (what was printed before stays on standard output).
int RunTool(const char* program, const char* usage, TParse parsed,
            const std::function<int()>& command);

// "<program>: <message>" on standard error after what standard output holds; returns 1.
int FailTool(const char* program, const std::string& message);
