// The main window's make-up: controls, places, settings, anchors, tab order and the wiring of
// the controls that need no model.
#include "FormFixture.h"

#include "DataFolder.h"
#include "GLEntryPoints.h"
#include "glWindow.h"
#include "NIFFile.h"
#include "SpinEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>

namespace {

struct TPlace {
    const char* Name;
    QRect Rect;
};

QWidget* ControlNamed(TForm1& form, const std::string& name) {
    const std::pair<const char*, QWidget*> controls[] = {
        {"Button1", form.Button1},           {"edtNum", form.edtNum},
        {"edtFile", form.edtFile},           {"Button2", form.Button2},
        {"chkCullFace", form.chkCullFace},   {"chkTexture", form.chkTexture},
        {"lblStatus", form.lblStatus},       {"chkSmoothShade", form.chkSmoothShade},
        {"chkWireframe", form.chkWireframe}, {"tvwNIF", form.tvwNIF},
        {"pnlRender", form.pnlRender},       {"Memo1", form.Memo1},
    };
    for (const auto& [controlName, control] : controls)
        if (name == controlName)
            return control;
    return nullptr;
}

} // namespace

TEST_F(TFormTest, ControlsSitAtTheirPlaces) {
    const TPlace places[] = {
        {"Button1", {8, 8, 75, 25}},          {"edtNum", {96, 8, 69, 22}},
        {"edtFile", {172, 4, 241, 21}},       {"Button2", {420, 4, 75, 25}},
        {"chkCullFace", {512, 4, 97, 17}},    {"chkTexture", {512, 24, 97, 17}},
        {"chkSmoothShade", {620, 4, 97, 17}}, {"chkWireframe", {620, 24, 97, 17}},
        {"tvwNIF", {4, 40, 245, 513}},        {"pnlRender", {256, 44, 519, 413}},
        {"Memo1", {252, 478, 523, 75}},       {"lblStatus", {256, 459, 519, 16}},
    };
    for (const TPlace& place : places) {
        QWidget* control = ControlNamed(*Form, place.Name);
        ASSERT_NE(control, nullptr) << place.Name;
        if (std::string(place.Name).rfind("chk", 0) == 0) {
            // Check boxes are as wide as their captions need, at least as designed.
            EXPECT_EQ(control->pos(), place.Rect.topLeft()) << place.Name;
            EXPECT_EQ(control->height(), place.Rect.height()) << place.Name;
            EXPECT_GE(control->width(), place.Rect.width()) << place.Name;
        } else {
            EXPECT_EQ(control->geometry(), place.Rect) << place.Name;
        }
        EXPECT_EQ(control->parentWidget(), Form.get()) << place.Name;
    }
    // The label is sized to its text.
    EXPECT_EQ(Form->lblCam->pos(), QPoint(172, 28));
    EXPECT_GE(Form->lblCam->width(), Form->lblCam->fontMetrics().horizontalAdvance("lblCam"));
}

TEST_F(TFormTest, ControlsCarryTheirNamesAsObjectNames) {
    EXPECT_EQ(Form->objectName(), "Form1");
    const std::pair<QObject*, const char*> controls[] = {
        {Form->Button1, "Button1"},
        {Form->edtNum, "edtNum"},
        {Form->edtFile, "edtFile"},
        {Form->lblCam, "lblCam"},
        {Form->Button2, "Button2"},
        {Form->chkCullFace, "chkCullFace"},
        {Form->chkTexture, "chkTexture"},
        {Form->chkSmoothShade, "chkSmoothShade"},
        {Form->chkWireframe, "chkWireframe"},
        {Form->tvwNIF, "tvwNIF"},
        {Form->pnlRender, "pnlRender"},
        {Form->Memo1, "Memo1"},
        {Form->Timer1, "Timer1"},
        {Form->OpenDialog, "OpenDialog"},
        {Form->atnHomeCamera, "atnHomeCamera"},
        {Form->glwView, "glwView"},
    };
    for (const auto& [control, name] : controls)
        EXPECT_EQ(Form->findChild<QObject*>(name), control) << name;
}

