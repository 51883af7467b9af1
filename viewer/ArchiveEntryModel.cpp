/*
 * Serves an archive's directory to a table view as rows of entry numbers, without copying any
 * entry. SetEntries puts every entry number in FOrder in archive order, and sort reorders FOrder.
 * Each time either changes, ApplyFilter derives FRows from FOrder by the current pattern. data and
 * headerData read the directory through FRows, only for the rows the view asks about. A sort
 * rebuilds FRows, so it moves the view's persistent indexes to the new rows of the same entries.
 */
#include "ArchiveEntryModel.h"

#include "ArchiveExtract.h"
#include "ArchiveListing.h"
#include "DisplayText.h"
#include "EntryIndex.h"
#include "MPKFile.h"

#include <algorithm>
#include <numeric>

// "tex" becomes "*tex*", while "*.dds" and "" come back unchanged; "" leaves FPattern empty, which
// keeps every entry.
std::string EntryFilterPattern(const std::string& text) {
    if (text.empty() || text.find_first_of("*?") != std::string::npos)
        return text;
    return "*" + text + "*";
}

TArchiveEntryModel::TArchiveEntryModel(QObject* parent) : QAbstractTableModel(parent) {}

void TArchiveEntryModel::SetEntries(const TMPKDirectoryEntryList* entries) {
    beginResetModel();
    FEntries = entries;
    // With no entries, FOrder and FRows are empty and no row reads the directory. The order starts
    // as archive order, whatever column was sorted last.
    FOrder.resize(entries ? static_cast<size_t>(entries->Count()) : 0);
    std::iota(FOrder.begin(), FOrder.end(), 0);
    ApplyFilter();
    endResetModel();
}

void TArchiveEntryModel::SetFilter(const std::string& text) {
    std::string pattern = EntryFilterPattern(text);
    // Texts that give the same pattern, such as "a" and "*a*", skip the reset, so the view keeps
    // its selection.
    if (pattern == FPattern)
        return;
    beginResetModel();
    FPattern = std::move(pattern);
    ApplyFilter();
    endResetModel();
}

void TArchiveEntryModel::ApplyFilter() {
    FRows.clear();
    if (FPattern.empty()) {
        FRows = FOrder;
        return;
    }
    // Filtering walks FOrder rather than the directory, so FRows comes out in the sorted order
    // without sorting again.
    for (const int32_t entry : FOrder)
        if (EntryNameMatches(FPattern, FEntries->Items(entry).EntryName))
            FRows.push_back(entry);
}

int TArchiveEntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TArchiveEntryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TArchiveEntryModel::data(const QModelIndex& index, int role) const {
    // A row past the end yields no data rather than reading past FRows.
    if (!index.isValid() || index.row() >= rowCount() || FEntries == nullptr)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == colName || index.column() == colTimeStamp
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const int32_t number = EntryAt(index.row());
    const TMPKDirectoryEntry& entry = FEntries->Items(number);
    switch (index.column()) {
    case colIndex:
        // The "#" column shows the entry's number in the archive, not its row, so it stays with
        // the entry under any sort or filter.
        return number;
    case colName:
        return DisplayText(entry.EntryName);
    case colSize:
        return entry.UncompressedSize;
    case colPackedSize:
        return entry.CompressedSize;
    case colRatio:
        return QString::number(entry.Ratio) + "%";
    case colTimeStamp:
        return QString::fromStdString(FormatTimeStamp(entry.TimeStampSeconds));
    default:
        return {};
    }
}

QVariant TArchiveEntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const captions[ColumnCount] = {"#",      "Name",  "Size",
                                                      "Packed", "Ratio", "Time stamp"};
    return section >= 0 && section < ColumnCount ? QVariant(captions[section]) : QVariant();
}

bool TArchiveEntryModel::LessThan(int column, int32_t a, int32_t b) const {
    const TMPKDirectoryEntry& x = FEntries->Items(a);
    const TMPKDirectoryEntry& y = FEntries->Items(b);
    switch (column) {
    case colSize:
        if (x.UncompressedSize != y.UncompressedSize)
            return x.UncompressedSize < y.UncompressedSize;
        break;
    case colPackedSize:
        if (x.CompressedSize != y.CompressedSize)
            return x.CompressedSize < y.CompressedSize;
        break;
    case colRatio:
        if (x.Ratio != y.Ratio)
            return x.Ratio < y.Ratio;
        break;
    case colTimeStamp:
        if (x.TimeStampSeconds != y.TimeStampSeconds)
            return x.TimeStampSeconds < y.TimeStampSeconds;
        break;
    default:
        break;
    }
    // Ties, and the # column, fall back to entry number. That makes the order total, so std::sort,
    // which is not stable, still gives one result.
    return a < b;
}

void TArchiveEntryModel::sort(int column, Qt::SortOrder order) {
    if (FEntries == nullptr || column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row stay on their entries.
    const QModelIndexList before = persistentIndexList();
    // Each persistent index's entry number is read now, while FRows still holds the old rows;
    // after ApplyFilter the same row numbers name other entries.
    std::vector<int32_t> entriesBefore;
    entriesBefore.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        entriesBefore.push_back(EntryAt(index.row()));

    if (column == colName) {
        // Each name's key once, rather than folding both names' letters at every comparison.
        std::vector<std::string> keys(FOrder.size());
        // keys[i] belongs to entry i, which is the number the comparator receives.
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = EntryNameKey(FEntries->Items(static_cast<int32_t>(i)).EntryName);
        std::sort(FOrder.begin(), FOrder.end(), [&keys](int32_t a, int32_t b) {
            const int order = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
            return order != 0 ? order < 0 : a < b;
        });
    } else {
        std::sort(FOrder.begin(), FOrder.end(),
                  [this, column](int32_t a, int32_t b) { return LessThan(column, a, b); });
    }
    // Descending reverses the whole ascending order, so entries that tie come out in reverse
    // archive order.
    if (order == Qt::DescendingOrder)
        std::reverse(FOrder.begin(), FOrder.end());
    ApplyFilter();

    // Sorting leaves the kept set unchanged, so each entry that had a row gets one again; -1 stays
    // only for entries the filter hides.
    std::vector<int> rowOf(FOrder.size(), -1);
    for (size_t row = 0; row < FRows.size(); ++row)
        rowOf[static_cast<size_t>(FRows[row])] = static_cast<int>(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(createIndex(rowOf[static_cast<size_t>(entriesBefore[static_cast<size_t>(i)])],
                                 before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
