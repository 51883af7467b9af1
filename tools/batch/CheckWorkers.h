// Checks many model files in worker processes. A process per worker, not a thread: a crash in a
// reader ends only its worker, and a worker that takes too long can be killed. Each worker holds
// one model at a time, so the memory stays bounded by the largest model (per worker).
#pragma once

#include "ModelCheck.h"

#include <functional>
#include <string>
#include <vector>

struct TCheckWorkersOptions {
    int Workers = 1;
    int TimeLimitSeconds = 120; // per file; a worker past it is killed and the file fails
    // What a worker runs for one file; CheckModelFile unless a test puts its own.
    std::function<TModelCheck(const std::string& path)> Check = CheckModelFile;
};

// report is called once per file, in the order of files, whatever the order in which the
// workers finish; a worker that dies or runs out of time fails its file with a message saying
// so, and a fresh worker takes the next file.
void RunCheckWorkers(const std::vector<std::string>& files, const TCheckWorkersOptions& options,
                     const std::function<void(size_t index, const TModelCheck& check)>& report);
