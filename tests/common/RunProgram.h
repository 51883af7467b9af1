// Runs a program with arguments and waits for it: its exit status and what it wrote.
#pragma once

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TProgramRun {
    int Status = -1; // the exit status; -1 when a signal ended it
    std::string Out, Err;
};

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// args[0] is looked up in PATH when it holds no '/'. Standard output and error go to the two
// files given (which the program must not be asked to write) and are read back. inChild runs in
// the child before the program starts (a limit to set, say).
inline TProgramRun RunProgram(const std::vector<std::string>& args, const std::string& outPath,
                              const std::string& errPath,
                              const std::function<void()>& inChild = {}) {
    const pid_t child = fork();
    if (child == 0) {
        if (inChild)
            inChild();
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(outPath),
            ReadFileBytes(errPath)};
}
