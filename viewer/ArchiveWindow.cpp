/*
 * A modeless window that lists one archive's entries through TArchiveEntryModel and hands what the
 * user asks for to its owner's callbacks. ShowArchive opens the archive and points the model at
 * its directory; the filter box, the header's sort and the selection then work on the model's
 * rows. Opening an entry turns its row into a TModelPath for OnOpenEntry. Extract… picks a folder,
 * writes entries and logs the result through OnLog. Errors in these commands go through Report to
 * OnError rather than out of the handler.
 */
#include "ArchiveWindow.h"

#include "Application.h"
#include "ArchiveEntryModel.h"
#include "ArchiveExtract.h"
#include "ArchivePath.h"
#include "DisplayText.h"
#include "Format.h"
#include "MPKFile.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

const char* const FilterHelp = "Shows the entries whose names hold this text; with * (any run) or "
                               "? (any one character) the whole name must match. Letter case and "
                               "/ against \\ do not count.";

const char* const ExtractHelp =
    "Writes the selected entries, or every entry listed when none is selected, under a folder";

} // namespace

TArchiveWindow::TArchiveWindow(QWidget* parent) : QDialog(parent) {
    // Modeless: the window stays open while the main window is used.
    setModal(false);
    setWindowTitle("Archive contents");
    resize(760, 480);
    CreateControls();
}

TArchiveWindow::~TArchiveWindow() = default;

void TArchiveWindow::CreateControls() {
    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName("edtFilter");
    edtFilter->setPlaceholderText("Filter (* and ? allowed)");
    edtFilter->setToolTip(FilterHelp);
    edtFilter->setClearButtonEnabled(true);
    connect(edtFilter, &QLineEdit::textChanged, this, [this] { edtFilterChange(); });

    Entries = new TArchiveEntryModel(this);
    lvwEntries = new QTableView(this);
    lvwEntries->setObjectName("lvwEntries");
    lvwEntries->setModel(Entries);
    lvwEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwEntries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwEntries->setWordWrap(false);
    lvwEntries->setShowGrid(false);
    lvwEntries->setSortingEnabled(true);
    // The model is still empty here, so this only sets the header's sort indicator, which
    // ShowArchive reads to sort each new archive.
    lvwEntries->sortByColumn(TArchiveEntryModel::colIndex, Qt::AscendingOrder);
    // Every row is one line: no row is measured, so 100,000 rows lay out at once. The columns
    // get fixed widths for the same reason (fitting them to their contents reads every row).
    lvwEntries->verticalHeader()->hide();
    lvwEntries->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font's height plus four pixels; with a 16-pixel font each row is 20 pixels
    // high.
    lvwEntries->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    const int digit = fontMetrics().horizontalAdvance('0');
    // Widths are counted in digit widths; with a 7-pixel '0' the time stamp column is 140 pixels.
    // The stretch set below takes over the name column's width.
    const int widths[TArchiveEntryModel::ColumnCount] = {8 * digit,  40 * digit, 11 * digit,
                                                         11 * digit, 7 * digit,  20 * digit};
    for (int column = 0; column < TArchiveEntryModel::ColumnCount; ++column)
        lvwEntries->setColumnWidth(column, widths[column]);
    lvwEntries->horizontalHeader()->setSectionResizeMode(TArchiveEntryModel::colName,
                                                         QHeaderView::Stretch);
    // Enter and a double click both arrive as activation.
    connect(lvwEntries, &QTableView::activated, this,
            [this](const QModelIndex& index) { lvwEntriesActivated(index.row()); });

    lblCount = new QLabel(this);
    lblCount->setObjectName("lblCount");
    btnExtract = new QPushButton("Extract…", this);
    btnExtract->setObjectName("btnExtract");
    btnExtract->setToolTip(ExtractHelp);
    // Enter in the table opens an entry; a dialog would also press its default button.
    btnExtract->setAutoDefault(false);
    connect(btnExtract, &QPushButton::clicked, this, [this] { btnExtractClick(); });

    ExtractDialog = new QFileDialog(this, "Extract to folder");
    ExtractDialog->setObjectName("ExtractDialog");
    ExtractDialog->setOption(QFileDialog::DontUseNativeDialog);
    ExtractDialog->setFileMode(QFileDialog::Directory);
    ExtractDialog->setOption(QFileDialog::ShowDirsOnly);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblCount, 1);
    bottom->addWidget(btnExtract);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtFilter);
    layout->addWidget(lvwEntries, 1);
    layout->addLayout(bottom);
    // Tab moves from the filter into the table and on to Extract….
    setTabOrder(edtFilter, lvwEntries);
    setTabOrder(lvwEntries, btnExtract);
}

