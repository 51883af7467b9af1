// The scene renderer on real pixels: a GL view like the viewer's under Xvfb and Mesa, a model
// built by the writer, the frame read back.
#include "RenderTestHost.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

class RenderTest : public testing::Test {
  protected:
    void SetUp() override {
        Host = std::make_unique<TRenderHost>();
        if (!Host->Ready)
            GTEST_SKIP() << "no exposed GL view on this display";
    }
    void TearDown() override { Host.reset(); }

    QImage Draw(const TNIFNode* selected) {
        Host->Selected = selected;
        return Host->Frame();
    }
    // The frame of a model's root.
    QImage DrawRoot(const TNIFFile& model) { return Draw(model.Items(0)); }

    // Expects the pixels of the colour to cover the projected square of the given world
    // corners, to within a pixel and a half.
    static void ExpectSquare(const QImage& image, int r, int g, int b, double x0, double y0,
                             double x1, double y1, double z = 0) {
        const TScreenPoint topLeft = ProjectFromHome(x0, y1, z);
        const TScreenPoint bottomRight = ProjectFromHome(x1, y0, z);
        const TPixelBounds bounds = BoundsOf(image, r, g, b);
        ASSERT_GT(bounds.Count, 0) << "colour " << r << "," << g << "," << b << " not drawn";
        EXPECT_NEAR(bounds.Left, topLeft.X, 1.5);
        EXPECT_NEAR(bounds.Top, topLeft.Y, 1.5);
        EXPECT_NEAR(bounds.Right, bottomRight.X, 1.5);
        EXPECT_NEAR(bounds.Bottom, bottomRight.Y, 1.5);
        // Filled, not only outlined.
        const double area = (bottomRight.X - topLeft.X) * (bottomRight.Y - topLeft.Y);
        EXPECT_GT(bounds.Count, 0.9 * area);
    }

    std::unique_ptr<TRenderHost> Host;
};

TEST_F(RenderTest, NothingSelectedShowsTheRedPlaceholderOnTheBackground) {
    Host->Camera.CamX = 700; // the placeholder ignores the camera
    const QImage image = Draw(nullptr);
    ASSERT_EQ(image.size(), QSize(TRenderHost::Width, TRenderHost::Height));
    EXPECT_TRUE(Near(image.pixelColor(160, 120), 255, 0, 0));
    // The apex at (0, 500, -500) is above the top edge; the base corners are below the bottom.
    EXPECT_TRUE(Near(image.pixelColor(160, 2), 255, 0, 0));
    EXPECT_TRUE(Near(image.pixelColor(5, 5), BackR, BackG, BackB));
    EXPECT_TRUE(Near(image.pixelColor(314, 5), BackR, BackG, BackB));
    EXPECT_TRUE(Near(image.pixelColor(20, 235), 255, 0, 0));
    EXPECT_TRUE(Host->Log.empty());
}

TEST_F(RenderTest, ColouredQuadAppearsWhereTheHomeCameraSeesIt) {
    auto model = QuadModel({.X = 400, .Y = 1400, .Color = TNifColor{1, 1, 0, 1}});
    const QImage image = DrawRoot(*model);
    ExpectSquare(image, 255, 255, 0, 200, 1200, 600, 1600);
    EXPECT_TRUE(Near(image.pixelColor(5, 235), BackR, BackG, BackB));
    EXPECT_TRUE(Host->Log.empty());
}

TEST_F(RenderTest, CameraPositionAndTurnMoveTheModel) {
    auto model = QuadModel({.X = 400, .Y = 1400, .Color = TNifColor{1, 1, 0, 1}});
    // Moving the camera 400 right and 400 up brings the quad to the middle of the view.
    Host->Camera.CamX = 400;
    Host->Camera.CamY = 1400;
    const QImage moved = DrawRoot(*model);
    ExpectSquare(moved, 255, 255, 0, -200, 800, 200, 1200);
    // Turned by -180 about Z (CamRotZ 180), the quad's centre goes to (-400, -1400) about the
    // origin; with the eye at y = -1000 it is seen 400 below the middle of the view.
    Host->Camera.Home();
    Host->Camera.CamRotZ = 180;
    Host->Camera.CamY = -1000;
    const QImage turned = DrawRoot(*model);
    const TPixelBounds bounds = BoundsOf(turned, 255, 255, 0);
    ASSERT_GT(bounds.Count, 0);
    const TScreenPoint expected = ProjectFromHome(-400, 1000 - 400, 0);
    EXPECT_NEAR((bounds.Left + bounds.Right) / 2.0, expected.X, 1.5);
    EXPECT_NEAR((bounds.Top + bounds.Bottom) / 2.0, expected.Y, 1.5);
}

