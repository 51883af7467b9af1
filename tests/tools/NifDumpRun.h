// Runs the built nifdump as a program and captures what it writes and its exit status.
#pragma once

#include "RunProgram.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using TRun = TProgramRun;

// Runs nifdump with the arguments; standard output and error go to files of the folder.
inline TRun RunNifDump(const TTempFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), NIFDUMP_PATH);
    return RunProgram(args, folder.Path + "/stdout", folder.Path + "/stderr");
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
