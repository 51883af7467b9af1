/*
 * Lays out an MPAK archive in this order: the magic, the fixed header bytes, a zlib stream of the
 * prologue text, one zlib stream of all directory records, then each entry's own stream back to
 * back. Build compresses every entry first, because each record needs its stream's offset and
 * stored length. It applies each entry's damage options before measuring, so by default the
 * records describe the stream as actually stored. The offsets Build returns let callers patch the
 * bytes further.
 */
#include "MpkWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Little-endian over four bytes that out already holds.
void PutU32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string StoredStream(const TMpkWriterEntry& entry, int level) {
    std::string stream = ZlibCompress(entry.Data, level);
    // Cutting comes before flipping, so a flip offset at or past the cut is skipped. A cut at or
    // beyond the stream length changes nothing.
    if (entry.CutStreamTo && *entry.CutStreamTo < stream.size())
        stream.resize(*entry.CutStreamTo);
    for (size_t at : entry.FlipBytes)
        if (at < stream.size())
            stream[at] = static_cast<char>(~static_cast<unsigned char>(stream[at]));
    return stream;
}

} // namespace

std::string ZlibCompress(const std::string& bytes, int level) {
    // compressBound sizes out for the worst case; compress2 then sets length to the bytes it used,
    // and the string is cut to that.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                                 reinterpret_cast<const Bytef*>(bytes.data()),
                                 static_cast<uLong>(bytes.size()), level);
    if (result != Z_OK)
        throw std::runtime_error("zlib compress failed (" + std::to_string(result) + ")");
    out.resize(length);
    return out;
}

TMpkWriterEntry& TMpkWriter::AddEntry(const std::string& name, const std::string& data,
                                      uint32_t timeStamp) {
    TMpkWriterEntry entry;
    entry.Name = name;
    entry.Data = data;
    entry.TimeStamp = timeStamp;
    Entries.push_back(std::move(entry));
    return Entries.back();
}

std::string TMpkWriter::Record(size_t i, size_t dataOffset, size_t storedLength) const {
    const TMpkWriterEntry& entry = Entries.at(i);
    // Zero-filled, so a short name ends in zero bytes and a 256-byte name has none. Field offsets:
    // name 0-255, time stamp 256, words at 260 and 264, uncompressed size 268, data offset 272,
    // stored size 276, word 280.
    std::string record(RecordSize, '\0');
    std::copy_n(entry.Name.begin(), std::min(entry.Name.size(), NameSize), record.begin());
    PutU32(record, 256, entry.TimeStamp);
    PutU32(record, 260, entry.Word260);
    PutU32(record, 264, entry.Word264);
    PutU32(record, 268,
           static_cast<uint32_t>(
               entry.RecordedUncompressedSize.value_or(static_cast<int32_t>(entry.Data.size()))));
    PutU32(
        record, 272,
        static_cast<uint32_t>(entry.RecordedDataOffset.value_or(static_cast<int32_t>(dataOffset))));
    PutU32(record, 276,
           static_cast<uint32_t>(
               entry.RecordedCompressedSize.value_or(static_cast<int32_t>(storedLength))));
    PutU32(record, 280, entry.Word280);
    return record;
}

TMpkImage TMpkWriter::Build() const {
    std::vector<std::string> streams;
    std::string directory;
    size_t dataOffset = 0;
    // Offsets count from the data base: stored streams of 30 and 50 bytes get offsets 0 and 30.
    for (size_t i = 0; i < Entries.size(); ++i) {
        streams.push_back(StoredStream(Entries[i], Level));
        directory += Record(i, dataOffset, streams.back().size());
        dataOffset += streams.back().size();
    }
    // The tail is compressed in the same directory stream, after the last full record.
    directory += DirectoryTail;

    TMpkImage image;
    image.Bytes = Magic + Header + ZlibCompress(PrologueText, Level);
    image.DirectoryStart = image.Bytes.size();
    image.Bytes += ZlibCompress(directory, Level);
    image.DataBase = image.Bytes.size();
    for (const std::string& stream : streams) {
        image.EntryStart.push_back(image.Bytes.size());
        image.Bytes += stream;
    }
    return image;
}

void TMpkWriter::SaveToFile(const std::string& path) const {
    const std::string bytes = Bytes();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("Cannot write file " + path);
    // A short write and a failing fclose both raise the same error.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("Cannot write file " + path);
}

std::string ArchiveOf(const std::string& entryBytes, const std::string& entryName) {
    TMpkWriter writer;
    writer.AddEntry(entryName, entryBytes);
    return writer.Bytes();
}
