// The one file writer: a complete file or the earlier one, never half of one, no temporary file
// left behind, and nothing that is not a regular file replaced.
#include "AtomicFile.h"

#include "Exceptions.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const TTempFolder& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path))
        names.insert(entry.path().filename().string());
    return names;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::span<const uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// The message of the Exception that write raised, or "" when it raised none.
std::string ErrorOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "";
}

// Runs write in a child process whose files may grow to 64 KiB at most, as under `ulimit -f 64`;
// the child's exit status is 0 when the write raised an Exception naming the limit's errno.
int StatusUnderFileSizeLimit(const std::function<void()>& write) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = ErrorOf(write);
        _exit(message.find("File too large") != std::string::npos ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const std::string Earlier = "the earlier, complete file";
const std::string Big(1 << 20, 'x');

} // namespace

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporary) {
    TTempFolder folder;
    const std::string path = folder.Write("out.bin", Earlier);
    WriteFileAtomically(path, std::string_view("new bytes"));
    EXPECT_EQ(ReadBytes(path), "new bytes");
    WriteFileAtomically(folder.File("fresh.bin"), Span(Big));
    EXPECT_EQ(ReadBytes(folder.File("fresh.bin")), Big);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"out.bin", "fresh.bin"}));
}

TEST(AtomicFile, AnUncommittedFileLeavesTheTargetAsItWas) {
    TTempFolder folder;
    const std::string path = folder.Write("out.bin", Earlier);
    {
        TAtomicFile file(path);
        file.Write(std::string_view("half of a"));
        EXPECT_EQ(Names(folder).size(), 2u); // the target and the temporary beside it
    }
    EXPECT_EQ(ReadBytes(path), Earlier);
    EXPECT_EQ(Names(folder), std::set<std::string>{"out.bin"});
}

TEST(AtomicFile, MessagesCarryTheFailingCallsErrno) {
    TTempFolder folder;
    const std::string missing = folder.File("no/such/folder/out.png");
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomically(missing, std::string_view("x")); }),
              "Cannot write file " + missing + ": No such file or directory");
}

// A write past the file-size limit (a full disk acts alike) fails the write instead of ending the
// program, and leaves the earlier file byte for byte with no temporary file beside it.
TEST(AtomicFile, AFailedWriteLeavesTheEarlierFile) {
    TTempFolder folder;
    const std::string path = folder.Write("out.glb", Earlier);
    EXPECT_EQ(StatusUnderFileSizeLimit([&] { WriteFileAtomically(path, Span(Big)); }), 0);
    EXPECT_EQ(ReadBytes(path), Earlier);
    EXPECT_EQ(Names(folder), std::set<std::string>{"out.glb"});
}

// Files that belong together: one that cannot be written leaves every earlier file as it was.
TEST(AtomicFile, AFailedFileOfASetLeavesAllTheEarlierFiles) {
    TTempFolder folder;
    const std::vector<std::string> paths = {folder.Write("a.png", Earlier + "a"),
                                            folder.Write("b.bin", Earlier + "b"),
                                            folder.Write("c.gltf", Earlier + "c")};
    const std::string small = "small";
    const std::vector<TFileBytes> tooBig = {
        {paths[0], Span(small)}, {paths[1], Span(Big)}, {paths[2], Span(small)}};
    EXPECT_EQ(StatusUnderFileSizeLimit([&] { WriteFilesAtomically(tooBig); }), 0);
    const std::vector<TFileBytes> lastIsFolder = {
        {paths[0], Span(small)}, {paths[1], Span(small)}, {folder.Write("d.gltf/"), Span(small)}};
    EXPECT_NE(ErrorOf([&] { WriteFilesAtomically(lastIsFolder); }), "");
    EXPECT_EQ(ReadBytes(paths[0]), Earlier + "a");
    EXPECT_EQ(ReadBytes(paths[1]), Earlier + "b");
    EXPECT_EQ(ReadBytes(paths[2]), Earlier + "c");
    EXPECT_EQ(Names(folder), (std::set<std::string>{"a.png", "b.bin", "c.gltf", "d.gltf"}));

    const std::vector<TFileBytes> fine = {{paths[0], Span(small)}, {paths[2], Span(Big)}};
    WriteFilesAtomically(fine);
    EXPECT_EQ(ReadBytes(paths[0]), small);
    EXPECT_EQ(ReadBytes(paths[2]), Big);
}

// Whatever is not a regular file is refused before anything is written, and stays as it was.
TEST(AtomicFile, NothingButARegularFileIsReplaced) {
    struct TCase {
        const char* Name;
        std::function<bool(const std::string&)> Make; // false: cannot be made here
        mode_t Type;
    };
    TTempFolder folder;
    const std::string linked = folder.Write("linked.png", Earlier);
    const std::vector<TCase> cases = {
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, S_IFDIR},
        {"fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, S_IFIFO},
        {"link", [&](const std::string& p) { return symlink(linked.c_str(), p.c_str()) == 0; },
         S_IFLNK},
        // The numbers of /dev/null, made in the test's own folder; only root may make one.
        {"device",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         S_IFCHR},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.File(c.Name);
        if (!c.Make(path)) {
            EXPECT_EQ(std::string(c.Name), "device") << "cannot make " << path;
            continue;
        }
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        const std::string message = ErrorOf([&] { WriteFileAtomically(path, Span(Big)); });
        EXPECT_EQ(message.rfind("Cannot write file " + path + ": ", 0), 0u) << message;
        EXPECT_THROW(CheckWritableTarget(path), Exception);
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, c.Type);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    EXPECT_EQ(ReadBytes(linked), Earlier);
    for (const std::string& name : Names(folder))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}
