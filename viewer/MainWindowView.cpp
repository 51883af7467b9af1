// The main window's GL view: its events, its context menu and the commands on it, and the
// check boxes that set how it draws.
#include "MainWindow.h"

#include "Application.h"
#include "CameraKeys.h"
#include "Exceptions.h"
#include "GLCurrentContext.h"
#include "GltfExport.h"
#include "glWindow.h"
#include "InspectorWindow.h"
#include "NIFFile.h"
#include "PathText.h"
#include "Placement.h"
#include "PngFile.h"
#include "Renderer.h"
#include "TextureReport.h"
#include "TextureRootsDialog.h"
#include "TexturesWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

void TForm1::glwViewInit(TglWindow*) {
    // The renderer is handed gl::CurrentContextProcAddress to look up its GL functions; like every
    // view handler here, the work runs inside RunCommand.
    RunCommand([this] { FRenderer->Init(gl::CurrentContextProcAddress); });
}

void TForm1::glwViewResize(TglWindow* sender) {
    RunCommand([this, sender] {
        // The renderer's viewport follows the view's client size, and Invalidate asks for a paint
        // at the new size.
        FRenderer->Resize(sender->ClientWidth(), sender->ClientHeight());
        sender->Invalidate();
    });
}

// A heavy selection is drawn in parts, the event loop running between them: the tree, the
// text boxes and the wheel answer while it draws, and the frame is shown once complete.
void TForm1::glwViewDraw(TglWindow* sender) {
    RunCommand([this, sender] {
        // FrameBegins tells a new frame from the continuation of a selection still being drawn;
        // the per-frame setup below runs only when a frame begins.
        const bool begins = sender->FrameBegins();
        if (begins) {
            FRenderer->BeginFrame();
            // When depth follows, the depth range is fitted to the selection's bounds, which stay
            // cached in FSelectionBounds until the selection or the rotation setting changes.
            if (Camera.DepthFollows)
                Camera.FitDepth(CurrentSelectionBounds());
            // The label changes with the camera, and adjustSize widens it so a longer label is not
            // cut short.
            lblCam->setText(QString::fromStdString(Camera.Label()));
            lblCam->adjustSize();
            FRenderer->SetSelectionBox(SelectionBoxToDraw());
            ShowStatus();
        }
        try {
            // The selected object is started with its ancestors, listed from the top of the tree
            // down to the parent, and with the texture setting of this frame.
            if (begins)
                FRenderer->BeginSelection(SelectedObject(), Camera, chkTexture->isChecked(),
                                          SelectedAncestors());
            // Each paint draws parts until PartTimeUp says the slice is spent; a false result
            // means parts remain, and DrawOnLater asks for another paint to go on with them.
            if (!FRenderer->DrawSelectionPart([sender] { return sender->PartTimeUp(); }))
                sender->DrawOnLater();
        } catch (...) {
            // The renderer left GL balanced; later paints draw what they can.
            ReportPaintError(ErrorText(std::current_exception()));
        }
    });
}

void TForm1::ReportPaintError(const std::string& text) {
    // Only the first paint error since the selection last changed is reported: the selection
    // handler clears FPaintErrorShown, so an object that fails on every paint is logged once.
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
    // The click gives the view the focus, so the widget shortcuts added to it, such as F for
    // framing, reach it.
    sender->setFocus(Qt::MouseFocusReason);
}

void TForm1::glwViewMouseMove(TglWindow* sender, Qt::MouseButtons buttons, int x, int y) {
    // Panning needs the middle button held and FPanning, which only a middle-button press on the
    // view sets; the move is measured from the last mouse position.
    if (buttons.testFlag(Qt::MiddleButton) && FPanning) {
        Camera.Pan(x - Camera.LastMouseX, y - Camera.LastMouseY, sender->ClientHeight());
        sender->Invalidate();
    }
    // The turn is saved before MouseMove, so the view is drawn again only when a left-button drag
    // actually turned the camera; a plain hover costs no frame.
    const float turnX = Camera.CamRotX, turnZ = Camera.CamRotZ;
    Camera.MouseMove(buttons.testFlag(Qt::LeftButton), x, y);
    if (Camera.CamRotX != turnX || Camera.CamRotZ != turnZ)
        sender->Invalidate();
}

void TForm1::glwViewMouseDown(TglWindow*, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                              int y) {
    // Only the middle button starts a pan; turning is handled by Camera.MouseMove in the move
    // events.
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
        // The coordinates are divided by the pixel ratio to get the logical position mapToGlobal
        // takes: at ratio 2 a release at (400, 300) opens the menu at (200, 150).
        const double ratio = sender->devicePixelRatioF();
        mnuView->popup(sender->mapToGlobal(QPoint(qRound(x / ratio), qRound(y / ratio))));
    }
}

