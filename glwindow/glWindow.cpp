// The control's window and context handling. The GL calls themselves (the defaults and the
// frame grab) live in glWindowDefaults.cpp: this unit includes Qt's OpenGL headers, which
// define the GL_ names as macros.
#include "glWindow.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QString>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

// The native child window the context draws on. It hands its events to the control: exposures
// and update requests paint, mouse events become the control's callbacks, and key and drag
// events go on to the control so that they travel the widget hierarchy like any other (a file
// dropped on the view reaches whichever widget above takes drops).
class TglSurface : public QWindow {
  public:
    explicit TglSurface(TglWindow* owner) : FOwner(owner) {
        setSurfaceType(QSurface::OpenGLSurface);
        // Keyboard focus stays with the widgets; the owner gives the view focus on a click.
        setFlag(Qt::WindowDoesNotAcceptFocus);
    }

  protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::UpdateRequest:
            // A frame drawn since the request (a direct Paint, an exposure) already shows it;
            // one in progress asks again once it is shown.
            if (FOwner->FUpdatePending && !FOwner->FFrameOpen)
                FOwner->StartFrame();
            return true;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            FOwner->SurfaceMouseEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::Wheel:
            FOwner->SurfaceWheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        case QEvent::Leave:
            FOwner->SurfaceLeft();
            return QWindow::event(event);
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            ForwardDrag(event);
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            std::unique_ptr<QEvent> copy(event->clone());
            QCoreApplication::sendEvent(FOwner, copy.get());
            event->setAccepted(copy->isAccepted());
            return true;
        }
        default:
            return QWindow::event(event);
        }
    }

    void exposeEvent(QExposeEvent*) override {
        if (isExposed()) {
            FOwner->FExposureAsked = false;
            FOwner->BindDrawable();
            // Begun anew: the drawable bound again may not hold the parts drawn so far.
            FOwner->StartFrame();
        }
    }

  private:
    // The platform reads the answer (accepted, and with which action) off this window's event.
    void ForwardDrag(QEvent* event) {
        std::unique_ptr<QEvent> copy(event->clone());
        QCoreApplication::sendEvent(FOwner, copy.get());
        event->setAccepted(copy->isAccepted());
        if (event->type() != QEvent::DragLeave)
            static_cast<QDropEvent*>(event)->setDropAction(
                static_cast<QDropEvent*>(copy.get())->dropAction());
    }

    TglWindow* FOwner;
};

namespace {

// Whether a native child window is a Wayland subsurface, which the compositor shows with its
// parent and which has no exposure of its own.
bool ChildWindowsAreSubsurfaces() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool IsDragEvent(const QEvent* event) {
    const QEvent::Type type = event->type();
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave ||
           type == QEvent::Drop;
}

} // namespace

TglWindow::TglWindow(QWidget* parent) : QWidget(parent) {
    // Only GL ever draws here: no background fill under or between frames.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    ShowError = [](const std::string& message) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                        QString::fromStdString(message), QMessageBox::Ok);
        box.exec();
    };
}

TglWindow::~TglWindow() {
    // The context goes before its window; the container (and with it the window) is a child
    // widget and is deleted after this body.
    DestroyContext();
    if (!FContainer)
        delete FSurface;
}

TDepthBits TglWindow::ColorDepth() const {
    return FColorBits == 32 ? c32bits : c16bits;
}

void TglWindow::SetColorDepth(TDepthBits value) {
    if (value == c16bits)
        FColorBits = 16;
    else if (value == c32bits)
        FColorBits = 32;
}

TDepthBits TglWindow::DepthBits() const {
    return FDepthBits == 32 ? c32bits : c16bits;
}

void TglWindow::SetDepthBits(TDepthBits value) {
    if (value == c16bits)
        FDepthBits = 16;
    else if (value == c32bits)
        FDepthBits = 32;
}

QWindow* TglWindow::Surface() const {
    return FSurface;
}

