// The window's mends and comforts: a click beside the tree's items, one error box for a number
// out of range, Enter and Home with modifiers, captions shown in full, the file in the caption,
// dropped files and the Browse folder.
#include "FormFixture.h"

#include "glWindow.h"
#include "InspectorWindow.h"
#include "NIFFile.h"
#include "SpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>

TEST_F(TFormTest, ClickBesideTheTreesItemsKeepsTheSelection) {
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.Node({.Name = "visible"});
    writer.EndOfFile();
    ShowAndExpose();
    EnterPath(WriteFile("switch.nif", writer.Bytes()));
    ASSERT_NE(Form->SelectedObject(), nullptr);
    const TNIFNode* selected = Form->SelectedObject();
    QWidget* viewport = Form->tvwNIF->viewport();
    const QPoint below(10, viewport->height() - 5); // far below the two shown items
    ASSERT_EQ(Form->tvwNIF->itemAt(below), nullptr);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
    EXPECT_EQ(Form->SelectedObject(), selected);
    // A click on an item still selects it.
    QTreeWidgetItem* root = Form->tvwNIF->topLevelItem(0);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, Form->tvwNIF->visualItemRect(root).center());
    EXPECT_EQ(TForm1::ItemObject(Form->tvwNIF->selectedItems().value(0)), Form->Model->Root());
}

TEST_F(TFormTest, NumberOutOfRangeGivesOneErrorWhileAnotherWindowHasTheFocus) {
    Form->Template = PathOf("town%d.npk"); // missing: each load names the number it used
    Form->edtNum->Edit()->setText("299");
    ASSERT_EQ(Errors, std::vector<std::string>{"Cannot open file " + PathOf("town299.npk")});
    // The error box takes the focus: the range waits.
    QFocusEvent toMessageBox(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(Form->edtNum, &toMessageBox);
    EXPECT_EQ(Form->edtNum->Edit()->text(), "299");
    EXPECT_EQ(Errors.size(), 1u);
    // Moving on to another control of the window enforces it.
    QFocusEvent toAnotherControl(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Form->edtNum, &toAnotherControl);
    EXPECT_EQ(Form->edtNum->Edit()->text(), "31");
    EXPECT_EQ(Errors.back(), "Cannot open file " + PathOf("town31.npk"));
}

TEST_F(TFormTest, OnlyPlainEnterLoadsFromThePathBox) {
    Form->edtFile->setText(QString::fromStdString(PathOf("missing.nif")));
    const std::string error = "Cannot open file " + PathOf("missing.nif");
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Loads;
    };
    const Case cases[] = {{Qt::Key_Return, Qt::ControlModifier, false},
                          {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false},
                          {Qt::Key_Return, Qt::AltModifier, false},
                          {Qt::Key_Enter, Qt::KeypadModifier, true},
                          {Qt::Key_Return, Qt::NoModifier, true}};
    for (const Case& c : cases) {
        Errors.clear();
        QTest::keyClick(Form->edtFile, c.Key, c.Modifiers);
        EXPECT_EQ(Errors.size(), c.Loads ? 1u : 0u) << c.Key << " " << c.Modifiers;
    }
}

// In a text box Home, on the keypad too, is the text cursor's: the camera stays.
TEST_F(TFormTest, KeypadHomeInATextBoxLeavesTheCamera) {
    ShowAndExpose();
    ASSERT_TRUE(ActivateForm());
    for (QWidget* focus : std::initializer_list<QWidget*>{Form->edtFile, Form->edtNum}) {
        focus->setFocus();
        Form->Camera.CamX = 500;
        QTest::keyClick(focus, Qt::Key_Home, Qt::KeypadModifier);
        EXPECT_EQ(Form->Camera.CamX, 500) << focus->metaObject()->className();
    }
}

TEST_F(TFormTest, CheckBoxCaptionsShowInFull) {
    for (QCheckBox* box :
         {Form->chkCullFace, Form->chkTexture, Form->chkSmoothShade, Form->chkWireframe}) {
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
        EXPECT_LE(box->geometry().right(), TForm1::DesignWidth) << box->text().toStdString();
    }
}

TEST_F(TFormTest, DeepTreeLabelsScrollSidewaysInsteadOfEnding) {
    TNifWriter writer(2);
    for (uint32_t i = 0; i < 6; ++i)
        writer.Node(
            {.Name = "a rather long node name at level " + std::to_string(i), .Children = {i + 1}});
    writer.EndOfFile();
    ShowAndExpose();
    EnterPath(WriteFile("deep.nif", writer.Bytes()));
    Form->tvwNIF->expandAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->tvwNIF->textElideMode(), Qt::ElideNone);
    EXPECT_GT(Form->tvwNIF->header()->sectionSize(0), Form->tvwNIF->viewport()->width());
    EXPECT_TRUE(Form->tvwNIF->horizontalScrollBar()->isVisible());
}

