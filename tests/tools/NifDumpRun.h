// Runs the built nifdump as a program and captures what it writes and its exit status.
#pragma once

#include "RunProgram.h"
#include "TempFolder.h"

#include <string>
#include <vector>

using TRun = TProgramRun;

// Runs nifdump with the arguments; the folder holds what the test wrote for it.
inline TRun RunNifDump(const TTempFolder&, std::vector<std::string> args) {
    args.insert(args.begin(), NIFDUMP_PATH);
    return RunProgram(args);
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
