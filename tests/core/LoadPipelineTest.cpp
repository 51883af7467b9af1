// The load command's steps as the window, nifdump and the fuzz targets run them.
#include "LoadPipeline.h"

#include "DdsWriter.h"
#include "Exceptions.h"
#include "FailingStream.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A town with a "collisionswitch"/"visible" pair and one textured shape.
std::string TexturedTown() {
    TNifWriter w(2);
    // SwitchHead writes blocks 0 and 1, the "Scene" and "collisionswitch" nodes named in the first
    // test's expected log. So this node is block 2, and the links 3, 4, 5 and 6 below point at the
    // blocks written after it, in order.
    w.SwitchHead();
    w.Node({.Name = "visible", .Children = {3}});
    w.TriShape({.Name = "wall", .Properties = {4}, .Data = 5});
    w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 6}}});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                    .TexCoords = {{0, 0}, {1, 0}, {0, 1}},
                    .Indices = {0, 1, 2}});
    // The name's backslash, upper case and .TGA extension do not match the file the first test
    // writes, textures/wall.dds, yet that test expects the load to find and upload it.
    w.Image({.FileName = "textures\\Wall.TGA"});
    w.EndOfFile();
    return w.Bytes();
}

// With "DXT2" the load is expected to refuse the texture; the default gives the 4x4 texture that
// the first test expects to see uploaded.
std::string SolidDds(const std::string& fourCC = "") {
    const std::vector<uint8_t> bytes =
        BuildSolidDds(TDdsDescription{.FourCC = fourCC}, TDdsColor{255, 128, 0});
    return std::string(bytes.begin(), bytes.end());
}

// Gives the what() text of a std::exception thrown by the action, or an empty string when the
// action returns normally; other thrown types pass through.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Records every hook call as one line, in order.
struct TRecorder {
    // Each hook captures this, so the recorder must outlive any load given these hooks. Open is
    // left unset here, and a test that needs a stream of its own sets it afterwards.
    TLoadHooks Hooks() {
        TLoadHooks hooks;
        hooks.Log = [this](const std::string& line) { Calls.push_back("log " + line); };
        hooks.Opened = [this](const std::string& path) { Calls.push_back("opened " + path); };
        hooks.TreeReady = [this](const TNIFFile& model, const std::vector<TTreeItem>& items) {
            Calls.push_back("tree " + std::to_string(model.Count()) + " objects " +
                            std::to_string(items.size()) + " items");
        };
        hooks.Upload = [this](const TNiImage& image, const TDDSImage& texture) {
            Calls.push_back("upload " + std::to_string(image.ID) + " " +
                            std::to_string(texture.Width) + "x" + std::to_string(texture.Height));
        };
        return hooks;
    }
    std::vector<std::string> Calls;
};

} // namespace

TEST(LoadPipeline, RunsTheStepsInOrderThroughAnArchiveTemplate) {
    TTempFolder folder("nifview-pipeline");
    TMpkWriter archive;
    archive.AddEntry("town.nif", TexturedTown());
    archive.SaveToFile(folder.File("town07.npk"));
    folder.Write("textures/wall.dds", SolidDds());

    std::unique_ptr<TNIFFile> model;
    TRecorder recorder;
    // FromText gives the marker 7 as two digits and replaces the text after it with ".npk", so
    // town%d.nif names town07.npk, the archive saved above; its entry 0, town.nif, is the model
    // read.
    const TLoadResult result = LoadModelFile(
        {TModelPath::FromText(folder.Folder() + "town%d.nif", 7), 0}, model, recorder.Hooks());

    EXPECT_EQ(result.Path, folder.File("town07.npk"));
    // The texture folder is the folder of the path text, here the temporary folder itself.
    EXPECT_EQ(result.TextureFolder, folder.Folder());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(result.Preselected, nullptr);
    EXPECT_EQ(static_cast<TNiAVObject*>(result.Preselected)->Name, "visible");
    ASSERT_EQ(result.Items.size(), 4u);
    EXPECT_TRUE(result.Items[2].Selected);
    // One opened line comes first, then each block's type and number with an indented name or
    // image file, then the tree, and only after the tree the texture lookup and upload.
    const std::vector<std::string> expected = {
        "opened " + folder.File("town07.npk"),
        "log NiNode (0)",
        "log   \"Scene\"",
        "log NiNode (1)",
        "log   \"collisionswitch\"",
        "log NiNode (2)",
        "log   \"visible\"",
        "log NiTriShape (3)",
        "log   \"wall\"",
        "log NiTexturingProperty (4)",
        "log NiTriShapeData (5)",
        "log NiImage (6)",
        "log   ->textures\\Wall.TGA",
        "tree 7 objects 4 items",
        "log Loading texture " + folder.Folder() + "textures/wall.dds",
        "upload 6 4x4",
    };
    EXPECT_EQ(recorder.Calls, expected);
}