// The column is measured from the rows on screen, so a wide label far down the tree must widen
// it once it is scrolled into view.
TEST_F(TFormTest, WideLabelFarDownWidensTheColumnWhenScrolledTo) {
    // 200 short rows, the wide one, 200 short rows: it is neither among the first nor among the
    // last rows on screen. (Names of one character are a quirk of the format.)
    TNifWriter writer(2);
    constexpr uint32_t Short = 200;
    std::vector<uint32_t> children;
    for (uint32_t i = 1; i <= 2 * Short + 1; ++i)
        children.push_back(i);
    writer.Node({.Name = "root", .Children = children});
    for (uint32_t i = 1; i <= 2 * Short + 1; ++i)
        writer.Node({.Name = i == Short + 1 ? std::string(120, 'w') : "short"});
    writer.EndOfFile();
    ShowAndExpose();
    EnterPath(WriteFile("wide.nif", writer.Bytes()));
    Form->tvwNIF->expandAll();
    QCoreApplication::processEvents();
    QScrollBar* sideways = Form->tvwNIF->horizontalScrollBar();
    ASSERT_EQ(sideways->maximum(), 0) << "the wide row must start off screen";
    Form->tvwNIF->scrollToItem(Form->tvwNIF->topLevelItem(0)->child(static_cast<int>(Short)));
    QCoreApplication::processEvents();
    EXPECT_GT(Form->tvwNIF->header()->sectionSize(0), Form->tvwNIF->viewport()->width());
    EXPECT_GT(sideways->maximum(), 0);
}

TEST_F(TFormTest, CaptionNamesTheFileLoaded) {
    EXPECT_EQ(Form->windowTitle(), "Form1");
    EnterPath(WriteFile("scene.nif", SingleNodeModel("scene")));
    EXPECT_EQ(Form->windowTitle(), "scene.nif - Form1");
    // A template names the archive it resolved to.
    WriteFile("town04.npk", ArchiveOf(SingleNodeModel("town")));
    Form->edtNum->SetValueSilently(4);
    EnterPath(PathOf("town%d.npk"));
    EXPECT_EQ(Form->windowTitle(), "town04.npk - Form1");
    // A path that cannot be opened changes nothing.
    EnterPath(PathOf("missing.nif"));
    EXPECT_EQ(Form->windowTitle(), "town04.npk - Form1");
}

TEST_F(TFormTest, DroppedFileLoadsAsIfChosen) {
    const std::string path = WriteFile("dropped.nif", SingleNodeModel("dropped"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.get(), &drop);
    EXPECT_EQ(Form->edtFile->text().toStdString(), path);
    EXPECT_EQ(TreeLines(), std::vector<std::string>{"TNiNode\"dropped\" (0 props)"});
    // Text is not a file.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton,
                              Qt::NoModifier);
    textEnter.ignore();
    QCoreApplication::sendEvent(Form.get(), &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
}

TEST_F(TFormTest, BrowseOpensInTheModelsFolderElseTheSamples) {
    EXPECT_EQ(Form->BrowseFolder(), std::filesystem::path(Form->Template).parent_path().string());
    EnterPath(WriteFile("scene.nif", SingleNodeModel("scene")));
    EXPECT_EQ(Form->BrowseFolder(), Folder.path().toStdString());
}

TEST_F(TFormTest, SmallestWindowKeepsEveryControlInside) {
    ShowAndExpose();
    Form->resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_GT(Form->width(), 400) << "the window stops at its minimum";
    const QRect inside = Form->rect();
    for (QWidget* control : Form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible())
            continue;
        EXPECT_TRUE(inside.contains(control->geometry()))
            << control->objectName().toStdString() << " at " << control->geometry().x() << ","
            << control->geometry().y() << " " << control->geometry().width() << "x"
            << control->geometry().height();
    }
    EXPECT_GE(Form->pnlRender->height(), TForm1::MinimumViewHeight);
    EXPECT_GE(Form->pnlRender->width(), Form->pnlRender->height()) << "a view, not a slit";
}

TEST_F(TFormTest, DoubleClickOpensPropertiesAndLeavesTheItemAsItWas) {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Children = {1}});
    writer.Node({.Name = "parent", .Children = {2}});
    writer.Node({.Name = "child"});
    writer.EndOfFile();
    ShowAndExpose();
    EnterPath(WriteFile("parent.nif", writer.Bytes()));
    QTreeWidgetItem* parent = Form->tvwNIF->topLevelItem(0)->child(0);
    ASSERT_FALSE(parent->isExpanded());
    QCoreApplication::processEvents(); // the tree lays its items out
    const QRect row = Form->tvwNIF->visualItemRect(parent);
    ASSERT_TRUE(row.isValid());
    // As a user clicks twice: the first click selects, the second press is the double click.
    QTest::mouseClick(Form->tvwNIF->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(Form->tvwNIF->viewport(), Qt::LeftButton, {}, row.center());
    // A widget's double click leaves the button down; the user lets it go.
    QTest::mouseRelease(Form->tvwNIF->viewport(), Qt::LeftButton, {}, row.center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(parent->isExpanded()) << "a double click does not open the item";
    auto* inspector = Form->findChild<TInspectorWindow*>("Inspector");
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(inspector->Object(), Form->Model->Items(1));
    inspector->close();
}

TEST_F(TFormTest, SaveViewProposesTheModelsNameAndLogsTheFile) {
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("town07.nif", SingleNodeModel("town")));
    QString proposed, folder;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        folder = dialog->directory().absolutePath();
        const auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        proposed = name ? name->text() : QString();
        // Typed without an extension.
        dialog->selectFile(QString::fromStdString(PathOf("shot")));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own accept
    });
    Form->atnSaveImageExecute();
    EXPECT_EQ(proposed, "town07.png");
    EXPECT_EQ(folder, Folder.path());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(PathOf("shot.png"))));
    EXPECT_NE(MemoText().find("Saved " + PathOf("shot.png")), std::string::npos) << MemoText();
    EXPECT_EQ(Errors, std::vector<std::string>{});
    EXPECT_EQ(TForm1::ImageFileName("a/b.jpeg"), "a/b.jpeg") << "a typed extension stays";
}
