/*
 * Loads OpenGL 1.1 and GLU functions at run time with dlopen and dlsym into one struct of function
 * pointers, and exposes wrappers in namespace gl that call through them only when bound. An
 * unbound entry point turns its wrapper into a no-op or a neutral return value. X-macro lists
 * drive the declaration, binding, name listing and lookup of the pointers, so adding a row updates
 * all four together. BindOpenGL fills the pointers and UnbindOpenGL clears them all. OpenGL 1.3
 * functions are checked through a caller-supplied lookup, and only glCompressedTexImage2D is kept
 * from it.
 */
#include "GLEntryPoints.h"

#include <cfenv>
#include <dlfcn.h>

namespace gl {

namespace {

// One row per OpenGL 1.1 entry point: wrapper name, return type, parameters.
// clang-format off
#define NIFVIEW_GL11_ENTRY_POINTS(X)                                                            \
    X(Begin, void, (GLenum))                                                                    \
    X(BindTexture, void, (GLenum, GLuint))                                                      \
    X(Clear, void, (GLbitfield))                                                                \
    X(ClearColor, void, (GLclampf, GLclampf, GLclampf, GLclampf))                               \
    X(Color3f, void, (GLfloat, GLfloat, GLfloat))                                               \
    X(Color4fv, void, (const GLfloat*))                                                         \
    X(ColorPointer, void, (GLint, GLenum, GLsizei, const GLvoid*))                              \
    X(ColorMaterial, void, (GLenum, GLenum))                                                    \
    X(CullFace, void, (GLenum))                                                                 \
    X(DeleteTextures, void, (GLsizei, const GLuint*))                                           \
    X(Disable, void, (GLenum))                                                                  \
    X(DisableClientState, void, (GLenum))                                                       \
    X(DrawElements, void, (GLenum, GLsizei, GLenum, const GLvoid*))                             \
    X(Enable, void, (GLenum))                                                                   \
    X(EnableClientState, void, (GLenum))                                                        \
    X(End, void, ())                                                                            \
    X(Finish, void, ())                                                                         \
    X(Flush, void, ())                                                                          \
    X(FrontFace, void, (GLenum))                                                                \
    X(GenTextures, void, (GLsizei, GLuint*))                                                    \
    X(GetError, GLenum, ())                                                                     \
    X(GetBooleanv, void, (GLenum, GLboolean*))                                                  \
    X(GetFloatv, void, (GLenum, GLfloat*))                                                      \
    X(GetIntegerv, void, (GLenum, GLint*))                                                      \
    X(GetLightfv, void, (GLenum, GLenum, GLfloat*))                                             \
    X(GetMaterialfv, void, (GLenum, GLenum, GLfloat*))                                          \
    X(GetString, const GLubyte*, (GLenum))                                                      \
    X(GetTexLevelParameteriv, void, (GLenum, GLint, GLenum, GLint*))                            \
    X(GetTexParameteriv, void, (GLenum, GLenum, GLint*))                                        \
    X(IsEnabled, GLboolean, (GLenum))                                                           \
    X(IsTexture, GLboolean, (GLuint))                                                           \
    X(Lightfv, void, (GLenum, GLenum, const GLfloat*))                                          \
    X(LineWidth, void, (GLfloat))                                                               \
    X(LoadIdentity, void, ())                                                                   \
    X(LoadMatrixf, void, (const GLfloat*))                                                      \
    X(Materialfv, void, (GLenum, GLenum, const GLfloat*))                                       \
    X(MatrixMode, void, (GLenum))                                                               \
    X(Normal3fv, void, (const GLfloat*))                                                        \
    X(NormalPointer, void, (GLenum, GLsizei, const GLvoid*))                                    \
    X(Ortho, void, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))                \
    X(PixelStorei, void, (GLenum, GLint))                                                       \
    X(PolygonMode, void, (GLenum, GLenum))                                                      \
    X(PolygonOffset, void, (GLfloat, GLfloat))                                                  \
    X(PopMatrix, void, ())                                                                      \
    X(PushMatrix, void, ())                                                                     \
    X(ReadPixels, void, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*))              \
    X(Rotatef, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                      \
    X(Scalef, void, (GLfloat, GLfloat, GLfloat))                                                \
    X(ShadeModel, void, (GLenum))                                                               \
    X(TexCoord2fv, void, (const GLfloat*))                                                      \
    X(TexCoordPointer, void, (GLint, GLenum, GLsizei, const GLvoid*))                           \
    X(TexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,          \
                         const GLvoid*))                                                        \
    X(TexParameteri, void, (GLenum, GLenum, GLint))                                             \
    X(Translatef, void, (GLfloat, GLfloat, GLfloat))                                            \
    X(Vertex3f, void, (GLfloat, GLfloat, GLfloat))                                              \
    X(Vertex3fv, void, (const GLfloat*))                                                        \
    X(VertexPointer, void, (GLint, GLenum, GLsizei, const GLvoid*))                             \
    X(Viewport, void, (GLint, GLint, GLsizei, GLsizei))

