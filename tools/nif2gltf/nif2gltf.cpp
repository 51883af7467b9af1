// nif2gltf [--number N] [--all | --node NAME] [--rotations] [--up y|z] [--scale S]
// [--textures ROOT]... PATH OUTPUT: loads the model as nifdump does and
// writes it, or a part of it, as a glTF 2.0 asset (".glb" or ".gltf" by OUTPUT's extension).
// Prints one summary line; each warning goes to standard error.
// nif2gltf [options] [--format glb|gltf] [-j N] [--force] PATH... OUTDIR: the same for every
// model of the files, folders and archives, one asset each under OUTDIR, one line per model.
#include "Exceptions.h"
#include "Format.h"
#include "GltfExport.h"
#include "InflateStream.h"
#include "LoadPipeline.h"
#include "ModelBatch.h"
#include "ModelCheck.h"
#include "ModelPath.h"
#include "ToolMain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "Usage: nif2gltf [--number N] [--all | --node NAME] [--rotations] [--up y|z] [--scale S]\n"
    "                [--textures ROOT]... PATH OUTPUT\n"
    "       nif2gltf [--all | --node NAME] [--rotations] [--up y|z] [--scale S]\n"
    "                [--textures ROOT]... [--format glb|gltf] [-j N] [--force] PATH... OUTDIR\n"
    "Writes the model at PATH as a glTF 2.0 asset: OUTPUT ending in .glb gives one binary\n"
    "file, .gltf the JSON with its buffer (.bin) and PNG images beside it. By default the\n"
    "part the viewer shows after a load is written: the pre-selected item, else the root.\n"
    "PATH is what nifdump takes: a model, an .npk/.mpk archive (its first entry is read) or\n"
    "a \"%d\" template. Textures are looked up as the viewer looks them up. Prints one line:\n"
    "\"<n> nodes, <n> meshes, <n> triangles, <n> textures, <n> warnings\"; the warnings\n"
    "(parts left out) go to standard error.\n"
    "\n"
    "Many models (more than one PATH, a PATH that is a folder, or an OUTDIR that is a\n"
    "folder already and ends in neither .glb nor .gltf): every model of the files, the\n"
    "folders (searched for .nif, .npk and .mpk files in any letter case) and the archives\n"
    "(entry 0 and every .nif entry) gets its own asset under OUTDIR (made when missing),\n"
    "at its path below the folder given (a file given by itself: its name) with the\n"
    "extension of --format: DIR/a/b/c.npk gives OUTDIR/a/b/c.glb from the archive's entry\n"
    "0 and OUTDIR/a/b/c/inner/h.glb from its entry inner/h.nif. Prints one line per model\n"
    "in that order, as nifdump --check does (\"<path>: ok\", \"<path>: partial: ...\",\n"
    "\"<path>: failed: <message>\"), \"<path>: skipped, up to date\" when the asset is\n"
    "newer than the model's file, and a summary line; the exit status is 1 when a model\n"
    "failed. An entry name that would lead out of OUTDIR, or a model whose asset another\n"
    "model already has, fails.\n"
    "\n"
    "  --number N   the model number for a template, from 1 to 31 (default 1); one model only\n"
    "  --all        export from the root\n"
    "  --node NAME  export from the first item of that name in tree order\n"
    "  --rotations  apply node rotations, as the viewer's \"Apply node rotations\" (default off)\n"
    "  --up y|z     y: the model's Z up turned to glTF's Y up in the nodes and meshes\n"
    "               (default); z: written as stored\n"
    "  --scale S    multiply every position by S, a number above 0 (default 1)\n"
    "  --textures ROOT  look for textures in ROOT too (a folder or an .npk/.mpk archive),\n"
    "               after the model's folder, its archive and its data root; repeatable\n"
    "  --format glb|gltf  many models: the kind of asset written (default glb)\n"
    "  -j N, --jobs N  many models: export N models at a time (default: the number of cores)\n"
    "  --force      many models: write every asset, up to date or not\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "Options that take a value take it as the next argument or after \"=\"\n"
    "(--number=2); \"--\" ends the options.\n";

struct TOptions {
    int Number = 1;
    bool All = false;
    std::optional<std::string> Node;
    TGltfExportOptions Export;
    std::vector<std::string> TextureRoots;
    std::string Extension = ".glb"; // many models: the kind of asset
    TBatchArguments Models;
};

// The command line's faults that concern one model against many.
std::string ModeFault(const TOptions& options, const CLI::Option* number,
                      const CLI::Option* format) {
    if (options.Models.Many && number->count() > 0)
        return "--number needs a single PATH and OUTPUT";
    if (!options.Models.Many && format->count() > 0)
        return format->get_name() + " needs more than one model (PATH... OUTDIR)";
    return {};
}