void TArchiveWindow::ShowArchive(const std::string& path) {
    auto archive = std::make_unique<TMPKFile>(path);
    // The model is pointed at the new directory before FArchive drops the old archive, so the
    // model never holds entries already freed. If TMPKFile throws, nothing here has changed yet.
    Entries->SetEntries(&archive->Entries);
    FArchive = std::move(archive);
    FPath = path;
    // The order chosen last applies to the new list too.
    Entries->sort(lvwEntries->horizontalHeader()->sortIndicatorSection(),
                  lvwEntries->horizontalHeader()->sortIndicatorOrder());
    setWindowTitle("Archive contents - " +
                   DisplayText(std::filesystem::path(path).filename().string()));
    ShowCount();
}

void TArchiveWindow::Clear() {
    // The model lets go of the entries before the archive that owns them is freed.
    Entries->SetEntries(nullptr);
    FArchive.reset();
    FPath.clear();
    setWindowTitle("Archive contents");
    ShowCount();
}

int32_t TArchiveWindow::EntryCount() const {
    return FArchive ? FArchive->Entries.Count() : 0;
}

void TArchiveWindow::ShowCount() {
    // The label sets the rows the filter keeps against all entries, as in "12 of 3400 entries".
    lblCount->setText(QString("%1 of %2 entries").arg(Entries->rowCount()).arg(EntryCount()));
}

void TArchiveWindow::edtFilterChange() {
    Entries->SetFilter(edtFilter->text().toStdString());
    ShowCount();
}

TModelPath TArchiveWindow::EntryPath(int32_t entry) {
    const std::string& name = FArchive->Entries.Items(entry).EntryName;
    // A name that another entry shares but for letter case, or one that reads as a number, would
    // lead elsewhere: then the entry is opened by its number.
    const bool byName = !name.empty() && FindArchiveEntry(*FArchive, name) == entry;
    return TModelPath::ArchiveEntry(FPath, entry, name, byName);
}

void TArchiveWindow::lvwEntriesActivated(int row) {
    Report([this, row] {
        // The row is checked against the current rows before EntryAt, which does no bounds check.
        // Without an archive or OnOpenEntry, nothing happens.
        if (FArchive && row >= 0 && row < Entries->rowCount() && OnOpenEntry)
            OnOpenEntry(EntryPath(Entries->EntryAt(row)));
    });
}

std::vector<int32_t> TArchiveWindow::EntriesToExtract() const {
    std::vector<int32_t> entries;
    // selectedRows gives one index per fully selected row, so with row selection each row's entry
    // is listed once.
    for (const QModelIndex& index : lvwEntries->selectionModel()->selectedRows())
        entries.push_back(Entries->EntryAt(index.row()));
    // With nothing selected, this takes every row the filter keeps, not every entry of the
    // archive.
    if (entries.empty())
        entries = Entries->Rows();
    // Archive order: of two names alike but for letter case, the first in the archive is kept.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void TArchiveWindow::btnExtractClick() {
    if (!FArchive)
        return;
    const std::vector<int32_t> entries = EntriesToExtract();
    // The dialog starts in the archive's own folder on each use.
    ExtractDialog->setDirectory(
        QString::fromStdString(std::filesystem::path(FPath).parent_path().string()));
    if (ExtractDialog->exec() != QDialog::Accepted || ExtractDialog->selectedFiles().isEmpty())
        return;
    const std::string folder = ExtractDialog->selectedFiles().constFirst().toStdString();
    // The captures by reference stay valid because Report runs the command before it returns.
    Report([this, &entries, &folder] { ExtractEntriesTo(entries, folder); });
}

void TArchiveWindow::ExtractEntriesTo(const std::vector<int32_t>& entries,
                                      const std::string& folder) {
    std::vector<std::string> lines;
    TExtractOptions options;
    // Each refused entry adds one line, with control bytes escaped, ahead of the summary line.
    options.Refused = [&lines](const std::string& name, const std::string& reason) {
        lines.push_back("Refused " + EscapeControlBytes(name) + ": " + EscapeControlBytes(reason));
    };
    const int refused = ExtractEntries(*FArchive, entries, folder, options);
    // The count extracted is the entries not refused: 10 entries with 2 refused give "Extracted 8
    // of 10 entries".
    lines.push_back(Format("Extracted %d of %zu entries of %s to %s",
                           static_cast<int>(entries.size()) - refused, entries.size(),
                           EscapeControlBytes(FPath).c_str(), EscapeControlBytes(folder).c_str()));
    if (OnLog)
        OnLog(lines);
}

void TArchiveWindow::Report(const std::function<void()>& command) {
    try {
        // Any exception ends only this command. Its text goes to OnError, or is dropped when
        // OnError is unset, so nothing escapes to Qt's event loop.
        command();
    } catch (...) {
        if (OnError)
            OnError(ErrorText(std::current_exception()));
    }
}
