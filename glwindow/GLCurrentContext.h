// The GL entry points through Qt's current context. Kept out of render/: the renderer and the
// entry points are shared with programs that make their context without Qt.
#pragma once

namespace gl {

// Qt's current context's lookup if there is one, else glXGetProcAddressARB from libGL.so.1.
// Null when neither exists.
void* CurrentContextProcAddress(const char* name);

// LoadOpenGL13 with CurrentContextProcAddress.
bool LoadOpenGL13();

} // namespace gl
