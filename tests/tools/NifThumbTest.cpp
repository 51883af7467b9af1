// nifthumb run as a file manager runs it: inside a bwrap sandbox with no display, a read-only
// /usr, nothing else of the system but the loader's cache, and of the user's files only the one
// input file. The PNG's pixels must show the model; a damaged input must leave no file at all.
#include "CheckerQuad.h"
#include "Md5.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "PngPixels.h"
#include "RunProgram.h"
#include "SampleScenes.h"
#include "TempFolder.h"
#include "TextureDataFolder.h"
#include "ThumbnailCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;

// GNOME's thumbnail factory shows the input file alone, read-only, under a fixed name that keeps
// its extension, in a /tmp of its own that also takes the output.
const std::string SandboxTmp = "/tmp";
std::string SandboxedInput(const std::string& input) {
    return SandboxTmp + "/gnome-desktop-file-to-thumbnail" + fs::path(input).extension().string();
}

// The built program's folder, shown read-only in a place of its own (an installed nifthumb lies
// under /usr): where the build lies, under /tmp included, the sandbox's /tmp would hide it.
const std::string SandboxProgramFolder = "/opt/nifthumb";
const std::string SandboxedProgram =
    SandboxProgramFolder + "/" + fs::path(NIFTHUMB_PATH).filename().string();

// The sandbox the factory builds: every namespace unshared (no network, no display socket), /usr
// read-only, the display variables gone. The program's folder is visible read-only, the input
// file read-only and the output folder as /tmp.
std::vector<std::string> Sandboxed(const std::string& input, const std::string& outFolder,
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
                                     SandboxProgramFolder,
                                     "--bind",
                                     outFolder,
                                     SandboxTmp,
                                     "--ro-bind",
                                     input,
                                     SandboxedInput(input),
                                     "--chdir",
                                     "/",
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
    const TPngPixels image = ReadPngPixels(pngPath);
    TPixels pixels{image.Width, image.Height};
    const uint32_t background = 0x333366; // the renderer's clear colour
    std::set<uint32_t> colours;
    int64_t model = 0;
    for (const uint32_t pixel : image.Rgb)
        if (pixel != background) {
            ++model;
            colours.insert(pixel);
        }
    pixels.ModelShare = image.Rgb.empty() ? 0 : double(model) / double(image.Rgb.size());
    pixels.Colours = colours.size();
    return pixels;
}

class SandboxedThumbnail : public testing::Test {
  protected:
    void SetUp() override {
        const std::string probeInput = In.Write("probe");
        const TProgramRun probe = RunProgram(Sandboxed(probeInput, Out.Path, {"/bin/true"}));
        if (probe.Status != 0)
            GTEST_SKIP() << "bwrap cannot make its namespaces here: " << probe.Err;
    }

    // Runs nifthumb on input as the factory does; the picture lands in Out as "thumb.png".
    TProgramRun Thumbnail(const std::string& input, std::vector<std::string> options = {}) {
        fs::remove(Out.File("thumb.png"));
        std::vector<std::string> command = {SandboxedProgram};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(SandboxedInput(input));
        command.push_back(SandboxTmp + "/thumb.png");
        return RunProgram(Sandboxed(input, Out.Path, command));
    }

    void CopySample(const std::string& name, const std::string& as = "") {
        fs::copy_file(fs::path(SAMPLES_DIR) / name, In.File(as.empty() ? name : as),
                      fs::copy_options::overwrite_existing);
    }

    TTempFolder In, Out;
};

const char* const SampleTextures[] = {"bricks.dds", "rooftiles.dds", "grass.dds", "cobbles.dds"};

} // namespace

