// nifthumb [-s SIZE] [--textures ROOT]... INPUT OUTPUT: a SIZE x SIZE PNG picture of a model, for
// file managers. It loads the model as the viewer does, frames what the viewer shows after the load
// and draws it with the viewer's renderer and textures, through an EGL context that needs no
// display.
#include "AtomicFile.h"
#include "Camera.h"
#include "EglContext.h"
#include "Exceptions.h"
#include "GLEntryPoints.h"
#include "LoadPipeline.h"
#include "ModelPath.h"
#include "PngEncoder.h"
#include "Renderer.h"
#include "TextureLookup.h"
#include "TextureManager.h"
#include "ToolMain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const Usage = "Usage: nifthumb [-s SIZE] [--textures ROOT]... INPUT OUTPUT\n"
                          "Writes a SIZE x SIZE PNG picture (default 256, 128 to 1024) of the\n"
                          "model in INPUT (a .nif file or an .npk/.mpk archive) to OUTPUT.\n"
                          "Textures come from the model's folder, the archive it came from, its\n"
                          "data root and each ROOT given (a folder or an archive), in that order.\n"
                          "\n"
                          "  -s SIZE, --size SIZE  the picture's width and height in pixels\n"
                          "  --textures ROOT       look for textures in ROOT too; repeatable\n"
                          "  --help                show this help and exit\n"
                          "  --version             show the version and exit\n"
                          "Options that take a value take it as the next argument or after \"=\"\n"
                          "(--size=512, -s512); \"--\" ends the options.\n";

constexpr int DefaultSize = 256, MinSize = 128, MaxSize = 1024;

struct TOptions {
    int Size = DefaultSize;
    std::vector<std::string> TextureRoots;
    std::string Input, Output;
};

TParsed ParseArguments(int argc, char** argv, TOptions& options) {
    CLI::App parser("", "nifthumb");
    PrepareToolParser(parser);
    AddWholeNumberOption(parser, "-s,--size", options.Size, MinSize, MaxSize, "");
    parser.add_option("--textures", options.TextureRoots)->allow_extra_args(false);
    parser.add_option("INPUT", options.Input)->required();
    parser.add_option("OUTPUT", options.Output)->required();
    return ParseToolArguments(parser, argc, argv);
}

// Mesa's llvmpipe compiles every vertex shader variant a frame meets (one per combination of
// lighting, colour and texture-coordinate arrays) with LLVM, 20 to 40 ms each, and a file
// manager's sandbox leaves it no shader cache to keep them in: for the samples that was 5 of the
// 7 compilations and most of a thumbnail's time. One frame of a small picture sends few vertices,
// so the draw module's interpreter shades them sooner than LLVM compiles, with the same pixels
// (measured on the samples; a 300,000-triangle model draws about 15% slower). Must come before
// the driver is loaded; a value the user set stays.
void UseInterpretedVertexShading() {
    setenv("DRAW_USE_LLVM", "0", 0);
}

// GL's rows run bottom-up, PNG's top-down.
std::vector<uint8_t> ReadFrame(int size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    gl::PixelStorei(gl::GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, size, size, gl::GL_RGBA, gl::GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(size) * 4;
    for (int y = 0; y < size; ++y)
        std::memcpy(flipped.data() + y * row, pixels.data() + (size - 1 - y) * row, row);
    return flipped;
}

std::vector<uint8_t> Render(const TOptions& options) {
    // The model is read before any GL is started: a file that holds nothing to draw fails at the
    // cost of reading it, not of bringing up a GL driver as well.
    TTextureFinder finder(TextureRootsFor(options.Input, options.Input, options.TextureRoots));
    std::unique_ptr<TNIFFile> model;
    TLoadHooks hooks;
    // A file name may hold "%d": the input is opened as given, never as a template.
    hooks.Open = [&options](const std::string&) { return OpenModelStream(options.Input); };
    const TLoadResult loaded =
        LoadModelFile({.Text = options.Input, .ReadTextures = false}, model, hooks);
    const TTreeView view = ViewAfterLoad(loaded.Items);
    if (view.Object == nullptr)
        throw Exception("The model has no root object to draw");

    UseInterpretedVertexShading();
    TEglContext context(options.Size, options.Size);
    if (!gl::BindOpenGL())
        throw Exception("Cannot load the OpenGL libraries libGL.so.1 and libGLU.so.1");
    TTextureManager textures(nullptr);
    TSceneRenderer renderer(textures, nullptr);
    renderer.Init(TEglContext::ProcAddress);
    renderer.Resize(options.Size, options.Size);
    LoadTextureImages(
        *model, finder, [](const std::string&) {},
        [&textures](const TNiImage& image, const TDDSImage& dds) { textures.Upload(image, dds); });
    // A framed view draws its axes over the model; a thumbnail shows the model alone.
    renderer.ShowAxes(false);

    TCamera camera;
    camera.Home();
    camera.Frame(SelectionBounds(view.Object, false, view.Ancestors), 1.0);
    renderer.BeginFrame();
    renderer.DrawSelection(view.Object, camera, true, view.Ancestors);
    gl::Finish();
    std::vector<uint8_t> pixels = ReadFrame(options.Size);
    textures.FreeTextures();
    return pixels;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    const TParsed parsed = ParseArguments(argc, argv, options);
    gl::MaskFloatingPointExceptions();
    return RunTool("nifthumb", Usage, parsed, [&options] {
        // A file manager must never see half a picture.
        CheckWritableTarget(options.Output);
        const auto size = static_cast<uint32_t>(options.Size);
        WriteFileAtomically(options.Output, EncodePng({size, size, Render(options)}));
        return 0;
    });
}
