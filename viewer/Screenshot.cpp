#include "Screenshot.h"

#include "glWindow.h"
#include "MainWindow.h"
#include "SpinEdit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Until the GL view can be drawn on, or a few seconds have passed.
void WaitForExposedView(TForm1& form) {
    QDeadlineTimer deadline(5000);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QWindow* surface = form.glwView ? form.glwView->Surface() : nullptr;
        if (surface && surface->isExposed() && form.windowHandle() &&
            form.windowHandle()->isExposed())
            return;
    } while (!deadline.hasExpired());
}

} // namespace

void StartWith(TForm1& form, const TCommandLine& commandLine) {
    if (commandLine.Path) {
        if (commandLine.Number)
            form.edtNum->SetValueSilently(*commandLine.Number);
        form.edtFile->setText(QString::fromStdString(*commandLine.Path));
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
        const QImage frame = form.glwView->GrabFrame();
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
        const QString file = QString::fromStdString(*commandLine.ScreenshotFile);
        if (!image.save(file, "PNG"))
            errors.push_back("Cannot write file " + *commandLine.ScreenshotFile);
    }
    for (const std::string& error : errors)
        std::fprintf(stderr, "nifview: %s\n", error.c_str());
    return errors.empty() ? 0 : 1;
}
