// nifthumb run as a file manager runs it: inside a bwrap sandbox with no display, a read-only
// /usr and nothing else of the system but the loader's cache. The PNG's pixels must show the
// textured model; a damaged input must leave no file at all.
#include "MpkWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// The sandbox a desktop's thumbnail service builds: every namespace unshared (no network, no
// display socket), /usr read-only, the display variables gone. The program's folder and the
// input folder are visible read-only, the output folder writable.
std::vector<std::string> Sandboxed(const std::string& inputFolder, const std::string& outFolder,
                                   std::vector<std::string> command) {
    const std::string programFolder = fs::path(NIFTHUMB_PATH).parent_path().string();
    std::vector<std::string> args = {"bwrap",
                                     "--unshare-all",
                                     "--die-with-parent",
                                     "--ro-bind",
                                     "/usr",
                                     "/usr",
                                     "--symlink",
                                     "usr/lib",
                                     "/lib",
                                     "--symlink",
                                     "usr/lib64",
                                     "/lib64",
                                     "--symlink",
                                     "usr/bin",
                                     "/bin",
                                     "--ro-bind",
                                     "/etc/ld.so.cache",
                                     "/etc/ld.so.cache",
                                     "--proc",
                                     "/proc",
                                     "--dev",
                                     "/dev",
                                     "--ro-bind",
                                     programFolder,
                                     programFolder,
                                     "--ro-bind",
                                     inputFolder,
                                     inputFolder,
                                     "--bind",
                                     outFolder,
                                     outFolder,
                                     "--unsetenv",
                                     "DISPLAY",
                                     "--unsetenv",
                                     "WAYLAND_DISPLAY",
                                     "--unsetenv",
                                     "XDG_RUNTIME_DIR"};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

struct TPixels {
    int Width = 0, Height = 0;
    double ModelShare = 0; // of the pixels that are not the view's background
    size_t Colours = 0;    // distinct colours among the model's pixels
};

TPixels Examine(const std::string& pngPath) {
    const QImage image(QString::fromStdString(pngPath));
    TPixels pixels{image.width(), image.height()};
    const QRgb background = qRgb(51, 51, 102); // the renderer's clear colour
    std::set<QRgb> colours;
    int64_t model = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
            if (pixel != background) {
                ++model;
                colours.insert(pixel);
            }
        }
    pixels.ModelShare = image.isNull() ? 0 : double(model) / (image.width() * image.height());
    pixels.Colours = colours.size();
    return pixels;
}

class SandboxedThumbnail : public testing::Test {
  protected:
    void SetUp() override {
        const TProgramRun probe = RunProgram(Sandboxed(In.Path, Out.Path, {"/bin/true"}));
        if (probe.Status != 0)
            GTEST_SKIP() << "bwrap cannot make its namespaces here: " << probe.Err;
    }

    TProgramRun Thumbnail(const std::string& input, const std::string& output,
                          std::vector<std::string> options = {}) {
        std::vector<std::string> command = {NIFTHUMB_PATH};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(input);
        command.push_back(output);
        return RunProgram(Sandboxed(In.Path, Out.Path, command));
    }

    void CopySample(const std::string& name) {
        fs::copy_file(fs::path(SAMPLES_DIR) / name, In.File(name));
    }

    TTempFolder In, Out;
};

} // namespace

// The textured sample fills much of the picture with many colours; the same archive without its
// textures draws the same shapes in a few flat colours, so the colour count tells the two apart.
TEST_F(SandboxedThumbnail, ShowsTheSampleTexturedAtTheAskedSize) {
    struct TCase {
        bool Textures;
        std::vector<std::string> Options;
        int Size;
    };
    for (const TCase& c : {TCase{true, {}, 256}, TCase{true, {"-s", "128"}, 128},
                           TCase{false, {"-s", "512"}, 512}}) {
        SCOPED_TRACE(testing::Message() << "textures " << c.Textures << ", size " << c.Size);
        fs::remove_all(In.Path);
        fs::create_directories(In.Path);
        CopySample("town01.npk");
        if (c.Textures)
            for (const char* texture : {"bricks.dds", "rooftiles.dds", "grass.dds", "cobbles.dds"})
                CopySample(texture);
        const std::string output = Out.File("thumb.png");
        const TProgramRun run = Thumbnail(In.File("town01.npk"), output, c.Options);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        const TPixels pixels = Examine(output);
        EXPECT_EQ(pixels.Width, c.Size);
        EXPECT_EQ(pixels.Height, c.Size);
        EXPECT_GT(pixels.ModelShare, 0.25);
        if (c.Textures)
            EXPECT_GT(pixels.Colours, 1000u);
        else
            EXPECT_LT(pixels.Colours, 1000u);
    }
}

// A file a thumbnail cannot be made of leaves no file behind (a file manager would show it),
// and says why on standard error.
TEST_F(SandboxedThumbnail, DamagedInputWritesNoFile) {
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    // The sample's compressed model with bytes flipped in its middle: inflating it fails.
    std::string corrupt = ReadFileBytes(fs::path(SAMPLES_DIR) / "town01.npk");
    for (size_t i = 1000; i < 1100; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    TMpkWriter noModel;
    noModel.AddEntry("model.nif", "no model in here");
    const std::vector<TCase> cases = {
        {"corrupt.npk", corrupt},
        {"nomodel.npk", noModel.Bytes()},
        {"notanarchive.mpk", "this is no archive at all"},
        {"empty.nif", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output = Out.File(std::string(c.Name) + ".png");
        const TProgramRun run = Thumbnail(In.Write(c.Name, c.Bytes), output);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err.rfind("nifthumb: ", 0), 0u) << run.Err;
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST(NifThumbArguments, BadArgumentsWriteNoFileAndShowTheUsage) {
    TTempFolder folder;
    const std::string input = fs::path(SAMPLES_DIR) / "house.nif";
    const std::string output = folder.File("out.png");
    const std::vector<std::vector<std::string>> cases = {
        {"-s", "127", input, output}, {"-s", "1025", input, output},
        {"-s", "2x", input, output},  {input},
        {input, output, "extra"},     {"-q", input, output},
    };
    for (const auto& args : cases) {
        std::vector<std::string> command = {NIFTHUMB_PATH};
        command.insert(command.end(), args.begin(), args.end());
        const TProgramRun run = RunProgram(command);
        EXPECT_EQ(run.Status, 2) << args.size();
        EXPECT_NE(run.Err.find("Usage: nifthumb"), std::string::npos);
        EXPECT_FALSE(fs::exists(output));
    }
}

// An output that cannot be written is a failure, not a half-written picture.
TEST(NifThumbArguments, UnwritableOutputFails) {
    TTempFolder folder;
    const std::string input = fs::path(SAMPLES_DIR) / "house.nif";
    const std::string output = folder.File("missing/out.png");
    const TProgramRun run = RunProgram({NIFTHUMB_PATH, input, output});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err.rfind("nifthumb: Cannot create file " + output, 0), 0u) << run.Err;
    EXPECT_FALSE(fs::exists(output));
}
