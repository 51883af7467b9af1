// The glTF export: nodes and their placement, shared subtrees and cycles, mesh arrays, lighting,
// damaged meshes and transforms, names, output files, and the validator's verdict on every
// fixture.
#include "BenchmarkModels.h"
#include "GltfContent.h"
#include "GltfExportFixtures.h"

#include "Exceptions.h"
#include "Placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using TMatrix = std::array<double, 16>; // column-major, as glTF stores matrices

// Computes the column-major 4x4 product a * b. Element (row, column) sits at column * 4 + row and
// sums row `row` of a times column `column` of b; m starts at zero so the += accumulates.
TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
    TMatrix m{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                m[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return m;
}

// T * R * S, from the node's translation, rotation quaternion and scale.
TMatrix NodeMatrix(const tinygltf::Node& node) {
    // An empty glTF field means its default: zero translation, the identity quaternion in x, y, z,
    // w order with w last, and unit scale.
    const std::vector<double> t =
        node.translation.empty() ? std::vector<double>{0, 0, 0} : node.translation;
    const std::vector<double> q =
        node.rotation.empty() ? std::vector<double>{0, 0, 0, 1} : node.rotation;
    const std::vector<double> s = node.scale.empty() ? std::vector<double>{1, 1, 1} : node.scale;
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // The rotation matrix of a unit quaternion, stored row by row in r[row * 3 + column]. For the
    // quarter turn about Y, with y = w = sqrt(0.5), r[2] = 2 * (0 + 0.5) = 1 and r[6] = -1.
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                         2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                         2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
    TMatrix m{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            m[column * 4 + row] = r[row * 3 + column] * s[static_cast<size_t>(column)];
        m[12 + row] = t[static_cast<size_t>(row)];
    }
    m[15] = 1;
    return m;
}

// The node's matrix in the scene: its own and those of every node above it.
TMatrix WorldMatrix(const tinygltf::Model& gltf, int node) {
    // Starts from the node's own matrix and climbs one parent at a time, multiplying each parent's
    // matrix on the left. The climb relies on the asset's nodes forming a tree, as glTF requires;
    // a loop in the nodes would never end it.
    TMatrix world = NodeMatrix(gltf.nodes[static_cast<size_t>(node)]);
    for (bool found = true; found;) {
        found = false;
        for (size_t parent = 0; parent < gltf.nodes.size() && !found; ++parent)
            for (int child : gltf.nodes[parent].children)
                if (child == node) {
                    world = Multiply(NodeMatrix(gltf.nodes[parent]), world);
                    node = static_cast<int>(parent);
                    found = true;
                }
    }
    return world;
}

// Applies m to p as a point with w = 1, so the translation column is added.
std::array<double, 3> Apply(const TMatrix& m, const TVector3& p) {
    std::array<double, 3> result{};
    for (int row = 0; row < 3; ++row)
        result[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
    return result;
}

// Where the placement puts p, seen in glTF's Y-up axes.
std::array<double, 3> YUp(const std::array<double, 3>& p) {
    // Turns Z-up (x, y, z) into Y-up (x, z, -y). The model's (0, 10, 0) becomes (0, 0, -10).
    return {p[0], p[2], -p[1]};
}

// The tolerance of 1e-4 on each axis absorbs the float round trip through the asset.
void ExpectNear(const std::array<double, 3>& actual, const std::array<double, 3>& expected) {
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], 1e-4) << "axis " << axis;
}

// True when any warning contains the text as a substring.
bool HasWarning(const TGltfExportSummary& summary, const std::string& text) {
    for (const std::string& warning : summary.Warnings)
        if (warning.find(text) != std::string::npos)
            return true;
    return false;
}

// Gives one warning per line, for failure messages.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Scene (moved) > turned (rotated, scaled, moved) > tri (moved) with a mesh.
TExportFixture RotatedFixture() {
    // The writer numbers blocks in the order they are written: Scene 0, turned 1, tri 2, its data
    // 3. Children and Data refer to those numbers.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Translation = {100, 0, 0}, .Children = {1}});
    w.Node({.Name = "turned",
            .Translation = {0, 10, 0},
            .Rotation = QuarterTurnZ,
            .Scale = 2,
            .Children = {2}});
    w.TriShape({.Name = "tri", .Translation = {1, 0, 0}, .Data = 3});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return {w.Bytes()};
}

// Both "left" and "right" list block 3 as a child, so "shared" and its "box" are reached twice,
// the second time 50 units along Y.
TExportFixture SharedSubtreeFixture() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2}});
    w.Node({.Name = "left", .Children = {3}});
    w.Node({.Name = "right", .Translation = {0, 50, 0}, .Children = {3}});
    w.Node({.Name = "shared", .Children = {4}});
    w.TriShape({.Name = "box", .Data = 5});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return {w.Bytes()};
}

