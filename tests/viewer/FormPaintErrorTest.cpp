// An error in the middle of a paint (a mesh index past its vertices) is shown once, not at
// every tick, until the model or the selection changes.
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

TEST_F(TFormTest, PaintErrorIsReportedOnceUntilModelOrSelectionChanges) {
    ShowAndExpose();
    Form->Timer1->stop();
    const std::string path = WriteFile("broken.nif", BrokenMeshModel());
    EnterPath(path);
    ASSERT_EQ(Errors, std::vector<std::string>{});
    ASSERT_NE(Form->SelectedObject(), nullptr);

    const std::string message = "Vertex 5 out of bounds";
    const auto paint = [this](int times) {
        for (int i = 0; i < times; ++i) {
            Form->glwView->Paint();
            QCoreApplication::processEvents();
        }
    };
    paint(3);
    EXPECT_EQ(Errors, std::vector<std::string>{message});
    EXPECT_EQ(Occurrences(MemoText(), message), 1u);
    EXPECT_EQ(Form->lblCam->text(), "0.00,2000.00"); // the paint went on around the error

    // Another selection that reaches the same mesh: shown again, once.
    Form->tvwNIF->setCurrentItem(Form->tvwNIF->topLevelItem(0));
    paint(3);
    EXPECT_EQ(Errors, (std::vector<std::string>{message, message}));

    // The same model loaded again.
    EnterPath(path);
    paint(3);
    EXPECT_EQ(Errors, (std::vector<std::string>{message, message, message}));
    EXPECT_EQ(Occurrences(MemoText(), message), 3u);

    // Nothing selected: the placeholder draws without error.
    Form->tvwNIF->clearSelection();
    paint(2);
    EXPECT_EQ(Errors.size(), 3u);
}
