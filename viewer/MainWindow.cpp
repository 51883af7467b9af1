#include "MainWindow.h"

#include "Application.h"
#include "AsciiText.h"
#include "DataFolder.h"
#include "DisplayText.h"
#include "Exceptions.h"
#include "GltfExport.h"
#include "glWindow.h"
#include "InspectorWindow.h"
#include "LoadPipeline.h"
#include "ModelPath.h"
#include "NIFFile.h"
#include "Placement.h"
#include "Renderer.h"
#include "SceneTree.h"
#include "SpinEdit.h"
#include "TextureManager.h"
#include "TextureReport.h"
#include "TexturesWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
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
    "Right click: more (framing, node rotations, saving the view, textures)";

const char* const OpenDialogTitle = "Browse for NIF/NPK...";
const QStringList OpenDialogFilters = {
    "NIF / NPK files (*.nif *.npk)",
    "NIF files (*.nif)",
    "NPK files (*.npk)",
    "MPK files (*.mpk)",
    "All files (*)",
};

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    ShowError = [this](const std::string& text) { ShowErrorMessage(text, this); };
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

// ---- Make-up -----------------------------------------------------------------------------

void TForm1::CreateControls() {
    setWindowTitle("Form1");
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    move(222, 107);
    resize(DesignWidth, DesignHeight);
    setAcceptDrops(true);

    CreateButtons();
    CreateCheckBoxes();
    CreatePanes();
    CreateNonVisual();
}

void TForm1::CreateButtons() {
    Button1 = new QPushButton("Button1", this);
    Button1->setGeometry(8, 8, 75, 25);
    Button1->setToolTip("Load the bundled sample archive with the number in the box beside");

    edtNum = new TSpinEdit(this);
    edtNum->setGeometry(96, 8, 69, 22);
    edtNum->setRange(1, 31);
    edtNum->SetValueSilently(1);
    edtNum->setToolTip("Sample number (1 to 31): replaces %d in a path; changing it loads the "
                       "bundled sample with this number");

    edtFile = new QLineEdit(DisplayText(Template), this);
    edtFile->setGeometry(172, 4, 241, 21);
    edtFile->setCursorPosition(0); // the start of a long path, as a text box opens
    edtFile->setToolTip("Path of a .nif file or an .npk/.mpk archive; %d takes the number. "
                        "Press Enter to load it");

    lblCam = new QLabel("lblCam", this);
    lblCam->setGeometry(172, 28, 31, 13);
    lblCam->adjustSize();

    Button2 = new QPushButton("Browse", this);
    Button2->setGeometry(420, 4, 75, 25);
    Button2->setToolTip("Choose a model file or archive to load");
}

void TForm1::CreateCheckBoxes() {
    struct TCheckBoxMake {
        QCheckBox** Box;
        const char* Caption;
        int Left, Top;
        bool Checked;
        const char* ToolTip;
    };
    const TCheckBoxMake boxes[] = {
        {&chkCullFace, "chkCullFace", 512, 4, true, "Hide the back faces of the meshes"},
        {&chkTexture, "chkTexture", 512, 24, true, "Draw the meshes with their textures"},
        {&chkSmoothShade, "chkSmoothShade", 620, 4, false,
         "Smooth shading across each triangle instead of flat"},
        {&chkWireframe, "chkWireframe", 620, 24, false, "Draw triangle outlines only"},
    };
    for (const TCheckBoxMake& make : boxes) {
        QCheckBox* box = new QCheckBox(make.Caption, this);
        // The whole caption shows: the window has room to its right edge.
        box->setGeometry(make.Left, make.Top, std::max(97, box->sizeHint().width()), 17);
        box->setChecked(make.Checked);
        box->setToolTip(make.ToolTip);
        *make.Box = box;
    }
}

