/*
 * Makes an OpenGL context with no window system. SurfacelessDisplay opens and initializes Mesa's
 * surfaceless EGL display, and ChooseConfig picks a pbuffer config with 8-bit RGBA, 24-bit depth
 * and OpenGL rendering. The constructor then binds the OpenGL API, creates the pbuffer and the
 * context, and makes them current. Release undoes these steps in reverse order; both the
 * destructor and the constructor's failure path use it, so a half-built context is torn down
 * before the exception leaves. A failed step raises Exception naming that step.
 */
#include "EglContext.h"

#include "Exceptions.h"
#include "Format.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace {

[[noreturn]] void Fail(const char* step) {
    // eglGetError is read while the message is built, so no other EGL call may come between the
    // failed step and Fail.
    throw Exception(Format("%s failed (EGL error 0x%04X)", step, eglGetError()));
}

EGLDisplay SurfacelessDisplay() {
    // An extension entry point: it is only reachable through eglGetProcAddress.
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        throw Exception("eglGetPlatformDisplayEXT not available");
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        Fail("eglGetPlatformDisplayEXT");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        Fail("eglInitialize");
    return display;
}

EGLConfig ChooseConfig(EGLDisplay display) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only one config is asked for. The call can succeed with no match, so count is checked on its
    // own.
    if (!eglChooseConfig(display, attributes, &config, 1, &count))
        Fail("eglChooseConfig");
    if (count < 1)
        throw Exception("No EGL configuration for an RGBA pbuffer with depth and OpenGL");
    return config;
}

} // namespace

TEglContext::TEglContext(int width, int height) {
    EGLDisplay display = SurfacelessDisplay();
    // Stored before the try so that Release terminates the display if a later step throws.
    FDisplay = display;
    try {
        if (!eglBindAPI(EGL_OPENGL_API))
            Fail("eglBindAPI");
        EGLConfig config = ChooseConfig(display);
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        FSurface = eglCreatePbufferSurface(display, config, size);
        if (FSurface == EGL_NO_SURFACE)
            Fail("eglCreatePbufferSurface");
        // No version asked: the driver's default context keeps the fixed-function pipeline.
        FContext = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        if (FContext == EGL_NO_CONTEXT)
            Fail("eglCreateContext");
        if (!eglMakeCurrent(display, FSurface, FSurface, FContext))
            Fail("eglMakeCurrent");
    } catch (...) {
        Release();
        throw;
    }
}

TEglContext::~TEglContext() {
    Release();
}

void TEglContext::Release() {
    if (FDisplay == nullptr)
        return;
    // The context is made non-current first, then destroyed along with its surface.
    eglMakeCurrent(FDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (FContext != nullptr)
        eglDestroyContext(FDisplay, FContext);
    if (FSurface != nullptr)
        eglDestroySurface(FDisplay, FSurface);
    eglTerminate(FDisplay);
    // Nulled so that a later Release returns at once.
    FDisplay = FSurface = FContext = nullptr;
}

void* TEglContext::ProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
