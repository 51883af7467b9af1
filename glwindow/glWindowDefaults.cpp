// The control's GL calls: its default callbacks and the frame grab. Kept apart from
// glWindow.cpp, whose Qt OpenGL headers define the GL_ names as macros.
#include "GLEntryPoints.h"
#include "glWindow.h"

#include <vector>

void TglWindow::DefaultInit(TglWindow*) {
    gl::ClearColor(0, 0, 0, 0);
}

void TglWindow::DefaultResize(TglWindow* sender) {
    gl::Viewport(0, 0, sender->ClientWidth(), sender->ClientHeight());
    gl::MatrixMode(gl::GL_PROJECTION);
    gl::LoadIdentity();
    gl::Ortho(0, 10, 0, 10, 1, -1);
    gl::MatrixMode(gl::GL_MODELVIEW);
    gl::LoadIdentity();
}

void TglWindow::DefaultDraw(TglWindow*) {
    gl::Clear(gl::GL_COLOR_BUFFER_BIT);
    gl::Begin(gl::GL_TRIANGLES);
    gl::Color3f(1, 0, 0);
    gl::Vertex3f(0, 0, 0);
    gl::Color3f(0, 1, 0);
    gl::Vertex3f(10, 0, 0);
    gl::Color3f(0, 0, 1);
    gl::Vertex3f(5, 10, 0);
    gl::End();
}

bool TglWindow::FlushFrame() {
    // Without a swap nothing else pushes the commands out to the window.
    gl::Flush();
    gl::GLboolean doubleBuffered = gl::GL_FALSE;
    gl::GetBooleanv(gl::GL_DOUBLEBUFFER, &doubleBuffered);
    return doubleBuffered == gl::GL_TRUE;
}

QImage TglWindow::GrabFrame() {
    if (!CanPaint())
        return QImage();
    MakeCurrent();
    // A whole frame of its own: one in progress is given up.
    DropFrame();
    FFrameBegins = true;
    FDrawOnLater = false;
    Draw();
    FFrameBegins = false;
    // The frame is read from the buffer it was drawn into (the back buffer when
    // double-buffered), before the swap makes that buffer's contents undefined. Nothing but
    // GL is read: under Wayland no client can read the screen, so this is how the frame is
    // grabbed there too.
    gl::Finish();
    const int width = ClientWidth();
    const int height = ClientHeight();
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    image.fill(Qt::black); // what stays when glReadPixels is absent
    gl::PixelStorei(gl::GL_PACK_ALIGNMENT, 4);
    gl::ReadPixels(0, 0, width, height, gl::GL_RGBA, gl::GL_UNSIGNED_BYTE, image.bits());
    Present();
    // GL rows run bottom-up.
    return image.mirrored(false, true);
}
