// An OpenGL context with no display at all: Mesa's surfaceless EGL platform and a pbuffer, so a
// program run inside a sandbox without X or Wayland can still draw and read its pixels back.
#pragma once

class TEglContext {
  public:
    // A compatibility (fixed-function) OpenGL context, current on the calling thread, drawing
    // into a width x height pbuffer with 8-bit RGBA and a depth buffer. Raises Exception naming
    // the EGL step that failed.
    TEglContext(int width, int height);
    ~TEglContext();
    TEglContext(const TEglContext&) = delete;
    TEglContext& operator=(const TEglContext&) = delete;

    // eglGetProcAddress: the lookup of this context's API.
    static void* ProcAddress(const char* name);

  private:
    void Release();

    void* FDisplay = nullptr;
    void* FSurface = nullptr;
    void* FContext = nullptr;
};