// "back" lists block 0 as a child, which leads back to the root it hangs under.
TExportFixture CycleFixture() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.Node({.Name = "back", .Children = {0, 2}});
    w.TriShape({.Name = "tri", .Data = 3});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return {w.Bytes()};
}

// "broken" indexes past its vertices, "nan" holds a value that is no number, "whole" is sound.
TExportFixture DamagedMeshFixture() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 3, 5}});
    w.TriShape({.Name = "broken", .Data = 2});
    // The second triangle names vertex 9 of a mesh with three vertices; the first triangle is
    // sound.
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2, 0, 1, 9}});
    w.TriShape({.Name = "nan", .Data = 4});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    w.TriShape({.Name = "whole", .Data = 6});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return {w.Bytes()};
}

// Version 1 is written with explicit, non-consecutive IDs, and children and data refer to those
// IDs rather than to block positions.
TExportFixture Version1Fixture() {
    TNifWriter w(1);
    w.Node({.ID = 0, .Name = "Scene", .Children = {12}});
    w.TriShape({.ID = 12, .Name = "tri", .Translation = {0, 0, 3}, .Data = 13});
    w.TriShapeData({.ID = 13, .Vertices = Triangle, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return {w.Bytes()};
}

// Two shapes: "lit" with normals, colours and coordinates, "flat" with positions alone.
TExportFixture MeshArraysFixture() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 3}});
    w.TriShape({.Name = "lit", .Data = 2});
    // The normals have lengths 2, 3, 1 and 0. The colours include 2 and -1, outside 0..1, and the
    // coordinates lie outside 0..1 as well.
    w.TriShapeData(
        {.Vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
         .Normals = {{0, 0, 2}, {0, 3, 0}, {0.6f, 0.8f, 0}, {0, 0, 0}},
         .Colors = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 1}, {2, -1, 0.25f, 1}},
         .TexCoords = {{0, 0}, {1.5f, -0.25f}, {7, 3}, {-2, 0.125f}},
         .Indices = {0, 1, 2, 0, 2, 3, 1}}); // the lone 7th index is no triangle
    w.TriShape({.Name = "flat", .Data = 4});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    w.EndOfFile();
    return {w.Bytes()};
}

TExportFixture OddNamesFixture() {
    TNifWriter w(2);
    // The single byte after "caf" does not form a valid UTF-8 sequence on its own.
    w.Node({.Name = "caf\xe9", .Children = {1}});
    // The length 8 is given explicitly because building the string from the literal alone would
    // stop at the embedded zero byte.
    w.Node({.Name = std::string("ze\0ro \xc3\xa9", 8)});
    w.EndOfFile();
    return {w.Bytes()};
}

} // namespace

// The turn to Y up is in every node and mesh, so the start object is the scene's one root; node
// rotations are written only as the viewer's option applies them, rotated into Y-up terms.
TEST(GltfExport, NodesKeepNamesAndPlacementInYUpTerms) {
    // The same model is checked once with node rotations applied and once without.
    for (const bool rotations : {true, false}) {
        SCOPED_TRACE(rotations ? "with rotations" : "without rotations");
        TTempFolder folder;
        const TExported out = ExportFixture(folder, RotatedFixture(), "out.glb", {rotations});
        const tinygltf::Model& gltf = out.Gltf;
        ASSERT_EQ(gltf.scenes.size(), 1u);
        // The scene has exactly one root node, the one named "Scene".
        ASSERT_EQ(gltf.scenes[0].nodes, std::vector<int>{NodesNamed(gltf, "Scene").at(0)});
        const tinygltf::Node& turned =
            gltf.nodes[static_cast<size_t>(NodesNamed(gltf, "turned").at(0))];
        // The model's (0, 10, 0) is glTF's (0, 0, -10); its turn about Z is one about Y.
        EXPECT_EQ(turned.translation, (std::vector<double>{0, 0, -10}));
        EXPECT_EQ(turned.scale, (std::vector<double>{2, 2, 2}));
        if (rotations) {
            ASSERT_EQ(turned.rotation.size(), 4u);
            // A quarter turn about Y has y = w = sin 45 degrees = cos 45 degrees = sqrt(0.5).
            EXPECT_NEAR(turned.rotation[1], std::sqrt(0.5), 1e-9);
            EXPECT_NEAR(turned.rotation[3], std::sqrt(0.5), 1e-9);
        } else {
            EXPECT_TRUE(turned.rotation.empty());
        }
        // Every vertex lands where the viewer's placement puts it.
        const std::unique_ptr<TNIFFile> model = ReadModel(RotatedFixture().Nif);
        // The viewer's placement is built by chaining the three objects from root to shape, with
        // the same rotations flag as the export.
        const TPlacement placement =
            TPlacement{}
                .Then(*dynamic_cast<TNiNode*>(model->Items(0)), rotations)
                .Then(*dynamic_cast<TNiNode*>(model->Items(1)), rotations)
                .Then(*dynamic_cast<TNiTriShape*>(model->Items(2)), rotations);
        // The world matrix is applied to the stored positions, which are already in Y-up terms.
        // The result must match the viewer's placement of the original vertex after turning it to
        // Y up.
        const TMatrix world = WorldMatrix(gltf, NodesNamed(gltf, "tri").at(0));
        const int mesh = gltf.nodes[static_cast<size_t>(NodesNamed(gltf, "tri").at(0))].mesh;
        const auto positions = AccessorValues<TVector3>(
            gltf,
            gltf.meshes.at(static_cast<size_t>(mesh)).primitives.at(0).attributes.at("POSITION"));
        ASSERT_EQ(positions.size(), Triangle.size());
        for (size_t i = 0; i < Triangle.size(); ++i) {
            const TNifVec3& v = Triangle[i];
            ExpectNear(Apply(world, positions[i]), YUp(placement.Apply({v.x, v.y, v.z})));
        }
        // The three nodes are Scene, turned and tri.
        EXPECT_EQ(out.Summary.Nodes, 3);
        EXPECT_TRUE(out.Summary.Warnings.empty());
    }
}

