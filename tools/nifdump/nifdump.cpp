// nifdump [--strict] [--number N] PATH: prints every line the NIF reader logs while it reads the
// model, then "--- tree" and the scene tree's items in fill order, then "--- textures" and what
// the texture lookup logs, in the load command's order (read, choose the pre-selection, fill the
// tree, load the textures). Lines are written byte for byte as read.
// nifdump --json [--strict] [--number N] PATH: the same load, written as one JSON document.
// nifdump --list ARCHIVE: the prologue and the directory of an MPAK archive.
// nifdump --check [-j N] [--strict] PATH...: one line per model of the files, folders and
// archives named, and a summary; the models are loaded by worker processes.
// nifdump --extract [--force] DIR ARCHIVE [ENTRY...]: the archive's entries as files under DIR.
#include "ArchiveListing.h"
#include "CheckWorkers.h"
#include "DDSImage.h"
#include "Exceptions.h"
#include "ExtractCommand.h"
#include "Format.h"
#include "JsonDocument.h"
#include "LoadPipeline.h"
#include "MPKFile.h"
#include "TextureReport.h"
#include "ToolMain.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

const char* const Usage =
    "Usage: nifdump [--json] [--strict] [--number N] PATH\n"
    "       nifdump --list ARCHIVE\n"
    "       nifdump --check [-j N] [--strict] PATH...\n"
    "       nifdump --extract [--force] DIR ARCHIVE [ENTRY...]\n"
    "Prints the lines the NIF reader logs while it reads the model at PATH,\n"
    "then \"--- tree\" and one line per scene-tree item: two spaces per\n"
    "depth level, \"* \" before the pre-selected item, then its label;\n"
    "then \"--- textures\" and the texture lookup's lines, each loaded texture\n"
    "followed by \"texture <ImageID> <Width>x<Height> <DXT1|DXT3|DXT5> <bytes>\"\n"
    "(and, for one found elsewhere than in the model's folder, by\n"
    "\"  found in <model archive|data root|texture root> <root>\").\n"
    "Textures are looked for in the model's folder, the archive it came from,\n"
    "the data root (the nearest folder above it holding a \"textures\" folder)\n"
    "and the roots given, in that order.\n"
    "PATH may hold \"%d\" (replaced by the number as two digits, with \".npk\"\n"
    "appended and the rest dropped) and may name an .npk/.mpk archive, whose\n"
    "first entry is read.\n"
    "\n"
    "  --json      write one JSON document instead: every block with its\n"
    "              fields and links, the tree and the texture lookup's results\n"
    "  --strict    exit with status 1 when any block was damaged or unknown\n"
    "  --number N  the model number, from 1 to 31 (default 1)\n"
    "  --textures ROOT\n"
    "              look for textures in ROOT too (a folder or an .npk/.mpk\n"
    "              archive), after the model's own roots; may be repeated\n"
    "  --list      print the archive's prologue and directory instead\n"
    "  --check     check every model of the files, folders (searched for\n"
    "              .nif, .npk and .mpk files) and archives: one line per\n"
    "              model, \"ok\", \"partial: <n> damaged, <m> unknown blocks\"\n"
    "              or \"failed: <message>\", then a summary; exit status 1\n"
    "              when any failed (with --strict also when any is partial)\n"
    "  -j N, --jobs N\n"
    "              check N models at a time (default: the number of cores)\n"
    "  --textures  with --check: count the textures no root holds per model\n"
    "              (\"ok, 2 textures missing\"); --textures=ROOT adds a root\n"
    "  --extract   write the archive's entries, or those named (a name, #N,\n"
    "              or a name with the wildcards * and ?), as files under DIR;\n"
    "              a name that would leave DIR is refused, and so is an\n"
    "              existing file unless --force; exit status 1 when any\n"
    "              entry was refused\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "Options that take a value take it as the next argument or after \"=\"\n"
    "(--number=2); \"--\" ends the options.\n";

// Each tree line is indented by two blanks per level.
constexpr int TreeIndentBytes = 2;

struct TOptions {
    int Number = 1;
    bool List = false;
    bool Json = false;
    bool Strict = false;
    std::vector<std::string> TextureRoots;
    std::string Path;
};

// Writes the bytes and a line feed: names may hold any byte, a zero byte included.
// Standard output is written from this thread alone (the check workers are processes), so the
// stream is not locked for each of the hundreds of thousands of pieces a big model's output has.
void WriteLine(const std::string& line) {
    fwrite_unlocked(line.data(), 1, line.size(), stdout);
    putc_unlocked('\n', stdout);
}

