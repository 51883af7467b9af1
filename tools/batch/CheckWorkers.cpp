/*
 * Checks each file in its own forked worker process and reports the results in file order. Each
 * worker gets a socketpair channel: the parent writes a 64-bit file index, and the worker answers
 * with a 37-byte header and a message of at most 4000 bytes. TPool starts workers lazily in Assign
 * and holds finished results in FResults until every earlier file is reported. Run waits with poll
 * until the nearest time limit, then collects replies, kills workers that ran too long and hands
 * out the next index. The destructor kills and reaps any worker still alive, also when Run throws.
 */
#include "CheckWorkers.h"

#include "Exceptions.h"
#include "Format.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// A reply fits into one pipe write of at most PIPE_BUF bytes, which the system delivers whole.
constexpr size_t HeaderBytes = 1 + 8 + 8 + 4 + 8 + 8;
// Messages are cut to this length, so a reply is at most 37 + 4000 = 4037 bytes.
constexpr size_t MaxMessageBytes = 4000;

// Through a socket with MSG_NOSIGNAL: a worker that has died must not take the check with it
// through SIGPIPE, and the check leaves SIGPIPE as it is for its own output.
bool WriteAll(int fd, const char* data, size_t size) {
    // send may take only part of the data, so the loop goes on from where it stopped; a return of
    // 0 or an error other than EINTR gives false.
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A read of 0 means the other end closed before size bytes came; the false result is how Collect
// notices that a worker ended.
bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Header layout: outcome at byte 0, Damaged at 1, Unknown at 9, the message length at 17,
// MissingTextures at 21, SkippedTriangles at 29. The fields are copied in native byte order, which
// matches on both sides because the worker is a fork of this process.
std::string Encode(const TModelCheck& check) {
    const std::string message = check.Message.substr(0, MaxMessageBytes);
    const auto length = static_cast<uint32_t>(message.size());
    std::string bytes(HeaderBytes, '\0');
    bytes[0] = static_cast<char>(check.Outcome);
    std::memcpy(&bytes[1], &check.Damaged, 8);
    std::memcpy(&bytes[9], &check.Unknown, 8);
    std::memcpy(&bytes[17], &length, 4);
    std::memcpy(&bytes[21], &check.MissingTextures, 8);
    std::memcpy(&bytes[29], &check.SkippedTriangles, 8);
    return bytes + message;
}

std::optional<TModelCheck> ReadReply(int fd) {
    char header[HeaderBytes];
    if (!ReadAll(fd, header, HeaderBytes))
        return std::nullopt;
    TModelCheck check;
    uint32_t length = 0;
    check.Outcome = static_cast<TCheckOutcome>(header[0]);
    std::memcpy(&check.Damaged, header + 1, 8);
    std::memcpy(&check.Unknown, header + 9, 8);
    std::memcpy(&length, header + 17, 4);
    std::memcpy(&check.MissingTextures, header + 21, 8);
    std::memcpy(&check.SkippedTriangles, header + 29, 8);
    // The length from the header is clamped again on reading, so a bad header cannot make the read
    // ask for more than MaxMessageBytes.
    check.Message.resize(std::min<size_t>(length, MaxMessageBytes));
    if (!ReadAll(fd, check.Message.data(), check.Message.size()))
        return std::nullopt;
    return check;
}

// The descriptors left for workers under the open-file limit: each holds one here, making one
// takes a second for a moment, and the check itself opens a few files.
size_t WorkersTheDescriptorsAllow() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    size_t open = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
         it.increment(ec))
        ++open;
    // Example: a limit of 1024 with 10 descriptors open leaves 1024 - 26 = 998 workers; a limit at
    // or below the need still allows 1.
    const size_t needed = open + 16;
    return limit.rlim_cur > needed ? static_cast<size_t>(limit.rlim_cur) - needed : 1;
}

size_t WorkerCount(const TCheckWorkersOptions& options, size_t files) {
    const size_t wanted = static_cast<size_t>(std::max(options.Workers, 1));
    // The smallest of the requested count (at least 1), the file count and the descriptor
    // allowance. Example: Workers 8 with 3 files gives 3.
    return std::max<size_t>(std::min({wanted, files, WorkersTheDescriptorsAllow()}), 1);
}

// Pid -1 marks an empty slot; Job is set while a file index is out to the worker, and Started is
// when it went out.
struct TWorker {
    pid_t Pid = -1;
    int Channel = -1; // file indices go out, results come back
    std::optional<size_t> Job;
    TClock::time_point Started;
};