// A node's transform as written into the model, then the transform the export must behave as after
// it drops any part it rejects.
struct TTransformCase {
    const char* Name;
    std::array<float, 9> Rotation;
    TNifVec3 Translation;
    float Scale;
    // What the placement must equal, and the warning that says why it differs from the above.
    std::array<float, 9> WrittenRotation;
    TNifVec3 WrittenTranslation;
    float WrittenScale;
    const char* Warning;
};

class GltfExportTransforms : public testing::TestWithParam<TTransformCase> {};

// One node without children is exported with rotations on. A TNiNode carrying the expected written
// values then gives the placement that the asset's world matrix must reproduce.
TEST_P(GltfExportTransforms, PlacementMatchesTheViewersOrIsLeftOutWithAWarning) {
    const TTransformCase& c = GetParam();
    TNifWriter w(2);
    w.Node(
        {.Name = "node", .Translation = c.Translation, .Rotation = c.Rotation, .Scale = c.Scale});
    TTempFolder folder;
    const TExported out = ExportFixture(folder, {w.Bytes()}, "out.glb", {.ApplyRotations = true});
    TNiNode written;
    std::copy(c.WrittenRotation.begin(), c.WrittenRotation.end(), written.Rotation);
    written.Translation[0] = c.WrittenTranslation.x;
    written.Translation[1] = c.WrittenTranslation.y;
    written.Translation[2] = c.WrittenTranslation.z;
    written.Scale = c.WrittenScale;
    const TPlacement placement = TPlacement{}.Then(written, true);
    const TMatrix world = WorldMatrix(out.Gltf, NodesNamed(out.Gltf, "node").at(0));
    // The mesh data is turned to Y up with the nodes.
    for (const TVector3& p : {TVector3{1, 2, 3}, TVector3{-4, 0.5f, 2}}) {
        // The export turns mesh data to Y up, so each sample point is turned the same way before
        // the world matrix is applied, as a vertex of a mesh under this node would be.
        const std::array<double, 3> turned = YUp({p.x, p.y, p.z});
        const TVector3 data{static_cast<float>(turned[0]), static_cast<float>(turned[1]),
                            static_cast<float>(turned[2])};
        ExpectNear(Apply(world, data), YUp(placement.Apply(p)));
    }
    // An empty Warning means none may be given. Otherwise exactly one warning is expected,
    // prefixed with the node's name and ID 0.
    if (*c.Warning == '\0')
        EXPECT_TRUE(out.Summary.Warnings.empty()) << Joined(out.Summary.Warnings);
    else
        EXPECT_EQ(out.Summary.Warnings,
                  std::vector<std::string>{std::string("Node \"node\" (ID 0): ") + c.Warning});
}

