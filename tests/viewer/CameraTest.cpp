// The camera: key pairs and their precedence, the key state's "pressed since the last query",
// the label, the mouse drag and Home; and the application-wide key filter on real key events.
#include "Camera.h"
#include "CameraKeys.h"
#include "KeyState.h"
#include "Placement.h"
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Tests the camera: key polling, the key state that feeds it, the position label, mouse turns,
// Home, framing, the wheel, panning and the depth range. Each test starts from a camera put
// through Home, which places it at X 0, Y 1000, Z 2000 with both angles zero, so the expected
// values are offsets from there. The framing and depth tests rebuild the projection themselves in
// Project and check where the corners of the bounds land. The key filter tests install a
// TKeyStateFilter on qApp for each test and send it real QKeyEvents and application events.
TCamera HomeCamera() {
    TCamera camera;
    camera.Home();
    return camera;
}

// One row of the key table: the keys held down before a single poll and the movement expected on
// each axis, in units away from the Home position.
struct TKeyCase {
    const char* Name;
    std::vector<int> Held;
    float DX, DY, DZ;
};

class CameraKeys : public testing::TestWithParam<TKeyCase> {};

// Keys are only pressed and never released, so every key counts as held for the one poll. The
// angles must stay zero because keys only move the camera.
TEST_P(CameraKeys, OnePollMovesEachPairAtMostOneStep) {
    const TKeyCase& c = GetParam();
    TKeyState keys;
    for (int key : c.Held)
        keys.KeyDown(key);
    TCamera camera = HomeCamera();
    PollCameraKeys(camera, keys);
    EXPECT_FLOAT_EQ(camera.CamX, 0 + c.DX);
    EXPECT_FLOAT_EQ(camera.CamY, 1000 + c.DY);
    EXPECT_FLOAT_EQ(camera.CamZ, 2000 + c.DZ);
    EXPECT_FLOAT_EQ(camera.CamRotX, 0);
    EXPECT_FLOAT_EQ(camera.CamRotZ, 0);
}

// The test name generator uses each case's Name, so every name in the table must be unique and a
// valid test name. The table shows a step of 100 per key and the precedence of Up over Down,
// PageUp over PageDown and Right over Left.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CameraKeys,
    testing::Values(
        TKeyCase{"None", {}, 0, 0, 0}, TKeyCase{"Up", {Qt::Key_Up}, 0, 0, -100},
        TKeyCase{"Down", {Qt::Key_Down}, 0, 0, 100},
        TKeyCase{"UpWinsOverDown", {Qt::Key_Down, Qt::Key_Up}, 0, 0, -100},
        TKeyCase{"PageUp", {Qt::Key_PageUp}, 0, 100, 0},
        TKeyCase{"PageDown", {Qt::Key_PageDown}, 0, -100, 0},
        TKeyCase{"PageUpWins", {Qt::Key_PageDown, Qt::Key_PageUp}, 0, 100, 0},
        TKeyCase{"Right", {Qt::Key_Right}, 100, 0, 0}, TKeyCase{"Left", {Qt::Key_Left}, -100, 0, 0},
        TKeyCase{"RightWins", {Qt::Key_Left, Qt::Key_Right}, 100, 0, 0},
        TKeyCase{"PageUpAndRightTogether", {Qt::Key_PageUp, Qt::Key_Right}, 100, 100, 0},
        TKeyCase{"AllSix",
                 {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left,
                  Qt::Key_Right},
                 100,
                 100,
                 -100},
        TKeyCase{"OtherKeysIgnored", {Qt::Key_Home, Qt::Key_A}, 0, 0, 0}),
    [](const testing::TestParamInfo<TKeyCase>& info) { return std::string(info.param.Name); });

// Three polls with Up held give 2000 - 3 * 100 = 1700. After the release the fourth poll sees no
// press since the last query and leaves Z unchanged.
TEST(CameraKeys, HeldKeyMovesAtEveryPoll) {
    TKeyState keys;
    keys.KeyDown(Qt::Key_Up);
    TCamera camera = HomeCamera();
    for (int i = 0; i < 3; ++i)
        PollCameraKeys(camera, keys);
    EXPECT_FLOAT_EQ(camera.CamZ, 1700);
    keys.KeyUp(Qt::Key_Up);
    PollCameraKeys(camera, keys);
    EXPECT_FLOAT_EQ(camera.CamZ, 1700);
}

