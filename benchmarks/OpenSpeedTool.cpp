// open_speed_tool: the parts of benchmarks/open_speed.sh that a shell does badly.
//
//   open_speed_tool write FOLDER
//       writes block-heavy.nif, block-heavy.npk, mesh-heavy.nif and mesh-heavy.npk
//   open_speed_tool write-hostile FOLDER
//       writes trap-1x.nif, trap-4x.nif and trap-16x.nif (the re-read trap at 1, 4 and 16 MiB),
//       trap-1x.npk, trap-4x.npk and trap-16x.npk (archives whose entry is the trap at 4, 16 and
//       64 MiB) and claim.npk (a small entry whose record claims 1 GiB)
//   open_speed_tool read PATH
//       reads the file into one freshly allocated block (fopen + fread): the floor
//   open_speed_tool compare ROUNDS TARGET LABEL -- COMMAND... -- FLOOR...
//       runs both commands once to warm the caches, then ROUNDS times as a pair (taking turns
//       at going first), each with its output thrown away, and prints the median wall-clock
//       times, the median of the per-round ratios against TARGET ("-" for none) and the median
//       ratio of the processor times, and the median peak resident sizes and their ratio;
//       TARGET may be TIME/MEMORY to hold the memory ratio to a target of its own
#include "BenchmarkModels.h"
#include "FileBlock.h"
#include "Format.h"
#include "MpkWriter.h"
#include "NifWriter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const Usage = "Usage: open_speed_tool write FOLDER\n"
                          "       open_speed_tool write-hostile FOLDER\n"
                          "       open_speed_tool read PATH\n"
                          "       open_speed_tool compare ROUNDS TARGET LABEL -- COMMAND... -- "
                          "FLOOR...\n";

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "Cannot write file %s\n", path.c_str());
        return false;
    }
    return true;
}

int WriteModels(const std::string& folder) {
    const struct {
        const char* Name;
        TBenchmarkModel Model;
    } models[] = {{"block-heavy", BlockHeavyModel()}, {"mesh-heavy", MeshHeavyModel()}};
    for (const auto& [name, model] : models) {
        const std::string base = folder + "/" + name;
        TMpkWriter archive;
        archive.Prologue("open speed");
        archive.AddEntry(std::string(name) + ".nif", model.Bytes);
        if (!WriteFile(base + ".nif", model.Bytes) || !WriteFile(base + ".npk", archive.Bytes()))
            return 1;
        std::printf("%-12s %10zu bytes %7d blocks\n", name, model.Bytes.size(), model.Blocks);
    }
    return 0;
}

int WriteHostileModels(const std::string& folder) {
    constexpr int64_t MiB = 1 << 20;
    for (const int scale : {1, 4, 16}) {
        const std::string base = folder + "/trap-" + std::to_string(scale) + "x";
        const TBenchmarkModel model = ReReadTrapModel(scale * MiB);
        TMpkWriter archive;
        archive.AddEntry("trap.nif", ReReadTrapModel(4 * scale * MiB).Bytes);
        const std::string packed = archive.Bytes();
        if (!WriteFile(base + ".nif", model.Bytes) || !WriteFile(base + ".npk", packed))
            return 1;
        std::printf("trap-%dx: %zu bytes, archive %zu bytes\n", scale, model.Bytes.size(),
                    packed.size());
    }
    TMpkWriter claim;
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    claim.AddEntry("claim.nif", w.Bytes()).RecordedUncompressedSize = 0x40000000;
    const std::string packed = claim.Bytes();
    if (!WriteFile(folder + "/claim.npk", packed))
        return 1;
    std::printf("claim: %zu bytes\n", packed.size());
    return 0;
}

int ReadIntoMemory(const char* path) {
    TFileBlock block;
    if (!ReadFileBlock(path, block))
        return 1;
    // A sum over the block, so that the read is used and no page goes untouched.
    unsigned sum = 0;
    for (size_t i = 0; i < block.Got; i += 4096)
        sum += block.Bytes[i];
    if (!block.Complete()) {
        std::fprintf(stderr, "Short read of %s\n", path);
        return 1;
    }
    return sum == 0xFFFFFFFFu; // never true; keeps the sum alive
}

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Where the commands' error output goes: shown only when a command fails, so that a viewer's
// chatter does not bury the figures.
int ErrorLog() {
    static const int fd = [] {
        FILE* file = std::tmpfile();
        return file ? fileno(file) : STDERR_FILENO;
    }();
    return fd;
}

void ShowErrorLog() {
    if (ErrorLog() == STDERR_FILENO)
        return;
    char chunk[4096];
    ssize_t n = 0;
    for (off_t at = 0; (n = pread(ErrorLog(), chunk, sizeof chunk, at)) > 0; at += n)
        std::fwrite(chunk, 1, static_cast<size_t>(n), stderr);
}

