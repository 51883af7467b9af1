// nif2gltf, run as a program: which part it exports, its summary line, its warnings and errors,
// its command line, and the validator's verdict on the bundled samples.
#include "BenchmarkModels.h"
#include "DdsWriter.h"
#include "GltfTestUtil.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "TextureDataFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TRun = TProgramRun;

// The folder holds what the test wrote for the run.
TRun RunNif2Gltf(const TTempFolder&, std::vector<std::string> args) {
    // The program's path goes first, so each test lists only the arguments nif2gltf sees.
    args.insert(args.begin(), NIF2GLTF_PATH);
    return RunProgram(args);
}

// One right triangle in the XY plane; with indices {0, 1, 2} it is one triangle, and {0, 1, 2, 2,
// 1, 0} makes two.
const std::vector<TNifVec3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Scene > other (a mesh), collisionswitch > visible > house (a mesh), house again under Scene.
std::string SwitchModel() {
    TNifWriter w(2);
    // Block IDs follow write order: 0 Scene, 1 other, 2 its data, 3 collisionswitch, 4 house, 5
    // visible, 6 walls, 7 its data. House (4) is a child of both Scene and visible, so a full
    // export walks it twice.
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

// The names of the scene's root nodes.
std::vector<std::string> TopNames(const tinygltf::Model& gltf) {
    std::vector<std::string> names;
    // Roots are read from scene 0 only; at() throws when the asset has no scene or a root index is
    // out of range, which fails the test with an exception rather than reading past the vectors.
    for (int root : gltf.scenes.at(0).nodes)
        names.push_back(gltf.nodes.at(static_cast<size_t>(root)).name);
    return names;
}

} // namespace

// Options go before the model and output paths; Top is the expected list of root names, and
// Summary is the stdout line without its newline.
struct TStartCase {
    const char* Name;
    std::vector<std::string> Options;
    std::vector<std::string> Top;
    std::string Summary;
};

class Nif2GltfStart : public testing::TestWithParam<TStartCase> {};

// Arguments are the case's options, then the model, then a .glb output. A passing run prints
// exactly one summary line and nothing on stderr.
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

// PreselectedByDefault traced: with no option the preselected "visible" is the one root, giving
// visible, house and walls (3 nodes, 1 mesh, 2 triangles). All walks Scene, other,
// collisionswitch, visible, house, walls, and house and walls again under Scene: 8 nodes. The 2
// meshes are other and walls, each counted once, and the triangles are 1 + 2.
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

// The model has no switch node to preselect, so the whole tree from Scene is exported: Scene and
// part make 2 nodes, with no mesh.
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

// The asset and nifdump's JSON show the same text for the same name bytes, valid UTF-8 mixed
// with bytes that are not.
TEST(Nif2Gltf, NamesReadAsNifdumpReadsThem) {
    // Three names built from valid and invalid byte sequences; the test compares them with
    // nifdump's reading instead of spelling out each result.
    const std::vector<std::string> names = {"\xC3\xA9\xE9", "\xE9\xE2\x82\xAC\xE2\x82",
                                            "\xED\xA0\x80\xF0\x9F\x98\x80"};
    TNifWriter w(2);
    // Children 1, 2 and 3 are the three name nodes, written in the order of names.
    w.Node({.Name = "Scene", .Children = {1, 2, 3}});
    for (const std::string& name : names)
        w.Node({.Name = name});
    w.EndOfFile();
    TTempFolder folder;
    const std::string model = folder.Write("model.nif", w.Bytes());
    const TRun exported = RunNif2Gltf(folder, {model, folder.File("out.glb")});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    // The same model file goes through nifdump's JSON, the reading the asset's names must agree
    // with.
    const TRun dumped = RunProgram({NIFDUMP_PATH, "--json", model});
    ASSERT_EQ(dumped.Status, 0) << dumped.Err;
    const tinygltf::Model gltf = LoadGltf(folder.File("out.glb"));
    // Scene is the asset's one root node.
    const std::vector<int>& children =
        gltf.nodes.at(static_cast<size_t>(gltf.scenes.at(0).nodes.at(0))).children;
    ASSERT_EQ(children.size(), names.size());
    const nlohmann::json document = nlohmann::json::parse(dumped.Out);
    // The first name is also pinned to fixed bytes, so the two programs cannot agree on a wrong
    // reading unnoticed.
    EXPECT_EQ(gltf.nodes.at(static_cast<size_t>(children[0])).name, "\xC3\xA9\xC3\xA9");
    // JSON block i + 1 is name node i, because block 0 is Scene; the asset keeps Scene's children
    // in the same order.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(gltf.nodes.at(static_cast<size_t>(children[i])).name,
                  document["blocks"][i + 1]["fields"]["Name"].get<std::string>())
            << i;
}

