#include "MPKFile.h"

#include "EntryIndex.h"
#include "FineStepMemoryStream.h"
#include "Format.h"
#include "InflateStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Directory record layout.
constexpr int NameField = 256;
constexpr int TimeStampAt = 256;
constexpr int UncompressedSizeAt = 268;
constexpr int DataOffsetAt = 272;
constexpr int CompressedSizeAt = 276;
constexpr int Reserved264At = 264;
constexpr int Reserved280At = 280;

constexpr double UnixEpochAsDateTime = 25569.0; // 1970-01-01 in days since 1899-12-30
constexpr double SecondsPerDay = 86400.0;

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(ReadU32(p));
}

// "1 GiB", "64 MiB", or the plain byte count for limits lowered to odd values.
std::string SizeText(int64_t bytes) {
    const auto value = static_cast<long long>(bytes);
    if (bytes > 0 && bytes % (int64_t(1) << 30) == 0)
        return Format("%lld GiB", value >> 30);
    if (bytes > 0 && bytes % (int64_t(1) << 20) == 0)
        return Format("%lld MiB", value >> 20);
    return Format("%lld bytes", value);
}

EDecompressionError EntryTooLarge(const TMPKDirectoryEntry& entry, int64_t limit) {
    return EDecompressionError(
        Format("Entry %s is larger than %s", entry.EntryName.c_str(), SizeText(limit).c_str()));
}

// Whole percent saved; halves go to the even neighbour (the default rounding mode).
int32_t RatioOf(int32_t uncompressed, int32_t compressed) {
    if (uncompressed == 0)
        return 0;
    const double ratio =
        std::nearbyint((double(uncompressed) - double(compressed)) * 100.0 / double(uncompressed));
    // Absurd size pairs from a damaged record must not overflow the conversion.
    const double low = std::numeric_limits<int32_t>::min();
    const double high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(ratio, low, high));
}

std::unique_ptr<TMPKDirectoryEntry> EntryFromRecord(const uint8_t* record, int64_t dataBase) {
    auto entry = std::make_unique<TMPKDirectoryEntry>();
    const void* zero = std::memchr(record, 0, NameField);
    const size_t nameLength =
        zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - record) : NameField;
    entry->EntryName.assign(reinterpret_cast<const char*>(record), nameLength);
    entry->TimeStampSeconds = ReadU32(record + TimeStampAt);
    entry->TimeStamp = entry->TimeStampSeconds / SecondsPerDay + UnixEpochAsDateTime;
    entry->Reserved264 = ReadU32(record + Reserved264At);
    entry->UncompressedSize = ReadI32(record + UncompressedSizeAt);
    entry->DataOffset = dataBase + ReadI32(record + DataOffsetAt);
    entry->CompressedSize = ReadI32(record + CompressedSizeAt);
    entry->Reserved280 = ReadU32(record + Reserved280At);
    entry->Ratio = RatioOf(entry->UncompressedSize, entry->CompressedSize);
    return entry;
}

} // namespace

// ---- TMPKDirectoryEntryList

TMPKDirectoryEntry& TMPKDirectoryEntryList::Items(int32_t index) const {
    if (index < 0 || index >= Count())
        throw EListError(index);
    return *FItems[static_cast<size_t>(index)];
}

// ---- TMPKFile

TMPKFile::TMPKFile(const std::string& path, const TMPKLimits& limits) : FLimits(limits) {
    Open(path);
}

TMPKFile::~TMPKFile() {
    Close();
}

void TMPKFile::Open(const std::string& path) {
    Close();
    FileName = path;
    ReadDirectory();
}

void TMPKFile::Close() {
    FFile.reset();
    FIndex.reset();
    Entries.Clear();
    PrologueText.clear();
    Loaded = false;
}

void TMPKFile::ReadDirectory() {
    if (FileName.empty() || Loaded)
        return;
    FFile = std::make_unique<TFileStream>(FileName);
    char magic[4];
    if (FFile->Read(magic, sizeof magic) != int64_t(sizeof magic) ||
        std::memcmp(magic, "MPAK", sizeof magic) != 0)
        throw Exception("Not an MPAK file");
    FFile->SetPosition(PrologueStart);

    TVCLMemoryStream directory;
    {
        TDecompressionStream inflater(*FFile);
        ReadPrologue(inflater);
        inflater.StartNextStream();
        for (;;) {
            const int64_t n = inflater.Read(CopyBuffer, sizeof CopyBuffer);
            if (n == 0)
                break;
            if (directory.Size() + n > FLimits.MaxDirectorySize)
                throw EDecompressionError(Format("Archive directory is larger than %s",
                                                 SizeText(FLimits.MaxDirectorySize).c_str()));
            directory.WriteBuffer(CopyBuffer, n);
        }
    }
    // The inflater put its read-ahead back: the file stands right after the directory stream.
    BuildEntries(directory, FFile->Position());
    Loaded = true;
}

