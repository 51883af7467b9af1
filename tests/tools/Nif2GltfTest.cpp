// nif2gltf, run as a program: which part it exports, its summary line, its warnings and errors,
// its command line, and the validator's verdict on the bundled samples.
#include "DdsWriter.h"
#include "GltfTestUtil.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "TextureDataFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TRun = TProgramRun;

TRun RunNif2Gltf(const TTempFolder& folder, std::vector<std::string> args) {
    args.insert(args.begin(), NIF2GLTF_PATH);
    return RunProgram(args, folder.File("stdout"), folder.File("stderr"));
}

const std::vector<TNifVec3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Scene > other (a mesh), collisionswitch > visible > house (a mesh), house again under Scene.
std::string SwitchModel() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 3, 4}});
    w.TriShape({.Name = "other", .Data = 2});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    w.Node({.Name = "collisionswitch", .Children = {5}});
    w.Node({.Name = "house", .Translation = {7, 0, 0}, .Children = {6}});
    w.Node({.Name = "visible", .Children = {4}});
    w.TriShape({.Name = "walls", .Data = 7});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2, 2, 1, 0}});
    w.EndOfFile();
    return w.Bytes();
}

// The names of the nodes right under the Y-up root.
std::vector<std::string> TopNames(const tinygltf::Model& gltf) {
    std::vector<std::string> names;
    for (int child : gltf.nodes.at(0).children)
        names.push_back(gltf.nodes.at(static_cast<size_t>(child)).name);
    return names;
}

} // namespace

struct TStartCase {
    const char* Name;
    std::vector<std::string> Options;
    std::vector<std::string> Top;
    std::string Summary;
};

class Nif2GltfStart : public testing::TestWithParam<TStartCase> {};

TEST_P(Nif2GltfStart, ExportsThePartAskedFor) {
    const TStartCase& c = GetParam();
    TTempFolder folder;
    std::vector<std::string> args = c.Options;
    args.push_back(folder.Write("model.nif", SwitchModel()));
    args.push_back(folder.File("out.glb"));
    const TRun run = RunNif2Gltf(folder, args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Summary + "\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(TopNames(LoadGltf(folder.File("out.glb"))), c.Top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Nif2GltfStart,
    testing::Values(TStartCase{"PreselectedByDefault",
                               {},
                               {"visible"},
                               "3 nodes, 1 meshes, 2 triangles, 0 textures, 0 warnings"},
                    TStartCase{"All",
                               {"--all"},
                               {"Scene"},
                               "8 nodes, 2 meshes, 3 triangles, 0 textures, 0 warnings"},
                    // The first item of the name in tree order is the one under "visible".
                    TStartCase{"Node",
                               {"--node", "house"},
                               {"house"},
                               "2 nodes, 1 meshes, 2 triangles, 0 textures, 0 warnings"},
                    TStartCase{"NodeIsAShape",
                               {"--node", "other"},
                               {"other"},
                               "1 nodes, 1 meshes, 1 triangles, 0 textures, 0 warnings"}),
    [](const testing::TestParamInfo<TStartCase>& info) { return info.param.Name; });

TEST(Nif2Gltf, WithoutAPreselectionTheRootIsExported) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.Node({.Name = "part"});
    TTempFolder folder;
    const TRun run =
        RunNif2Gltf(folder, {folder.Write("model.nif", w.Bytes()), folder.File("out.gltf")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "2 nodes, 0 meshes, 0 triangles, 0 textures, 0 warnings\n");
    EXPECT_EQ(TopNames(LoadGltf(folder.File("out.gltf"))), std::vector<std::string>{"Scene"});
}

TEST(Nif2Gltf, TemplateArchiveWithItsTexturesBeside) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "wall", .Properties = {4}, .Data = 2});
    w.TriShapeData(
        {.Vertices = Triangle, .TexCoords = {{0, 0}, {1, 0}, {0, 1}}, .Indices = {0, 1, 2}});
    w.Image({.FileName = "textures\\Wall.tga"});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 3}}});
    w.EndOfFile();
    TTempFolder folder;
    folder.Write("town07.npk", ArchiveOf(w.Bytes(), "town07.nif"));
    folder.Write("textures/");
    WriteBytesToFile(folder.File("textures/wall.dds"), BuildSolidDds({}, {10, 20, 30, 255}));
    const TRun run =
        RunNif2Gltf(folder, {"--number", "7", folder.File("town%d.npk"), folder.File("town.glb")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "2 nodes, 1 meshes, 1 triangles, 1 textures, 0 warnings\n");
    EXPECT_EQ(LoadGltf(folder.File("town.glb")).images.size(), 1u);
}