// Written piece by piece: a tree of many items is most of the output.
void WriteTreeLine(const TTreeItem& item) {
    static const std::string Spaces(256, ' ');
    for (size_t indent = 2 * static_cast<size_t>(std::max(item.Depth, 0)); indent > 0;) {
        const size_t piece = std::min(indent, Spaces.size());
        fwrite_unlocked(Spaces.data(), 1, piece, stdout);
        indent -= piece;
    }
    if (item.Selected)
        fwrite_unlocked("* ", 1, 2, stdout);
    WriteLine(item.Label);
}

void WriteTextureLine(const TNiImage& image, const TDDSImage& dds) {
    WriteLine(Format("texture %d %ux%u %s %lld", image.ID, dds.Width, dds.Height,
                     DdsFormatName(dds.InternalFormat), static_cast<long long>(dds.PixelSize())));
}

// The load command's steps; an error at a step ends the output there. Returns the model read.
std::unique_ptr<TNIFFile> Dump(const TOptions& options) {
    std::unique_ptr<TNIFFile> model;
    TLoadHooks hooks;
    hooks.Log = WriteLine;
    hooks.TreeReady = [](const TNIFFile&, const std::vector<TTreeItem>& items) {
        WriteLine("--- tree");
        for (const TTreeItem& item : items)
            WriteTreeLine(item);
        WriteLine("--- textures");
    };
    hooks.Upload = WriteTextureLine;
    TLoadRequest request{TModelPath::FromText(options.Path, options.Number), TreeIndentBytes};
    request.UserTextureRoots = options.TextureRoots;
    LoadModelFile(request, model, hooks);
    return model;
}

// The same load without output; the document is written once the load has ended well, so a
// failed load writes nothing to standard output.
std::unique_ptr<TNIFFile> DumpJson(const TOptions& options) {
    std::unique_ptr<TNIFFile> model;
    TLoadRequest request{TModelPath::FromText(options.Path, options.Number)};
    request.UserTextureRoots = options.TextureRoots;
    const TLoadResult result = LoadModelFile(request, model, {});
    const std::vector<TTextureResult> textures = ReportTextures(*model, result.TextureRoots);
    WriteJsonDocument(*model, result, textures, [](const std::string& piece) {
        std::fwrite(piece.data(), 1, piece.size(), stdout);
    });
    return model;
}

void List(const TOptions& options) {
    TMPKFile archive(options.Path);
    WriteLine("prologue: " + EscapeControlBytes(archive.PrologueText));
    // Written in pieces of many lines: one write per line would cost more than the listing.
    std::string lines;
    for (int32_t i = 0; i < archive.Entries.Count(); ++i) {
        AppendListingLine(lines, i, archive.Entries.Items(i));
        if (lines.size() >= 65536 || i + 1 == archive.Entries.Count()) {
            fwrite_unlocked(lines.data(), 1, lines.size(), stdout);
            lines.clear();
        }
    }
}

struct TCheckOptions {
    int Workers = 1;
    bool Strict = false;
    bool CountTextures = false;
    std::vector<std::string> TextureRoots;
    std::vector<std::string> Paths;
};

// The exit status: 1 when any model failed, or with --strict when any is partial.
int Check(const TCheckOptions& options) {
    // A root that names nothing is said once, not as every model's failure.
    TextureRootsFor("", "", options.TextureRoots);
    const TCheckList models = ListModels(CollectModelFiles(options.Paths));
    TCheckCounts counts;
    TCheckWorkersOptions workers{options.Workers};
    if (options.CountTextures)
        workers.Check = [&options](const std::string& path) {
            return CheckModelAndTextures(path, &options.TextureRoots);
        };
    // The workers are forked from here: what is buffered must not be in their copies.
    std::fflush(stdout);
    RunCheckWorkers(models.Paths, workers, [&](size_t index, const TModelCheck& check) {
        WriteLine(CheckLine(models.Names[index], check));
        counts.Add(check);
        // Each line as soon as it is known; once the reader has gone (a closed pipe with SIGPIPE
        // ignored, a full disk) checking on would only cost time.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw Exception(std::string("cannot write the output: ") + std::strerror(errno));
    });
    WriteLine(SummaryLine(counts));
    return counts.Failed > 0 || (options.Strict && counts.Partial > 0) ? 1 : 0;
}

// One parser for every mode: --check picks the check of many models and --extract the writing
// of an archive's entries; each refuses the options of the others.
struct TCommands {
    TOptions Dump;
    TCheckOptions Check;
    TExtractCommand Extract;
    bool CheckMode = false, ExtractMode = false;
};

// Whether the command line asks for the check ("--check" before any "--").
bool IsCheckMode(int argc, char** argv) {
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        if (std::string(argv[i]) == "--check")
            return true;
    return false;
}