const float Infinity = std::numeric_limits<float>::infinity();
const std::array<float, 9> Identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Turn, HalfTurn and Mirror keep every part (Mirror's determinant is -1). Skewed fails the
// rotation check and acts as the identity, InfiniteTranslation falls back to zero translation, and
// NaNScale falls back to scale 1; in each of these three cases the other parts are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, GltfExportTransforms,
    testing::Values(
        TTransformCase{"Turn", QuarterTurnZ, {5, 6, 7}, 2, QuarterTurnZ, {5, 6, 7}, 2, ""},
        // A half turn about X: the quaternion's w is 0.
        TTransformCase{"HalfTurn",
                       {1, 0, 0, 0, -1, 0, 0, 0, -1},
                       {},
                       1,
                       {1, 0, 0, 0, -1, 0, 0, 0, -1},
                       {},
                       1,
                       ""},
        TTransformCase{"Mirror",
                       {1, 0, 0, 0, 1, 0, 0, 0, -1},
                       {1, 0, 0},
                       3,
                       {1, 0, 0, 0, 1, 0, 0, 0, -1},
                       {1, 0, 0},
                       3,
                       ""},
        TTransformCase{"Skewed",
                       {1, 0, 0, 0.5f, 1, 0, 0, 0, 1},
                       {0, 1, 0},
                       1,
                       Identity,
                       {0, 1, 0},
                       1,
                       "rotation is no rotation matrix: left out"},
        TTransformCase{"InfiniteTranslation",
                       Identity,
                       {Infinity, 0, 0},
                       2,
                       Identity,
                       {},
                       2,
                       "translation is not finite: left out"},
        TTransformCase{"NaNScale",
                       QuarterTurnZ,
                       {0, 0, 1},
                       std::numeric_limits<float>::quiet_NaN(),
                       QuarterTurnZ,
                       {0, 0, 1},
                       1,
                       "scale is not finite: left out"}),
    [](const testing::TestParamInfo<TTransformCase>& info) { return info.param.Name; });

// The subtree reached twice becomes two glTF nodes, one under each parent, and both point at mesh
// 0.
TEST(GltfExport, SharedSubtreeIsRepeatedUnderEachParentWithOneMesh) {
    TTempFolder folder;
    const TExported out = ExportFixture(folder, SharedSubtreeFixture());
    const std::vector<int> shared = NodesNamed(out.Gltf, "shared");
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(NodesNamed(out.Gltf, "left").at(0))].children,
              std::vector<int>{shared[0]});
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(NodesNamed(out.Gltf, "right").at(0))].children,
              std::vector<int>{shared[1]});
    const std::vector<int> shapes = NodesNamed(out.Gltf, "box");
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(shapes[0])].mesh, 0);
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(shapes[1])].mesh, 0);
    EXPECT_EQ(out.Gltf.meshes.size(), 1u);
    // The second copy is placed under "right".
    ExpectNear(Apply(WorldMatrix(out.Gltf, shapes[1]), {0, 0, 0}), YUp({0, 50, 0}));
    // The seven nodes are Scene, left, right, and two each of shared and box. The triangle count
    // is per mesh block, so the one block reached twice counts once.
    EXPECT_EQ(out.Summary.Nodes, 7);
    EXPECT_EQ(out.Summary.Meshes, 1);
    EXPECT_EQ(out.Summary.Triangles, 1);
}

// Scene leads to back, and back leads to tri and to Scene again. Scene is already on the path, so
// its second node has no children, giving four nodes.
TEST(GltfExport, ObjectOnThePathBecomesALeaf) {
    TTempFolder folder;
    const TExported out = ExportFixture(folder, CycleFixture());
    const std::vector<int> scene = NodesNamed(out.Gltf, "Scene");
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(scene[0])].children,
              std::vector<int>{NodesNamed(out.Gltf, "back").at(0)});
    EXPECT_TRUE(out.Gltf.nodes[static_cast<size_t>(scene[1])].children.empty());
    EXPECT_EQ(out.Summary.Nodes, 4);

    // Started below the root with the root as its ancestor, the link back is a leaf at once.
    const std::unique_ptr<TNIFFile> model = ReadModel(CycleFixture().Nif);
    // The ancestors list the path above the start object. Starting at "back" with the root as its
    // ancestor, the link to the root becomes a leaf at once, leaving back, Scene and tri.
    const TNIFNode* ancestors[] = {model->Items(0)};
    const TGltfExportSummary summary =
        ExportGltf(*model, model->Items(1), ancestors, folder.Folder(), folder.File("a.glb"));
    const tinygltf::Model part = LoadGltf(folder.File("a.glb"));
    EXPECT_EQ(summary.Nodes, 3);
    ASSERT_EQ(NodesNamed(part, "Scene").size(), 1u);
    EXPECT_TRUE(part.nodes[static_cast<size_t>(NodesNamed(part, "Scene")[0])].children.empty());
}

