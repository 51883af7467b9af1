// The view aids in the real window, on the pixels the GL view draws: the standard views by their
// keys, the parallel projection framed like the perspective one, edges over shaded faces, the
// background colour and the selection's box, and their state kept in the settings.
#include "FormFixture.h"

#include "DdsWriter.h"
#include "glWindow.h"
#include "Renderer.h"
#include "Settings.h"
#include "ViewAids.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <string>

namespace {

struct TFace {
    const char* Name;
    TNifColor Colour;
    std::array<TNifVec3, 4> Corners; // counter-clockwise seen from outside
};

// A cube of side 1 about the origin, each face its own colour (none an axis's red, green or
// blue), unlit.
const TFace CubeFaces[] = {
    {"top",
     {1, 0, 0, 1},
     {{{-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {-.5f, .5f, .5f}}}},
    {"bottom",
     {0, 1, 1, 1},
     {{{-.5f, .5f, -.5f}, {.5f, .5f, -.5f}, {.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}}}},
    {"front",
     {0.5f, 0.5f, 1, 1},
     {{{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {-.5f, -.5f, .5f}}}},
    {"back",
     {1, 0, 1, 1},
     {{{.5f, .5f, -.5f}, {-.5f, .5f, -.5f}, {-.5f, .5f, .5f}, {.5f, .5f, .5f}}}},
    {"left",
     {1, 1, 0, 1},
     {{{-.5f, .5f, -.5f}, {-.5f, -.5f, -.5f}, {-.5f, -.5f, .5f}, {-.5f, .5f, .5f}}}},
    {"right",
     {0.5f, 0.25f, 0, 1},
     {{{.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {.5f, .5f, .5f}, {.5f, -.5f, .5f}}}},
};

TNifTriShapeData CubeData() {
    TNifTriShapeData data;
    for (const TFace& face : CubeFaces) {
        const auto first = static_cast<uint16_t>(data.Vertices.size());
        for (const TNifVec3& corner : face.Corners) {
            data.Vertices.push_back(corner);
            data.Colors.push_back(face.Colour);
        }
        for (const int k : {0, 1, 2, 0, 2, 3})
            data.Indices.push_back(static_cast<uint16_t>(first + k));
    }
    return data;
}

std::string CubeModel() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "cube", .Data = 2});
    w.TriShapeData(CubeData());
    w.EndOfFile();
    return w.Bytes();
}

QColor Colour(const TNifColor& c) {
    return QColor::fromRgbF(c.r, c.g, c.b);
}

bool Close(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The width and height of the pixels of one colour.
QSize Extent(const QImage& image, QColor colour) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Close(image.pixelColor(x, y), colour)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QSize() : QSize(right - left + 1, bottom - top + 1);
}

int CountOf(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += Close(image.pixelColor(x, y), colour);
    return count;
}

class FormViewAids : public TFormTest {
  protected:
    void SetUp() override {
        TFormTest::SetUp();
        ShowAndExpose();
        Form->Timer1->stop();
    }
    void LoadCube() {
        EnterPath(WriteFile("cube.nif", CubeModel()));
        ASSERT_EQ(Errors, std::vector<std::string>{});
        Form->SelectTreeItem(Form->tvwNIF->topLevelItem(0)->child(0));
    }
    QImage Frame() {
        Form->glwView->Paint();
        return Form->glwView->GrabFrame();
    }
    TViewAids& Aids() { return *Form->ViewAids(); }
};

// Keys 1 to 6 (main row or number pad) while the view has the focus: each view shows the face it
// names, framed.
TEST_F(FormViewAids, EachStandardViewShowsTheFaceItNames) {
    // The keys are window shortcuts, which need an active window: a headless compositor
    // activates none.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        GTEST_SKIP() << "no window activation on this platform";
    LoadCube();
    ASSERT_TRUE(ActivateForm());
    // Typed into the path box, a digit is a letter of the path.
    Form->edtFile->setFocus();
    const float turn = Form->Camera.CamRotX;
    QTest::keyClick(Form->edtFile, Qt::Key_3);
    EXPECT_EQ(Form->Camera.CamRotX, turn);
    Form->glwView->setFocus();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(CubeFaces[i].Name);
        const Qt::KeyboardModifiers pad = i % 2 ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(Form->glwView, static_cast<Qt::Key>(Qt::Key_1 + i), pad);
        const QImage image = Frame();
        const QColor face = Colour(CubeFaces[i].Colour);
        // Framed: the face fills most of the view's height, and no other face shows (beyond a
        // few pixels: the axes are drawn over the model).
        EXPECT_GT(Extent(image, face).height(), image.height() * 8 / 10);
        const int count = CountOf(image, face);
        for (const TFace& other : CubeFaces) {
            if (&other != &CubeFaces[i]) {
                EXPECT_LT(CountOf(image, Colour(other.Colour)) * 50, count) << other.Name;
            }
        }
    }
}

