// nif2gltf and nifthumb given many models, run as programs over a generated tree: which outputs
// they write and where (never out of the output folder), their lines, summary and exit status,
// the skip of up-to-date outputs, and that each output is what the one-model command writes.
#include "BenchmarkModels.h"
#include "GltfTestUtil.h"
#include "MpkWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"
#ifdef NIFTHUMB_PATH
#include "PngPixels.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string Model() {
    return BlockHeavyModel(3, 2).Bytes;
}

// DIR/tree/a holds b/Two.NIF, b/broken.nif (no model), b/notes.txt (not a model's name), one.mpk
// (an archive whose one entry takes the output that one.nif would have), one.nif, and pack.npk
// (entry 0, inner/h.nif, a text entry, and an entry whose name leads two folders up).
// DIR/extra.nif is given by itself. The models in the order of their lines.
void WriteTree(const TTempFolder& folder) {
    folder.Write("tree/a/b/Two.NIF", Model());
    folder.Write("tree/a/b/broken.nif", "this file holds no model");
    folder.Write("tree/a/b/notes.txt", Model());
    TMpkWriter one;
    one.AddEntry("x.nif", Model());
    folder.Write("tree/a/one.mpk", one.Bytes());
    folder.Write("tree/a/one.nif", Model());
    TMpkWriter pack;
    pack.AddEntry("first.nif", Model());
    pack.AddEntry("inner/h.nif", Model());
    pack.AddEntry("readme.txt", "text");
    pack.AddEntry("../../evil.nif", Model());
    folder.Write("tree/a/pack.npk", pack.Bytes());
    folder.Write("extra.nif", Model());
}

// The outputs of the tree's models, below the output folder, without their extension.
const std::vector<std::string> TreeOutputs = {"b/Two", "one", "pack", "pack/inner/h", "extra"};

std::string TreeLines(const std::string& dir, const std::string& noModel, const std::string& done) {
    const std::string a = dir + "/tree/a/";
    return a + "b/Two.NIF: " + done + "\n" + a + "b/broken.nif: failed: " + noModel + "\n" + a +
           "one.mpk/x.nif: " + done + "\n" + a + "one.nif: failed: its output is also that of " +
           a + "one.mpk/x.nif\n" + a + "pack.npk/first.nif: " + done + "\n" + a +
           "pack.npk/inner/h.nif: " + done + "\n" + a +
           "pack.npk/../../evil.nif: failed: the entry's name cannot name an output (\"..\" "
           "segment)\n" +
           dir + "/extra.nif: " + done + "\n";
}

std::set<std::string> FilesBelow(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

timespec Modified(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

struct TBatchTool {
    const char* Name;
    std::vector<std::string> Command; // the program and the options it is run with here
    std::string Extension;
    std::string NoModel; // the failure of a file that holds no model
    // Checks one output as a whole: an asset the validator passes, a picture of the size asked.
    std::function<void(const std::string& path)> CheckOutput;
};

void PrintTo(const TBatchTool& tool, std::ostream* out) {
    *out << tool.Name;
}

TProgramRun RunBatch(const TBatchTool& tool, const std::vector<std::string>& args) {
    std::vector<std::string> command = tool.Command;
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(command);
}

class Batch : public testing::TestWithParam<TBatchTool> {
  protected:
    void SetUp() override { WriteTree(Folder); }
    TProgramRun RunOverTree(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"-j", "2", Folder.File("tree/a"), Folder.File("extra.nif"),
                                       Folder.File("out/new")});
        return RunBatch(GetParam(), options);
    }
    std::string Lines(const std::string& done) {
        return TreeLines(Folder.Path, GetParam().NoModel, done);
    }
    std::string Output(const std::string& stem) {
        return Folder.File("out/new/" + stem + GetParam().Extension);
    }
    TTempFolder Folder;
};

TEST_P(Batch, MirrorsTheTreeInsideTheOutputFolderWithALinePerModel) {
    const TProgramRun run = RunOverTree();
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Out, Lines("ok") + "8 models: 5 ok, 0 partial, 3 failed\n");
    std::set<std::string> expected;
    for (const std::string& stem : TreeOutputs)
        expected.insert(stem + GetParam().Extension);
    EXPECT_EQ(FilesBelow(Folder.File("out/new")), expected);
    EXPECT_FALSE(fs::exists(Folder.File("evil" + GetParam().Extension)));
    EXPECT_FALSE(fs::exists(Folder.File("out/evil" + GetParam().Extension)));
    for (const std::string& stem : TreeOutputs) {
        SCOPED_TRACE(stem);
        GetParam().CheckOutput(Output(stem));
    }
}

TEST_P(Batch, SkipsOutputsNewerThanTheirModelUnlessForced) {
    ASSERT_EQ(RunOverTree().Status, 1);
    const timespec written = Modified(Output("pack/inner/h"));

    TProgramRun again = RunOverTree();
    EXPECT_EQ(again.Status, 1) << again.Err;
    EXPECT_EQ(again.Out, Lines("skipped, up to date") + "8 models: 0 ok, 0 partial, 3 failed, 5 "
                                                        "skipped\n");
    const timespec kept = Modified(Output("pack/inner/h"));
    EXPECT_TRUE(kept.tv_sec == written.tv_sec && kept.tv_nsec == written.tv_nsec);

    // The archive changed after its outputs were written: its models are made again.
    const timespec later[2] = {{0, UTIME_OMIT}, {written.tv_sec + 100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Folder.File("tree/a/pack.npk").c_str(), later, 0), 0);
    again = RunOverTree();
    const std::string a = Folder.Path + "/tree/a/";
    EXPECT_NE(again.Out.find(a + "pack.npk/first.nif: ok\n" + a + "pack.npk/inner/h.nif: ok\n"),
              std::string::npos)
        << again.Out;
    EXPECT_NE(again.Out.find("8 models: 2 ok, 0 partial, 3 failed, 3 skipped\n"), std::string::npos)
        << again.Out;

    const TProgramRun forced = RunOverTree({"--force"});
    EXPECT_EQ(forced.Status, 1) << forced.Err;
    EXPECT_EQ(forced.Out, Lines("ok") + "8 models: 5 ok, 0 partial, 3 failed\n");
}

