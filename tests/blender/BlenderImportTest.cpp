// The exports as a real importer sees them: the built nif2gltf writes the bundled house and
// models from the test-data writer, Blender (headless, its own glTF importer) imports each asset
// into an empty scene, and blender_scene.py reports what the scene then holds. One Blender start
// per model; its assets are imported in turn.
#include "DDSImage.h"
#include "DdsWriter.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using TVec = std::array<double, 3>;

// Writes the asset with nif2gltf; the test fails (fatally) when the export does.
void Export(const std::string& model, std::vector<std::string> options, const std::string& output) {
    options.insert(options.begin(), NIF2GLTF_PATH);
    options.push_back(model);
    options.push_back(output);
    const TProgramRun run = RunProgram(options);
    ASSERT_EQ(run.Status, 0) << testing::PrintToString(options) << "\n" << run.Err;
}

std::string Tail(const std::string& text) {
    const size_t keep = 3000;
    return text.size() > keep ? "..." + text.substr(text.size() - keep) : text;
}

// One Blender run over the assets: the report of each, in order. Empty when Blender is not
// installed; a failed run fails the test with Blender's own output.
std::optional<json> ImportIntoBlender(const TTempFolder& folder,
                                      const std::vector<std::string>& assets) {
    const std::string report = folder.File("blender-report.json");
    // No display, no user settings; an error in the script exits with 3, not 0.
    std::vector<std::string> args = {"blender", "-b", "--factory-startup", "--python-exit-code",
                                     "3"};
    args.insert(args.end(), {"--python", BLENDER_SCENE_SCRIPT, "--", report});
    args.insert(args.end(), assets.begin(), assets.end());
    const TProgramRun run = RunProgram(args);
    if (run.Status == 127)
        return std::nullopt;
    EXPECT_EQ(run.Status, 0) << "Blender's import failed:\n" << Tail(run.Out) << Tail(run.Err);
    if (run.Status != 0)
        return json::array();
    return json::parse(ReadFileBytes(report));
}

const char* const BlenderMissing = "blender is not installed: run scripts/setup.sh";

void ExpectNear(const json& values, const std::vector<double>& expected, double tolerance,
                const std::string& what) {
    ASSERT_EQ(values.size(), expected.size()) << what << ": " << values.dump();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[i].get<double>(), expected[i], tolerance)
            << what << " [" << i << "]: " << values.dump();
}

// The report of the material of the named object's mesh (its first).
const json& MaterialOf(const json& scene, const std::string& object) {
    const json& mesh =
        scene.at("meshes").at(scene.at("objects").at(object).at("data").get<std::string>());
    return scene.at("materials").at(mesh.at("materials").at(0).get<std::string>());
}

// The colour Blender holds at the corner on the position (its one colour attribute's).
std::vector<double> ColorAt(const json& mesh, const TVec& position) {
    for (const json& corner : mesh.at("corners")) {
        const auto at = corner.at("position").get<std::vector<double>>();
        if (std::abs(at[0] - position[0]) + std::abs(at[1] - position[1]) +
                std::abs(at[2] - position[2]) >
            1e-5)
            continue;
        const json& colors = corner.at("colors");
        if (colors.size() != 1)
            break;
        return colors.begin()->get<std::vector<double>>();
    }
    ADD_FAILURE() << "no corner with one colour at " << testing::PrintToString(position) << " in "
                  << mesh.dump();
    return std::vector<double>(4, -1);
}

} // namespace

// The house's yard has no texturing property of its own; the viewer draws it with the cobbles it
// bound last, and Blender must find that image behind the yard's base colour. The lawn, without
// texture coordinates, stays untextured.
TEST(BlenderImport, HouseYardHasTheCobblesBehindItsBaseColor) {
    TTempFolder folder;
    const std::string samples = SAMPLES_DIR;
    const std::vector<std::string> assets = {folder.File("house.glb")};
    ASSERT_NO_FATAL_FAILURE(Export(samples + "/house.nif", {"--all"}, assets[0]));
    const std::optional<json> scenes = ImportIntoBlender(folder, assets);
    if (!scenes)
        GTEST_SKIP() << BlenderMissing;
    ASSERT_EQ(scenes->size(), assets.size());
    const json& scene = scenes->at(0);
    const json& yard = MaterialOf(scene, "yard");
    ASSERT_EQ(yard.at("base_color_images").size(), 1u) << yard.dump();
    const json& image = scene.at("images").at(yard.at("base_color_images")[0].get<std::string>());
    TDDSImage cobbles;
    cobbles.LoadFromFile(samples + "/cobbles.dds");
    EXPECT_EQ(image.at("size"), json::array({cobbles.Width, cobbles.Height})) << image.dump();
    EXPECT_EQ(MaterialOf(scene, "lawn").at("base_color_images"), json::array());
}

