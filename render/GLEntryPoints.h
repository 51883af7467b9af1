// The OpenGL 1.1, GLU and OpenGL 1.3 entry points the viewer calls, bound by name at run time.
//
// Nothing here includes the system's GL headers: the types and enumerants are our own. The
// system headers define the GL_ names as macros, so a unit that uses the constants below must
// not include <GL/gl.h>, <QOpenGLContext> or other Qt OpenGL headers.
//
// Every wrapper is named after the GL function without its prefix (glBegin -> gl::Begin,
// gluPerspective -> gl::Perspective) and does nothing when its entry point is absent: a library
// that could not be loaded, or a name it does not export, is never called.
#pragma once

#if defined(GL_TRIANGLES) || defined(GL_VERSION_1_1)
#error "GLEntryPoints.h clashes with the system GL headers, which define the GL_ names as macros"
#endif

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gl {

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLbyte = signed char;
using GLshort = short;
using GLint = int;
using GLsizei = int;
using GLubyte = unsigned char;
using GLushort = unsigned short;
using GLuint = unsigned int;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;
using GLvoid = void;

inline constexpr GLboolean GL_FALSE = 0;
inline constexpr GLboolean GL_TRUE = 1;

// Primitives.
inline constexpr GLenum GL_POINTS = 0x0000;
inline constexpr GLenum GL_LINES = 0x0001;
inline constexpr GLenum GL_TRIANGLES = 0x0004;

// Clear masks.
inline constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
inline constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;

// Faces and winding.
inline constexpr GLenum GL_FRONT = 0x0404;
inline constexpr GLenum GL_BACK = 0x0405;
inline constexpr GLenum GL_FRONT_AND_BACK = 0x0408;
inline constexpr GLenum GL_CW = 0x0900;
inline constexpr GLenum GL_CCW = 0x0901;

// Errors.
inline constexpr GLenum GL_NO_ERROR = 0;
inline constexpr GLenum GL_INVALID_ENUM = 0x0500;
inline constexpr GLenum GL_INVALID_VALUE = 0x0501;
inline constexpr GLenum GL_INVALID_OPERATION = 0x0502;
inline constexpr GLenum GL_STACK_OVERFLOW = 0x0503;
inline constexpr GLenum GL_STACK_UNDERFLOW = 0x0504;
inline constexpr GLenum GL_OUT_OF_MEMORY = 0x0505;

// Capabilities and state queries.
inline constexpr GLenum GL_CURRENT_COLOR = 0x0B00;
inline constexpr GLenum GL_CURRENT_NORMAL = 0x0B02;
inline constexpr GLenum GL_CURRENT_TEXTURE_COORDS = 0x0B03;
inline constexpr GLenum GL_LINE_WIDTH = 0x0B21;
inline constexpr GLenum GL_POLYGON_MODE = 0x0B40;
inline constexpr GLenum GL_CULL_FACE = 0x0B44;
inline constexpr GLenum GL_CULL_FACE_MODE = 0x0B45;
inline constexpr GLenum GL_FRONT_FACE = 0x0B46;
inline constexpr GLenum GL_LIGHTING = 0x0B50;
inline constexpr GLenum GL_SHADE_MODEL = 0x0B54;
inline constexpr GLenum GL_COLOR_MATERIAL_FACE = 0x0B55;
inline constexpr GLenum GL_COLOR_MATERIAL_PARAMETER = 0x0B56;
inline constexpr GLenum GL_COLOR_MATERIAL = 0x0B57;
inline constexpr GLenum GL_DEPTH_TEST = 0x0B71;
inline constexpr GLenum GL_MATRIX_MODE = 0x0BA0;
inline constexpr GLenum GL_NORMALIZE = 0x0BA1;
inline constexpr GLenum GL_VIEWPORT = 0x0BA2;
inline constexpr GLenum GL_MODELVIEW_STACK_DEPTH = 0x0BA3;
inline constexpr GLenum GL_PROJECTION_STACK_DEPTH = 0x0BA4;
inline constexpr GLenum GL_MODELVIEW_MATRIX = 0x0BA6;
inline constexpr GLenum GL_PROJECTION_MATRIX = 0x0BA7;
inline constexpr GLenum GL_READ_BUFFER = 0x0C02;
inline constexpr GLenum GL_COLOR_CLEAR_VALUE = 0x0C22;
inline constexpr GLenum GL_DOUBLEBUFFER = 0x0C32;
inline constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;
inline constexpr GLenum GL_PACK_ALIGNMENT = 0x0D05;
inline constexpr GLenum GL_RED_BITS = 0x0D52;
inline constexpr GLenum GL_GREEN_BITS = 0x0D53;
inline constexpr GLenum GL_BLUE_BITS = 0x0D54;
inline constexpr GLenum GL_ALPHA_BITS = 0x0D55;
inline constexpr GLenum GL_DEPTH_BITS = 0x0D56;
inline constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
inline constexpr GLenum GL_MAX_TEXTURE_SIZE = 0x0D33;
inline constexpr GLenum GL_TEXTURE_BINDING_2D = 0x8069;
inline constexpr GLenum GL_POLYGON_OFFSET_FILL = 0x8037;
inline constexpr GLenum GL_LINE_LOOP = 0x0002;

// Texture level queries.
inline constexpr GLenum GL_TEXTURE_WIDTH = 0x1000;
inline constexpr GLenum GL_TEXTURE_HEIGHT = 0x1001;
inline constexpr GLenum GL_TEXTURE_INTERNAL_FORMAT = 0x1003;
inline constexpr GLenum GL_TEXTURE_COMPRESSED_IMAGE_SIZE = 0x86A0;
inline constexpr GLenum GL_TEXTURE_COMPRESSED = 0x86A1;

// Lights and materials.
inline constexpr GLenum GL_AMBIENT = 0x1200;
inline constexpr GLenum GL_DIFFUSE = 0x1201;
inline constexpr GLenum GL_SPECULAR = 0x1202;
inline constexpr GLenum GL_POSITION = 0x1203;
inline constexpr GLenum GL_EMISSION = 0x1600;
inline constexpr GLenum GL_AMBIENT_AND_DIFFUSE = 0x1602;
inline constexpr GLenum GL_LIGHT0 = 0x4000;

// Pixel data.
inline constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum GL_FLOAT = 0x1406;
inline constexpr GLenum GL_UNSIGNED_SHORT = 0x1403;

// Client vertex arrays.
inline constexpr GLenum GL_VERTEX_ARRAY = 0x8074;
inline constexpr GLenum GL_NORMAL_ARRAY = 0x8075;
inline constexpr GLenum GL_COLOR_ARRAY = 0x8076;
inline constexpr GLenum GL_TEXTURE_COORD_ARRAY = 0x8078;
inline constexpr GLenum GL_RGB = 0x1907;
inline constexpr GLenum GL_RGBA = 0x1908;

// Matrices.
inline constexpr GLenum GL_MODELVIEW = 0x1700;
inline constexpr GLenum GL_PROJECTION = 0x1701;

// Polygon modes and shading.
inline constexpr GLenum GL_POINT = 0x1B00;
inline constexpr GLenum GL_LINE = 0x1B01;
inline constexpr GLenum GL_FILL = 0x1B02;
inline constexpr GLenum GL_FLAT = 0x1D00;
inline constexpr GLenum GL_SMOOTH = 0x1D01;

// Strings.
inline constexpr GLenum GL_VENDOR = 0x1F00;
inline constexpr GLenum GL_RENDERER = 0x1F01;
inline constexpr GLenum GL_VERSION = 0x1F02;
inline constexpr GLenum GL_EXTENSIONS = 0x1F03;

// Texture parameters.
inline constexpr GLenum GL_NEAREST = 0x2600;
inline constexpr GLenum GL_LINEAR = 0x2601;
inline constexpr GLenum GL_LINEAR_MIPMAP_LINEAR = 0x2703;
inline constexpr GLenum GL_TEXTURE_MAX_LEVEL = 0x813D; // OpenGL 1.2
inline constexpr GLenum GL_GENERATE_MIPMAP = 0x8191;   // OpenGL 1.4
inline constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
inline constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
inline constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
inline constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
inline constexpr GLenum GL_CLAMP = 0x2900;
inline constexpr GLenum GL_REPEAT = 0x2901;

// S3TC compressed formats.
inline constexpr GLenum GL_COMPRESSED_RGB_S3TC_DXT1_EXT = 0x83F0;
inline constexpr GLenum GL_COMPRESSED_RGBA_S3TC_DXT1_EXT = 0x83F1;
inline constexpr GLenum GL_COMPRESSED_RGBA_S3TC_DXT3_EXT = 0x83F2;
inline constexpr GLenum GL_COMPRESSED_RGBA_S3TC_DXT5_EXT = 0x83F3;

// Floating-point exceptions masked and rounding to nearest, for the whole run: a division by
// zero or an invalid operation gives an infinity or a NaN instead of a trap.
void MaskFloatingPointExceptions();

// Loads "libGL.so.1" and "libGLU.so.1" and takes every OpenGL 1.1 and GLU entry point by name.
// A library that cannot be loaded leaves its entry points absent, without a message. Returns
// true when both libraries loaded and every entry point was found. May be called again.
bool BindOpenGL();
bool BindOpenGL(const char* glLibrary, const char* gluLibrary);

// Forgets every bound entry point (the libraries stay loaded), so that nothing is called until
// the next BindOpenGL. For tests of the absent case.
void UnbindOpenGL();

// The names BindOpenGL looks up, and whether one of them (or an OpenGL 1.3 name kept by
// LoadOpenGL13) is bound now.
const std::vector<std::string>& EntryPointNames();
bool IsBound(std::string_view name);

// The OpenGL 1.3 functions in the order LoadOpenGL13 fetches them.
extern const std::array<const char*, 46> OpenGL13Names;

// A proc-address lookup: a null result means "not found".
using ProcAddressLookup = std::function<void*(const char* name)>;

// glXGetProcAddressARB from libGL.so.1, for a context made without a toolkit's own lookup.
// Null when libGL.so.1 or the name is missing.
void* GLXProcAddress(const char* name);

// Reads glGetString(GL_EXTENSIONS), then fetches the 46 OpenGL 1.3 names in order through the
// lookup, stopping at the first missing one. True only when all 46 were found. Of them only
// glCompressedTexImage2D is kept for calling; it is absent unless this fetch found it.
bool LoadOpenGL13(const ProcAddressLookup& lookup);

// OpenGL 1.1.
void Begin(GLenum mode);
void BindTexture(GLenum target, GLuint texture);
void Clear(GLbitfield mask);
void ClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void Color3f(GLfloat red, GLfloat green, GLfloat blue);
void Color4fv(const GLfloat* v);
void ColorMaterial(GLenum face, GLenum mode);
void CullFace(GLenum mode);
void DeleteTextures(GLsizei n, const GLuint* textures);
void Disable(GLenum cap);
void Enable(GLenum cap);
void End();
void Finish();
void Flush();
void FrontFace(GLenum mode);
void GenTextures(GLsizei n, GLuint* textures);
GLenum GetError(); // GL_NO_ERROR when absent
void GetBooleanv(GLenum pname, GLboolean* params);
void GetFloatv(GLenum pname, GLfloat* params);
void GetIntegerv(GLenum pname, GLint* params);
void GetLightfv(GLenum light, GLenum pname, GLfloat* params);
void GetMaterialfv(GLenum face, GLenum pname, GLfloat* params);
std::string GetString(GLenum name); // empty when absent or null
void GetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params);
void GetTexParameteriv(GLenum target, GLenum pname, GLint* params);
GLboolean IsEnabled(GLenum cap);     // GL_FALSE when absent
GLboolean IsTexture(GLuint texture); // GL_FALSE when absent
void Lightfv(GLenum light, GLenum pname, const GLfloat* params);
void LineWidth(GLfloat width);
void LoadIdentity();
void Materialfv(GLenum face, GLenum pname, const GLfloat* params);
void MatrixMode(GLenum mode);
void Normal3fv(const GLfloat* v);
void Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
           GLdouble zFar);