TEST_F(TFormTest, ControlsHaveTheirCaptionsAndInitialValues) {
    EXPECT_EQ(Form->windowTitle(), "Form1");
    EXPECT_EQ(Form->pos(), QPoint(222, 107));
    EXPECT_EQ(Form->size(), QSize(780, 554));
    EXPECT_EQ(Form->font().pixelSize(), 11);
    EXPECT_EQ(Form->font().styleHint(), QFont::SansSerif);

    EXPECT_EQ(Form->Button1->text(), "Button1");
    EXPECT_EQ(Form->Button2->text(), "Browse");
    EXPECT_EQ(Form->lblCam->text(), "lblCam");
    EXPECT_EQ(Form->edtNum->minimum(), 1);
    EXPECT_EQ(Form->edtNum->maximum(), 31);
    EXPECT_EQ(Form->edtNum->Value(), 1);
    EXPECT_EQ(Form->edtNum->Edit()->text(), "1");

    const std::string builtIn =
        DataFolderFor(QCoreApplication::applicationDirPath().toStdString()) + "/samples/town%d.npk";
    EXPECT_EQ(Form->Template, builtIn);
    EXPECT_EQ(Form->edtFile->text().toStdString(), builtIn);

    const std::pair<QCheckBox*, std::pair<const char*, bool>> boxes[] = {
        {Form->chkCullFace, {"chkCullFace", true}},
        {Form->chkTexture, {"chkTexture", true}},
        {Form->chkSmoothShade, {"chkSmoothShade", false}},
        {Form->chkWireframe, {"chkWireframe", false}},
    };
    for (const auto& [box, expected] : boxes) {
        EXPECT_EQ(box->text(), expected.first);
        EXPECT_EQ(box->isChecked(), expected.second) << expected.first;
    }
    // The commands say what they do.
    for (QWidget* control : std::initializer_list<QWidget*>{
             Form->Button1, Form->Button2, Form->edtNum, Form->edtFile, Form->chkCullFace,
             Form->chkTexture, Form->chkSmoothShade, Form->chkWireframe})
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->metaObject()->className();
}

TEST_F(TFormTest, PanesHaveTheirSettings) {
    EXPECT_TRUE(Form->tvwNIF->isHeaderHidden());
    EXPECT_EQ(Form->tvwNIF->indentation(), 19);
    EXPECT_EQ(Form->tvwNIF->topLevelItemCount(), 0);
    const QPalette palette = Form->tvwNIF->palette();
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
              palette.color(QPalette::Active, QPalette::Highlight));

    EXPECT_EQ(Form->pnlRender->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(Form->glwView->parentWidget(), Form->pnlRender);

    EXPECT_EQ(Form->Memo1->toPlainText(), "Memo1");
    EXPECT_TRUE(Form->Memo1->isReadOnly());
    EXPECT_EQ(Form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Form->Memo1->font().pixelSize(), 11);
    const QFontMetrics metrics(Form->Memo1->font());
    EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
}

TEST_F(TFormTest, NonVisualPartsHaveTheirSettings) {
    EXPECT_EQ(Form->Timer1->interval(), 100);
    EXPECT_TRUE(Form->Timer1->isActive());

    EXPECT_EQ(Form->OpenDialog->windowTitle(), "Browse for NIF/NPK...");
    EXPECT_EQ(Form->OpenDialog->nameFilters(),
              (QStringList{"NIF / NPK files (*.nif *.npk)", "NIF files (*.nif)",
                           "NPK files (*.npk)", "MPK files (*.mpk)", "All files (*)"}));
    EXPECT_EQ(Form->OpenDialog->selectedNameFilter(), "NIF / NPK files (*.nif *.npk)");
    EXPECT_EQ(Form->OpenDialog->defaultSuffix(), "nif");
    EXPECT_EQ(Form->OpenDialog->acceptMode(), QFileDialog::AcceptOpen);

    EXPECT_EQ(Form->atnHomeCamera->text(), "atnHomeCamera");
    EXPECT_EQ(Form->atnHomeCamera->shortcut(), QKeySequence(Qt::Key_Home));
    EXPECT_EQ(Form->atnHomeCamera->shortcutContext(), Qt::WindowShortcut);
    EXPECT_TRUE(Form->actions().contains(Form->atnHomeCamera));
}