std::uint16_t TglWindow::BuildPixelFormatFlags(TWindowOptions options) {
    std::uint32_t flags = 0;
    if (options.Contains(wfDrawToWindow))
        flags |= PFD_DRAW_TO_WINDOW;
    if (options.Contains(wfDrawToBitmap))
        flags |= PFD_DRAW_TO_BITMAP;
    if (options.Contains(wfSupportGDI) && !options.Contains(wfDoubleBuffer))
        flags |= PFD_SUPPORT_GDI;
    if (options.Contains(wfSupportOpenGL))
        flags |= PFD_SUPPORT_OPENGL;
    if (options.Contains(wfGenericAccelerated))
        flags |= PFD_GENERIC_ACCELERATED;
    if (options.Contains(wfDoubleBuffer))
        flags |= PFD_DOUBLEBUFFER;
    return static_cast<std::uint16_t>(flags);
}

TPixelFormatDescriptor TglWindow::BuildDescriptor(std::uint16_t flags, int colorBits,
                                                  int depthBits) {
    TPixelFormatDescriptor descriptor;
    descriptor.nSize = sizeof(TPixelFormatDescriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = flags;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<std::uint8_t>(colorBits & 0xFF);
    descriptor.cDepthBits = static_cast<std::uint8_t>(depthBits & 0xFF);
    return descriptor;
}

QSurfaceFormat TglWindow::SurfaceFormatFor(const TPixelFormatDescriptor& descriptor) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // A compatibility context: the viewer draws with the fixed-function pipeline.
    format.setProfile(QSurfaceFormat::NoProfile);
    format.setVersion(1, 1);
    format.setSwapBehavior((descriptor.dwFlags & PFD_DOUBLEBUFFER) != 0
                               ? QSurfaceFormat::DoubleBuffer
                               : QSurfaceFormat::SingleBuffer);
    // The colour count becomes a lower bound per channel (16 bits: at least 5 each). The
    // chooser then picks the screen's own depth, 8 bits a channel on a 24-bit display, which
    // the native window's visual must match anyway.
    const int channel = descriptor.cColorBits == 0 ? 1 : (descriptor.cColorBits <= 16 ? 5 : 8);
    format.setRedBufferSize(channel);
    format.setGreenBufferSize(channel);
    format.setBlueBufferSize(channel);
    format.setAlphaBufferSize(0);
    // No depth count asks for the usual 24 bits: the renderer clears and tests depth, and a
    // chooser handed 0 in practice supplied a depth buffer anyway.
    format.setDepthBufferSize(descriptor.cDepthBits == 0 ? 24 : descriptor.cDepthBits);
    format.setStencilBufferSize(0);
    return format;
}

void TglWindow::InitGL() {
    if (FInitialized)
        return;
    CreateContext();
    FInitialized = true;
    if (OnInit)
        OnInit(this);
    else
        DefaultInit(this);
}

void TglWindow::CreateContext() {
    FPixelFormatFlags = BuildPixelFormatFlags(FWindowFlags);
    FDescriptor = BuildDescriptor(FPixelFormatFlags, FColorBits, FDepthBits);
    EnsureSurface();
    const std::optional<QSurfaceFormat> format = ChoosePixelFormat(FDescriptor);
    if (!format)
        return FailContext("Unable to find a suitable pixel format");
    if (!SetPixelFormat(*format))
        return FailContext("Unable to set the pixel format");
    if (!CreateRenderingContext(*format))
        return FailContext("Unable to create an OpenGL rendering context");
    if (!MakeCurrent())
        return FailContext("Unable to activate OpenGL rendering context");
}

void TglWindow::FailContext(const std::string& message) {
    DestroyContext();
    if (ShowError)
        ShowError(message);
}

void TglWindow::EnsureSurface() {
    if (!FSurface)
        FSurface = new TglSurface(this);
}

std::optional<QSurfaceFormat>
TglWindow::ChoosePixelFormat(const TPixelFormatDescriptor& descriptor) {
    // Colour-index formats do not exist here.
    if (descriptor.iPixelType != PFD_TYPE_RGBA)
        return std::nullopt;
    QSurfaceFormat format = SurfaceFormatFor(descriptor);
    // A Wayland compositor shows whole frames only, so a swap need not wait for the display.
    // Qt's Wayland plugin stands in for a waiting swap by waiting for the compositor's answer to
    // the previous frame, 100 ms at most, and counts the window hidden when none came: on a
    // busy machine the frames asked for in quick succession (a click in the tree and the
    // timer) would then be skipped.
    if (ChildWindowsAreSubsurfaces())
        format.setSwapInterval(0);
    return format;
}