// An archive's entry by name exports that model with the texture beside the archive; a missing
// entry fails as a missing file.
TEST(Nif2Gltf, ArchiveEntryByName) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "wall", .Properties = {4}, .Data = 2});
    w.TriShapeData(
        {.Vertices = Triangle, .TexCoords = {{0, 0}, {1, 0}, {0, 1}}, .Indices = {0, 1, 2}});
    w.Image({.FileName = "Wall.tga"});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 3}}});
    w.EndOfFile();
    TNifWriter other(2);
    other.Node({.Name = "Other"});
    other.EndOfFile();
    TMpkWriter archive;
    archive.AddEntry("other.nif", other.Bytes());
    archive.AddEntry("meshes\\wall.nif", w.Bytes());
    TTempFolder folder;
    const std::string path = folder.Write("town.npk", archive.Bytes());
    WriteBytesToFile(folder.File("wall.dds"), BuildSolidDds({}, {10, 20, 30, 255}));
    const TRun run = RunNif2Gltf(folder, {path + "/Meshes/Wall.nif", folder.File("wall.glb")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "2 nodes, 1 meshes, 1 triangles, 1 textures, 0 warnings\n");
    EXPECT_EQ(TopNames(LoadGltf(folder.File("wall.glb"))), std::vector<std::string>{"Scene"});

    const TRun missing = RunNif2Gltf(folder, {path + "/#2", folder.File("none.glb")});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "nif2gltf: Cannot open file " + path + "/#2\n");
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.glb")));
}

TEST(Nif2Gltf, DamagedTextureIsAWarningNotAFailure) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "wall", .Properties = {4}, .Data = 2});
    w.TriShapeData(
        {.Vertices = Triangle, .TexCoords = {{0, 0}, {1, 0}, {0, 1}}, .Indices = {0, 1, 2}});
    w.Image({.FileName = "wall.dds"});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 3}}});
    w.EndOfFile();
    TTempFolder folder;
    TDdsDescription bad;
    bad.Magic = "XDS ";
    WriteBytesToFile(folder.File("wall.dds"), BuildSolidDds(bad, {}));
    const TRun run =
        RunNif2Gltf(folder, {folder.Write("model.nif", w.Bytes()), folder.File("out.glb")});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "2 nodes, 1 meshes, 1 triangles, 0 textures, 1 warnings\n");
    EXPECT_EQ(run.Err, "nif2gltf: warning: Image \"wall.dds\" (ID 3) left out: " +
                           folder.File("wall.dds") + ": DDS header magic not found\n");
}

struct TFailureCase {
    const char* Name;
    // MODEL, MISSING and OUT stand for paths in the folder, FOLDER for the folder's path.
    std::vector<std::string> Args;
    std::string Err;
};

class Nif2GltfFailure : public testing::TestWithParam<TFailureCase> {};

