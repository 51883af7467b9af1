// nifthumb [-s SIZE] [--textures ROOT]... INPUT OUTPUT: a SIZE x SIZE PNG picture of a model, for
// file managers. It loads the model as the viewer does, frames what the viewer shows after the load
// and draws it with the viewer's renderer and textures, through an EGL context that needs no
// display. nifthumb [-s SIZE] [--textures ROOT]... [-j N] [--force] PATH... OUTDIR: a picture of
// every model of the files, folders and archives under OUTDIR, one line per model. nifthumb --cache
// PATH...: the same models' pictures into the desktop's shared thumbnail cache, where a file
// manager finds them drawn with the textures its sandboxed thumbnailer cannot see.
#include "AtomicFile.h"
#include "Camera.h"
#include "EglContext.h"
#include "Exceptions.h"
#include "Format.h"
#include "GLEntryPoints.h"
#include "InflateStream.h"
#include "LoadPipeline.h"
#include "ModelBatch.h"
#include "ModelCheck.h"
#include "ModelPath.h"
#include "Placement.h"
#include "PngEncoder.h"
#include "Renderer.h"
#include "ShapeData.h"
#include "TextureLookup.h"
#include "TextureManager.h"
#include "ThumbnailCache.h"
#include "ToolMain.h"
#include "Version.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "Usage: nifthumb [-s SIZE] [--textures ROOT]... INPUT OUTPUT\n"
    "       nifthumb [-s SIZE] [--textures ROOT]... [-j N] [--force] PATH... OUTDIR\n"
    "       nifthumb --cache [-s SIZE] [--textures ROOT]... [-j N] [--force] PATH...\n"
    "Writes a SIZE x SIZE PNG picture (default 256, 128 to 1024) of the\n"
    "model in INPUT (a .nif file or an .npk/.mpk archive) to OUTPUT.\n"
    "Textures come from the model's folder, the archive it came from, its\n"
    "data root and each ROOT given (a folder or an archive), in that order.\n"
    "\n"
    "Many models (more than one PATH, a PATH that is a folder, or an OUTDIR\n"
    "that is a folder already and does not end in .png): every model of the\n"
    "files, the folders (searched for .nif, .npk and .mpk files in any letter\n"
    "case) and the archives (entry 0 and every .nif entry) gets its own\n"
    "picture under OUTDIR (made when missing), at its path below the folder\n"
    "given (a file given by itself: its name) with the extension .png:\n"
    "DIR/a/b/c.npk gives OUTDIR/a/b/c.png from the archive's entry 0 and\n"
    "OUTDIR/a/b/c/inner/h.png from its entry inner/h.nif. Prints one line per\n"
    "model in that order, as nifdump --check does (\"<path>: ok\", \"<path>:\n"
    "partial: ...\", \"<path>: failed: <message>\"), \"<path>: skipped, up to\n"
    "date\" when the picture is newer than the model's file, and a summary\n"
    "line; the exit status is 1 when a model failed. An entry name that would\n"
    "lead out of OUTDIR, or a model whose picture another model already has,\n"
    "fails.\n"
    "\n"
    "--cache: the pictures of the files (a plain model file, an archive's\n"
    "entry 0) go into the desktop's shared thumbnail cache\n"
    "($XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails), where file\n"
    "managers look before they run a thumbnailer: normal (128) and large\n"
    "(256) pictures, and x-large (512) and xx-large (1024) when SIZE reaches\n"
    "them. An entry that records the file as it is now is kept (\"skipped, up\n"
    "to date\") unless --force is given. The cache's folders may not be links.\n"
    "\n"
    "  -s SIZE, --size SIZE  the picture's width and height in pixels\n"
    "  --textures ROOT       look for textures in ROOT too; repeatable\n"
    "  -j N, --jobs N        many models: draw N models at a time (default:\n"
    "                        the number of cores)\n"
    "  --force               many models: write every picture, up to date or not\n"
    "  --cache               write into the shared thumbnail cache (no OUTDIR)\n"
    "  --tint-missing        a shape whose texture is not found keeps its look:\n"
    "                        pale vertex colours are tinted (see the README)\n"
    "                        instead of showing the missing-texture checker;\n"
    "                        for sandboxes that hide the textures\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "Options that take a value take it as the next argument or after \"=\"\n"
    "(--size=512, -s512); \"--\" ends the options.\n";

constexpr int DefaultSize = 256, MinSize = 128, MaxSize = 1024;

