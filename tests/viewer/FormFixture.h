// The main window under test: a real TForm1 whose error report records the texts instead of
// showing a message box, and model files written into a temporary folder.
#pragma once

#include "MainWindow.h"
#include "MpkWriter.h"
#include "NifWriter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Counts exposures of child windows (the GL view is the only one). Each begins a frame of the
// view, and other programs' windows on the display cause them whenever they are mapped, moved
// or closed over this one: a test that counts frames allows one more per exposure.
class TExposureCounter : public QObject {
  public:
    int Count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TFormTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        Form = std::make_unique<TForm1>();
        Form->ShowError = [this](const std::string& text) { Errors.push_back(text); };
        qApp->installEventFilter(&Exposures);
    }
    void TearDown() override {
        qApp->removeEventFilter(&Exposures);
        Form.reset();
    }

    // A path inside the temporary folder.
    std::string PathOf(const std::string& name) const {
        return Folder.path().toStdString() + "/" + name;
    }
    // Writes the bytes to the named file of the temporary folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

    // Types the text into the path box and presses Enter there.
    void EnterPath(const std::string& text) {
        Form->edtFile->setText(QString::fromStdString(text));
        Form->edtFileKeyPress(Qt::Key_Return);
    }

    // The tree's items, depth-first, each label indented by two blanks per level.
    std::vector<std::string> TreeLines() const;
    std::string MemoText() const;
    // Shows the window and waits until the GL view can be drawn on.
    void ShowAndExpose();
    // Makes the window the active one through the window system, as a user's click would.
    bool ActivateForm();

    QTemporaryDir Folder;
    TExposureCounter Exposures;
    std::unique_ptr<TForm1> Form;
    std::vector<std::string> Errors;
};

// A layout-2 model: a root node with the given name and no children.
std::string SingleNodeModel(const std::string& rootName);

// The shape data of a green square, 1000 units wide and 500 to 1500 up, in front of the
// camera's home position.
void WriteGreenSquareData(TNifWriter& writer);