TEST(Nif2Gltf, TemplateArchiveWithItsTexturesBeside) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "wall", .Properties = {4}, .Data = 2});
    w.TriShapeData(
        {.Vertices = Triangle, .TexCoords = {{0, 0}, {1, 0}, {0, 1}}, .Indices = {0, 1, 2}});
    // The image is block 3 and the texturing property block 4, matching the shape's Properties {4}
    // and the slot's ImageID 3. The name has a folder, capitals and .tga, yet the only file
    // present is textures/wall.dds.
    w.Image({.FileName = "textures\\Wall.tga"});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 3}}});
    w.EndOfFile();
    TTempFolder folder;
    // The archive's one entry is named town07.nif, the name the template below fills in.
    folder.Write("town07.npk", ArchiveOf(w.Bytes(), "town07.nif"));
    folder.Write("textures/");
    WriteBytesToFile(folder.File("textures/wall.dds"), BuildSolidDds({}, {10, 20, 30, 255}));
    const TRun run =
        RunNif2Gltf(folder, {"--number", "7", folder.File("town%d.npk"), folder.File("town.glb")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // "1 textures, 0 warnings" holds only if "textures\Wall.tga" was matched to textures/wall.dds
    // despite the differing case and extension.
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
    // Entry #0 is other.nif and entry #1 is the model, so the path below must select by name and
    // not take the first entry.
    archive.AddEntry("meshes\\wall.nif", w.Bytes());
    TTempFolder folder;
    const std::string path = folder.Write("town.npk", archive.Bytes());
    WriteBytesToFile(folder.File("wall.dds"), BuildSolidDds({}, {10, 20, 30, 255}));
    // "Meshes/Wall.nif" names the entry "meshes\wall.nif" with other capitals and separators; the
    // image "Wall.tga" resolves to wall.dds beside the archive.
    const TRun run = RunNif2Gltf(folder, {path + "/Meshes/Wall.nif", folder.File("wall.glb")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "2 nodes, 1 meshes, 1 triangles, 1 textures, 0 warnings\n");
    EXPECT_EQ(TopNames(LoadGltf(folder.File("wall.glb"))), std::vector<std::string>{"Scene"});

    // Only entries #0 and #1 exist, so #2 fails with status 1, the same message as a missing file,
    // and no output file.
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
    // A wrong magic makes the header unreadable, so the image is dropped with a warning naming the
    // image, its ID and the file.
    bad.Magic = "XDS ";
    WriteBytesToFile(folder.File("wall.dds"), BuildSolidDds(bad, {}));
    const TRun run =
        RunNif2Gltf(folder, {folder.Write("model.nif", w.Bytes()), folder.File("out.glb")});
    // Status 0 with "0 textures, 1 warnings": the mesh is still exported, untextured.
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
    // Text with no model in it, which must fail as a model without a root object.
    folder.Write("text.nif", "root:x:0:0:root:/root:/bin/bash\n");
    // 2 KB whose last node is reached 14^4 times: 23 MB of names in UTF-8 for the asset.
    folder.Write("fanout.nif", FanOutModel(4, 14, std::string(300, '\xcd')).Bytes);
    const auto inFolder = [&](std::string text) {
        // Only the first "FOLDER" in an argument or message is replaced, which is enough because
        // each case uses it at most once per string.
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
    // Status 1 marks a failed export; command-line faults exit with 2 instead (see
    // BadCommandLinesPrintUsage).
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, inFolder(GetParam().Err));
    // A failure must leave no output file, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.glb")));
}

// In MissingArchive the template has no --number, so %d is filled with 01. In OutputFolderMissing
// the message carries the system's error text for the missing folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, Nif2GltfFailure,
    testing::Values(
        TFailureCase{
            "MissingModel", {"MISSING", "OUT"}, "nif2gltf: Cannot open file FOLDER/missing.nif\n"},
        TFailureCase{"MissingArchive",
                     {"FOLDER/town%d.npk", "OUT"},
                     "nif2gltf: Cannot open file FOLDER/town01.npk\n"},
        TFailureCase{
            "TextInput", {"FOLDER/text.nif", "OUT"}, "nif2gltf: The model has no root object\n"},
        TFailureCase{"FanOutPastTheNodeLimits",
                     {"FOLDER/fanout.nif", "OUT"},
                     "nif2gltf: Export too large: more than 135872 bytes of node names\n"},
        TFailureCase{"NoSuchNode",
                     {"--node", "chimney", "MODEL", "OUT"},
                     "nif2gltf: No object named \"chimney\"\n"},
        TFailureCase{"OutputExtension",
                     {"MODEL", "FOLDER/out.obj"},
                     "nif2gltf: The output must end in .glb or .gltf: FOLDER/out.obj\n"},
        TFailureCase{"OutputFolderMissing",
                     {"MODEL", "FOLDER/none/out.glb"},
                     "nif2gltf: Cannot write file FOLDER/none/out.glb: No such file or "
                     "directory\n"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

// Every file of the folder with its size and a hash of its bytes: what a failed export must
// leave as it was.
std::map<std::string, std::string> FolderBytes(const TTempFolder& folder) {
    // std::hash is compared only within one test run, before and after, so it is enough to tell
    // whether a file's bytes changed.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path)) {
        // Entries named stdout and stderr are skipped, so the comparison covers only the other
        // entries in the folder.
        if (entry.path().filename() == "stdout" || entry.path().filename() == "stderr")
            continue;
        const std::string bytes = entry.is_regular_file() ? ReadFileBytes(entry.path()) : "";
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? std::to_string(bytes.size()) + " bytes, hash " +
                                          std::to_string(std::hash<std::string>{}(bytes))
                                    : "(folder)";
    }
    return files;
}

// A textured mesh of many vertices: its asset is several KB, with a PNG beside a .gltf.
std::string LargerModel() {
    // Blocks: 0 Scene, 1 wall, 2 its data, 3 the image, 4 the texturing property. 600 vertices
    // with indices 0..599 give 200 triangles, and the texture coordinates make the image part of
    // the asset, so the output is more than the 4096-byte limit below.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "wall", .Properties = {4}, .Data = 2});
    TNifTriShapeData data;
    for (int i = 0; i < 600; ++i) {
        data.Vertices.push_back({float(i), float(i * i % 97), float(i % 13)});
        data.TexCoords.push_back({float(i % 7), float(i % 5)});
        data.Indices.push_back(static_cast<uint16_t>(i));
    }
    w.TriShapeData(data);
    w.Image({.FileName = "wall.dds"});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 3}}});
    w.EndOfFile();
    return w.Bytes();
}

