// The main window: its start-up and shut-down, the load commands and the log pane. Its make-up,
// GL view and scene tree have files of their own (MainWindowControls, MainWindowView,
// MainWindowTree).
#include "MainWindow.h"

#include "Application.h"
#include "ArchivePath.h"
#include "AsciiText.h"
#include "DataFolder.h"
#include "DisplayText.h"
#include "glWindow.h"
#include "InspectorWindow.h"
#include "LoadPipeline.h"
#include "ModelPath.h"
#include "NIFFile.h"
#include "PathBox.h"
#include "PathText.h"
#include "Renderer.h"
#include "SceneTree.h"
#include "ShapeData.h"
#include "SpinEdit.h"
#include "TextureManager.h"
#include "TextureReport.h"
#include "TexturesWindow.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>

namespace {

Qt::KeyboardModifiers WithoutKeypad(Qt::KeyboardModifiers modifiers) {
    return modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
}

const char* const ViewHelp =
    "Click the view to give it the keys.\n"
    "Up/Down: move forwards/backwards; Left/Right: sideways; Page Up/Page Down: up/down\n"
    "Home: reset the camera; F: frame the selection\n"
    "Left drag: turn the model; middle drag: pan; wheel: move forwards/backwards\n"
    "Ctrl+Page Down/Ctrl+Page Up: next/previous model; F5: reload the model\n"
    "Ctrl+O: browse; Ctrl+Q, Ctrl+W: close the window\n"
    "Right click: more (framing, node rotations, saving the view, textures, models)";

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    ShowError = [this](const std::string& text) { ShowErrorMessage(text, this); };
    TickClock = [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
    Template = BuiltInTemplate();
    CreateControls();
    ConnectHandlers();
    RunCommand([this] { FormCreate(); });
    // After the view has joined the panel, which appends it to the focus chain.
    SetTabOrder();
    NameControls();
}

TForm1::~TForm1() {
    FormDestroy();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The spin box hands the event to its text field directly, past that field's filters.
    if (watched == edtFile && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return edtFileKeyPress(key->key(), key->modifiers());
    }
    if (watched == tvwNIF->viewport() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        tvwNIF->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()) == nullptr) {
        // A tree keeps its selection when the click finds no item; the release still repaints.
        return true;
    }
    if (watched == tvwNIF && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Asterisk) {
        // The view lays out open items recursively, one call per level: opening a chain of
        // tens of thousands of nodes at once would exhaust the call stack.
        tvwNIF->expandRecursively(tvwNIF->currentIndex(), MaxExpandDepth);
        return true;
    }
    if (watched == tvwNIF->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        tvwNIFClick();
    return QWidget::eventFilter(watched, event);
}

// ---- Start-up and shut-down --------------------------------------------------------------

void TForm1::FormCreate() {
    const auto log = [this](const std::string& line) { AddLogLine(line); };
    Textures = std::make_unique<TTextureManager>(log);
    FRenderer = std::make_unique<TSceneRenderer>(*Textures, log);
    // The camera's keys belong to this window: not to the tool windows, nor to a text box here.
    FKeyFilter = std::make_unique<TKeyStateFilter>(Keys, [this] {
        return QApplication::activeWindow() == this && !EditsText(QApplication::focusWidget());
    });
    qApp->installEventFilter(FKeyFilter.get());

    glwView = new TglWindow(pnlRender);
    auto* fill = new QVBoxLayout(pnlRender);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(glwView);

    glwView->OnInit = [this](TglWindow* sender) { glwViewInit(sender); };
    glwView->OnResize = [this](TglWindow* sender) { glwViewResize(sender); };
    glwView->OnDraw = [this](TglWindow* sender) { glwViewDraw(sender); };
    glwView->OnClick = [this](TglWindow* sender) { glwViewClick(sender); };
    glwView->OnMouseMove = [this](TglWindow* sender, Qt::MouseButtons buttons, int x, int y) {
        glwViewMouseMove(sender, buttons, x, y);
    };
    glwView->OnMouseDown = [this](TglWindow* sender, Qt::MouseButton button,
                                  Qt::KeyboardModifiers shift, int x,
                                  int y) { glwViewMouseDown(sender, button, shift, x, y); };
    glwView->OnMouseUp = [this](TglWindow* sender, Qt::MouseButton button,
                                Qt::KeyboardModifiers shift, int x,
                                int y) { glwViewMouseUp(sender, button, shift, x, y); };
    glwView->OnMouseWheel = [this](TglWindow* sender, double notches) {
        glwViewMouseWheel(sender, notches);
    };
    glwView->setToolTip(ViewHelp);
    CreateViewMenu();
    CreateCollectionCommands();

    glwView->SetColorDepth(c16bits);
    glwView->SetDepthBufferEnabled(false);
    glwView->SetWindowFlags(
        {wfDrawToWindow, wfSupportOpenGL, wfGenericAccelerated, wfDoubleBuffer});

    glwView->InitGL();
    atnHomeCamera->trigger();
    Timer1->start();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    if (glwView)
        glwViewResize(glwView);
}

void TForm1::FormDestroy() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    Timer1->stop();
    RedrawView(); // no part of a frame walks the model after it went
    // The tree's items, the inspector and the renderer refer to the model's objects.
    ClearTree();
    if (FInspector)
        FInspector->SetModel(nullptr, {});
    Model.reset();
    // The textures go while the view's context still exists.
    if (glwView && Textures) {
        glwView->MakeCurrent();
        RunCommand([this] { Textures->FreeTextures(); });
    }
    FRenderer.reset();
    Textures.reset();
    FKeyFilter.reset();
    delete glwView;
    glwView = nullptr;
}