// Blender reads COLOR_0 as linear: the viewer's 0.5 grey must arrive as 0.214, not washed out
// to 0.5. Blender keeps the colours in bytes, so they come back within one step of sRGB.
TEST(BlenderImport, VertexColoursArriveLinear) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "tri", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                    .Colors = {{0.5f, 0.5f, 0.5f, 1}, {1, 0, 0.5f, 1}, {1, 1, 1, 0.5f}},
                    .Indices = {0, 1, 2}});
    w.EndOfFile();
    TTempFolder folder;
    const std::vector<std::string> assets = {folder.File("grey.glb")};
    ASSERT_NO_FATAL_FAILURE(Export(folder.Write("grey.nif", w.Bytes()), {}, assets[0]));
    const std::optional<json> scenes = ImportIntoBlender(folder, assets);
    if (!scenes)
        GTEST_SKIP() << BlenderMissing;
    ASSERT_EQ(scenes->size(), assets.size());
    const json& scene = scenes->at(0);
    const json& mesh =
        scene.at("meshes").at(scene.at("objects").at("tri").at("data").get<std::string>());
    const struct {
        TVec Position;
        std::vector<double> Linear;
    } corners[] = {{{0, 0, 0}, {0.214, 0.214, 0.214, 1}},
                   {{1, 0, 0}, {1, 0, 0.214, 1}},
                   {{0, 1, 0}, {1, 1, 1, 0.5}}};
    for (const auto& corner : corners)
        ExpectNear(ColorAt(mesh, corner.Position), corner.Linear, 0.002,
                   "colour at " + testing::PrintToString(corner.Position));
}

// Placements as Blender shows them. Scene at (1, 2, 3), turned a quarter about Z, > post at
// (3, -4, 7), a mesh whose third vertex is (0, 1, 5), all in the model's Z-up terms. With --up y
// Blender turns glTF's Y up back to its own Z up, so it reads the model's own numbers, under one
// root that carries no turn; --up z writes the model as stored, which Blender then turns; --scale
// scales locations and mesh data; --rotations shows the model's turn about Blender's Z.
TEST(BlenderImport, PlacementsReadInBlendersZUp) {
    TNifWriter w(2);
    w.Node({.Name = "Scene",
            .Translation = {1, 2, 3},
            .Rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1},
            .Children = {1}});
    w.TriShape({.Name = "post", .Translation = {3, -4, 7}, .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 5}}, .Indices = {0, 1, 2}});
    w.EndOfFile();
    const double half = std::sqrt(0.5);
    const struct {
        const char* Name;
        std::vector<std::string> Options;
        std::vector<double> Scene, Post, Vertex;
        std::vector<double> Rotation; // Scene's, as Blender's quaternion (w, x, y, z)
    } cases[] = {
        {"default", {}, {1, 2, 3}, {3, -4, 7}, {0, 1, 5}, {1, 0, 0, 0}},
        {"--up y", {"--up", "y"}, {1, 2, 3}, {3, -4, 7}, {0, 1, 5}, {1, 0, 0, 0}},
        {"--up z", {"--up", "z"}, {1, -3, 2}, {3, -7, -4}, {0, -5, 1}, {1, 0, 0, 0}},
        {"--scale 2", {"--scale", "2"}, {2, 4, 6}, {6, -8, 14}, {0, 2, 10}, {1, 0, 0, 0}},
        {"--rotations", {"--rotations"}, {1, 2, 3}, {3, -4, 7}, {0, 1, 5}, {half, 0, 0, half}},
    };
    TTempFolder folder;
    const std::string model = folder.Write("post.nif", w.Bytes());
    std::vector<std::string> assets;
    for (const auto& c : cases) {
        assets.push_back(folder.File("post" + std::to_string(assets.size()) + ".glb"));
        ASSERT_NO_FATAL_FAILURE(Export(model, c.Options, assets.back()));
    }
    const std::optional<json> scenes = ImportIntoBlender(folder, assets);
    if (!scenes)
        GTEST_SKIP() << BlenderMissing;
    ASSERT_EQ(scenes->size(), assets.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const json& objects = scenes->at(i).at("objects");
        std::vector<std::string> roots;
        for (const auto& [name, object] : objects.items())
            if (object.at("parent").is_null())
                roots.push_back(name);
        EXPECT_EQ(roots, std::vector<std::string>{"Scene"});
        const json& scene = objects.at("Scene");
        ExpectNear(scene.at("location"), cases[i].Scene, 1e-5, "Scene's location");
        ExpectNear(scene.at("rotation"), cases[i].Rotation, 1e-5, "Scene's rotation");
        const json& post = objects.at("post");
        EXPECT_EQ(post.at("parent"), "Scene");
        ExpectNear(post.at("location"), cases[i].Post, 1e-5, "post's location");
        std::vector<std::vector<double>> positions;
        for (const json& corner :
             scenes->at(i).at("meshes").at(post.at("data").get<std::string>()).at("corners"))
            positions.push_back(corner.at("position").get<std::vector<double>>());
        ASSERT_EQ(positions.size(), 3u);
        ExpectNear(positions[2], cases[i].Vertex, 1e-5, "the third vertex");
    }
}

