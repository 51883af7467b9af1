// The viewer's session without a window: what a load, a step and a reload leave behind, the
// recent paths, the texture roots in force, and that one load takes its path apart once.
#include "ModelSession.h"

#include "DdsWriter.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string SingleNode(const std::string& name) {
    TNifWriter w(2);
    w.Node({.Name = name});
    w.EndOfFile();
    return w.Bytes();
}

// Its first block is no node: the load fails after the file was opened.
std::string Broken() {
    TNifWriter w(2);
    w.TriShapeData({.Vertices = {{0, 0, 0}}});
    w.Node({.Name = "Scene"});
    w.EndOfFile();
    return w.Bytes();
}

std::string ArchiveWith(const std::vector<std::pair<std::string, std::string>>& entries) {
    TMpkWriter writer;
    for (const auto& [name, bytes] : entries)
        writer.AddEntry(name, bytes);
    return writer.Bytes();
}

class TSessionTest : public ::testing::Test {
  protected:
    TTempFolder Folder{"session"};
    TModelSession Session;
    std::vector<std::string> Log;

    TLoadHooks Hooks() {
        TLoadHooks hooks;
        hooks.Log = [this](const std::string& line) { Log.push_back(line); };
        return hooks;
    }
    std::string RootName() const {
        const TNiNode* root = Session.Model ? Session.Model->Root() : nullptr;
        return root ? root->Name : "";
    }
    // Steps and says where it ended: root name and caption.
    std::string Step(int direction) {
        Session.Step(direction, Hooks());
        return RootName() + " | " + Session.Caption();
    }
    size_t Count(const std::string& prefix) const {
        size_t count = 0;
        for (const std::string& line : Log)
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    // town01.npk (one model), town2.nif, town10.nif, broken.nif, notes.txt.
    void WriteTownFolder() {
        Folder.Write("town01.npk", ArchiveWith({{"town01.nif", SingleNode("town01")}}));
        Folder.Write("town2.nif", SingleNode("town2"));
        Folder.Write("town10.nif", SingleNode("town10"));
        Folder.Write("broken.nif", Broken());
        Folder.Write("notes.txt", "no model");
    }
};

} // namespace

// The viewer makes the path value once from the text and hands it on: opening the entry, the
// caption, the texture folder and roots, the recent list all reuse that one split.
TEST_F(TSessionTest, OneLoadOfAnArchiveEntryTakesItsPathApartOnce) {
    const std::string archive = Folder.Write(
        "zone.npk",
        ArchiveWith({{"a.nif", SingleNode("house a")}, {"meshes\\b.nif", SingleNode("house b")}}));
    const uint64_t before = ModelPathSplits();
    Session.Load(TModelPath::FromText(archive + "/Meshes/B.NIF", 1), Hooks());
    EXPECT_EQ(ModelPathSplits() - before, 1u);
    EXPECT_EQ(RootName(), "house b");
    EXPECT_EQ(Session.Caption(), "zone.npk/Meshes/B.NIF");
    EXPECT_EQ(Session.TextureFolder(), Folder.Folder());
    ASSERT_GE(Session.TextureRoots().size(), 2u);
    EXPECT_EQ(Session.TextureRoots()[1].Kind, TTextureRootKind::ModelArchive);
    EXPECT_EQ(Session.TextureRoots()[1].Path, archive);
}

TEST_F(TSessionTest, StepsInNaturalOrderSkippingWhatFailsAndShowsThePosition) {
    WriteTownFolder();
    Session.Load(TModelPath::FromText(Folder.File("town01.npk"), 1), Hooks());
    EXPECT_EQ(Session.Caption(), "town01.npk");
    const struct {
        int Direction;
        std::string Expected;
        size_t Skipped;
    } steps[] = {
        {+1, "town2 | town2.nif (3/4)", 0},
        {+1, "town10 | town10.nif (4/4)", 0},
        {+1, "town01 | town01.npk (2/4)", 1}, // past broken.nif, wrapping
        {-1, "town10 | town10.nif (4/4)", 2},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(Step(step.Direction), step.Expected);
        EXPECT_EQ(Count("Skipped " + Folder.File("broken.nif") + ": Invalid class typecast"),
                  step.Skipped)
            << step.Expected;
    }
    // An ordinary load shows no position.
    Session.Load(TModelPath::FromText(Folder.File("town2.nif"), 1), Hooks());
    EXPECT_EQ(Session.Caption(), "town2.nif");
}

// An archive of several models steps through its model entries, each by its name, or by number
// when its name would lead to another entry.
TEST_F(TSessionTest, StepsThroughAnArchiveEntryByEntry) {
    const std::string archive =
        Folder.Write("set.npk", ArchiveWith({{"first.nif", SingleNode("first")},
                                             {"readme.txt", "text"},
                                             {"dup.nif", SingleNode("dup lower")},
                                             {"DUP.nif", SingleNode("dup upper")}}));
    Session.Load(TModelPath::FromText(archive, 1), Hooks());
    EXPECT_EQ(Step(+1), "dup lower | set.npk/dup.nif (2/3)");
    EXPECT_EQ(Step(+1), "dup upper | set.npk/#3 (3/3)");
    EXPECT_EQ(Session.Path().Path(), archive + "/#3");
    EXPECT_EQ(Step(+1), "first | set.npk/first.nif (1/3)");
}

