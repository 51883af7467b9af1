// Every program's command line, run as a program: one syntax for option values ("--name VALUE"
// and "--name=VALUE"), --help and --version everywhere (the viewer's without a display), and a
// usage error that names the bad option before the usage.
#include "MpkWriter.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "Version.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TProgram {
    std::string Name;
    std::vector<std::string> Command;  // the program, with what makes it run as the case needs
    std::vector<std::string> Operands; // what a complete command line needs besides options
};

// The viewer is started with the X11 platform forced and no display to connect to: if it looked
// for one, it would abort.
std::vector<std::string> WithoutDisplay(const std::string& program) {
    return {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", program};
}

// Qt's display-free platform, for a run that gets as far as making the application.
std::vector<std::string> Headless(const std::string& program) {
    return {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen", program};
}

std::vector<TProgram> Programs(bool viewerHeadless) {
    std::vector<TProgram> programs = {
        {"nifdump", {NIFDUMP_PATH}, {"model.nif"}},
        {"nif2gltf", {NIF2GLTF_PATH}, {"model.nif", "out.glb"}},
        {"nifthumb", {NIFTHUMB_PATH}, {"model.nif", "out.png"}},
    };
#ifdef NIFVIEW_PATH
    programs.push_back(
        {"nifview", viewerHeadless ? Headless(NIFVIEW_PATH) : WithoutDisplay(NIFVIEW_PATH), {}});
#else
    (void)viewerHeadless;
#endif
    return programs;
}

std::vector<std::string> Joined(std::vector<std::string> command,
                                const std::vector<std::string>& args) {
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// Standard error holds the line "<program>: <fault>", the usage right after it. (Before it may
// come what Qt says about the environment.)
void ExpectFaultThenUsage(const TProgramRun& run, const std::string& program,
                          const std::string& fault) {
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_EQ(run.Out, "");
    const size_t at = run.Err.find(program + ": " + fault);
    ASSERT_NE(at, std::string::npos) << run.Err;
    EXPECT_TRUE(at == 0 || run.Err[at - 1] == '\n') << run.Err;
    const size_t lineEnd = run.Err.find('\n', at);
    ASSERT_NE(lineEnd, std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("Usage: " + program, lineEnd), lineEnd + 1) << run.Err;
}

} // namespace

TEST(CommandLine, EveryProgramPrintsItsHelpAndVersion) {
    for (const TProgram& program : Programs(false)) {
        SCOPED_TRACE(program.Name);
        const TProgramRun help = RunProgram(Joined(program.Command, {"--help"}));
        EXPECT_EQ(help.Status, 0) << help.Err;
        EXPECT_EQ(help.Out.rfind("Usage: " + program.Name + " ", 0), 0u) << help.Out;
        EXPECT_NE(help.Out.find("--version"), std::string::npos) << help.Out;
        EXPECT_EQ(help.Err, "");

        const TProgramRun version = RunProgram(Joined(program.Command, {"--version"}));
        EXPECT_EQ(version.Status, 0) << version.Err;
        EXPECT_EQ(version.Out, program.Name + " " + NifviewVersion + "\n");
        EXPECT_EQ(version.Err, "");
    }
}

// Whatever else the command line holds, an option the program does not know is what the error
// names, with or without a value after "=".
TEST(CommandLine, EveryProgramNamesAnUnknownOption) {
    for (const TProgram& program : Programs(true)) {
        for (const std::string option : {"--frob", "--frob=1"}) {
            SCOPED_TRACE(program.Name + " " + option);
            const TProgramRun run =
                RunProgram(Joined(Joined(program.Command, {option}), program.Operands));
            ExpectFaultThenUsage(run, program.Name, "unknown option --frob");
        }
    }
}

namespace {

struct TValueCase {
    const char* Name;
    std::string Program;           // a key of Programs()
    std::vector<std::string> Args; // "DIR/" is the case's folder
    std::string Out;               // what standard output holds
    int PngSize = 0;               // for nifthumb: the picture's width and height
};

void PrintTo(const TValueCase& c, std::ostream* out) {
    *out << c.Name;
}

// A one-triangle model as the 7th of a "%d" template: found only when the number reaches the
// program.
std::string WriteTemplateModel(const TTempFolder& folder) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "mesh", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, .Indices = {0, 1, 2}});
    w.EndOfFile();
    folder.Write("model07.npk", ArchiveOf(w.Bytes()));
    return folder.Write("model.nif", w.Bytes());
}

// The width and height in a PNG's header; 0 when the bytes are no PNG.
int PngWidth(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return 0;
    int width = 0;
    for (size_t i = 16; i < 20; ++i)
        width = width * 256 + static_cast<unsigned char>(bytes[i]);
    return width;
}

class CommandLineValues : public testing::TestWithParam<TValueCase> {};

