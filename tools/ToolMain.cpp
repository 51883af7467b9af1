#include "ToolMain.h"

#include "Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

int FailTool(const char* program, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", program);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

int RunTool(const char* program, const char* usage, TParse parsed,
            const std::function<int()>& command) {
    switch (parsed) {
    case TParse::Help:
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case TParse::Bad:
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