// A link in the output folder is never followed: neither a folder's nor an output's.
TEST_P(Batch, WritesNothingThroughALink) {
    const std::string elsewhere = Folder.Write("elsewhere/");
    const std::string victim = Folder.Write("victim", "keep");
    fs::create_directories(Folder.File("out/new"));
    fs::create_directory_symlink(elsewhere, Folder.File("out/new/b"));
    fs::create_symlink(victim, Output("extra"));
    const TProgramRun run = RunOverTree({"--force"});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Out.find(Folder.Path + "/tree/a/b/Two.NIF: failed: b/ is not a folder"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find(Folder.Path + "/extra.nif: failed: Cannot write file"),
              std::string::npos)
        << run.Out;
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(ReadFileBytes(victim), "keep");
    EXPECT_NE(run.Out.find("8 models: 3 ok, 0 partial, 5 failed\n"), std::string::npos) << run.Out;
}

void ExpectValidAsset(const std::string& path) {
    const std::optional<TValidation> validation = Validate(path);
    if (!validation)
        GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
    EXPECT_EQ(validation->Report.rfind("0 errors, 0 warnings", 0), 0u) << validation->Report;
}

std::vector<TBatchTool> Tools() {
    std::vector<TBatchTool> tools = {
        {"Nif2gltf", {NIF2GLTF_PATH}, ".glb", "The model has no root object", ExpectValidAsset},
    };
#ifdef NIFTHUMB_PATH
    tools.push_back({"Nifthumb",
                     {NIFTHUMB_PATH, "-s", "160"},
                     ".png",
                     "The model has no root object to draw",
                     [](const std::string& path) {
                         const TPngPixels picture = ReadPngPixels(path);
                         EXPECT_EQ(picture.Width, 160);
                         EXPECT_EQ(picture.Height, 160);
                         // The model is drawn: more than the background's one colour.
                         const std::set<uint32_t> colours(picture.Rgb.begin(), picture.Rgb.end());
                         EXPECT_GT(colours.size(), 1u);
                     }});
#endif
    return tools;
}

INSTANTIATE_TEST_SUITE_P(Tools, Batch, testing::ValuesIn(Tools()),
                         [](const testing::TestParamInfo<TBatchTool>& info) {
                             return std::string(info.param.Name);
                         });

// The options reach every model: each asset is the one nif2gltf writes for that model alone.
TEST(Nif2gltfBatch, WritesWhatTheOneModelCommandWrites) {
    TTempFolder folder;
    WriteTree(folder);
    const std::vector<std::string> options = {NIF2GLTF_PATH, "--all", "--up", "z", "--scale", "2"};
    std::vector<std::string> many = options;
    many.insert(many.end(), {"--format", "gltf", folder.File("extra.nif"),
                             folder.File("tree/a/pack.npk"), folder.File("out")});
    const TProgramRun batch = RunProgram(many);
    ASSERT_EQ(batch.Status, 1) << batch.Err; // the entry leading out of the folder
    std::vector<std::string> one = options;
    one.insert(one.end(), {folder.File("tree/a/pack.npk/inner/h.nif"), folder.File("h.gltf")});
    const TProgramRun single = RunProgram(one);
    ASSERT_EQ(single.Status, 0) << single.Err;
    EXPECT_EQ(ReadFileBytes(folder.File("out/pack/inner/h.gltf")),
              ReadFileBytes(folder.File("h.gltf")));
    EXPECT_EQ(ReadFileBytes(folder.File("out/pack/inner/h.bin")),
              ReadFileBytes(folder.File("h.bin")));
    ExpectValidAsset(folder.File("out/pack/inner/h.gltf"));
    ExpectValidAsset(folder.File("out/extra.gltf"));
}

// One model and a folder that is there: the model's asset goes into the folder; a folder named as
// an asset is still the one asset's name, which cannot be written.
TEST(Nif2gltfBatch, OneModelIntoAFolderThatIsThere) {
    TTempFolder folder;
    const std::string model = folder.Write("extra.nif", Model());
    const std::string out = folder.Write("out/");
    const TProgramRun into = RunProgram({NIF2GLTF_PATH, model, out});
    EXPECT_EQ(into.Status, 0) << into.Err;
    EXPECT_EQ(into.Out, model + ": ok\n1 models: 1 ok, 0 partial, 0 failed\n");
    EXPECT_TRUE(fs::is_regular_file(folder.File("out/extra.glb")));

    const std::string named = folder.File("named.glb");
    fs::create_directory(named);
    const TProgramRun refused = RunProgram({NIF2GLTF_PATH, model, named});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err, "nif2gltf: Cannot write file " + named + ": Is a directory\n");
    EXPECT_TRUE(fs::is_empty(named));
}

} // namespace