// With --check a bare "--textures" is a switch (count the missing textures) that takes no value,
// while everywhere else "--textures" takes the next argument as a root: the switch is taken out
// of the arguments before the parser sees them.
std::vector<char*> TakeCountSwitch(int argc, char** argv, bool& count) {
    std::vector<char*> rest(argv, argv + argc);
    if (!IsCheckMode(argc, argv))
        return rest;
    const auto end = std::find(rest.begin() + 1, rest.end(), std::string_view("--"));
    const auto kept = std::remove_if(rest.begin() + 1, end, [](const char* arg) {
        return std::string_view(arg) == "--textures";
    });
    count = kept != end;
    rest.erase(kept, end);
    return rest;
}

TParsed ParseArguments(int argc, char** argv, TCommands& commands) {
    TOptions& options = commands.Dump;
    std::vector<char*> args = TakeCountSwitch(argc, argv, commands.Check.CountTextures);
    CLI::App parser("", "nifdump");
    PrepareToolParser(parser);
    std::vector<std::string> paths;
    commands.Check.Workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    CLI::Option* json = parser.add_flag("--json", options.Json);
    CLI::Option* strict = parser.add_flag("--strict", options.Strict);
    CLI::Option* list = parser.add_flag("--list", options.List);
    CLI::Option* checkFlag = parser.add_flag("--check", commands.CheckMode);
    CLI::Option* extractFlag = parser.add_flag("--extract", commands.ExtractMode);
    CLI::Option* force = parser.add_flag("--force", commands.Extract.Force);
    CLI::Option* number = AddWholeNumberOption(parser, "--number", options.Number, MinModelNumber,
                                               MaxModelNumber, "");
    CLI::Option* jobs =
        AddWholeNumberOption(parser, "-j,--jobs", commands.Check.Workers, 1, 9999, "");
    CLI::Option* textures =
        parser.add_option("--textures", options.TextureRoots)->allow_extra_args(false);
    parser.add_option("PATH", paths);
    // --json and --strict describe a model, not an archive.
    list->excludes(json)->excludes(strict)->excludes(textures);
    checkFlag->excludes(list)->excludes(json)->excludes(number);
    extractFlag->excludes(checkFlag)->excludes(list)->excludes(json)->excludes(strict);
    extractFlag->excludes(number)->excludes(textures);
    jobs->needs(checkFlag);
    force->needs(extractFlag);
    const TParsed parsed = ParseToolArguments(parser, static_cast<int>(args.size()), args.data());
    if (parsed.Action != TParse::Run)
        return parsed;
    if (commands.ExtractMode) {
        if (paths.size() < 2)
            return {TParse::Bad, "--extract needs DIR and ARCHIVE"};
        commands.Extract.Folder = paths[0];
        commands.Extract.Archive = paths[1];
        commands.Extract.Entries.assign(paths.begin() + 2, paths.end());
        return parsed;
    }
    if (paths.empty())
        return {TParse::Bad, "PATH is required"};
    if (!commands.CheckMode && paths.size() > 1)
        return {TParse::Bad, "unexpected argument " + paths[1]};
    options.Path = paths.front();
    commands.Check.Strict = options.Strict;
    commands.Check.Paths = paths;
    commands.Check.TextureRoots = options.TextureRoots;
    commands.Check.CountTextures = commands.Check.CountTextures || !options.TextureRoots.empty();
    return parsed;
}

} // namespace

int main(int argc, char** argv) {
    TCommands commands;
    const TParsed parsed = ParseArguments(argc, argv, commands);
    if (parsed.Action == TParse::Run && commands.CheckMode)
        return RunTool("nifdump", Usage, parsed, [&commands] { return Check(commands.Check); });
    if (parsed.Action == TParse::Run && commands.ExtractMode)
        return RunTool("nifdump", Usage, parsed,
                       [&commands] { return RunExtract(commands.Extract); });
    const TOptions& options = commands.Dump;
    std::unique_ptr<TNIFFile> model;
    const int status = RunTool("nifdump", Usage, parsed, [&] {
        if (options.List)
            List(options);
        else
            model = options.Json ? DumpJson(options) : Dump(options);
        if (options.Strict && model && (model->DamagedBlocks > 0 || model->UnknownBlocks > 0))
            throw Exception(Format("--strict: %lld damaged and %lld unknown blocks",
                                   static_cast<long long>(model->DamagedBlocks),
                                   static_cast<long long>(model->UnknownBlocks)));
        return 0;
    });
    if (status != 0 || !model)
        return status;
    // Taking a model of tens of thousands of objects apart one by one costs a tenth of the run;
    // the process ends here, and its memory goes with it.
    std::_Exit(0);
}
