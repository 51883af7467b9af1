// TglWindow: a control that owns one OpenGL context on a native child window of its own and
// calls its owner back to initialise GL state once, to adapt to size changes and to draw.
//
// Properties are getter/setter pairs (ColorDepth() / SetColorDepth(...)); the callbacks and the
// error report are public std::function members the owner assigns.
//
// The context is made current when it is created and stays current on the GUI thread, so the
// owner may issue GL calls outside the callbacks. Nothing else in the program makes another
// context current (no QOpenGLWidget, and widget backing stores paint in software); should that
// change, MakeCurrent is cheap when the context is already current and belongs before such calls.
//
// The same under X11 and Wayland. Under Wayland the native child window is a subsurface, which
// the control itself gets exposed with the top-level window, and whose drawable exists only
// while it is shown: the context, current all along, is bound to it again at every exposure.
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QSurfaceFormat>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QOpenGLContext;
class QWindow;
class TglSurface;

enum TDepthBits { c16bits, c32bits };

enum TWindowOption : std::uint8_t {
    wfDrawToWindow = 0,
    wfDrawToBitmap = 1,
    wfSupportGDI = 2,
    wfSupportOpenGL = 3,
    wfGenericAccelerated = 4,
    wfDoubleBuffer = 5,
};

// A set of TWindowOption in one byte, bit i for the option of ordinal i.
class TWindowOptions {
  public:
    constexpr TWindowOptions() = default;
    constexpr TWindowOptions(std::initializer_list<TWindowOption> options) {
        for (TWindowOption option : options)
            Include(option);
    }
    static constexpr TWindowOptions FromBits(std::uint8_t bits) {
        TWindowOptions options;
        options.FBits = bits;
        return options;
    }

    constexpr bool Contains(TWindowOption option) const { return (FBits & Bit(option)) != 0; }
    constexpr TWindowOptions& Include(TWindowOption option) {
        FBits = static_cast<std::uint8_t>(FBits | Bit(option));
        return *this;
    }
    constexpr TWindowOptions& Exclude(TWindowOption option) {
        FBits = static_cast<std::uint8_t>(FBits & ~Bit(option));
        return *this;
    }
    constexpr std::uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TWindowOptions&) const = default;

  private:
    static constexpr std::uint8_t Bit(TWindowOption option) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(option));
    }
    std::uint8_t FBits = 0;
};

// Pixel-format descriptor flags, one per window option.
inline constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr std::uint32_t PFD_DRAW_TO_BITMAP = 0x00000008;
inline constexpr std::uint32_t PFD_SUPPORT_GDI = 0x00000010;
inline constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr std::uint32_t PFD_GENERIC_ACCELERATED = 0x00001000;
inline constexpr std::uint8_t PFD_TYPE_RGBA = 0;

// The pixel-format request as the control builds it: 40 bytes, all zero except the size, the
// version, the flags, the pixel type and the colour and depth bit counts. It is mapped onto a
// QSurfaceFormat by TglWindow::SurfaceFormatFor.
struct TPixelFormatDescriptor {
    std::uint16_t nSize = 0;
    std::uint16_t nVersion = 0;
    std::uint32_t dwFlags = 0;
    std::uint8_t iPixelType = 0;
    std::uint8_t cColorBits = 0;
    std::uint8_t cRedBits = 0;
    std::uint8_t cRedShift = 0;
    std::uint8_t cGreenBits = 0;
    std::uint8_t cGreenShift = 0;
    std::uint8_t cBlueBits = 0;
    std::uint8_t cBlueShift = 0;
    std::uint8_t cAlphaBits = 0;
    std::uint8_t cAlphaShift = 0;
    std::uint8_t cAccumBits = 0;
    std::uint8_t cAccumRedBits = 0;
    std::uint8_t cAccumGreenBits = 0;
    std::uint8_t cAccumBlueBits = 0;
    std::uint8_t cAccumAlphaBits = 0;
    std::uint8_t cDepthBits = 0;
    std::uint8_t cStencilBits = 0;
    std::uint8_t cAuxBuffers = 0;
    std::uint8_t iLayerType = 0;
    std::uint8_t bReserved = 0;
    std::uint32_t dwLayerMask = 0;
    std::uint32_t dwVisibleMask = 0;
    std::uint32_t dwDamageMask = 0;

