// Kept apart from GLEntryPoints.cpp: Qt's OpenGL headers bring in the system's GL macros.
#include "GLCurrentContext.h"

#include "GLEntryPoints.h"

#include <QOpenGLContext>

namespace gl {

void* CurrentContextProcAddress(const char* name) {
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        return reinterpret_cast<void*>(context->getProcAddress(name));
    return GLXProcAddress(name);
}

bool LoadOpenGL13() {
    return LoadOpenGL13(CurrentContextProcAddress);
}

} // namespace gl
