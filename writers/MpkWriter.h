// Builds MPAK archives out of real zlib streams (zlib's own deflate), for tests, benchmarks and
// the sample generator. Damaged variants are made through the options on each entry and on the
// writer, or by editing the bytes at the offsets that Build reports.
//
//   TMpkWriter w;
//   w.Prologue("...");
//   w.AddEntry("town01.nif", bytes, timeStamp);
//   std::string archive = w.Bytes();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One complete zlib stream (2-byte header, deflate data, Adler-32 trailer) holding bytes.
// level is zlib's compression level (-1 for zlib's default, 0 stores).
std::string ZlibCompress(const std::string& bytes, int level = -1);

struct TMpkWriterEntry {
    std::string Name;       // the 256-byte name field; 256 bytes leave no zero byte, more are cut
    std::string Data;       // the entry's bytes before compression
    uint32_t TimeStamp = 0; // seconds since 1970-01-01 00:00
    uint32_t Word260 = 0;   // the record words no reader interprets
    uint32_t Word264 = 0;
    uint32_t Word280 = 0;
    // What the record claims; by default the truth.
    std::optional<int32_t> RecordedUncompressedSize;
    std::optional<int32_t> RecordedCompressedSize;
    std::optional<int32_t> RecordedDataOffset;
    // Damage to the stored stream: keep only its first CutStreamTo bytes, then invert the byte
    // at each of the FlipBytes offsets (counted in the stream, offsets past its end ignored).
    std::optional<size_t> CutStreamTo;
    std::vector<size_t> FlipBytes;
};

// The archive and where its parts begin (file offsets).
struct TMpkImage {
    std::string Bytes;
    size_t DirectoryStart = 0;      // first byte of the directory stream
    size_t DataBase = 0;            // first byte after the directory stream
    std::vector<size_t> EntryStart; // first byte of each entry's stream
};

class TMpkWriter {
  public:
    static constexpr size_t RecordSize = 284;
    static constexpr size_t NameSize = 256;

    std::string Magic = "MPAK";
    std::string Header = std::string(17, '\0'); // bytes 4 to 20, not interpreted by readers
    std::string PrologueText;
    std::string DirectoryTail; // appended to the records before compression (partial records)
    std::vector<TMpkWriterEntry> Entries;
    int Level = -1; // zlib's compression level for every stream

    void Prologue(const std::string& text) { PrologueText = text; }
    // Returns the new entry for further options; the reference lasts until the next AddEntry.
    TMpkWriterEntry& AddEntry(const std::string& name, const std::string& data,
                              uint32_t timeStamp = 0);

    // The 284-byte directory record of entry i, given where its stream starts (relative to the
    // data base) and its stored length.
    std::string Record(size_t i, size_t dataOffset, size_t storedLength) const;

    TMpkImage Build() const;
    std::string Bytes() const { return Build().Bytes; }
    // Writes the archive to a file; raises std::runtime_error "Cannot write file <path>" on
    // failure.
    void SaveToFile(const std::string& path) const;
};

// The bytes of an archive whose one entry holds the given bytes, as most tests want it.
std::string ArchiveOf(const std::string& entryBytes, const std::string& entryName = "model.nif");
