// The built program's command line: --screenshot on a model written by the tests, a failing
// load, and --help. Runs the real nifview executable.
#include "ClaimedTexture.h"
#include "DdsWriter.h"
#include "FormFixture.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "TextureDataFolder.h"
#include "TexturedSquare.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TProgramRun RunViewer(const QStringList& arguments) {
    std::vector<std::string> command{NIFVIEW_EXECUTABLE};
    for (const QString& argument : arguments)
        command.push_back(argument.toStdString());
    return RunProgram(command, {.Timeout = std::chrono::minutes(1)});
}

// A green square in front of the camera's home position, pre-selected by the switch rule.
std::string GreenSquareModel() {
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.TriShape({.Name = "visible", .Data = 3});
    WriteGreenSquareData(writer);
    writer.EndOfFile();
    return writer.Bytes();
}

bool Near(QRgb pixel, int r, int g, int b) {
    const int tolerance = 10;
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

class TFormScreenshotTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }
    QString PathOf(const char* name) const { return Folder.path() + "/" + name; }

    QTemporaryDir Folder;
};

} // namespace

TEST_F(TFormScreenshotTest, SavesTheWindowWithTheViewsPixelsInPlace) {
    const std::string model = GreenSquareModel();
    std::ofstream(PathOf("square.nif").toStdString(), std::ios::binary)
        .write(model.data(), std::streamsize(model.size()));
    const TProgramRun run = RunViewer({"--screenshot", PathOf("shot.png"), PathOf("square.nif")});
    ASSERT_EQ(run.Status, 0) << run.Err;

    const QImage image(PathOf("shot.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(780, 554));
    // The view fills the render panel at 256, 44, 519 x 413: the square in its middle, the
    // dark blue background at its edge.
    const QRect view(256, 44, 519, 413);
    EXPECT_TRUE(Near(image.pixel(view.center()), 0, 255, 0))
        << std::hex << image.pixel(view.center());
    EXPECT_TRUE(Near(image.pixel(view.left() + 5, view.top() + 5), 51, 51, 102))
        << std::hex << image.pixel(view.left() + 5, view.top() + 5);
    // Outside the view the window's own controls were drawn: not the view's background.
    EXPECT_FALSE(Near(image.pixel(view.left() - 3, view.top() + 5), 51, 51, 102));
}

TEST_F(TFormScreenshotTest, TexturedModelShowsItsTexture) {
    const std::string model = TexturedSquareModel();
    std::ofstream(PathOf("square.nif").toStdString(), std::ios::binary)
        .write(model.data(), std::streamsize(model.size()));
    WriteBytesToFile(PathOf("orange.dds").toStdString(), OrangeDds());
    const TProgramRun run = RunViewer({"--screenshot", PathOf("shot.png"), PathOf("square.nif")});
    ASSERT_EQ(run.Status, 0) << run.Err;

    const QImage image(PathOf("shot.png"));
    ASSERT_FALSE(image.isNull());
    const QRect view(256, 44, 519, 413);
    // DXT1 keeps orange as RGB565: 255, 130, 0.
    EXPECT_TRUE(Near(image.pixel(view.center()), 255, 130, 0))
        << std::hex << image.pixel(view.center());
    EXPECT_TRUE(Near(image.pixel(view.left() + 5, view.top() + 5), 51, 51, 102));
}

// The named entry of an archive is drawn, with its texture found beside the archive.
TEST_F(TFormScreenshotTest, ArchiveEntryIsDrawnWithItsTexture) {
    TMpkWriter archive;
    archive.AddEntry("green.nif", GreenSquareModel());
    archive.AddEntry("models/Textured.nif", TexturedSquareModel());
    archive.SaveToFile(PathOf("town.npk").toStdString());
    WriteBytesToFile(PathOf("orange.dds").toStdString(), OrangeDds());
    const QRect view(256, 44, 519, 413);
    for (const char* entry : {"/MODELS\\textured.nif", "/#1"}) {
        const TProgramRun run =
            RunViewer({"--screenshot", PathOf("shot.png"), PathOf("town.npk") + entry});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const QImage image(PathOf("shot.png"));
        EXPECT_TRUE(Near(image.pixel(view.center()), 255, 130, 0))
            << entry << std::hex << image.pixel(view.center());
    }
    const TProgramRun plain = RunViewer({"--screenshot", PathOf("shot.png"), PathOf("town.npk")});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_TRUE(Near(QImage(PathOf("shot.png")).pixel(view.center()), 0, 255, 0));

    const TProgramRun missing =
        RunViewer({"--screenshot", PathOf("none.png"), PathOf("town.npk") + "/none.nif"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(
        missing.Err.find("Cannot open file " + PathOf("town.npk").toStdString() + "/none.nif"),
        std::string::npos)
        << missing.Err;
    EXPECT_FALSE(QFile::exists(PathOf("none.png")));
}

TEST_F(TFormScreenshotTest, FailedLoadPrintsTheMessageAndExitsWithOne) {
    const TProgramRun run = RunViewer({"--screenshot", PathOf("shot.png"), PathOf("missing.nif")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("Cannot open file " + PathOf("missing.nif").toStdString()),
              std::string::npos)
        << run.Err;
    EXPECT_FALSE(QFile::exists(PathOf("shot.png")));
}

TEST_F(TFormScreenshotTest, HelpAndBadArguments) {
    const TProgramRun help = RunViewer({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("nifview --screenshot FILE"), std::string::npos) << help.Out;

    const TProgramRun bad = RunViewer({"--number", "40", "x.nif"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("--number"), std::string::npos) << bad.Err;
}

TEST_F(TFormScreenshotTest, FrameBringsAModelFarFromTheOriginIntoView) {
    TNifWriter writer(2);
    writer.Node({.Name = "Scene", .Translation = {50000, -50000, 300}, .Children = {1}});
    writer.TriShape({.Name = "square", .Data = 2});
    const TNifColor green{0, 1, 0, 1};
    writer.TriShapeData({.Vertices = {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}},
                         .Colors = {green, green, green, green},
                         .Indices = {0, 1, 2, 0, 2, 3}});
    writer.EndOfFile();
    const QString model = PathOf("far.nif");
    std::ofstream(model.toStdString(), std::ios::binary) << writer.Bytes();
    const QString shot = PathOf("far.png");
    for (const bool frame : {false, true}) {
        QStringList arguments{"--screenshot", shot};
        if (frame)
            arguments << "--frame";
        const TProgramRun run = RunViewer(arguments << model);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const QImage image(shot);
        ASSERT_FALSE(image.isNull());
        // The view's part of the window: the render panel at its designed place.
        int greenPixels = 0, pixels = 0;
        for (int y = 48; y < 452; ++y)
            for (int x = 260; x < 770; ++x, ++pixels)
                greenPixels += Near(image.pixel(x, y), 0, 255, 0);
        if (frame)
            EXPECT_GT(greenPixels, pixels / 3) << "framed: the square fills most of the view";
        else
            EXPECT_EQ(greenPixels, 0) << "from the home camera it is out of sight";
    }
}

// The window draws every texture one of the model's roots holds (the --textures archive's only
// when given), and none that a name leaving its root would reach.
TEST(FormTextureRoots, EveryRootsTextureOnThePixelsAndNoneOutside) {
    TTextureDataFolder data;
    const auto hues = [&](const QStringList& roots) {
        const QString shot = QString::fromStdString(data.Temp.File("shot.png"));
        const TProgramRun run = RunViewer(QStringList{"--screenshot", shot, "--frame"} + roots +
                                          QStringList{QString::fromStdString(data.Archive)});
        EXPECT_EQ(run.Status, 0) << run.Err;
        const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
        std::vector<uint32_t> rgb;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                rgb.push_back(image.pixel(x, y) & 0xFFFFFF);
        return TextureHues(rgb);
    };
    // What no root reaches shows the placeholder, never the texture out of reach (cyan).
    EXPECT_EQ(hues({}), (std::set<std::string>{"red", "green", "blue", "magenta"}));
    EXPECT_EQ(hues({"--textures", QString::fromStdString(data.Extra)}),
              (std::set<std::string>{"red", "green", "blue", "yellow", "magenta"}));
}

namespace {

class TFormScreenshotClaimedSize : public TFormScreenshotTest,
                                   public testing::WithParamInterface<TClaimedSize> {};

} // namespace

// Any size a header claims: the window exits normally with the square drawn, textured where GL
// took the texture and with the missing-texture placeholder where it was left out; never a crash
// in the driver.
TEST_P(TFormScreenshotClaimedSize, TextureOfAnyClaimedSizeLeavesTheModelDrawn) {
    const TClaimedSize size = GetParam();
    const std::vector<uint8_t> texture = ClaimedTexture(size.Width, size.Height);
    TMpkWriter archive;
    archive.AddEntry("model.nif", TexturedSquareModel());
    archive.AddEntry("Orange.dds", std::string(texture.begin(), texture.end()));
    archive.SaveToFile(PathOf("model.npk").toStdString());
    const TProgramRun run = RunViewer({"--screenshot", PathOf("shot.png"), PathOf("model.npk")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const QImage image(PathOf("shot.png"));
    ASSERT_FALSE(image.isNull());
    const QRect view(256, 44, 519, 413);
    const QRgb middle = image.pixel(view.center());
    if (size.Width > 16384 || size.Height > 16384) {
        // Left out, so missing: the placeholder's magenta or black squares, never the texture.
        EXPECT_TRUE(IsPlaceholderColour(qRed(middle), qGreen(middle), qBlue(middle)))
            << std::hex << middle;
    } else
        EXPECT_FALSE(Near(middle, 51, 51, 102)) << std::hex << middle;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TFormScreenshotClaimedSize, testing::ValuesIn(PowersOfTwo()),
                         ClaimedSizeName);

// The verdict the check, the thumbnailer and the export give a triangle indexing past its
// vertices: skipped, the rest drawn, the program ends well.
TEST_F(TFormScreenshotTest, TriangleIndexingPastItsVerticesIsSkippedAndTheRestDrawn) {
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.TriShape({.Name = "visible", .Data = 3});
    const TNifColor green{0, 1, 0, 1};
    writer.TriShapeData(
        {.Vertices = {{-500, 500, 0}, {500, 500, 0}, {500, 1500, 0}, {-500, 1500, 0}},
         .Colors = {green, green, green, green},
         .Indices = {0, 1, 2, 0, 2, 9}});
    writer.EndOfFile();
    std::ofstream(PathOf("bad.nif").toStdString(), std::ios::binary) << writer.Bytes();
    const TProgramRun run = RunViewer({"--screenshot", PathOf("shot.png"), PathOf("bad.nif")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // No message of the viewer's own (Qt may note a missing runtime folder).
    EXPECT_EQ(run.Err.find("nifview"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("rror"), std::string::npos) << run.Err;
    const QImage image(PathOf("shot.png"));
    ASSERT_FALSE(image.isNull());
    const QRect view(256, 44, 519, 413);
    // The first triangle (lower right half of the square) is drawn, the second is not.
    EXPECT_TRUE(Near(image.pixel(view.center().x() + 60, view.center().y() + 20), 0, 255, 0));
    EXPECT_TRUE(Near(image.pixel(view.center().x() - 60, view.center().y() - 20), 51, 51, 102));
}