TEST_F(TFormTest, StartUpConfiguresTheViewAndHomesTheCamera) {
    EXPECT_EQ(Form->glwView->ColorDepth(), c16bits);
    EXPECT_EQ(Form->glwView->ColorBitCount(), 16);
    EXPECT_EQ(Form->glwView->DepthBitCount(), 0); // never written
    EXPECT_FALSE(Form->glwView->DepthBufferEnabled());
    EXPECT_FALSE(Form->glwView->AutoMakeCurrent());
    EXPECT_EQ(Form->glwView->WindowFlags(), (TWindowOptions{wfDrawToWindow, wfSupportOpenGL,
                                                            wfGenericAccelerated, wfDoubleBuffer}));
    EXPECT_TRUE(Form->glwView->Initialized());
    EXPECT_NE(Form->glwView->Context(), nullptr);

    EXPECT_EQ(Form->Camera.CamX, 0);
    EXPECT_EQ(Form->Camera.CamY, 1000);
    EXPECT_EQ(Form->Camera.CamZ, 2000);
    EXPECT_EQ(Form->Camera.CamRotX, 0);
    EXPECT_EQ(Form->Camera.CamRotZ, 0);
    EXPECT_EQ(Form->Model, nullptr);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(TFormTest, TabOrderFollowsTheWindowDescription) {
    // The render panel comes between the tree and the number box but never takes the focus,
    // so Qt leaves it out of the chain.
    ASSERT_EQ(Form->pnlRender->focusPolicy(), Qt::NoFocus);
    const std::vector<QWidget*> expected = {
        Form->Button1,      Form->Memo1,     Form->tvwNIF,      Form->edtNum,
        Form->edtFile,      Form->Button2,   Form->chkCullFace, Form->chkSmoothShade,
        Form->chkWireframe, Form->chkTexture};
    // The focus chain also holds inner widgets (the spin box's text field, the view); the
    // listed controls must come in this order.
    std::vector<QWidget*> seen;
    QWidget* widget = Form->Button1;
    for (int steps = 0; steps < 1000; ++steps) {
        if (std::find(expected.begin(), expected.end(), widget) != expected.end() &&
            std::find(seen.begin(), seen.end(), widget) == seen.end())
            seen.push_back(widget);
        widget = widget->nextInFocusChain();
        if (widget == Form->Button1)
            break;
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(TFormTest, AnchoredControlsFollowTheWindowsEdges) {
    ShowAndExpose();
    Form->resize(880, 654);
    QCoreApplication::processEvents();
    ASSERT_EQ(Form->size(), QSize(880, 654));
    EXPECT_EQ(Form->tvwNIF->geometry(), QRect(4, 40, 245, 613));      // left, top, bottom
    EXPECT_EQ(Form->pnlRender->geometry(), QRect(256, 44, 619, 513)); // all four
    EXPECT_EQ(Form->Memo1->geometry(), QRect(252, 578, 623, 75));     // left, right, bottom
    EXPECT_EQ(Form->lblStatus->geometry(), QRect(256, 559, 619, 16)); // likewise
    EXPECT_EQ(Form->Button2->geometry(), QRect(420, 4, 75, 25));      // not anchored
    EXPECT_EQ(Form->glwView->geometry(), Form->pnlRender->rect());    // fills the panel

    // The view's resize handler follows with the viewport.
    Form->glwView->MakeCurrent();
    gl::GLint viewport[4] = {0, 0, 0, 0};
    gl::GetIntegerv(gl::GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], Form->glwView->ClientWidth());
    EXPECT_EQ(viewport[3], Form->glwView->ClientHeight());
    EXPECT_EQ(viewport[2], 619);

    // Smaller, though not below the width that keeps the check boxes inside.
    Form->resize(760, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->pnlRender->geometry(), QRect(256, 44, 499, 359));
    EXPECT_EQ(Form->Memo1->geometry(), QRect(252, 424, 503, 75));
    EXPECT_EQ(Form->lblStatus->geometry(), QRect(256, 405, 499, 16));
}

// The number box: free text while typing, the range enforced by the arrows and on leaving.
TEST_F(TFormTest, NumberBoxEnforcesItsRangeByArrowsAndOnLeaving) {
    Form->Template = PathOf("town%d.npk"); // missing: each change shows which number it used
    Form->edtNum->stepBy(1);
    EXPECT_EQ(Form->edtNum->Edit()->text(), "2");
    Form->edtNum->SetValueSilently(31);
    Form->edtNum->stepBy(1);
    EXPECT_EQ(Form->edtNum->Value(), 31);
    Form->edtNum->SetValueSilently(1);
    Form->edtNum->stepBy(-1);
    EXPECT_EQ(Form->edtNum->Value(), 1);
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.front(), "Cannot open file " + PathOf("town02.npk"));

    Errors.clear();
    Form->edtNum->Edit()->setText("50"); // typing is not limited
    EXPECT_EQ(Form->edtNum->Value(), 50);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Form->edtNum, &leave);
    EXPECT_EQ(Form->edtNum->Edit()->text(), "31");
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.back(), "Cannot open file " + PathOf("town31.npk"));

    // Text that is no number out of range stays as typed and counts as 1.
    Errors.clear();
    Form->edtNum->Edit()->setText("");
    EXPECT_EQ(Form->edtNum->Value(), 1);
    QCoreApplication::sendEvent(Form->edtNum, &leave);
    EXPECT_EQ(Form->edtNum->Edit()->text(), "");
}