struct TLightCase {
    const char* Name;
    std::optional<TNifVec3> Normal;
    int Expected; // grey level of a 0.5 grey quad
};

class RenderLighting : public RenderTest, public testing::WithParamInterface<TLightCase> {};

// Lit: 0.5 x (0.2 global ambient + 0.1 light ambient + N.L), the light along (-0.5, 0, 1).
TEST_P(RenderLighting, LitWithNormalsUnlitWithout) {
    const TLightCase& c = GetParam();
    auto model = QuadModel(
        {.X = 400, .Y = 1400, .Color = TNifColor{0.5f, 0.5f, 0.5f, 1}, .Normal = c.Normal});
    const QImage image = DrawRoot(*model);
    const TScreenPoint centre = ProjectFromHome(400, 1400, 0);
    const QColor pixel = image.pixelColor(int(centre.X), int(centre.Y));
    EXPECT_TRUE(Near(pixel, c.Expected, c.Expected, c.Expected, 8))
        << pixel.red() << "," << pixel.green() << "," << pixel.blue();
}

INSTANTIATE_TEST_SUITE_P(
    Normals, RenderLighting,
    testing::Values(TLightCase{"NoNormalsUnlit", std::nullopt, 128},
                    TLightCase{"FacingTheEye", TNifVec3{0, 0, 1}, 152},
                    TLightCase{"FacingAwayFromTheLight", TNifVec3{1, 0, 0}, 38},
                    // Four times too long: renormalised, then facing the light exactly.
                    TLightCase{"LongNormalTowardsTheLight", TNifVec3{-2, 0, 4}, 166}),
    [](const testing::TestParamInfo<TLightCase>& info) { return std::string(info.param.Name); });

TEST_F(RenderTest, WhiteWithoutColoursLitOrNot) {
    auto unlit = QuadModel({.X = 400, .Y = 1400});
    ExpectSquare(DrawRoot(*unlit), 255, 255, 255, 200, 1200, 600, 1600);
    // White lit from the side: 0.2 + 0.1 ambient.
    auto lit = QuadModel({.X = 400, .Y = 1400, .Normal = TNifVec3{1, 0, 0}});
    ExpectSquare(DrawRoot(*lit), 77, 77, 77, 200, 1200, 600, 1600);
}

TEST_F(RenderTest, LightTurnsWithTheModel) {
    auto model = QuadModel({.X = 400, .Y = 1400});
    Host->Camera.CamRotX = 90;
    DrawRoot(*model);
    gl::GLfloat position[4] = {};
    gl::GetLightfv(gl::GL_LIGHT0, gl::GL_POSITION, position);
    // (-0.5, 0, 1, 0) turned by -90 degrees about X, in eye coordinates.
    EXPECT_NEAR(position[0], -0.5, 1e-5);
    EXPECT_NEAR(position[1], 1, 1e-5);
    EXPECT_NEAR(position[2], 0, 1e-5);
    EXPECT_NEAR(position[3], 0, 1e-5);
}

struct TCullCase {
    const char* Name;
    bool Clockwise;
    bool CullFace;
    bool Visible;
};

class RenderCulling : public RenderTest, public testing::WithParamInterface<TCullCase> {};

