// The worker processes of nifdump --check, run as a program: they end with the check however it
// ends, a reader that goes away ends the check, and -j past the open-file limit uses fewer.
// A model file that is a FIFO keeps its worker waiting in open() for as long as nobody writes to
// it, which holds a worker (and with it the check) alive at will.
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string Model() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "mesh", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return w.Bytes();
}

// The living processes of the process group (zombies have ended their work).
std::vector<pid_t> LivingInGroup(pid_t group) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        std::ifstream file("/proc/" + std::string(entry->d_name) + "/stat");
        std::string stat;
        if (pid <= 0 || !std::getline(file, stat) || stat.rfind(')') == std::string::npos)
            continue;
        // After "(name)": state, parent, process group.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0, pgrp = 0;
        if (fields >> state >> parent >> pgrp && pgrp == group && state != 'Z')
            found.push_back(pid);
    }
    if (proc)
        closedir(proc);
    return found;
}

// Polls until done() or the bound; the bound is generous, it only keeps a failure from hanging.
bool Within(std::chrono::milliseconds bound, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// nifdump --check started in a process group of its own (so its workers can be found and, after
// a failed test, ended), with inChild run before it starts.
class TCheckProcess {
  public:
    TCheckProcess(std::vector<std::string> args, const std::function<void()>& inChild) {
        args.insert(args.begin(), {NIFDUMP_PATH, "--check"});
        Pid = fork();
        if (Pid == 0) {
            setpgid(0, 0);
            inChild();
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        setpgid(Pid, Pid);
    }
    ~TCheckProcess() {
        kill(-Pid, SIGKILL);
        Wait(1s);
    }

    // The wait status once the check has ended within the bound.
    std::optional<int> Wait(std::chrono::milliseconds bound) {
        if (!Status)
            Within(bound, [this] {
                int status = 0;
                if (waitpid(Pid, &status, WNOHANG) == Pid)
                    Status = status;
                return Status.has_value();
            });
        return Status;
    }

    pid_t Pid = -1;
    std::optional<int> Status;
};

// A folder of models, then a FIFO given last, where the check waits.
struct TModels {
    explicit TModels(int count) {
        for (int i = 0; i < count; ++i)
            Paths.push_back(Folder.Write("set/m" + std::to_string(1000 + i) + ".nif", Model()));
        Fifo = Folder.File("waits.nif");
        mkfifo(Fifo.c_str(), 0600);
    }
    TTempFolder Folder;
    std::vector<std::string> Paths;
    std::string Fifo;
};

void RedirectTo(const std::string& path, int target) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, target);
    close(fd);
}

} // namespace

TEST(NifDumpCheckPool, WorkersEndWithTheCheck) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        TModels models(2);
        const std::string out = models.Folder.File("stdout");
        TCheckProcess check({"-j", "3", models.Paths[0], models.Fifo, models.Paths[1], models.Fifo},
                            [&] {
                                RedirectTo(out, 1);
                                RedirectTo(out + ".err", 2);
                            });
        // The check and its three workers, two of them waiting on the FIFO.
        ASSERT_TRUE(Within(20s, [&] { return LivingInGroup(check.Pid).size() == 4; }))
            << LivingInGroup(check.Pid).size();
        kill(check.Pid, signal);
        ASSERT_TRUE(check.Wait(10s));
        EXPECT_TRUE(Within(10s, [&] { return LivingInGroup(check.Pid).empty(); }))
            << LivingInGroup(check.Pid).size() << " processes left";
    }
}

// `nifdump --check ... | head -1`: once the reader has gone, the next line written ends the
// check, whether SIGPIPE ends it (the usual case) or is ignored and the write fails. The pipe is
// made one page small, so the lines after the first cannot all wait in it; the FIFO at the end
// would hold a check that went on for two minutes.
TEST(NifDumpCheckPool, AClosedOutputEndsTheCheck) {
    for (const bool ignoreSigpipe : {false, true}) {
        SCOPED_TRACE(ignoreSigpipe ? "SIGPIPE ignored" : "SIGPIPE");
        TModels models(300);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
        const std::string err = models.Folder.File("stderr");
        TCheckProcess check({"-j", "2", models.Folder.File("set"), models.Fifo}, [&] {
            dup2(pipeEnds[1], 1);
            close(pipeEnds[0]);
            RedirectTo(err, 2);
            if (ignoreSigpipe)
                std::signal(SIGPIPE, SIG_IGN);
        });
        close(pipeEnds[1]);
        std::string line;
        for (char c = 0; c != '\n' && read(pipeEnds[0], &c, 1) == 1;)
            line += c;
        close(pipeEnds[0]);
        EXPECT_EQ(line, models.Paths[0] + ": ok\n");
        const std::optional<int> status = check.Wait(20s);
        ASSERT_TRUE(status) << "the check went on after its reader had gone";
        if (ignoreSigpipe) {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
            EXPECT_EQ(ReadFileBytes(err), "nifdump: cannot write the output: Broken pipe\n");
        } else {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE) << *status;
        }
        EXPECT_TRUE(Within(10s, [&] { return LivingInGroup(check.Pid).empty(); }));
    }
}

// Far more workers than descriptors: the check uses what the limit allows.
TEST(NifDumpCheckPool, WorkersAreCappedByTheOpenFileLimit) {
    TModels models(40);
    TRunOptions fewFiles;
    fewFiles.InChild = [] {
        const rlimit limit{32, 32};
        setrlimit(RLIMIT_NOFILE, &limit);
    };
    const TProgramRun run =
        RunProgram({NIFDUMP_PATH, "--check", "-j", "9999", models.Folder.File("set")}, fewFiles);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Status, 0);
    std::string expected;
    for (const std::string& path : models.Paths)
        expected += path + ": ok\n";
    EXPECT_EQ(run.Out, expected + "40 models: 40 ok, 0 partial, 0 failed\n");
}