// GLU rows get the prefix "glu" when bound and listed, so Perspective resolves to gluPerspective
// in the GLU library.
#define NIFVIEW_GLU_ENTRY_POINTS(X)                                                             \
    X(Perspective, void, (GLdouble, GLdouble, GLdouble, GLdouble))                              \
    X(ErrorString, const GLubyte*, (GLenum))
// clang-format on

// The pointers live in one struct so that UnbindOpenGL can clear them all at once.
struct TEntryPoints {
// Each row becomes a null-initialised pointer member named like its wrapper: X(Clear, void,
// (GLbitfield)) gives void(*Clear)(GLbitfield) = nullptr.
#define NIFVIEW_DECLARE(name, result, params) result(*name) params = nullptr;
    NIFVIEW_GL11_ENTRY_POINTS(NIFVIEW_DECLARE)
    NIFVIEW_GLU_ENTRY_POINTS(NIFVIEW_DECLARE)
#undef NIFVIEW_DECLARE
    void* (*GetProcAddressARB)(const GLubyte*) = nullptr;
    // Outside the lists: BindOpenGL never takes this one; only LoadOpenGL13 sets it, and IsBound
    // checks it by name separately.
    void (*CompressedTexImage2D)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei,
                                 const GLvoid*) = nullptr;
};

// Every member starts null, so before BindOpenGL each wrapper does nothing, and GetString and
// ErrorString return empty strings.
TEntryPoints Entry;

// The handles stay open for the whole run: the entry points taken from them are used until exit.
void* OpenLibrary(const char* name) {
    // RTLD_NOW resolves the library's own symbols at open, so a library with unresolvable
    // dependencies fails here; RTLD_LOCAL keeps its symbols out of the global scope seen by later
    // loads. A failure returns null, which Take turns into null slots.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

// Writes the slot even on failure, so binding again without the library replaces an earlier
// pointer with null instead of keeping it. Returns whether the symbol was found.
template <typename Function> bool Take(void* library, const char* name, Function& slot) {
    // dlsym returns void*; the cast to a function pointer is the usual POSIX way to use it.
    slot = library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
    return slot != nullptr;
}

} // namespace

// Turns off floating-point traps in the calling thread, so invalid operations, division by zero
// and overflow produce NaN or infinity instead of a trap signal, and restores round-to-nearest.
void MaskFloatingPointExceptions() {
    fedisableexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
}

bool BindOpenGL() {
    // The usual sonames of the system GL and GLU libraries.
    return BindOpenGL("libGL.so.1", "libGLU.so.1");
}

// The handles are never closed, even when one library fails to open or some symbols are missing.
bool BindOpenGL(const char* glLibrary, const char* gluLibrary) {
    void* library = OpenLibrary(glLibrary);
    void* glu = OpenLibrary(gluLibrary);
    // A library that fails to open makes complete false, but binding still goes on: Take leaves
    // every slot that belongs to that library null.
    bool complete = library != nullptr && glu != nullptr;
// Stringizing builds the exported symbol name, e.g. "gl" #Clear gives "glClear". &= rather than &&
// tries every row even after a miss, so as many entry points as possible end up bound.
#define NIFVIEW_TAKE_GL(name, result, params) complete &= Take(library, "gl" #name, Entry.name);
#define NIFVIEW_TAKE_GLU(name, result, params) complete &= Take(glu, "glu" #name, Entry.name);
    NIFVIEW_GL11_ENTRY_POINTS(NIFVIEW_TAKE_GL)
    NIFVIEW_GLU_ENTRY_POINTS(NIFVIEW_TAKE_GLU)
#undef NIFVIEW_TAKE_GL
#undef NIFVIEW_TAKE_GLU
    if (!Take(library, "glXGetProcAddressARB", Entry.GetProcAddressARB))
        Take(library, "glXGetProcAddress", Entry.GetProcAddressARB);
    // True only when both libraries opened and every listed GL and GLU symbol was found. Whether a
    // glX lookup function was found does not count.
    return complete;
}

void UnbindOpenGL() {
    // A default struct sets every pointer back to null, including CompressedTexImage2D and
    // GetProcAddressARB. The library handles stay open.
    Entry = TEntryPoints{};
}

