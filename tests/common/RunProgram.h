// The one way the tests run a program: the arguments as given (no shell), standard input empty,
// standard output and error captured as bytes, and a time limit after which the program and
// every process it started are killed and the run says so.
#pragma once

#include "TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct TProgramRun {
    int Status = -1;       // the exit status; -1 when a signal ended it or the time ran out
    bool TimedOut = false; // killed at the time limit
    int64_t PeakKiB = 0;   // the most memory the program held resident, from the kernel's account
    std::string Out, Err;
};

struct TRunOptions {
    std::chrono::milliseconds Timeout = std::chrono::minutes(2);
    std::string Folder = {}; // the working folder; empty for the test's own
    // Runs in the child before the program starts (a resource limit to set, say): only
    // async-signal-safe calls belong here.
    std::function<void()> InChild = {};
};

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

namespace run_program_detail {

// Waits for the child until the time is up; false when it is still running then. Without pidfd
// support (kernels before 5.3) it waits without a limit.
inline bool WaitUntil(pid_t child, std::chrono::milliseconds timeout, int& status, rusage& usage) {
    // Through syscall(): glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
        pollfd exited{pidfd, POLLIN, 0};
        int ready = 0;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            ready = poll(&exited, 1, static_cast<int>(std::max<long long>(0, left.count())));
        } while (ready < 0 && errno == EINTR);
        close(pidfd);
        if (ready == 0)
            return false;
    }
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace run_program_detail

// args[0] is looked up in PATH when it holds no '/'; 127 is the status when it cannot be run.
inline TProgramRun RunProgram(const std::vector<std::string>& args,
                              const TRunOptions& options = {}) {
    const TTempFolder streams("nifview-run");
    const std::string outPath = streams.File("stdout"), errPath = streams.File("stderr");
    // Everything the child needs is made before the fork: a test process may have threads, and
    // between fork and exec only async-signal-safe calls are allowed.
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const char* folder = options.Folder.empty() ? nullptr : options.Folder.c_str();

    const pid_t child = fork();
    if (child == 0) {
        // A group of its own: at the time limit the program's own children go with it.
        setpgid(0, 0);
        if (options.InChild)
            options.InChild();
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || (folder != nullptr && chdir(folder) != 0))
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    for (const int fd : {in, out, err})
        if (fd >= 0)
            close(fd);
    TProgramRun run;
    if (child < 0)
        return run;
    setpgid(child, child); // also here, so the group exists whichever runs first
    int status = 0;
    rusage usage{};
    if (!run_program_detail::WaitUntil(child, options.Timeout, status, usage)) {
        // Killed while the child is not yet reaped, so its group id cannot have been reused.
        kill(-child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        run.TimedOut = true;
    }
    run.Status = !run.TimedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakKiB = usage.ru_maxrss;
    run.Out = ReadFileBytes(outPath);
    run.Err = ReadFileBytes(errPath);
    return run;
}
