// Reader for MPAK archives (.npk, .mpk): the magic "MPAK", 17 header bytes, then a prologue,
// a directory and every entry as separate zlib streams, found end to end by inflating.
#pragma once

#include "Exceptions.h"
#include "Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDecompressionStream;
class TMPKEntryIndex;
class TVCLMemoryStream;

// One 284-byte directory record, decoded.
class TMPKDirectoryEntry {
  public:
    uint32_t Reserved280 = 0; // record offset 280, not interpreted
    int32_t Ratio = 0;        // whole percent saved by compression, halves to even
    int32_t UncompressedSize = 0;
    int64_t DataOffset = 0;   // absolute: the record's data offset plus the data base
    uint32_t Reserved264 = 0; // record offset 264, not interpreted
    int32_t CompressedSize = 0;
    std::string EntryName;
    double TimeStamp = 0;          // days since 1899-12-30 00:00
    uint32_t TimeStampSeconds = 0; // the record's own value: seconds since 1970-01-01 00:00
};

// Owns its entries.
class TMPKDirectoryEntryList {
  public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count()-1.
    TMPKDirectoryEntry& Items(int32_t index) const;
    void Add(std::unique_ptr<TMPKDirectoryEntry> entry) { FItems.push_back(std::move(entry)); }
    void Clear() { FItems.clear(); }

  private:
    std::vector<std::unique_ptr<TMPKDirectoryEntry>> FItems;
};

// Bounds that keep a damaged or hostile archive from making us allocate without limit.
struct TMPKLimits {
    int64_t MaxEntrySize = int64_t(1) << 30;      // recorded or inflated, per entry
    int64_t MaxDirectorySize = int64_t(64) << 20; // inflated directory bytes
};

class TMPKFile {
  public:
    static constexpr int64_t RecordSize = 284;
    static constexpr int64_t PrologueStart = 21;
    static constexpr int64_t PrologueMax = 4096;
    // Entries from this size on are extracted into an ordinary memory stream.
    static constexpr int64_t SmallEntryLimit = 0x80000;

    // Opens the archive and reads its directory; a failure propagates (nothing stays open).
    explicit TMPKFile(const std::string& path, const TMPKLimits& limits = {});
    ~TMPKFile();
    TMPKFile(const TMPKFile&) = delete;
    TMPKFile& operator=(const TMPKFile&) = delete;

    void Open(const std::string& path);
    void Close();
    // Does nothing when FileName is empty or the directory is already read.
    void ReadDirectory();
    // Inflates entry index into destination at its current position. Index -1 is
    // "Source stream not found in archive".
    void ExtractTo(int32_t index, TStream& destination);
    // A new stream holding entry index, positioned at 0; the caller owns it.
    std::unique_ptr<TMemoryStream> Extract(int32_t index);
    // The first entry whose name equals name, ASCII letter case and '/' against '\\' aside;
    // -1 when none does. The index behind it is built on the first call.
    int32_t IndexOf(std::string_view name);

    bool Loaded = false;
    std::string FileName;
    std::string PrologueText; // exactly as inflated, zero bytes included
    TMPKDirectoryEntryList Entries;

  private:
    void ReadPrologue(TDecompressionStream& inflater);
    void BuildEntries(TVCLMemoryStream& directory, int64_t dataBase);
    const TMPKDirectoryEntry& EntryFor(int32_t index) const;
    void CheckRecordedSize(const TMPKDirectoryEntry& entry) const;

    std::unique_ptr<TFileStream> FFile;
    std::unique_ptr<TMPKEntryIndex> FIndex;
    TMPKLimits FLimits;
    uint8_t CopyBuffer[4096];
};