// One run's wall-clock time and the processor time (user and system) that it took, in seconds.
struct TTimes {
    double Wall = 0;
    double Cpu = 0;
    double PeakMb = 0; // the largest resident size of the command and what it waited for
};

// Runs the command with its output thrown away; false when it could not start or did not exit
// with 0.
bool TimeCommand(const std::vector<char*>& command, TTimes& times) {
    if (ErrorLog() != STDERR_FILENO &&
        (ftruncate(ErrorLog(), 0) != 0 || lseek(ErrorLog(), 0, SEEK_SET) != 0))
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (ErrorLog() != STDERR_FILENO)
        posix_spawn_file_actions_adddup2(&actions, ErrorLog(), STDERR_FILENO);
    const double start = Now();
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, command[0], &actions, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "Cannot run %s: %s\n", command[0], std::strerror(spawned));
        return false;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    times.Wall = Now() - start;
    times.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    times.PeakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ShowErrorLog();
        if (WIFEXITED(status))
            std::fprintf(stderr, "%s failed (exit code %d)\n", command[0], WEXITSTATUS(status));
        else
            std::fprintf(stderr, "%s failed (signal %d)\n", command[0], WTERMSIG(status));
        return false;
    }
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Compare(int argc, char** argv) {
    // compare ROUNDS TARGET LABEL -- COMMAND... -- FLOOR...
    if (argc < 7 || std::strcmp(argv[5], "--") != 0)
        return std::fputs(Usage, stderr), 2;
    const int rounds = std::atoi(argv[2]);
    const bool hasTarget = std::strcmp(argv[3], "-") != 0;
    const double target = hasTarget ? std::atof(argv[3]) : 0;
    const char* memorySlash = std::strchr(argv[3], '/');
    const double memoryTarget = memorySlash != nullptr ? std::atof(memorySlash + 1) : 0;
    const std::string label = argv[4];
    std::vector<char*> command, floor;
    int i = 6;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        command.push_back(argv[i]);
    for (++i; i < argc; ++i)
        floor.push_back(argv[i]);
    if (rounds < 1 || command.empty() || floor.empty())
        return std::fputs(Usage, stderr), 2;
    command.push_back(nullptr);
    floor.push_back(nullptr);

    TTimes commandTime, floorTime;
    if (!TimeCommand(command, commandTime) || !TimeCommand(floor, floorTime))
        return 1;
    std::vector<double> commandWall, floorWall, wallRatios, cpuRatios, commandMb, floorMb,
        memoryRatios;
    for (int round = 0; round < rounds; ++round) {
        const bool commandFirst = round % 2 == 0;
        const bool ran = commandFirst
                             ? TimeCommand(command, commandTime) && TimeCommand(floor, floorTime)
                             : TimeCommand(floor, floorTime) && TimeCommand(command, commandTime);
        if (!ran)
            return 1;
        commandWall.push_back(commandTime.Wall);
        floorWall.push_back(floorTime.Wall);
        wallRatios.push_back(commandTime.Wall / floorTime.Wall);
        cpuRatios.push_back(commandTime.Cpu / std::max(floorTime.Cpu, 1e-6));
        commandMb.push_back(commandTime.PeakMb);
        floorMb.push_back(floorTime.PeakMb);
        memoryRatios.push_back(commandTime.PeakMb / std::max(floorTime.PeakMb, 1e-6));
    }
    // The wall-clock ratio is the figure the targets name; the processor-time ratio is the one a
    // busy machine disturbs least.
    const double ratio = Median(wallRatios);
    std::string verdict = "no target";
    if (hasTarget)
        verdict = Format("target <= %.1f: %s", target, ratio <= target ? "met" : "missed");
    std::printf("%-34s %7.1f ms  floor %7.1f ms  ratio %5.2f  (%s; %d rounds, %.2f..%.2f)  "
                "cpu ratio %5.2f\n",
                label.c_str(), Median(commandWall) * 1e3, Median(floorWall) * 1e3, ratio,
                verdict.c_str(), rounds, *std::min_element(wallRatios.begin(), wallRatios.end()),
                *std::max_element(wallRatios.begin(), wallRatios.end()), Median(cpuRatios));
    const double memoryRatio = Median(memoryRatios);
    std::string memoryVerdict;
    if (memorySlash != nullptr)
        memoryVerdict = Format("  (target <= %.1f: %s)", memoryTarget,
                               memoryRatio <= memoryTarget ? "met" : "missed");
    std::printf("%-34s %7.1f MB  floor %7.1f MB  ratio %5.2f%s  peak resident size\n", "",
                Median(commandMb), Median(floorMb), memoryRatio, memoryVerdict.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 3)
        return WriteModels(argv[2]);
    if (mode == "write-hostile" && argc == 3)
        return WriteHostileModels(argv[2]);
    if (mode == "read" && argc == 3)
        return ReadIntoMemory(argv[2]);
    if (mode == "compare")
        return Compare(argc, argv);
    std::fputs(Usage, stderr);
    return 2;
}