// After a stall the poll is given the ticks that passed: keys held move that many steps, a
// tap still one.
TEST(CameraKeys, HeldKeysMoveTheTicksThatPassedAndATapOneStep) {
    TKeyState keys;
    TCamera camera = HomeCamera();
    keys.KeyDown(Qt::Key_Down);
    keys.KeyDown(Qt::Key_PageUp);
    keys.KeyDown(Qt::Key_Right);
    keys.KeyUp(Qt::Key_Right);
    // With 7 ticks, the held Down gives Z 2000 + 700 = 2700 and the held PageUp gives Y 1000 + 700
    // = 1700. Right was released before the poll, so it moves a single step to X 100.
    PollCameraKeys(camera, keys, 7);
    EXPECT_FLOAT_EQ(camera.CamZ, 2700);
    EXPECT_FLOAT_EQ(camera.CamY, 1700);
    EXPECT_FLOAT_EQ(camera.CamX, 100);
}

// The press and release both happen before the first poll, which still moves one step to -100. The
// second poll finds nothing pending because the first poll's query consumed the press.
TEST(CameraKeys, TapBetweenTwoPollsCountsOnce) {
    TKeyState keys;
    TCamera camera = HomeCamera();
    keys.KeyDown(Qt::Key_Left);
    keys.KeyUp(Qt::Key_Left);
    PollCameraKeys(camera, keys);
    EXPECT_FLOAT_EQ(camera.CamX, -100);
    PollCameraKeys(camera, keys);
    EXPECT_FLOAT_EQ(camera.CamX, -100);
}

TEST(CameraKeys, TapOfSecondKeyWaitsWhileFirstKeyCounts) {
    // The second key is not queried while the first counts, so its tap is still pending.
    TKeyState keys;
    TCamera camera = HomeCamera();
    keys.KeyDown(Qt::Key_Up);
    keys.KeyDown(Qt::Key_Down);
    keys.KeyUp(Qt::Key_Down);
    PollCameraKeys(camera, keys);
    // Up is held and wins over Down, so Z goes to 2000 - 100 = 1900. The next poll sees Up
    // released and applies the pending Down tap, giving 2000. The third poll finds no press left.
    EXPECT_FLOAT_EQ(camera.CamZ, 1900);
    keys.KeyUp(Qt::Key_Up);
    PollCameraKeys(camera, keys);
    EXPECT_FLOAT_EQ(camera.CamZ, 2000);
    PollCameraKeys(camera, keys);
    EXPECT_FLOAT_EQ(camera.CamZ, 2000);
}

// Query is true for as long as a key is down, however often it is asked. After a release it is
// true only once, if a press happened since the last query.
TEST(KeyState, CountsWhileDownOrOncePerPressSinceQuery) {
    TKeyState keys;
    EXPECT_FALSE(keys.Query(Qt::Key_Up));
    keys.KeyDown(Qt::Key_Up);
    EXPECT_TRUE(keys.Query(Qt::Key_Up));
    EXPECT_TRUE(keys.Query(Qt::Key_Up));
    keys.KeyUp(Qt::Key_Up);
    EXPECT_FALSE(keys.Query(Qt::Key_Up));
    // Two taps before one query still count once.
    keys.KeyDown(Qt::Key_Up);
    keys.KeyUp(Qt::Key_Up);
    keys.KeyDown(Qt::Key_Up);
    keys.KeyUp(Qt::Key_Up);
    // Querying a different key does not consume the pending press of Up.
    EXPECT_FALSE(keys.Query(Qt::Key_Down));
    EXPECT_TRUE(keys.Query(Qt::Key_Up));
    EXPECT_FALSE(keys.Query(Qt::Key_Up));
}

// Right was queried while held, so ReleaseAll leaves nothing of it to count. Left was pressed but
// never queried, so it still counts once and then no more.
TEST(KeyState, ReleaseAllStopsHeldKeysButKeepsAnUnqueriedPress) {
    TKeyState keys;
    keys.KeyDown(Qt::Key_Left);
    keys.KeyDown(Qt::Key_Right);
    EXPECT_TRUE(keys.Query(Qt::Key_Right));
    keys.ReleaseAll();
    EXPECT_FALSE(keys.Query(Qt::Key_Right));
    EXPECT_TRUE(keys.Query(Qt::Key_Left));
    EXPECT_FALSE(keys.Query(Qt::Key_Left));
}

// The label is X and Z formatted with two decimals and separated by a comma. -0.125f is exact in
// binary, and the expected "-0.12" shows it rounding to even rather than away from zero.
TEST(CameraLabel, ShowsXAndZWithTwoDecimals) {
    TCamera camera = HomeCamera();
    EXPECT_EQ(camera.Label(), "0.00,2000.00");
    TKeyState keys;
    keys.KeyDown(Qt::Key_Left);
    PollCameraKeys(camera, keys);
    EXPECT_EQ(camera.Label(), "-100.00,2000.00");
    // Page Up changes the height, which the label does not show.
    keys.KeyUp(Qt::Key_Left);
    keys.KeyDown(Qt::Key_PageUp);
    PollCameraKeys(camera, keys);
    EXPECT_EQ(camera.Label(), "-100.00,2000.00");
    camera.CamX = 1234567.0f;
    camera.CamZ = -0.125f;
    EXPECT_EQ(camera.Label(), "1234567.00,-0.12");
}

