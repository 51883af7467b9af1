// The view's gestures beyond the arrow keys and the left drag: the wheel, a middle-button pan,
// F to frame, the context menu and its commands, on the real window.
#include "FormFixture.h"

#include "glWindow.h"
#include "InspectorWindow.h"
#include "NIFFile.h"
#include "TexturesWindow.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>

#include <iterator>

namespace {

std::string FarSquareModel() {
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.Node({.Name = "visible", .Translation = {20000, 0, 0}, .Children = {3}});
    writer.TriShape({.Name = "square", .Data = 4});
    writer.TriShapeData({.Vertices = {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}},
                         .Indices = {0, 1, 2, 0, 2, 3}});
    writer.EndOfFile();
    return writer.Bytes();
}

} // namespace

TEST_F(TFormTest, WheelAndMiddleDragMoveTheCamera) {
    ShowAndExpose();
    Form->Timer1->stop();
    QWindow* surface = Form->glwView->Surface();
    ASSERT_NE(surface, nullptr);
    const QPointF centre(surface->width() / 2.0, surface->height() / 2.0);
    QWheelEvent wheel(centre, surface->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(surface, &wheel);
    // Home looks at the origin from 2000: each notch a tenth of the way left.
    EXPECT_FLOAT_EQ(Form->Camera.CamZ, 2000 * 0.9f * 0.9f) << "two notches forwards";

    const float x = Form->Camera.CamX, y = Form->Camera.CamY;
    QTest::mousePress(surface, Qt::MiddleButton, {}, centre.toPoint());
    QTest::mouseMove(surface, centre.toPoint() + QPoint(40, 0));
    QTest::mouseRelease(surface, Qt::MiddleButton, {}, centre.toPoint() + QPoint(40, 0));
    EXPECT_LT(Form->Camera.CamX, x) << "the scene follows the mouse to the right";
    EXPECT_FLOAT_EQ(Form->Camera.CamY, y);
    EXPECT_FLOAT_EQ(Form->Camera.CamRotZ, 0) << "a middle drag does not turn";
}

TEST_F(TFormTest, FFramesTheSelectionWhileTheViewHasTheFocus) {
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("far.nif", FarSquareModel()));
    ASSERT_NE(Form->SelectedObject(), nullptr);
    ASSERT_TRUE(ActivateForm());
    // Typed into the path box, F is a letter.
    Form->edtFile->setFocus();
    QTest::keyClick(Form->edtFile, Qt::Key_F);
    EXPECT_EQ(Form->Camera.CamX, 0);
    Form->glwView->setFocus();
    QTest::keyClick(Form->glwView, Qt::Key_F);
    EXPECT_NEAR(Form->Camera.CamX, 20000, 1);
    EXPECT_LT(Form->Camera.CamZ, 1000) << "close enough for 80 units to fill the view";
}

TEST_F(TFormTest, RightClickOpensTheViewsMenu) {
    ShowAndExpose();
    Form->Timer1->stop();
    QWindow* surface = Form->glwView->Surface();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = Form->mnuView->isVisible();
        Form->mnuView->close();
    });
    QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(20, 20));
    QTest::qWait(50);
    EXPECT_TRUE(shown);
    QStringList texts;
    for (QAction* action : Form->mnuView->actions())
        if (!action->isSeparator())
            texts << action->text();
    for (const char* item :
         {"Frame selection", "Reset camera", "Apply node rotations", "Save view as image…"})
        EXPECT_TRUE(texts.contains(item)) << item;
    EXPECT_FALSE(Form->atnApplyRotations->isChecked()) << "rotations are off at start";
}

TEST_F(TFormTest, ViewTooltipNamesTheKeysAndGestures) {
    const QString help = Form->glwView->toolTip();
    for (const char* part :
         {"Up/Down", "Page Up", "Home", "F:", "Left drag", "middle drag", "wheel", "Right click"})
        EXPECT_TRUE(help.contains(part)) << part;
}

TEST_F(TFormTest, SaveViewWritesThePictureOfTheView) {
    ShowAndExpose();
    Form->Timer1->stop();
    const QString file = QString::fromStdString(PathOf("view.png"));
    Form->SaveViewImage(file);
    const QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(Form->glwView->ClientWidth(), Form->glwView->ClientHeight()));
    EXPECT_THROW(Form->SaveViewImage(QString::fromStdString(PathOf("no/such/folder/x.png"))),
                 std::exception);
}