// Textures beside the model are out of the sandbox's sight, whatever the archive is called: the
// shapes are drawn lit, in shades, filling much of the picture. Run directly, the same archive
// is textured (many more colours), which shows that what the sandbox hides is the textures.
TEST_F(SandboxedThumbnail, ShowsTheSampleOfAnyNameAtTheAskedSize) {
    struct TCase {
        std::string Name;
        std::vector<std::string> Options;
        int Size;
    };
    for (const char* texture : SampleTextures)
        CopySample(texture);
    const std::vector<TCase> cases = {
        {"town01.npk", {}, 256},
        {"town01.npk", {"-s", "128"}, 128},
        {"town01.bin", {"-s", "512"}, 512},
        {"town01", {}, 256},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << ", size " << c.Size);
        CopySample("town01.npk", c.Name);
        const TProgramRun run = Thumbnail(In.File(c.Name), c.Options);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        const TPixels pixels = Examine(Out.File("thumb.png"));
        EXPECT_EQ(pixels.Width, c.Size);
        EXPECT_EQ(pixels.Height, c.Size);
        EXPECT_GT(pixels.ModelShare, 0.25);
        EXPECT_GT(pixels.Colours, 20u); // lit: shades, not one flat colour
        EXPECT_LT(pixels.Colours, 1000u);
    }
    const std::string direct = Out.File("direct.png");
    const TProgramRun run = RunProgram({NIFTHUMB_PATH, In.File("town01.npk"), direct});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_GT(Examine(direct).Colours, 1000u);
}

// An archive that holds its textures is textured also where nothing but the archive is visible.
TEST_F(SandboxedThumbnail, ArchiveHoldingItsTexturesIsTextured) {
    TMpkWriter archive;
    archive.AddEntry("town01.nif", BuildTownModel(TownPlan(1)));
    for (const char* texture : SampleTextures)
        archive.AddEntry(texture, ReadFileBytes(fs::path(SAMPLES_DIR) / texture));
    const TProgramRun run = Thumbnail(In.Write("town01.npk", archive.Bytes()));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_GT(Examine(Out.File("thumb.png")).Colours, 1000u);
}

// Of the model's pixels: the shares of the placeholder's magenta (lit or shaded) and its black
// squares, and the count of pixels that are neither.
struct TPlaceholderShare {
    double Magenta = 0, Dark = 0;
    int64_t Other = 0;
};

TPlaceholderShare PlaceholderShare(const TPngPixels& image) {
    int64_t model = 0, magenta = 0, dark = 0, other = 0;
    for (const uint32_t pixel : image.Rgb) {
        if (pixel == 0x333366)
            continue;
        ++model;
        const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
        if (r < 40 && g < 40 && b < 40)
            ++dark;
        else if (g < 40 && std::abs(r - b) < 40)
            ++magenta;
        else
            ++other;
    }
    const double all = model == 0 ? 1 : double(model);
    return {double(magenta) / all, double(dark) / all, other};
}