TEST(GltfExport, MeshArraysAreWrittenAsTheViewerDrawsThem) {
    TTempFolder folder;
    // As stored, not turned to Y up: what is checked here is the conversion.
    const TExported out = ExportFixture(folder, MeshArraysFixture(), "out.glb", {.Up = TUpAxis::Z});
    const tinygltf::Model& gltf = out.Gltf;
    const int litMesh = gltf.nodes[static_cast<size_t>(NodesNamed(gltf, "lit").at(0))].mesh;
    ASSERT_GE(litMesh, 0);
    const tinygltf::Primitive& lit = gltf.meshes[static_cast<size_t>(litMesh)].primitives.at(0);
    EXPECT_EQ(lit.mode, TINYGLTF_MODE_TRIANGLES);
    const auto positions = AccessorValues<TVector3>(gltf, lit.attributes.at("POSITION"));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[2].x, 4);
    EXPECT_EQ(positions[2].y, 4);
    // Seven indices make two triangles; the seventh index is dropped.
    EXPECT_EQ(AccessorValues<uint16_t>(gltf, lit.indices),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // Coordinates as stored, also outside 0..1.
    const auto uv = AccessorValues<TTexCoord2>(gltf, lit.attributes.at("TEXCOORD_0"));
    ASSERT_EQ(uv.size(), 4u);
    const TTexCoord2 stored[] = {{0, 0}, {1.5f, -0.25f}, {7, 3}, {-2, 0.125f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(uv[i].u, stored[i].u) << i;
        EXPECT_EQ(uv[i].v, stored[i].v) << i;
    }
    // Normals of unit length (one of none is turned to +Z); colours clamped to 0..1, then red,
    // green and blue turned from sRGB to linear (the viewer's 0.5 grey is glTF's 0.214), alpha
    // kept.
    const auto normals = AccessorValues<TVector3>(gltf, lit.attributes.at("NORMAL"));
    ASSERT_EQ(normals.size(), 4u);
    // (0, 0, 2) is scaled to length 1 and (0, 3, 0) becomes (0, 1, 0). (0.6, 0.8, 0) already has
    // length 1, and the zero normal is replaced by +Z with the warning checked below.
    EXPECT_FLOAT_EQ(normals[0].z, 1);
    EXPECT_FLOAT_EQ(normals[1].y, 1);
    EXPECT_FLOAT_EQ(normals[2].x, 0.6f);
    EXPECT_FLOAT_EQ(normals[3].z, 1);
    const auto colors = AccessorValues<TColor4>(gltf, lit.attributes.at("COLOR_0"));
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(colors[1].a, 0.5f);
    for (const float channel : {colors[2].r, colors[2].g, colors[2].b})
        EXPECT_NEAR(channel, 0.214, 0.002);
    EXPECT_EQ(colors[2].a, 1);
    EXPECT_EQ(colors[3].r, 1);
    EXPECT_EQ(colors[3].g, 0);
    // (2, -1, 0.25) is clamped to (1, 0, 0.25), and 0.25 turns into ((0.25 + 0.055) / 1.055)^2.4 =
    // 0.0508.
    EXPECT_NEAR(colors[3].b, 0.0508, 0.0002);
    EXPECT_TRUE(HasWarning(out.Summary,
                           "Mesh of \"lit\" (ID 2): 1 normals of no length written as (0, 0, 1)"));

    // Lighting: a mesh with normals is lit, one without is unlit; back faces are culled.
    const int flatMesh = gltf.nodes[static_cast<size_t>(NodesNamed(gltf, "flat").at(0))].mesh;
    ASSERT_GE(flatMesh, 0);
    const tinygltf::Primitive& flat = gltf.meshes[static_cast<size_t>(flatMesh)].primitives.at(0);
    EXPECT_EQ(flat.attributes.count("NORMAL"), 0u);
    EXPECT_EQ(flat.attributes.count("COLOR_0"), 0u);
    EXPECT_EQ(flat.attributes.count("TEXCOORD_0"), 0u);
    const tinygltf::Material& litMaterial = gltf.materials.at(static_cast<size_t>(lit.material));
    const tinygltf::Material& flatMaterial = gltf.materials.at(static_cast<size_t>(flat.material));
    // Only the material of the mesh without normals carries the unlit extension, and that
    // extension is the only one listed as used.
    EXPECT_EQ(litMaterial.extensions.count("KHR_materials_unlit"), 0u);
    EXPECT_EQ(flatMaterial.extensions.count("KHR_materials_unlit"), 1u);
    EXPECT_EQ(gltf.extensionsUsed, std::vector<std::string>{"KHR_materials_unlit"});
    EXPECT_FALSE(litMaterial.doubleSided);
    EXPECT_FALSE(flatMaterial.doubleSided);
    EXPECT_EQ(out.Summary.Meshes, 2);
    // The triangles are lit's two plus flat's one.
    EXPECT_EQ(out.Summary.Triangles, 3);
}

// "first" and "twin" have equal arrays, while "other" has the same positions with its indices in a
// different order.
TEST(GltfExport, MeshBlocksWithEqualArraysShareOneMesh) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 3, 5}});
    w.TriShape({.Name = "first", .Data = 2});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    w.TriShape({.Name = "twin", .Data = 4});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
    w.TriShape({.Name = "other", .Data = 6});
    w.TriShapeData({.Vertices = Triangle, .Indices = {0, 2, 1}});
    w.EndOfFile();
    TTempFolder folder;
    const TExported out = ExportFixture(folder, {w.Bytes()});
    const auto meshOf = [&](const char* name) {
        return out.Gltf.nodes[static_cast<size_t>(NodesNamed(out.Gltf, name).at(0))].mesh;
    };
    EXPECT_EQ(meshOf("first"), meshOf("twin"));
    EXPECT_NE(meshOf("first"), meshOf("other"));
    // The positions are stored once; the indices differ.
    const auto& first = out.Gltf.meshes.at(static_cast<size_t>(meshOf("first"))).primitives.at(0);
    const auto& other = out.Gltf.meshes.at(static_cast<size_t>(meshOf("other"))).primitives.at(0);
    // The same position accessor serves both meshes, and each mesh keeps its own index accessor.
    EXPECT_EQ(first.attributes.at("POSITION"), other.attributes.at("POSITION"));
    EXPECT_NE(first.indices, other.indices);
    EXPECT_EQ(out.Summary.Meshes, 2);
    // Meshes counts the distinct glTF meshes, while Triangles adds up each block: 1 + 1 + 1.
    EXPECT_EQ(out.Summary.Triangles, 3); // every block counts
}