void TForm1::glwViewMouseWheel(TglWindow* sender, double notches) {
    // In a parallel view the wheel zooms the projection; otherwise the camera moves by the
    // notches.
    if (Orthographic())
        ZoomParallel(notches);
    else
        Camera.Wheel(notches);
    sender->Invalidate();
}

void TForm1::CreateViewMenu() {
    mnuView = new QMenu(this);
    atnFrameSelection = new QAction("Frame selection", this);
    atnFrameSelection->setShortcut(QKeySequence(Qt::Key_F));
    // F types an F in the text boxes; it frames while the view or the tree has the focus.
    atnFrameSelection->setShortcutContext(Qt::WidgetShortcut);
    // glwView and tvwNIF must already exist: the action is added to both so its widget shortcut
    // works wherever either has the focus.
    glwView->addAction(atnFrameSelection);
    tvwNIF->addAction(atnFrameSelection);
    connect(atnFrameSelection, &QAction::triggered, this, [this] { atnFrameSelectionExecute(); });
    mnuView->addAction(atnFrameSelection);
    atnResetCamera = new QAction("Reset camera", this);
    atnResetCamera->setShortcut(QKeySequence(Qt::Key_Home)); // shown; atnHomeCamera owns the key
    atnResetCamera->setShortcutContext(Qt::WidgetShortcut);
    // The menu item triggers atnHomeCamera, so the menu and the Home key share one path for
    // resetting the camera.
    connect(atnResetCamera, &QAction::triggered, this, [this] { atnHomeCamera->trigger(); });
    mnuView->addAction(atnResetCamera);
    atnApplyRotations = new QAction("Apply node rotations", this);
    // This check state is read when framing, computing bounds, drawing and exporting glTF.
    atnApplyRotations->setCheckable(true);
    connect(atnApplyRotations, &QAction::toggled, this, [this] { atnApplyRotationsExecute(); });
    mnuView->addAction(atnApplyRotations);
    atnCacheThumbnails = new QAction("Thumbnails for the file manager", this);
    atnCacheThumbnails->setCheckable(true);
    atnCacheThumbnails->setChecked(true);
    mnuView->addAction(atnCacheThumbnails);
    mnuView->addSeparator();
    atnSaveImage = AddViewMenuCommand("Save view as image…", &TForm1::atnSaveImageExecute);
    atnTextures = AddViewMenuCommand("Textures…", &TForm1::atnTexturesExecute);
    atnTextureRoots = AddViewMenuCommand("Texture folders…", &TForm1::atnTextureRootsExecute);
    atnProperties = AddViewMenuCommand("Properties…", &TForm1::atnPropertiesExecute);
    atnExportGltf = AddViewMenuCommand("Export selection as glTF…", &TForm1::atnExportGltfExecute);
    atnArchiveContents =
        AddViewMenuCommand("Archive contents…", &TForm1::atnArchiveContentsExecute);
    atnArchiveContents->setEnabled(false);
    CreateViewAids();
}

QAction* TForm1::AddViewMenuCommand(const QString& caption, void (TForm1::*execute)()) {
    auto* action = new QAction(caption, this);
    // The member-function pointer is captured by value, so each action calls its own handler on
    // this form.
    connect(action, &QAction::triggered, this, [this, execute] { (this->*execute)(); });
    mnuView->addAction(action);
    return action;
}

void TForm1::atnFrameSelectionExecute() {
    RunCommand([this] { FrameSelection(); });
}

void TForm1::FrameSelection() {
    const int height = glwView->ClientHeight();
    // The vertices themselves: a town's ground lies below the top of its bounds and looks
    // smaller than they do.
    TFrameReach reach =
        Camera.FrameReach(height > 0 ? double(glwView->ClientWidth()) / height : 1.0);
    VisitSelectionPoints(SelectedObject(), atnApplyRotations->isChecked(), SelectedAncestors(),
                         [&reach](const std::array<double, 3>& p) { reach.Add(p); });
    if (Orthographic())
        Camera.FrameParallel(reach);
    else
        Camera.Frame(reach);
    glwView->Invalidate();
}

const TBounds& TForm1::CurrentSelectionBounds() {
    // The bounds are computed on first use and kept; the selection handler and
    // atnApplyRotationsExecute reset them so the next call computes them again.
    if (!FSelectionBounds)
        FSelectionBounds =
            SelectionBounds(SelectedObject(), atnApplyRotations->isChecked(), SelectedAncestors());
    return *FSelectionBounds;
}