// An export that fails halfway (the file-size limit of `ulimit -f`, as a full disk) or whose
// output is a folder leaves the earlier asset byte for byte, with no temporary file beside it.
TEST(Nif2Gltf, AFailedExportLeavesTheEarlierAsset) {
    // Both outputs are tried: one .glb file, and a .gltf with its image beside it.
    for (const char* output : {"out.glb", "out.gltf"}) {
        SCOPED_TRACE(output);
        TTempFolder folder;
        const std::string earlier = folder.Write("earlier.nif", SwitchModel());
        const std::string larger = folder.Write("larger.nif", LargerModel());
        WriteBytesToFile(folder.File("wall.dds"), BuildSolidDds({}, {10, 20, 30, 255}));
        // A first export must succeed so that there is an earlier asset for the failed one to
        // leave untouched.
        ASSERT_EQ(RunNif2Gltf(folder, {earlier, folder.File(output)}).Status, 0);
        const std::map<std::string, std::string> before = FolderBytes(folder);
        TRunOptions fileSizeLimit;
        // The limit is set in the child only; a write past 4096 bytes then fails with "File too
        // large", the text checked below.
        fileSizeLimit.InChild = [] {
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
        };
        const TRun limited =
            RunProgram({NIF2GLTF_PATH, larger, folder.File(output)}, fileSizeLimit);
        EXPECT_EQ(limited.Status, 1);
        // rfind at 0 checks the start of the message: the error names the output path (or a name
        // beginning with it), whatever follows.
        EXPECT_EQ(limited.Err.rfind("nif2gltf: Cannot write file " + folder.Path + "/out", 0), 0u)
            << limited.Err;
        EXPECT_NE(limited.Err.find(": File too large\n"), std::string::npos) << limited.Err;
        // Equal maps mean the earlier asset's bytes are unchanged and no new file (such as a
        // temporary one) remains.
        EXPECT_EQ(FolderBytes(folder), before);

        // A folder carrying the output's name, e.g. "folderout.glb", so the write target is a
        // directory.
        const std::string asFolder = folder.File(std::string("folder") + output);
        std::filesystem::create_directory(asFolder);
        const TRun refused = RunNif2Gltf(folder, {larger, asFolder});
        EXPECT_EQ(refused.Status, 1);
        EXPECT_EQ(refused.Err, "nif2gltf: Cannot write file " + asFolder + ": Is a directory\n");
        std::map<std::string, std::string> expected = before;
        expected["folder" + std::string(output)] = "(folder)";
        EXPECT_EQ(FolderBytes(folder), expected);
        // The refused export must also write nothing inside that folder.
        EXPECT_TRUE(std::filesystem::is_empty(asFolder));
    }
}