void TMPKFile::ReadPrologue(TDecompressionStream& inflater) {
    const int64_t n = inflater.Read(CopyBuffer, PrologueMax);
    PrologueText.assign(reinterpret_cast<const char*>(CopyBuffer), static_cast<size_t>(n));
    // Only one read is made for the prologue. If its stream goes on, the directory would be
    // sought in the middle of it; fail plainly instead. A prologue of exactly 4096 bytes may
    // still owe its trailer, which this probe consumes (and so finds the stream's end).
    if (n == PrologueMax) {
        uint8_t probe;
        if (inflater.Read(&probe, 1) != 0)
            throw EDecompressionError(
                Format("Archive prologue is longer than %lld bytes", (long long)PrologueMax));
    }
}

void TMPKFile::BuildEntries(TVCLMemoryStream& directory, int64_t dataBase) {
    // A record cut short at the end of the directory holds no complete sizes or offset; it is
    // ignored rather than read as zeros.
    const int64_t count = directory.Size() / RecordSize;
    directory.SetPosition(0);
    uint8_t record[RecordSize];
    for (int64_t i = 0; i < count; ++i) {
        directory.ReadBuffer(record, RecordSize);
        Entries.Add(EntryFromRecord(record, dataBase));
    }
}

const TMPKDirectoryEntry& TMPKFile::EntryFor(int32_t index) const {
    if (index == -1)
        throw Exception("Source stream not found in archive");
    return Entries.Items(index);
}

void TMPKFile::CheckRecordedSize(const TMPKDirectoryEntry& entry) const {
    if (entry.UncompressedSize > FLimits.MaxEntrySize)
        throw EntryTooLarge(entry, FLimits.MaxEntrySize);
}

void TMPKFile::ExtractTo(int32_t index, TStream& destination) {
    const TMPKDirectoryEntry& entry = EntryFor(index);
    CheckRecordedSize(entry);
    // The file stream cannot seek before its start; inflating from wherever it stands instead
    // would return unrelated bytes.
    if (entry.DataOffset < 0)
        throw EDecompressionError(Format("Entry %s has a negative data offset (%lld)",
                                         entry.EntryName.c_str(), (long long)entry.DataOffset));
    FFile->SetPosition(entry.DataOffset);
    TDecompressionStream inflater(*FFile);
    int64_t total = 0;
    for (;;) {
        const int64_t n = inflater.Read(CopyBuffer, sizeof CopyBuffer);
        if (n == 0)
            break;
        total += n;
        if (total > FLimits.MaxEntrySize)
            throw EntryTooLarge(entry, FLimits.MaxEntrySize);
        destination.WriteBuffer(CopyBuffer, n);
    }
}

std::unique_ptr<TMemoryStream> TMPKFile::Extract(int32_t index) {
    int64_t size = 0;
    if (index != -1) {
        const TMPKDirectoryEntry& entry = Entries.Items(index);
        CheckRecordedSize(entry);
        size = std::max<int64_t>(entry.UncompressedSize, 0);
    }
    std::unique_ptr<TMemoryStream> stream;
    if (size < SmallEntryLimit)
        stream = std::make_unique<TVCLMemoryStream>();
    else
        stream = std::make_unique<TMemoryStream>();
    // The recorded size is a claim, not bytes: the stream grows as inflated bytes arrive. An entry
    // that inflates to less still has the recorded size, the bytes it lacks reading as zeros;
    // they take no memory.
    ExtractTo(index, *stream);
    stream->ExtendWithZeros(size);
    stream->SetPosition(0);
    return stream;
}

int32_t TMPKFile::IndexOf(std::string_view name) {
    if (!FIndex)
        FIndex = std::make_unique<TMPKEntryIndex>(Entries);
    return FIndex->Find(name);
}
