// The built viewer shows every sample from its home camera: the screenshot's view holds lit,
// textured geometry (grass, roofs, paving), neither the red placeholder triangle on the dark
// blue background nor an empty frame. The towns are reached through the built-in template, so
// this also proves that the viewer finds the samples in its data folder.
#include "RunProgram.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

const QString SamplesDir = QStringLiteral(SAMPLES_DIR);

// Runs the built viewer with the arguments.
TProgramRun RunViewer(const QStringList& arguments) {
    std::vector<std::string> command{NIFVIEW_EXECUTABLE};
    for (const QString& argument : arguments)
        command.push_back(argument.toStdString());
    return RunProgram(command, {.Timeout = std::chrono::minutes(2)});
}

// Where the GL view sits in the saved window at its default size (the render panel's place,
// a few pixels in from its edges).
const QRect ViewArea(260, 48, 510, 404);

// What the view's pixels hold, as shares of all of them.
struct TPictureStats {
    size_t DistinctColours = 0;
    double Background = 0; // the clear colour (0.2, 0.2, 0.4)
    double PureRed = 0;    // the placeholder triangle's colour
    double Green = 0;      // grass and trees
    double Warm = 0;       // roof tiles and bricks: red-brown, not pure red
    double Grey = 0;       // paving
    double Textured = 0;   // neighbours that differ clearly, as a texture's blocks do
};

TPictureStats Measure(const QImage& picture) {
    TPictureStats stats;
    std::set<QRgb> colours;
    size_t pixels = 0, background = 0, red = 0, green = 0, warm = 0, grey = 0, edges = 0;
    for (int y = ViewArea.top(); y <= ViewArea.bottom(); ++y) {
        for (int x = ViewArea.left(); x <= ViewArea.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            ++pixels;
            colours.insert(c & 0xFFFFFF);
            background += std::abs(r - 51) <= 2 && std::abs(g - 51) <= 2 && std::abs(b - 102) <= 2;
            red += r >= 250 && g <= 5 && b <= 5;
            green += g > r + 20 && g > b + 20;
            warm += r > g + 40 && r > b + 50 && g > 25;
            grey += std::abs(r - g) < 14 && std::abs(g - b) < 14 && r > 60 && r < 200;
            const QRgb n = picture.pixel(x + 1, y);
            edges += std::abs(r - qRed(n)) + std::abs(g - qGreen(n)) + std::abs(b - qBlue(n)) > 30;
        }
    }
    stats.DistinctColours = colours.size();
    const double n = static_cast<double>(pixels);
    stats.Background = background / n;
    stats.PureRed = red / n;
    stats.Green = green / n;
    stats.Warm = warm / n;
    stats.Grey = grey / n;
    stats.Textured = edges / n;
    return stats;
}

struct TSampleView {
    const char* Name;
    std::vector<QString> Arguments; // after --screenshot FILE
    // The towns' roofs, walls, grass and streets are all textured; the house shows only its
    // cobbled yard textured, the rest in vertex colours. Measured values are about twice these.
    size_t MinColours;
    double MinTextured;
};

void PrintTo(const TSampleView& view, std::ostream* out) {
    *out << view.Name;
}

class SampleViewTest : public testing::TestWithParam<TSampleView> {};