// Names are bytes: a newline or an escape sequence in a node's name reaches standard error
// escaped, one line per warning.
TEST(Nif2Gltf, WarningsEscapeControlBytesOfNames) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    // The NaN translation is what triggers a warning; the name puts a newline and an ESC byte into
    // it.
    w.Node({.Name = "two\nlines\x1b[31mred", .Translation = {NAN, 0, 0}});
    w.EndOfFile();
    TTempFolder folder;
    const TRun run =
        RunNif2Gltf(folder, {folder.Write("model.nif", w.Bytes()), folder.File("out.glb")});
    EXPECT_EQ(run.Status, 0);
    // Each control byte is written as \x followed by two hex digits, so the warning stays on one
    // line and the escape sequence cannot act on a terminal.
    EXPECT_EQ(run.Err, "nif2gltf: warning: Node \"two\\x0Alines\\x1B[31mred\" (ID 1): translation "
                       "is not finite: left out\n");
}

TEST(Nif2Gltf, BadCommandLinesPrintUsage) {
    TTempFolder folder;
    const std::string model = folder.Write("model.nif", SwitchModel());
    const std::string out = folder.File("out.glb");
    // Faults covered: too few or too many paths, --all with --node, an option without its value, a
    // number out of range or not a number, an unknown option, an --up other than lowercase y or z,
    // and a scale that is zero, negative, has trailing text or is infinite.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {model},
                                                 {model, model, model}, // many models into a file
                                                 {"--all", "--node", "house", model, out},
                                                 {"--node"},
                                                 {"--number", "32", model, out},
                                                 {"--number", "x", model, out},
                                                 {"-a", model, out},
                                                 {"--up", "x", model, out},
                                                 {"--up", "Y", model, out},
                                                 {"--scale", "0", model, out},
                                                 {"--scale", "-2", model, out},
                                                 {"--scale", "2x", model, out},
                                                 {"--scale", "inf", model, out},
                                                 {"--scale"}}) {
        const TRun run = RunNif2Gltf(folder, args);
        // Status 2 sets command-line faults apart from failed exports, which exit with 1.
        EXPECT_EQ(run.Status, 2) << testing::PrintToString(args);
        // The fault's line, then the usage.
        EXPECT_EQ(run.Err.rfind("nif2gltf: ", 0), 0u) << run.Err;
        // The usage must begin right after the first newline, so the fault is told in exactly one
        // line before it.
        EXPECT_EQ(run.Err.find("Usage: nif2gltf [--number N] [--all | --node NAME] [--rotations] "
                               "[--up y|z] [--scale S]\n"),
                  run.Err.find('\n') + 1);
    }
    // --help alone is no fault: usage goes to stdout with status 0.
    const TRun help = RunNif2Gltf(folder, {"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("Usage: nif2gltf", 0), 0u);
}

// Scene (a quarter turn about Z, 5 up) > tri, a mesh 10 up, on the model's Z axis.
std::string UpModel() {
    TNifWriter w(2);
    // The 3×3 rotation is a quarter turn about Z; with translation (0, 0, 5) and vertices at z =
    // 10, every axis mapping in the cases below gives exact values.
    w.Node({.Name = "Scene",
            .Translation = {0, 0, 5},
            .Rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1},
            .Children = {1}});
    w.TriShape({.Name = "tri", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}},
                    .Normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                    .Indices = {0, 1, 2}});
    w.EndOfFile();
    return w.Bytes();
}

