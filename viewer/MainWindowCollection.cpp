// The main window's ways through a collection of models: the next and previous model of the
// current one's folder, reloading, the recent paths, the window-wide shortcuts, and what the
// window keeps between runs.
#include "MainWindow.h"

#include "ViewAids.h"

#include "Application.h"
#include "ArchivePath.h"
#include "DisplayText.h"
#include "Exceptions.h"
#include "Format.h"
#include "ModelFolder.h"
#include "PathBox.h"
#include "Settings.h"
#include "ThumbnailCacheWriter.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <cstdio>
#include <filesystem>
#include <functional>

void TForm1::CreateCollectionCommands() {
    mnuView->addSeparator();
    const auto add = [this](const QString& caption, const QList<QKeySequence>& keys,
                            const std::function<void()>& execute) {
        auto* action = new QAction(caption, this);
        action->setShortcuts(keys);
        // Window-wide, whichever control has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, execute);
        mnuView->addAction(action);
        return action;
    };
    atnNextModel = add("Next model", {QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                       [this] { RunCommand([this] { StepModel(+1); }); });
    atnPreviousModel = add("Previous model", {QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                           [this] { RunCommand([this] { StepModel(-1); }); });
    atnReloadModel = add("Reload model", {QKeySequence(Qt::Key_F5)}, [this] { ReloadModel(); });
    atnBrowse = add("Browse…", {QKeySequence(Qt::CTRL | Qt::Key_O)}, [this] { Button2Click(); });
    atnClose = add("Close window",
                   {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)},
                   [this] { close(); });
}

void TForm1::StepModel(int direction) {
    RunLoad([this, direction](const TLoadHooks& hooks) {
        if (const std::optional<TModelPath> path = Session.Step(direction, hooks))
            edtFile->SetPath(path->Text());
    });
}

void TForm1::ReloadModel() {
    if (Session.Path().Empty())
        return;
    RunCommand([this] { RunLoad([this](const TLoadHooks& hooks) { Session.Reload(hooks); }); });
}

void TForm1::edtFileChosen(const std::string& path) {
    edtFile->SetPath(path);
    // A path loaded before is opened as named: a "%d" in it is part of its name.
    RunCommand([this, path] { LoadModel(TModelPath::Named(path)); });
}

void TForm1::ModelLoaded() {
    // Counted again with the textures the load found.
    FSelectionCounts.reset();
    edtFile->SetList(Recent.Paths());
    CacheShownModel();
}

// A run that keeps no settings writes nothing, the user's thumbnail cache included.
void TForm1::CacheShownModel() {
    if (FSettingsPath.empty() || !atnCacheThumbnails->isChecked() || Session.Path().Empty())
        return;
    const std::string nifthumb = NifthumbFor(QCoreApplication::applicationDirPath().toStdString());
    std::vector<std::string> roots = UserTextureRoots;
    roots.insert(roots.end(), KeptTextureRoots.begin(), KeptTextureRoots.end());
    if (nifthumb.empty() || !StartThumbnailCacheWriter(nifthumb, Session.Path().File(), roots))
        AddLogLine("No thumbnail for the file manager: nifthumb cannot be started");
}

void TForm1::ReadSettings(const TSettingsFile& file) {
    const TSettings settings = file.Read([this](const std::string& line) { AddLogLine(line); });
    if (!settings.Geometry.isEmpty() && !restoreGeometry(settings.Geometry))
        AddLogLine("Settings file " + file.Path() + ": the window's place is not one; ignored");
    Recent.Assign(settings.RecentFiles);
    edtFile->SetList(Recent.Paths());
    LastFolder = settings.LastFolder;
    atnCacheThumbnails->setChecked(settings.CacheThumbnails);
    KeptTextureRoots = settings.TextureRoots;
    FBackground = settings.ViewAids.Background;
    FViewAids->SetState(settings.ViewAids);
    FSettingsPath = file.Path();
}

TSettings TForm1::CurrentSettings() const {
    TSettings settings;
    settings.Geometry = saveGeometry();
    settings.RecentFiles = Recent.Paths();
    settings.LastFolder = Session.Path().Empty() ? LastFolder : BrowseFolder();
    settings.TextureRoots = KeptTextureRoots;
    settings.CacheThumbnails = atnCacheThumbnails->isChecked();
    settings.ViewAids = FViewAids->State(FBackground);
    return settings;
}

void TForm1::WriteSettings(const TSettingsFile& file) const {
    try {
        file.Write(CurrentSettings());
    } catch (const std::exception& error) {
        // The window is gone: the terminal is the only place left to say it.
        std::fprintf(stderr, "nifview: %s\n", error.what());
    }
}

void TForm1::SaveSettingsNow() {
    if (FSettingsPath.empty())
        return;
    try {
        TSettingsFile(FSettingsPath).Write(CurrentSettings());
    } catch (const std::exception& error) {
        AddLogLine("Settings file " + FSettingsPath + " not written: " + error.what());
    }
}
