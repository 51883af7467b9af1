// nifthumb [-s SIZE] INPUT OUTPUT: a SIZE x SIZE PNG picture of a model, for file managers. It
// loads the model as the viewer does, frames what the viewer shows after the load and draws it
// with the viewer's renderer and textures, through an EGL context that needs no display.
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
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "Usage: nifthumb [-s SIZE] [--textures ROOT]... INPUT OUTPUT\n"
    "Writes a SIZE x SIZE PNG picture (default 256, 128 to 1024) of the\n"
    "model in INPUT (a .nif file or an .npk/.mpk archive) to OUTPUT.\n"
    "Textures come from the model's folder, the archive it came from, its\n"
    "data root and each ROOT given (a folder or an archive), in that order.\n";

constexpr int DefaultSize = 256, MinSize = 128, MaxSize = 1024;

struct TOptions {
    int Size = DefaultSize;
    std::vector<std::string> TextureRoots;
    std::string Input, Output;
};

std::optional<int> ParseSize(const std::string& text) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != text.npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < MinSize || value > MaxSize)
        return std::nullopt;
    return value;
}

bool ParseArguments(int argc, char** argv, TOptions& options) {
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "-s") {
            const std::optional<int> size = i + 1 < argc ? ParseSize(argv[++i]) : std::nullopt;
            if (!size)
                return false;
            options.Size = *size;
        } else if (!optionsEnded && arg == "--textures") {
            if (i + 1 >= argc)
                return false;
            options.TextureRoots.push_back(argv[++i]);
        } else if (!optionsEnded && arg.rfind("--textures=", 0) == 0) {
            options.TextureRoots.push_back(arg.substr(11));
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return false;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2)
        return false;
    options.Input = paths[0];
    options.Output = paths[1];
    return true;
}

// What the viewer draws after a load: the pre-selected item, else the root, with the objects
// above it on the tree's path (items come in fill order, so the nearest earlier item one level
// up is the parent).
struct TView {
    const TNIFNode* Object = nullptr;
    std::vector<const TNIFNode*> Ancestors;
};

TView ViewAfterLoad(const std::vector<TTreeItem>& items) {
    TView view;
    size_t chosen = 0;
    while (chosen < items.size() && !items[chosen].Selected)
        ++chosen;
    if (chosen == items.size())
        chosen = 0;
    if (items.empty())
        return view;
    view.Object = items[chosen].Object;
    int depth = items[chosen].Depth;
    for (size_t i = chosen; i-- > 0 && depth > 0;)
        if (items[i].Depth == depth - 1) {
            view.Ancestors.insert(view.Ancestors.begin(), items[i].Object);
            --depth;
        }
    return view;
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
    const TView view = ViewAfterLoad(loaded.Items);
    if (view.Object == nullptr)
        throw Exception("The model has no root object to draw");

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
    const TParse parsed = ParseArguments(argc, argv, options) ? TParse::Run : TParse::Bad;
    gl::MaskFloatingPointExceptions();
    return RunTool("nifthumb", Usage, parsed, [&options] {
        // A file manager must never see half a picture.
        CheckWritableTarget(options.Output);
        const auto size = static_cast<uint32_t>(options.Size);
        WriteFileAtomically(options.Output, EncodePng({size, size, Render(options)}));
        return 0;
    });
}