struct TXyz {
    float x, y, z;
};

struct TFrameCase {
    const char* Name;
    std::vector<std::string> Options;
    // Compared exactly; empty when the export writes no rotation.
    std::vector<double> Translation; // the root's
    std::vector<double> Rotation;    // the root's; empty: none
    TXyz Vertex;                     // the first
    TXyz Normal;
};

class Nif2GltfFrame : public testing::TestWithParam<TFrameCase> {};

// The model's root is the scene's one root node in every case: the turn to Y up and the scale are
// in the nodes' placements and the mesh data, and rotations are written only on request.
TEST_P(Nif2GltfFrame, TurnScaleAndRotationsAreInTheNodesAndMeshes) {
    const TFrameCase& c = GetParam();
    TTempFolder folder;
    std::vector<std::string> args = c.Options;
    args.push_back(folder.Write("model.nif", UpModel()));
    args.push_back(folder.File("out.glb"));
    const TRun run = RunNif2Gltf(folder, args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "2 nodes, 1 meshes, 1 triangles, 0 textures, 0 warnings\n");
    const tinygltf::Model gltf = LoadGltf(folder.File("out.glb"));
    ASSERT_EQ(TopNames(gltf), std::vector<std::string>{"Scene"});
    ASSERT_EQ(gltf.nodes.size(), 2u);
    const tinygltf::Node& root = gltf.nodes.at(static_cast<size_t>(gltf.scenes[0].nodes[0]));
    // Exact comparison: the axis swap and the scales used give values without rounding.
    EXPECT_EQ(root.translation, c.Translation);
    // Without --rotations the root carries no rotation, so both sizes are zero and the loop checks
    // nothing.
    ASSERT_EQ(root.rotation.size(), c.Rotation.size());
    for (size_t i = 0; i < c.Rotation.size(); ++i)
        EXPECT_NEAR(root.rotation[i], c.Rotation[i], 1e-9) << i;
    const tinygltf::Primitive& primitive = gltf.meshes.at(0).primitives.at(0);
    const auto positions = AccessorValues<TXyz>(gltf, primitive.attributes.at("POSITION"));
    const auto normals = AccessorValues<TXyz>(gltf, primitive.attributes.at("NORMAL"));
    ASSERT_EQ(positions.size(), 3u);
    // Only the first vertex and first normal are checked; each is compared exactly, axis by axis.
    for (const auto& [written, expected] :
         {std::pair{positions[0], c.Vertex}, std::pair{normals[0], c.Normal}}) {
        EXPECT_EQ(written.x, expected.x);
        EXPECT_EQ(written.y, expected.y);
        EXPECT_EQ(written.z, expected.z);
    }
    // The validator is optional: without it the test is skipped only after every other check has
    // run.
    const std::optional<TValidation> validation = Validate(folder.File("out.glb"));
    if (!validation)
        GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
    EXPECT_EQ(validation->Errors, 0) << validation->Report;
}