// The share of the model's pixels whose red, green or blue channel (0, 1, 2) stands clearly
// above the other two.
double DominatedBy(const TPngPixels& image, int channel) {
    int64_t model = 0, dominated = 0;
    for (const uint32_t pixel : image.Rgb) {
        if (pixel == 0x333366)
            continue;
        ++model;
        const int c[3] = {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
        dominated +=
            c[channel] > c[(channel + 1) % 3] + 20 && c[channel] > c[(channel + 2) % 3] + 20;
    }
    return model == 0 ? 0 : double(dominated) / double(model);
}

// A shape without a texture shows its material's colour lit and shaded (many shades of red, no
// white), or its vertex colours where it has them; one whose texture is missing shows the
// magenta and black placeholder, shaded by the light.
TEST_F(SandboxedThumbnail, UntexturedShowsTheMaterialOrVertexColoursMissingThePlaceholder) {
    struct TCase {
        const char* Name;
        std::optional<TNifColor> VertexColour;
        bool NamesMissingTexture;
        int Channel; // the one that must dominate; -1: the placeholder
    };
    const TNifVec3 red{0.8f, 0.1f, 0.1f};
    const TCase cases[] = {{"material.nif", std::nullopt, false, 0},
                           {"vertexcolours.nif", TNifColor{0.1f, 0.7f, 0.2f, 1}, false, 1},
                           {"missing.nif", std::nullopt, true, -1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun run = Thumbnail(
            In.Write(c.Name, BuildUntexturedDomeModel(red, c.VertexColour, c.NamesMissingTexture)));
        ASSERT_EQ(run.Status, 0) << run.Err;
        const TPixels pixels = Examine(Out.File("thumb.png"));
        EXPECT_GT(pixels.ModelShare, 0.1);
        EXPECT_GT(pixels.Colours, 20u); // lit: a shade per facet, not one flat colour
        const TPngPixels image = ReadPngPixels(Out.File("thumb.png"));
        if (c.Channel >= 0) {
            EXPECT_EQ(DominatedBy(image, c.Channel), 1.0);
            continue;
        }
        const TPlaceholderShare share = PlaceholderShare(image);
        EXPECT_EQ(share.Other, 0);
        EXPECT_GT(share.Magenta, 0.2);
        EXPECT_GT(share.Dark, 0.2);
    }
}

// An archive's entry named on the command line is drawn: the same picture as the same model as
// a file of its own.
// An entry path names one model of an archive: its picture is the plain file's, textures and all.
// Run directly, as a user would from a shell: a file manager only ever hands over whole files.
TEST(NifThumbEntryPath, ArchiveEntryGivesTheEntrysPicture) {
    TTempFolder in, out;
    const auto copySample = [&](const std::string& name) {
        fs::copy_file(fs::path(SAMPLES_DIR) / name, in.File(name));
    };
    const auto thumbnail = [&](const std::string& input, const std::string& output) {
        return RunProgram({NIFTHUMB_PATH, input, out.File(output)});
    };
    copySample("house.nif");
    TMpkWriter archive;
    archive.AddEntry("readme.txt", "no model");
    archive.AddEntry("Towns\\House.nif", ReadFileBytes(fs::path(SAMPLES_DIR) / "house.nif"));
    in.Write("towns.npk", archive.Bytes());
    for (const char* texture : {"bricks.dds", "rooftiles.dds", "grass.dds", "cobbles.dds"})
        copySample(texture);
    const TProgramRun whole = thumbnail(in.File("house.nif"), "whole.png");
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    const TProgramRun entry = thumbnail(in.File("towns.npk/towns/HOUSE.nif"), "entry.png");
    ASSERT_EQ(entry.Status, 0) << entry.Err;
    const TPngPixels entryPixels = ReadPngPixels(out.File("entry.png"));
    ASSERT_FALSE(entryPixels.Rgb.empty());
    EXPECT_EQ(entryPixels.Rgb, ReadPngPixels(out.File("whole.png")).Rgb);
    const TProgramRun missing = thumbnail(in.File("towns.npk/#7"), "none.png");
    EXPECT_NE(missing.Status, 0);
    EXPECT_NE(missing.Err.find("Cannot open file " + in.File("towns.npk/#7")), std::string::npos)
        << missing.Err;
    EXPECT_FALSE(fs::exists(out.File("none.png")));
}

// A model whose draw sends no vertex gets the picture GL draws for a shape that covers no pixel
// (one triangle whose corners are one point), and no GL driver is brought up for it: an archive
// whose record claims 1 GiB for such a model stays far below 64 MB.
TEST_F(SandboxedThumbnail, NothingToDrawGivesTheBackgroundAlone) {
    TNifWriter point(2);
    point.Node({.Name = "Scene", .Children = {1}});
    point.TriShape({.Name = "point", .Data = 2});
    point.TriShapeData({.Vertices = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, .Indices = {0, 1, 2}});
    const TProgramRun drawn = Thumbnail(In.Write("point.nif", point.Bytes()));
    ASSERT_EQ(drawn.Status, 0) << drawn.Err;
    const std::string background = ReadFileBytes(Out.File("thumb.png"));
    ASSERT_EQ(Examine(Out.File("thumb.png")).ModelShare, 0);

    TNifWriter empty(2);
    empty.Node({.Name = "Scene", .Children = {1}});
    empty.Node({.Name = "nothing below"});
    TMpkWriter claim;
    claim.AddEntry("claim.nif", empty.Bytes()).RecordedUncompressedSize = 1 << 30;
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"empty.nif", empty.Bytes()},
          {"claim.npk", claim.Bytes()}}) {
        SCOPED_TRACE(name);
        const TProgramRun run = Thumbnail(In.Write(name, bytes));
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(ReadFileBytes(Out.File("thumb.png")), background);
    }
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's shadow memory is not the program's
    // Run directly: the sandbox's own processes do not pass on what the program held.
    const TProgramRun direct =
        RunProgram({NIFTHUMB_PATH, In.File("claim.npk"), Out.File("direct.png")});
    ASSERT_EQ(direct.Status, 0) << direct.Err;
    EXPECT_GT(direct.PeakKiB, 0);
    EXPECT_LT(direct.PeakKiB, 64 * 1024);