const std::vector<std::string>& EntryPointNames() {
    // Built once on first use, GL rows first and then GLU rows, in list order.
    // glCompressedTexImage2D and the glX lookup are not included.
    static const std::vector<std::string> names = {
#define NIFVIEW_NAME_GL(name, result, params) "gl" #name,
#define NIFVIEW_NAME_GLU(name, result, params) "glu" #name,
        NIFVIEW_GL11_ENTRY_POINTS(NIFVIEW_NAME_GL) NIFVIEW_GLU_ENTRY_POINTS(NIFVIEW_NAME_GLU)
#undef NIFVIEW_NAME_GL
#undef NIFVIEW_NAME_GLU
    };
    return names;
}

// Compares the name against each listed row in turn. The first match answers, and it reports only
// whether that pointer is non-null.
bool IsBound(std::string_view name) {
#define NIFVIEW_IS_GL(entry, result, params)                                                       \
    if (name == "gl" #entry)                                                                       \
        return Entry.entry != nullptr;
#define NIFVIEW_IS_GLU(entry, result, params)                                                      \
    if (name == "glu" #entry)                                                                      \
        return Entry.entry != nullptr;
    NIFVIEW_GL11_ENTRY_POINTS(NIFVIEW_IS_GL)
    NIFVIEW_GLU_ENTRY_POINTS(NIFVIEW_IS_GLU)
#undef NIFVIEW_IS_GL
#undef NIFVIEW_IS_GLU
    if (name == "glCompressedTexImage2D")
        return Entry.CompressedTexImage2D != nullptr;
    // Unlisted names end here as false, including "glXGetProcAddressARB" even when it is bound.
    return false;
}

// clang-format off
const std::array<const char*, 46> OpenGL13Names = {
    "glActiveTexture",        "glClientActiveTexture",     "glMultiTexCoord1d",
    "glMultiTexCoord1dv",     "glMultiTexCoord1f",         "glMultiTexCoord1fv",
    "glMultiTexCoord1i",      "glMultiTexCoord1iv",        "glMultiTexCoord1s",
    "glMultiTexCoord1sv",     "glMultiTexCoord2d",         "glMultiTexCoord2dv",
    "glMultiTexCoord2f",      "glMultiTexCoord2fv",        "glMultiTexCoord2i",
    "glMultiTexCoord2iv",     "glMultiTexCoord2s",         "glMultiTexCoord2sv",
    "glMultiTexCoord3d",      "glMultiTexCoord3dv",        "glMultiTexCoord3f",
    "glMultiTexCoord3fv",     "glMultiTexCoord3i",         "glMultiTexCoord3iv",
    "glMultiTexCoord3s",      "glMultiTexCoord3sv",        "glMultiTexCoord4d",
    "glMultiTexCoord4dv",     "glMultiTexCoord4f",         "glMultiTexCoord4fv",
    "glMultiTexCoord4i",      "glMultiTexCoord4iv",        "glMultiTexCoord4s",
    "glMultiTexCoord4sv",     "glLoadTransposeMatrixf",    "glLoadTransposeMatrixd",
    "glMultTransposeMatrixf", "glMultTransposeMatrixd",    "glSampleCoverage",
    "glCompressedTexImage3D", "glCompressedTexImage2D",    "glCompressedTexImage1D",
    "glCompressedTexSubImage3D", "glCompressedTexSubImage2D", "glCompressedTexSubImage1D",
    "glGetCompressedTexImage",
};
// clang-format on

// glXGetProcAddressARB from libGL.so.1; CurrentContextProcAddress falls back on it.
void* GLXProcAddress(const char* name) {
    // Null when neither glXGetProcAddressARB nor glXGetProcAddress was found, and after
    // UnbindOpenGL.
    return Entry.GetProcAddressARB ? Entry.GetProcAddressARB(reinterpret_cast<const GLubyte*>(name))
                                   : nullptr;
}

// Returns true only when the lookup finds all 46 names. GetString goes through the bound
// glGetString, so with no current context its string is empty and the call has no effect.
bool LoadOpenGL13(const ProcAddressLookup& lookup) {
    // Read for its side effect on some drivers, which publish their extension entry points
    // only once the string has been asked for.
    GetString(GL_EXTENSIONS);
    // Cleared first, so a load that finds nothing leaves it null even after an earlier successful
    // load.
    Entry.CompressedTexImage2D = nullptr;
    for (const char* name : OpenGL13Names) {
        // A lookup that converts to false counts as finding no name at all.
        void* address = lookup ? lookup(name) : nullptr;
        // Stops at the first missing name. A pointer already stored stays stored, so a miss after
        // glCompressedTexImage2D returns false with CompressedTexImage2D still set.
        if (!address)
            return false;
        // Only this address is kept. The other 45 names are only checked for presence.
        if (std::string_view(name) == "glCompressedTexImage2D")
            Entry.CompressedTexImage2D =
                reinterpret_cast<decltype(Entry.CompressedTexImage2D)>(address);
    }
    return true;
}

// The checked wrappers: an absent entry point is never called.
#define NIFVIEW_CALL(name, ...)                                                                    \
    if (Entry.name)                                                                                \
    Entry.name(__VA_ARGS__)

// Each wrapper expands to if (Entry.X) Entry.X(args) with no else, so a call through an unbound
// pointer is silently dropped.
void Begin(GLenum mode) {
    NIFVIEW_CALL(Begin, mode);
}
void BindTexture(GLenum target, GLuint texture) {
    NIFVIEW_CALL(BindTexture, target, texture);
}
void Clear(GLbitfield mask) {
    NIFVIEW_CALL(Clear, mask);
}
void ClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    NIFVIEW_CALL(ClearColor, red, green, blue, alpha);
}
void Color3f(GLfloat red, GLfloat green, GLfloat blue) {
    NIFVIEW_CALL(Color3f, red, green, blue);
}
void Color4fv(const GLfloat* v) {
    NIFVIEW_CALL(Color4fv, v);
}
void ColorMaterial(GLenum face, GLenum mode) {
    NIFVIEW_CALL(ColorMaterial, face, mode);
}
void CullFace(GLenum mode) {
    NIFVIEW_CALL(CullFace, mode);
}
void DeleteTextures(GLsizei n, const GLuint* textures) {
    NIFVIEW_CALL(DeleteTextures, n, textures);
}
void Disable(GLenum cap) {
    NIFVIEW_CALL(Disable, cap);
}
void Enable(GLenum cap) {
    NIFVIEW_CALL(Enable, cap);
}
void End() {
    NIFVIEW_CALL(End);
}
void Finish() {
    NIFVIEW_CALL(Finish);
}
void Flush() {
    NIFVIEW_CALL(Flush);
}
void FrontFace(GLenum mode) {
    NIFVIEW_CALL(FrontFace, mode);
}
void GenTextures(GLsizei n, GLuint* textures) {
    NIFVIEW_CALL(GenTextures, n, textures);
}
GLenum GetError() {
    // Reports GL_NO_ERROR when unbound, so a loop that reads errors until GL_NO_ERROR ends at
    // once.
    return Entry.GetError ? Entry.GetError() : GL_NO_ERROR;
}
void GetBooleanv(GLenum pname, GLboolean* params) {
    NIFVIEW_CALL(GetBooleanv, pname, params);
}
void GetFloatv(GLenum pname, GLfloat* params) {
    NIFVIEW_CALL(GetFloatv, pname, params);
}
void GetIntegerv(GLenum pname, GLint* params) {
    NIFVIEW_CALL(GetIntegerv, pname, params);
}
void GetLightfv(GLenum light, GLenum pname, GLfloat* params) {
    NIFVIEW_CALL(GetLightfv, light, pname, params);
}
void GetMaterialfv(GLenum face, GLenum pname, GLfloat* params) {
    NIFVIEW_CALL(GetMaterialfv, face, pname, params);
}
std::string GetString(GLenum name) {
    // A null result, whether from no binding or from glGetString itself, becomes an empty string
    // instead of reaching the std::string constructor.
    const GLubyte* text = Entry.GetString ? Entry.GetString(name) : nullptr;
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}
void GetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    NIFVIEW_CALL(GetTexLevelParameteriv, target, level, pname, params);
}
void GetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    NIFVIEW_CALL(GetTexParameteriv, target, pname, params);
}
GLboolean IsEnabled(GLenum cap) {
    // GL_FALSE when unbound, the same as a disabled capability.
    return Entry.IsEnabled ? Entry.IsEnabled(cap) : GL_FALSE;
}
GLboolean IsTexture(GLuint texture) {
    // GL_FALSE when unbound, so no name counts as a texture.
    return Entry.IsTexture ? Entry.IsTexture(texture) : GL_FALSE;
}
void Lightfv(GLenum light, GLenum pname, const GLfloat* params) {
    NIFVIEW_CALL(Lightfv, light, pname, params);
}
void LineWidth(GLfloat width) {
    NIFVIEW_CALL(LineWidth, width);
}
void LoadIdentity() {
    NIFVIEW_CALL(LoadIdentity);
}
void Materialfv(GLenum face, GLenum pname, const GLfloat* params) {
    NIFVIEW_CALL(Materialfv, face, pname, params);
}
void MatrixMode(GLenum mode) {
    NIFVIEW_CALL(MatrixMode, mode);
}
void Normal3fv(const GLfloat* v) {
    NIFVIEW_CALL(Normal3fv, v);
}
void Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
           GLdouble zFar) {
    NIFVIEW_CALL(Ortho, left, right, bottom, top, zNear, zFar);
}
void PixelStorei(GLenum pname, GLint param) {
    NIFVIEW_CALL(PixelStorei, pname, param);
}
void PolygonMode(GLenum face, GLenum mode) {
    NIFVIEW_CALL(PolygonMode, face, mode);
}
void PolygonOffset(GLfloat factor, GLfloat units) {
    NIFVIEW_CALL(PolygonOffset, factor, units);
}
void PopMatrix() {
    NIFVIEW_CALL(PopMatrix);
}
void PushMatrix() {
    NIFVIEW_CALL(PushMatrix);
}
void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                GLvoid* pixels) {
    NIFVIEW_CALL(ReadPixels, x, y, width, height, format, type, pixels);
}
void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    NIFVIEW_CALL(Rotatef, angle, x, y, z);
}
void Scalef(GLfloat x, GLfloat y, GLfloat z) {
    NIFVIEW_CALL(Scalef, x, y, z);
}
void ShadeModel(GLenum mode) {
    NIFVIEW_CALL(ShadeModel, mode);
}
void TexCoord2fv(const GLfloat* v) {
    NIFVIEW_CALL(TexCoord2fv, v);
}
void TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    NIFVIEW_CALL(TexImage2D, target, level, internalformat, width, height, border, format, type,
                 pixels);
}
void TexParameteri(GLenum target, GLenum pname, GLint param) {
    NIFVIEW_CALL(TexParameteri, target, pname, param);
}
void Translatef(GLfloat x, GLfloat y, GLfloat z) {
    NIFVIEW_CALL(Translatef, x, y, z);
}
void Vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    NIFVIEW_CALL(Vertex3f, x, y, z);
}
void Vertex3fv(const GLfloat* v) {
    NIFVIEW_CALL(Vertex3fv, v);
}
void ColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    NIFVIEW_CALL(ColorPointer, size, type, stride, pointer);
}
void DisableClientState(GLenum array) {
    NIFVIEW_CALL(DisableClientState, array);
}
void DrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    NIFVIEW_CALL(DrawElements, mode, count, type, indices);
}
void EnableClientState(GLenum array) {
    NIFVIEW_CALL(EnableClientState, array);
}
void LoadMatrixf(const GLfloat* m) {
    NIFVIEW_CALL(LoadMatrixf, m);
}
void NormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer) {
    NIFVIEW_CALL(NormalPointer, type, stride, pointer);
}
void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    NIFVIEW_CALL(TexCoordPointer, size, type, stride, pointer);
}
void VertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    NIFVIEW_CALL(VertexPointer, size, type, stride, pointer);
}
// True only when all seven entry points used for client-side vertex arrays are bound. A partial
// set gives false.
bool HasVertexArrays() {
    return Entry.EnableClientState && Entry.DisableClientState && Entry.VertexPointer &&
           Entry.NormalPointer && Entry.ColorPointer && Entry.TexCoordPointer && Entry.DrawElements;
}
// Both must be bound: LoadMatrixf to set a matrix, GetFloatv to read one back.
bool HasLoadMatrix() {
    return Entry.LoadMatrixf && Entry.GetFloatv;
}
void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    NIFVIEW_CALL(Viewport, x, y, width, height);
}

void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    // Calls gluPerspective from the GLU library; does nothing when that library or symbol was
    // missing.
    NIFVIEW_CALL(Perspective, fovy, aspect, zNear, zFar);
}
std::string ErrorString(GLenum error) {
    // As in GetString, a null text, whether from no binding or from gluErrorString itself, becomes
    // an empty string.
    const GLubyte* text = Entry.ErrorString ? Entry.ErrorString(error) : nullptr;
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// True only after LoadOpenGL13 stored the address. BindOpenGL never sets it, and UnbindOpenGL
// clears it.
bool HasCompressedTexImage2D() {
    return Entry.CompressedTexImage2D != nullptr;
}
void CompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                          GLsizei height, GLint border, GLsizei imageSize, const GLvoid* data) {
    // Does nothing unless LoadOpenGL13 stored the address, even when every other entry point is
    // bound.
    NIFVIEW_CALL(CompressedTexImage2D, target, level, internalformat, width, height, border,
                 imageSize, data);
}

#undef NIFVIEW_CALL

} // namespace gl