// sqrt(0.5) is both sin 45° and cos 45°, the parts of a quarter-turn quaternion, which glTF writes
// as x, y, z, w.
const double Half = std::sqrt(0.5);

// Scale traced: the root's 5 becomes 12.5 and the vertex's 10 becomes 25, while the normal stays
// unit length. RotationsZUp: scale 0.5 turns 5 into 2.5 and 10 into 5, and the turn stays about Z.
INSTANTIATE_TEST_SUITE_P(
    Cases, Nif2GltfFrame,
    testing::Values(
        // Z up becomes Y up: a vertex at z = +10 lands at y = +10.
        TFrameCase{"YUpByDefault", {}, {0, 5, 0}, {}, {0, 10, 0}, {0, 1, 0}},
        TFrameCase{"YUp", {"--up", "y"}, {0, 5, 0}, {}, {0, 10, 0}, {0, 1, 0}},
        TFrameCase{"ZUp", {"--up", "z"}, {0, 0, 5}, {}, {0, 0, 10}, {0, 0, 1}},
        TFrameCase{"Scale", {"--scale", "2.5"}, {0, 12.5, 0}, {}, {0, 25, 0}, {0, 1, 0}},
        // The quarter turn about the model's Z is one about glTF's Y.
        TFrameCase{
            "Rotations", {"--rotations"}, {0, 5, 0}, {0, Half, 0, Half}, {0, 10, 0}, {0, 1, 0}},
        TFrameCase{"RotationsZUp",
                   {"--rotations", "--up", "z", "--scale", "0.5"},
                   {0, 0, 2.5},
                   {0, 0, Half, Half},
                   {0, 0, 5},
                   {0, 0, 1}}),
    [](const testing::TestParamInfo<TFrameCase>& info) { return info.param.Name; });

