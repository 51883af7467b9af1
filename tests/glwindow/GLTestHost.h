// A top-level window holding one GL view that fills it, shown and exposed on the test display.
#pragma once

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "glWindow.h"

inline bool IsWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// EGL under Wayland has no single-buffered window surfaces: a window draws into a back buffer
// whatever the format asked for.
inline bool WindowsAlwaysDoubleBuffered() {
    return IsWayland();
}

// The viewer's settings: 16 colour bits, depth never written, double-buffered window.
inline void ConfigureLikeViewer(TglWindow& view) {
    view.SetColorDepth(c16bits);
    view.SetWindowFlags({wfDrawToWindow, wfSupportOpenGL, wfGenericAccelerated, wfDoubleBuffer});
}

template <typename TView = TglWindow> struct TGLTestHost {
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    TView* View = new TView(Form.get());

    explicit TGLTestHost(QSize size = QSize(200, 150)) {
        Form->resize(size);
        View->setGeometry(0, 0, size.width(), size.height());
    }

    // Shows the form and waits until the GL window can be drawn on.
    bool ShowAndWait() {
        Form->show();
        if (!QTest::qWaitForWindowExposed(Form.get()))
            return false;
        return View->Surface() == nullptr || QTest::qWaitForWindowExposed(View->Surface());
    }
};
