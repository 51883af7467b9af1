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

namespace {

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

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
    if (FModelPath.empty())
        return;
    const TModelCollection collection = ListModelCollection(FModelPath);
    const std::vector<size_t> order = StepOrder(collection, direction);
    TLogBatch batch(*this);
    if (order.empty()) {
        AddLogLine("No other model beside " + FModelPath);
        return;
    }
    for (const size_t index : order) {
        const std::string& path = collection.Paths[index];
        FCaptionPosition = Format(" (%zu/%zu)", index + 1, collection.Paths.size());
        try {
            LoadModel(path);
            FCaptionPosition.clear();
            edtFile->setText(DisplayText(path));
            return;
        } catch (...) {
            FCaptionPosition.clear();
            AddLogLine("Skipped " + path + ": " + ErrorText(std::current_exception()));
        }
    }
    const std::string folder = std::filesystem::path(FModelPath).parent_path().string();
    throw Exception("No other model in " + (folder.empty() ? "." : folder) + " could be loaded");
}

void TForm1::ReloadModel() {
    if (FModelPath.empty())
        return;
    // The caption keeps the position a step gave it.
    FCaptionPosition = FCaptionPositionShown;
    const std::string path = FModelPath;
    RunCommand([this, path] { LoadModel(path); });
    FCaptionPosition.clear();
}

void TForm1::edtFileChosen(const QString& path) {
    edtFile->setText(path);
    RunCommand([this, path] { LoadModel(path.toStdString()); });
}

void TForm1::ModelLoaded() {
    // Counted again with the textures the load found.
    FSelectionCounts.reset();
    Recent.Add(AbsolutePath(FModelPath));
    edtFile->SetList(Recent.Paths());
    CacheShownModel();
}

// A run that keeps no settings writes nothing, the user's thumbnail cache included.
void TForm1::CacheShownModel() {
    if (FSettingsPath.empty() || !atnCacheThumbnails->isChecked())
        return;
    const std::string nifthumb = NifthumbFor(QCoreApplication::applicationDirPath().toStdString());
    std::vector<std::string> roots = UserTextureRoots;
    roots.insert(roots.end(), KeptTextureRoots.begin(), KeptTextureRoots.end());
    if (nifthumb.empty() || !StartThumbnailCacheWriter(nifthumb, ModelFilePath(FModelPath), roots))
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
    settings.LastFolder = FModelPath.empty() ? LastFolder : BrowseFolder();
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
