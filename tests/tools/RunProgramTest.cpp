// The tests' one way to run a program: what it captures, and what happens at the time limit.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct TRunCase {
    const char* Name;
    std::vector<std::string> Args;
    std::chrono::milliseconds Timeout;
    int Status;
    bool TimedOut;
    std::string Out, Err;
};

void PrintTo(const TRunCase& c, std::ostream* out) {
    *out << c.Name;
}

class RunProgramCases : public testing::TestWithParam<TRunCase> {};

TEST_P(RunProgramCases, ReportsStatusStreamsAndTimeLimit) {
    const TRunCase& c = GetParam();
    const TProgramRun run = RunProgram(c.Args, {.Timeout = c.Timeout});
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.TimedOut, c.TimedOut);
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, c.Err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunProgramCases,
    testing::Values(
        // Bytes as written, a zero byte included; the two streams apart; the exit status.
        TRunCase{"StreamsAndStatus",
                 {"sh", "-c", "printf 'a\\000b'; printf 'err' >&2; exit 3"},
                 10s,
                 3,
                 false,
                 std::string("a\0b", 3),
                 "err"},
        // Standard input is empty: a program that reads it ends at once.
        TRunCase{"EmptyInput", {"cat"}, 10s, 0, false, "", ""},
        TRunCase{"MissingProgram", {"/nonexistent/program"}, 10s, 127, false, "", ""},
        TRunCase{"EndedBySignal", {"sh", "-c", "kill -KILL $$"}, 10s, -1, false, "", ""},
        // What was written before the limit is kept.
        TRunCase{"TimeLimit",
                 {"sh", "-c", "echo started; exec sleep 30"},
                 300ms,
                 -1,
                 true,
                 "started\n",
                 ""}),
    [](const testing::TestParamInfo<TRunCase>& info) { return std::string(info.param.Name); });

bool ProcessGone(pid_t pid) {
    if (kill(pid, 0) != 0)
        return true;
    // A zombie waiting for a reaper that never comes no longer runs either.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    stat >> pidField >> name >> state;
    return state == "Z";
}

// A program that started children of its own (as nifdump --check starts its workers) does not
// leave them running at the limit.
TEST(RunProgram, TimeLimitKillsWhatTheProgramStarted) {
    const TProgramRun run =
        RunProgram({"sh", "-c", "sleep 30 & echo $!; wait"}, {.Timeout = 300ms});
    ASSERT_TRUE(run.TimedOut);
    const pid_t child = std::stoi(run.Out);
    bool gone = false;
    for (int i = 0; i < 100 && !(gone = ProcessGone(child)); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(gone) << "the program's own child " << child << " still runs";
    if (!gone)
        kill(child, SIGKILL);
}

TEST(RunProgram, RunsInTheFolderGiven) {
    const TTempFolder folder;
    const TProgramRun run = RunProgram({"pwd", "-P"}, {.Folder = folder.Path});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, std::filesystem::canonical(folder.Path).string() + "\n");
}

} // namespace
