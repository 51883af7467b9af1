// nifdump --check run as a program on folders of models written by the test-data writer: the
// lines, their order, the summary and the exit status.
#include "MpkWriter.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

std::string Model(int unknownBlocks) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "mesh", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    for (int i = 0; i < unknownBlocks; ++i)
        w.Unknown("NiCamera", std::string(8, '\xCD'));
    w.EndOfFile();
    return w.Bytes();
}

TProgramRun Check(std::vector<std::string> args) {
    args.insert(args.begin(), {NIFDUMP_PATH, "--check"});
    return RunProgram(args);
}

} // namespace

// Whatever the number of workers, the lines come in the order of the paths given, folders
// sorted; the exit status says whether any failed, or with --strict whether any is partial.
TEST(NifDumpCheck, OneLinePerModelAndASummary) {
    TTempFolder folder;
    const std::string set = folder.File("set");
    for (int i = 0; i < 20; ++i)
        folder.Write("set/" + std::string(1, char('a' + i)) + ".nif", Model(0));
    folder.Write("set/zsub/unknown.NIF", Model(3));
    folder.Write("set/zsub/archive.npk", ArchiveOf(Model(0)));
    folder.Write("set/readme.txt", "not a model");
    const std::string broken = folder.Write("broken.nif", "no model in here");
    std::string okLines;
    for (int i = 0; i < 20; ++i)
        okLines += set + "/" + std::string(1, char('a' + i)) + ".nif: ok\n";
    const std::string setLines = okLines + set + "/zsub/archive.npk/model.nif: ok\n" + set +
                                 "/zsub/unknown.NIF: partial: 0 damaged, 3 unknown blocks\n";
    const std::string brokenLine = broken + ": failed: The model has no root object\n";

    struct TCase {
        std::vector<std::string> Args;
        std::string Out;
        int Status;
    };
    const std::vector<TCase> cases = {
        {{"-j", "1", set}, setLines + "22 models: 21 ok, 1 partial, 0 failed\n", 0},
        {{"-j4", set}, setLines + "22 models: 21 ok, 1 partial, 0 failed\n", 0},
        {{"--strict", set}, setLines + "22 models: 21 ok, 1 partial, 0 failed\n", 1},
        {{"-j", "3", broken, set, "--", broken},
         brokenLine + setLines + brokenLine + "24 models: 21 ok, 1 partial, 2 failed\n",
         1},
        {{folder.File("empty")},
         folder.File("empty") + ": failed: Cannot open file " + folder.File("empty") +
             "\n1 models: 0 ok, 0 partial, 1 failed\n",
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.front());
        const TProgramRun run = Check(c.Args);
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Status, c.Status);
    }
}

TEST(NifDumpCheck, BadArgumentsNameTheFaultAndShowTheUsage) {
    struct TCase {
        std::vector<std::string> Args;
        std::string Fault;
    };
    const std::vector<TCase> cases = {
        {{}, "PATH is required"},
        {{"-j", "0", "x"}, "--jobs: needs a whole number from 1 to 9999, not \"0\""},
        {{"--jobs=10000", "x"}, "--jobs: needs a whole number from 1 to 9999, not \"10000\""},
        {{"-j"}, "--jobs needs a value"},
        {{"-jx", "x"}, "--jobs: needs a whole number from 1 to 9999, not \"x\""},
        {{"-q", "x"}, "unknown option -q"},
        {{"--json", "x"}, "--json excludes --check"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fault);
        const TProgramRun run = Check(c.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.rfind("nifdump: " + c.Fault + "\n", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find("nifdump --check [-j N] [--strict] PATH..."), std::string::npos);
    }
}