    bool operator==(const TPixelFormatDescriptor&) const = default;
};
static_assert(sizeof(TPixelFormatDescriptor) == 40);

class TglWindow : public QWidget {
  public:
    using TNotifyEvent = std::function<void(TglWindow* sender)>;
    using TMouseMoveEvent =
        std::function<void(TglWindow* sender, Qt::MouseButtons buttons, int x, int y)>;
    using TMouseEvent = std::function<void(TglWindow* sender, Qt::MouseButton button,
                                           Qt::KeyboardModifiers shift, int x, int y)>;
    using TMouseWheelEvent = std::function<void(TglWindow* sender, double notches)>;

    explicit TglWindow(QWidget* parent = nullptr);
    ~TglWindow() override;

    // Both store a bit count: c16bits stores 16, c32bits 32. Reading gives c32bits only for a
    // stored 32, c16bits for anything else (0 before the first write).
    TDepthBits ColorDepth() const;
    void SetColorDepth(TDepthBits value);
    TDepthBits DepthBits() const;
    void SetDepthBits(TDepthBits value);
    int ColorBitCount() const { return FColorBits; }
    int DepthBitCount() const { return FDepthBits; }

    // Stored only; the pixel-format request does not consult it.
    bool DepthBufferEnabled() const { return FDepthBufferEnabled; }
    void SetDepthBufferEnabled(bool value) { FDepthBufferEnabled = value; }

    TWindowOptions WindowFlags() const { return FWindowFlags; }
    void SetWindowFlags(TWindowOptions value) { FWindowFlags = value; }

    // When set, every resize and paint makes the context current first.
    bool AutoMakeCurrent() const { return FAutoMakeCurrent; }
    void SetAutoMakeCurrent(bool value) { FAutoMakeCurrent = value; }

    // Built from WindowFlags by CreateContext.
    std::uint16_t PixelFormatFlags() const { return FPixelFormatFlags; }
    const TPixelFormatDescriptor& PixelFormatDescriptor() const { return FDescriptor; }

    bool Initialized() const { return FInitialized; }
    QOpenGLContext* Context() const { return FContext.get(); }
    QWindow* Surface() const; // the native child window, null before CreateContext

    // Flags and descriptor as CreateContext builds them, and their surface format.
    static std::uint16_t BuildPixelFormatFlags(TWindowOptions options);
    static TPixelFormatDescriptor BuildDescriptor(std::uint16_t flags, int colorBits,
                                                  int depthBits);
    static QSurfaceFormat SurfaceFormatFor(const TPixelFormatDescriptor& descriptor);

    TNotifyEvent OnInit;
    TNotifyEvent OnResize;
    TNotifyEvent OnDraw;
    TNotifyEvent OnClick;          // left button pressed and released on the view
    TMouseMoveEvent OnMouseMove;   // positions in the view's device pixels
    TMouseEvent OnMouseDown;       // any button pressed on the view
    TMouseEvent OnMouseUp;         // any button released after a press on the view
    TNotifyEvent OnDblClick;       // left button pressed twice in quick succession
    TMouseWheelEvent OnMouseWheel; // notches turned; positive away from the user

    // How a failure to obtain a context reaches the user; a message box captioned "Error"
    // unless replaced.
    std::function<void(const std::string& message)> ShowError;

    // Creates the context and runs OnInit (or the default), once per control.
    void InitGL();
    void CreateContext();
    void ReleaseContext();
    void DestroyContext();
    virtual bool MakeCurrent();
    virtual void Swap();

    // One whole frame now: OnDraw (or the default), then a swap when double-buffered. Skipped
    // while the GL window is not exposed or has no context, since there is no drawable to show
    // it on. A frame in progress is given up.
    void Paint();
    // A frame begun now and drawn in parts, so that input is handled while a heavy one draws:
    // OnDraw calls DrawOnLater when it stopped before the frame's end (PartTimeUp says when),
    // and is called again from the event loop to draw on. The frame is shown only once
    // complete; no part of it ever is. A frame in progress is given up.
    void StartFrame();
    // Asks for a repaint; it arrives as an update request on the GL window and starts a frame.
    // A frame in progress is finished first and shown: the next one shows what changed since.
    void Invalidate();
    // What the frame in progress draws has changed (the selection, the model, how it is drawn):
    // it is given up unshown, and a new one asked for.
    void Restart();
    // Frames begun so far (given up ones too), for measuring how often the view draws.
    std::uint64_t FrameCount() const { return FFrameCount; }
    // Whether a frame drawn in parts has begun and is not shown yet.
    bool FrameInProgress() const { return FFrameOpen; }

