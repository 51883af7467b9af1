// The GL view driven the way a user drives it: real X pointer events (xdotool) on a display of
// the test's own with a window manager, a real drag started by a Qt drag source and dropped on
// the view's centre, and the view's tooltip after the mouse rests on it. The display is private
// so that moving the one pointer disturbs no other test; the window side runs in a child
// process of this executable on that display (RunRealInputChild).
#include "FormFixture.h"

#include "Application.h"
#include "GLEntryPoints.h"
#include "glWindow.h"
#include "PathBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <string>

namespace {

const char* const ChildFlag = "--real-input-child";
const char* const RealKeysChildFlag = "--real-keys-child";

// Starts a drag of one file as soon as the button goes down on it.
class TDragSource : public QWidget {
  public:
    explicit TDragSource(QString path) : FPath(std::move(path)) { setWindowTitle("drag source"); }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(FPath)});
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

  private:
    QString FPath;
};

// Runs xdotool with the arguments; returns once it has ended (10 s at most).
bool Xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// Lets the events run until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString Number(int value) {
    return QString::number(value);
}

int Fail(const char* what) {
    std::printf("failed: %s\n", what);
    std::fflush(stdout);
    return 2;
}

// Runs this executable as the child named by flag, on a display of its own with a window
// manager (the child starts once the manager did); output gets what it printed. False when it
// did not end within 120 s.
bool RunChildOnOwnDisplay(const char* flag, const QString& argument, std::string& output) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("WAYLAND_DISPLAY");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c",
                             "openbox --sm-disable >/dev/null 2>&1 & \"$0\" \"$@\"",
                             QCoreApplication::applicationFilePath(), flag, argument});
    const bool ended = child.waitForStarted(10000) && child.waitForFinished(120000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    output = QString::fromLocal8Bit(child.readAll()).toStdString();
    return ended;
}

} // namespace

// The child's side: prints one line per finding ("caption: ...", "tooltip: ..."), which the
// test checks.
int RunRealInputChild(int argc, char** argv) {
    TApplication app(argc, argv);
    gl::BindOpenGL();
    const QString path = QString::fromLocal8Bit(argv[argc - 1]);
    TForm1 form;
    form.ShowError = [](const std::string& text) { std::printf("error: %s\n", text.c_str()); };
    form.move(10, 10);
    form.show();
    TDragSource source(path);
    source.resize(120, 80);
    source.move(1000, 800);
    source.show();
    if (!QTest::qWaitForWindowExposed(&form) || !QTest::qWaitForWindowExposed(&source))
        return Fail("windows not exposed");
    // The window manager frames the windows once it runs.
    if (!WaitFor([&] { return form.frameGeometry() != form.geometry(); }, 20000))
        return Fail("no window manager");
    if (!WaitFor([&] { return form.glwView->Surface() && form.glwView->Surface()->isExposed(); },
                 10000))
        return Fail("view not exposed");
    QCoreApplication::processEvents();

    const QPoint from = source.mapToGlobal(source.rect().center());
    const QPoint to = form.glwView->mapToGlobal(form.glwView->rect().center());
    if (form.frameGeometry().contains(from))
        return Fail("drag source under the form");
    // The drag runs in a loop of its own while the button is down, so the whole gesture goes
    // to one xdotool run in the background, in steps a user's hand would make.
    QStringList gesture{"mousemove", "--sync", Number(from.x()), Number(from.y()),
                        "sleep",     "0.3",    "mousedown",      "1",
                        "sleep",     "0.5"};
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (to - from) * step / 8;
        gesture << "mousemove" << Number(at.x()) << Number(at.y()) << "sleep"
                << "0.2";
    }
    gesture << "sleep"
            << "0.5"
            << "mouseup"
            << "1";
    QProcess drag;
    drag.start("xdotool", gesture);
    const QString before = form.windowTitle();
    WaitFor([&] { return form.windowTitle() != before; }, 30000);
    drag.waitForFinished(10000);
    std::printf("caption: %s\n", form.windowTitle().toLocal8Bit().constData());
    std::fflush(stdout);

    // Rest on the view after a small motion, as a user reading the view would.
    QToolTip::hideText();
    if (!Xdotool({"mousemove", "--sync", Number(to.x() + 5), Number(to.y() + 5)}) ||
        !Xdotool({"mousemove", "--sync", Number(to.x() + 8), Number(to.y() + 6)}))
        return Fail("xdotool");
    WaitFor([&] { return QToolTip::isVisible(); }, 10000);
    std::printf("tooltip: %s\n",
                QToolTip::isVisible() ? QToolTip::text().toLocal8Bit().constData() : "(none)");
    std::fflush(stdout);
    return 0;
}

