// The real window on a model with a damaged mesh between good ones: the good ones are in the tree
// and in the view, and the log says which block was skipped.
#include "FormFixture.h"

#include "glWindow.h"
#include "NIFFile.h"

#include <QImage>
#include <QTimer>

namespace {

bool IsGreen(QRgb pixel) {
    return qGreen(pixel) > 200 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}

// Two green quads side by side in front of the home camera, drawn by the shapes "left" and
// "right"; between their blocks a shape whose data claims 60,000 vertices it does not hold.
std::string ModelWithADamagedMesh(size_t& damagedOffset) {
    const TNifColor green{0, 1, 0, 1};
    const auto quad = [&](float x0, float x1) {
        return TNifTriShapeData{
            .Vertices = {{x0, 500, 0}, {x1, 500, 0}, {x1, 1500, 0}, {x0, 1500, 0}},
            .Colors = {green, green, green, green},
            .Indices = {0, 1, 2, 0, 2, 3}};
    };
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.Node({.Name = "visible", .Children = {3, 5, 7}});
    writer.TriShape({.Name = "left", .Data = 4});
    writer.TriShapeData(quad(-500, 0));
    writer.TriShape({.Name = "broken", .Data = 6});
    damagedOffset = writer.Size();
    TNifTriShapeData damaged = quad(-50, 50);
    damaged.VertexCount = 60000;
    writer.TriShapeData(damaged);
    writer.TriShape({.Name = "right", .Data = 8});
    writer.TriShapeData(quad(0, 500));
    writer.EndOfFile();
    return writer.Bytes();
}

} // namespace

TEST_F(TFormTest, DamagedMeshBetweenGoodOnesLeavesThemInTheTreeAndTheView) {
    size_t damagedOffset = 0;
    const std::string model = ModelWithADamagedMesh(damagedOffset);
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("damaged.nif", model));
    ASSERT_EQ(Errors, std::vector<std::string>{});
    EXPECT_NE(MemoText().find("NiTriShapeData (6)\n  Damaged NiTriShapeData block at offset (" +
                              std::to_string(damagedOffset) + "), skipped\nNiTriShape (7)"),
              std::string::npos)
        << MemoText();
    EXPECT_EQ(TreeLines(), (std::vector<std::string>{"TNiNode\"Scene\" (0 props)",
                                                     "  TNiNode\"collisionswitch\" (0 props)",
                                                     "    TNiNode\"visible\" (0 props)",
                                                     "      TNiTriShape\"left\" (0 props)",
                                                     "      TNiTriShape\"broken\" (0 props)",
                                                     "      TNiTriShape\"right\" (0 props)"}));
    ASSERT_NE(Form->SelectedObject(), nullptr);
    EXPECT_EQ(Form->SelectedObject()->ID, 2);

    const QImage frame = Form->glwView->GrabFrame();
    ASSERT_FALSE(frame.isNull());
    const QPoint middle = frame.rect().center();
    const int quarter = frame.width() / 8;
    EXPECT_TRUE(IsGreen(frame.pixel(middle.x() - quarter, middle.y())))
        << std::hex << frame.pixel(middle.x() - quarter, middle.y());
    EXPECT_TRUE(IsGreen(frame.pixel(middle.x() + quarter, middle.y())))
        << std::hex << frame.pixel(middle.x() + quarter, middle.y());
    EXPECT_EQ(Errors, std::vector<std::string>{});
}
