// Levels of detail on real pixels: a node with three ranges, one child each, drawn all as stored,
// by the camera's distance, or one level by number.
#include "RenderTestHost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Block 0 the level-of-detail node (centre (0, 1000, 0); ranges 0-1000, 1000-3000, 3000-20000),
// its children 1 to 3 shapes whose quads (blocks 4 to 6) stand side by side in orange, cyan and
// magenta (none of them an axis's colour), 200 units wide, in the plane z = 0.
std::unique_ptr<TNIFFile> ThreeLevelModel() {
    TNifWriter w(2);
    w.LODNode({.Name = "lod",
               .Children = {1, 2, 3},
               .LODCenter = {0, 1000, 0},
               .LODRanges = {{0, 1000}, {1000, 3000}, {3000, 20000}}});
    for (int i = 0; i < 3; ++i)
        w.TriShape({.Name = "level" + std::to_string(i), .Data = static_cast<int32_t>(4 + i)});
    const TNifColor colours[] = {{1, 0.5f, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    for (int i = 0; i < 3; ++i)
        w.TriShapeData(QuadData({.X = 250.0f * (i - 1), .Half = 100, .Color = colours[i]}));
    w.EndOfFile();
    return ReadModel(w);
}

// The levels whose colour shows anywhere in the frame.
std::set<int> LevelsShown(const QImage& image) {
    std::set<int> shown;
    const int colours[3][3] = {{255, 128, 0}, {0, 255, 255}, {255, 0, 255}};
    for (int level = 0; level < 3; ++level)
        if (BoundsOf(image, colours[level][0], colours[level][1], colours[level][2]).Count > 0)
            shown.insert(level);
    return shown;
}

struct TLODCase {
    const char* Name;
    TLODView View;
    float CamZ; // the eye's distance from the centre
    std::set<int> Expected;
};

class LevelOfDetail : public testing::TestWithParam<TLODCase> {};

TEST_P(LevelOfDetail, DrawsTheChildrenTheViewAsksFor) {
    const TLODCase& c = GetParam();
    TRenderHost host;
    if (!host.Ready)
        GTEST_SKIP() << "no exposed GL view on this display";
    auto model = ThreeLevelModel();
    host.Selected = model->Items(0);
    host.Camera.CamZ = c.CamZ;
    // Deep enough that only the ranges decide what shows.
    host.Camera.Far = 40000;
    host.Renderer.SetLevelsOfDetail(c.View);
    EXPECT_EQ(LevelsShown(host.Frame()), c.Expected);
}

constexpr TLODView ByDistance{TLODMode::ByDistance};

INSTANTIATE_TEST_SUITE_P(
    Views, LevelOfDetail,
    testing::Values(TLODCase{"AllAsStored", {}, 2000, {0, 1, 2}},
                    TLODCase{"Near", ByDistance, 500, {0}},
                    TLODCase{"Middle", ByDistance, 2000, {1}},
                    TLODCase{"Far", ByDistance, 5000, {2}},
                    TLODCase{"BeyondEveryRange", ByDistance, 21000, {}},
                    TLODCase{"OnlyTheLast", {TLODMode::OnlyLevel, 2}, 500, {2}},
                    TLODCase{"OnlyALevelThatIsNot", {TLODMode::OnlyLevel, 5}, 2000, {}}),
    [](const testing::TestParamInfo<TLODCase>& info) { return std::string(info.param.Name); });

// "All" is the picture the renderer has always drawn: the same pixels as before it was told
// anything.
TEST(LevelOfDetailAll, IsThePictureOfARendererNeverTold) {
    TRenderHost host;
    if (!host.Ready)
        GTEST_SKIP() << "no exposed GL view on this display";
    auto model = ThreeLevelModel();
    host.Selected = model->Items(0);
    host.Frame(); // the first frame after the view is shown may differ in its edges
    const QImage untold = host.Frame();
    host.Renderer.SetLevelsOfDetail({TLODMode::ByDistance});
    EXPECT_NE(host.Frame(), untold);
    host.Renderer.SetLevelsOfDetail({TLODMode::All});
    EXPECT_EQ(host.Frame(), untold);
}

} // namespace