TEST_F(TFormTest, ExportWritesTheSelectionAndLogsTheSummary) {
    EnterPath(WriteFile("far.nif", FarSquareModel()));
    ASSERT_NE(Form->SelectedObject(), nullptr);
    const std::string file = PathOf("visible.glb");
    Form->ExportSelection(file);
    std::ifstream written(file, std::ios::binary);
    char magic[4] = {};
    written.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "glTF");
    // The pre-selected node and its shape, one mesh of two triangles, no texture.
    EXPECT_NE(MemoText().find("Exported " + file + ": 2 nodes, 1 meshes, 2 triangles, 0 textures"),
              std::string::npos)
        << MemoText();
    QStringList texts;
    for (QAction* action : Form->mnuView->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains("Export selection as glTF…"));
}

// The window's export writes what the view shows: node rotations only with "Apply node
// rotations" checked, as nif2gltf writes them only with --rotations.
TEST_F(TFormTest, ExportFollowsTheApplyNodeRotationsOption) {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Children = {1}});
    writer.Node({.Name = "turned", .Rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1}, .Children = {2}});
    writer.TriShape({.Name = "tri", .Data = 3});
    writer.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    writer.EndOfFile();
    EnterPath(WriteFile("turned.nif", writer.Bytes()));
    Form->tvwNIF->setCurrentItem(Form->tvwNIF->topLevelItem(0));
    ASSERT_NE(Form->SelectedObject(), nullptr);
    const auto exported = [this](bool rotations) {
        Form->atnApplyRotations->setChecked(rotations);
        const std::string file = PathOf(rotations ? "on.glb" : "off.glb");
        Form->ExportSelection(file);
        std::ifstream written(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(written), {});
    };
    EXPECT_EQ(exported(false).find("\"rotation\""), std::string::npos);
    EXPECT_NE(exported(true).find("\"rotation\""), std::string::npos);
}

TEST_F(TFormTest, InspectorAndTexturesWindowOpenFromTheWindow) {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Children = {1}});
    writer.TriShape({.Name = "wall", .Properties = {2}, .Data = 3});
    writer.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 4}}});
    writer.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    writer.Image({.FileName = "missing.tga"});
    writer.EndOfFile();
    EnterPath(WriteFile("wall.nif", writer.Bytes()));
    QTreeWidgetItem* shape = Form->tvwNIF->topLevelItem(0)->child(0);
    Form->tvwNIF->setCurrentItem(shape);
    emit Form->tvwNIF->itemDoubleClicked(shape, 0);
    auto* inspector = Form->findChild<TInspectorWindow*>("Inspector");
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(inspector->Object(), Form->Model->Items(1));
    // It follows the selection.
    Form->tvwNIF->setCurrentItem(Form->tvwNIF->topLevelItem(0));
    EXPECT_EQ(inspector->Object(), Form->Model->Items(0));

    Form->atnTexturesExecute();
    auto* textures = Form->findChild<TTexturesWindow*>();
    ASSERT_NE(textures, nullptr);
    ASSERT_EQ(textures->tvwTextures->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = textures->tvwTextures->topLevelItem(0);
    EXPECT_EQ(row->text(0), "4");
    EXPECT_EQ(row->text(1), "missing.tga");
    EXPECT_EQ(row->text(2).toStdString(), PathOf("missing.tga"));
    EXPECT_EQ(row->text(3), "not found");
    EXPECT_EQ(row->text(4).toStdString(),
              "tried " + PathOf("missing.tga") + "; " + PathOf("textures/missing.tga"));
    // A new load leaves the inspector no object of the old model; nothing is selected now.
    EnterPath(WriteFile("single.nif", SingleNodeModel("single")));
    EXPECT_EQ(inspector->Object(), nullptr);
}