void TForm1::CreatePanes() {
    tvwNIF = new QTreeWidget(this);
    tvwNIF->setGeometry(4, 40, 245, 513);
    tvwNIF->setHeaderHidden(true);
    tvwNIF->setIndentation(19);
    tvwNIF->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of the same font, so the view need not measure each row for its
    // scroll range and layout: a big model's tree is laid out at once.
    tvwNIF->setUniformRowHeights(true);
    // The column fits the rows on screen (and is fitted again as the tree scrolls): measuring
    // a thousand rows at every layout made a big model's tree cost more than reading it.
    tvwNIF->header()->setResizeContentsPrecision(0);
    // Deep labels scroll sideways instead of ending in an ellipsis.
    tvwNIF->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvwNIF->header()->setStretchLastSection(false);
    tvwNIF->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tvwNIF->setTextElideMode(Qt::ElideNone);
    // The selection stays shown, in the same colours, while the tree does not have the focus.
    QPalette palette = tvwNIF->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    tvwNIF->setPalette(palette);
    Anchor(tvwNIF, false, true);

    pnlRender = new QFrame(this);
    pnlRender->setFrameShape(QFrame::NoFrame);
    pnlRender->setGeometry(256, 44, 519, 413);
    Anchor(pnlRender, true, true);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(252, 464, 523, 89);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(11);
    Memo1->setFont(fixed);
    Memo1->setPlainText("Memo1");
    Anchor(Memo1, true, true, false);
}

void TForm1::CreateNonVisual() {
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);

    OpenDialog = new QFileDialog(this, OpenDialogTitle);
    // Qt's own dialog: the same on every desktop, and one the tests can drive.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist is passed on as typed: it may be a "%d" template.
    OpenDialog->setFileMode(QFileDialog::AnyFile);
    OpenDialog->setNameFilters(OpenDialogFilters);
    OpenDialog->setDefaultSuffix("nif");

    atnHomeCamera = new QAction("atnHomeCamera", this);
    // Home on the keypad is the same key.
    atnHomeCamera->setShortcuts(
        {QKeySequence(Qt::Key_Home), QKeySequence(Qt::KeypadModifier | Qt::Key_Home)});
    atnHomeCamera->setShortcutContext(Qt::WindowShortcut);
    addAction(atnHomeCamera);
}

void TForm1::NameControls() {
    // Qt's tools, style sheets and the tests find the controls by these names.
    setObjectName("Form1");
    const std::pair<QObject*, const char*> names[] = {
        {Button1, "Button1"},
        {edtNum, "edtNum"},
        {edtFile, "edtFile"},
        {lblCam, "lblCam"},
        {Button2, "Button2"},
        {chkCullFace, "chkCullFace"},
        {chkTexture, "chkTexture"},
        {chkSmoothShade, "chkSmoothShade"},
        {chkWireframe, "chkWireframe"},
        {tvwNIF, "tvwNIF"},
        {pnlRender, "pnlRender"},
        {Memo1, "Memo1"},
        {Timer1, "Timer1"},
        {OpenDialog, "OpenDialog"},
        {atnHomeCamera, "atnHomeCamera"},
        {glwView, "glwView"},
    };
    for (const auto& [control, name] : names)
        if (control != nullptr)
            control->setObjectName(name);
}