TEST_F(TFormTest, NumberBoxAcceptsOnlyWhatASpinEditLetsTheUserType) {
    Form->edtNum->Edit()->selectAll();
    QTest::keyClicks(Form->edtNum->Edit(), "1a2");
    EXPECT_EQ(Form->edtNum->Edit()->text(), "12");
}

TEST_F(TFormTest, EnterInThePathBoxIsConsumedAndRunsTheLoad) {
    int returnPressed = 0;
    QObject::connect(Form->edtFile->lineEdit(), &QLineEdit::returnPressed,
                     [&] { ++returnPressed; });
    Form->edtFile->setText(QString::fromStdString(PathOf("missing.nif")));
    QTest::keyClick(Form->edtFile, Qt::Key_Return);
    EXPECT_EQ(returnPressed, 0);
    EXPECT_EQ(Errors, std::vector<std::string>{"Cannot open file " + PathOf("missing.nif")});
    EXPECT_EQ(Form->edtFile->text().toStdString(), PathOf("missing.nif"));

    QTest::keyClicks(Form->edtFile, "xy"); // other keys reach the box
    EXPECT_EQ(Form->edtFile->text().toStdString(), PathOf("missing.nif") + "xy");
    EXPECT_EQ(Errors.size(), 1u);
}

// Home resets the camera from the tree; in a text box it moves the text cursor instead.
TEST_F(TFormTest, HomeShortcutWorksOutsideTheTextBoxes) {
    // Home is a window shortcut, which needs an active window: a headless compositor activates
    // none.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        GTEST_SKIP() << "no window activation on this platform";
    ShowAndExpose();
    ASSERT_TRUE(ActivateForm());
    struct TCase {
        QWidget* Focus;
        bool Resets;
    };
    for (const TCase& c :
         {TCase{Form->edtFile, false}, TCase{Form->edtNum, false}, TCase{Form->tvwNIF, true}}) {
        c.Focus->setFocus();
        Form->Camera.CamX = 500;
        Form->Camera.CamRotZ = 7;
        QTest::keyClick(c.Focus, Qt::Key_Home);
        EXPECT_EQ(Form->Camera.CamX, c.Resets ? 0 : 500) << c.Focus->metaObject()->className();
        EXPECT_EQ(Form->Camera.CamRotZ, c.Resets ? 0 : 7) << c.Focus->metaObject()->className();
    }
    // A click in the view takes the focus away from the text boxes and the tree.
    Form->glwView->OnClick(Form->glwView);
    EXPECT_TRUE(Form->glwView->hasFocus());
}