#endif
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
        {"corrupt.bin", corrupt},
        {"nomodel.npk", noModel.Bytes()},
        {"notanarchive.mpk", "this is no archive at all"},
        {"empty.nif", ""},
        {"empty", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun run = Thumbnail(In.Write(c.Name, c.Bytes));
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err.rfind("nifthumb: ", 0), 0u) << run.Err;
        EXPECT_FALSE(fs::exists(Out.File("thumb.png")));
    }
}

TEST(NifThumbArguments, BadArgumentsWriteNoFileAndShowTheUsage) {
    TTempFolder folder;
    const std::string input = fs::path(SAMPLES_DIR) / "house.nif";
    const std::string output = folder.File("out.png");
    const std::vector<std::vector<std::string>> cases = {
        {"-s", "127", input, output},
        {"-s", "1025", input, output},
        {"-s", "2x", input, output},
        {input},
        {input, input, input}, // many models into a file     {"-q", input, output},
        {"--cache"},           // no PATH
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

// --cache pictures each file once, under the file's own address: an archive by its entry 0 (the
// file manager shows the archive, not its entries), a plain model by itself. A second run keeps
// what is current.
TEST(NifThumbCache, PicturesEachFileOnceAndKeepsWhatIsCurrent) {
    TTempFolder in, cache;
    const std::string house = ReadFileBytes(fs::path(SAMPLES_DIR) / "house.nif");
    TMpkWriter archive;
    archive.AddEntry("first.nif", house);
    archive.AddEntry("inner/second.nif", house);
    const std::string archivePath = in.Write("models/towns.npk", archive.Bytes());
    const std::string modelPath = in.Write("models/deeper/house.nif", house);
    const auto run = [&] {
        return RunProgram({"env", "XDG_CACHE_HOME=" + cache.Path, NIFTHUMB_PATH, "--cache", "-j",
                           "2", in.File("models")});
    };
    const TProgramRun first = run();
    ASSERT_EQ(first.Status, 0) << first.Err;
    EXPECT_NE(first.Out.find("2 models: 2 ok, 0 partial, 0 failed"), std::string::npos)
        << first.Out;
    std::set<std::string> entries, expected;
    for (const auto& entry : fs::recursive_directory_iterator(cache.File("thumbnails")))
        if (entry.is_regular_file())
            entries.insert(fs::relative(entry.path(), cache.File("thumbnails")).string());
    for (const std::string& file : {archivePath, modelPath})
        for (const char* size : {"normal/", "large/"})
            expected.insert(size + Md5Hex(FileUri(file)) + ".png");
    EXPECT_EQ(entries, expected);
    const TProgramRun second = run();
    EXPECT_NE(second.Out.find("2 models: 0 ok, 0 partial, 0 failed, 2 skipped"), std::string::npos)
        << second.Out;
}

// An output that cannot be written is a failure, not a half-written picture.
TEST(NifThumbArguments, UnwritableOutputFails) {
    TTempFolder folder;
    const std::string input = fs::path(SAMPLES_DIR) / "house.nif";
    const std::string output = folder.File("missing/out.png");
    const TProgramRun run = RunProgram({NIFTHUMB_PATH, input, output});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "nifthumb: Cannot write file " + output + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(output));
}

// Every root's texture shows in the picture, the --textures archive's only when given, and the
// texture that a name leaving its root would reach never.
TEST(NifThumbTextures, EveryRootsTextureAndNoneOutside) {
    TTextureDataFolder data;
    const std::string alone = data.Temp.File("alone.png");
    const std::string rooted = data.Temp.File("rooted.png");
    TProgramRun run = RunProgram({NIFTHUMB_PATH, data.Archive, alone});
    ASSERT_EQ(run.Status, 0) << run.Err;
    run = RunProgram({NIFTHUMB_PATH, "--textures", data.Extra, data.Archive, rooted});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // What no root reaches shows the placeholder, never the texture out of reach (cyan).
    EXPECT_EQ(TextureHues(ReadPngPixels(alone).Rgb),
              (std::set<std::string>{"red", "green", "blue", "magenta"}));
    EXPECT_EQ(TextureHues(ReadPngPixels(rooted).Rgb),
              (std::set<std::string>{"red", "green", "blue", "yellow", "magenta"}));
}

// A checker of 1-pixel squares repeated 64 times over a quad that fills a 128-pixel picture: every
// pixel of it is the checker's grey within 10%, from the texture's own chain or from one GL makes.
TEST(NifThumbTextures, AFineCheckerFromAfarIsItsGrey) {
    TTempFolder folder;
    const std::string model = folder.Write("checker.nif", CheckerQuadModel({.Repeats = 64}));
    for (const uint32_t mips : {0u, 9u}) {
        SCOPED_TRACE(testing::Message() << mips << " levels");
        WriteBytesToFile(folder.File("checker.dds"), CheckerDds(mips));
        const std::string picture = folder.File("checker.png");
        const TProgramRun run = RunProgram({NIFTHUMB_PATH, "-s", "128", model, picture});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const TPngPixels image = ReadPngPixels(picture);
        int64_t quad = 0;
        double worst = 0;
        for (const uint32_t pixel : image.Rgb) {
            if (pixel == 0x333366)
                continue;
            ++quad;
            for (const int shift : {16, 8, 0})
                worst = std::max(worst,
                                 std::abs(int(pixel >> shift & 0xFF) - CheckerGrey) / CheckerGrey);
        }
        EXPECT_GT(quad, 128 * 128 / 4);
        EXPECT_LE(worst, 0.10);
    }
}

// An output that is no regular file (a FIFO, a device: "/dev/full" once) is refused before any
// work and left as it was, with nothing written beside it.
TEST(NifThumbArguments, OutputThatIsNoRegularFileIsLeftAlone) {
    TTempFolder folder, outputs;
    const std::string input = fs::path(SAMPLES_DIR) / "house.nif";
    const std::string fifo = outputs.File("thumb.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::string> targets = {fifo};
    // The numbers of /dev/full; only root may make a device node.
    const std::string device = outputs.File("full.png");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0)
        targets.push_back(device);
    for (const std::string& output : targets) {
        SCOPED_TRACE(output);
        struct stat before {};
        ASSERT_EQ(lstat(output.c_str(), &before), 0);
        const TProgramRun run = RunProgram({NIFTHUMB_PATH, input, output});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, "nifthumb: Cannot write file " + output + ": not a regular file\n");
        struct stat after {};
        ASSERT_EQ(lstat(output.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(outputs.Path))
        ++entries;
    EXPECT_EQ(entries, targets.size());
}