// A load's lines go to its own hooks only: a later load, with other hooks or none, adds nothing
// to an earlier load's log.
TEST(LoadPipeline, EachLoadLogsToItsOwnHooks) {
    TTempFolder folder("nifview-pipeline");
    const std::string path = folder.Write("town.nif", TexturedTown());
    std::unique_ptr<TNIFFile> model;
    TRecorder first;
    TRecorder second;
    const TLoadRequest request{TModelPath::Named(path)};
    LoadModelFile(request, model, first.Hooks());
    const std::vector<std::string> firstCalls = first.Calls;
    // Empty hooks: the load runs with no callback set and must not throw for lack of them.
    LoadModelFile(request, model, {});
    LoadModelFile(request, model, second.Hooks());
    EXPECT_EQ(first.Calls, firstCalls);
    // The same file loaded again logs, line for line, what the first load logged.
    EXPECT_EQ(second.Calls, firstCalls);
    EXPECT_NE(std::find(firstCalls.begin(), firstCalls.end(), "log NiImage (6)"), firstCalls.end());
}

TEST(LoadPipeline, PathThatCannotBeOpenedLeavesTheModelAsItWas) {
    TTempFolder folder("nifview-pipeline");
    auto previous = std::make_unique<TNIFFile>();
    TNIFFile* kept = previous.get();
    TRecorder recorder;
    EXPECT_THROW(
        LoadModelFile({TModelPath::Named(folder.File("missing.nif"))}, previous, recorder.Hooks()),
        EFOpenError);
    // The unique_ptr still owns the same object and no hook ran, not even Opened, so the failure
    // comes before anything is replaced or reported.
    EXPECT_EQ(previous.get(), kept);
    EXPECT_TRUE(recorder.Calls.empty());
}

TEST(LoadPipeline, ReadErrorKeepsWhatWasReadAndMakesNoTree) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.Node({.Name = "cut", .Children = {0}});
    // The stream fails inside the second block's body, as a disk or an archive entry can.
    const int64_t failAt = static_cast<int64_t>(w.Size()) - 12;
    w.Node({.Name = "never"});

    std::unique_ptr<TNIFFile> model = std::make_unique<TNIFFile>();
    TRecorder recorder;
    TLoadHooks hooks = recorder.Hooks();
    // This hook stands in for opening a file: "cut.nif" exists nowhere on disk, and only its text
    // reaches the Opened hook.
    hooks.Open = [&](const TModelPath&) {
        return std::make_unique<TFailingStream>(w.Bytes(), failAt, [] { throw EReadError(); });
    };
    EXPECT_THROW(LoadModelFile({TModelPath::Named("cut.nif")}, model, hooks), EReadError);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Count(), 2) << "objects read before the error stay";
    ASSERT_FALSE(recorder.Calls.empty());
    EXPECT_EQ(recorder.Calls.front(), "opened cut.nif");
    for (const std::string& call : recorder.Calls)
        EXPECT_NE(call.rfind("tree", 0), 0u) << "no tree after a failed read";
}

TEST(LoadPipeline, DamagedBlockLeavesAPartialModelWithItsTree) {
    TTempFolder folder("nifview-pipeline");
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2}});
    w.Node({.Name = "cut", .ChildCount = 1000000}); // more links than bytes: damaged
    w.Node({.Name = "kept"});
    const std::string path = folder.Write("cut.nif", w.Bytes());

    std::unique_ptr<TNIFFile> model;
    TRecorder recorder;
    // No exception here: unlike a failed read, a damaged block ends in a model and a tree, and the
    // tree's second item is the node written after the damaged one.
    const TLoadResult result = LoadModelFile({TModelPath::Named(path)}, model, recorder.Hooks());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Count(), 2);
    EXPECT_EQ(model->DamagedBlocks, 1);
    ASSERT_EQ(result.Items.size(), 2u);
    EXPECT_EQ(result.Items[1].Label, "TNiNode\"kept\" (0 props)");
    EXPECT_NE(std::find(recorder.Calls.begin(), recorder.Calls.end(), "tree 2 objects 2 items"),
              recorder.Calls.end());
}

TEST(LoadPipeline, TextureErrorComesAfterTheTree) {
    TTempFolder folder("nifview-pipeline");
    folder.Write("town.nif", TexturedTown());
    folder.Write("textures/wall.dds", SolidDds("DXT2"));
    std::unique_ptr<TNIFFile> model;
    TRecorder recorder;
    EXPECT_EQ(MessageOf([&] {
                  LoadModelFile({TModelPath::Named(folder.File("town.nif"))}, model,
                                recorder.Hooks());
              }),
              "Currently unsupported DDS pixel format");
    // The unsupported format throws out of LoadModelFile only after TreeReady has reported the
    // tree.
    EXPECT_NE(std::find(recorder.Calls.begin(), recorder.Calls.end(), "tree 7 objects 4 items"),
              recorder.Calls.end());
}