// A triangle with an index past the vertices is skipped, as the viewer skips it: what is left of
// "broken" is "whole", and shares its mesh. A value that is no number leaves the mesh out.
TEST(GltfExport, DamagedMeshesLoseWhatIsDamagedAndTheRestIsWritten) {
    // Once its bad triangle is dropped, "broken" holds the same arrays as "whole", so both use
    // mesh 0. The node "nan" is still written but has no mesh.
    TTempFolder folder;
    const TExported out = ExportFixture(folder, DamagedMeshFixture());
    EXPECT_EQ(out.Summary.Warnings,
              (std::vector<std::string>{
                  "Mesh of \"broken\" (ID 2): 1 triangle skipped: an index past its mesh's "
                  "vertices",
                  "Mesh of \"nan\" (ID 4) left out: a vertex value is not a finite number"}));
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(NodesNamed(out.Gltf, "broken").at(0))].mesh, 0);
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(NodesNamed(out.Gltf, "nan").at(0))].mesh, -1);
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(NodesNamed(out.Gltf, "whole").at(0))].mesh, 0);
    EXPECT_EQ(out.Summary.Meshes, 1);
    // The triangles are broken's surviving one plus whole's one.
    EXPECT_EQ(out.Summary.Triangles, 2);
    EXPECT_EQ(out.Summary.Nodes, 4);
}

// The version 1 model goes through the same export: the translation (0, 0, 3) is kept as stored
// with Z up, and the shape's three vertices are written.
TEST(GltfExport, Version1ModelIsExported) {
    TTempFolder folder;
    const TExported out = ExportFixture(folder, Version1Fixture(), "out.glb", {.Up = TUpAxis::Z});
    const int tri = NodesNamed(out.Gltf, "tri").at(0);
    EXPECT_EQ(out.Gltf.nodes[static_cast<size_t>(tri)].translation, (std::vector<double>{0, 0, 3}));
    ASSERT_EQ(out.Gltf.meshes.size(), 1u);
    const tinygltf::Primitive& primitive = out.Gltf.meshes[0].primitives.at(0);
    EXPECT_EQ(out.Gltf.accessors.at(static_cast<size_t>(primitive.attributes.at("POSITION"))).count,
              3u);
    EXPECT_EQ(out.Summary.Nodes, 2);
}

TEST(GltfExport, NamesOfAnyBytesBecomeUtf8) {
    TTempFolder folder;
    const TExported out = ExportFixture(folder, OddNamesFixture());
    // The lone byte from the fixture is taken as a Latin-1 character and written as its two-byte
    // UTF-8 form.
    EXPECT_EQ(NodesNamed(out.Gltf, "caf\xc3\xa9").size(), 1u);
    EXPECT_EQ(NodesNamed(out.Gltf, "ze\xe2\x90\x80ro \xc3\xa9").size(), 1u);
}

// Each valid UTF-8 sequence is kept as it is. Any byte that does not begin one is taken as a
// Latin-1 character and re-encoded in two bytes, so an overlong, surrogate, cut-short or
// out-of-range sequence falls back byte by byte, and a zero byte becomes the three-byte sequence
// shown.
TEST(GltfExport, Utf8TextKeepsValidSequencesAndTakesOtherBytesAsLatin1) {
    const struct {
        std::string Bytes, Text;
    } cases[] = {
        {"plain", "plain"},
        {std::string("a\0b", 3), "a\xe2\x90\x80"
                                 "b"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82"},
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},
        {"\xc3\xa9\xe9", "\xc3\xa9\xc3\xa9"}, // sequence by sequence, as the window reads it
        {"\xc0\x80", "\xc3\x80\xc2\x80"},     // an overlong zero
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},             // a surrogate
        {"\xe2\x82", "\xc3\xa2\xc2\x82"},                         // cut short
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"}, // past U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Text(c.Bytes), c.Text);
}