// A finite number above 0, all of the text.
std::optional<double> ParseScale(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

TParsed ParseArguments(int argc, char** argv, TOptions& options) {
    CLI::App parser("", "nif2gltf");
    PrepareToolParser(parser);
    CLI::Option* number = AddWholeNumberOption(parser, "--number", options.Number, MinModelNumber,
                                               MaxModelNumber, "");
    CLI::Option* all = parser.add_flag("--all", options.All);
    CLI::Option* node = parser.add_option("--node", options.Node);
    all->excludes(node);
    parser.add_flag("--rotations", options.Export.ApplyRotations);
    std::string up = "y", scale = "1", format = "glb";
    parser.add_option("--up", up);
    parser.add_option("--scale", scale);
    parser.add_option("--textures", options.TextureRoots)->allow_extra_args(false);
    CLI::Option* formatOption = parser.add_option("--format", format);
    AddBatchOptions(parser, options.Models);
    std::vector<std::string> positionals;
    parser.add_option("PATH", positionals)->required();
    const TParsed parsed = ParseToolArguments(parser, argc, argv);
    if (parsed.Action != TParse::Run)
        return parsed;
    if (const std::string fault =
            TakeModelArguments(positionals, {".glb", ".gltf"}, options.Models);
        !fault.empty())
        return {TParse::Bad, fault};
    if (const std::string fault = ModeFault(options, number, formatOption); !fault.empty())
        return {TParse::Bad, fault};
    if (format != "glb" && format != "gltf")
        return {TParse::Bad, "--format: needs glb or gltf, not \"" + format + "\""};
    options.Extension = "." + format;
    if (up != "y" && up != "z")
        return {TParse::Bad, "--up: needs y or z, not \"" + up + "\""};
    options.Export.Up = up == "z" ? TUpAxis::Z : TUpAxis::Y;
    const std::optional<double> factor = ParseScale(scale);
    if (!factor)
        return {TParse::Bad, "--scale: needs a number above 0, not \"" + scale + "\""};
    options.Export.Scale = *factor;
    return parsed;
}

// The item to export from: by name, the root, or the pre-selected item (else the root).
std::optional<size_t> StartItem(const TOptions& options, const std::vector<TTreeItem>& items) {
    if (items.empty())
        return std::nullopt;
    if (options.Node) {
        for (size_t i = 0; i < items.size(); ++i) {
            const auto* named = dynamic_cast<const TNiAVObject*>(items[i].Object);
            if (named != nullptr && named->Name == *options.Node)
                return i;
        }
        throw Exception("No object named \"" + *options.Node + "\"");
    }
    return options.All ? std::optional<size_t>(0) : ItemShownAfterLoad(items);
}

// The export reads the textures itself, a row of blocks at a time, and leaves a damaged one out
// with a warning: the load's own texture step, which holds each texture whole, is not run, and
// from the moment the tree is ready the model counts as loaded. Many models are opened as named,
// never as a template.
std::vector<TTextureRoot> Load(const TOptions& options, const std::string& path,
                               std::unique_ptr<TNIFFile>& model, std::vector<TTreeItem>& items) {
    bool treeReady = false;
    TLoadHooks hooks;
    hooks.TreeReady = [&](const TNIFFile&, const std::vector<TTreeItem>& made) {
        items = made;
        treeReady = true;
    };
    TLoadRequest request{options.Models.Many ? TModelPath::Named(path)
                                             : TModelPath::FromText(path, options.Number)};
    request.UserTextureRoots = options.TextureRoots;
    request.ReadTextures = false;
    // The roots are those of the load; one that names nothing ends it before the model is read.
    std::vector<TTextureRoot> roots;
    hooks.Opened = [&](const std::string&) {
        roots = TextureRootsFor(request.Model, options.TextureRoots);
    };
    try {
        LoadModelFile(request, model, hooks);
    } catch (...) {
        if (!treeReady)
            throw;
    }
    return roots;
}

// Writes the asset of the model at path; returns how the load went, with the export's summary.
TModelCheck Export(const TOptions& options, const std::string& path, const std::string& output,
                   TGltfExportSummary& summary) {
    std::unique_ptr<TNIFFile> model;
    std::vector<TTreeItem> items;
    std::vector<TTextureRoot> roots;
    try {
        roots = Load(options, path, model, items);
    } catch (const EZlibError& error) {
        throw Exception(FailureText(error));
    }
    // An input that is no model (a text file, a header and nothing else) fails, as it fails the
    // check and the thumbnail, instead of giving an empty asset.
    const std::optional<size_t> start = StartItem(options, items);
    if (!start)
        throw Exception("The model has no root object");
    summary = ExportGltf(*model, items[*start].Object, TreeAncestors(items, *start), roots, output,
                         options.Export);
    return LoadedModelCheck(*model);
}

// Warnings name nodes, whose names may hold any byte.
void PrintWarnings(const std::string& prefix, const TGltfExportSummary& summary) {
    for (const std::string& warning : summary.Warnings)
        std::fprintf(stderr, "nif2gltf: warning: %s%s\n", prefix.c_str(),
                     EscapeControlBytes(warning).c_str());
}

int ExportOne(const TOptions& options) {
    TGltfExportSummary summary;
    Export(options, options.Models.Paths.front(), options.Models.Output, summary);
    PrintWarnings("", summary);
    std::printf("%s\n", SummaryLine(summary).c_str());
    return 0;
}

int ExportMany(const TOptions& options) {
    TBatchOptions batch;
    batch.OutputFolder = options.Models.Output;
    batch.Extension = options.Extension;
    batch.Force = options.Models.Force;
    batch.Workers = options.Models.Workers;
    batch.Make = [&options](const std::string& path, const std::string& output) {
        TGltfExportSummary summary;
        const TModelCheck check = Export(options, path, output, summary);
        PrintWarnings(EscapeControlBytes(path) + ": ", summary);
        return check;
    };
    return RunModelBatch(options.Models.Paths, batch);
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    const TParsed parsed = ParseArguments(argc, argv, options);
    return RunTool("nif2gltf", Usage, parsed, [&options] {
        return options.Models.Many ? ExportMany(options) : ExportOne(options);
    });
}