namespace {

// A town of one house: a green ground 4000 units wide, a yellow roof 600 units above it.
std::string HouseModel() {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Children = {1}});
    writer.Node({.Name = "collisionswitch", .Children = {2}});
    writer.Node({.Name = "visible", .Children = {3, 5}});
    writer.TriShape({.Name = "ground", .Data = 4});
    const TNifColor green{0, 1, 0, 1}, yellow{1, 1, 0, 1};
    writer.TriShapeData(
        {.Vertices = {{-2000, -2000, 0}, {2000, -2000, 0}, {2000, 2000, 0}, {-2000, 2000, 0}},
         .Colors = {green, green, green, green},
         .Indices = {0, 1, 2, 0, 2, 3}});
    writer.TriShape({.Name = "roof", .Data = 6});
    writer.TriShapeData(
        {.Vertices = {{-300, -300, 600}, {300, -300, 600}, {300, 300, 600}, {-300, 300, 600}},
         .Colors = {yellow, yellow, yellow, yellow},
         .Indices = {0, 1, 2, 0, 2, 3}});
    writer.EndOfFile();
    return writer.Bytes();
}

bool IsColour(const QColor& pixel, int r, int g, int b) {
    return std::abs(pixel.red() - r) <= 10 && std::abs(pixel.green() - g) <= 10 &&
           std::abs(pixel.blue() - b) <= 10;
}

} // namespace

// F, then the wheel down to the roof: the roof stays at the view's centre, and the axes with it.
TEST_F(TFormTest, WheelingInAfterFramingNeverCutsTheModel) {
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("house.nif", HouseModel()));
    ASSERT_NE(Form->SelectedObject(), nullptr);
    Form->FrameSelection();
    QWindow* surface = Form->glwView->Surface();
    const QPointF centre(surface->width() / 2.0, surface->height() / 2.0);
    for (int notch = 0; notch < 200 && Form->Camera.CamZ - 600 >= 260; ++notch) {
        QWheelEvent wheel(centre, surface->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(surface, &wheel);
    }
    ASSERT_LT(Form->Camera.CamZ - 600, 260) << "the camera is just above the roof";
    ASSERT_GT(Form->Camera.CamZ - 600, 150) << "and not in it";
    Form->glwView->Paint();
    const QImage frame = Form->glwView->GrabFrame();
    ASSERT_FALSE(frame.isNull());
    const QPoint middle(frame.width() / 2, frame.height() / 2);
    // Below and left of the centre, where no axis runs, the roof.
    const QColor roof = frame.pixelColor(middle + QPoint(-20, 20));
    EXPECT_TRUE(IsColour(roof, 255, 255, 0)) << roof.name().toStdString();
    // The X axis runs to the right of the centre, in red.
    const QColor axis = frame.pixelColor(middle + QPoint(30, 0));
    EXPECT_TRUE(IsColour(axis, 255, 0, 0)) << axis.name().toStdString();
    // Home goes back to the default range: the camera, 2000 units up, sees the ground again.
    Form->atnHomeCamera->trigger();
    EXPECT_EQ(Form->Camera.Near, TCamera::DefaultNear);
    EXPECT_FALSE(Form->Camera.DepthFollows);
}

// An open Textures window follows every load, and empties when a load fails after the old
// model went.
TEST_F(TFormTest, OpenTexturesWindowFollowsTheModel) {
    const auto modelWithImages = [](std::vector<std::string> names) {
        TNifWriter writer(2);
        writer.Node({.Name = "Scene"});
        for (const std::string& name : names)
            writer.Image({.FileName = name});
        writer.EndOfFile();
        return writer.Bytes();
    };
    EnterPath(WriteFile("one.nif", modelWithImages({"first.tga"})));
    Form->atnTexturesExecute();
    auto* textures = Form->findChild<TTexturesWindow*>();
    ASSERT_NE(textures, nullptr);
    ASSERT_EQ(textures->tvwTextures->topLevelItemCount(), 1);

    EnterPath(WriteFile("two.nif", modelWithImages({"second.tga", "third.tga"})));
    ASSERT_EQ(textures->tvwTextures->topLevelItemCount(), 2);
    EXPECT_EQ(textures->tvwTextures->topLevelItem(0)->text(1), "second.tga");
    EXPECT_EQ(textures->tvwTextures->topLevelItem(1)->text(1), "third.tga");

    // Read, but its first object is no node: the load fails after the old model went.
    TNifWriter notNode(2);
    notNode.MaterialProperty({.Name = "first"});
    notNode.EndOfFile();
    EnterPath(WriteFile("notnode.nif", notNode.Bytes()));
    EXPECT_EQ(Errors, std::vector<std::string>{"Invalid class typecast"});
    EXPECT_EQ(textures->tvwTextures->topLevelItemCount(), 0);
    textures->close();
}
