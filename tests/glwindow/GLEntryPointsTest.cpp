/*
 * Checks the gl:: layer that binds GL and GLU entry points by name at run time. It covers which
 * names BindOpenGL resolves and that a library that cannot be loaded leaves its functions unbound
 * without printing anything. Unbound wrappers do nothing and return empty or false values.
 * LoadOpenGL13 fetches the OpenGL 1.3 names in a fixed order and stops at the first one it cannot
 * find. Several tests rebind or reset the loaded state before they end, since the bindings are
 * shared by every test in the process; calls that need a context run inside TCurrentContext, a
 * hidden view set up as the viewer sets up its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "GLCurrentContext.h"
#include "GLEntryPoints.h"
#include "GLTestHost.h"

namespace {

// Every GL and GLU function the program and its tests call.
const char* const RequiredEntryPoints[] = {
    "glBegin",        "glBindTexture",   "glClear",        "glClearColor",     "glColor3f",
    "glColor4fv",     "glColorMaterial", "glCullFace",     "glDeleteTextures", "glDisable",
    "glEnable",       "glEnd",           "glFrontFace",    "glGenTextures",    "glGetError",
    "glLightfv",      "glLineWidth",     "glLoadIdentity", "glMaterialfv",     "glMatrixMode",
    "glNormal3fv",    "glOrtho",         "glPolygonMode",  "glPopMatrix",      "glPushMatrix",
    "glRotatef",      "glScalef",        "glShadeModel",   "glTexCoord2fv",    "glTexParameteri",
    "glTranslatef",   "glVertex3f",      "glVertex3fv",    "glViewport",       "gluPerspective",
    "gluErrorString", "glReadPixels",    "glFinish",       "glGetIntegerv",    "glGetString",
    "glIsEnabled",    "glGetFloatv",     "glIsTexture",    "glTexImage2D",     "glPolygonOffset",
};

// A hidden view with a current context: enough for GL state queries.
struct TCurrentContext {
    // The view stays hidden; InitGL alone makes its context current, which is all the state
    // queries below need.
    TglWindow View;
    TCurrentContext() {
        ConfigureLikeViewer(View);
        // A context failure reports through ShowError; sending it to ADD_FAILURE fails the test
        // instead of opening a modal message box that would block the run.
        View.ShowError = [](const std::string& message) { ADD_FAILURE() << message; };
        View.InitGL();
    }
};

TEST(GLEntryPoints, BindOpenGLResolvesEveryEntryPointTheProgramCalls) {
    ASSERT_TRUE(gl::BindOpenGL());
    // Both directions are checked: every name the program needs must be listed and bound, and
    // every listed name must be bound, so an extra entry that fails to resolve also shows up.
    const std::vector<std::string>& names = gl::EntryPointNames();
    for (const char* name : RequiredEntryPoints) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_TRUE(gl::IsBound(name)) << name;
    }
    for (const std::string& name : names)
        EXPECT_TRUE(gl::IsBound(name)) << name;
    // An unknown name is reported unbound rather than found.
    EXPECT_FALSE(gl::IsBound("glNoSuchFunction"));
}

TEST(GLEntryPoints, ALibraryThatCannotBeLoadedLeavesItsEntryPointsAbsentSilently) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Only the GL library cannot be loaded here; GLU still loads, so the result is false while
    // gluPerspective stays bound.
    const bool complete = gl::BindOpenGL("libNoSuchGL.so.1", "libGLU.so.1");
    const std::string printed =
        testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_FALSE(complete);
    // The failure must be silent, with nothing on stderr or stdout.
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(gl::IsBound("glBegin"));
    EXPECT_FALSE(gl::IsBound("glGetError"));
    EXPECT_TRUE(gl::IsBound("gluPerspective"));
    // With glGetError unbound, GetError returns GL_NO_ERROR instead of calling anything.
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
    gl::Begin(gl::GL_TRIANGLES); // absent: not called
    gl::End();

    // This is the reverse case: GL loads and GLU does not, so ErrorString falls back to an empty
    // string.
    EXPECT_FALSE(gl::BindOpenGL("libGL.so.1", "libNoSuchGLU.so.1"));
    EXPECT_TRUE(gl::IsBound("glBegin"));
    EXPECT_FALSE(gl::IsBound("gluErrorString"));
    EXPECT_EQ(gl::ErrorString(gl::GL_INVALID_ENUM), "");
    // Rebinding with the default libraries restores full bindings for the tests that run later in
    // the same process.
    EXPECT_TRUE(gl::BindOpenGL());
}

TEST(GLEntryPoints, AbsentEntryPointsAreNeverCalled) {
    TCurrentContext context;
    // The colour is set while bound, so the value read back after rebinding at the end shows that
    // the unbound ClearColor below changed nothing.
    gl::ClearColor(0.25f, 0.5f, 0.75f, 1.0f);

    gl::UnbindOpenGL();
    EXPECT_FALSE(gl::IsBound("glClearColor"));
    gl::ClearColor(1, 0, 0, 0); // must not reach GL
    gl::Enable(0xFFFF);         // would record GL_INVALID_ENUM
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
    EXPECT_EQ(gl::ErrorString(gl::GL_INVALID_ENUM), "");
    EXPECT_EQ(gl::GetString(gl::GL_VERSION), "");
    // Each unbound query returns a neutral value: GL_NO_ERROR, an empty string, or GL_FALSE;
    // GetFloatv leaves its output array unwritten.
    EXPECT_EQ(gl::IsEnabled(gl::GL_CULL_FACE), gl::GL_FALSE);
    gl::GLfloat untouched[4] = {-1, -1, -1, -1};
    gl::GetFloatv(gl::GL_COLOR_CLEAR_VALUE, untouched);
    EXPECT_EQ(untouched[0], -1.0f);

    ASSERT_TRUE(gl::BindOpenGL());
    gl::GLfloat clear[4] = {};
    gl::GetFloatv(gl::GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR); // the bad Enable never reached GL
}

TEST(GLEntryPoints, ErrorsAreReadAndNamedThroughGLU) {
    TCurrentContext context;
    // GL keeps its error flags until they are read, and several may be set at once. The loop
    // drains them so a leftover flag is not read in place of GL_INVALID_ENUM.
    while (gl::GetError() != gl::GL_NO_ERROR) {
    }
    gl::Enable(0xFFFF);
    EXPECT_EQ(gl::GetError(), gl::GL_INVALID_ENUM);
    // One GetError clears the flag it returns, so the second read gives GL_NO_ERROR.
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
    EXPECT_EQ(gl::ErrorString(gl::GL_INVALID_ENUM), "invalid enumerant");
    EXPECT_EQ(gl::ErrorString(gl::GL_OUT_OF_MEMORY), "out of memory");
}

// The order is part of what is checked, because LoadOpenGL13 asks for the names in exactly this
// sequence and the fetch cases below count positions in it.
TEST(GLEntryPoints, OpenGL13NamesAreTheFortySixInFetchOrder) {
    std::vector<std::string> expected = {"glActiveTexture", "glClientActiveTexture"};
    // Sizes 1 to 4 with eight suffixes each give 32 MultiTexCoord names after the two texture-unit
    // names; the twelve below bring the total to 46.
    for (int size = 1; size <= 4; ++size)
        for (const char* suffix : {"d", "dv", "f", "fv", "i", "iv", "s", "sv"})
            expected.push_back("glMultiTexCoord" + std::to_string(size) + suffix);
    for (const char* name :
         {"glLoadTransposeMatrixf", "glLoadTransposeMatrixd", "glMultTransposeMatrixf",
          "glMultTransposeMatrixd", "glSampleCoverage", "glCompressedTexImage3D",
          "glCompressedTexImage2D", "glCompressedTexImage1D", "glCompressedTexSubImage3D",
          "glCompressedTexSubImage2D", "glCompressedTexSubImage1D", "glGetCompressedTexImage"})
        expected.push_back(name);
    ASSERT_EQ(expected.size(), 46u);
    ASSERT_EQ(gl::OpenGL13Names.size(), 46u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(gl::OpenGL13Names[i], expected[i]) << "position " << i;
}

struct TFetchCase {
    const char* Missing; // the one name the lookup does not find, or null
    bool Result;
    std::size_t Asked; // names looked up before the fetch ended
    bool KeepsCompressedTexImage2D;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TFetchCase& c, std::ostream* os) {
    *os << "missing " << (c.Missing ? c.Missing : "nothing");
}

class LoadOpenGL13Fetch : public testing::TestWithParam<TFetchCase> {};

TEST_P(LoadOpenGL13Fetch, StopsAtTheFirstMissingName) {
    const TFetchCase& fetch = GetParam();
    std::vector<std::string> asked;
    static char found; // any non-null address stands for a found function
    const bool result = gl::LoadOpenGL13([&](const char* name) -> void* {
        asked.push_back(name);
        // Null is returned only for the one name the case marks missing; every other name gets the
        // same non-null address.
        return fetch.Missing && asked.back() == fetch.Missing ? nullptr : &found;
    });
    EXPECT_EQ(result, fetch.Result);
    ASSERT_EQ(asked.size(), fetch.Asked);
    for (std::size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(asked[i], gl::OpenGL13Names[i]);
    EXPECT_EQ(gl::HasCompressedTexImage2D(), fetch.KeepsCompressedTexImage2D);
    EXPECT_EQ(gl::IsBound("glCompressedTexImage2D"), fetch.KeepsCompressedTexImage2D);
    // The fake address must never be called: forget it.
    EXPECT_FALSE(gl::LoadOpenGL13([](const char*) -> void* { return nullptr; }));
    // A fetch in which every lookup returns null leaves CompressedTexImage2D unbound, so later
    // tests start without the fake address.
    EXPECT_FALSE(gl::HasCompressedTexImage2D());
}

// glMultiTexCoord3f is asked 21st: the 2 texture-unit names and 16 names for sizes 1 and 2 come
// first, then 3d, 3dv and 3f. When glCompressedTexImage2D, the 41st, is missing, it stays unbound.
// When the fetch stops later, at 42 or 46, it was already found and stays bound even though the
// result is false.
INSTANTIATE_TEST_SUITE_P(GLEntryPoints, LoadOpenGL13Fetch,
                         testing::Values(TFetchCase{nullptr, true, 46, true},
                                         TFetchCase{"glActiveTexture", false, 1, false},
                                         TFetchCase{"glMultiTexCoord3f", false, 21, false},
                                         TFetchCase{"glCompressedTexImage2D", false, 41, false},
                                         TFetchCase{"glCompressedTexImage1D", false, 42, true},
                                         TFetchCase{"glGetCompressedTexImage", false, 46, true}));

TEST(GLEntryPoints, MesaProvidesCompressedTexImage2DForS3TC) {
    TCurrentContext context;
    // With no argument LoadOpenGL13 uses the real lookup, which relies on the context made current
    // above.
    ASSERT_TRUE(gl::LoadOpenGL13());
    ASSERT_TRUE(gl::HasCompressedTexImage2D());
    // Pending errors are drained so the GetError after each upload reports only that upload.
    while (gl::GetError() != gl::GL_NO_ERROR) {
    }

    struct TUpload {
        gl::GLenum Format;
        // DXT1 packs a 4x4 block into 8 bytes and DXT3 and DXT5 into 16, so Bytes is the whole
        // image for a 4x4 level and must equal the size GL reports back.
        int Bytes; // one 4x4 block
    };
    for (TUpload upload : {TUpload{gl::GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
                           TUpload{gl::GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
                           TUpload{gl::GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16}}) {
        // The byte content is arbitrary; only the format and size are checked.
        const std::vector<unsigned char> block(upload.Bytes, 0x55);
        gl::GLuint texture = 0;
        gl::GenTextures(1, &texture);
        gl::BindTexture(gl::GL_TEXTURE_2D, texture);
        gl::CompressedTexImage2D(gl::GL_TEXTURE_2D, 0, upload.Format, 4, 4, 0, upload.Bytes,
                                 block.data());
        EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR) << upload.Format;
        gl::GLint format = 0, size = 0;
        gl::GetTexLevelParameteriv(gl::GL_TEXTURE_2D, 0, gl::GL_TEXTURE_INTERNAL_FORMAT, &format);
        gl::GetTexLevelParameteriv(gl::GL_TEXTURE_2D, 0, gl::GL_TEXTURE_COMPRESSED_IMAGE_SIZE,
                                   &size);
        EXPECT_EQ(static_cast<gl::GLenum>(format), upload.Format);
        EXPECT_EQ(size, upload.Bytes);
        // IsTexture is true while the name exists and false after DeleteTextures, showing the
        // texture was created and freed.
        EXPECT_EQ(gl::IsTexture(texture), gl::GL_TRUE);
        gl::DeleteTextures(1, &texture);
        EXPECT_EQ(gl::IsTexture(texture), gl::GL_FALSE);
    }
}

TEST(GLEntryPoints, FloatingPointExceptionsMaskedAndRoundingToNearest) {
    // Traps for division by zero and invalid operations are switched on and rounding is moved away
    // from nearest, so MaskFloatingPointExceptions has both to undo.
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    std::fesetround(FE_UPWARD);
    gl::MaskFloatingPointExceptions();
    EXPECT_EQ(fegetexcept(), 0);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // volatile keeps the divisions at run time, under the mode now in force, rather than letting
    // the compiler fold them.
    volatile double zero = 0.0;
    // With traps masked, 1/0 and 0/0 yield infinity and NaN instead of raising a signal.
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
    volatile double third = 1.0;
    // Equals the correctly rounded third only when rounding to nearest is in force again.
    EXPECT_EQ(third / 3.0, 1.0 / 3.0);
}

} // namespace