// F frames the selection in either projection to the same size, and the wheel zooms in both.
TEST_F(FormViewAids, ParallelProjectionFramesAsThePerspectiveOneAndZooms) {
    LoadCube();
    const QColor front = Colour(CubeFaces[2].Colour);
    Aids().atnStandardViews[2]->trigger();
    const QSize perspective = Extent(Frame(), front);
    ASSERT_TRUE(perspective.isValid());
    Aids().atnOrthographic->setChecked(true);
    Form->atnFrameSelection->trigger();
    const QSize parallel = Extent(Frame(), front);
    ASSERT_TRUE(parallel.isValid());
    EXPECT_GE(parallel.height(), 0.85 * perspective.height());
    EXPECT_LE(parallel.height(), perspective.height() / 0.85);
    EXPECT_GE(parallel.width(), 0.85 * perspective.width());
    Form->glwViewMouseWheel(Form->glwView, -3); // back: smaller
    const QSize out = Extent(Frame(), front);
    EXPECT_LT(out.height(), parallel.height() * 0.85);
    Form->glwViewMouseWheel(Form->glwView, 3); // forwards again: as framed
    EXPECT_NEAR(Extent(Frame(), front).height(), parallel.height(), 2);
    Aids().atnOrthographic->setChecked(false);
    Form->atnFrameSelection->trigger();
    EXPECT_EQ(Extent(Frame(), front), perspective);
}

// "Shaded with wireframe" shows the faces' colour and the edges' colour; the wireframe switch
// draws edges instead of faces (in the faces' own colours), and wins over it.
TEST_F(FormViewAids, ShadedWithWireframeShowsFacesAndEdges) {
    LoadCube();
    Aids().atnStandardViews[2]->trigger();
    const QColor front = Colour(CubeFaces[2].Colour);
    const QColor edge =
        QColor::fromRgbF(TSceneRenderer::EdgeColour[0], TSceneRenderer::EdgeColour[1],
                         TSceneRenderer::EdgeColour[2]);
    EXPECT_EQ(CountOf(Frame(), edge), 0);
    const int filled = CountOf(Frame(), front);
    Aids().atnShadedWireframe->setChecked(true);
    QImage image = Frame();
    EXPECT_GT(CountOf(image, front), filled * 9 / 10);
    EXPECT_GT(CountOf(image, edge), 100);
    Form->chkWireframe->setChecked(true);
    image = Frame();
    EXPECT_LT(CountOf(image, front), filled / 10);
    EXPECT_EQ(CountOf(image, edge), 0);
}

// The box is drawn around the selection while asked for, in its own colour.
TEST_F(FormViewAids, SelectionBoxShowsWhileAskedFor) {
    LoadCube();
    Aids().atnStandardViews[0]->trigger();
    const QColor box = QColor::fromRgbF(TSceneRenderer::BoxColour[0], TSceneRenderer::BoxColour[1],
                                        TSceneRenderer::BoxColour[2]);
    EXPECT_EQ(CountOf(Frame(), box), 0);
    Aids().atnSelectionBox->setChecked(true);
    const QImage image = Frame();
    const QSize extent = Extent(image, box);
    ASSERT_TRUE(extent.isValid());
    // Around the top face, which the framing makes most of the view's height.
    EXPECT_GT(extent.height(), image.height() * 8 / 10);
}

// Every aid comes back from the settings file, the background colour in the picture.
TEST_F(FormViewAids, KeptInTheSettings) {
    LoadCube();
    const std::string path = PathOf("settings.json");
    TSettings settings;
    settings.ViewAids = {.Orthographic = true,
                         .ShadedWireframe = true,
                         .SelectionBox = true,
                         .Background = "#c08040",
                         .LevelsOfDetail = "level 2"};
    TSettingsFile(path).Write(settings);
    Form->ReadSettings(TSettingsFile(path));
    EXPECT_TRUE(Aids().atnOrthographic->isChecked());
    EXPECT_TRUE(Aids().atnShadedWireframe->isChecked());
    EXPECT_TRUE(Aids().atnSelectionBox->isChecked());
    EXPECT_TRUE(Aids().atnLODLevels[1]->isChecked());
    const QImage image = Frame();
    EXPECT_TRUE(Close(image.pixelColor(2, 2), QColor(0xc0, 0x80, 0x40)))
        << image.pixelColor(2, 2).name().toStdString();

    const std::string written = PathOf("written.json");
    Aids().atnOrthographic->setChecked(false);
    Aids().atnLODDistance->trigger();
    Form->WriteSettings(TSettingsFile(written));
    const TSettings back = TSettingsFile(written).Read(nullptr);
    EXPECT_FALSE(back.ViewAids.Orthographic);
    EXPECT_TRUE(back.ViewAids.ShadedWireframe);
    EXPECT_EQ(back.ViewAids.Background, "#c08040");
    EXPECT_EQ(back.ViewAids.LevelsOfDetail, "distance");
}