TEST_P(Nif2GltfFailure, ExitsWithTheMessageAndWritesNothing) {
    TTempFolder folder;
    folder.Write("model.nif", SwitchModel());
    const auto inFolder = [&](std::string text) {
        if (const size_t at = text.find("FOLDER"); at != std::string::npos)
            text.replace(at, 6, folder.Path);
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().Args)
        args.push_back(arg == "MODEL"     ? folder.File("model.nif")
                       : arg == "MISSING" ? folder.File("missing.nif")
                       : arg == "OUT"     ? folder.File("out.glb")
                                          : inFolder(arg));
    const TRun run = RunNif2Gltf(folder, args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, inFolder(GetParam().Err));
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.glb")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Nif2GltfFailure,
    testing::Values(
        TFailureCase{
            "MissingModel", {"MISSING", "OUT"}, "nif2gltf: Cannot open file FOLDER/missing.nif\n"},
        TFailureCase{"MissingArchive",
                     {"FOLDER/town%d.npk", "OUT"},
                     "nif2gltf: Cannot open file FOLDER/town01.npk\n"},
        TFailureCase{"NoSuchNode",
                     {"--node", "chimney", "MODEL", "OUT"},
                     "nif2gltf: No object named \"chimney\"\n"},
        TFailureCase{"OutputExtension",
                     {"MODEL", "FOLDER/out.obj"},
                     "nif2gltf: The output must end in .glb or .gltf: FOLDER/out.obj\n"},
        TFailureCase{"OutputFolderMissing",
                     {"MODEL", "FOLDER/none/out.glb"},
                     "nif2gltf: Cannot write file FOLDER/none/out.glb\n"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

TEST(Nif2Gltf, BadCommandLinesPrintUsage) {
    TTempFolder folder;
    const std::string model = folder.Write("model.nif", SwitchModel());
    const std::string out = folder.File("out.glb");
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {model},
                                                 {model, out, out},
                                                 {"--all", "--node", "house", model, out},
                                                 {"--node"},
                                                 {"--number", "32", model, out},
                                                 {"--number", "x", model, out},
                                                 {"-a", model, out}}) {
        const TRun run = RunNif2Gltf(folder, args);
        EXPECT_EQ(run.Status, 2) << testing::PrintToString(args);
        EXPECT_EQ(
            run.Err.rfind("Usage: nif2gltf [--number N] [--all | --node NAME] PATH OUTPUT\n", 0),
            0u);
    }
    const TRun help = RunNif2Gltf(folder, {"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("Usage: nif2gltf", 0), 0u);
}

// Every bundled sample, as the viewer opens it and whole, passes the validator.
struct TSampleCase {
    const char* Name;
    std::vector<std::string> Args;
};

class Nif2GltfSamples : public testing::TestWithParam<TSampleCase> {};

TEST_P(Nif2GltfSamples, ValidatorFindsNoErrors) {
    for (const char* output : {"sample.glb", "sample.gltf"}) {
        TTempFolder folder;
        std::vector<std::string> args = GetParam().Args;
        args.back() = std::string(SAMPLES_DIR) + "/" + args.back();
        args.push_back(folder.File(output));
        const TRun run = RunNif2Gltf(folder, args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Out.find(", 0 warnings\n"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.find(" 0 meshes"), std::string::npos) << run.Out;
        const std::optional<TValidation> validation = Validate(folder.File(output));
        if (!validation)
            GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
        EXPECT_EQ(validation->Errors, 0) << validation->Report;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Nif2GltfSamples,
                         testing::Values(TSampleCase{"Town1", {"--number", "1", "town%d.npk"}},
                                         TSampleCase{"Town2", {"--number", "2", "town%d.npk"}},
                                         TSampleCase{"Town3", {"--number", "3", "town%d.npk"}},
                                         TSampleCase{"Town1All", {"--all", "town%d.npk"}},
                                         TSampleCase{"House", {"house.nif"}},
                                         TSampleCase{"HouseAll", {"--all", "house.nif"}}),
                         [](const testing::TestParamInfo<TSampleCase>& info) {
                             return info.param.Name;
                         });

// The export finds each texture where the viewer finds it: beside the model, in the data root, in
// the model's archive and in a --textures archive; a name leaving its root finds nothing.
TEST(Nif2Gltf, TexturesFromEveryRootAndNoneOutside) {
    TTextureDataFolder data;
    const TRun alone = RunNif2Gltf(data.Temp, {data.Archive, data.Temp.File("alone.glb")});
    ASSERT_EQ(alone.Status, 0) << alone.Err;
    EXPECT_EQ(alone.Out, "6 nodes, 5 meshes, 10 triangles, 3 textures, 2 warnings\n");
    const TRun rooted = RunNif2Gltf(
        data.Temp, {"--textures", data.Extra, data.Archive, data.Temp.File("rooted.glb")});
    ASSERT_EQ(rooted.Status, 0) << rooted.Err;
    EXPECT_EQ(rooted.Out, "6 nodes, 5 meshes, 10 triangles, 4 textures, 1 warnings\n");
    EXPECT_EQ(rooted.Err, "nif2gltf: warning: Image \"..\\..\\outside\\secret.tga\" (ID 19) "
                          "left out: not found\n");
    // Each image holds its texture's colour: none is the colour only outside the roots holds.
    const tinygltf::Model gltf = LoadGltf(data.Temp.File("rooted.glb"));
    ASSERT_EQ(gltf.images.size(), 4u);
    for (const tinygltf::Image& image : gltf.images) {
        ASSERT_GE(image.image.size(), 4u);
        EXPECT_FALSE(image.image[0] == 255 && image.image[1] == 0 && image.image[2] == 255);
    }
}