// A DXT5 texture whose texels of alpha 0 the viewer draws opaque: Blender gets an opaque image
// (alpha 1 in every texel, the colours kept) under an opaque material, in both forms of asset.
TEST(BlenderImport, Dxt5AlphaZeroTexelsArriveOpaque) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "wall", .Properties = {4}, .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                    .TexCoords = {{0, 0}, {1, 0}, {0, 1}},
                    .Indices = {0, 1, 2}});
    w.Image({.FileName = "wall.dds"});
    w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 3}}});
    w.EndOfFile();
    TTempFolder folder;
    TDdsDescription dds;
    dds.Format = TDdsFormat::DXT5;
    dds.Width = dds.Height = 8;
    const std::vector<uint8_t> texture =
        BuildDds(dds, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 255, 0}});
    folder.Write("wall.dds", std::string(texture.begin(), texture.end()));
    const std::string model = folder.Write("wall.nif", w.Bytes());
    const std::vector<std::string> assets = {folder.File("wall.glb"), folder.File("wall.gltf")};
    for (const std::string& asset : assets)
        ASSERT_NO_FATAL_FAILURE(Export(model, {}, asset));
    const std::optional<json> scenes = ImportIntoBlender(folder, assets);
    if (!scenes)
        GTEST_SKIP() << BlenderMissing;
    ASSERT_EQ(scenes->size(), assets.size());
    for (size_t i = 0; i < assets.size(); ++i) {
        SCOPED_TRACE(assets[i]);
        const json& scene = scenes->at(i);
        const json& material = MaterialOf(scene, "wall");
        EXPECT_EQ(material.at("blend_method"), "OPAQUE");
        EXPECT_EQ(material.at("image_alpha_used"), false);
        ASSERT_EQ(material.at("base_color_images").size(), 1u) << material.dump();
        const json& image =
            scene.at("images").at(material.at("base_color_images")[0].get<std::string>());
        EXPECT_EQ(image.at("size"), json::array({8, 8}));
        std::set<std::array<long, 3>> colours;
        EXPECT_EQ(image.at("alpha_min"), 1.0) << "a texel of the image is not opaque";
        for (const json& texel : image.at("pixels")) {
            colours.insert({std::lround(texel[0].get<double>() * 255),
                            std::lround(texel[1].get<double>() * 255),
                            std::lround(texel[2].get<double>() * 255)});
        }
        EXPECT_EQ(colours, (std::set<std::array<long, 3>>{
                               {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}));
    }
}
