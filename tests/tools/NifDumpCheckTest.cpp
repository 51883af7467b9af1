// nifdump --check run as a program on folders of models written by the test-data writer: the
// lines, their order, the summary and the exit status.
#include "MpkWriter.h"
#include "NIFFile.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "SampleScenes.h"
#include "Stream.h"
#include "TempFolder.h"

#include <set>
#include <sstream>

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

namespace {

// Where a cut leaves whole blocks and nothing of the next: every block's start and the end of
// the file, read from the intact model, and the start of its "End Of File" marker.
std::set<size_t> BlockBoundaries(const std::string& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TNIFFile model;
    model.LoadFromStream(stream);
    std::set<size_t> boundaries{bytes.size()};
    for (const TBlockRecord& block : model.Blocks)
        boundaries.insert(static_cast<size_t>(block.Offset));
    const std::string marker = std::string("\x0B\0\0\0", 4) + "End Of File";
    for (size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1))
        boundaries.insert(at);
    return boundaries;
}

} // namespace

// A sample model cut at every tenth byte: wherever the cut falls inside a block, header or type
// string included, the check says partial or failed, never ok. A cut between two blocks leaves a
// shorter well-formed file, which may be ok.
TEST(NifDumpCheck, ModelCutInsideAnyBlockIsNeverOk) {
    const struct {
        const char* Name;
        std::string Bytes;
    } models[] = {{"house", BuildHouseModel()}, {"town", BuildTownModel(TownPlan(1))}};
    for (const auto& model : models) {
        SCOPED_TRACE(model.Name);
        TTempFolder folder;
        const std::set<size_t> boundaries = BlockBoundaries(model.Bytes);
        std::vector<size_t> cuts;
        for (size_t cut = 10; cut < model.Bytes.size(); cut += 10)
            cuts.push_back(cut);
        // The town is large: every tenth byte of its first and last 20 KB.
        if (model.Bytes.size() > 60000)
            std::erase_if(
                cuts, [&](size_t cut) { return cut > 20000 && cut < model.Bytes.size() - 20000; });
        for (const size_t cut : cuts)
            folder.Write("cuts/" + std::to_string(cut) + ".nif", model.Bytes.substr(0, cut));
        const TProgramRun run = Check({"-j", "2", folder.File("cuts")});
        std::istringstream lines(run.Out);
        size_t checked = 0, cutShort = 0;
        for (std::string line;
             std::getline(lines, line) && line.find(".nif: ") != std::string::npos; ++checked) {
            const std::string name = line.substr(line.rfind('/') + 1);
            const size_t cut = std::stoul(name);
            const std::string outcome = line.substr(line.find(".nif: ") + 6);
            cutShort += outcome.find("cut short in ") != std::string::npos;
            if (!boundaries.contains(cut)) {
                EXPECT_NE(outcome, "ok") << "cut at " << cut;
            }
        }
        EXPECT_EQ(checked, cuts.size());
        EXPECT_GT(cutShort, 0u) << "no cut fell into fixed-size fields";
    }
}