TEST_P(RenderCulling, BackFacesGoOnlyWhileCullingIsOn) {
    const TCullCase& c = GetParam();
    auto model =
        QuadModel({.X = 400, .Y = 1400, .Clockwise = c.Clockwise, .Color = TNifColor{1, 1, 0, 1}});
    Host->Renderer.SetCullFace(c.CullFace);
    const QImage image = DrawRoot(*model);
    if (c.Visible)
        ExpectSquare(image, 255, 255, 0, 200, 1200, 600, 1600);
    else
        EXPECT_EQ(BoundsOf(image, 255, 255, 0).Count, 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, RenderCulling,
                         testing::Values(TCullCase{"FrontCulling", false, true, true},
                                         TCullCase{"FrontNoCulling", false, false, true},
                                         TCullCase{"BackCulling", true, true, false},
                                         TCullCase{"BackNoCulling", true, false, true}),
                         [](const testing::TestParamInfo<TCullCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(RenderTest, WireframeDrawsOutlinesOnly) {
    auto model = QuadModel({.X = 400, .Y = 1400, .Color = TNifColor{1, 1, 0, 1}});
    Host->Renderer.SetWireframe(true);
    const QImage wire = DrawRoot(*model);
    const TScreenPoint centre = ProjectFromHome(400, 1400, 0);
    const TScreenPoint corner = ProjectFromHome(200, 1600, 0);
    EXPECT_TRUE(Near(wire.pixelColor(int(centre.X) + 5, int(centre.Y) + 5), BackR, BackG, BackB));
    const TPixelBounds outline = BoundsOf(wire, 255, 255, 0);
    EXPECT_NEAR(outline.Left, corner.X, 1.5);
    EXPECT_NEAR(outline.Top, corner.Y, 1.5);
    // Four sides and a diagonal, one pixel wide.
    const double side = 2 * (centre.X - corner.X);
    EXPECT_GT(outline.Count, 4 * side);
    EXPECT_LT(outline.Count, 6.5 * side);
    // The placeholder too.
    const QImage placeholder = Draw(nullptr);
    EXPECT_TRUE(Near(placeholder.pixelColor(160, 120), BackR, BackG, BackB));
    EXPECT_GT(BoundsOf(placeholder, 255, 0, 0).Count, 100);
    Host->Renderer.SetWireframe(false);
    ExpectSquare(DrawRoot(*model), 255, 255, 0, 200, 1200, 600, 1600);
}

TEST_F(RenderTest, SmoothShadeBlendsCornerColoursFlatDoesNot) {
    auto model =
        QuadModel({.X = 400,
                   .Y = 1400,
                   .CornerColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}});
    const TScreenPoint a = ProjectFromHome(550, 1300, 0); // both in the first triangle
    const TScreenPoint b = ProjectFromHome(450, 1250, 0);
    const QImage flat = DrawRoot(*model);
    EXPECT_EQ(flat.pixelColor(int(a.X), int(a.Y)), flat.pixelColor(int(b.X), int(b.Y)));
    // Flat shading takes the colour of a triangle's last corner: blue.
    EXPECT_TRUE(Near(flat.pixelColor(int(a.X), int(a.Y)), 0, 0, 255));
    Host->Renderer.SetSmoothShade(true);
    const QImage smooth = DrawRoot(*model);
    EXPECT_NE(smooth.pixelColor(int(a.X), int(a.Y)), smooth.pixelColor(int(b.X), int(b.Y)));
    Host->Renderer.SetSmoothShade(false);
    gl::GLint mode = 0;
    gl::GetIntegerv(gl::GL_SHADE_MODEL, &mode);
    EXPECT_EQ(mode, static_cast<gl::GLint>(gl::GL_FLAT));
}

struct TScaleCase {
    const char* Name;
    float Scale;
};

class RenderScale : public RenderTest, public testing::WithParamInterface<TScaleCase> {};

TEST_P(RenderScale, NodeScaleSizesEverythingBelowIt) {
    const float s = GetParam().Scale;
    // The node's origin sits in the middle of the view; the quad spans 100..300 both ways.
    TNifWriter w(2);
    w.Node({.Name = "Scaled", .Translation = {0, 1000, 0}, .Scale = s, .Children = {1}});
    w.TriShape({.Name = "quad", .Data = 2});
    w.TriShapeData(QuadData({.X = 200, .Y = 200, .Half = 100, .Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    ExpectSquare(DrawRoot(*model), 255, 255, 0, 100 * s, 1000 + 100 * s, 300 * s, 1000 + 300 * s);
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderScale,
                         testing::Values(TScaleCase{"One", 1}, TScaleCase{"Two", 2},
                                         TScaleCase{"Half", 0.5f}),
                         [](const testing::TestParamInfo<TScaleCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(RenderTest, ScaledNormalsAreRenormalised) {
    for (float scale : {1.0f, 2.0f}) {
        TNifWriter w(2);
        w.Node({.Name = "Scaled", .Translation = {0, 1000, 0}, .Scale = scale, .Children = {1}});
        w.TriShape({.Name = "quad", .Data = 2});
        w.TriShapeData(QuadData({.X = 200,
                                 .Y = 200,
                                 .Half = 50,
                                 .Color = TNifColor{0.5f, 0.5f, 0.5f, 1},
                                 .Normal = TNifVec3{0, 0, 1}}));
        w.EndOfFile();
        auto model = ReadModel(w);
        const QImage image = DrawRoot(*model);
        const TScreenPoint p = ProjectFromHome(200 * scale, 1000 + 200 * scale, 0);
        EXPECT_TRUE(Near(image.pixelColor(int(p.X), int(p.Y)), 152, 152, 152, 8)) << scale;
    }
}

TEST_F(RenderTest, SelectedSubtreeIsDrawnWithoutItsAncestorsTranslation) {
    TNifWriter w(2);
    w.Node({.Name = "Moved", .Translation = {-1000, 0, 0}, .Children = {1}});
    w.TriShape({.Name = "quad", .Data = 2});
    w.TriShapeData(QuadData({.X = 400, .Y = 1400, .Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    ExpectSquare(Draw(model->Items(0)), 255, 255, 0, -800, 1200, -400, 1600);
    ExpectSquare(Draw(model->Items(1)), 255, 255, 0, 200, 1200, 600, 1600);
}

TEST_F(RenderTest, OwnTranslationAppliesAndRotationDoesNot) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "quad",
                .Translation = {-600, 0, 0},
                .Rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1},
                .Data = 2});
    w.TriShapeData(QuadData({.X = 400, .Y = 1400, .Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    ExpectSquare(Draw(model->Items(1)), 255, 255, 0, -400, 1200, 0, 1600);
}

TEST_F(RenderTest, AxesTurnWithTheCameraButStayInTheMiddle) {
    TNifWriter w(2);
    w.Node({.Name = "Empty"});
    w.EndOfFile();
    auto model = ReadModel(w);
    Host->Camera.CamX = 900; // the axes do not move with the position
    const QImage plain = DrawRoot(*model);
    EXPECT_TRUE(Near(plain.pixelColor(185, 120), 255, 0, 0)); // X to the right
    EXPECT_TRUE(Near(plain.pixelColor(160, 95), 0, 255, 0));  // Y up
    EXPECT_TRUE(Near(plain.pixelColor(135, 120), BackR, BackG, BackB));
    EXPECT_TRUE(Near(plain.pixelColor(160, 145), BackR, BackG, BackB));
    Host->Camera.CamRotZ = 90; // turned by -90 about Z: X points down, Y to the right
    const QImage turned = DrawRoot(*model);
    EXPECT_TRUE(Near(turned.pixelColor(160, 145), 255, 0, 0));
    EXPECT_TRUE(Near(turned.pixelColor(185, 120), 0, 255, 0));
    EXPECT_TRUE(Near(turned.pixelColor(160, 95), BackR, BackG, BackB));
}

TEST_F(RenderTest, ShapesWithoutUsableDataDrawNothing) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2}});
    w.TriShape({.Name = "no data", .Data = 77});
    w.TriShape({.Name = "node as data", .Data = 0});
    w.EndOfFile();
    auto model = ReadModel(w);
    ASSERT_EQ(dynamic_cast<TNiTriShape*>(model->Items(2))->Data, model->Items(0));
    TNifWriter empty(2);
    empty.Node({.Name = "Scene"});
    empty.EndOfFile();
    auto emptyModel = ReadModel(empty);
    // Pixel for pixel what a node without children gives: the axes on the background.
    EXPECT_TRUE(DrawRoot(*model) == DrawRoot(*emptyModel));
    EXPECT_TRUE(Host->Log.empty());
}

struct TCycleCase {
    const char* Name;
    std::vector<uint32_t> RootChildren;
    std::vector<uint32_t> InnerChildren;
    int Selected;
    float OffsetX; // where the one copy of the quad lands
};

class RenderCycles : public RenderTest, public testing::WithParamInterface<TCycleCase> {};

TEST_P(RenderCycles, CyclicChildLinksDrawEachShapeOnce) {
    const TCycleCase& c = GetParam();
    // Blocks: 0 root node, 1 inner node, 2 shape, 3 its data. Both nodes move, so a copy drawn
    // by following a cyclic link once more lands elsewhere and widens the yellow area.
    TNifWriter w(2);
    w.Node({.Name = "Root", .Translation = {100, 0, 0}, .Children = c.RootChildren});
    w.Node({.Name = "Inner", .Translation = {300, 0, 0}, .Children = c.InnerChildren});
    w.TriShape({.Name = "quad", .Data = 3});
    w.TriShapeData(QuadData({.X = 0, .Y = 1400, .Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    ExpectSquare(Draw(model->Items(c.Selected)), 255, 255, 0, c.OffsetX - 200, 1200,
                 c.OffsetX + 200, 1600);
    gl::GLint depth = 0;
    gl::GetIntegerv(gl::GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Links, RenderCycles,
                         testing::Values(TCycleCase{"RootIsItsOwnChild", {0, 2}, {}, 0, 100},
                                         TCycleCase{"TwoNodeLoop", {1}, {0, 2}, 0, 400},
                                         TCycleCase{"TwoNodeLoopFromInside", {1}, {0, 2}, 1, 300}),
                         [](const testing::TestParamInfo<TCycleCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(RenderTest, SelectionsAncestorsStayLeavesAsInTheTree) {
    // The selection links back to the root, which holds a quad: the tree shows the back link as a
    // leaf, so drawing the selection must not open the root again.
    TNifWriter w(2);
    w.Node({.Name = "Root", .Children = {1, 2}});
    w.Node({.Name = "Selected", .Children = {0}});
    w.TriShape({.Name = "quad", .Data = 3});
    w.TriShapeData(QuadData({.Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    Host->Ancestors = {model->Items(0)};
    EXPECT_EQ(BoundsOf(Draw(model->Items(1)), 255, 255, 0).Count, 0);
    Host->Ancestors.clear();
    ExpectSquare(Draw(model->Items(1)), 255, 255, 0, -200, 800, 200, 1200);
}

TEST_F(RenderTest, FrameStopsPastTheObjectBudget) {
    // A walk through empty nodes sends no vertex, yet costs time per object.
    TNifWriter w(2);
    w.Node({.Name = "Root", .Children = {1, 1, 1, 1, 1, 2}});
    w.Node({.Name = "Empty"});
    w.TriShape({.Name = "quad", .Data = 3});
    w.TriShapeData(QuadData({.Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    Host->Renderer.SetObjectBudget(4);
    for (int paint = 0; paint < 2; ++paint)
        EXPECT_EQ(BoundsOf(DrawRoot(*model), 255, 255, 0).Count, 0);
    EXPECT_EQ(Host->Log,
              std::vector<std::string>{"Frame cut short: the selection holds more than 4 objects"});
    gl::GLint depth = 0;
    gl::GetIntegerv(gl::GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    Host->Log.clear();
    Host->Renderer.SetObjectBudget(8);
    ExpectSquare(DrawRoot(*model), 255, 255, 0, -200, 800, 200, 1200);
    EXPECT_TRUE(Host->Log.empty());
}

TEST_F(RenderTest, NestingDeeperThanGLsMatrixStackPlacesEveryLevel) {
    // GL keeps 32 model-view matrices; the nodes' placements must not depend on it.
    constexpr uint32_t Levels = 200;
    TNifWriter w(2);
    for (uint32_t i = 0; i < Levels; ++i)
        w.Node({.Name = "level", .Translation = {2, 0, 0}, .Children = {i + 1}});
    w.TriShape({.Name = "quad", .Data = static_cast<int32_t>(Levels + 1)});
    w.TriShapeData(QuadData({.X = -400, .Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    ExpectSquare(DrawRoot(*model), 255, 255, 0, -200, 800, 200, 1200);
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
    EXPECT_TRUE(Host->Log.empty());
}

struct TAttributeCase {
    const char* Name;
    bool TexCoords, Colors, Normals;
};

class RenderSkipsBadTriangles : public RenderTest,
                                public testing::WithParamInterface<TAttributeCase> {};

// A triangle with an index past the vertices is skipped and the others are drawn, whatever
// attributes the mesh has: the picture is that of the mesh without it, with nothing raised or
// logged and GL left balanced.
TEST_P(RenderSkipsBadTriangles, DrawsTheMeshAsIfTheTriangleWereNotThere) {
    const TAttributeCase& c = GetParam();
    TQuad quad{.X = 400, .Y = 1400, .TexCoords = c.TexCoords};
    if (c.Colors)
        quad.Color = TNifColor{1, 1, 0, 1};
    if (c.Normals)
        quad.Normal = TNifVec3{0, 0, 1};
    const QImage sound = DrawRoot(*QuadModel(quad));
    TQuad broken = quad;
    // Two more triangles, each with an index past the 4 vertices: the last, the middle.
    broken.ExtraIndices = {0, 1, 7, 3, 9, 1};
    const QImage drawn = DrawRoot(*QuadModel(broken));
    // A mesh with bad triangles goes vertex by vertex, the sound one in arrays: the two may
    // round a lit colour a step apart and rasterise a few pixels of an edge apart; a triangle
    // more or less changes hundreds.
    ASSERT_EQ(drawn.size(), sound.size());
    int differing = 0;
    for (int y = 0; y < sound.height(); ++y)
        for (int x = 0; x < sound.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = sound.pixel(x, y);
            differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))}) > 2;
        }
    EXPECT_LE(differing, 8);
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
    gl::GLint depth = 0;
    gl::GetIntegerv(gl::GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(Host->Log.empty());
}

INSTANTIATE_TEST_SUITE_P(Attributes, RenderSkipsBadTriangles,
                         testing::Values(TAttributeCase{"All", true, true, true},
                                         TAttributeCase{"ColorAndNormal", false, true, true},
                                         TAttributeCase{"Normal", false, false, true},
                                         TAttributeCase{"PositionOnly", false, false, false}),
                         [](const testing::TestParamInfo<TAttributeCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(RenderTest, IncompleteLastTriangleIsDropped) {
    auto model =
        QuadModel({.X = 400, .Y = 1400, .Color = TNifColor{1, 1, 0, 1}, .ExtraIndices = {0, 1}});
    ExpectSquare(DrawRoot(*model), 255, 255, 0, 200, 1200, 600, 1600);
    EXPECT_TRUE(Host->Log.empty());
}

TEST_F(RenderTest, GLErrorsAreLoggedOneAtATime) {
    ASSERT_TRUE(Host->View->MakeCurrent());
    const std::string invalidEnum = gl::ErrorString(gl::GL_INVALID_ENUM);
    ASSERT_FALSE(invalidEnum.empty());
    gl::Enable(0x1234);
    LogGLError([this](const std::string& line) { Host->Log.push_back(line); });
    EXPECT_EQ(Host->Log, std::vector<std::string>{invalidEnum});
    LogGLError([this](const std::string& line) { Host->Log.push_back(line); });
    EXPECT_EQ(Host->Log.size(), 1u);
    // A paint logs the error pending at its end.
    Host->Log.clear();
    auto model = QuadModel({.X = 400, .Y = 1400});
    Host->Selected = model->Items(0);
    Host->View->OnDraw = [this](TglWindow*) {
        Host->Renderer.BeginFrame();
        gl::Enable(0x1234);
        Host->Renderer.DrawSelection(Host->Selected, Host->Camera, true);
    };
    Host->Frame();
    EXPECT_EQ(Host->Log, std::vector<std::string>{invalidEnum});
    Host->Log.clear();
    Host->Selected = nullptr;
    Host->Frame();
    EXPECT_EQ(Host->Log, std::vector<std::string>{invalidEnum});
}

struct TStateCase {
    gl::GLenum Capability;
    bool Enabled;
};

TEST_F(RenderTest, InitSetsTheLastingState) {
    ASSERT_TRUE(Host->View->MakeCurrent());
    Host->Renderer.Init(gl::CurrentContextProcAddress);
    const TStateCase states[] = {{gl::GL_LIGHTING, false},      {gl::GL_DEPTH_TEST, false},
                                 {gl::GL_CULL_FACE, true},      {gl::GL_LIGHT0, true},
                                 {gl::GL_COLOR_MATERIAL, true}, {gl::GL_NORMALIZE, true}};
    for (const TStateCase& state : states)
        EXPECT_EQ(gl::IsEnabled(state.Capability) != 0, state.Enabled) << state.Capability;
    const std::pair<gl::GLenum, gl::GLenum> values[] = {
        {gl::GL_FRONT_FACE, gl::GL_CCW},
        {gl::GL_CULL_FACE_MODE, gl::GL_BACK},
        {gl::GL_SHADE_MODEL, gl::GL_FLAT},
        {gl::GL_COLOR_MATERIAL_FACE, gl::GL_FRONT},
        {gl::GL_COLOR_MATERIAL_PARAMETER, gl::GL_AMBIENT_AND_DIFFUSE}};
    for (const auto& [name, expected] : values) {
        gl::GLint value = 0;
        gl::GetIntegerv(name, &value);
        EXPECT_EQ(value, static_cast<gl::GLint>(expected)) << name;
    }
    gl::GLfloat clear[4], diffuse[4], ambient[4], position[4];
    gl::GetFloatv(gl::GL_COLOR_CLEAR_VALUE, clear);
    gl::GetLightfv(gl::GL_LIGHT0, gl::GL_DIFFUSE, diffuse);
    gl::GetLightfv(gl::GL_LIGHT0, gl::GL_AMBIENT, ambient);
    gl::GetLightfv(gl::GL_LIGHT0, gl::GL_POSITION, position);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0.2f, 0.2f, 0.4f, 1}));
    EXPECT_EQ(std::vector<float>(diffuse, diffuse + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(ambient, ambient + 4), (std::vector<float>{0.1f, 0.1f, 0.1f, 1}));
    EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float>{-0.5f, 0, 1, 0}));
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
}

TEST_F(RenderTest, CheckBoxSwitchesSetTheirState) {
    ASSERT_TRUE(Host->View->MakeCurrent());
    for (bool on : {false, true}) {
        Host->Renderer.SetCullFace(on);
        Host->Renderer.SetSmoothShade(on);
        Host->Renderer.SetWireframe(on);
        EXPECT_EQ(gl::IsEnabled(gl::GL_CULL_FACE) != 0, on);
        gl::GLint shade = 0, polygon[2] = {};
        gl::GetIntegerv(gl::GL_SHADE_MODEL, &shade);
        gl::GetIntegerv(gl::GL_POLYGON_MODE, polygon);
        EXPECT_EQ(shade, static_cast<gl::GLint>(on ? gl::GL_SMOOTH : gl::GL_FLAT));
        EXPECT_EQ(polygon[0], static_cast<gl::GLint>(on ? gl::GL_LINE : gl::GL_FILL));
        EXPECT_EQ(polygon[1], static_cast<gl::GLint>(on ? gl::GL_LINE : gl::GL_FILL));
    }
}

struct TResizeCase {
    const char* Name;
    int Width, Height;
    double Aspect;
};

class RenderResize : public RenderTest, public testing::WithParamInterface<TResizeCase> {};

TEST_P(RenderResize, ViewportAndSixtyDegreePerspective) {
    const TResizeCase& c = GetParam();
    ASSERT_TRUE(Host->View->MakeCurrent());
    Host->Renderer.Resize(c.Width, c.Height);
    gl::GLint viewport[4] = {}, mode = 0;
    gl::GLfloat projection[16] = {};
    gl::GetIntegerv(gl::GL_VIEWPORT, viewport);
    gl::GetIntegerv(gl::GL_MATRIX_MODE, &mode);
    gl::GetFloatv(gl::GL_PROJECTION_MATRIX, projection);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4),
              (std::vector<int>{0, 0, c.Width, c.Height}));
    EXPECT_EQ(mode, static_cast<gl::GLint>(gl::GL_MODELVIEW));
    const double f = 1 / std::tan(M_PI / 6);
    EXPECT_NEAR(projection[0], f / c.Aspect, 1e-5);
    EXPECT_NEAR(projection[5], f, 1e-5);
    EXPECT_NEAR(projection[10], -10100.0 / 9900.0, 1e-5);
    EXPECT_NEAR(projection[14], -2 * 10000.0 * 100.0 / 9900.0, 1e-3);
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderResize,
                         testing::Values(TResizeCase{"FourByThree", 320, 240, 4.0 / 3},
                                         TResizeCase{"Wide", 500, 100, 5},
                                         TResizeCase{"NoHeight", 200, 0, 1}),
                         [](const testing::TestParamInfo<TResizeCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace

namespace {

// Block 0 a root node with the children given, block 1 a shape of the quad (block 2), block 3
// a node moving a second link to the same shape aside: each link is one more copy to draw.
std::unique_ptr<TNIFFile> SharedQuadModel() {
    TNifWriter w(2);
    w.Node({.Name = "Root", .Children = {1, 3}});
    w.TriShape({.Name = "quad", .Data = 2});
    w.TriShapeData(QuadData({.X = -400, .Y = 1000, .Color = TNifColor{1, 1, 0, 1}}));
    w.Node({.Name = "Aside", .Translation = {800, 0, 0}, .Children = {1}});
    w.EndOfFile();
    return ReadModel(w);
}

} // namespace

TEST_F(RenderTest, FrameStopsSendingMeshesPastTheVertexBudget) {
    auto model = SharedQuadModel();
    // Room for one copy: the second is left out and the log says so once for the run of
    // frames that are cut, GL staying balanced.
    Host->Renderer.SetVertexBudget(11);
    for (int paint = 0; paint < 3; ++paint)
        ExpectSquare(DrawRoot(*model), 255, 255, 0, -600, 800, -200, 1200);
    EXPECT_EQ(Host->Log, std::vector<std::string>{
                             "Frame cut short: the selection repeats more than 11 vertices"});
    gl::GLint depth = 0;
    gl::GetIntegerv(gl::GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
    const int oneCopy = BoundsOf(Host->Frame(), 255, 255, 0).Count;
    // Room for both copies again: both drawn, nothing more logged.
    Host->Log.clear();
    Host->Renderer.SetVertexBudget(12);
    const TPixelBounds both = BoundsOf(DrawRoot(*model), 255, 255, 0);
    EXPECT_NEAR(both.Right, ProjectFromHome(600, 800, 0).X, 1.5);
    // The red axis line crosses the second copy, so it shows a little less than the first.
    EXPECT_GT(both.Count, 1.8 * oneCopy);
    EXPECT_TRUE(Host->Log.empty());
}

TEST_F(RenderTest, ManySmallMeshesUnderGroupsEachLandInPlace) {
    // A town's shape: group nodes of four small squares each, every square its own mesh; every
    // other one lit, so state kept from one mesh to the next would show in the unlit colours.
    constexpr int Columns = 20, Rows = 15, PerGroup = 4;
    TNifWriter w(2);
    TNifObject root{.Name = "Scene"};
    const int groupBlocks = 1 + 2 * PerGroup;
    for (int g = 0; g < Columns * Rows; ++g)
        root.Children.push_back(static_cast<uint32_t>(1 + g * groupBlocks));
    w.Node(root);
    struct TExpected {
        float X, Y;
        int R, G, B;
    };
    std::vector<TExpected> unlit;
    for (int g = 0; g < Columns * Rows; ++g) {
        const float gx = (g % Columns - Columns / 2) * 140.0f + 70;
        const float gy = 1000 + (g / Columns - Rows / 2) * 140.0f;
        TNifObject group{.Name = "block", .Translation = {gx, gy, 0}};
        const int first = 2 + g * groupBlocks;
        for (int s = 0; s < PerGroup; ++s)
            group.Children.push_back(static_cast<uint32_t>(first + 2 * s));
        w.Node(group);
        for (int s = 0; s < PerGroup; ++s) {
            const float sx = (s % 2) * 70.0f - 35, sy = (s / 2) * 70.0f - 35;
            const int r = 40 + (g * 7 % 200), gr = 40 + (s * 50), b = 40 + (g * 13 % 200);
            const bool lit = (g + s) % 2 == 0;
            w.TriShape({.Name = "house", .Translation = {sx, sy, 0}, .Data = first + 2 * s + 1});
            TQuad quad{.X = 0,
                       .Y = 0,
                       .Half = 25,
                       .Color = TNifColor{r / 255.0f, gr / 255.0f, b / 255.0f, 1}};
            if (lit)
                quad.Normal = TNifVec3{0, 0, 1};
            else
                unlit.push_back({gx + sx, gy + sy, r, gr, b});
            w.TriShapeData(QuadData(quad));
        }
    }
    w.EndOfFile();
    auto model = ReadModel(w);
    const QImage image = DrawRoot(*model);
    int wrong = 0;
    for (const TExpected& e : unlit) {
        const TScreenPoint p = ProjectFromHome(e.X, e.Y, 0);
        const QColor pixel = image.pixelColor(static_cast<int>(p.X), static_cast<int>(p.Y));
        if (!Near(pixel, e.R, e.G, e.B))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "of " << unlit.size() << " unlit squares";
    EXPECT_TRUE(Host->Log.empty());
}

TEST_F(RenderTest, NodeRotationsTurnTheirChildrenOnlyWhenAskedFor) {
    // The root is turned 90 degrees about Z (rows in file order); its quad lies along +X.
    TNifWriter w(2);
    w.Node({.Name = "Turned",
            .Translation = {-600, 600, 0},
            .Rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1},
            .Children = {1}});
    w.TriShape({.Name = "quad", .Data = 2});
    w.TriShapeData(QuadData({.X = 500, .Y = 0, .Half = 100, .Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    ExpectSquare(DrawRoot(*model), 255, 255, 0, -200, 500, 0, 700);
    Host->Renderer.ApplyRotations(true);
    ExpectSquare(DrawRoot(*model), 255, 255, 0, -700, 1000, -500, 1200); // +X turned to +Y
}

TEST_F(RenderTest, FramedModelFarFromTheOriginFillsTheView) {
    TNifWriter w(2);
    w.Node({.Name = "Far", .Translation = {50000, 50000, 0}, .Children = {1}});
    w.TriShape({.Name = "quad", .Data = 2});
    w.TriShapeData(QuadData({.X = 0, .Y = 0, .Half = 30, .Color = TNifColor{1, 1, 0, 1}}));
    w.EndOfFile();
    auto model = ReadModel(w);
    EXPECT_EQ(BoundsOf(DrawRoot(*model), 255, 255, 0).Count, 0) << "out of the home view";
    Host->Camera.Frame(SelectionBounds(model->Items(0), false),
                       double(TRenderHost::Width) / TRenderHost::Height);
    const TPixelBounds bounds = BoundsOf(DrawRoot(*model), 255, 255, 0);
    // The square's diagonal spans the view's height, so its side is about 0.7 of it.
    EXPECT_GT(bounds.Bottom - bounds.Top, 0.6 * TRenderHost::Height);
    EXPECT_LE(bounds.Bottom - bounds.Top, TRenderHost::Height);
    EXPECT_NEAR((bounds.Left + bounds.Right) / 2.0, TRenderHost::Width / 2.0, 2);
}
