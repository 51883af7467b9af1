// The sample meshes survive back-face culling only when every triangle is wound counter-
// clockwise as seen from outside, and they light correctly only when the stored normals agree
// with that winding. Checked for every builder and every roof kind.
#include "SampleGeometry.h"
#include "SampleScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// TileSize 100 makes texture coordinates count repeats every 100 units. Colour is left unset, so
// meshes built with this style carry no colours.
TSurfaceStyle Plain(bool normals = true) {
    return {.Normals = normals, .TexCoords = true, .TileSize = 100};
}

// Checks every triangle of the mesh: its winding normal points away from the inside point the
// caller names for it, and agrees with the stored normals of its corners.
void ExpectOutwardFacing(const TNifTriShapeData& mesh,
                         const std::function<TNifVec3(const TNifVec3&)>& inside) {
    // inside maps each centroid to a point the triangle must face away from. For the quad grid,
    // inside is (x, y, -1), so centroid - inside is (0, 0, 1), and the winding must point up.
    // Vertices.at throws std::out_of_range on a bad index, which fails the test.
    ASSERT_EQ(mesh.Indices.size() % 3, 0u);
    ASSERT_FALSE(mesh.Indices.empty());
    for (size_t t = 0; t < mesh.Indices.size(); t += 3) {
        const TNifVec3 &a = mesh.Vertices.at(mesh.Indices[t]),
                       &b = mesh.Vertices.at(mesh.Indices[t + 1]),
                       &c = mesh.Vertices.at(mesh.Indices[t + 2]);
        const TNifVec3 winding = Cross(b - a, c - a);
        ASSERT_GT(Length(winding), 0) << "degenerate triangle " << t / 3;
        const TNifVec3 centroid = (a + b + c) * (1.0f / 3);
        EXPECT_GT(Dot(winding, centroid - inside(centroid)), 0)
            << "triangle " << t / 3 << " faces inwards";
        // Meshes without normals are checked for winding only.
        if (mesh.Normals.empty())
            continue;
        for (size_t k = 0; k < 3; ++k) {
            const TNifVec3& n = mesh.Normals.at(mesh.Indices[t + k]);
            EXPECT_NEAR(Length(n), 1.0f, 1e-3f);
            // A positive dot product only requires the normal to lie on the winding's side, so
            // smoothed corner normals pass.
            EXPECT_GT(Dot(n, winding), 0)
                << "normal of triangle " << t / 3 << " disagrees with its winding";
        }
    }
}

// A missing attribute must leave its vector empty; a present one needs one entry per vertex.
void ExpectAttributesOnEveryVertex(const TNifTriShapeData& mesh, bool normals, bool texCoords,
                                   bool colours) {
    EXPECT_EQ(mesh.Normals.size(), normals ? mesh.Vertices.size() : 0);
    EXPECT_EQ(mesh.TexCoords.size(), texCoords ? mesh.Vertices.size() : 0);
    EXPECT_EQ(mesh.Colors.size(), colours ? mesh.Vertices.size() : 0);
}

TEST(SampleGeometry, QuadGridFacesTheSideItsEdgesPointTo) {
    TNifTriShapeData mesh;
    // 3 x 2 cells give 4*3 = 12 vertices and 3*2*2 = 12 triangles. The edges (300,0,0) x (0,200,0)
    // point along +z.
    AddQuadGrid(mesh, {0, 0, 0}, {300, 0, 0}, {0, 200, 0}, 3, 2, Plain());
    EXPECT_EQ(mesh.Vertices.size(), 12u);
    EXPECT_EQ(TriangleCount(mesh), 12u);
    ExpectAttributesOnEveryVertex(mesh, true, true, false);
    ExpectOutwardFacing(mesh, [](const TNifVec3& p) { return TNifVec3{p.x, p.y, -1}; });
    // Texture coordinates count repeats of TileSize along each edge.
    EXPECT_FLOAT_EQ(mesh.TexCoords.back().u, 3.0f);
    EXPECT_FLOAT_EQ(mesh.TexCoords.back().v, 2.0f);
}