// ---- Commands ----------------------------------------------------------------------------

bool TForm1::RunCommand(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (...) {
        ShowError(ErrorText(std::current_exception()));
        return false;
    }
}

void TForm1::Button1Click() {
    RunCommand([this] { LoadModel(Template); });
}

void TForm1::edtNumChange() {
    Button1->click();
}

bool TForm1::edtFileKeyPress(int key, Qt::KeyboardModifiers modifiers) {
    // Enter alone loads (the keypad's too); with Ctrl or another modifier it is another key.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) ||
        WithoutKeypad(modifiers) != Qt::NoModifier)
        return false;
    RunCommand([this] { LoadModel(edtFile->PathBytes()); });
    return true;
}

void TForm1::Button2Click() {
    OpenDialog->setDirectory(QString::fromStdString(BrowseFolder()));
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    LoadDroppedFile(OpenDialog->selectedFiles().constFirst());
}

std::string TForm1::BrowseFolder() const {
    if (!Session.Path().Empty()) {
        const std::filesystem::path folder =
            std::filesystem::path(Session.Path().File()).parent_path();
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(folder, error))
            return folder.string();
    }
    std::error_code error;
    if (!LastFolder.empty() && std::filesystem::is_directory(LastFolder, error))
        return LastFolder;
    return std::filesystem::path(Template).parent_path().string();
}

void TForm1::ShowFileInCaption() {
    setWindowTitle(DisplayText(Session.Caption()) + " - Form1");
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
        event->mimeData()->urls().constFirst().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return;
    event->acceptProposedAction();
    LoadDroppedFile(urls.constFirst().toLocalFile());
}

void TForm1::LoadDroppedFile(const QString& fileName) {
    // As if chosen with Browse. The dialog and the drop name files by text: the file system's
    // bytes are those the text encodes to.
    const std::string path = FileNameBytes(fileName);
    edtFile->SetPath(path);
    RunCommand([this, path] { LoadModel(path); });
    ShowBrowsedArchive(path);
}

void TForm1::tvwNIFClick() {
    if (glwView)
        glwView->StartFrame();
}

void TForm1::LoadModel(const std::string& text) {
    LoadModel(TModelPath::FromText(text, edtNum->Value()));
}