TEST_P(SampleViewTest, HomeViewShowsTexturedScene) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run or a Wayland compositor)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("view.png");
    QStringList arguments{"--screenshot", file};
    for (const QString& a : GetParam().Arguments)
        arguments << a;
    const TProgramRun viewer = RunViewer(arguments);
    ASSERT_FALSE(viewer.TimedOut) << "the viewer did not finish";
    EXPECT_EQ(viewer.Status, 0) << viewer.Err;

    QImage picture(file);
    ASSERT_FALSE(picture.isNull()) << "no screenshot written";
    ASSERT_GE(picture.width(), ViewArea.right() + 2);
    ASSERT_GE(picture.height(), ViewArea.bottom() + 1);
    const TPictureStats s = Measure(picture.convertToFormat(QImage::Format_RGB32));
    RecordProperty("distinct_colours", static_cast<int>(s.DistinctColours));
    std::printf(
        "%s: colours %zu background %.3f red %.3f green %.3f warm %.3f grey %.3f textured %.3f\n",
        GetParam().Name, s.DistinctColours, s.Background, s.PureRed, s.Green, s.Warm, s.Grey,
        s.Textured);

    EXPECT_GT(s.DistinctColours, GetParam().MinColours) << "a blank or flat frame";
    EXPECT_LT(s.Background, 0.01) << "the background shows: the model does not fill the view";
    EXPECT_LT(s.PureRed, 0.02) << "the placeholder triangle";
    EXPECT_GT(s.Green, 0.3) << "grass";
    EXPECT_GT(s.Warm, 0.04) << "roofs";
    EXPECT_GT(s.Grey, 0.03) << "paving";
    // Solid-coloured triangles leave neighbouring pixels equal but at their edges; the textures'
    // blocks make them differ all over.
    EXPECT_GT(s.Textured, GetParam().MinTextured) << "too few texture details";
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleViewTest,
    // Town 2's number is given after "=", the viewer's other syntax for a value.
    testing::Values(TSampleView{"town1", {"--number", "1"}, 8000, 0.13},
                    TSampleView{"town2", {"--number=2"}, 8000, 0.13},
                    TSampleView{"town3", {"--number", "3"}, 8000, 0.13},
                    TSampleView{"house", {SamplesDir + "/house.nif"}, 200, 0.035}),
    [](const testing::TestParamInfo<TSampleView>& info) { return std::string(info.param.Name); });

// Where the view shows something other than the background, as a share of its width and height.
struct TCover {
    double Width = 0, Height = 0, Background = 0;
};

TCover Cover(const QImage& picture) {
    int left = ViewArea.right(), right = ViewArea.left(), top = ViewArea.bottom(),
        bottom = ViewArea.top();
    size_t background = 0, pixels = 0;
    for (int y = ViewArea.top(); y <= ViewArea.bottom(); ++y)
        for (int x = ViewArea.left(); x <= ViewArea.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            ++pixels;
            if (std::abs(qRed(c) - 51) <= 2 && std::abs(qGreen(c) - 51) <= 2 &&
                std::abs(qBlue(c) - 102) <= 2) {
                ++background;
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    TCover cover;
    cover.Width = std::max(0, right - left + 1) / double(ViewArea.width());
    cover.Height = std::max(0, bottom - top + 1) / double(ViewArea.height());
    cover.Background = background / double(pixels);
    return cover;
}

class SampleFramedTest : public testing::TestWithParam<TSampleView> {};

// --frame shows the whole pre-selected part (or the whole model) filling the view.
TEST_P(SampleFramedTest, FramedViewFillsTheView) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("framed.png");
    QStringList arguments{"--screenshot", file, "--frame"};
    for (const QString& a : GetParam().Arguments)
        arguments << a;
    const TProgramRun viewer = RunViewer(arguments);
    ASSERT_FALSE(viewer.TimedOut) << "the viewer did not finish";
    EXPECT_EQ(viewer.Status, 0) << viewer.Err;
    QImage picture(file);
    ASSERT_FALSE(picture.isNull()) << "no screenshot written";
    const TCover cover = Cover(picture.convertToFormat(QImage::Format_RGB32));
    std::printf("%s framed: width %.2f height %.2f background %.2f\n", GetParam().Name, cover.Width,
                cover.Height, cover.Background);
    // The bounds' box with the towers' tops fits the view; the ground, further back, fills less.
    EXPECT_GT(std::max(cover.Width, cover.Height), 0.55) << "the model fills most of the view";
    EXPECT_LT(cover.Background, 0.7);
    EXPECT_GT(cover.Background, 0.0) << "all of it in view, edges included";
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleFramedTest,
                         testing::Values(TSampleView{"town1", {"--number", "1"}, 0, 0},
                                         TSampleView{"town2", {"--number", "2"}, 0, 0},
                                         TSampleView{"town3", {"--number", "3"}, 0, 0},
                                         TSampleView{"house", {SamplesDir + "/house.nif"}, 0, 0}),
                         [](const testing::TestParamInfo<TSampleView>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
