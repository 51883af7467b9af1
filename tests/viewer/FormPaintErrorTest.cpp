// A mesh with a triangle whose index reaches past its vertices: the window draws its other
// triangles at every paint with no error, and its log says once per load what was skipped, as
// the check, the thumbnailer and the export say it.
#include "FormFixture.h"

#include "glWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The switch rule pre-selects "visible", a shape whose third index reaches past its vertices.
std::string BrokenMeshModel() {
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.TriShape({.Name = "visible", .Data = 3});
    writer.TriShapeData({.Vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, .Indices = {0, 1, 5}});
    writer.EndOfFile();
    return writer.Bytes();
}

} // namespace

TEST_F(TFormTest, BadTrianglesAreSkippedAndLoggedOncePerLoad) {
    ShowAndExpose();
    Form->Timer1->stop();
    const std::string path = WriteFile("broken.nif", BrokenMeshModel());
    EnterPath(path);
    ASSERT_NE(Form->SelectedObject(), nullptr);

    const std::string message = "1 triangle skipped: an index past its mesh's vertices";
    const auto paint = [this](int times) {
        for (int i = 0; i < times; ++i) {
            Form->glwView->Paint();
            QCoreApplication::processEvents();
        }
    };
    paint(3);
    EXPECT_EQ(Errors, std::vector<std::string>{});
    EXPECT_EQ(Occurrences(MemoText(), message), 1u);
    EXPECT_EQ(Form->lblCam->text(), "0.00,2000.00");

    Form->tvwNIF->setCurrentItem(Form->tvwNIF->topLevelItem(0));
    paint(3);
    EnterPath(path);
    paint(3);
    EXPECT_EQ(Errors, std::vector<std::string>{});
    EXPECT_EQ(Occurrences(MemoText(), message), 2u);
}