TEST(SampleGeometry, TriangleGridKeepsTheWindingOfItsCorners) {
    TNifTriShapeData mesh;
    // 4 divisions give 5*6/2 = 15 vertices and 4² = 16 triangles. The corners' cross product
    // (0,0,100) x (0,100,0) is (-10000, 0, 0), which faces -x, so the inside point is at x = 1.
    AddTriangleGrid(mesh, {0, 0, 0}, {0, 0, 100}, {0, 100, 0}, 4, Plain());
    EXPECT_EQ(mesh.Vertices.size(), 15u);
    EXPECT_EQ(TriangleCount(mesh), 16u);
    ExpectOutwardFacing(mesh, [](const TNifVec3& p) { return TNifVec3{1, p.y, p.z}; });
}

TEST(SampleGeometry, WallsFaceOutwards) {
    TNifTriShapeData mesh;
    // The box spans -150..150 by -100..100 around the origin. The inside point is on its vertical
    // axis at each centroid's height, so every wall must face horizontally away from the centre.
    AddWalls(mesh, -150, -100, 300, 200, 0, 250, 50, Plain());
    ExpectAttributesOnEveryVertex(mesh, true, true, false);
    ExpectOutwardFacing(mesh, [](const TNifVec3& p) { return TNifVec3{0, 0, p.z}; });
}

TEST(SampleGeometry, RoofsAndGablesFaceOutwards) {
    // Three kinds times three footprints, one of them square, give nine roofs.
    for (TRoofKind kind : {TRoofKind::GableAlongX, TRoofKind::GableAlongY, TRoofKind::Hip}) {
        for (auto [width, depth] :
             {std::pair{300.0f, 200.0f}, {200.0f, 300.0f}, {250.0f, 250.0f}}) {
            SCOPED_TRACE(testing::Message() << "roof kind " << static_cast<int>(kind) << ", "
                                            << width << " x " << depth);
            TNifTriShapeData roof, gables;
            AddRoof(roof, gables, kind, -width / 2, -depth / 2, width, depth, 200, 150, 20, Plain(),
                    Plain());
            // Seen from a point under the ridge, every face leans away.
            ExpectOutwardFacing(roof, [](const TNifVec3&) { return TNifVec3{0, 0, 200}; });
            if (kind == TRoofKind::Hip)
                EXPECT_TRUE(gables.Vertices.empty());
            else
                ExpectOutwardFacing(gables, [](const TNifVec3&) { return TNifVec3{0, 0, 200}; });
        }
    }
}

// Profile t from 0 to 1 gives radius 100(1 - t) and height 200t around the axis at (50, 60). The
// inside point is on that axis at each centroid's height.
TEST(SampleGeometry, LatheFacesAwayFromItsAxisAndDropsCollapsedTriangles) {
    TNifTriShapeData cone;
    // Radius falls to 0 at the top: the top row's triangles collapse and are left out.
    AddLathe(
        cone, {50, 60, 0},
        [](float t) {
            return std::pair{100 * (1 - t), 200 * t};
        },
        8, 2, Plain());
    ExpectOutwardFacing(cone, [](const TNifVec3& p) { return TNifVec3{50, 60, p.z}; });
    // 8 segments, 2 rows and 2 triangles per quad give 32; the 8 collapsed top-row triangles leave
    // 24.
    EXPECT_EQ(TriangleCount(cone), 8u * 2 * 2 - 8);
}

TEST(SampleGeometry, ColourStyleGivesEveryVertexItsColour) {
    TSurfaceStyle style = Plain(false);
    // Red follows x, so across the 0..100 grid it runs from 0 to 1.
    style.Color = [](const TNifVec3& p) { return TNifColor{p.x / 100, 0, 0, 1}; };
    TNifTriShapeData mesh;
    AddQuadGrid(mesh, {0, 0, 0}, {100, 0, 0}, {0, 100, 0}, 1, 1, style);
    ExpectAttributesOnEveryVertex(mesh, false, true, true);
    for (size_t i = 0; i < mesh.Vertices.size(); ++i)
        EXPECT_FLOAT_EQ(mesh.Colors[i].r, mesh.Vertices[i].x / 100);
}