void TForm1::InvalidateView() {
    if (glwView)
        glwView->Invalidate();
}

void TForm1::RedrawView() {
    if (!glwView)
        return;
    // Restarting the view and abandoning the renderer's selection drops any half-drawn frame, so
    // the next paint begins afresh with the new settings.
    glwView->Restart();
    if (FRenderer)
        FRenderer->AbandonSelection();
}

void TForm1::FrameSelectionOrModel() {
    // Scripts want a picture of any model: with nothing selected, what nifthumb draws after a
    // load is shown (the whole model when nothing is pre-selected).
    if (SelectedObject() == nullptr)
        SelectTreeItem(FShownAfterLoad);
    FrameSelection();
}

void TForm1::SelectTreeItem(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    // Autoscroll is off while the item becomes current, so its collapsed parents are not expanded;
    // the previous setting is restored afterwards.
    const bool autoScroll = tvwNIF->hasAutoScroll();
    tvwNIF->setAutoScroll(false);
    tvwNIF->setCurrentItem(item);
    tvwNIF->setAutoScroll(autoScroll);
}

void TForm1::atnApplyRotationsExecute() {
    // The rotation flag changes both drawing and bounds, so the cached bounds are dropped and the
    // drawing restarts.
    FRenderer->ApplyRotations(atnApplyRotations->isChecked());
    FSelectionBounds.reset();
    RedrawView();
}