class TPool {
  public:
    TPool(const std::vector<std::string>& files, const TCheckWorkersOptions& options)
        : FFiles(files), FOptions(options), FWorkers(WorkerCount(options, files.size())) {}
    ~TPool() {
        for (TWorker& worker : FWorkers)
            Stop(worker, SIGKILL);
    }
    TPool(const TPool&) = delete;
    TPool& operator=(const TPool&) = delete;

    void Run(const std::function<void(size_t, const TModelCheck&)>& report);

  private:
    bool Start(TWorker& worker);
    bool OtherWorkerRuns(const TWorker& worker) const;
    [[noreturn]] void Serve(int request, int reply);
    TModelCheck CheckOne(const std::string& path) const;
    void Stop(TWorker& worker, int signal);
    void Assign(TWorker& worker);
    void Collect(TWorker& worker);
    void Expire(TWorker& worker);
    void Fail(TWorker& worker, const std::string& message);
    int PollTimeoutMs() const;

    const std::vector<std::string>& FFiles;
    const TCheckWorkersOptions& FOptions;
    std::vector<TWorker> FWorkers;
    // Initialised from FFiles, so it depends on FFiles being declared above it.
    std::vector<std::optional<TModelCheck>> FResults{FFiles.size()};
    size_t FNextJob = 0;
};

bool TPool::OtherWorkerRuns(const TWorker& worker) const {
    return std::any_of(FWorkers.begin(), FWorkers.end(),
                       [&worker](const TWorker& w) { return &w != &worker && w.Pid > 0; });
}

// False when the system has no descriptor or process left for one more worker while others
// run: the check goes on with fewer.
bool TPool::Start(TWorker& worker) {
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        if ((errno == EMFILE || errno == ENFILE) && OtherWorkerRuns(worker))
            return false;
        throw Exception(Format("Cannot make a pipe: %s", std::strerror(errno)));
    }
    // Read before fork so the child can compare it with getppid and tell whether the parent died
    // before the death signal was set.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Dies with the check, however the check ends; a check that ended before this line
        // had its chance to send the signal already. SIGTERM, not SIGKILL: a worker killed
        // outright would leave the file it was writing behind.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            ::_exit(1);
        // Other workers' channels held here would hide their end from the parent.
        for (const TWorker& other : FWorkers)
            if (other.Pid > 0)
                ::close(other.Channel);
        ::close(channel[0]);
        // Serve ends with _exit, so the child never runs the parent's code below.
        Serve(channel[1], channel[1]);
    }
    ::close(channel[1]);
    // fork failed; errno is saved first because the close below may change it.
    if (pid < 0) {
        const int error = errno;
        ::close(channel[0]);
        if (error == EAGAIN && OtherWorkerRuns(worker))
            return false;
        throw Exception(Format("Cannot start a worker: %s", std::strerror(error)));
    }
    worker = TWorker{pid, channel[0], std::nullopt, {}};
    return true;
}

// Any exception becomes a Failed result, so one bad file does not end the worker's loop.
TModelCheck TPool::CheckOne(const std::string& path) const {
    try {
        return FOptions.Check(path);
    } catch (const std::exception& error) {
        return TModelCheck{TCheckOutcome::Failed, 0, 0, FailureText(error)};
    } catch (...) {
        return TModelCheck{TCheckOutcome::Failed, 0, 0, "unknown error"};
    }
}

void TPool::Serve(int request, int reply) {
    uint64_t index = 0;
    // A closed channel or an index past the files ends the worker.
    while (ReadAll(request, reinterpret_cast<char*>(&index), sizeof index) &&
           index < FFiles.size()) {
        const std::string bytes = Encode(CheckOne(FFiles[index]));
        if (!WriteAll(reply, bytes.data(), bytes.size()))
            break;
    }
    // Not exit: the parent's buffered output, copied into this process, must not be written twice.
    ::_exit(0);
}