// The house's yard has no texturing property of its own (a version-1 file has none): the viewer
// draws it with the texture its load made last, the cobbles, and so does the asset. The lawn has
// no texture coordinates and stays untextured.
TEST(Nif2Gltf, HouseYardIsTexturedAsTheViewerDrawsIt) {
    TTempFolder folder;
    const std::string output = folder.File("house.glb");
    const TRun run =
        RunNif2Gltf(folder, {"--all", std::string(SAMPLES_DIR) + "/house.nif", output});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const tinygltf::Model gltf = LoadGltf(output);
    // The first node with the name gives its mesh, the mesh's first primitive its material, and
    // that material its base colour texture index; tinygltf leaves the index at -1 when the
    // material has none.
    const auto textureOf = [&gltf](const std::string& name) {
        const int mesh = gltf.nodes.at(static_cast<size_t>(NodesNamed(gltf, name).at(0))).mesh;
        const int material = gltf.meshes.at(static_cast<size_t>(mesh)).primitives.at(0).material;
        return gltf.materials.at(static_cast<size_t>(material))
            .pbrMetallicRoughness.baseColorTexture.index;
    };
    const int yard = textureOf("yard");
    ASSERT_GE(yard, 0);
    // The texture's source leads to the image, whose name shows which file the yard got.
    const tinygltf::Image& image =
        gltf.images.at(static_cast<size_t>(gltf.textures.at(static_cast<size_t>(yard)).source));
    EXPECT_EQ(image.name, "COBBLES.DDS");
    // The lawn has no texture coordinates, so no texture is applied to it even though one was
    // loaded last.
    EXPECT_LT(textureOf("lawn"), 0);
    const std::optional<TValidation> validation = Validate(output);
    if (!validation)
        GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
    EXPECT_EQ(validation->Errors, 0) << validation->Report;
    // An untextured yard showed only as an unused TEXCOORD_0.
    EXPECT_NE(validation->Report.find(" 0 warnings, 0 infos"), std::string::npos)
        << validation->Report;
}

// Every bundled sample, as the viewer opens it and whole, passes the validator.
struct TSampleCase {
    // The last argument is a sample's file name, made into a full path under SAMPLES_DIR by the
    // test.
    const char* Name;
    std::vector<std::string> Args;
};

class Nif2GltfSamples : public testing::TestWithParam<TSampleCase> {};

TEST_P(Nif2GltfSamples, ValidatorFindsNoErrors) {
    // Each sample is exported both as a .glb and as a .gltf with separate files, each into a fresh
    // folder.
    for (const char* output : {"sample.glb", "sample.gltf"}) {
        TTempFolder folder;
        std::vector<std::string> args = GetParam().Args;
        args.back() = std::string(SAMPLES_DIR) + "/" + args.back();
        args.push_back(folder.File(output));
        const TRun run = RunNif2Gltf(folder, args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Out.find(", 0 warnings\n"), std::string::npos) << run.Out;
        // " 0 meshes" would mean an empty export; "10 meshes" does not match, because the 0 there
        // follows a 1, not a space.
        EXPECT_EQ(run.Out.find(" 0 meshes"), std::string::npos) << run.Out;
        const std::optional<TValidation> validation = Validate(folder.File(output));
        if (!validation)
            GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
        EXPECT_EQ(validation->Errors, 0) << validation->Report;
    }
}

// Town1All has no --number, so its template is filled with 01, the same archive as Town1.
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
    // Without --textures, 3 images are found and 2 are left out with warnings.
    EXPECT_EQ(alone.Out, "6 nodes, 5 meshes, 10 triangles, 3 textures, 2 warnings\n");
    const TRun rooted = RunNif2Gltf(
        data.Temp, {"--textures", data.Extra, data.Archive, data.Temp.File("rooted.glb")});
    ASSERT_EQ(rooted.Status, 0) << rooted.Err;
    // With the extra root, one more image is found; the one left out is the name climbing out
    // through "..", found in no root.
    EXPECT_EQ(rooted.Out, "6 nodes, 5 meshes, 10 triangles, 4 textures, 1 warnings\n");
    EXPECT_EQ(rooted.Err, "nif2gltf: warning: Image \"..\\..\\outside\\secret.tga\" (ID 19) "
                          "left out: not found\n");
    // Each image holds its texture's colour: none is the colour only outside the roots holds.
    const tinygltf::Model gltf = LoadGltf(data.Temp.File("rooted.glb"));
    ASSERT_EQ(gltf.images.size(), 4u);
    for (const tinygltf::Image& image : gltf.images) {
        ASSERT_GE(image.image.size(), 4u);
        // No image may be the colour that only the file outside the roots holds, so a texture read
        // from outside would fail here.
        EXPECT_FALSE(image.image[0] == 255 && image.image[1] == 0 && image.image[2] == 255);
    }
}