void TForm1::atnSaveImageExecute() {
    // The suggested name is the loaded path's stem, or "view" with no path: a loaded barn.nif
    // suggests barn.png.
    const QString stem = QString::fromStdString(
        std::filesystem::path(Session.Path().Empty() ? "view" : Session.Path().Path())
            .stem()
            .string());
    QFileDialog dialog(this, "Save view as image", QString::fromStdString(BrowseFolder()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("PNG images (*.png)");
    dialog.selectFile(stem + ".png");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // ImageFileName appends .png to a name without an extension, and keeps any other extension as
    // typed.
    const QString fileName = ImageFileName(dialog.selectedFiles().constFirst());
    RunCommand([this, fileName] {
        SaveViewImage(fileName);
        AddLogLine("Saved " + fileName.toStdString());
    });
}

QString TForm1::ImageFileName(const QString& typed) {
    // A name typed without an extension is a PNG image.
    return std::filesystem::path(typed.toStdString()).has_extension() ? typed : typed + ".png";
}

void TForm1::atnTexturesExecute() {
    RunCommand([this] {
        // The Textures window is made once and kept; each later call refreshes its report, which
        // is empty with no model, and brings it forward.
        if (!FTexturesWindow) {
            FTexturesWindow = new TTexturesWindow(this);
            connect(FTexturesWindow->btnTextureRoots, &QPushButton::clicked, this,
                    [this] { atnTextureRootsExecute(); });
        }
        FTexturesWindow->ShowResults(Model ? ReportTextures(*Model, Session.TextureRoots())
                                           : std::vector<TTextureResult>{},
                                     Session.TextureFolder());
        FTexturesWindow->show();
        FTexturesWindow->raise();
    });
}

void TForm1::atnTextureRootsExecute() {
    RunCommand([this] {
        if (!FTextureRootsDialog) {
            FTextureRootsDialog = new TTextureRootsDialog(this);
            // Modal without blocking the caller: OK arrives as a signal.
            FTextureRootsDialog->setModal(true);
            FTextureRootsDialog->OnError = [this](const std::string& text) { ShowError(text); };
            connect(FTextureRootsDialog, &QDialog::accepted, this, [this] {
                RunCommand([this] { ApplyTextureRoots(FTextureRootsDialog->Roots()); });
            });
        }
        // The dialog is reused, and its list is reset from KeptTextureRoots at each opening, so
        // edits left without OK do not carry over.
        FTextureRootsDialog->SetRoots(KeptTextureRoots);
        FTextureRootsDialog->show();
        FTextureRootsDialog->raise();
        FTextureRootsDialog->activateWindow();
    });
}

void TForm1::ApplyTextureRoots(const std::vector<std::string>& roots) {
    // The roots are kept and the settings saved before the model is loaded again.
    RunCommand([this, &roots] {
        KeptTextureRoots = roots;
        SaveSettingsNow();
    });
    // As F5 does: the view, the Textures window and the inspector follow the load.
    ReloadModel();
}

void TForm1::atnPropertiesExecute() {
    RunCommand([this] {
        // The inspector is made once; the Qt::Window flag shows it as a window of its own, not
        // inside the form.
        if (!FInspector) {
            FInspector = new TInspectorWindow(nullptr, {}, nullptr, this);
            FInspector->setWindowFlag(Qt::Window);
            FInspector->setObjectName("Inspector");
        }
        FInspector->SetModel(Model.get(), Model ? ReportTextures(*Model, Session.TextureRoots())
                                                : std::vector<TTextureResult>{});
        FInspector->ShowObject(SelectedObject());
        FInspector->show();
        FInspector->raise();
    });
}

void TForm1::InspectorFollowsSelection() {
    // Only a visible inspector follows the selection; a hidden one is updated when Properties
    // opens it again.
    if (FInspector && FInspector->isVisible())
        FInspector->ShowObject(SelectedObject());
}

void TForm1::atnExportGltfExecute() {
    // Export needs both a selected object and a loaded model; otherwise the user gets an error and
    // no dialog.
    if (SelectedObject() == nullptr || !Model) {
        ShowError("Nothing is selected to export");
        return;
    }
    const QString stem =
        QString::fromStdString(StemOf(Session.Path().Empty() ? "model" : Session.Path().Path()));
    QFileDialog dialog(this, "Export selection as glTF", QString::fromStdString(BrowseFolder()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"glTF binary (*.glb)", "glTF with separate files (*.gltf)"});
    // A name typed without an extension is given .glb.
    dialog.setDefaultSuffix("glb");
    dialog.selectFile(stem + ".glb");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    RunCommand([this, fileName] { ExportSelection(fileName.toStdString()); });
}

void TForm1::ExportSelection(const std::string& fileName) {
    const std::vector<const TNIFNode*> ancestors = SelectedAncestors();
    TGltfExportOptions options;
    options.ApplyRotations = atnApplyRotations->isChecked(); // the asset is what the view shows
    const TGltfExportSummary summary =
        ExportGltf(*Model, SelectedObject(), ancestors, Session.TextureRoots(), fileName, options);
    TLogBatch batch(*this);
    // The warnings go to the log, indented, ahead of the summary line.
    for (const std::string& warning : summary.Warnings)
        AddLogLine("  " + warning);
    AddLogLine("Exported " + fileName + ": " + SummaryLine(summary));
}

void TForm1::SaveViewImage(const QString& fileName) {
    WritePngFile(glwView->GrabFrame(), fileName.toStdString());
}

void TForm1::Timer1Timer() {
    // The keys are polled at every tick; the view is drawn again only when they moved it.
    // A slow frame holds the ticks back: a key held meanwhile moves by the ticks that should
    // have passed, so the camera keeps pace with the user's hand whatever a frame costs.
    const qint64 now = TickClock();
    // The first tick has no earlier tick to measure from, so its elapsed time is 0.
    const qint64 elapsed = FLastTick ? now - *FLastTick : 0;
    FLastTick = now;
    const int interval = std::max(1, Timer1->interval());
    // Elapsed time is rounded to whole intervals and clamped: at 100 ms a 250 ms gap gives (250 +
    // 50) / 100 = 3 steps, a 30 ms gap gives 0, raised to 1.
    const int heldSteps =
        int(std::clamp<qint64>((elapsed + interval / 2) / interval, 1, MaxHeldStepsPerTick));
    const float x = Camera.CamX, y = Camera.CamY, z = Camera.CamZ;
    PollCameraKeys(Camera, Keys, heldSteps);
    // Only a change of position redraws the view; ticks with no key held cost no frame.
    if (Camera.CamX != x || Camera.CamY != y || Camera.CamZ != z)
        InvalidateView();
}

void TForm1::atnHomeCameraExecute() {
    Camera.Home();
    InvalidateView();
}

void TForm1::chkCullFaceClick() {
    RunCommand([this] {
        // Each check box restarts drawing and makes the view's context current before the renderer
        // changes its GL state.
        RedrawView();
        glwView->MakeCurrent();
        FRenderer->SetCullFace(chkCullFace->isChecked());
    });
}

void TForm1::chkSmoothShadeClick() {
    RunCommand([this] {
        RedrawView();
        glwView->MakeCurrent();
        FRenderer->SetSmoothShade(chkSmoothShade->isChecked());
    });
}

void TForm1::chkWireframeClick() {
    RunCommand([this] {
        RedrawView();
        glwView->MakeCurrent();
        FRenderer->SetWireframe(chkWireframe->isChecked());
    });
}