// Closing the channel first makes an idle worker's read fail, so with signal 0 it exits by itself
// before waitpid reaps it.
void TPool::Stop(TWorker& worker, int signal) {
    if (worker.Pid <= 0)
        return;
    ::close(worker.Channel);
    if (signal != 0)
        ::kill(worker.Pid, signal);
    int status = 0;
    while (::waitpid(worker.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker = TWorker{};
}

// An empty slot gets a process here. If Start returns false the slot stays empty, and Run never
// tries it again because it only reassigns busy workers.
void TPool::Assign(TWorker& worker) {
    if (FNextJob >= FFiles.size())
        return;
    if (worker.Pid <= 0 && !Start(worker))
        return;
    // Indices go out in ascending order, one per call.
    const uint64_t index = FNextJob++;
    worker.Job = index;
    worker.Started = TClock::now();
    // A failed send kills the worker and fails the file at once.
    if (!WriteAll(worker.Channel, reinterpret_cast<const char*>(&index), sizeof index))
        Fail(worker, "the check's worker could not be reached");
}

// The worker's reply, or its end: a worker that closes its pipe without a reply has died.
void TPool::Collect(TWorker& worker) {
    std::optional<TModelCheck> check = ReadReply(worker.Channel);
    if (check) {
        FResults[*worker.Job] = std::move(*check);
        worker.Job.reset();
        return;
    }
    ::close(worker.Channel);
    int status = 0;
    while (::waitpid(worker.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Example texts: "signal 9 (…)" or "exit status 1".
    const std::string how = WIFSIGNALED(status) ? Format("signal %d (%s)", WTERMSIG(status),
                                                         strsignal(WTERMSIG(status)))
                                                : Format("exit status %d", WEXITSTATUS(status));
    // The job is taken before the slot is reset, because the reset clears it.
    const size_t job = *worker.Job;
    worker = TWorker{};
    FResults[job] =
        TModelCheck{TCheckOutcome::Failed, 0, 0, "the check's worker ended with " + how};
}

void TPool::Expire(TWorker& worker) {
    Fail(worker, Format("no result within %d s", FOptions.TimeLimitSeconds));
}

void TPool::Fail(TWorker& worker, const std::string& message) {
    const size_t job = *worker.Job;
    Stop(worker, SIGKILL);
    FResults[job] = TModelCheck{TCheckOutcome::Failed, 0, 0, message};
}

// The wait is the least remaining time of any busy worker, never more than the full limit.
int TPool::PollTimeoutMs() const {
    const auto limit = std::chrono::seconds(FOptions.TimeLimitSeconds);
    auto wait = std::chrono::milliseconds(limit);
    const TClock::time_point now = TClock::now();
    for (const TWorker& worker : FWorkers)
        if (worker.Job)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      worker.Started + limit - now));
    // Negative remainders count as 0. The +1 makes poll wake just after a deadline instead of just
    // before it; for example, 500 ms remaining gives 501.
    return static_cast<int>(std::max<int64_t>(wait.count(), 0) + 1);
}

void TPool::Run(const std::function<void(size_t, const TModelCheck&)>& report) {
    size_t nextReport = 0;
    for (TWorker& worker : FWorkers)
        Assign(worker);
    // Ends only when every file has been reported, not when the workers finish.
    while (nextReport < FFiles.size()) {
        std::vector<pollfd> polled;
        std::vector<TWorker*> busy;
        for (TWorker& worker : FWorkers)
            if (worker.Job) {
                polled.push_back({worker.Channel, POLLIN, 0});
                busy.push_back(&worker);
            }
        // On EINTR the revents stay 0, so the loop below only checks time limits.
        if (::poll(polled.data(), polled.size(), PollTimeoutMs()) < 0 && errno != EINTR)
            throw Exception(Format("poll failed: %s", std::strerror(errno)));
        const TClock::time_point now = TClock::now();
        for (size_t i = 0; i < busy.size(); ++i) {
            // revents also reports POLLHUP, which makes Collect read the worker's end.
            if (polled[i].revents != 0)
                Collect(*busy[i]);
            else if (now - busy[i]->Started >= std::chrono::seconds(FOptions.TimeLimitSeconds))
                Expire(*busy[i]);
            // A worker that delivered, died or expired takes the next file; a dead or killed one
            // gets a fresh process.
            if (!busy[i]->Job)
                Assign(*busy[i]);
        }
        // Only a run of finished results from nextReport on is reported. With results for files 0
        // and 2 ready but not 1, only 0 goes out.
        for (; nextReport < FFiles.size() && FResults[nextReport]; ++nextReport) {
            report(nextReport, *FResults[nextReport]);
            // Clearing a reported result frees its message early.
            FResults[nextReport].reset();
        }
    }
}

} // namespace

void RunCheckWorkers(const std::vector<std::string>& files, const TCheckWorkersOptions& options,
                     const std::function<void(size_t index, const TModelCheck& check)>& report) {
    // Returns before any pool, process or channel is made.
    if (files.empty())
        return;
    TPool pool(files, options);
    pool.Run(report);
}