bool TglWindow::SetPixelFormat(const QSurfaceFormat& format) {
    // The format belongs to the native window from its creation on, so a window made with
    // another format is made again.
    const bool remake = FSurface->handle() && FSurface->requestedFormat() != format;
    const bool wasVisible = FSurface->isVisible();
    if (remake)
        FSurface->destroy();
    FSurface->setFormat(format);
    if (!FContainer) {
        // The container shows the window at once when this control is visible, so it comes
        // after the format.
        FContainer = QWidget::createWindowContainer(FSurface, this);
        FContainer->setFocusPolicy(Qt::NoFocus);
        FContainer->installEventFilter(this);
        FContainer->setGeometry(rect());
        FContainer->show();
    }
    FSurface->create();
    if (remake && wasVisible)
        FSurface->show();
    WatchTopLevel();
    return FSurface->handle() != nullptr;
}

bool TglWindow::CreateRenderingContext(const QSurfaceFormat& format) {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (!context->create())
        return false;
    FContext = std::move(context);
    return true;
}

bool TglWindow::MakeCurrent() {
    if (!FContext || !FSurface)
        return false;
    if (QOpenGLContext::currentContext() == FContext.get() && FContext->surface() == FSurface)
        return true;
    return FContext->makeCurrent(FSurface);
}

// Under Wayland the window's drawable exists only once the window has been shown with a size,
// and it is made anew when the window is shown again after being hidden: a context made
// current on the window before that (as InitGL does before the form is shown) is current
// without a drawable, and Qt, which counts it current on the window already, would not bind it
// again. So on every exposure a context that is current on this window is made current once
// more; which context is current does not change. Elsewhere the drawable lives as long as the
// window and this binds the same drawable again.
void TglWindow::BindDrawable() {
    if (FContext && FSurface && QOpenGLContext::currentContext() == FContext.get() &&
        FContext->surface() == FSurface)
        FContext->makeCurrent(FSurface);
}

void TglWindow::Swap() {
    if (FContext && FSurface)
        FContext->swapBuffers(FSurface);
}

void TglWindow::ReleaseContext() {
    if (!FContext)
        return;
    if (QOpenGLContext::currentContext() == FContext.get())
        FContext->doneCurrent();
    FContext.reset();
}

void TglWindow::DestroyContext() {
    ReleaseContext();
    FInitialized = false;
}

bool TglWindow::CanPaint() const {
    return FContext && FSurface && FSurface->isExposed();
}

void TglWindow::Paint() {
    if (!CanPaint())
        return;
    BeginFrame(false);
}

void TglWindow::StartFrame() {
    if (!CanPaint())
        return;
    BeginFrame(true);
}

void TglWindow::BeginFrame(bool inParts) {
    DropFrame();
    // Requests made while this frame draws ask for the next one.
    FUpdatePending = false;
    ++FFrameCount;
    FFrameOpen = true;
    FFrameBegins = true;
    DrawParts(inParts);
}

void TglWindow::DrawParts(bool inParts) {
    if (FAutoMakeCurrent)
        MakeCurrent();
    FInParts = inParts;
    do {
        FDrawOnLater = false;
        FPartClock.start();
        Draw();
        FFrameBegins = false;
    } while (FDrawOnLater && !inParts);
    FInParts = false;
    if (FDrawOnLater) {
        FPartTimer.start(0, this);
        return;
    }
    FFrameOpen = false;
    Present();
    if (FUpdatePending)
        FSurface->requestUpdate();
}

bool TglWindow::PartTimeUp() const {
    // Single-buffered, whatever is drawn is on screen: a frame there is drawn whole.
    return FInParts && FWindowFlags.Contains(wfDoubleBuffer) &&
           FPartClock.hasExpired(FPartMilliseconds);
}

