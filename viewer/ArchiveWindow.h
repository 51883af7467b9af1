// The "Archive contents…" window: every entry of an archive with its name, sizes, ratio and time
// stamp, a filter box, sorting by any column, opening an entry (double click or Enter) and
// extracting entries to a folder. It knows nothing of the main window: what it asks for goes out
// through its callbacks.
#pragma once

#include "ModelPath.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TArchiveEntryModel;
class TMPKFile;

class TArchiveWindow : public QDialog {
    Q_OBJECT
  public:
    explicit TArchiveWindow(QWidget* parent = nullptr);
    ~TArchiveWindow() override;

    // Reads the archive's directory and lists it, the filter kept. Raises the archive's errors;
    // the window then lists what it listed before.
    void ShowArchive(const std::string& path);
    // Lets the archive go and lists nothing.
    void Clear();
    // The archive listed, as given to ShowArchive; "" when none.
    const std::string& ArchivePath() const { return FPath; }
    int32_t EntryCount() const;

    // The path that opens entry: "ARCHIVE/NAME" when the name leads back to this entry, else
    // "ARCHIVE/#N" (a name that an earlier entry shares but for letter case, or one that reads
    // as "#N").
    TModelPath EntryPath(int32_t entry);
    // The entries Extract… writes: those selected, else every entry listed, in archive order.
    std::vector<int32_t> EntriesToExtract() const;
    // Writes the entries under folder through the extraction's safety rules and reports the
    // result through OnLog.
    void ExtractEntriesTo(const std::vector<int32_t>& entries, const std::string& folder);

    // Asked to open a model: the path that names the entry.
    std::function<void(const TModelPath& path)> OnOpenEntry;
    // Lines for the log: the refused entries and a summary.
    std::function<void(const std::vector<std::string>& lines)> OnLog;
    // An error that ended a command.
    std::function<void(const std::string& text)> OnError;

    QLineEdit* edtFilter = nullptr;
    QTableView* lvwEntries = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* btnExtract = nullptr;
    QFileDialog* ExtractDialog = nullptr; // chooses the folder Extract… writes to
    TArchiveEntryModel* Entries = nullptr;

  private:
    void CreateControls();
    void edtFilterChange();
    void lvwEntriesActivated(int row);
    void btnExtractClick();
    void ShowCount();
    void Report(const std::function<void()>& command);

    std::unique_ptr<TMPKFile> FArchive;
    std::string FPath;
};
