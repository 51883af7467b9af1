// Writes interrupted the way a user interrupts them, Ctrl+C reaching the whole process group,
// leave no temporary file behind; temporary files a killed writer left are removed by the next
// write into their folder; and the temporary name leaves room for the longest name a file system
// takes.
#include "MpkWriter.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The temporary files under folder: hidden names ending in ".tmp".
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.front() == '.' && name.ends_with(".tmp"))
            found.push_back(it->path().string());
    }
    return found;
}

// Starts the program in a process group of its own, sends SIGINT to the group after the delay,
// and waits until the program has ended; its workers, also interrupted, are given a moment.
// Returns how the program ended (the wait status), or -1 when it could not be started.
int InterruptAfter(const std::vector<std::string>& args, std::chrono::milliseconds delay) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(null);
    if (child < 0)
        return -1;
    setpgid(child, child);
    std::this_thread::sleep_for(delay);
    kill(-child, SIGINT);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Workers are the program's children: once it is gone they are reaped by whoever adopts
    // them, and the group is empty (or holds only their zombies) within a moment.
    for (int i = 0; i < 50 && kill(-child, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return status;
}

std::string Triangle(int i) {
    TNifWriter w(2);
    w.Node({.Name = "Scene" + std::to_string(i), .Children = {1}});
    w.TriShape({.Name = "mesh", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return w.Bytes();
}

constexpr std::chrono::milliseconds Delays[] = {std::chrono::milliseconds(200),
                                                std::chrono::milliseconds(500),
                                                std::chrono::milliseconds(1000)};

// An archive whose one entry is 1 GiB of zeros: a megabyte on disk, seconds to write out.
class InterruptedExtraction : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        Folder = new TTempFolder("nifview-interrupt");
        TMpkWriter writer;
        writer.Level = 1;
        writer.AddEntry("big.bin", std::string(size_t{1} << 30, '\0'));
        writer.SaveToFile(Folder->File("big.npk"));
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }
    static inline TTempFolder* Folder = nullptr;
};

TEST_F(InterruptedExtraction, LeavesNoTemporaryFile) {
    for (const auto delay : Delays) {
        const std::string out = Folder->File("out" + std::to_string(delay.count()));
        const int status =
            InterruptAfter({NIFDUMP_PATH, "--extract", out, Folder->File("big.npk")}, delay);
        // Ended by the signal, as a program without a handler of its own would be, unless it
        // was done first.
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << delay.count() << " ms: status " << status;
        EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>()) << delay.count() << " ms";
        fs::remove_all(out);
    }
}

TEST(InterruptedBatch, LeavesNoTemporaryFile) {
    TTempFolder folder("nifview-interrupt");
    TMpkWriter archive;
    for (int i = 0; i < 3000; ++i)
        archive.AddEntry("m/" + std::to_string(i) + ".nif", Triangle(i));
    archive.SaveToFile(folder.File("many.npk"));
    for (const auto delay : Delays) {
        const std::string out = folder.File("out" + std::to_string(delay.count()));
        fs::create_directories(out); // an existing folder is what makes one archive a batch
        const std::vector<std::string> args = {
            NIF2GLTF_PATH, "--format", "gltf", "-j", "2", folder.File("many.npk"), out};
        const int status = InterruptAfter(args, delay);
        // Cut short, not finished: the test interrupts a batch at work.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
            << delay.count() << " ms: status " << status;
        EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>()) << delay.count() << " ms";
    }
}

// The longest entry name the file system takes (255 bytes) extracts, beside one of 233 bytes,
// the longest that fitted before.
TEST(ExtractedNames, TheLongestNameAFileSystemTakesExtracts) {
    TTempFolder folder("nifview-long");
    TMpkWriter archive;
    const std::string longest = std::string(251, 'n') + ".bin";
    archive.AddEntry(longest, "longest");
    archive.AddEntry(std::string(229, 'm') + ".bin", "shorter");
    archive.SaveToFile(folder.File("long.npk"));
    const TProgramRun run =
        RunProgram({NIFDUMP_PATH, "--extract", folder.File("out"), folder.File("long.npk")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFileBytes(folder.File("out/" + longest)), "longest");
    EXPECT_EQ(ReadFileBytes(folder.File("out/" + std::string(229, 'm') + ".bin")), "shorter");
}

// A temporary file whose writer has ended is removed by the next write into its folder; one
// whose writer still runs is left to it, and a file merely named like one is not ours.
TEST(StaleTemporaryFiles, RemovedWhenTheirWriterHasEnded) {
    TTempFolder folder("nifview-stale");
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    char dead[32], alive[32];
    std::snprintf(dead, sizeof dead, "%08x%08x", static_cast<unsigned>(ended), 0x1234abcdu);
    std::snprintf(alive, sizeof alive, "%08x%08x", static_cast<unsigned>(getpid()), 0x1234abcdu);
    const std::string stale = folder.Write("out/.a.bin." + std::string(dead) + ".tmp", "half");
    const std::string live = folder.Write("out/.a.bin." + std::string(alive) + ".tmp", "half");
    const std::string notOurs = folder.Write("out/.notes.tmp", "mine");
    TMpkWriter archive;
    archive.AddEntry("a.bin", "whole");
    archive.SaveToFile(folder.File("a.npk"));
    const TProgramRun run = RunProgram(
        {NIFDUMP_PATH, "--extract", "--force", folder.File("out"), folder.File("a.npk")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFileBytes(folder.File("out/a.bin")), "whole");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(notOurs));
}

} // namespace
