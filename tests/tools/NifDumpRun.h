// Runs the built nifdump as a program and captures what it writes and its exit status.
#pragma once

#include "TempFolder.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TRun {
    std::string Out;
    std::string Err;
    int Status = -1;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs nifdump with the arguments; standard output and error go to files of the folder.
inline TRun RunNifDump(const TTempFolder& folder, const std::vector<std::string>& args) {
    const std::string outPath = folder.Path + "/stdout", errPath = folder.Path + "/stderr";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(NIFDUMP_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(NIFDUMP_PATH, argv.data());
        _exit(127);
    }
    TRun run;
    int status = 0;
    waitpid(child, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadAll(outPath);
    run.Err = ReadAll(errPath);
    return run;
}

inline TRun DumpBytes(const std::string& bytes, std::vector<std::string> options = {}) {
    TTempFolder folder;
    options.push_back(folder.Write("model.nif", bytes));
    return RunNifDump(folder, options);
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
