// The check of a collection: which files a folder holds, what one model's load comes to, the
// lines that say so, and the worker processes that keep one bad file from stopping the others.
#include "ModelCheck.h"
#include "CheckWorkers.h"
#include "DdsWriter.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Model(int unknownBlocks, const std::string& textureName = "") {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "mesh", .Properties = {3}, .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 4}}});
    w.Image({.FileName = textureName.empty() ? "none.dds" : textureName});
    for (int i = 0; i < unknownBlocks; ++i)
        w.Unknown("NiCamera", std::string(8, '\xCD'));
    w.EndOfFile();
    return w.Bytes();
}

// A root over a mesh whose data block ends the file, two bytes short of its end (its match-group
// count): the block is read, the missing bytes as zeros.
std::string CutModel(size_t& dataOffset) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "mesh", .Data = 2});
    dataOffset = w.Size();
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    return w.Bytes().substr(0, w.Size() - 2);
}

} // namespace

TEST(CheckModelFile, SaysWhatTheLoadCameTo) {
    TTempFolder folder;
    // A texture that cannot be read does not fail the model: the check reads the models alone.
    folder.Write("broken.dds", "not a DDS file");
    struct TCase {
        std::string Name, Bytes;
        TCheckOutcome Outcome;
        int64_t Unknown;
        std::string Message;
    };
    size_t dataOffset = 0;
    const std::vector<TCase> cases = {
        {"plain.nif", Model(0), TCheckOutcome::Ok, 0, ""},
        {"archived.npk", ArchiveOf(Model(0)), TCheckOutcome::Ok, 0, ""},
        {"town%d.nif", Model(0), TCheckOutcome::Ok, 0, ""},
        {"textured.nif", Model(0, "broken.dds"), TCheckOutcome::Ok, 0, ""},
        {"unknown.nif", Model(2), TCheckOutcome::Partial, 2, ""},
        {"text.nif", "no model in here", TCheckOutcome::Failed, 0, "The model has no root object"},
        {"notarchive.npk", Model(0), TCheckOutcome::Failed, 0, ""},
        {"cut.nif", CutModel(dataOffset), TCheckOutcome::Partial, 0,
         "cut short in NiTriShapeData block at offset (" + std::to_string(dataOffset) + ")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TModelCheck check = CheckModelFile(folder.Write(c.Name, c.Bytes));
        EXPECT_EQ(check.Outcome, c.Outcome) << check.Message;
        EXPECT_EQ(check.Unknown, c.Unknown);
        EXPECT_EQ(check.Damaged, 0);
        if (!c.Message.empty()) {
            EXPECT_EQ(check.Message, c.Message);
        }
        EXPECT_EQ(check.Message.empty(),
                  c.Outcome == TCheckOutcome::Ok ||
                      (c.Outcome == TCheckOutcome::Partial && c.Message.empty()));
    }
    const TModelCheck missing = CheckModelFile(folder.File("missing.nif"));
    EXPECT_EQ(missing.Outcome, TCheckOutcome::Failed);
    EXPECT_EQ(missing.Message, "Cannot open file " + folder.File("missing.nif"));
}

TEST(CheckModelFile, LinesAndSummary) {
    EXPECT_EQ(CheckLine("a/b.nif", {}), "a/b.nif: ok");
    EXPECT_EQ(CheckLine("a.nif", {TCheckOutcome::Partial, 3, 4, ""}),
              "a.nif: partial: 3 damaged, 4 unknown blocks");
    EXPECT_EQ(CheckLine("a\nb.nif", {TCheckOutcome::Failed, 0, 0, "bad\rthing"}),
              "a\\x0Ab.nif: failed: bad\\x0Dthing");
    EXPECT_EQ(
        CheckLine("a.nif", {TCheckOutcome::Partial, 0, 0, "cut short in Ni\n block at offset (9)"}),
        "a.nif: partial: cut short in Ni\\x0A block at offset (9)");
    EXPECT_EQ(
        CheckLine("a.nif",
                  {TCheckOutcome::Partial, 1, 0, "cut short in NiNode block at offset (9)"}),
        "a.nif: partial: 1 damaged, 0 unknown blocks; cut short in NiNode block at offset (9)");
    TCheckCounts counts;
    for (TCheckOutcome outcome :
         {TCheckOutcome::Ok, TCheckOutcome::Failed, TCheckOutcome::Ok, TCheckOutcome::Partial})
        counts.Add({outcome, 0, 0, ""});
    EXPECT_EQ(SummaryLine(counts), "4 models: 2 ok, 1 partial, 1 failed");
}

// Folders are walked for model files of the three extensions in any case, sorted, so the
// output does not depend on the order the file system lists them in; named files are taken
// whatever their extension, and a name that is nothing stays for its check to report.
TEST(CollectModelFiles, WalksFoldersAndKeepsNamedPaths) {
    TTempFolder folder;
    for (const char* name : {"set/b.nif", "set/A.NPK", "set/c.Mpk", "set/notes.txt", "set/d.dds",
                             "set/sub/e.nif", "set/sub/deeper/f.npk", "set/nif", "other.txt"})
        folder.Write(name);
    folder.Write("set/g.nif/"); // a folder with a model's name is walked, not checked
    folder.Write("set/g.nif/h.nif");
    const std::string set = folder.File("set");
    const std::vector<std::string> files = CollectModelFiles(
        {folder.File("other.txt"), set, folder.File("missing.nif"), set + "/b.nif"});
    EXPECT_EQ(files, (std::vector<std::string>{folder.File("other.txt"), set + "/A.NPK",
                                               set + "/b.nif", set + "/c.Mpk", set + "/g.nif/h.nif",
                                               set + "/sub/deeper/f.npk", set + "/sub/e.nif",
                                               folder.File("missing.nif"), set + "/b.nif"}));
}

// An archive's models are entry 0 and its ".nif" entries, opened by number and named by name;
// an archive whose directory cannot be read, or holds nothing, is checked as a whole.
TEST(ListModels, ArchivesByTheirModelEntries) {
    TTempFolder folder;
    TMpkWriter writer;
    for (const char* name : {"readme.txt", "a.nif", "b.dds", "Sub\\C.NIF", "a.NIF"})
        writer.AddEntry(name, "bytes");
    const std::string archive = folder.Write("x.npk", writer.Bytes());
    const std::string empty = folder.Write("empty.mpk", TMpkWriter().Bytes());
    const std::string fake = folder.Write("fake.npk", "no archive");
    const std::string plain = folder.Write("plain.nif", "model");
    const TCheckList list = ListModels({plain, archive, empty, fake, folder.File("gone.npk")});
    EXPECT_EQ(list.Paths,
              (std::vector<std::string>{plain, archive + "/#0", archive + "/#1", archive + "/#3",
                                        archive + "/#4", empty, fake, folder.File("gone.npk")}));
    EXPECT_EQ(list.Names,
              (std::vector<std::string>{plain, archive + "/readme.txt", archive + "/a.nif",
                                        archive + "/Sub\\C.NIF", archive + "/a.NIF", empty, fake,
                                        folder.File("gone.npk")}));
}

namespace {

// Each test check names its file in the message, which the partial line shows, so a result
// given to the wrong file shows.
TModelCheck Named(const std::string& path) {
    return {TCheckOutcome::Partial, 0, 0, path};
}

std::vector<std::string> Reported(const std::vector<std::string>& files,
                                  const TCheckWorkersOptions& options) {
    std::vector<std::string> lines;
    size_t expected = 0;
    RunCheckWorkers(files, options, [&](size_t index, const TModelCheck& check) {
        EXPECT_EQ(index, expected++);
        lines.push_back(CheckLine(files[index], check));
    });
    EXPECT_EQ(expected, files.size());
    return lines;
}

} // namespace

// Early files take longest, so the workers finish in about the reverse order.
TEST(RunCheckWorkers, ReportsInTheInputOrderWhateverTheTiming) {
    std::vector<std::string> files;
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        files.push_back(std::to_string(i));
        expected.push_back(files.back() + ": partial: " + files.back());
    }
    TCheckWorkersOptions options;
    options.Workers = 4;
    options.Check = [](const std::string& path) {
        usleep(static_cast<useconds_t>((12 - std::stoi(path)) * 5000));
        return Named(path);
    };
    EXPECT_EQ(Reported(files, options), expected);
}

// A reader that crashes or hangs ends only its own worker; a fresh one takes the next file.
TEST(RunCheckWorkers, ACrashOrAHangFailsOnlyItsFile) {
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        TCheckWorkersOptions options;
        options.Workers = workers;
        options.TimeLimitSeconds = 1;
        options.Check = [](const std::string& path) {
            if (path == "crash")
                std::abort();
            if (path == "hang")
                for (;;)
                    pause();
            if (path == "exit")
                _exit(3);
            return Named(path);
        };
        const std::vector<std::string> lines =
            Reported({"a", "crash", "b", "hang", "c", "exit", "d"}, options);
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], "a: partial: a");
        EXPECT_EQ(lines[1].rfind("crash: failed: the check's worker ended with signal 6", 0), 0u)
            << lines[1];
        EXPECT_EQ(lines[2], "b: partial: b");
        EXPECT_EQ(lines[3], "hang: failed: no result within 1 s");
        EXPECT_EQ(lines[4], "c: partial: c");
        EXPECT_EQ(lines[5], "exit: failed: the check's worker ended with exit status 3");
        EXPECT_EQ(lines[6], "d: partial: d");
    }
}
