// Kept out of GLEntryPoints.cpp: the current context's lookup is Qt's, and the entry points are
// shared with programs that make their context without Qt.
#include "GLEntryPoints.h"

namespace gl {

bool LoadOpenGL13() {
    return LoadOpenGL13(CurrentContextProcAddress);
}

} // namespace gl