// A .gltf output gets a separate .bin buffer and one PNG per image beside it. Their names come
// from the output's stem with the space turned into an underscore, and the image files also carry
// their index.
TEST(GltfExport, OutputFilesBesideAGltf) {
    TTempFolder folder;
    const TExported out = ExportFixture(folder, TexturedFixture(TDdsFormat::DXT1), "my model.gltf");
    EXPECT_TRUE(std::filesystem::exists(folder.File("my_model.bin")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("my_model_0.png")));
    ASSERT_EQ(out.Gltf.images.size(), 1u);
    EXPECT_EQ(out.Gltf.images[0].uri, "my_model_0.png");
    EXPECT_EQ(out.Gltf.buffers.at(0).uri, "my_model.bin");
}

// An object reached through several parents is a node under each, but its warning is one: a
// small file of shared subtrees must not give a warning per path.
TEST(GltfExport, ASharedObjectWarnsOnce) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2}});
    w.Node({.Name = "left", .Children = {3}});
    w.Node({.Name = "right", .Children = {3}});
    // A uniform scale of 2 inside the rotation is no rotation matrix, so the node's rotation is
    // rejected. The node sits under both "left" and "right".
    w.Node({.Name = "odd", .Rotation = {2, 0, 0, 0, 2, 0, 0, 0, 2}});
    w.EndOfFile();
    TTempFolder folder;
    const TExported out = ExportFixture(folder, {w.Bytes()}, "out.glb", {.ApplyRotations = true});
    EXPECT_EQ(NodesNamed(out.Gltf, "odd").size(), 2u);
    EXPECT_EQ(
        out.Summary.Warnings,
        std::vector<std::string>{"Node \"odd\" (ID 3): rotation is no rotation matrix: left out"});
}

namespace {

// Levels, Links and LeafName are passed to FanOutModel to build the model.
struct TFanOutCase {
    const char* Name;
    int Levels;
    uint32_t Links;
    std::string LeafName;
    int64_t Nodes;       // exported, or 0 when the export fails
    std::string Message; // its error
};

class GltfExportFanOut : public testing::TestWithParam<TFanOutCase> {};

} // namespace

// The nodes may be many times the model's objects and their names many times the model's names,
// but not without bound: past the limits the export fails before it has built a large asset, and
// writes nothing.
TEST_P(GltfExportFanOut, NodesGrowWithTheFileOrTheExportFails) {
    // A case either succeeds with exactly Nodes nodes, both in the summary and in the file read
    // back, or throws Message and leaves no output file.
    const TFanOutCase& c = GetParam();
    TTempFolder folder;
    const std::unique_ptr<TNIFFile> model =
        ReadModel(FanOutModel(c.Levels, c.Links, c.LeafName).Bytes);
    const std::string output = folder.File("out.glb");
    try {
        const TGltfExportSummary summary =
            ExportGltf(*model, model->Root(), {}, folder.Folder(), output);
        EXPECT_EQ(summary.Nodes, c.Nodes);
        EXPECT_EQ(LoadGltf(output).nodes.size(), static_cast<size_t>(c.Nodes));
        EXPECT_EQ(c.Message, "");
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, c.Message);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// The node limit grows with the model: ExportNodeFloor plus ExportFanOut for each object. In the
// one-level cases, the root plus Links leaves is Links + 1 nodes, so Links = limit - 1 lands
// exactly on the limit and one more link passes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, GltfExportFanOut,
    testing::Values(
        // 14^4 leaves of 300 bytes that are two each in UTF-8: 23 MB of names from 2 KB.
        TFanOutCase{"LongNames", 4, 14, std::string(300, '\xcd'), 0,
                    "Export too large: more than " +
                        std::to_string(ExportNameFloor + ExportFanOut * 300) +
                        " bytes of node names"},
        // The shape of a 944-byte fuzzer find: 3,616 nodes, 1 MB of names; 4.7 s in its build.
        TFanOutCase{"MegabyteOfNamesFromAKilobyte", 3, 15, std::string(300, '\xcd'), 0,
                    "Export too large: more than " +
                        std::to_string(ExportNameFloor + ExportFanOut * 300) +
                        " bytes of node names"},
        TFanOutCase{"ManyNodes", 4, 14, "", 0,
                    "Export too large: more than " +
                        std::to_string(ExportNodeFloor + ExportFanOut * 5) + " nodes"},
        // 1,885 nodes, 104 KB of names: within the limits, written whole.
        TFanOutCase{"WithinTheLimits", 3, 12, std::string(60, '\xcd'), 1885, ""},
        // The root and its leaf listed as often as the node limit of two objects allows, and once
        // more.
        TFanOutCase{"AtTheNodeLimit", 1, ExportNodeFloor + ExportFanOut * 2 - 1, "leaf",
                    ExportNodeFloor + ExportFanOut * 2, ""},
        TFanOutCase{"OneNodePastTheLimit", 1, ExportNodeFloor + ExportFanOut * 2, "leaf", 0,
                    "Export too large: more than " +
                        std::to_string(ExportNodeFloor + ExportFanOut * 2) + " nodes"}),
    [](const testing::TestParamInfo<TFanOutCase>& info) { return info.param.Name; });

