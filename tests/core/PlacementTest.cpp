// Node placements (translation, scale and, on request, rotation) and the bounds of a selection.
#include "Placement.h"

#include "NifWriter.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TNIFFile> Read(const TNifWriter& w) {
    TMemoryStream stream;
    stream.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Size()));
    stream.SetPosition(0);
    auto model = std::make_unique<TNIFFile>();
    model->LoadFromStream(stream);
    return model;
}

// 90 degrees about Z, rows in file order: x' = -y, y' = x.
const std::array<float, 9> QuarterTurnZ = {0, -1, 0, 1, 0, 0, 0, 0, 1};

} // namespace

TEST(Placement, ChildCoordinatesGoThroughTranslationRotationAndScale) {
    TNiNode parent;
    parent.Translation[0] = 10;
    parent.Scale = 2;
    std::copy(QuarterTurnZ.begin(), QuarterTurnZ.end(), parent.Rotation);
    const TPlacement turned = TPlacement{}.Then(parent, true);
    const std::array<double, 3> p = turned.Apply({1, 0, 0});
    // p_parent = T + R (s p_child): (1,0,0) scaled to (2,0,0), turned to (0,2,0), moved by x 10.
    EXPECT_DOUBLE_EQ(p[0], 10);
    EXPECT_DOUBLE_EQ(p[1], 2);
    EXPECT_DOUBLE_EQ(p[2], 0);
    EXPECT_FALSE(turned.IsUniformScale());
    const TPlacement plain = TPlacement{}.Then(parent, false);
    EXPECT_EQ(plain.Apply({1, 0, 0}), (std::array<double, 3>{12, 0, 0}));
    EXPECT_TRUE(plain.IsUniformScale());
    // A grandchild goes through both, the inner one first.
    TNiNode child;
    child.Translation[0] = 1;
    child.Scale = 1;
    std::copy(QuarterTurnZ.begin(), QuarterTurnZ.end(), child.Rotation);
    const std::array<double, 3> q = turned.Then(child, true).Apply({1, 0, 0});
    // Inner: (1,0,0) -> (0,1,0) + (1,0,0) = (1,1,0); outer: scaled (2,2,0), turned (-2,2,0), +10.
    EXPECT_DOUBLE_EQ(q[0], 8);
    EXPECT_DOUBLE_EQ(q[1], 2);
}

TEST(SelectionBounds, CoverTheUsedVerticesUnderTheNodeTransforms) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Translation = {100, 0, 0}, .Children = {1, 3}});
    w.TriShape({.Name = "shape", .Translation = {0, 50, 0}, .Scale = 2, .Data = 2});
    // The vertex at 1000 is used by no triangle, and an index past the vertices is left out.
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 5}, {1000, 0, 0}},
                    .Indices = {0, 1, 2, 0, 1, 9}});
    w.Node({.Name = "turned", .Rotation = QuarterTurnZ, .Children = {1}});
    w.EndOfFile();
    auto model = Read(w);
    const TBounds plain = SelectionBounds(model->Items(0), false);
    ASSERT_FALSE(plain.Empty);
    EXPECT_EQ(plain.Min, (std::array<double, 3>{100, 50, 0}));
    EXPECT_EQ(plain.Max, (std::array<double, 3>{102, 52, 10}));
    // With rotations the second copy turns: its (0,50)..(2,52) lands at (-52,0)..(-50,2).
    const TBounds turned = SelectionBounds(model->Items(0), true);
    EXPECT_EQ(turned.Min, (std::array<double, 3>{100 - 52, 0, 0}));
    EXPECT_EQ(turned.Max, (std::array<double, 3>{102, 52, 10}));
    EXPECT_TRUE(SelectionBounds(nullptr, false).Empty);
}