TEST_F(TFormTest, CheckBoxesSwitchGLStateAtOnce) {
    Form->glwView->MakeCurrent();
    Form->chkCullFace->setChecked(false);
    EXPECT_EQ(gl::IsEnabled(gl::GL_CULL_FACE), gl::GL_FALSE);
    Form->chkCullFace->setChecked(true);
    EXPECT_EQ(gl::IsEnabled(gl::GL_CULL_FACE), gl::GL_TRUE);

    gl::GLint value = 0;
    Form->chkSmoothShade->setChecked(true);
    gl::GetIntegerv(gl::GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, gl::GLint(gl::GL_SMOOTH));
    Form->chkSmoothShade->setChecked(false);
    gl::GetIntegerv(gl::GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, gl::GLint(gl::GL_FLAT));

    gl::GLint modes[2] = {0, 0};
    Form->chkWireframe->setChecked(true);
    gl::GetIntegerv(gl::GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], gl::GLint(gl::GL_LINE));
    Form->chkWireframe->setChecked(false);
    gl::GetIntegerv(gl::GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], gl::GLint(gl::GL_FILL));
}

// The timer polls the keys; a paint follows when they moved the camera, and only then.
TEST_F(TFormTest, TimerPaintsTheViewWhenTheKeysMoveTheCamera) {
    ShowAndExpose();
    // Waits until a paint shows `until`, or any paint when it is empty.
    const auto waitFor = [this](int milliseconds, const QString& until = {}) {
        QDeadlineTimer deadline(milliseconds);
        const auto done = [&] {
            const QString text = Form->lblCam->text();
            return until.isEmpty() ? text != "none yet" : text == until;
        };
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // The paints of the first exposure (and its resizes) may run late on a loaded machine: the
    // view counts as quiet once no frame has begun for 300 ms and none is being drawn.
    QDeadlineTimer settle(5000);
    for (std::uint64_t frames = ~0ull; !settle.hasExpired();) {
        if (frames == Form->glwView->FrameCount() && !Form->glwView->FrameInProgress())
            break;
        frames = Form->glwView->FrameCount();
        QTest::qWait(300);
    }
    // Five ticks without a change begin no frame. A window mapped or moved by another test on
    // the shared display may expose this one meanwhile, and each exposure rightly begins one:
    // a stretch is watched again while it had exposures, and never holds more frames than them.
    for (int stretch = 0; stretch < 10; ++stretch) {
        Exposures.Count = 0;
        const std::uint64_t frames = Form->glwView->FrameCount();
        Form->lblCam->setText("none yet");
        QTest::qWait(500);
        EXPECT_LE(Form->glwView->FrameCount() - frames, std::uint64_t(Exposures.Count))
            << "frames begun by five ticks without a change";
        if (Exposures.Count == 0) {
            EXPECT_EQ(Form->lblCam->text(), "none yet") << "five ticks without a change paint";
            break;
        }
    }
    // A tap of Left between two ticks. Another test's window on the shared display may expose
    // this one and paint the old camera first: the tap's paint is the one waited for.
    Form->lblCam->setText("none yet");
    Form->Keys.KeyDown(Qt::Key_Left);
    Form->Keys.KeyUp(Qt::Key_Left);
    waitFor(2000, "-100.00,2000.00");
    EXPECT_EQ(Form->lblCam->text(), "-100.00,2000.00");
    EXPECT_GE(Form->lblCam->width(),
              Form->lblCam->fontMetrics().horizontalAdvance("-100.00,2000.00"));
}

TEST_F(TFormTest, ClickInTheTreeRepaintsAtOnce) {
    ShowAndExpose();
    Form->Timer1->stop();
    Form->lblCam->setText("before");
    QTest::mouseClick(Form->tvwNIF->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(Form->lblCam->text(), "0.00,2000.00");
}

TEST_F(TFormTest, DragOverTheViewTurnsTheCamera) {
    Form->glwView->OnMouseMove(Form->glwView, Qt::NoButton, 100, 100);
    Form->glwView->OnMouseMove(Form->glwView, Qt::LeftButton, 110, 105);
    EXPECT_FLOAT_EQ(Form->Camera.CamRotZ, -2);
    EXPECT_FLOAT_EQ(Form->Camera.CamRotX, -1);
}
