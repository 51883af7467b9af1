/*
 * Tests TglWindow, the widget that hosts a GL surface. They cover its property defaults and
 * encodings, and the pixel format descriptor and surface format that InitGL derives from them.
 * They check the order in which InitGL, resizing, Paint and Invalidate run the OnInit, OnResize
 * and OnDraw callbacks, and the error shown for each failing step of context creation. They also
 * check the pixels of the default drawing and of frames put on screen, and how mouse and key input
 * reach the callbacks and the owning form. TCalls hooks the callbacks and records what they saw,
 * TCountingView counts swaps, and TFailingView fails one chosen step while the others run for
 * real. GL queries about the drawable come only after ShowAndWait, because under Wayland a window
 * has no drawable before it is shown.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include "GLEntryPoints.h"
#include "GLTestHost.h"
#include "RunProgram.h"

namespace {

// What the callbacks and the error report saw.
struct TCalls {
    int Init = 0;
    int Resize = 0;
    int Draw = 0;
    int Click = 0;
    std::vector<std::string> Errors;
    QSize ResizeClientSize;
    Qt::MouseButtons MoveButtons;
    // Starts at (-1,-1) so a move to the origin can be told apart from no move at all.
    QPoint MovePosition{-1, -1};

    // Hook replaces OnDraw, so a hooked view draws nothing of its own; tests that need the default
    // drawing use HookEvents alone.
    void Hook(TglWindow& view) {
        view.OnInit = [this](TglWindow*) { ++Init; };
        view.OnResize = [this](TglWindow* sender) {
            ++Resize;
            // The client size is read inside the callback; the resize test expects it in device
            // pixels, the widget size times the device pixel ratio.
            ResizeClientSize = QSize(sender->ClientWidth(), sender->ClientHeight());
        };
        view.OnDraw = [this](TglWindow*) { ++Draw; };
        HookEvents(view);
    }
    // Counts draws but keeps the view's own default drawing.
    void HookEvents(TglWindow& view) {
        // Messages are collected instead of shown, so a failure opens no modal box and its text
        // can be compared.
        view.ShowError = [this](const std::string& message) { Errors.push_back(message); };
        view.OnClick = [this](TglWindow*) { ++Click; };
        view.OnMouseMove = [this](TglWindow*, Qt::MouseButtons buttons, int x, int y) {
            MoveButtons = buttons;
            MovePosition = QPoint(x, y);
        };
    }
};

// A view that counts Swap calls, so the paint tests can tell whether Paint presented the frame
// through a buffer swap.
class TCountingView : public TglWindow {
  public:
    using TglWindow::TglWindow;
    int Swaps = 0;
    void Swap() override {
        ++Swaps;
        // Forwards after counting, so the frame is still presented.
        TglWindow::Swap();
    }
};

// One value per overridable step of context creation, each tied to its own error text in the
// failure cases below.
enum class TStep { ChoosePixelFormat, SetPixelFormat, CreateRenderingContext, MakeCurrent };

// Fails one platform step of CreateContext; the others are the real ones.
class TFailingView : public TglWindow {
  public:
    explicit TFailingView(QWidget* parent = nullptr) : TglWindow(parent) {}
    TStep Failing = TStep::ChoosePixelFormat;
    bool MakeCurrent() override {
        // When this step is the failing one, the expression short-circuits and the real
        // MakeCurrent never runs.
        return Failing != TStep::MakeCurrent && TglWindow::MakeCurrent();
    }

  protected:
    // Returning no format is how a failed choice of pixel format reaches InitGL.
    std::optional<QSurfaceFormat>
    ChoosePixelFormat(const TPixelFormatDescriptor& descriptor) override {
        if (Failing == TStep::ChoosePixelFormat)
            return std::nullopt;
        return TglWindow::ChoosePixelFormat(descriptor);
    }
    bool SetPixelFormat(const QSurfaceFormat& format) override {
        return Failing != TStep::SetPixelFormat && TglWindow::SetPixelFormat(format);
    }
    bool CreateRenderingContext(const QSurfaceFormat& format) override {
        return Failing != TStep::CreateRenderingContext &&
               TglWindow::CreateRenderingContext(format);
    }
};

bool IsColor(QRgb pixel, int red, int green, int blue) {
    // Each channel may differ from the target by up to 16; for example (250, 10, 0) counts as red
    // (255, 0, 0).
    const auto near = [](int a, int b) { return std::abs(a - b) <= 16; };
    return near(qRed(pixel), red) && near(qGreen(pixel), green) && near(qBlue(pixel), blue);
}

// A new control reports c16bits for both depth properties while both stored counts are 0, since a
// count is written only when a setter runs.
TEST(TglWindow, NewControlDefaults) {
    TglWindow view;
    EXPECT_EQ(view.ColorDepth(), c16bits);
    EXPECT_EQ(view.DepthBits(), c16bits);
    EXPECT_EQ(view.ColorBitCount(), 0);
    EXPECT_EQ(view.DepthBitCount(), 0);
    EXPECT_FALSE(view.DepthBufferEnabled());
    EXPECT_FALSE(view.AutoMakeCurrent());
    EXPECT_EQ(view.WindowFlags().Bits(), 0);
    EXPECT_FALSE(view.Initialized());
    EXPECT_EQ(view.Context(), nullptr);
    EXPECT_EQ(view.Surface(), nullptr);
    EXPECT_FALSE(view.OnInit || view.OnResize || view.OnDraw || view.OnClick || view.OnMouseMove);
    EXPECT_TRUE(view.ShowError);
    EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(view.testAttribute(Qt::WA_NoSystemBackground));
}

TEST(TglWindow, BitCountPropertiesStoreCountsAndReadBackOnlyThirtyTwo) {
    TglWindow view;
    view.SetColorDepth(c32bits);
    EXPECT_EQ(view.ColorDepth(), c32bits);
    EXPECT_EQ(view.ColorBitCount(), 32);
    view.SetColorDepth(static_cast<TDepthBits>(7)); // not a value: the count stays
    EXPECT_EQ(view.ColorBitCount(), 32);
    // The counts follow each valid setter call in both directions, 32 back to 16, and the colour
    // and depth counts are stored separately.
    view.SetColorDepth(c16bits);
    EXPECT_EQ(view.ColorDepth(), c16bits);
    EXPECT_EQ(view.ColorBitCount(), 16);

    view.SetDepthBits(c32bits);
    EXPECT_EQ(view.DepthBits(), c32bits);
    EXPECT_EQ(view.DepthBitCount(), 32);
    view.SetDepthBits(c16bits);
    EXPECT_EQ(view.DepthBits(), c16bits);
    EXPECT_EQ(view.DepthBitCount(), 16);
    EXPECT_EQ(view.ColorBitCount(), 16);
}

TEST(TglWindow, WindowOptionsAreOneBytePerOrdinal) {
    TWindowOptions options{wfDrawToWindow, wfDoubleBuffer};
    // Each option is one bit by ordinal: DrawToWindow 0x01 plus DoubleBuffer 0x20 give 0x21.
    EXPECT_EQ(options.Bits(), 0x21);
    EXPECT_TRUE(options.Contains(wfDoubleBuffer));
    EXPECT_FALSE(options.Contains(wfSupportGDI));
    options.Include(wfSupportOpenGL).Exclude(wfDrawToWindow);
    // Adding SupportOpenGL (0x08) and removing DrawToWindow (0x01) leaves 0x20 + 0x08 = 0x28;
    // Include and Exclude return the set, so the calls chain.
    EXPECT_EQ(options.Bits(), 0x28);
    EXPECT_EQ(TWindowOptions::FromBits(0x28), options);
    // The whole option set fits in one byte.
    static_assert(sizeof(TWindowOptions) == 1);
}

struct TDescriptorCase {
    const char* Name;
    TWindowOptions Flags;
    // An empty optional means the setter is not called, so the descriptor gets a count of 0 for
    // that field.
    std::optional<TDepthBits> ColorDepth;
    std::optional<TDepthBits> DepthBits;
    std::uint32_t ExpectedFlags;
    std::uint8_t ExpectedColorBits;
    std::uint8_t ExpectedDepthBits;
};

void PrintTo(const TDescriptorCase& row, std::ostream* out) {
    *out << row.Name;
}

class TglWindowDescriptor : public testing::TestWithParam<TDescriptorCase> {};

TEST_P(TglWindowDescriptor, BuiltFromThePropertiesByCreateContext) {
    const TDescriptorCase& row = GetParam();
    TGLTestHost host;
    TglWindow& view = *host.View;
    TCalls calls;
    calls.Hook(view);
    view.SetWindowFlags(row.Flags);
    if (row.ColorDepth)
        view.SetColorDepth(*row.ColorDepth);
    if (row.DepthBits)
        view.SetDepthBits(*row.DepthBits);
    view.InitGL();
    EXPECT_TRUE(calls.Errors.empty());
    ASSERT_NE(view.Context(), nullptr);

    // nSize, nVersion and iPixelType are the same in every row; only the flags and the two counts
    // vary.
    TPixelFormatDescriptor expected;
    expected.nSize = 40;
    expected.nVersion = 1;
    expected.dwFlags = row.ExpectedFlags;
    expected.iPixelType = 0;
    expected.cColorBits = row.ExpectedColorBits;
    expected.cDepthBits = row.ExpectedDepthBits;
    EXPECT_EQ(view.PixelFormatFlags(), row.ExpectedFlags);
    // Compared with == and the fields streamed by hand, so a mismatch still prints the flags and
    // both counts.
    EXPECT_TRUE(view.PixelFormatDescriptor() == expected)
        << std::hex << view.PixelFormatDescriptor().dwFlags << std::dec << " "
        << int(view.PixelFormatDescriptor().cColorBits) << " "
        << int(view.PixelFormatDescriptor().cDepthBits);

    // The surface got the buffering the flags ask for. The drawable is asked once the window
    // is shown: under Wayland a window has none before.
    const bool doubleBuffered = (row.ExpectedFlags & PFD_DOUBLEBUFFER) != 0;
    // The requested swap behaviour follows PFD_DOUBLEBUFFER in the descriptor flags.
    EXPECT_EQ(view.Surface()->requestedFormat().swapBehavior() == QSurfaceFormat::DoubleBuffer,
              doubleBuffered);
    ASSERT_TRUE(host.ShowAndWait());
    // 2 is neither GL_TRUE nor GL_FALSE, so a query that writes nothing fails either expectation.
    gl::GLboolean glDouble = 2;
    gl::GetBooleanv(gl::GL_DOUBLEBUFFER, &glDouble);
    // Under Wayland the drawable is double-buffered whatever was asked, so only GL_TRUE is
    // expected there.
    if (WindowsAlwaysDoubleBuffered())
        EXPECT_EQ(glDouble, gl::GL_TRUE);
    else
        EXPECT_EQ(glDouble, doubleBuffered ? gl::GL_TRUE : gl::GL_FALSE);
}

// These are descriptor flags, not the option bits above. The single-option rows give DrawToWindow
// 0x4, DrawToBitmap 0x8, SupportGDI 0x10, SupportOpenGL 0x20, GenericAccelerated 0x1000 and
// DoubleBuffer 0x1, so ViewerSettings is 0x1000 + 0x20 + 0x4 + 0x1 = 0x1025. SupportGDI is dropped
// when DoubleBuffer is also set: alone it gives 0x10, with DoubleBuffer only 0x01, and AllOptions
// gives 0x102D, every bit except 0x10.
INSTANTIATE_TEST_SUITE_P(
    TglWindow, TglWindowDescriptor,
    testing::Values(
        TDescriptorCase{"ViewerSettings",
                        {wfDrawToWindow, wfSupportOpenGL, wfGenericAccelerated, wfDoubleBuffer},
                        c16bits,
                        std::nullopt,
                        0x1025,
                        16,
                        0},
        TDescriptorCase{"SupportGDIAlone", {wfSupportGDI}, c16bits, std::nullopt, 0x10, 16, 0},
        TDescriptorCase{"SupportGDIWithDoubleBuffer",
                        {wfSupportGDI, wfDoubleBuffer},
                        c16bits,
                        std::nullopt,
                        0x01,
                        16,
                        0},
        TDescriptorCase{"DrawToWindow", {wfDrawToWindow}, std::nullopt, std::nullopt, 0x4, 0, 0},
        TDescriptorCase{"DrawToBitmap", {wfDrawToBitmap}, std::nullopt, std::nullopt, 0x8, 0, 0},
        TDescriptorCase{"SupportOpenGL", {wfSupportOpenGL}, std::nullopt, std::nullopt, 0x20, 0, 0},
        TDescriptorCase{
            "GenericAccelerated", {wfGenericAccelerated}, std::nullopt, std::nullopt, 0x1000, 0, 0},
        TDescriptorCase{"DoubleBuffer", {wfDoubleBuffer}, std::nullopt, std::nullopt, 0x1, 0, 0},
        TDescriptorCase{"AllOptions",
                        {wfDrawToWindow, wfDrawToBitmap, wfSupportGDI, wfSupportOpenGL,
                         wfGenericAccelerated, wfDoubleBuffer},
                        c32bits,
                        c32bits,
                        0x102D,
                        32,
                        32},
        TDescriptorCase{"NoOptionsNothingWritten", {}, std::nullopt, std::nullopt, 0, 0, 0},
        TDescriptorCase{"SixteenDepthBits",
                        {wfDrawToWindow, wfSupportOpenGL, wfDoubleBuffer},
                        c32bits,
                        c16bits,
                        0x25,
                        32,
                        16}),
    [](const testing::TestParamInfo<TDescriptorCase>& info) { return info.param.Name; });

// Turning DepthBufferEnabled on leaves the descriptor and its flags identical to those of a view
// without it.
TEST(TglWindow, DepthBufferEnabledChangesNothingInTheDescriptor) {
    TglWindow plain, enabled;
    for (TglWindow* view : {&plain, &enabled}) {
        ConfigureLikeViewer(*view);
        view->ShowError = [](const std::string& message) { ADD_FAILURE() << message; };
    }
    enabled.SetDepthBufferEnabled(true);
    EXPECT_TRUE(enabled.DepthBufferEnabled());
    plain.InitGL();
    enabled.InitGL();
    EXPECT_TRUE(plain.PixelFormatDescriptor() == enabled.PixelFormatDescriptor());
    EXPECT_EQ(plain.PixelFormatFlags(), enabled.PixelFormatFlags());
}

TEST(TglWindow, SurfaceFormatAsksForADepthBufferWhenNoCountIsGiven) {
    struct TRow {
        std::uint8_t DepthBits;
        int ExpectedDepth;
    };
    // A depth count of 0 still asks Qt for a 24-bit depth buffer; a nonzero count is passed on
    // unchanged.
    for (TRow row : {TRow{0, 24}, TRow{16, 16}, TRow{32, 32}}) {
        const QSurfaceFormat format = TglWindow::SurfaceFormatFor(
            TglWindow::BuildDescriptor(PFD_DOUBLEBUFFER, 16, row.DepthBits));
        EXPECT_EQ(format.depthBufferSize(), row.ExpectedDepth) << int(row.DepthBits);
        EXPECT_EQ(format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    }
    // Without PFD_DOUBLEBUFFER the format asks for a single buffer.
    EXPECT_EQ(TglWindow::SurfaceFormatFor(TglWindow::BuildDescriptor(0, 16, 0)).swapBehavior(),
              QSurfaceFormat::SingleBuffer);
}

// The viewer sets no depth count, yet the drawable has at least 16 depth bits through the 24-bit
// request that SurfaceFormatFor makes for a count of 0.
TEST(TglWindow, DepthBufferPresentWithTheViewersZeroDepthRequest) {
    TGLTestHost host;
    TglWindow& view = *host.View;
    ConfigureLikeViewer(view);
    view.InitGL();
    ASSERT_NE(view.Context(), nullptr);
    ASSERT_TRUE(host.ShowAndWait()); // the drawable's buffers, which exist once it is shown
    gl::GLint depth = 0, red = 0, green = 0, blue = 0;
    gl::GetIntegerv(gl::GL_DEPTH_BITS, &depth);
    gl::GetIntegerv(gl::GL_RED_BITS, &red);
    gl::GetIntegerv(gl::GL_GREEN_BITS, &green);
    gl::GetIntegerv(gl::GL_BLUE_BITS, &blue);
    EXPECT_GE(depth, 16);
    // At least 5 bits per channel is what 16 colour bits split over red, green and blue allow, as
    // in a 5-6-5 layout.
    EXPECT_GE(red, 5);
    EXPECT_GE(green, 5);
    EXPECT_GE(blue, 5);
}

TEST(TglWindow, InitGLTwiceCreatesOneContextAndRunsOnInitOnce) {
    TglWindow view;
    ConfigureLikeViewer(view);
    TCalls calls;
    calls.Hook(view);
    view.InitGL();
    QOpenGLContext* const first = view.Context();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(view.Initialized());
    // A second InitGL keeps the first context and does not run OnInit again.
    view.InitGL();
    EXPECT_EQ(view.Context(), first);
    EXPECT_EQ(calls.Init, 1);
    EXPECT_TRUE(calls.Errors.empty());
    // The context is current: GL answers outside any callback.
    EXPECT_FALSE(gl::GetString(gl::GL_RENDERER).empty());
}

TEST(TglWindow, ResizeRunsOnResizeOnlyOnceInitialised) {
    TGLTestHost host;
    TCalls calls;
    calls.Hook(*host.View);
    ConfigureLikeViewer(*host.View);
    // Showing and resizing before InitGL run no callback, since the view is not yet initialised.
    ASSERT_TRUE(host.ShowAndWait());
    host.View->resize(120, 90);
    QApplication::processEvents();
    EXPECT_EQ(calls.Resize, 0);
    EXPECT_EQ(calls.Init, 0);

    host.View->InitGL();
    EXPECT_EQ(calls.Init, 1);
    // InitGL runs OnInit but not OnResize; the first OnResize comes from the next resize.
    EXPECT_EQ(calls.Resize, 0);
    host.View->resize(160, 100);
    QApplication::processEvents();
    EXPECT_EQ(calls.Resize, 1);
    // The client size passed to OnResize is in device pixels, the logical size times
    // devicePixelRatioF.
    EXPECT_EQ(calls.ResizeClientSize, QSize(160, 100) * host.View->devicePixelRatioF());
    // The GL window's size is checked once it has been exposed again after the resize.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.View->Surface()));
    EXPECT_EQ(host.View->Surface()->size(), QSize(160, 100));
}

struct TPaintCase {
    const char* Name;
    bool DoubleBuffer;
    int ExpectedSwaps;
};

void PrintTo(const TPaintCase& row, std::ostream* out) {
    *out << row.Name;
}

// Both paint suites run once single- and once double-buffered.
const auto BufferCases =
    testing::Values(TPaintCase{"SingleBuffered", false, 0}, TPaintCase{"DoubleBuffered", true, 1});
// Names each instance after its row, such as SingleBuffered.
std::string PaintCaseName(const testing::TestParamInfo<TPaintCase>& info) {
    return info.param.Name;
}

class TglWindowPaint : public testing::TestWithParam<TPaintCase> {};

TEST_P(TglWindowPaint, RunsOnDrawAndSwapsOnlyWhenDoubleBuffered) {
    TGLTestHost<TCountingView> host;
    TCalls calls;
    calls.Hook(*host.View);
    TWindowOptions flags{wfDrawToWindow, wfSupportOpenGL};
    if (GetParam().DoubleBuffer)
        flags.Include(wfDoubleBuffer);
    host.View->SetWindowFlags(flags);
    host.View->InitGL();
    ASSERT_TRUE(host.ShowAndWait());
    // Showing may already have drawn, so the counts are taken as a baseline and only the
    // increments from Paint are checked.
    const int draws = calls.Draw, swaps = host.View->Swaps;
    host.View->Paint();
    EXPECT_EQ(calls.Draw - draws, 1);
    // A double-buffered view swaps once and a single-buffered view not at all.
    EXPECT_EQ(host.View->Swaps - swaps, GetParam().ExpectedSwaps);
}

INSTANTIATE_TEST_SUITE_P(TglWindow, TglWindowPaint, BufferCases, PaintCaseName);

TEST(TglWindow, PaintIsSkippedWhileTheWindowIsNotShown) {
    TCountingView view;
    ConfigureLikeViewer(view);
    TCalls calls;
    calls.Hook(view);
    view.InitGL();
    ASSERT_NE(view.Context(), nullptr);
    // Paint on a view that was never shown does nothing: no OnDraw, no swap, and GrabFrame returns
    // a null image.
    view.Paint();
    EXPECT_TRUE(view.GrabFrame().isNull());
    EXPECT_EQ(calls.Draw, 0);
    EXPECT_EQ(view.Swaps, 0);
}

TEST(TglWindow, InvalidateRepaintsThroughAnUpdateRequest) {
    TGLTestHost host;
    TCalls calls;
    calls.Hook(*host.View);
    ConfigureLikeViewer(*host.View);
    host.View->InitGL();
    ASSERT_TRUE(host.ShowAndWait());
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.Draw > 0; })); // the first exposure
    // A short pause lets further draws caused by showing arrive before the baseline is taken.
    QTest::qWait(50);
    for (int request = 0; request < 2; ++request) {
        const int draws = calls.Draw;
        // Invalidate only queues an update request, and OnDraw runs later from the event loop; it
        // is repeated to show that each request draws again.
        host.View->Invalidate();
        EXPECT_EQ(calls.Draw, draws); // not synchronous
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls.Draw > draws; })) << request;
    }
}

struct TFailureCase {
    const char* Name;
    TStep Failing;
    const char* Message;
};

void PrintTo(const TFailureCase& row, std::ostream* out) {
    *out << row.Name;
}

class TglWindowFailure : public testing::TestWithParam<TFailureCase> {};

// A failing step still leaves the view initialised, with OnInit run once and no context; a second
// InitGL neither retries nor reports again.
TEST_P(TglWindowFailure, ShowsItsMessageAndStillRunsOnInitOnce) {
    TFailingView view;
    ConfigureLikeViewer(view);
    view.Failing = GetParam().Failing;
    TCalls calls;
    calls.Hook(view);
    view.InitGL();
    // Exactly one message, the one for the failing step, reaches ShowError.
    ASSERT_EQ(calls.Errors.size(), 1u);
    EXPECT_EQ(calls.Errors[0], GetParam().Message);
    EXPECT_EQ(view.Context(), nullptr);
    EXPECT_TRUE(view.Initialized());
    EXPECT_EQ(calls.Init, 1);
    view.InitGL();
    EXPECT_EQ(calls.Init, 1);
    EXPECT_EQ(calls.Errors.size(), 1u);
    // Descriptor built before the failure, as the request was made.
    EXPECT_EQ(view.PixelFormatFlags(), 0x1025);
}

INSTANTIATE_TEST_SUITE_P(
    TglWindow, TglWindowFailure,
    testing::Values(TFailureCase{"ChoosePixelFormat", TStep::ChoosePixelFormat,
                                 "Unable to find a suitable pixel format"},
                    TFailureCase{"SetPixelFormat", TStep::SetPixelFormat,
                                 "Unable to set the pixel format"},
                    TFailureCase{"CreateRenderingContext", TStep::CreateRenderingContext,
                                 "Unable to create an OpenGL rendering context"},
                    TFailureCase{"MakeCurrent", TStep::MakeCurrent,
                                 "Unable to activate OpenGL rendering context"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

// The view keeps its default ShowError, so the default failing step, ChoosePixelFormat, opens a
// real message box.
TEST(TglWindow, DefaultErrorReportIsAnOwnerlessErrorBoxWithOneOkButton) {
    TFailingView view;
    ConfigureLikeViewer(view);
    struct TSeen {
        bool Shown = false;
        bool HasParent = true;
        QString Title, Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons Buttons;
    } seen;
    // Runs once the modal box opened inside InitGL spins the event loop; it records the box and
    // clicks Ok, which lets InitGL return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no active modal widget nothing is recorded, and the assertion on Shown below fails.
        if (!box)
            return;
        seen = {true,        box->parentWidget() != nullptr, box->windowTitle(), box->text(),
                box->icon(), box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    });
    // Should the box not be found above, nothing may block the run.
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    view.InitGL();
    ASSERT_TRUE(seen.Shown);
    // HasParent starts true, so only a box found without a parent makes it false.
    EXPECT_FALSE(seen.HasParent);
    EXPECT_EQ(seen.Title, "Error");
    EXPECT_EQ(seen.Text, "Unable to find a suitable pixel format");
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(seen.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// The default drawing: the triangle spans the whole view, red bottom left, green bottom right,
// blue top middle, on black.
void ExpectDefaultTriangle(const QImage& frame, QSize clientSize) {
    // The grabbed frame is in device pixels and must match the client size.
    ASSERT_EQ(frame.size(), clientSize);
    const int w = frame.width(), h = frame.height();
    // For a 200x160 frame the samples are (10, 155) and (190, 155) near the bottom corners and
    // (100, 9) at the top middle.
    const QRgb bottomLeft = frame.pixel(w * 5 / 100, h * 97 / 100);
    const QRgb bottomRight = frame.pixel(w * 95 / 100, h * 97 / 100);
    const QRgb top = frame.pixel(w / 2, h * 6 / 100);
    EXPECT_GT(qRed(bottomLeft), 180);
    EXPECT_LT(qGreen(bottomLeft), 60);
    EXPECT_LT(qBlue(bottomLeft), 60);
    EXPECT_GT(qGreen(bottomRight), 180);
    EXPECT_LT(qRed(bottomRight), 60);
    EXPECT_GT(qBlue(top), 180);
    EXPECT_LT(qRed(top), 60);
    // At 10% of the height near either side the pixels lie outside the triangle and must be black.
    EXPECT_TRUE(IsColor(frame.pixel(w * 5 / 100, h * 10 / 100), 0, 0, 0));
    EXPECT_TRUE(IsColor(frame.pixel(w * 95 / 100, h * 10 / 100), 0, 0, 0));
}

TEST(TglWindow, DefaultDrawShowsTheColouredTriangleOnBlack) {
    TGLTestHost host(QSize(200, 160));
    ConfigureLikeViewer(*host.View);
    host.View->InitGL(); // before showing, as the viewer does; showing resizes
    // Shown a second time after being hidden, the window draws again: under Wayland on a new
    // drawable, which the context must take up although it never stopped being current.
    for (int showing = 1; showing <= 2; ++showing) {
        // Tags any failure with the pass it happened in.
        SCOPED_TRACE(showing);
        if (showing == 2) {
            // Hiding and processing events first makes the second show a new exposure.
            host.Form->hide();
            QApplication::processEvents();
        }
        ASSERT_TRUE(host.ShowAndWait());
        ExpectDefaultTriangle(host.View->GrabFrame(),
                              QSize(host.View->ClientWidth(), host.View->ClientHeight()));
    }
}

// What the screen shows of the window: under X11 the window's own pixels. Under Wayland no
// client can read the screen; weston lends its screenshooter to clients when started with
// --debug, and then the compositor's whole output is taken. Null when the screen cannot be read.
QImage ScreenShowing(QWindow* window) {
    // Under X11 the window's pixels are grabbed directly by window id.
    if (!IsWayland())
        return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
    const QString shooter = QStandardPaths::findExecutable("weston-screenshooter");
    QTemporaryDir folder;
    if (shooter.isEmpty() || !folder.isValid())
        return QImage();
    // The screenshooter runs in the temporary folder, where its PNG is looked for; a nonzero exit
    // gives a null image.
    const TProgramRun shot =
        RunProgram({shooter.toStdString()},
                   {.Timeout = std::chrono::seconds(10), .Folder = folder.path().toStdString()});
    if (shot.Status != 0)
        return QImage();
    const QStringList shots = QDir(folder.path()).entryList({"*.png"}, QDir::Files);
    // The first PNG found is taken; if there is none, the result is a null image.
    return shots.isEmpty() ? QImage() : QImage(folder.filePath(shots.first()));
}

// Counts pixels within IsColor's tolerance of the target; a null image has no pixels and gives 0.
int CountOfColor(const QImage& image, int red, int green, int blue) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += IsColor(image.pixel(x, y), red, green, blue);
    return count;
}

class TglWindowPresents : public testing::TestWithParam<TPaintCase> {};

TEST_P(TglWindowPresents, PaintPutsTheFrameOnScreen) {
    const QSize size(120, 100);
    TGLTestHost host(size);
    TWindowOptions flags{wfDrawToWindow, wfSupportOpenGL};
    if (GetParam().DoubleBuffer)
        flags.Include(wfDoubleBuffer);
    host.View->SetWindowFlags(flags);
    // A colour of its own per case: under Wayland both may be on the one screen at once.
    const int blue = GetParam().DoubleBuffer ? 255 : 0;
    host.View->OnDraw = [blue](TglWindow*) {
        gl::ClearColor(1, 1, blue / 255.0f, 1);
        gl::Clear(gl::GL_COLOR_BUFFER_BIT);
    };
    host.View->InitGL();
    ASSERT_TRUE(host.ShowAndWait());
    // A null capture means the screen cannot be read at all, so the test is skipped rather than
    // failed.
    if (ScreenShowing(host.View->Surface()).isNull())
        GTEST_SKIP() << "the screen cannot be read here (under Wayland: a compositor without "
                        "a screenshooter for clients)";
    host.View->Paint(); // nothing else may push the frame out
    // Every pixel of the view is on screen.
    int shown = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown = CountOfColor(ScreenShowing(host.View->Surface()), 255, 255, blue);
        // At least width times height matching pixels are required; under Wayland the whole output
        // is counted, so this is a lower bound, not an exact count.
        return shown >= size.width() * size.height();
    })) << shown
        << " pixels of the frame on screen";
}

INSTANTIATE_TEST_SUITE_P(TglWindow, TglWindowPresents, BufferCases, PaintCaseName);

TEST(TglWindow, DepthTestRemovesHiddenSurfaces) {
    TGLTestHost host(QSize(100, 100));
    ConfigureLikeViewer(*host.View);
    host.View->OnDraw = [](TglWindow*) {
        gl::ClearColor(0, 0, 0, 1);
        // The depth buffer is cleared too; it exists even though the viewer asks for zero depth
        // bits.
        gl::Clear(gl::GL_COLOR_BUFFER_BIT | gl::GL_DEPTH_BUFFER_BIT);
        gl::Enable(gl::GL_DEPTH_TEST);
        gl::MatrixMode(gl::GL_PROJECTION);
        gl::LoadIdentity();
        gl::MatrixMode(gl::GL_MODELVIEW);
        gl::LoadIdentity();
        // The near red triangle first, then the far green one over the same place.
        gl::Begin(gl::GL_TRIANGLES);
        gl::Color3f(1, 0, 0);
        // With identity matrices, z passes straight through. Red at -0.5 is nearer than green at
        // 0.5 under GL's default less-than depth comparison, so the later green fragments fail the
        // test.
        gl::Vertex3f(-1, -1, -0.5f);
        gl::Vertex3f(1, -1, -0.5f);
        gl::Vertex3f(0, 1, -0.5f);
        gl::Color3f(0, 1, 0);
        gl::Vertex3f(-1, -1, 0.5f);
        gl::Vertex3f(1, -1, 0.5f);
        gl::Vertex3f(0, 1, 0.5f);
        gl::End();
        // Depth testing is switched off again so the state does not carry into later draws of this
        // view.
        gl::Disable(gl::GL_DEPTH_TEST);
    };
    host.View->InitGL();
    ASSERT_TRUE(host.ShowAndWait());
    const QImage frame = host.View->GrabFrame();
    ASSERT_FALSE(frame.isNull());
    // Pixel (50, 60) of the 100x100 frame lies inside both triangles, so red there shows the far
    // green triangle was hidden.
    EXPECT_TRUE(IsColor(frame.pixel(50, 60), 255, 0, 0));
}

struct TClickCase {
    const char* Name;
    Qt::MouseButton Button;
    QPoint Release;
    int ExpectedClicks;
};

void PrintTo(const TClickCase& row, std::ostream* out) {
    *out << row.Name;
}

class TglWindowClick : public testing::TestWithParam<TClickCase> {};

TEST_P(TglWindowClick, PressAndReleaseOfTheLeftButtonOnTheView) {
    TGLTestHost host;
    TCalls calls;
    calls.HookEvents(*host.View);
    ConfigureLikeViewer(*host.View);
    host.View->InitGL();
    ASSERT_TRUE(host.ShowAndWait());
    QWindow* surface = host.View->Surface();
    // The press is at (20, 30); a release outside the view, at x -10, or a right-button press and
    // release gives no click.
    QTest::mousePress(surface, GetParam().Button, {}, QPoint(20, 30));
    QTest::mouseRelease(surface, GetParam().Button, {}, GetParam().Release);
    QApplication::processEvents();
    EXPECT_EQ(calls.Click, GetParam().ExpectedClicks);
}

INSTANTIATE_TEST_SUITE_P(
    TglWindow, TglWindowClick,
    testing::Values(TClickCase{"LeftInside", Qt::LeftButton, QPoint(40, 50), 1},
                    TClickCase{"LeftReleasedOutside", Qt::LeftButton, QPoint(-10, 50), 0},
                    TClickCase{"Right", Qt::RightButton, QPoint(40, 50), 0}),
    [](const testing::TestParamInfo<TClickCase>& info) { return info.param.Name; });

TEST(TglWindow, MouseMovesReportButtonsAndPosition) {
    TGLTestHost host;
    TCalls calls;
    calls.HookEvents(*host.View);
    ConfigureLikeViewer(*host.View);
    host.View->InitGL();
    ASSERT_TRUE(host.ShowAndWait());
    QWindow* surface = host.View->Surface();
    // Reported positions are in device pixels, the logical point times this ratio.
    const qreal ratio = surface->devicePixelRatio();
    QTest::mouseMove(surface, QPoint(30, 40));
    QApplication::processEvents();
    EXPECT_EQ(calls.MovePosition, QPoint(30, 40) * ratio);
    // A move with no button held reports NoButton.
    EXPECT_EQ(calls.MoveButtons, Qt::NoButton);

    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mouseMove(surface, QPoint(70, 45));
    QApplication::processEvents();
    EXPECT_EQ(calls.MovePosition, QPoint(70, 45) * ratio);
    // Held during the move, the left button is reported with the new position.
    EXPECT_EQ(calls.MoveButtons, Qt::MouseButtons(Qt::LeftButton));
    // Released so no press stays held after the test.
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(70, 45));
}

// A form that records the keys that reach it.
class TKeyForm : public QWidget {
  public:
    std::vector<int> Keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override { Keys.push_back(event->key()); }
};

// Counts key presses anywhere in the application, as an application-wide key state does.
class TKeyFilter : public QObject {
  public:
    std::vector<int> Keys;
    // Sees every key press dispatched in the application; returning false passes each event on
    // unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            Keys.push_back(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
};

bool Has(const std::vector<int>& keys, int key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(TglWindow, ClickLeavesFocusToTheOwnerAndKeysReachTheApplication) {
    TKeyForm form;
    form.resize(240, 200);
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(0, 170, 240, 30);
    auto* view = new TglWindow(&form);
    view->setGeometry(0, 0, 240, 160);
    ConfigureLikeViewer(*view);
    int clicks = 0;
    view->OnClick = [&](TglWindow* sender) {
        ++clicks;
        sender->setFocus();
    };
    view->InitGL();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->Surface()));
    form.activateWindow();
    // Under Wayland the compositor alone hands out the keyboard focus, and a headless one has no
    // keyboard to hand out.
    if (IsWayland() && !QTest::qWaitFor([&] { return form.isActiveWindow(); }, 2000))
        GTEST_SKIP() << "the compositor does not make the window active";
    // Focus starts in the line edit so the test can show that a press on the view leaves it there.
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));

    TKeyFilter filter;
    // Installed on the application, so it sees keys sent to the GL window as well as those sent to
    // widgets.
    qApp->installEventFilter(&filter);

    // A key arriving at the GL window itself travels on to the widgets.
    QTest::keyClick(view->Surface(), Qt::Key_PageUp);
    EXPECT_TRUE(Has(filter.Keys, Qt::Key_PageUp));
    EXPECT_TRUE(Has(form.Keys, Qt::Key_PageUp));

    // A press on the view does not take focus by itself; the owner's click handler does.
    QTest::mousePress(view->Surface(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(edit->hasFocus());
    QTest::mouseRelease(view->Surface(), Qt::LeftButton, {}, QPoint(10, 10));
    // The click takes the release; a press and a release at the same point make one click.
    EXPECT_EQ(clicks, 1);
    // The handler's setFocus moves widget focus to the view, yet the focused window stays the
    // form's, not the GL surface.
    EXPECT_TRUE(view->hasFocus());
    EXPECT_NE(QGuiApplication::focusWindow(), view->Surface());

    // Keys typed into the form's window now go to the view, and unhandled, on to the form.
    QTest::keyClick(form.windowHandle(), Qt::Key_Left);
    EXPECT_TRUE(Has(filter.Keys, Qt::Key_Left));
    EXPECT_TRUE(Has(form.Keys, Qt::Key_Left));
    // The Left key went to the view and the form, not to the edit, which lost focus and stays
    // empty.
    EXPECT_TRUE(edit->text().isEmpty());
    // The filter is removed before it goes out of scope.
    qApp->removeEventFilter(&filter);
}

} // namespace
