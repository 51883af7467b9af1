// Kept apart from GLEntryPoints.cpp: Qt's OpenGL headers bring in the system's GL macros.
#include <QOpenGLContext>

namespace gl {

void* GLXProcAddress(const char* name);

void* CurrentContextProcAddress(const char* name) {
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        return reinterpret_cast<void*>(context->getProcAddress(name));
    return GLXProcAddress(name);
}

} // namespace gl
