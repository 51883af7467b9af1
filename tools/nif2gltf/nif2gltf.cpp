// nif2gltf [--number N] [--all | --node NAME] PATH OUTPUT: loads the model as nifdump does and
// writes it, or a part of it, as a glTF 2.0 asset (".glb" or ".gltf" by OUTPUT's extension).
// Prints one summary line; each warning goes to standard error.
#include "Exceptions.h"
#include "GltfExport.h"
#include "LoadPipeline.h"
#include "ModelPath.h"
#include "ToolMain.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {

const char* const Usage =
    "Usage: nif2gltf [--number N] [--all | --node NAME] PATH OUTPUT\n"
    "Writes the model at PATH as a glTF 2.0 asset: OUTPUT ending in .glb gives one binary\n"
    "file, .gltf the JSON with its buffer (.bin) and PNG images beside it. By default the\n"
    "part the viewer shows after a load is written: the pre-selected item, else the root.\n"
    "PATH is what nifdump takes: a model, an .npk/.mpk archive (its first entry is read) or\n"
    "a \"%d\" template. Textures are looked up as the viewer looks them up. Prints one line:\n"
    "\"<n> nodes, <n> meshes, <n> triangles, <n> textures, <n> warnings\"; the warnings\n"
    "(parts left out) go to standard error.\n"
    "\n"
    "  --number N   the model number for a template, from 1 to 31 (default 1)\n"
    "  --all        export from the root\n"
    "  --node NAME  export from the first item of that name in tree order\n"
    "  --textures ROOT  look for textures in ROOT too (a folder or an .npk/.mpk archive),\n"
    "               after the model's folder, its archive and its data root; repeatable\n"
    "  --help       show this help and exit\n";

struct TOptions {
    int Number = 1;
    bool All = false;
    std::optional<std::string> Node;
    std::vector<std::string> TextureRoots;
    std::string Path, Output;
};

// One option with its value, if it takes one; false when it is unknown or lacks its value.
bool ParseOption(int argc, char** argv, int& i, TOptions& options) {
    const std::string arg = argv[i];
    if (arg == "--all") {
        options.All = true;
        return true;
    }
    if (arg.rfind("--textures=", 0) == 0) {
        options.TextureRoots.push_back(arg.substr(11));
        return true;
    }
    if (arg != "--number" && arg != "--node" && arg != "--textures")
        return false;
    if (i + 1 >= argc)
        return false;
    const std::string value = argv[++i];
    if (arg == "--textures") {
        options.TextureRoots.push_back(value);
        return true;
    }
    if (arg == "--node") {
        options.Node = value;
        return true;
    }
    const std::optional<int> number = ParseModelNumber(value);
    options.Number = number.value_or(0);
    return number.has_value();
}

TParse ParseArguments(int argc, char** argv, TOptions& options) {
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--help")
            return TParse::Help;
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (!ParseOption(argc, argv, i, options))
                return TParse::Bad;
        } else
            operands.push_back(arg);
    }
    if (operands.size() != 2 || (options.All && options.Node))
        return TParse::Bad;
    options.Path = operands[0];
    options.Output = operands[1];
    return TParse::Run;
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
    if (!options.All)
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].Selected)
                return i;
    return 0;
}

// The load's texture step reads every texture file, and a damaged one ends it with an error; the
// export reads them again and leaves such a texture out with a warning, so from the moment the
// tree is ready the model counts as loaded.
std::vector<TTextureRoot> Load(const TOptions& options, std::unique_ptr<TNIFFile>& model,
                               std::vector<TTreeItem>& items) {
    bool treeReady = false;
    TLoadHooks hooks;
    hooks.TreeReady = [&](const TNIFFile&, const std::vector<TTreeItem>& made) {
        items = made;
        treeReady = true;
    };
    TLoadRequest request{options.Path, options.Number, 0};
    request.UserTextureRoots = options.TextureRoots;
    // The roots are those of the load; one that names nothing ends it before the model is read.
    std::vector<TTextureRoot> roots;
    hooks.Opened = [&](const std::string& path) {
        roots = TextureRootsFor(options.Path, path, options.TextureRoots);
    };
    try {
        LoadModelFile(request, model, hooks);
    } catch (...) {
        if (!treeReady)
            throw;
    }
    return roots;
}

void Export(const TOptions& options) {
    std::unique_ptr<TNIFFile> model;
    std::vector<TTreeItem> items;
    const std::vector<TTextureRoot> roots = Load(options, model, items);
    const std::optional<size_t> start = StartItem(options, items);
    const std::vector<const TNIFNode*> ancestors =
        start ? TreeAncestors(items, *start) : std::vector<const TNIFNode*>{};
    const TGltfExportSummary summary = ExportGltf(*model, start ? items[*start].Object : nullptr,
                                                  ancestors, roots, options.Output);
    for (const std::string& warning : summary.Warnings)
        std::fprintf(stderr, "nif2gltf: warning: %s\n", warning.c_str());
    std::printf("%s\n", SummaryLine(summary).c_str());
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    const TParse parsed = ParseArguments(argc, argv, options);
    return RunTool("nif2gltf", Usage, parsed, [&options] {
        Export(options);
        return 0;
    });
}