struct TOptions {
    int Size = DefaultSize;
    bool Cache = false;
    bool TintMissing = false;
    std::vector<std::string> TextureRoots;
    TBatchArguments Models;
};

TParsed ParseArguments(int argc, char** argv, TOptions& options) {
    CLI::App parser("", "nifthumb");
    PrepareToolParser(parser);
    AddWholeNumberOption(parser, "-s,--size", options.Size, MinSize, MaxSize, "");
    parser.add_option("--textures", options.TextureRoots)->allow_extra_args(false);
    AddBatchOptions(parser, options.Models);
    parser.add_flag("--cache", options.Cache);
    parser.add_flag("--tint-missing", options.TintMissing);
    std::vector<std::string> positionals;
    parser.add_option("INPUT", positionals)->required();
    const TParsed parsed = ParseToolArguments(parser, argc, argv);
    if (parsed.Action != TParse::Run)
        return parsed;
    if (options.Cache) {
        // Every argument is a PATH: the cache is where the pictures go.
        options.Models.Many = true;
        options.Models.Paths = positionals;
        return parsed;
    }
    if (const std::string fault = TakeModelArguments(positionals, {".png"}, options.Models);
        !fault.empty())
        return {TParse::Bad, fault};
    return parsed;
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

// Names may hold any byte.
void Warn(const std::string& text) {
    std::fprintf(stderr, "nifthumb: warning: %s\n", EscapeControlBytes(text).c_str());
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

// The picture of a frame cleared and nothing drawn, as GL stores the clear colour: each channel
// scaled to 0..255 and rounded.
std::vector<uint8_t> BackgroundPicture(int size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(std::lround(ViewBackground[i % 4] * 255.0f));
    return pixels;
}

// The context to draw in: one for the one model, or one per worker process for many, made at the
// worker's first model (a context is not carried across a fork) and kept for the rest.
class TDrawContext {
  public:
    TDrawContext(int size, bool keep) {
        static std::unique_ptr<TEglContext> kept;
        if (keep && kept)
            return;
        auto context = std::make_unique<TEglContext>(size, size);
        if (!gl::BindOpenGL())
            throw Exception("Cannot load the OpenGL libraries libGL.so.1 and libGLU.so.1");
        (keep ? kept : Own) = std::move(context);
    }

  private:
    std::unique_ptr<TEglContext> Own;
};

std::vector<uint8_t> Render(const TOptions& options, const std::string& input, TModelCheck& check) {
    // The model is read before any GL is started: a file that holds nothing to draw fails at the
    // cost of reading it, not of bringing up a GL driver as well.
    // A file name may hold "%d": the input is opened as given, never as a template.
    const TModelPath path = TModelPath::Named(input);
    TTextureFinder finder(TextureRootsFor(path, options.TextureRoots));
    std::unique_ptr<TNIFFile> model;
    const TLoadResult loaded = LoadModelFile({.Model = path, .ReadTextures = false}, model, {});
    const TTreeView view = ViewAfterLoad(loaded.Items);
    if (view.Object == nullptr)
        throw Exception("The model has no root object to draw");
    check = LoadedModelCheck(*model);
    if (check.SkippedTriangles > 0)
        Warn(input + ": " + SkippedTrianglesText(check.SkippedTriangles));
    const TBounds bounds = SelectionBounds(view.Object, false, view.Ancestors);
    // A draw that would send no vertex shows the background alone: no GL driver (tens of
    // megabytes and a tenth of a second) is brought up to clear a picture.
    if (bounds.Empty)
        return BackgroundPicture(options.Size);

    UseInterpretedVertexShading();
    const TDrawContext context(options.Size, options.Models.Many);
    // Only what was left out is said; the texture's own line before it names it.
    std::string texture;
    const auto log = [&texture, &input](const std::string& line) {
        if (line.rfind("Loading texture ", 0) == 0)
            texture = line.substr(16);
        else if (line.size() > 10 && line.compare(line.size() - 10, 10, ": left out") == 0)
            Warn(input + ": texture " + texture + ":" + line.substr(1));
    };
    TTextureManager textures(log);
    // A kept context draws the worker's next model: none of this model's textures may stay
    // bound for it, also when this draw fails (deleting the bound texture unbinds it).
    struct TFreeTextures {
        TTextureManager& Textures;
        ~TFreeTextures() { Textures.FreeTextures(); }
    } freeTextures{textures};
    TSceneRenderer renderer(textures, nullptr);
    renderer.Init(TEglContext::ProcAddress);
    renderer.Resize(options.Size, options.Size);
    textures.ExpectImages(*model);
    try {
        LoadTextureImages(*model, finder, log,
                          [&textures](const TNiImage& image, const TDDSImage& dds) {
                              textures.Upload(image, dds);
                          });
    } catch (const std::exception& error) {
        // As the window goes on without the textures a damaged one kept from loading.
        Warn(input + ": texture " + texture + ": " + FailureText(error) +
             ": it and the textures after it left out");
    }
    // A framed view draws its axes over the model; a thumbnail shows the model alone.
    renderer.ShowAxes(false);
    // In a file manager's sandbox the textures beside the model are out of sight: there a
    // missing texture is the rule, and a checker on every shape would hide the model.
    renderer.TintPaleColoursWithoutTexture(options.TintMissing);

    TCamera camera;
    camera.Home();
    camera.Frame(bounds, 1.0);
    renderer.BeginFrame();
    renderer.DrawSelection(view.Object, camera, true, view.Ancestors);
    gl::Finish();
    return ReadFrame(options.Size);
}

// A file manager must never see half a picture.
TModelCheck WritePicture(const TOptions& options, const std::string& input,
                         const std::string& output) {
    CheckWritableTarget(output);
    const auto size = static_cast<uint32_t>(options.Size);
    TModelCheck check;
    std::vector<uint8_t> picture;
    try {
        picture = Render(options, input, check);
    } catch (const EZlibError& error) {
        throw Exception(FailureText(error));
    }
    WriteFileAtomically(output, EncodePng({size, size, std::move(picture)}));
    return check;
}

std::string CacheSoftware() {
    return std::string("nifthumb ") + NifviewVersion;
}

// The file's details are taken before the model is read: a file changed while it is drawn
// leaves an entry that is stale at once, never one that passes for the new file.
TModelCheck WriteCachePictures(const TOptions& options, const std::string& path,
                               const std::string& file) {
    const std::string folder = ThumbnailCacheFolder();
    const std::vector<TCacheSize> sizes = CacheSizesUpTo(options.Size);
    PrepareCacheFolders(folder, sizes);
    const TCacheFile cached = CacheFileOf(file);
    TOptions largest = options;
    largest.Size = sizes.back().Pixels;
    TModelCheck check;
    const auto pixels = static_cast<uint32_t>(largest.Size);
    WriteCacheEntries(folder, sizes, cached, {pixels, pixels, Render(largest, path, check)},
                      CacheSoftware());
    return check;
}

bool CachePicturesCurrent(const TOptions& options, const std::string& file) {
    const std::string folder = ThumbnailCacheFolder();
    TCacheFile cached;
    try {
        cached = CacheFileOf(file);
    } catch (const Exception&) {
        return false; // the worker reports why
    }
    for (const TCacheSize& size : CacheSizesUpTo(options.Size))
        if (!CacheEntryCurrent(CacheEntryPath(folder, size, cached.Uri), cached, CacheSoftware()))
            return false;
    return true;
}

int WriteCache(const TOptions& options) {
    // A cache that cannot be written is said once, before any model is drawn.
    PrepareCacheFolders(ThumbnailCacheFolder(), CacheSizesUpTo(options.Size));
    TBatchOptions batch;
    batch.Force = options.Models.Force;
    batch.Workers = options.Models.Workers;
    batch.Make = [&options](const std::string& path, const std::string& file) {
        return WriteCachePictures(options, path, file);
    };
    batch.Current = [&options](const std::string& file) {
        return CachePicturesCurrent(options, file);
    };
    return RunModelBatch(options.Models.Paths, batch);
}

int WritePictures(const TOptions& options) {
    TBatchOptions batch;
    batch.OutputFolder = options.Models.Output;
    batch.Extension = ".png";
    batch.Force = options.Models.Force;
    batch.Workers = options.Models.Workers;
    batch.Make = [&options](const std::string& path, const std::string& output) {
        return WritePicture(options, path, output);
    };
    return RunModelBatch(options.Models.Paths, batch);
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    const TParsed parsed = ParseArguments(argc, argv, options);
    gl::MaskFloatingPointExceptions();
    return RunTool("nifthumb", Usage, parsed, [&options] {
        if (options.Cache)
            return WriteCache(options);
        if (options.Models.Many)
            return WritePictures(options);
        WritePicture(options, options.Models.Paths.front(), options.Models.Output);
        return 0;
    });
}