void PixelStorei(GLenum pname, GLint param);
void PolygonMode(GLenum face, GLenum mode);
void PolygonOffset(GLfloat factor, GLfloat units);
void PopMatrix();
void PushMatrix();
void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                GLvoid* pixels);
void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void Scalef(GLfloat x, GLfloat y, GLfloat z);
void ShadeModel(GLenum mode);
void TexCoord2fv(const GLfloat* v);
void TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                GLint border, GLenum format, GLenum type, const GLvoid* pixels);
void TexParameteri(GLenum target, GLenum pname, GLint param);
void Translatef(GLfloat x, GLfloat y, GLfloat z);
void Vertex3f(GLfloat x, GLfloat y, GLfloat z);
void Vertex3fv(const GLfloat* v);
void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
// Client vertex arrays and a whole model-view matrix (column-major).
void ColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void DisableClientState(GLenum array);
void DrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
void EnableClientState(GLenum array);
void LoadMatrixf(const GLfloat* m);
void NormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer);
void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void VertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
// Whether every entry point of the client vertex arrays is bound.
bool HasVertexArrays();
// Whether a whole model-view matrix can be given and read back (LoadMatrixf, GetFloatv).
bool HasLoadMatrix();

// GLU.
void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
std::string ErrorString(GLenum error); // empty when absent

// OpenGL 1.3, after LoadOpenGL13.
bool HasCompressedTexImage2D();
void CompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                          GLsizei height, GLint border, GLsizei imageSize, const GLvoid* data);

} // namespace gl
