// The archive window's table: one row per directory entry that the filter keeps, in the order of
// the column last sorted by. An archive can hold 100,000 entries, so the rows are a vector of
// entry numbers over the directory itself: a keystroke in the filter costs one match per name,
// and the view asks only for the rows it shows.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

class TMPKDirectoryEntryList;

// The pattern the filter box's text stands for: with '*' or '?' the text must match the whole
// name; without, it may match any part of it (so typing "house" finds "meshes/house.nif").
std::string EntryFilterPattern(const std::string& text);

class TArchiveEntryModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum TColumn { colIndex, colName, colSize, colPackedSize, colRatio, colTimeStamp, ColumnCount };

    explicit TArchiveEntryModel(QObject* parent = nullptr);

    // Lists entries (not owned; nullptr lists nothing), in archive order, with the filter kept.
    void SetEntries(const TMPKDirectoryEntryList* entries);
    // Keeps the entries whose names match the filter text (see EntryFilterPattern); "" keeps all.
    void SetFilter(const std::string& text);
    // The entry number shown in row.
    int32_t EntryAt(int row) const { return FRows[static_cast<size_t>(row)]; }
    // The entry numbers of every row, in row order.
    const std::vector<int32_t>& Rows() const { return FRows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Names sort by ASCII letter case and '/' against '\' aside; ties keep archive order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    void ApplyFilter();
    bool LessThan(int column, int32_t a, int32_t b) const;

    const TMPKDirectoryEntryList* FEntries = nullptr;
    std::vector<int32_t> FOrder; // every entry, sorted
    std::vector<int32_t> FRows;  // those of FOrder that the filter keeps
    std::string FPattern;        // "" keeps every entry
};