    // For OnDraw: whether this call begins a frame (else it draws on where the last call
    // stopped); whether its part has had its time (never while a whole frame is drawn, nor
    // when single-buffered, where every part would be on screen at once); and
    // the request to be called again for the rest of the frame.
    bool FrameBegins() const { return FFrameBegins; }
    bool PartTimeUp() const;
    void DrawOnLater() { FDrawOnLater = true; }
    // How long a part may draw before input gets its turn; 0 makes every step a part.
    int PartMilliseconds() const { return FPartMilliseconds; }
    void SetPartMilliseconds(int value) { FPartMilliseconds = value; }
    // Draws one frame and returns its pixels top-down (RGBA); null when Paint would be skipped.
    QImage GrabFrame();

    int ClientWidth() const; // device pixels of the GL window
    int ClientHeight() const;

  protected:
    // The platform steps of CreateContext, replaceable so a test can make one fail.
    virtual std::optional<QSurfaceFormat>
    ChoosePixelFormat(const TPixelFormatDescriptor& descriptor);
    virtual bool SetPixelFormat(const QSurfaceFormat& format);
    virtual bool CreateRenderingContext(const QSurfaceFormat& format);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    friend class TglSurface;

    void Resize();
    void EnsureSurface();
    void FailContext(const std::string& message);
    bool CanPaint() const;
    void Draw();
    // Begins a frame and draws it, whole or its first part.
    void BeginFrame(bool inParts);
    void DrawParts(bool inParts);
    // Gives up a frame in progress, unshown.
    void DropFrame();
    void Present();
    void FinishSingleBuffered();
    void FollowSurfaceSize();
    bool FlushFrame();
    void BindDrawable();
    void SurfaceMouseEvent(QMouseEvent* event);
    void SurfaceWheelEvent(QWheelEvent* event);
    void WakeToolTip(QMouseEvent* event);
    void SurfaceLeft();
    void WatchTopLevel();
    void ExposeWithTopLevel();

    static void DefaultInit(TglWindow* sender);
    static void DefaultResize(TglWindow* sender);
    static void DefaultDraw(TglWindow* sender);

    int FColorBits = 0;
    int FDepthBits = 0;
    bool FDepthBufferEnabled = false;
    TWindowOptions FWindowFlags;
    bool FAutoMakeCurrent = false;
    std::uint16_t FPixelFormatFlags = 0;
    TPixelFormatDescriptor FDescriptor;
    bool FInitialized = false;
    bool FLeftPressed = false;

    TglSurface* FSurface = nullptr; // owned by FContainer once that exists
    QWidget* FContainer = nullptr;  // child widget
    QPointer<QWindow> FTopLevel;    // the native window of this control's top-level widget
    bool FTopLevelWasHidden = false;
    bool FExposureAsked = false;
    bool FUpdatePending = false; // Invalidate asked for a frame that has not been drawn yet
    std::uint64_t FFrameCount = 0;
    QSize FPresentedSize;      // the view's size at the last frame shown
    bool FFrameOpen = false;   // a frame drawn in parts has begun and is not shown yet
    bool FFrameBegins = false; // the OnDraw call running begins its frame
    bool FInParts = false;     // the OnDraw call running may stop when its time is up
    bool FDrawOnLater = false; // the OnDraw call asked to be called again
    int FPartMilliseconds = 30;
    QElapsedTimer FPartClock;  // since the part began
    QBasicTimer FPartTimer;    // fires when the event loop has had its turn between two parts
    QBasicTimer FToolTipTimer; // the mouse rests on the view until it fires
    QPoint FToolTipLocal;
    QPoint FToolTipGlobal;
    std::unique_ptr<QOpenGLContext> FContext;
};
