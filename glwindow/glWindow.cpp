// The control's window and context handling. The GL calls themselves (the defaults and the
// frame grab) live in glWindowDefaults.cpp: this unit includes Qt's OpenGL headers, which
// define the GL_ names as macros.
#include "glWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QString>
#include <QWheelEvent>
#include <QWindow>

// The native child window the context draws on. It hands its events to the control: exposures
// and update requests paint, mouse events become the control's callbacks, and key events go on
// to the control so that they travel the widget hierarchy like any other key.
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
            FOwner->Paint();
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
        if (isExposed())
            FOwner->Paint();
    }

  private:
    TglWindow* FOwner;
};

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
    return SurfaceFormatFor(descriptor);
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
        FContainer->setGeometry(rect());
        FContainer->show();
    }
    FSurface->create();
    if (remake && wasVisible)
        FSurface->show();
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
    if (FAutoMakeCurrent)
        MakeCurrent();
    Draw();
    if (FWindowFlags.Contains(wfDoubleBuffer))
        Swap();
    else
        FinishSingleBuffered();
}

void TglWindow::Draw() {
    if (OnDraw)
        OnDraw(this);
    else
        DefaultDraw(this);
}

void TglWindow::Invalidate() {
    if (FSurface)
        FSurface->requestUpdate();
}

void TglWindow::Resize() {
    if (!FInitialized)
        return;
    if (FAutoMakeCurrent)
        MakeCurrent();
    if (OnResize)
        OnResize(this);
    else
        DefaultResize(this);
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
        if (OnMouseMove)
            OnMouseMove(this, event->buttons(), x, y);
        break;
    case QEvent::MouseButtonPress:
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