// 300 x 300 cells need 301² = 90601 vertices, more than a 16-bit index can reach.
TEST(SampleGeometry, MeshBeyondSixteenBitIndicesIsRefused) {
    TNifTriShapeData mesh;
    EXPECT_THROW(AddQuadGrid(mesh, {0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, 300, 300, Plain()),
                 std::length_error);
}

TEST(SampleGeometry, HouseMeshesFaceOutwards) {
    const THouse house{.X = 0,
                       .Y = 0,
                       .Width = 320,
                       .Depth = 260,
                       .Height = 240,
                       .Rise = 160,
                       .Roof = TRoofKind::GableAlongX};
    const THouseMeshes meshes = BuildHouseMeshes(house);
    ExpectAttributesOnEveryVertex(meshes.Walls, true, true, false);
    ExpectAttributesOnEveryVertex(meshes.Roof, true, true, false);
    // Details carry colours instead of texture coordinates.
    ExpectAttributesOnEveryVertex(meshes.Details, true, false, true);
    // Clamping z to the wall height 240 puts the inside point for anything above the walls at the
    // top centre of the house.
    const auto centre = [](const TNifVec3& p) { return TNifVec3{0, 0, std::min(p.z, 240.0f)}; };
    ExpectOutwardFacing(meshes.Walls, centre);
    ExpectOutwardFacing(meshes.Roof, [](const TNifVec3&) { return TNifVec3{0, 0, 240}; });
    ExpectOutwardFacing(meshes.Details, centre);
}

} // namespace

namespace {

// Ground footprints of everything standing in a town: no two may overlap, and none may stand on
// a street (the tower stands on its square, which is what a square is for).
struct TFootprint {
    std::string What;
    float X0, Y0, X1, Y1;
    // The inequalities are strict, so footprints that only touch along an edge do not overlap.
    bool Overlaps(const TFootprint& o) const {
        return X0 < o.X1 && o.X0 < X1 && Y0 < o.Y1 && o.Y0 < Y1;
    }
};

std::vector<TFootprint> Footprints(const TTownPlan& plan) {
    std::vector<TFootprint> prints;
    const float eaves = 24; // the roofs' overhang
    for (size_t i = 0; i < plan.Houses.size(); ++i) {
        const THouse& h = plan.Houses[i];
        // The eaves are added before scaling: Width 320 at Scale 1 gives hw = 160 + 24 = 184.
        const float hw = (h.Width / 2 + eaves) * h.Scale, hd = (h.Depth / 2 + eaves) * h.Scale;
        prints.push_back(
            {"house " + std::to_string(i + 1), h.X - hw, h.Y - hd, h.X + hw, h.Y + hd});
    }
    for (size_t i = 0; i < plan.Trees.size(); ++i) {
        const TTree& t = plan.Trees[i];
        const float r = 90 * t.Scale;
        prints.push_back({"tree " + std::to_string(i + 1), t.X - r, t.Y - r, t.X + r, t.Y + r});
    }
    if (plan.HasTower) {
        const float r = 175 * plan.TowerScale;
        prints.push_back(
            {"tower", plan.TowerX - r, plan.TowerY - r, plan.TowerX + r, plan.TowerY + r});
    }
    return prints;
}

TEST(SampleGeometry, TownBuildingsAndTreesStandApart) {
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE(testing::Message() << "town " << number);
        const TTownPlan plan = TownPlan(number);
        const std::vector<TFootprint> prints = Footprints(plan);
        // Each pair is compared once (j > i). Only the tower is exempt from the street check.
        for (size_t i = 0; i < prints.size(); ++i) {
            for (size_t j = i + 1; j < prints.size(); ++j)
                EXPECT_FALSE(prints[i].Overlaps(prints[j]))
                    << prints[i].What << " and " << prints[j].What;
            if (prints[i].What == "tower")
                continue;
            for (const TPaving& s : plan.Streets)
                EXPECT_FALSE(prints[i].Overlaps({"street", s.X0, s.Y0, s.X1, s.Y1}))
                    << prints[i].What << " on a street";
        }
    }
}

} // namespace
