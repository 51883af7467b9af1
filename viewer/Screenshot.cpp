#include "Screenshot.h"

#include "glWindow.h"
#include "MainWindow.h"
#include "PngFile.h"
#include "SpinEdit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the event loop for a moment, so that what the window system sends meanwhile arrives.
void RunEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Until the GL view can be drawn on, or a few seconds have passed.
void WaitForExposedView(TForm1& form) {
    QDeadlineTimer deadline(5000);
    do {
        RunEventsFor(20);
        const QWindow* surface = form.glwView ? form.glwView->Surface() : nullptr;
        if (surface && surface->isExposed() && form.windowHandle() &&
            form.windowHandle()->isExposed())
            return;
    } while (!deadline.hasExpired());
}

// The view's frame, once it can be drawn. Under Wayland the view counts as hidden for a moment
// whenever the compositor has not confirmed its last frame in time, as a loaded machine's may
// not while a large model loads; the grab waits for the view to be shown again, a few seconds
// at most. Null when it never is.
QImage GrabViewFrame(TForm1& form) {
    QDeadlineTimer deadline(5000);
    QImage frame = form.glwView->GrabFrame();
    while (frame.isNull() && !deadline.hasExpired()) {
        RunEventsFor(20);
        frame = form.glwView->GrabFrame();
    }
    return frame;
}

} // namespace

void StartWith(TForm1& form, const TCommandLine& commandLine) {
    form.UserTextureRoots = commandLine.TextureRoots;
    if (commandLine.Path) {
        if (commandLine.Number)
            form.edtNum->SetValueSilently(*commandLine.Number);
        form.edtFile->SetPath(*commandLine.Path);
        form.edtFileKeyPress(Qt::Key_Return);
    } else if (commandLine.Number) {
        form.edtNum->SetValueSilently(*commandLine.Number);
        form.edtNumChange();
    }
}

int TakeScreenshot(TForm1& form, const TCommandLine& commandLine) {
    std::vector<std::string> errors;
    form.ShowError = [&errors](const std::string& text) { errors.push_back(text); };
    form.show();
    WaitForExposedView(form);
    StartWith(form, commandLine);
    if (commandLine.Frame && errors.empty())
        form.RunCommand([&form] { form.FrameSelectionOrModel(); });
    QImage image;
    if (errors.empty()) {
        const QImage frame = GrabViewFrame(form);
        QCoreApplication::processEvents(); // a paint error is reported after the paint
        image = form.grab().toImage();
        if (frame.isNull()) {
            errors.push_back("The view could not be drawn");
        } else {
            QImage placed = frame;
            placed.setDevicePixelRatio(image.devicePixelRatio());
            QPainter painter(&image);
            painter.drawImage(QPointF(form.glwView->mapTo(&form, QPoint(0, 0))), placed);
        }
        try {
            WritePngFile(image, *commandLine.ScreenshotFile);
        } catch (const std::exception& error) {
            errors.push_back(error.what());
        }
    }
    for (const std::string& error : errors)
        std::fprintf(stderr, "nifview: %s\n", error.c_str());
    return errors.empty() ? 0 : 1;
}