// The levels-of-detail choice reaches the picture: "only level 2" of a node whose children
// stand side by side leaves the other two out.
TEST_F(FormViewAids, LevelsOfDetailChoiceReachesThePicture) {
    TNifWriter w(2);
    w.LODNode({.Name = "lod",
               .Children = {1, 2, 3},
               .LODRanges = {{0, 1000}, {1000, 3000}, {3000, 20000}}});
    for (int i = 0; i < 3; ++i)
        w.TriShape({.Name = "level" + std::to_string(i), .Data = static_cast<int32_t>(4 + i)});
    // Not the axes' colours, which the view draws too.
    const TNifColor colours[] = {{1, 0.5f, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        const float x = 300.0f * (i - 1);
        w.TriShapeData({.Vertices = {{x - 100, 900, 0},
                                     {x + 100, 900, 0},
                                     {x + 100, 1100, 0},
                                     {x - 100, 1100, 0}},
                        .Colors = std::vector<TNifColor>(4, colours[i]),
                        .Indices = {0, 1, 2, 0, 2, 3}});
    }
    w.EndOfFile();
    EnterPath(WriteFile("lod.nif", w.Bytes()));
    ASSERT_EQ(Errors, std::vector<std::string>{});
    Form->SelectTreeItem(Form->tvwNIF->topLevelItem(0));
    const auto shown = [this, &colours] {
        const QImage image = Frame();
        std::vector<int> levels;
        for (int i = 0; i < 3; ++i)
            if (CountOf(image, Colour(colours[i])) > 0)
                levels.push_back(i);
        return levels;
    };
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
    Aids().atnLODLevels[1]->trigger();
    EXPECT_EQ(shown(), (std::vector<int>{1}));
    Aids().atnLODAll->trigger();
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
}

// The status bar counts what the selection holds as nifdump --json describes the same file: its
// shapes, their triangles (a third of the indices) and vertices, and the textures found and
// missing. Blocks: 0 the root, 1 and 2 shapes (the cube's data 3, a square's 4), 5 and 6
// texturing properties naming 7 (found) and 8 (missing).
TEST_F(FormViewAids, StatusBarCountsMatchNifdump) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2}});
    w.TriShape({.Name = "cube", .Properties = {5}, .Data = 3});
    w.TriShape({.Name = "square", .Properties = {6}, .Data = 4});
    w.TriShapeData(CubeData());
    WriteGreenSquareData(w);
    w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 7}}});
    w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 8}}});
    w.Image({.FileName = "found.dds"});
    w.Image({.FileName = "missing.dds"});
    w.EndOfFile();
    WriteBytesToFile(PathOf("found.dds"), BuildSolidDds({}, {200, 100, 50, 255}));
    const std::string path = WriteFile("counted.nif", w.Bytes());
    EnterPath(path);
    ASSERT_EQ(Errors, std::vector<std::string>{});
    Form->SelectTreeItem(Form->tvwNIF->topLevelItem(0));
    Frame();

    QProcess dump;
    dump.start(NIFDUMP_EXECUTABLE, {"--json", QString::fromStdString(path)});
    ASSERT_TRUE(dump.waitForFinished(30000));
    const QJsonObject json = QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
    int64_t shapes = 0, triangles = 0, vertices = 0, found = 0, missing = 0;
    for (const QJsonValue& block : json["blocks"].toArray()) {
        const QJsonObject object = block.toObject();
        shapes += object["class"].toString() == "TNiTriShape";
        if (object["class"].toString() == "TNiTriShapeData") {
            triangles += object["fields"].toObject()["IndexCount"].toInt() / 3;
            vertices += object["fields"].toObject()["VertexCount"].toInt();
        }
    }
    for (const QJsonValue& texture : json["textures"].toArray())
        ++(texture.toObject()["loaded"].toBool() ? found : missing);
    ASSERT_EQ(shapes, 2);
    EXPECT_EQ(triangles, 14);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(missing, 1);
    const std::string expected = "2 shapes, " + std::to_string(triangles) + " triangles, " +
                                 std::to_string(vertices) + " vertices; textures " +
                                 std::to_string(found) + " found / " + std::to_string(missing) +
                                 " missing; camera ";
    EXPECT_EQ(Form->lblStatus->text().toStdString().substr(0, expected.size()), expected);
    // The shape alone: its own counts.
    Form->SelectTreeItem(Form->tvwNIF->topLevelItem(0)->child(1));
    Frame();
    const std::string alone = Form->lblStatus->text().toStdString();
    EXPECT_EQ(alone.rfind("1 shapes, 2 triangles, 4 vertices; textures 0 found / 1 missing", 0), 0u)
        << alone;
}

} // namespace