// The output name must end in .glb or .gltf, matched without regard to case as UPPER.GLB shows. A
// missing folder reports the path and the system's error text, and a null start object exports 0
// nodes.
TEST(GltfExport, BadOutputNamesRaise) {
    TTempFolder folder;
    const std::unique_ptr<TNIFFile> model = ReadModel(RotatedFixture().Nif);
    const auto exportTo = [&](const std::string& path) {
        return ExportGltf(*model, model->Root(), {}, folder.Folder(), path);
    };
    EXPECT_THROW(exportTo(folder.File("out.obj")), Exception);
    EXPECT_THROW(exportTo(folder.File("out")), Exception);
    const std::string missing = folder.File("no/such/folder/out.glb");
    try {
        exportTo(missing);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, "Cannot write file " + missing + ": No such file or directory");
    }
    EXPECT_EQ(exportTo(folder.File("UPPER.GLB")).Nodes, 3);
    EXPECT_EQ(ExportGltf(*model, nullptr, {}, folder.Folder(), folder.File("empty.glb")).Nodes, 0);
}

// The validator's verdict on every fixture, in both forms, one with node rotations and one without.
struct TValidCase {
    const char* Name;
    TExportFixture (*Make)();
};

class GltfExportValid : public testing::TestWithParam<TValidCase> {};

// Each fixture is exported twice, as .glb with rotations and as .gltf without. Validate gives no
// value when the validator cannot run, and the test is then skipped rather than failed.
TEST_P(GltfExportValid, ValidatorFindsNoErrors) {
    for (const auto& [output, rotations] : {std::pair{"out.glb", true}, {"out.gltf", false}}) {
        TTempFolder folder;
        const TExported out =
            ExportFixture(folder, GetParam().Make(), output, {.ApplyRotations = rotations});
        const std::optional<TValidation> validation = Validate(out.Path);
        if (!validation)
            GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
        EXPECT_EQ(validation->Errors, 0) << validation->Report;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfExportValid,
    testing::Values(
        TValidCase{"Rotated", RotatedFixture}, TValidCase{"SharedSubtree", SharedSubtreeFixture},
        TValidCase{"Cycle", CycleFixture}, TValidCase{"DamagedMesh", DamagedMeshFixture},
        TValidCase{"Version1", Version1Fixture}, TValidCase{"MeshArrays", MeshArraysFixture},
        TValidCase{"OddNames", OddNamesFixture},
        TValidCase{"DXT1", [] { return TexturedFixture(TDdsFormat::DXT1); }},
        TValidCase{"DXT3", [] { return TexturedFixture(TDdsFormat::DXT3); }},
        TValidCase{"DXT5", [] { return TexturedFixture(TDdsFormat::DXT5); }},
        TValidCase{"MissingTexture",
                   [] { return TexturedFixture(TDdsFormat::DXT1, "missing.dds"); }},
        TValidCase{"Mirror",
                   [] {
                       // A node with determinant -1 over a mesh, so the validator also sees a
                       // mirrored placement.
                       TNifWriter w(2);
                       w.Node({.Name = "mirror",
                               .Rotation = {1, 0, 0, 0, 1, 0, 0, 0, -1},
                               .Children = {1}});
                       w.TriShape({.Name = "tri", .Data = 2});
                       w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}});
                       return TExportFixture{w.Bytes()};
                   }}),
    [](const testing::TestParamInfo<TValidCase>& info) { return info.param.Name; });

// The asset names mesh 5, which does not exist, and node 0 lists itself as its child, so the
// validator must report at least two errors.
TEST(GltfValidatorRunner, ReportsTheErrorsOfABrokenAsset) {
    TTempFolder folder;
    const std::string path =
        folder.Write("broken.gltf", R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}],
                           "nodes": [{"mesh": 5, "children": [0]}]})");
    const std::optional<TValidation> validation = Validate(path);
    if (!validation)
        GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
    EXPECT_GE(validation->Errors, 2) << validation->Report;
}