// Presses keys with xdotool in the window now active, and lets the window's events run.
bool PressKeys(const QStringList& keys) {
    if (!Xdotool(QStringList{"key", "--clearmodifiers", "--delay", "50"} + keys))
        return false;
    QTest::qWait(500); // a few of the camera's 100 ms polls
    return true;
}

// Gives the window the activation through the window manager, as a click on it would.
bool Activate(QWidget& window) {
    window.activateWindow();
    Xdotool({"windowactivate", "--sync", Number(int(window.winId()))});
    return WaitFor([&] { return QApplication::activeWindow() == &window; }, 10000);
}

// The keys' child: where the camera's keys reach the camera and where they must not.
int RunRealKeysChild(int argc, char** argv) {
    TApplication app(argc, argv);
    gl::BindOpenGL();
    TForm1 form;
    form.ShowError = [](const std::string& text) { std::printf("error: %s\n", text.c_str()); };
    form.move(10, 10);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) ||
        !WaitFor([&] { return form.frameGeometry() != form.geometry(); }, 20000))
        return Fail("no window manager");
    const auto report = [&](const char* what) {
        std::printf("%s: %s\n", what, form.Camera.Label().c_str());
        std::fflush(stdout);
    };
    // The Properties window, active, takes Down for itself.
    form.atnPropertiesExecute();
    QWidget* properties = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &form && widget->isWindow() && widget->isVisible())
            properties = widget;
    if (!properties || !Activate(*properties))
        return Fail("no Properties window");
    if (!PressKeys({"Down", "Down", "Down"}))
        return Fail("xdotool");
    report("after Down in Properties");
    properties->close();

    // The main window: Up in the view moves the camera, Home in the path box moves the cursor.
    if (!Activate(form))
        return Fail("main window not active");
    form.glwView->setFocus();
    if (!PressKeys({"Up"}))
        return Fail("xdotool");
    report("after Up in the view");
    form.edtFile->setFocus();
    form.edtFile->lineEdit()->setText("models/town01.npk");
    form.edtFile->lineEdit()->setCursorPosition(6);
    if (!PressKeys({"Home", "Right", "Left", "End"}))
        return Fail("xdotool");
    report("after Home in the path box");
    std::printf("cursor: %d\n", form.edtFile->lineEdit()->cursorPosition());
    std::fflush(stdout);
    return 0;
}

TEST(RealInput, CameraKeysMoveTheCameraOnlyFromTheMainWindowOutsideTextBoxes) {
    std::string output;
    ASSERT_TRUE(RunChildOnOwnDisplay(RealKeysChildFlag, "-", output)) << output;
    // The camera starts at 0, 1000, 2000; the label shows X and Z.
    EXPECT_NE(output.find("after Down in Properties: 0.00,2000.00\n"), std::string::npos) << output;
    EXPECT_NE(output.find("after Up in the view: 0.00,1900.00\n"), std::string::npos) << output;
    EXPECT_NE(output.find("after Home in the path box: 0.00,1900.00\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("cursor: 17\n"), std::string::npos) << "End reached the text's end\n"
                                                              << output;
    EXPECT_EQ(output.find("error:"), std::string::npos) << output;
}

TEST(RealInput, FileDroppedOnTheViewLoadsAndTheViewsTooltipShows) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("dropped.nif");
    {
        const std::string bytes = SingleNodeModel("dropped");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }
    std::string childOutput;
    ASSERT_TRUE(RunChildOnOwnDisplay(ChildFlag, path, childOutput)) << childOutput;
    const QString output = QString::fromStdString(childOutput);
    EXPECT_TRUE(output.contains("caption: dropped.nif - Form1\n")) << output.toStdString();
    TForm1 form;
    EXPECT_TRUE(output.contains("tooltip: " + form.glwView->toolTip() + "\n"))
        << output.toStdString();
    EXPECT_FALSE(output.contains("error:")) << output.toStdString();
}