void TForm1::LoadModel(const TModelPath& path) {
    RunLoad([this, &path](const TLoadHooks& hooks) { Session.Load(path, hooks); });
}

void TForm1::RunLoad(const std::function<void(const TLoadHooks& hooks)>& load) {
    // Lines written before an error must still reach the pane: the batch ends on every way out.
    TLogBatch batch(*this);
    load(WindowHooks());
    // Every program says the same of a damaged mesh: its other triangles are drawn.
    if (Model)
        if (const int64_t skipped = ModelSkippedTriangles(*Model); skipped > 0)
            AddLogLine(SkippedTrianglesText(skipped));
    RefreshTexturesWindow(true);
    ModelLoaded();
}

TLoadHooks TForm1::WindowHooks() {
    TLoadHooks hooks;
    hooks.Log = [this](const std::string& line) { AddLogLine(line); };
    hooks.Opened = [this](const std::string&) {
        // The inspector shows objects of the model about to go.
        if (FInspector)
            FInspector->SetModel(nullptr, {});
        ShowFileInCaption();
        ArchiveFollowsModel(Session.Path());
        // An open Textures window lists nothing of the model about to go.
        RefreshTexturesWindow(false);
        // The tree's items refer to the objects about to be destroyed, and stay empty should
        // the read fail.
        ClearTree();
        FPaintErrorShown = false;
        // A new model starts with the default depth range.
        Camera.DefaultDepth();
        FSelectionBounds.reset();
        FSelectionCounts.reset();
        // The frame in progress walks the objects about to be destroyed.
        RedrawView();
    };
    hooks.TreeReady = [this](const TNIFFile& model, const std::vector<TTreeItem>& items) {
        FillTree(items);
        if (FInspector && FInspector->isVisible()) {
            FInspector->SetModel(&model, ReportTextures(model, Session.TextureRoots()));
            FInspector->ShowObject(SelectedObject());
        }
        glwView->MakeCurrent();
        Textures->FreeTextures();
        Textures->ExpectImages(model);
    };
    hooks.Upload = [this](const TNiImage& image, const TDDSImage& texture) {
        Textures->Upload(image, texture);
    };
    return hooks;
}

void TForm1::RefreshTexturesWindow(bool withModel) {
    if (!FTexturesWindow || !FTexturesWindow->isVisible())
        return;
    FTexturesWindow->ShowResults(withModel && Model ? ReportTextures(*Model, Session.TextureRoots())
                                                    : std::vector<TTextureResult>{},
                                 Session.TextureFolder());
}

void TForm1::AddLogLine(const std::string& text) {
    // The pane's document makes one block per paragraph, and inserting a block costs far more
    // than the line: runs of lines share a block, broken by line separators (U+2028), which the
    // pane shows and copies as line breaks. The batch is gathered as UTF-8 and decoded once:
    // one string per line cost as much as the rest of the pane's part of a load.
    if (FPendingLogLines > 0)
        FPendingLog += FPendingLogLines % LinesPerLogBlock == 0 ? "\n" : "\u2028";
    if (IsAscii(text))
        FPendingLog += text;
    else
        FPendingLog += DisplayText(text).toStdString();
    ++FPendingLogLines;
    // One widget call per line would dominate the load of a model with many blocks.
    if (FLogBatches == 0 || FPendingLogLines >= LogBatchLines)
        FlushLog();
}

void TForm1::FlushLog() {
    if (FPendingLogLines == 0)
        return;
    Memo1->appendPlainText(
        QString::fromUtf8(FPendingLog.data(), static_cast<qsizetype>(FPendingLog.size())));
    FPendingLog.clear();
    FPendingLogLines = 0;
}

TForm1::TLogBatch::TLogBatch(TForm1& form) : Form(form) {
    ++Form.FLogBatches;
}

TForm1::TLogBatch::~TLogBatch() {
    if (--Form.FLogBatches == 0)
        Form.FlushLog();
}
