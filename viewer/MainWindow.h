// TForm1: the viewer's one window. It holds the controls, owns the model, the GL view, the
// texture list and the camera, and wires them together: the load command, the scene tree, the
// view's callbacks and the controls' handlers.
#pragma once

#include "Camera.h"
#include "KeyState.h"
#include "ModelSession.h"
#include "PathBox.h"
#include "Placement.h"
#include "RecentFiles.h"
#include "TextureRoots.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TArchiveWindow;
class TSettingsFile;
struct TSettings;
class TglWindow;
class TInspectorWindow;
class TTextureRootsDialog;
class TTexturesWindow;
class TNIFFile;
class TNIFNode;
class TSceneRenderer;
class TSpinEdit;
class TTextureManager;
class TViewAids;
struct TTreeItem;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    // The window's client size as designed; anchored controls keep their distance to the
    // edges they are anchored to.
    static constexpr int DesignWidth = 780;
    static constexpr int DesignHeight = 554;
    static constexpr int DesignMargin = 4; // between the controls and the window's edges
    static constexpr int MinimumViewHeight = 160;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, in the order of the window's description.
    QPushButton* Button1 = nullptr;
    TSpinEdit* edtNum = nullptr;
    TPathBox* edtFile = nullptr;
    QLabel* lblCam = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* chkCullFace = nullptr;
    QCheckBox* chkTexture = nullptr;
    QCheckBox* chkSmoothShade = nullptr;
    QCheckBox* chkWireframe = nullptr;
    QTreeWidget* tvwNIF = nullptr;
    QFrame* pnlRender = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // The selection's shapes, triangles, vertices and textures, and the camera.
    QLabel* lblStatus = nullptr;
    QTimer* Timer1 = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QAction* atnHomeCamera = nullptr;
    // The view's context menu.
    QMenu* mnuView = nullptr;
    QAction* atnFrameSelection = nullptr;
    QAction* atnResetCamera = nullptr;
    QAction* atnApplyRotations = nullptr;
    QAction* atnCacheThumbnails = nullptr;
    QAction* atnSaveImage = nullptr;
    QAction* atnExportGltf = nullptr;
    QAction* atnTextures = nullptr;
    QAction* atnTextureRoots = nullptr;
    QAction* atnProperties = nullptr;
    QAction* atnArchiveContents = nullptr;
    // Going through a collection (view menu and window-wide shortcuts).
    QAction* atnNextModel = nullptr;
    QAction* atnPreviousModel = nullptr;
    QAction* atnReloadModel = nullptr;
    QAction* atnBrowse = nullptr;
    QAction* atnClose = nullptr;
    // The view aids' commands (standard views, projection, ...), also in the view menu.
    TViewAids* ViewAids() const { return FViewAids; }

    // Fields.
    TglWindow* glwView = nullptr; // child of pnlRender, destroyed by FormDestroy
    // The model, its path, its texture roots and the recent paths: the window shows them.
    TModelSession Session;
    std::unique_ptr<TNIFFile>& Model = Session.Model;
    TCamera Camera;
    std::unique_ptr<TTextureManager> Textures; // holds the texture list
    TKeyState Keys;

    // How an error that ends a command reaches the user: a message box with the error's text
    // unless replaced (the tests record the text instead).
    std::function<void(const std::string& text)> ShowError;
    // Milliseconds on a clock that only moves forward; the timer's tick measures the time
    // between ticks by it. The tests replace it to set the pace themselves.
    std::function<qint64()> TickClock;

    // The built-in template of Button1 (also the path box's initial text).
    std::string Template;
    // The --textures roots, and those kept in the settings and edited in "Texture folders…".
    std::vector<std::string>& UserTextureRoots = Session.UserTextureRoots;
    std::vector<std::string>& KeptTextureRoots = Session.KeptTextureRoots;

    // The load command (the steps are in the definition): text as typed, its "%d" filled from
    // the number box. Errors propagate to the caller; the handlers report them.
    void LoadModel(const std::string& text);
    void LoadModel(const TModelPath& path);
    // Lines reach the log pane at once, or at the end of the load that wrote them.
    void AddLogLine(const std::string& text);
    void FillTree(const std::vector<TTreeItem>& items);
    void ClearTree();
    // The object behind the tree's selected item, or nullptr when nothing is selected.
    TNIFNode* SelectedObject() const;
    // The objects of the selected item's parents, the top-level item's first.
    std::vector<const TNIFNode*> SelectedAncestors() const;
    static TNIFNode* ItemObject(const QTreeWidgetItem* item);

    // Handlers. Each catches at its edge and reports through ShowError.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void glwViewInit(TglWindow* sender);
    void glwViewResize(TglWindow* sender);
    void glwViewDraw(TglWindow* sender);
    void glwViewClick(TglWindow* sender);
    void glwViewMouseMove(TglWindow* sender, Qt::MouseButtons buttons, int x, int y);
    void glwViewMouseDown(TglWindow* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                          int x, int y);
    void glwViewMouseUp(TglWindow* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                        int x, int y);
    void glwViewMouseWheel(TglWindow* sender, double notches);
    void atnFrameSelectionExecute();
    void atnApplyRotationsExecute();
    void atnSaveImageExecute();
    // The camera keeps its turn and moves so that the selection fills the view.
    void FrameSelection();
    // For screenshots: frames the selection, or selects the root first when nothing is selected.
    void FrameSelectionOrModel();
    // Selects without opening the item's parents.
    void SelectTreeItem(QTreeWidgetItem* item);
    void SaveViewImage(const QString& fileName);
    // The file a name typed into the save dialog stands for: ".png" added without an extension.
    static QString ImageFileName(const QString& typed);
    void atnExportGltfExecute();
    void atnTexturesExecute();
    // Opens "Texture folders…" (made on first use) on the kept roots; accepting it applies them.
    void atnTextureRootsExecute();
    // Keeps the roots, writes the settings at once (when this run keeps any) and loads the
    // current model again, the camera kept, so that its textures are looked up anew.
    void ApplyTextureRoots(const std::vector<std::string>& roots);
    // Opens the inspector (also a double click on a tree item); it follows the selection.
    void atnPropertiesExecute();
    void InspectorFollowsSelection();
    // The archive window (made on first use) lists the archive the model came from; it follows
    // the loads, and Browse opens it for an archive of more than one entry.
    void atnArchiveContentsExecute();
    TArchiveWindow* ArchiveWindow();
    void ShowArchiveContents(const std::string& archive);
    void OpenArchiveEntry(const TModelPath& path);
    void ArchiveFollowsModel(const TModelPath& path);
    void ShowBrowsedArchive(const std::string& fileName);
    // The selected item's subtree as a glTF asset (.glb or .gltf by the name); the summary and
    // the warnings go to the log.
    void ExportSelection(const std::string& fileName);
    void Timer1Timer();
    void atnHomeCameraExecute();
    void chkCullFaceClick();
    void chkSmoothShadeClick();
    void chkWireframeClick();
    void Button1Click();
    void edtNumChange();
    // Returns whether the key was consumed (Enter runs the load and goes no further).
    bool edtFileKeyPress(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Button2Click();
    void tvwNIFClick();
    // A file dropped on the window loads as if chosen with Browse.
    void LoadDroppedFile(const QString& fileName);
    // Where Browse opens: the current model's folder, else the samples folder.
    std::string BrowseFolder() const;

    // The paths loaded successfully, most recent first (the path box's list), and where Browse
    // opens while no model is loaded; both kept between runs.
    TRecentFiles& Recent = Session.Recent;
    std::string LastFolder;
    // Loads the next (+1) or previous (-1) model of the current model's collection (see
    // ListModelCollection), skipping with a log line each that fails; the camera stays.
    void StepModel(int direction);
    // Loads the current model again; the camera stays.
    void ReloadModel();
    // The recent path chosen from the path box's list (its bytes).
    void edtFileChosen(const std::string& path);
    // What the window keeps between runs: read before it is shown, written when it has closed.
    // The file read is also written whenever the texture roots change, so that they outlive a
    // crash; a run that reads no settings writes none.
    void ReadSettings(const TSettingsFile& file);
    void WriteSettings(const TSettingsFile& file) const;

    // Runs a command and reports any error it ends with; returns whether it ran to its end.
    bool RunCommand(const std::function<void()>& command);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    struct TAnchoredControl {
        QWidget* Control;
        QRect Design;
        bool Right;  // keeps its distance to the right edge by growing
        bool Bottom; // keeps its distance to the bottom edge by growing
        bool Top;    // keeps its distance to the top edge; without it, moves with the bottom
    };

    void CreateControls();
    // Every control inside the window; the view keeps MinimumViewHeight.
    void SetMinimumSize();
    void CreateButtons();
    void CreateCheckBoxes();
    void CreatePanes();
    void CreateNonVisual();
    void SetTabOrder();
    void NameControls();
    void CreateViewMenu();
    // The view aids (TViewAids) in the view menu, wired to the camera and the renderer.
    void CreateViewAids();
    void ApplyViewAids();
    void ChooseBackground();
    bool Orthographic() const;
    std::optional<TBounds> SelectionBoxToDraw();
    void ZoomParallel(double notches);
    void CreateStatusBar(const QRect& place);
    // The status bar's text for the current selection and camera (the counts kept per
    // selection until the model or the selection changes).
    void ShowStatus();
    QString StatusText();
    // A plain command at the end of the view menu; execute runs when it is chosen.
    QAction* AddViewMenuCommand(const QString& caption, void (TForm1::*execute)());
    void ConnectHandlers();
    void Anchor(QWidget* control, bool right, bool bottom, bool top = true);
    void ReportPaintError(const std::string& text);
    // The selection's bounds, worked out once per selection, model and rotation setting.
    const TBounds& CurrentSelectionBounds();
    // Asks for a paint of the view; nothing is drawn until something changed. The camera moved:
    // a frame in progress is shown first.
    void InvalidateView();
    // What the view draws changed (selection, model, how it is drawn): a frame in progress is
    // given up, and a new one asked for.
    void RedrawView();
    void ShowFileInCaption();
    // Runs a load through the session with the window's hooks; then the window shows its end.
    void RunLoad(const std::function<void(const TLoadHooks& hooks)>& load);
    TLoadHooks WindowHooks();
    // An open Textures window lists the current model's images (none without withModel).
    void RefreshTexturesWindow(bool withModel);
    void CreateCollectionCommands();
    TSettings CurrentSettings() const;
    // Writes the settings to the file read at start, if any; a failure goes to the log.
    void SaveSettingsNow();
    // A load ran to its end: its path joins the recent list.
    void ModelLoaded();
    void CacheShownModel();
    static QTreeWidgetItem* NewTreeNode(const TTreeItem& item);
    void FlushLog();

    // Holds the log's lines back until the outermost batch ends.
    class TLogBatch {
      public:
        explicit TLogBatch(TForm1& form);
        ~TLogBatch();
        TLogBatch(const TLogBatch&) = delete;
        TLogBatch& operator=(const TLogBatch&) = delete;

      private:
        TForm1& Form;
    };
    static constexpr int LogBatchLines = 20000;
    static constexpr int LinesPerLogBlock = 64;
    static constexpr int MaxExpandDepth = 1000; // levels "*" opens in the tree at once

    // Key steps after a stall of the event loop (2 s of ticks at most).
    static constexpr int MaxHeldStepsPerTick = 20;

    std::unique_ptr<TSceneRenderer> FRenderer;
    TViewAids* FViewAids = nullptr;
    std::string FBackground; // "#rrggbb" chosen, or empty for the view's own
    std::unique_ptr<TKeyStateFilter> FKeyFilter;
    std::vector<TAnchoredControl> FAnchors;
    bool FShown = false;
    bool FDestroyed = false;
    // A paint error is shown once, not at every tick, until the model or the selection changes.
    bool FPaintErrorShown = false;
    QTreeWidgetItem* FShownAfterLoad = nullptr;         // the tree's item of ItemShownAfterLoad
    TInspectorWindow* FInspector = nullptr;             // made on first use, owned by the form
    TTexturesWindow* FTexturesWindow = nullptr;         // likewise
    TArchiveWindow* FArchiveWindow = nullptr;           // likewise
    TTextureRootsDialog* FTextureRootsDialog = nullptr; // likewise
    std::string FSettingsPath;       // the settings file read at start; "" when none is kept
    std::optional<qint64> FLastTick; // by TickClock
    bool FPanning = false;           // a middle-button drag started on the view
    std::optional<TBounds> FSelectionBounds; // of the current selection, once worked out
    struct TCountedSelection;
    std::shared_ptr<TCountedSelection> FSelectionCounts; // likewise
    std::string FPendingLog;                             // UTF-8
    int FPendingLogLines = 0;
    int FLogBatches = 0;
};