void TForm1::SetTabOrder() {
    QWidget* const order[] = {Button1,        Memo1,        tvwNIF,    pnlRender,
                              edtNum,         edtFile,      Button2,   chkCullFace,
                              chkSmoothShade, chkWireframe, chkTexture};
    // The panel never takes the focus itself; Qt keeps such widgets out of the chain, so the
    // links are made between the controls that can.
    QWidget* previous = nullptr;
    for (QWidget* control : order) {
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
}

void TForm1::Anchor(QWidget* control, bool right, bool bottom, bool top) {
    FAnchors.push_back({control, control->geometry(), right, bottom, top});
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int dw = width() - DesignWidth;
    const int dh = height() - DesignHeight;
    for (const TAnchoredControl& anchored : FAnchors) {
        QRect place = anchored.Design;
        if (anchored.Right)
            place.setWidth(std::max(0, place.width() + dw));
        if (anchored.Bottom && anchored.Top)
            place.setHeight(std::max(0, place.height() + dh));
        else if (anchored.Bottom)
            place.moveTop(place.top() + dh);
        anchored.Control->setGeometry(place);
    }
}

void TForm1::ConnectHandlers() {
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(edtNum, &TSpinEdit::Change, this, [this] { edtNumChange(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(chkCullFace, &QCheckBox::toggled, this, [this] { chkCullFaceClick(); });
    connect(chkSmoothShade, &QCheckBox::toggled, this, [this] { chkSmoothShadeClick(); });
    connect(chkWireframe, &QCheckBox::toggled, this, [this] { chkWireframeClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(atnHomeCamera, &QAction::triggered, this, [this] { atnHomeCameraExecute(); });
    connect(tvwNIF, &QTreeWidget::itemSelectionChanged, this, [this] {
        FPaintErrorShown = false;
        InspectorFollowsSelection();
    });
    connect(tvwNIF, &QTreeWidget::itemDoubleClicked, this, [this] { atnPropertiesExecute(); });
    connect(tvwNIF->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { tvwNIF->header()->resizeSections(QHeaderView::ResizeToContents); });
    edtFile->installEventFilter(this);
    edtNum->installEventFilter(this);
    edtNum->Edit()->installEventFilter(this);
    tvwNIF->installEventFilter(this);
    tvwNIF->viewport()->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The spin box hands the event to its text field directly, past that field's filters.
    const bool textBox = watched == edtFile || watched == edtNum || watched == edtNum->Edit();
    if (textBox && event->type() == QEvent::ShortcutOverride) {
        // A text box would keep Home for its cursor; the camera's shortcut works window-wide.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Home && WithoutKeypad(key->modifiers()) == Qt::NoModifier) {
            event->ignore();
            return true;
        }
    }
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
    FKeyFilter = std::make_unique<TKeyStateFilter>(Keys);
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
    // The reader's log lines would otherwise go to a window that no longer exists.
    LogHandler = nullptr;
    delete glwView;
    glwView = nullptr;
}

// ---- The GL view -------------------------------------------------------------------------

void TForm1::glwViewInit(TglWindow*) {
    RunCommand([this] { FRenderer->Init(); });
}

void TForm1::glwViewResize(TglWindow* sender) {
    RunCommand([this, sender] {
        FRenderer->Resize(sender->ClientWidth(), sender->ClientHeight());
        sender->Invalidate();
    });
}

void TForm1::glwViewDraw(TglWindow*) {
    RunCommand([this] {
        FRenderer->BeginFrame();
        Camera.PollKeys(Keys);
        lblCam->setText(QString::fromStdString(Camera.Label()));
        lblCam->adjustSize();
        try {
            FRenderer->DrawSelection(SelectedObject(), Camera, chkTexture->isChecked(),
                                     SelectedAncestors());
        } catch (...) {
            // The renderer left GL balanced; later paints draw what they can.
            ReportPaintError(ErrorText(std::current_exception()));
        }
    });
}

void TForm1::ReportPaintError(const std::string& text) {
    if (FPaintErrorShown)
        return;
    FPaintErrorShown = true;
    AddLogLine(text);
    // Shown after the paint has finished: a message box inside the paint would run the event
    // loop (and more paints) in the middle of a frame.
    QMetaObject::invokeMethod(
        this, [this, text] { ShowError(text); }, Qt::QueuedConnection);
}

void TForm1::glwViewClick(TglWindow* sender) {
    sender->setFocus(Qt::MouseFocusReason);
}

void TForm1::glwViewMouseMove(TglWindow* sender, Qt::MouseButtons buttons, int x, int y) {
    if (buttons.testFlag(Qt::MiddleButton) && FPanning) {
        Camera.Pan(x - Camera.LastMouseX, y - Camera.LastMouseY, sender->ClientHeight());
        sender->Invalidate();
    }
    Camera.MouseMove(buttons.testFlag(Qt::LeftButton), x, y);
}

void TForm1::glwViewMouseDown(TglWindow*, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                              int y) {
    if (button != Qt::MiddleButton)
        return;
    FPanning = true;
    Camera.LastMouseX = x;
    Camera.LastMouseY = y;
}

void TForm1::glwViewMouseUp(TglWindow* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                            int y) {
    if (button == Qt::MiddleButton)
        FPanning = false;
    if (button == Qt::RightButton) {
        const double ratio = sender->devicePixelRatioF();
        mnuView->popup(sender->mapToGlobal(QPoint(qRound(x / ratio), qRound(y / ratio))));
    }
}

void TForm1::glwViewMouseWheel(TglWindow* sender, double notches) {
    Camera.Wheel(notches);
    sender->Invalidate();
}

void TForm1::CreateViewMenu() {
    mnuView = new QMenu(this);
    atnFrameSelection = new QAction("Frame selection", this);
    atnFrameSelection->setShortcut(QKeySequence(Qt::Key_F));
    // F types an F in the text boxes; it frames while the view or the tree has the focus.
    atnFrameSelection->setShortcutContext(Qt::WidgetShortcut);
    glwView->addAction(atnFrameSelection);
    tvwNIF->addAction(atnFrameSelection);
    connect(atnFrameSelection, &QAction::triggered, this, [this] { atnFrameSelectionExecute(); });
    mnuView->addAction(atnFrameSelection);
    atnResetCamera = new QAction("Reset camera", this);
    atnResetCamera->setShortcut(QKeySequence(Qt::Key_Home)); // shown; atnHomeCamera owns the key
    atnResetCamera->setShortcutContext(Qt::WidgetShortcut);
    connect(atnResetCamera, &QAction::triggered, this, [this] { atnHomeCamera->trigger(); });
    mnuView->addAction(atnResetCamera);
    atnApplyRotations = new QAction("Apply node rotations", this);
    atnApplyRotations->setCheckable(true);
    connect(atnApplyRotations, &QAction::toggled, this, [this] { atnApplyRotationsExecute(); });
    mnuView->addAction(atnApplyRotations);
    mnuView->addSeparator();
    atnSaveImage = new QAction("Save view as image…", this);
    connect(atnSaveImage, &QAction::triggered, this, [this] { atnSaveImageExecute(); });
    mnuView->addAction(atnSaveImage);
    atnTextures = new QAction("Textures…", this);
    connect(atnTextures, &QAction::triggered, this, [this] { atnTexturesExecute(); });
    mnuView->addAction(atnTextures);
    atnProperties = new QAction("Properties…", this);
    connect(atnProperties, &QAction::triggered, this, [this] { atnPropertiesExecute(); });
    mnuView->addAction(atnProperties);
    atnExportGltf = new QAction("Export selection as glTF…", this);
    connect(atnExportGltf, &QAction::triggered, this, [this] { atnExportGltfExecute(); });
    mnuView->addAction(atnExportGltf);
}

void TForm1::atnFrameSelectionExecute() {
    RunCommand([this] { FrameSelection(); });
}

void TForm1::FrameSelection() {
    const std::vector<const TNIFNode*> ancestors = SelectedAncestors();
    const TBounds bounds =
        SelectionBounds(SelectedObject(), atnApplyRotations->isChecked(), ancestors);
    const int height = glwView->ClientHeight();
    Camera.Frame(bounds, height > 0 ? double(glwView->ClientWidth()) / height : 1.0);
    glwView->Invalidate();
}

void TForm1::FrameSelectionOrModel() {
    // Scripts want a picture of any model: with nothing selected the whole model is shown.
    if (SelectedObject() == nullptr && Model && Model->Root() != nullptr)
        SelectTreeItem(tvwNIF->topLevelItem(0));
    FrameSelection();
}

void TForm1::SelectTreeItem(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    const bool autoScroll = tvwNIF->hasAutoScroll();
    tvwNIF->setAutoScroll(false);
    tvwNIF->setCurrentItem(item);
    tvwNIF->setAutoScroll(autoScroll);
}

void TForm1::atnApplyRotationsExecute() {
    FRenderer->ApplyRotations(atnApplyRotations->isChecked());
    glwView->Invalidate();
}

void TForm1::atnSaveImageExecute() {
    const QString fileName = QFileDialog::getSaveFileName(
        this, "Save view as image", QString::fromStdString(BrowseFolder()), "PNG images (*.png)",
        nullptr, QFileDialog::DontUseNativeDialog);
    if (fileName.isEmpty())
        return;
    RunCommand([this, fileName] { SaveViewImage(fileName); });
}

void TForm1::atnTexturesExecute() {
    RunCommand([this] {
        if (!FTexturesWindow)
            FTexturesWindow = new TTexturesWindow(this);
        FTexturesWindow->ShowResults(Model ? ReportTextures(*Model, FTextureFolder)
                                           : std::vector<TTextureResult>{},
                                     FTextureFolder);
        FTexturesWindow->show();
        FTexturesWindow->raise();
    });
}

void TForm1::atnPropertiesExecute() {
    RunCommand([this] {
        if (!FInspector) {
            FInspector = new TInspectorWindow(nullptr, {}, nullptr, this);
            FInspector->setWindowFlag(Qt::Window);
            FInspector->setObjectName("Inspector");
        }
        FInspector->SetModel(Model.get(), Model ? ReportTextures(*Model, FTextureFolder)
                                                : std::vector<TTextureResult>{});
        FInspector->ShowObject(SelectedObject());
        FInspector->show();
        FInspector->raise();
    });
}

void TForm1::InspectorFollowsSelection() {
    if (FInspector && FInspector->isVisible())
        FInspector->ShowObject(SelectedObject());
}

void TForm1::atnExportGltfExecute() {
    if (SelectedObject() == nullptr || !Model) {
        ShowError("Nothing is selected to export");
        return;
    }
    const QString stem = QString::fromStdString(
        std::filesystem::path(FModelPath.empty() ? "model" : FModelPath).stem().string());
    QFileDialog dialog(this, "Export selection as glTF", QString::fromStdString(BrowseFolder()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"glTF binary (*.glb)", "glTF with separate files (*.gltf)"});
    dialog.setDefaultSuffix("glb");
    dialog.selectFile(stem + ".glb");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    RunCommand([this, fileName] { ExportSelection(fileName.toStdString()); });
}

void TForm1::ExportSelection(const std::string& fileName) {
    const std::vector<const TNIFNode*> ancestors = SelectedAncestors();
    const TGltfExportSummary summary =
        ExportGltf(*Model, SelectedObject(), ancestors, FTextureFolder, fileName);
    TLogBatch batch(*this);
    for (const std::string& warning : summary.Warnings)
        AddLogLine("  " + warning);
    AddLogLine("Exported " + fileName + ": " + SummaryLine(summary));
}

void TForm1::SaveViewImage(const QString& fileName) {
    const QImage image = glwView->GrabFrame();
    if (image.isNull() || !image.save(fileName, "PNG"))
        throw Exception("Cannot write file " + fileName.toStdString());
}

void TForm1::Timer1Timer() {
    if (glwView)
        glwView->Invalidate();
}

void TForm1::atnHomeCameraExecute() {
    Camera.Home();
}

void TForm1::chkCullFaceClick() {
    RunCommand([this] {
        glwView->MakeCurrent();
        FRenderer->SetCullFace(chkCullFace->isChecked());
    });
}

void TForm1::chkSmoothShadeClick() {
    RunCommand([this] {
        glwView->MakeCurrent();
        FRenderer->SetSmoothShade(chkSmoothShade->isChecked());
    });
}

void TForm1::chkWireframeClick() {
    RunCommand([this] {
        glwView->MakeCurrent();
        FRenderer->SetWireframe(chkWireframe->isChecked());
    });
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
    RunCommand([this] { LoadModel(edtFile->text().toStdString()); });
    return true;
}

void TForm1::Button2Click() {
    OpenDialog->setDirectory(QString::fromStdString(BrowseFolder()));
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    const QString fileName = OpenDialog->selectedFiles().constFirst();
    edtFile->setText(fileName);
    RunCommand([this, fileName] { LoadModel(fileName.toStdString()); });
}

std::string TForm1::BrowseFolder() const {
    if (!FModelPath.empty()) {
        const std::filesystem::path folder = std::filesystem::path(FModelPath).parent_path();
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(folder, error))
            return folder.string();
    }
    return std::filesystem::path(Template).parent_path().string();
}

void TForm1::ShowFileInCaption(const std::string& path) {
    FModelPath = path;
    const std::string name = std::filesystem::path(path).filename().string();
    setWindowTitle(DisplayText(name) + " - Form1");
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
    // As if chosen with Browse.
    edtFile->setText(fileName);
    RunCommand([this, fileName] { LoadModel(fileName.toStdString()); });
}

void TForm1::tvwNIFClick() {
    if (glwView)
        glwView->Paint();
}

void TForm1::LoadModel(const std::string& text) {
    // Lines written before an error must still reach the pane: the batch ends on every way out.
    TLogBatch batch(*this);
    TLoadHooks hooks;
    hooks.Log = [this](const std::string& line) { AddLogLine(line); };
    hooks.Opened = [this, text](const std::string& path) {
        // The inspector shows objects of the model about to go.
        if (FInspector)
            FInspector->SetModel(nullptr, {});
        ShowFileInCaption(path);
        FTextureFolder = TextureFolder(text);
        // The tree's items refer to the objects about to be destroyed, and stay empty should
        // the read fail.
        ClearTree();
        FPaintErrorShown = false;
    };
    hooks.TreeReady = [this](const TNIFFile& model, const std::vector<TTreeItem>& items) {
        FillTree(items);
        if (FInspector && FInspector->isVisible()) {
            FInspector->SetModel(&model, ReportTextures(model, FTextureFolder));
            FInspector->ShowObject(SelectedObject());
        }
        glwView->MakeCurrent();
        Textures->FreeTextures();
    };
    hooks.Upload = [this](const TNiImage& image, const TDDSImage& texture) {
        Textures->Upload(image, texture);
    };
    LoadModelFile({text, edtNum->Value()}, Model, hooks);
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

// ---- The scene tree ----------------------------------------------------------------------

void TForm1::FillTree(const std::vector<TTreeItem>& items) {
    ClearTree();
    // Items are built detached and inserted at once: a tree attached to its view pays for
    // every insertion.
    std::vector<QTreeWidgetItem*> path; // the item last added at each depth
    QTreeWidgetItem* selected = nullptr;
    QList<QTreeWidgetItem*> topLevel;
    for (const TTreeItem& item : items) {
        path.resize(
            std::clamp<size_t>(static_cast<size_t>(std::max(item.Depth, 0)), 0, path.size()));
        QTreeWidgetItem* node = NewTreeNode(item);
        if (path.empty())
            topLevel.append(node);
        else
            path.back()->addChild(node);
        if (item.Selected)
            selected = node;
        path.push_back(node);
    }
    tvwNIF->setUpdatesEnabled(false);
    tvwNIF->addTopLevelItems(topLevel);
    if (QTreeWidgetItem* first = tvwNIF->topLevelItem(0))
        first->setExpanded(true);
    if (selected) {
        // Selecting an item would scroll to it, and a tree view scrolls by expanding the item's
        // parents; the pre-selected item stays where it is, under collapsed parents.
        const bool autoScroll = tvwNIF->hasAutoScroll();
        tvwNIF->setAutoScroll(false);
        tvwNIF->setCurrentItem(selected);
        tvwNIF->setAutoScroll(autoScroll);
    }
    tvwNIF->setUpdatesEnabled(true);
}

QTreeWidgetItem* TForm1::NewTreeNode(const TTreeItem& item) {
    auto* node = new QTreeWidgetItem(QStringList{DisplayText(item.Label)});
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(item.Object)));
    return node;
}

void TForm1::ClearTree() {
    // QTreeWidgetItem's destructor deletes its children recursively, and taking an item's
    // children walks their whole subtrees: on a chain of nodes tens of thousands deep the one
    // exhausts the call stack and the other takes quadratic time. So the items are taken apart
    // from the bottom, each parent once its children are leaves.
    const QList<QTreeWidgetItem*> roots = tvwNIF->invisibleRootItem()->takeChildren();
    for (QTreeWidgetItem* root : roots) {
        std::vector<std::pair<QTreeWidgetItem*, int>> stack{{root, 0}};
        while (!stack.empty()) {
            auto& [item, next] = stack.back();
            if (next < item->childCount()) {
                QTreeWidgetItem* child = item->child(next++);
                stack.emplace_back(child, 0);
                continue;
            }
            for (QTreeWidgetItem* leaf : item->takeChildren())
                delete leaf;
            stack.pop_back();
        }
        delete root;
    }
}

TNIFNode* TForm1::ItemObject(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    return static_cast<TNIFNode*>(item->data(0, Qt::UserRole).value<void*>());
}

TNIFNode* TForm1::SelectedObject() const {
    const QList<QTreeWidgetItem*> selected = tvwNIF->selectedItems();
    return selected.isEmpty() ? nullptr : ItemObject(selected.constFirst());
}

std::vector<const TNIFNode*> TForm1::SelectedAncestors() const {
    std::vector<const TNIFNode*> ancestors;
    const QList<QTreeWidgetItem*> selected = tvwNIF->selectedItems();
    if (selected.isEmpty())
        return ancestors;
    for (const QTreeWidgetItem* item = selected.constFirst()->parent(); item; item = item->parent())
        ancestors.push_back(ItemObject(item));
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}
