// The main window's side of the archive window: when it opens, what it follows, and where its
// requests go (an entry to the load command, extraction's lines to the log).
#include "MainWindow.h"

#include "ArchivePath.h"
#include "ArchiveWindow.h"
#include "DisplayText.h"
#include "Exceptions.h"
#include "ModelPath.h"
#include "MPKMagic.h"

#include <QAction>
#include <QLineEdit>

#include <filesystem>

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

} // namespace

void TForm1::atnArchiveContentsExecute() {
    RunCommand([this] { ShowArchiveContents(Session.Path().File()); });
}

TArchiveWindow* TForm1::ArchiveWindow() {
    if (!FArchiveWindow) {
        FArchiveWindow = new TArchiveWindow(this);
        FArchiveWindow->setWindowFlag(Qt::Window);
        FArchiveWindow->setObjectName("ArchiveWindow");
        FArchiveWindow->OnOpenEntry = [this](const TModelPath& path) { OpenArchiveEntry(path); };
        FArchiveWindow->OnLog = [this](const std::vector<std::string>& lines) {
            TLogBatch batch(*this);
            for (const std::string& line : lines)
                AddLogLine(line);
        };
        FArchiveWindow->OnError = [this](const std::string& text) { ShowError(text); };
    }
    return FArchiveWindow;
}

void TForm1::ShowArchiveContents(const std::string& archive) {
    TArchiveWindow* window = ArchiveWindow();
    if (!SameFile(window->ArchivePath(), archive))
        window->ShowArchive(archive);
    window->show();
    window->raise();
    window->activateWindow();
}

void TForm1::OpenArchiveEntry(const TModelPath& path) {
    // As if the path had been typed.
    edtFile->SetPath(path.Text());
    RunCommand([this, path] { LoadModel(path); });
}

void TForm1::ArchiveFollowsModel(const TModelPath& path) {
    const std::string& file = path.File();
    const bool archive = path.IsArchive();
    atnArchiveContents->setEnabled(archive);
    if (!FArchiveWindow || !FArchiveWindow->isVisible() ||
        SameFile(FArchiveWindow->ArchivePath(), file))
        return;
    if (archive) {
        try {
            FArchiveWindow->ShowArchive(file);
            if (FArchiveWindow->EntryCount() > 1)
                return;
        } catch (const Exception&) {
            // The load goes on and meets the same error; the window only lets the old list go.
        }
    }
    FArchiveWindow->Clear();
    FArchiveWindow->hide();
}

void TForm1::ShowBrowsedArchive(const std::string& fileName) {
    // Only when the load got as far as opening the archive: else its error has been shown.
    const TModelPath& path = Session.Path();
    if (path.Path() != fileName || path.InArchive() || !path.IsArchive())
        return;
    RunCommand([this, fileName] {
        TArchiveWindow* window = ArchiveWindow();
        if (!SameFile(window->ArchivePath(), fileName))
            window->ShowArchive(fileName);
        if (window->EntryCount() > 1)
            ShowArchiveContents(fileName);
    });
}