TEST_F(TSessionTest, NothingToStepToOrEverythingBroken) {
    EXPECT_FALSE(Session.Step(+1, Hooks())); // nothing loaded
    EXPECT_FALSE(Session.Reload(Hooks()));
    const std::string only = Folder.Write("only/only.nif", SingleNode("only"));
    Session.Load(TModelPath::FromText(only, 1), Hooks());
    EXPECT_FALSE(Session.Step(-1, Hooks()));
    EXPECT_EQ(Log.back(), "No other model beside " + only);
    EXPECT_EQ(RootName(), "only");

    for (const char* name : {"bad/a.nif", "bad/b.nif", "bad/c.NIF"})
        Folder.Write(name, Broken());
    EXPECT_THROW(Session.Load(TModelPath::FromText(Folder.File("bad/b.nif"), 1), Hooks()),
                 std::exception);
    Log.clear();
    try {
        Session.Step(+1, Hooks());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "No other model in " + Folder.File("bad") + " could be loaded");
    }
    EXPECT_EQ(Count("Skipped "), 2u);
}

TEST_F(TSessionTest, ReloadReadsTheFileAgainAndKeepsThePosition) {
    WriteTownFolder();
    Session.Load(TModelPath::FromText(Folder.File("town10.nif"), 1), Hooks());
    Session.Step(-1, Hooks());
    Folder.Write("town2.nif", SingleNode("changed"));
    EXPECT_TRUE(Session.Reload(Hooks()));
    EXPECT_EQ(RootName(), "changed");
    EXPECT_EQ(Session.Caption(), "town2.nif (3/4)");
    // A file name holding "%d" is reloaded as named, not as a template.
    const std::string odd = Folder.Write("odd%d.nif", SingleNode("odd"));
    Session.Load(TModelPath::Named(odd), Hooks());
    Folder.Write("odd%d.nif", SingleNode("odd again"));
    Session.Reload(Hooks());
    EXPECT_EQ(RootName(), "odd again");
}

// Loads that end well join the list, most recent first, once each, as absolute paths; a load
// that fails does not; bytes that are not UTF-8 stay as they are.
TEST_F(TSessionTest, RecentPathsAreThoseLoadedToTheirEnd) {
    WriteTownFolder();
    const std::string latin1 = Folder.Write("h\xE4us.nif", SingleNode("haus"));
    Session.Load(TModelPath::FromText(Folder.File("town2.nif"), 1), Hooks());
    Session.Load(TModelPath::FromText(latin1, 1), Hooks());
    EXPECT_THROW(Session.Load(TModelPath::FromText(Folder.File("broken.nif"), 1), Hooks()),
                 std::exception);
    EXPECT_THROW(Session.Load(TModelPath::FromText(Folder.File("gone.nif"), 1), Hooks()),
                 std::exception);
    Session.Load(TModelPath::FromText(Folder.File("town2.nif"), 1), Hooks());
    EXPECT_EQ(Session.Recent.Paths(), (std::vector<std::string>{Folder.File("town2.nif"), latin1}));

    // Relative paths are kept absolute, so the list works from any working folder.
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(Folder.Folder());
    Session.Load(TModelPath::FromText("town10.nif", 1), Hooks());
    std::filesystem::current_path(was);
    EXPECT_EQ(Session.Recent.Paths().front(),
              (std::filesystem::canonical(Folder.Folder()) / "town10.nif").string());
}

// The roots are those of the last load that got its file open; the kept ones that have gone are
// left out, and a failed read keeps the new roots (they are the new model's).
TEST_F(TSessionTest, TextureRootsFollowTheLoads) {
    const std::string extra = Folder.Write("extra/");
    Session.KeptTextureRoots = {extra, Folder.File("gone")};
    Folder.Write("a/model.nif", SingleNode("a"));
    Folder.Write("b/broken.nif", Broken());
    Session.Load(TModelPath::FromText(Folder.File("a/model.nif"), 1), Hooks());
    const auto describe = [this] {
        std::vector<std::string> roots;
        for (const TTextureRoot& root : Session.TextureRoots())
            roots.push_back(DescribeTextureRoot(root));
        return roots;
    };
    EXPECT_EQ(describe(), (std::vector<std::string>{"model folder " + Folder.File("a/"),
                                                    "texture root " + extra}));
    EXPECT_THROW(Session.Load(TModelPath::FromText(Folder.File("b/broken.nif"), 1), Hooks()),
                 std::exception);
    EXPECT_EQ(describe().front(), "model folder " + Folder.File("b/"));
    // A path that cannot be opened changes nothing.
    EXPECT_THROW(Session.Load(TModelPath::FromText(Folder.File("c/none.nif"), 1), Hooks()),
                 std::exception);
    EXPECT_EQ(describe().front(), "model folder " + Folder.File("b/"));
    EXPECT_EQ(Session.Path().Path(), Folder.File("b/broken.nif"));
}