TEST_P(CommandLineValues, ValueAfterTheOptionOrAfterAnEqualsSign) {
    const TValueCase& c = GetParam();
    const TTempFolder folder;
    WriteTemplateModel(folder);
    std::vector<std::string> command;
    for (const TProgram& program : Programs(true))
        if (program.Name == c.Program)
            command = program.Command;
    ASSERT_FALSE(command.empty());
    for (const std::string& arg : c.Args)
        command.push_back(arg.rfind("DIR/", 0) == 0 ? folder.File(arg.substr(4)) : arg);
    const TProgramRun run = RunProgram(command);
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::string expected = c.Out;
    for (size_t at; (at = expected.find("DIR/")) != std::string::npos;)
        expected.replace(at, 4, folder.Folder());
    EXPECT_NE(run.Out.find(expected), std::string::npos) << run.Out;
    if (c.PngSize > 0) {
        EXPECT_EQ(PngWidth(ReadFileBytes(folder.File("out.png"))), c.PngSize);
    }
}

const std::string Dumped = "--- tree\nTNiNode\"Scene\" (0 props)\n";
// From the root, or from the mesh alone.
const std::string Exported = "2 nodes, 1 meshes, 1 triangles";
const std::string ExportedMesh = "1 nodes, 1 meshes, 1 triangles";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineValues,
    testing::Values(
        TValueCase{"NifdumpNumber", "nifdump", {"--number", "7", "DIR/model%d.npk"}, Dumped},
        TValueCase{"NifdumpNumberEquals", "nifdump", {"--number=7", "DIR/model%d.npk"}, Dumped},
        TValueCase{"NifdumpJobs",
                   "nifdump",
                   {"--check", "--jobs", "2", "DIR/model07.npk"},
                   "DIR/model07.npk/model.nif: ok\n"},
        TValueCase{"NifdumpJobsEquals",
                   "nifdump",
                   {"--check", "--jobs=2", "DIR/model07.npk"},
                   "DIR/model07.npk/model.nif: ok\n"},
        TValueCase{"NifdumpJobsShort",
                   "nifdump",
                   {"--check", "-j2", "DIR/model07.npk"},
                   "DIR/model07.npk/model.nif: ok\n"},
        TValueCase{"Nif2gltfNumber",
                   "nif2gltf",
                   {"--number", "7", "DIR/model%d.npk", "DIR/out.glb"},
                   Exported},
        TValueCase{"Nif2gltfNumberEquals",
                   "nif2gltf",
                   {"--number=7", "DIR/model%d.npk", "DIR/out.glb"},
                   Exported},
        TValueCase{"Nif2gltfNodeEquals",
                   "nif2gltf",
                   {"--node=mesh", "DIR/model.nif", "DIR/out.glb"},
                   ExportedMesh},
        TValueCase{
            "NifthumbSize", "nifthumb", {"--size", "160", "DIR/model.nif", "DIR/out.png"}, "", 160},
        TValueCase{"NifthumbSizeEquals",
                   "nifthumb",
                   {"--size=192", "DIR/model.nif", "DIR/out.png"},
                   "",
                   192},
        TValueCase{"NifthumbShortSize",
                   "nifthumb",
                   {"-s", "144", "DIR/model.nif", "DIR/out.png"},
                   "",
                   144},
        TValueCase{"NifthumbShortSizeJoined",
                   "nifthumb",
                   {"-s130", "DIR/model.nif", "DIR/out.png"},
                   "",
                   130}),
    [](const testing::TestParamInfo<TValueCase>& info) { return std::string(info.param.Name); });

// A bad value is named by its option, in either form.
TEST(CommandLine, BadValuesNameTheirOption) {
    struct TCase {
        std::string Program;
        std::vector<std::string> Args;
        std::string Fault;
    };
    std::vector<TCase> cases = {
        {"nifdump", {"--number=32", "model.nif"}, "--number"},
        {"nifdump", {"--number", "0", "model.nif"}, "--number"},
        {"nifdump", {"--check", "--jobs=0", "model.nif"}, "--jobs"},
        {"nif2gltf", {"--number=x", "model.nif", "out.glb"}, "--number"},
        {"nif2gltf", {"model.nif", "out.glb", "--node"}, "--node needs a value"},
        {"nifthumb", {"--size=64", "model.nif", "out.png"}, "--size"},
        {"nifthumb", {"-s", "2048", "model.nif", "out.png"}, "--size"},
        // Options of many models, with one model and its output file.
        {"nif2gltf", {"-j", "2", "model.nif", "out.glb"}, "--jobs needs more than one model"},
        {"nif2gltf", {"--format=gltf", "model.nif", "out.glb"}, "--format needs more than one"},
        {"nifthumb", {"--force", "model.nif", "out.png"}, "--force needs more than one model"},
        {"nif2gltf", {"--number=2", "a.nif", "b.nif", "out"}, "--number needs a single PATH"},
    };
#ifdef NIFVIEW_PATH
    cases.push_back({"nifview", {"--number=40"}, "--number"});
    cases.push_back({"nifview", {"--number", "0"}, "--number"});
    cases.push_back({"nifview", {"--screenshot"}, "Missing value after '--screenshot'"});
#endif
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Program + " " + c.Args.front());
        for (const TProgram& program : Programs(true))
            if (program.Name == c.Program)
                ExpectFaultThenUsage(RunProgram(Joined(program.Command, c.Args)), c.Program,
                                     c.Fault);
    }
}

} // namespace