void TglWindow::DropFrame() {
    FPartTimer.stop();
    FFrameOpen = false;
}

void TglWindow::Restart() {
    DropFrame();
    Invalidate();
}

void TglWindow::Present() {
    if (FWindowFlags.Contains(wfDoubleBuffer))
        Swap();
    else
        FinishSingleBuffered();
    FollowSurfaceSize();
}

// A software GL driver takes the window's size again only at a swap: the first frame shown at a
// new size was drawn into buffers of the size before (at start, the 160 by 160 of the native
// window's creation, so only that corner of the view was drawn). One more frame then fills the
// window.
void TglWindow::FollowSurfaceSize() {
    const QSize size(ClientWidth(), ClientHeight());
    if (size == FPresentedSize)
        return;
    FPresentedSize = size;
    Invalidate();
}

void TglWindow::FinishSingleBuffered() {
    // A single-buffered window shows what was drawn once the commands are flushed. Where
    // windows get a back buffer whatever was asked (EGL has no single-buffered window surfaces
    // under Wayland), only a swap puts the frame on screen: that is the platform's flush
    // there, not the control's Swap.
    if (FlushFrame() && FContext && FSurface)
        FContext->swapBuffers(FSurface);
}

void TglWindow::Draw() {
    if (OnDraw)
        OnDraw(this);
    else
        DefaultDraw(this);
}

void TglWindow::Invalidate() {
    if (!FSurface)
        return;
    FUpdatePending = true;
    // Qt keeps one request per window: requests until the next frame coalesce.
    FSurface->requestUpdate();
}

void TglWindow::Resize() {
    if (!FInitialized)
        return;
    // The new viewport and projection would meet the frame in progress half-way.
    DropFrame();
    if (FAutoMakeCurrent)
        MakeCurrent();
    if (OnResize)
        OnResize(this);
    else
        DefaultResize(this);
}

bool TglWindow::event(QEvent* event) {
    const bool result = QWidget::event(event);
    // The top-level window exists once this control is shown, and changes with the parent.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        WatchTopLevel();
    return result;
}

void TglWindow::WatchTopLevel() {
    QWindow* topLevel = window()->windowHandle();
    if (topLevel == FTopLevel)
        return;
    if (FTopLevel)
        FTopLevel->removeEventFilter(this);
    FTopLevel = topLevel;
    if (FTopLevel)
        FTopLevel->installEventFilter(this);
}

bool TglWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FContainer && IsDragEvent(event)) {
        // The container would hand a drag that reached it through the top-level window to the
        // GL window, which hands it back up: ignored here, it goes on to the widgets above.
        event->ignore();
        return true;
    }
    if (watched == FTopLevel && event->type() == QEvent::Expose) {
        // After the top-level window has taken the exposure in.
        QMetaObject::invokeMethod(
            this, [this] { ExposeWithTopLevel(); }, Qt::QueuedConnection);
    } else if (watched == FTopLevel && event->type() == QEvent::Hide) {
        FTopLevelWasHidden = true;
        FExposureAsked = false;
    }
    return QWidget::eventFilter(watched, event);
}

// Under Wayland the GL window is a subsurface of the top-level window, on screen exactly when
// the top-level is. Qt's Wayland plugin (6.4, as in Debian 12) tells a subsurface so only when
// it is shown, moved or resized while the top-level is exposed already, not when the top-level
// becomes exposed later, as it does after its first configure: the GL window would never be
// exposed and never painted. Moving it by a pixel and back makes the plugin send the exposure,
// without a resize. A hidden top-level gives up its surface, and the container shows the GL
// window again before the top-level, when there is nothing to attach it to: it gets no
// subsurface at all until it is shown anew. Asked once until the GL window is exposed, so that
// one the compositor keeps hidden (Qt counts a window hidden while the compositor confirms none
// of its frames) is not moved at every repaint of the top-level, which each move causes. Qt
// versions that pass the top-level's exposure on to subsurfaces leave nothing to do here.
void TglWindow::ExposeWithTopLevel() {
    if (FExposureAsked || !FSurface || !FSurface->handle() || !FSurface->isVisible() ||
        FSurface->isExposed() || !FTopLevel || !FTopLevel->isExposed() ||
        !ChildWindowsAreSubsurfaces())
        return;
    FExposureAsked = true;
    if (FTopLevelWasHidden) {
        FTopLevelWasHidden = false;
        FSurface->hide();
        FSurface->show();
    } else {
        const QPoint position = FSurface->position();
        FSurface->setPosition(position + QPoint(1, 0));
        FSurface->setPosition(position);
    }
}

void TglWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FContainer)
        FContainer->setGeometry(rect());
    Resize();
}

void TglWindow::paintEvent(QPaintEvent*) {
    // Nothing: the GL window covers the control, and no background goes under it.
}

int TglWindow::ClientWidth() const {
    return qRound(width() * devicePixelRatioF());
}

int TglWindow::ClientHeight() const {
    return qRound(height() * devicePixelRatioF());
}

void TglWindow::SurfaceMouseEvent(QMouseEvent* event) {
    const QPointF position = event->position() * FSurface->devicePixelRatio();
    const int x = qRound(position.x()), y = qRound(position.y());
    switch (event->type()) {
    case QEvent::MouseMove:
        WakeToolTip(event);
        if (OnMouseMove)
            OnMouseMove(this, event->buttons(), x, y);
        break;
    case QEvent::MouseButtonPress:
        FToolTipTimer.stop();
        if (event->button() == Qt::LeftButton)
            FLeftPressed = true;
        if (OnMouseDown)
            OnMouseDown(this, event->button(), event->modifiers(), x, y);
        break;
    case QEvent::MouseButtonRelease:
        if (OnMouseUp)
            OnMouseUp(this, event->button(), event->modifiers(), x, y);
        if (event->button() == Qt::LeftButton && FLeftPressed) {
            FLeftPressed = false;
            // A click is a press and a release on the view, as on any button.
            if (QRectF(QPointF(0, 0), QSizeF(FSurface->size())).contains(event->position()) &&
                OnClick)
                OnClick(this);
        }
        break;
    case QEvent::MouseButtonDblClick:
        // The second press of a double click is a press too.
        if (event->button() == Qt::LeftButton)
            FLeftPressed = true;
        if (OnMouseDown)
            OnMouseDown(this, event->button(), event->modifiers(), x, y);
        if (event->button() == Qt::LeftButton && OnDblClick)
            OnDblClick(this);
        break;
    default:
        break;
    }
    event->accept();
}

void TglWindow::SurfaceWheelEvent(QWheelEvent* event) {
    // 120 units make one notch of a common wheel; finer wheels and touchpads send parts of it.
    if (OnMouseWheel && event->angleDelta().y() != 0)
        OnMouseWheel(this, event->angleDelta().y() / 120.0);
    event->accept();
}

// The application wakes tooltips for widgets only, and the mouse moves over the GL window: the
// control does what the application would, a tooltip once the mouse rests on the view.
void TglWindow::WakeToolTip(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton || toolTip().isEmpty()) {
        FToolTipTimer.stop();
        return;
    }
    FToolTipLocal = event->position().toPoint();
    FToolTipGlobal = event->globalPosition().toPoint();
    if (QToolTip::isVisible())
        return; // it follows the mouse within the view, as over any widget
    FToolTipTimer.start(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this), this);
}

void TglWindow::SurfaceLeft() {
    FToolTipTimer.stop();
    if (QToolTip::isVisible() && QToolTip::text() == toolTip())
        QToolTip::hideText();
}

void TglWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == FPartTimer.timerId()) {
        FPartTimer.stop();
        if (FFrameOpen && CanPaint()) {
            DrawParts(true);
        } else if (FFrameOpen) {
            // Hidden meanwhile: the exposure that shows the window again begins anew.
            DropFrame();
            FUpdatePending = true;
        }
        return;
    }
    if (event->timerId() != FToolTipTimer.timerId())
        return QWidget::timerEvent(event);
    FToolTipTimer.stop();
    QHelpEvent help(QEvent::ToolTip, FToolTipLocal, FToolTipGlobal);
    QCoreApplication::sendEvent(this, &help);
}
