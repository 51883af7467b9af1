// The control's context as Qt sees it. Kept apart from the tests that use the gl:: constants:
// Qt's OpenGL headers define the GL_ names as macros.
#include <gtest/gtest.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <string>
#include <vector>

#include "GLTestHost.h"

namespace {

TEST(TglWindowContext, StaysCurrentOnTheGUIThreadAfterCreation) {
    TGLTestHost host;
    ConfigureLikeViewer(*host.View);
    int draws = 0;
    // Each frame clears, as every real draw does: Mesa's software rasterizer under Wayland
    // overruns the window's buffer when it swaps a frame with nothing drawn after the window
    // has shrunk, as it does here.
    host.View->OnDraw = [&](TglWindow*) {
        ++draws;
        QOpenGLContext::currentContext()->functions()->glClear(GL_COLOR_BUFFER_BIT);
    };
    host.View->InitGL();
    QOpenGLContext* context = host.View->Context();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), context);
    EXPECT_EQ(context->surface(), host.View->Surface());
    EXPECT_EQ(host.View->Surface()->requestedFormat().swapBehavior(), QSurfaceFormat::DoubleBuffer);
    // EGL (under Wayland) leaves the context's swap behaviour at its default; its window
    // surfaces are all double-buffered.
    EXPECT_NE(context->format().swapBehavior(), QSurfaceFormat::SingleBuffer);
    EXPECT_GE(context->format().depthBufferSize(), 16);

    ASSERT_TRUE(host.ShowAndWait());
    host.View->resize(150, 120);
    host.View->Invalidate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return draws > 0; }));
    QApplication::processEvents();
    EXPECT_EQ(QOpenGLContext::currentContext(), context);
}

TEST(TglWindowContext, AutoMakeCurrentTakesTheContextBackForResizeAndPaint) {
    TGLTestHost host;
    ConfigureLikeViewer(*host.View);
    host.View->SetAutoMakeCurrent(true);
    std::vector<QOpenGLContext*> currentInCallbacks;
    host.View->OnResize = [&](TglWindow*) {
        currentInCallbacks.push_back(QOpenGLContext::currentContext());
    };
    host.View->OnDraw = [&](TglWindow*) {
        currentInCallbacks.push_back(QOpenGLContext::currentContext());
    };
    host.View->InitGL();
    ASSERT_TRUE(host.ShowAndWait());

    QOffscreenSurface otherSurface;
    otherSurface.create();
    QOpenGLContext other;
    ASSERT_TRUE(other.create());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(other.makeCurrent(&otherSurface));
        currentInCallbacks.clear();
        if (i == 0)
            host.View->Paint();
        else
            host.View->resize(180, 140);
        ASSERT_EQ(currentInCallbacks.size(), 1u);
        EXPECT_EQ(currentInCallbacks[0], host.View->Context());
    }
    other.doneCurrent();
}

TEST(TglWindowContext, MakeCurrentRestoresAfterAnotherContext) {
    TglWindow view;
    ConfigureLikeViewer(view);
    view.InitGL();
    QOffscreenSurface otherSurface;
    otherSurface.create();
    QOpenGLContext other;
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.makeCurrent(&otherSurface));
    EXPECT_TRUE(view.MakeCurrent());
    EXPECT_EQ(QOpenGLContext::currentContext(), view.Context());
    EXPECT_TRUE(view.MakeCurrent()); // already current
}

TEST(TglWindowContext, DestructionReleasesTheContextBeforeTheWindow) {
    auto* view = new TglWindow;
    ConfigureLikeViewer(*view);
    view->InitGL();
    ASSERT_NE(view->Context(), nullptr);
    std::vector<std::string> order;
    QObject::connect(view->Context(), &QObject::destroyed, [&] { order.push_back("context"); });
    QObject::connect(view->Surface(), &QObject::destroyed, [&] { order.push_back("window"); });
    delete view;
    EXPECT_EQ(order, (std::vector<std::string>{"context", "window"}));
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

TEST(TglWindowContext, DestroyContextReleasesAndAllowsANewInitGL) {
    TglWindow view;
    ConfigureLikeViewer(view);
    int inits = 0;
    view.OnInit = [&](TglWindow*) { ++inits; };
    view.InitGL();
    view.DestroyContext();
    EXPECT_FALSE(view.Initialized());
    EXPECT_EQ(view.Context(), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    view.ReleaseContext(); // nothing left to release
    view.InitGL();
    EXPECT_EQ(inits, 2);
    ASSERT_NE(view.Context(), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), view.Context());
}

} // namespace