// Builds a German locale (decimal comma) in a temporary folder; false when the tools are
// missing.
bool UseCommaLocale(const std::filesystem::path& folder) {
    // Builds the de_DE.UTF-8 locale with localedef into the folder and points LOCPATH at it. The
    // caller must restore LC_NUMERIC and LOCPATH afterwards.
    std::filesystem::create_directories(folder);
    const TProgramRun made =
        RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", (folder / "de_DE.UTF-8").string()});
    // A nonzero status from localedef is accepted as long as the locale directory was written.
    if (made.Status != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    // setlocale returns null when the locale cannot be loaded from LOCPATH, and the test then
    // skips.
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(CameraLabel, UsesPointWhateverTheLocale) {
    const TTempFolder locales("nifview-camera-locale");
    const std::filesystem::path folder = locales.Path;
    // The previous locale name is copied into a std::string, because the pointer setlocale returns
    // may be overwritten by the next setlocale call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!UseCommaLocale(folder))
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, "%.2f", 1.5);
    EXPECT_STREQ(formatted, "1,50"); // the locale is really in effect
    TCamera camera = HomeCamera();
    camera.CamX = 12.5f;
    EXPECT_EQ(camera.Label(), "12.50,2000.00");
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
}

// Each pixel of drag turns the camera by -0.2 degrees. Ten pixels to the right give a CamRotZ of
// -2, and five pixels down give a CamRotX of -1. The move without the button only sets the
// starting point.
TEST(CameraMouse, DragOfTenRightAndFiveDownTurnsByTwoAndOneDegrees) {
    TCamera camera = HomeCamera();
    camera.MouseMove(false, 100, 50);
    camera.MouseMove(true, 110, 55);
    EXPECT_FLOAT_EQ(camera.CamRotZ, -2);
    EXPECT_FLOAT_EQ(camera.CamRotX, -1);
    EXPECT_EQ(camera.LastMouseX, 110);
    EXPECT_EQ(camera.LastMouseY, 55);
    // Fractions of a degree are kept.
    camera.MouseMove(true, 107, 57);
    // The move from (110, 55) to (107, 57) adds -3 * -0.2 = 0.6 to get -1.4 about Z. It adds 2 *
    // -0.2 = -0.4 to get -1.4 about X.
    EXPECT_FLOAT_EQ(camera.CamRotZ, -1.4f);
    EXPECT_FLOAT_EQ(camera.CamRotX, -1.4f);
}

TEST(CameraMouse, MovesWithoutLeftButtonOnlyUpdateLastPosition) {
    TCamera camera = HomeCamera();
    camera.MouseMove(false, 300, 200);
    EXPECT_FLOAT_EQ(camera.CamRotX, 0);
    EXPECT_FLOAT_EQ(camera.CamRotZ, 0);
    EXPECT_EQ(camera.LastMouseX, 300);
    EXPECT_EQ(camera.LastMouseY, 200);
    // The drag is measured from the last position (300, 200), so ten pixels down give -2 about X
    // and nothing about Z.
    camera.MouseMove(true, 300, 210);
    EXPECT_FLOAT_EQ(camera.CamRotX, -2);
    EXPECT_FLOAT_EQ(camera.CamRotZ, 0);
}

// The last mouse position starts at (0, 0), so a first drag to (5, 10) turns the camera by -1
// about Z and -2 about X.
TEST(CameraMouse, FirstDragMeasuresFromOrigin) {
    TCamera camera;
    camera.Home();
    camera.MouseMove(true, 5, 10);
    EXPECT_FLOAT_EQ(camera.CamRotZ, -1);
    EXPECT_FLOAT_EQ(camera.CamRotX, -2);
}

TEST(CameraHome, ResetsPositionAndAnglesButNotTheMouse) {
    TCamera camera;
    // A camera that has not been through Home sits at zero X and Z.
    EXPECT_EQ(camera.Label(), "0.00,0.00");
    camera.CamX = 5;
    camera.CamY = 6;
    camera.CamZ = 7;
    camera.MouseMove(false, 40, 30);
    camera.MouseMove(true, 50, 30);
    ASSERT_FLOAT_EQ(camera.CamRotZ, -2);
    camera.CamRotX = 33;
    camera.Home();
    EXPECT_FLOAT_EQ(camera.CamX, 0);
    EXPECT_FLOAT_EQ(camera.CamY, 1000);
    EXPECT_FLOAT_EQ(camera.CamZ, 2000);
    EXPECT_FLOAT_EQ(camera.CamRotX, 0);
    EXPECT_FLOAT_EQ(camera.CamRotZ, 0);
    // Home leaves the last mouse position alone, so the next drag measures from (50, 30). Five
    // pixels then give -1 about Z, starting from the reset angle of zero.
    EXPECT_EQ(camera.LastMouseX, 50);
    EXPECT_EQ(camera.LastMouseY, 30);
    // A drag in progress goes on from the reset angles.
    camera.MouseMove(true, 55, 30);
    EXPECT_FLOAT_EQ(camera.CamRotZ, -1);
}

// A window that records the key events that reach it.
class TKeyWindow : public QWindow {
  public:
    // Keys in the order their KeyPress events reached this window, which shows that the filter
    // passes each event on.
    std::vector<int> Pressed;

  protected:
    void keyPressEvent(QKeyEvent* event) override { Pressed.push_back(event->key()); }
};

class KeyStateFilterTest : public testing::Test {
  protected:
    // The filter sees every event sent in the application while it is installed. TearDown removes
    // it so that later tests do not feed a destroyed key state.
    void SetUp() override { qApp->installEventFilter(&Filter); }
    void TearDown() override { qApp->removeEventFilter(&Filter); }
    // sendEvent delivers the event synchronously, so the key state has changed by the time Send
    // returns.
    void Send(QObject* receiver, QEvent::Type type, int key, bool autoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(receiver, &event);
    }

    TKeyState Keys;
    // Filter holds Keys, and Keys is declared first so that it is built before the filter and
    // destroyed after it.
    TKeyStateFilter Filter{Keys};
};

TEST_F(KeyStateFilterTest, KeyEventsOfAnyWindowFeedTheStateAndStillArrive) {
    TKeyWindow first, second;
    Send(&first, QEvent::KeyPress, Qt::Key_Up);
    // A release sent to a different window than the press still releases the key, because the
    // state is shared by the whole application.
    EXPECT_EQ(first.Pressed, std::vector<int>{Qt::Key_Up});
    EXPECT_TRUE(Keys.Query(Qt::Key_Up));
    Send(&second, QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_FALSE(Keys.Query(Qt::Key_Up));
    // Released before the query: still counts once.
    Send(&second, QEvent::KeyPress, Qt::Key_PageDown);
    Send(&first, QEvent::KeyRelease, Qt::Key_PageDown);
    EXPECT_TRUE(Keys.Query(Qt::Key_PageDown));
    EXPECT_FALSE(Keys.Query(Qt::Key_PageDown));
    EXPECT_EQ(second.Pressed, std::vector<int>{Qt::Key_PageDown});
}

TEST_F(KeyStateFilterTest, AutoRepeatDoesNotReleaseAHeldKey) {
    TKeyWindow window;
    Send(&window, QEvent::KeyPress, Qt::Key_Left);
    // The auto-repeat release and press are ignored, so the key stays held and Query stays true.
    // Only the real release ends it, and by then its press has already been queried.
    Send(&window, QEvent::KeyRelease, Qt::Key_Left, true);
    Send(&window, QEvent::KeyPress, Qt::Key_Left, true);
    EXPECT_TRUE(Keys.Query(Qt::Key_Left));
    EXPECT_TRUE(Keys.Query(Qt::Key_Left));
    Send(&window, QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_FALSE(Keys.Query(Qt::Key_Left));
}

TEST_F(KeyStateFilterTest, LosingTheApplicationFocusReleasesEveryKey) {
    TKeyWindow window;
    Send(&window, QEvent::KeyPress, Qt::Key_Right);
    EXPECT_TRUE(Keys.Query(Qt::Key_Right));
    // ApplicationDeactivate calls for a release of every held key, just as an
    // ApplicationStateChange to Qt::ApplicationInactive does further down.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(Keys.Query(Qt::Key_Right));
    // The same when only the state change arrives; becoming active releases nothing.
    Send(&window, QEvent::KeyPress, Qt::Key_Down);
    EXPECT_TRUE(Keys.Query(Qt::Key_Down));
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QCoreApplication::sendEvent(qApp, &active);
    EXPECT_TRUE(Keys.Query(Qt::Key_Down));
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &inactive);
    EXPECT_FALSE(Keys.Query(Qt::Key_Down));
}

} // namespace

// ---- Framing, wheel and pan

namespace {

// Where a point of the selection lands in normalised device coordinates for the camera, and its
// depth in front of the eye.
struct TNdc {
    // X and Y run from -1 to 1 across the visible view. Depth is the distance in front of the eye,
    // positive for points ahead.
    double X, Y, Depth;
};
// Turns the point with the camera's angles and subtracts the camera position. It then divides by
// the distance along -Z and scales by f = 1 / tan(half the field of view). X is also divided by
// the aspect, so that a point at the edge of a wider view still maps to 1.
TNdc Project(const TCamera& camera, const std::array<double, 3>& p, double aspect) {
    const std::array<double, 3> turned = camera.Turned(p);
    const double x = turned[0] - camera.CamX, y = turned[1] - camera.CamY,
                 z = turned[2] - camera.CamZ;
    const double f = 1 / std::tan(TCamera::FieldOfView / 2 * M_PI / 180);
    return {f / aspect * x / -z, f * y / -z, -z};
}

// Bounds holding exactly the two given corners.
TBounds Box(std::array<double, 3> min, std::array<double, 3> max) {
    TBounds bounds;
    bounds.Add(min);
    bounds.Add(max);
    return bounds;
}

} // namespace

TEST(CameraFrame, BoundsFillTheViewWithinTheDepthRange) {
    struct Case {
        const char* Name;
        TBounds Bounds;
        float RotX, RotZ;
        double Aspect;
    };
    // The cases cover bounds far from the origin, tiny, huge and seen by a turned camera, plus a
    // view taller than it is wide.
    const Case cases[] = {
        {"FarFromTheOrigin", Box({50000, 50000, 0}, {50400, 50300, 200}), 0, 0, 4.0 / 3},
        {"Tiny", Box({-0.01, -0.02, 0}, {0.01, 0.02, 0.005}), 0, 0, 4.0 / 3},
        {"Huge", Box({-1e6, -5e5, -1e5}, {1e6, 5e5, 1e5}), 0, 0, 4.0 / 3},
        {"TurnedCamera", Box({-300, 0, 0}, {300, 800, 50}), -60, 30, 4.0 / 3},
        {"TallView", Box({-1000, -100, 0}, {1000, 100, 10}), 0, 0, 0.5},
    };
    for (const Case& c : cases) {
        TCamera camera;
        camera.Home();
        camera.CamRotX = c.RotX;
        camera.CamRotZ = c.RotZ;
        camera.Frame(c.Bounds, c.Aspect);
        EXPECT_EQ(camera.CamRotX, c.RotX) << c.Name << ": the turn stays";
        double widest = 0;
        // Bits 0, 1 and 2 of the corner index choose Max or Min on X, Y and Z, so the eight
        // indices visit every corner of the box.
        for (int corner = 0; corner < 8; ++corner) {
            const std::array<double, 3> p = {corner & 1 ? c.Bounds.Max[0] : c.Bounds.Min[0],
                                             corner & 2 ? c.Bounds.Max[1] : c.Bounds.Min[1],
                                             corner & 4 ? c.Bounds.Max[2] : c.Bounds.Min[2]};
            const TNdc ndc = Project(camera, p, c.Aspect);
            EXPECT_LE(std::abs(ndc.X), 1.0) << c.Name << " corner " << corner;
            EXPECT_LE(std::abs(ndc.Y), 1.0) << c.Name << " corner " << corner;
            EXPECT_GT(ndc.Depth, camera.Near) << c.Name << " corner " << corner;
            EXPECT_LT(ndc.Depth, camera.Far) << c.Name << " corner " << corner;
            widest = std::max({widest, std::abs(ndc.X), std::abs(ndc.Y)});
        }
        // Every corner lies inside the view, and at least one reaches past 0.45 of a half side.
        // This keeps the framed box from being drawn too small.
        EXPECT_GT(widest, 0.45) << c.Name << ": the bounds fill most of the view";
        // The far-to-near ratio is bounded so that the depth buffer keeps enough precision across
        // the range.
        EXPECT_LT(camera.Far / camera.Near, 1e4) << c.Name << ": depth precision";
    }
}

TEST(CameraFrame, EmptyBoundsLeaveTheCameraAsItWas) {
    TCamera camera;
    camera.Home();
    // A default TBounds counts as empty. Frame then leaves both the position and the default near
    // plane unchanged.
    camera.Frame(TBounds{}, 1.0);
    EXPECT_EQ(camera.Label(), "0.00,2000.00");
    EXPECT_EQ(camera.Near, TCamera::DefaultNear);
}

TEST(CameraWheelAndPan, NotchesDollyAShareOfTheWayToThePointLookedAt) {
    TCamera camera;
    camera.Home(); // looks at the origin from 2000
    // Each notch moves a tenth of the remaining distance to the focus point, so 2000 becomes 1800.
    // A notch back divides by 0.9, which returns to 2000.
    camera.Wheel(1);
    EXPECT_FLOAT_EQ(camera.CamZ, 1800) << "a tenth of the way";
    camera.Wheel(-1);
    EXPECT_FLOAT_EQ(camera.CamZ, 2000) << "and back";
    camera.Wheel(2.5);
    // A fractional notch count scales by 0.9 to that power: 2000 * 0.9^2.5 is about 1537.
    EXPECT_NEAR(camera.CamZ, 2000 * std::pow(0.9, 2.5), 1e-3) << "a smooth wheel's fractions";

    // A framed box: however many notches, the camera stops short of its centre, as close as a
    // thousandth of the framing distance.
    camera.Frame(TBounds{{-500, -500, 0}, {500, 500, 200}, false}, 4.0 / 3);
    // After Frame, FocusDepth is the distance from the camera to the box's centre, so CamZ minus
    // FocusDepth gives the centre's Z. For this box that is (0 + 200) / 2 = 100.
    const double centre = camera.CamZ - camera.FocusDepth, framed = camera.FocusDepth;
    EXPECT_NEAR(centre, 100, 1e-3);
    double last = camera.CamZ;
    for (int notch = 0; notch < 200; ++notch) {
        camera.Wheel(1);
        ASSERT_LE(camera.CamZ, last) << "notch " << notch;
        // Over 200 notches the camera never moves away and never comes closer to the centre than
        // framed / 1001. It settles at framed / DollyRange.
        ASSERT_GT(camera.CamZ - centre, framed / 1001) << "notch " << notch;
        last = camera.CamZ;
    }
    EXPECT_NEAR(camera.CamZ - centre, framed / TCamera::DollyRange, 1e-3);
    EXPECT_NEAR(camera.FocusDepth, framed / TCamera::DollyRange, 1e-3) << "pans slow down too";

    // The keys may take the camera beyond that point; the wheel then moves by key steps.
    camera.CamZ = static_cast<float>(centre - 50);
    camera.Wheel(1);
    EXPECT_FLOAT_EQ(camera.CamZ, centre - 50 - TCamera::KeyStep);
}

TEST(CameraWheelAndPan, PansAcrossTheView) {
    TCamera camera;
    // At the focus depth a view 480 pixels high spans 2 * 2000 * tan 30 units: dragging by a
    // quarter of it moves the camera a quarter of that, against the drag.
    camera.Home();
    const double span = 2 * 2000 * std::tan(M_PI / 6);
    // 120 pixels are a quarter of the 480-pixel height. The span at the focus depth is 2 * 2000 *
    // tan 30, about 2309.4. The camera therefore moves by about 577.35 on X and on Y while keeping
    // its Z.
    camera.Pan(120, -120, 480);
    EXPECT_NEAR(camera.CamX, -span / 4, 1e-3);
    EXPECT_NEAR(camera.CamY, 1000 - span / 4, 1e-3);
    EXPECT_FLOAT_EQ(camera.CamZ, 2000);
}

namespace {

// A box to frame and the camera angles to frame it from.
struct TFillCase {
    const char* Name;
    TBounds Bounds;
    float RotX, RotZ;
};

// The view of the main window as designed: 519 x 413 pixels.
constexpr double ViewAspect = 519.0 / 413.0;

// The part of the view's width and height the bounds' picture spans (1: the whole side).
std::array<double, 2> PictureShare(const TCamera& camera, const TBounds& bounds) {
    // Collects the projected corners in a TBounds, using Z = 0, so that Min and Max give the
    // picture's extent. Half that extent is its share of the view, because NDC spans 2.
    TBounds picture;
    for (int corner = 0; corner < 8; ++corner) {
        const TNdc ndc = Project(camera,
                                 {corner & 1 ? bounds.Max[0] : bounds.Min[0],
                                  corner & 2 ? bounds.Max[1] : bounds.Min[1],
                                  corner & 4 ? bounds.Max[2] : bounds.Min[2]},
                                 ViewAspect);
        picture.Add({ndc.X, ndc.Y, 0});
    }
    return {(picture.Max[0] - picture.Min[0]) / 2, (picture.Max[1] - picture.Min[1]) / 2};
}

// A town seen from above and tilted, a tiny flat quad, and a flat quad far from the origin seen
// straight and turned. The flat quads have zero height, which gives the framing a degenerate box
// to handle.
const TFillCase FillCases[] = {
    // A town: a wide ground with houses a few hundred units high, seen from above and tilted.
    {"TownFromAbove", Box({-2400, -1800, 0}, {2500, 1900, 450}), 0, 0},
    {"TownTilted", Box({-2400, -1800, 0}, {2500, 1900, 450}), -50, 20},
    {"TinyQuad", Box({-0.01, -0.01, 0}, {0.01, 0.01, 0}), 0, 0},
    {"FarQuad", Box({49960, -50040, 300}, {50040, -49960, 300}), 0, 0},
    {"FarQuadTurned", Box({49960, -50040, 300}, {50040, -49960, 300}), -30, 45},
};

} // namespace

TEST(CameraFrame, TheLargerSideFillsTheViewCentred) {
    for (const TFillCase& c : FillCases) {
        TCamera camera = HomeCamera();
        camera.CamRotX = c.RotX;
        camera.CamRotZ = c.RotZ;
        camera.Frame(c.Bounds, ViewAspect);
        const auto [width, height] = PictureShare(camera, c.Bounds);
        // The larger side fills at least 0.85 of the view and never spills past it.
        EXPECT_GE(std::max(width, height), 0.85) << c.Name << ": " << width << " x " << height;
        EXPECT_LE(std::max(width, height), 1.0) << c.Name;
        // Centred along the larger side: as much room at its one end as at the other. (The
        // smaller side is only kept inside.)
        TBounds picture;
        for (int corner = 0; corner < 8; ++corner) {
            const TNdc ndc = Project(camera,
                                     {corner & 1 ? c.Bounds.Max[0] : c.Bounds.Min[0],
                                      corner & 2 ? c.Bounds.Max[1] : c.Bounds.Min[1],
                                      corner & 4 ? c.Bounds.Max[2] : c.Bounds.Min[2]},
                                     ViewAspect);
            picture.Add({ndc.X, ndc.Y, 0});
        }
        const int larger = width >= height ? 0 : 1;
        // Min + Max near zero means equal room at both ends of the larger side, within 0.02 in
        // NDC.
        EXPECT_NEAR(picture.Min[larger] + picture.Max[larger], 0, 0.02) << c.Name;
        EXPECT_GE(picture.Min[1 - larger], -1.0) << c.Name;
        EXPECT_LE(picture.Max[1 - larger], 1.0) << c.Name;
    }
}

// After F the wheel moves the camera towards the bounds, through them and beyond: at every
// step the depth range holds what is ahead, and keeps the depth buffer's precision.
TEST(CameraDepth, FollowsTheCameraThroughTheBounds) {
    for (const TFillCase& c : FillCases) {
        TCamera camera = HomeCamera();
        camera.CamRotX = c.RotX;
        camera.CamRotZ = c.RotZ;
        camera.Frame(c.Bounds, ViewAspect);
        // Frame switches on DepthFollows, and only then does FitDepth adapt the range.
        ASSERT_TRUE(camera.DepthFollows) << c.Name;
        const double start = camera.CamZ;
        // Notches of a twentieth of the framed distance, to twice that distance.
        const double step = start / 20;
        // There are 41 positions, from start down to start - 40 * start / 20, which is -start.
        // This takes the camera through the bounds and out the other side.
        for (int notch = 0; notch <= 40; ++notch) {
            camera.CamZ = static_cast<float>(start - notch * step);
            camera.FitDepth(c.Bounds);
            double nearest = 1e300, farthest = -1e300;
            for (int corner = 0; corner < 8; ++corner) {
                const TNdc ndc = Project(camera,
                                         {corner & 1 ? c.Bounds.Max[0] : c.Bounds.Min[0],
                                          corner & 2 ? c.Bounds.Max[1] : c.Bounds.Min[1],
                                          corner & 4 ? c.Bounds.Max[2] : c.Bounds.Min[2]},
                                         ViewAspect);
                nearest = std::min(nearest, ndc.Depth);
                farthest = std::max(farthest, ndc.Depth);
            }
            const std::string where = std::string(c.Name) + " notch " + std::to_string(notch);
            // When every corner is behind the camera, FitDepth returns to the default near and far
            // planes.
            if (farthest <= 0) {
                EXPECT_EQ(camera.Near, TCamera::DefaultNear) << where << ": all behind";
                EXPECT_EQ(camera.Far, TCamera::DefaultFar) << where;
                continue;
            }
            EXPECT_GT(camera.Far, farthest) << where;
            // Only what lies closer than the depth buffer can tell apart from the far side is
            // cut, as when the camera is among the bounds.
            if (nearest > camera.Far / TCamera::DepthRatio)
                EXPECT_LT(camera.Near, nearest) << where << ": nothing ahead is cut";
            else
                EXPECT_LE(camera.Near, camera.Far / TCamera::DepthRatio * 1.000001) << where;
            EXPECT_LE(camera.Far / camera.Near, TCamera::DepthRatio * 1.000001) << where;
        }
    }
}

TEST(CameraDepth, HomeAndUnframedCamerasKeepTheDefaultRange) {
    const TBounds town = Box({-2400, -1800, 0}, {2500, 1900, 450});
    TCamera camera = HomeCamera();
    camera.FitDepth(town);
    EXPECT_EQ(camera.Near, TCamera::DefaultNear) << "not framed: the range stays";
    EXPECT_EQ(camera.Far, TCamera::DefaultFar);
    // Frame sets a near plane of its own. Home and DefaultDepth each switch following off again,
    // so a later FitDepth restores and keeps the defaults.
    camera.Frame(town, ViewAspect);
    EXPECT_NE(camera.Near, TCamera::DefaultNear);
    camera.Home();
    EXPECT_FALSE(camera.DepthFollows);
    camera.FitDepth(town);
    EXPECT_EQ(camera.Near, TCamera::DefaultNear);
    EXPECT_EQ(camera.Far, TCamera::DefaultFar);
    camera.Frame(town, ViewAspect);
    camera.DefaultDepth(); // a new model
    camera.FitDepth(town);
    EXPECT_EQ(camera.Near, TCamera::DefaultNear);
    EXPECT_EQ(camera.Far, TCamera::DefaultFar);
}

TEST(CameraLabel, ZeroHasNoSign) {
    const struct {
        float X, Z;
        const char* Label;
    } cases[] = {
        {-0.0f, -0.001f, "0.00,0.00"},
        {-0.004f, 0.004f, "0.00,0.00"},
        {-0.006f, -1e-9f, "-0.01,0.00"},
        {-100.0f, -0.0049f, "-100.00,0.00"},
    };
    // Each case checks that a value rounding to zero, including -0.0f, -0.004f and -0.0049f,
    // prints as 0.00 without a minus sign. A value of -0.006f still prints as -0.01.
    for (const auto& c : cases) {
        TCamera camera;
        camera.CamX = c.X;
        camera.CamZ = c.Z;
        EXPECT_EQ(camera.Label(), c.Label) << c.X << "," << c.Z;
    }
}

// A wide ground with one tall tower: framed by its bounds, the ground shrinks below the top of
// the box; framed by its points, the ground itself reaches the margin.
TEST(CameraFrame, PointsFillTheViewWhereTheirBoundsDoNot) {
    // The ground spans 5000 by 3800 at height 0. The tower top is 200 by 200 at height 1500.
    const std::vector<std::array<double, 3>> points = {
        {-2500, -1900, 0},  {2500, -1900, 0},  {2500, 1900, 0},  {-2500, 1900, 0},
        {-100, -100, 1500}, {100, -100, 1500}, {100, 100, 1500}, {-100, 100, 1500}};
    // Checks that every point projects inside the view and returns the larger side's share of
    // their picture.
    const auto share = [&points](const TCamera& camera) {
        TBounds picture;
        for (const auto& p : points) {
            const TNdc ndc = Project(camera, p, ViewAspect);
            EXPECT_LE(std::abs(ndc.X), 1.0);
            EXPECT_LE(std::abs(ndc.Y), 1.0);
            picture.Add({ndc.X, ndc.Y, 0});
        }
        return std::max(picture.Max[0] - picture.Min[0], picture.Max[1] - picture.Min[1]) / 2;
    };
    TBounds bounds;
    for (const auto& p : points)
        bounds.Add(p);
    TCamera byBounds = HomeCamera();
    byBounds.Frame(bounds, ViewAspect);
    // The bounds of these points include empty space above the ground up to the tower's height, so
    // framing by the bounds leaves the larger side below 0.85.
    EXPECT_LT(share(byBounds), 0.85) << "the fault the points mend";
    for (const float turn : {0.0f, -40.0f}) {
        TCamera camera = HomeCamera();
        camera.CamRotX = turn;
        // FrameReach starts from the camera's turn and the view aspect and collects the points
        // themselves. Frame(reach) then fits them to at least 0.94 of the view, switches on depth
        // following, and keeps every point beyond the near plane.
        TFrameReach reach = camera.FrameReach(ViewAspect);
        for (const auto& p : points)
            reach.Add(p);
        camera.Frame(reach);
        EXPECT_GE(share(camera), 0.94) << "turn " << turn;
        EXPECT_TRUE(camera.DepthFollows);
        for (const auto& p : points)
            EXPECT_GT(Project(camera, p, ViewAspect).Depth, camera.Near) << "turn " << turn;
    }
}
