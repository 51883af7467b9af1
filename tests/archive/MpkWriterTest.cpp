// The archive writer checked with zlib directly, independent of the reader it feeds.
#include "MpkWriter.h"
#include "ArchiveTestUtil.h"

#include <zlib.h>

namespace {

struct Inflated {
    std::string Data;
    // Consumed counts input bytes used by inflate, and Ended is set only when zlib reached the
    // stream's end marker.
    size_t Consumed = 0;
    bool Ended = false;
};

// Inflates the zlib stream that begins at offset, all input at once.
Inflated InflateAt(const std::string& bytes, size_t offset) {
    Inflated result;
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    // zlib takes non-const input pointers but does not write through them.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offset));
    z.avail_in = static_cast<uInt>(bytes.size() - offset);
    char out[4096];
    int status = Z_OK;
    // Loops while inflate returns Z_OK. It stops at Z_STREAM_END, or at an error such as
    // Z_BUF_ERROR when the input runs out before the end.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        status = inflate(&z, Z_NO_FLUSH);
        result.Data.append(out, sizeof out - z.avail_out);
    }
    result.Ended = status == Z_STREAM_END;
    // Bytes left in avail_in were not part of the stream, so the difference is the stream's
    // length.
    result.Consumed = bytes.size() - offset - z.avail_in;
    inflateEnd(&z);
    return result;
}

uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Little-endian: bytes 04 03 02 01 give 0x01020304.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

TEST(MpkWriter, LaysOutMagicHeaderAndBackToBackStreams) {
    TMpkWriter writer;
    writer.Header = std::string(17, '\x5A');
    writer.Prologue("the prologue");
    writer.AddEntry("first.nif", PatternBytes(3000), 0x01020304).Word264 = 0xCAFEF00D;
    // A 300-byte name is written truncated to the 256-byte name field.
    writer.AddEntry(std::string(300, 'L'), "second", 7).Word280 = 0xDEADBEEF;
    writer.Entries[1].Word260 = 0x12345678;
    const TMpkImage image = writer.Build();
    const std::string& b = image.Bytes;

    EXPECT_EQ(b.substr(0, 4), "MPAK");
    EXPECT_EQ(b.substr(4, 17), std::string(17, '\x5A'));

    const Inflated prologue = InflateAt(b, 21);
    EXPECT_TRUE(prologue.Ended);
    EXPECT_EQ(prologue.Data, "the prologue");
    // The prologue stream starts at byte 21, after the magic and header, and must end exactly
    // where the directory begins.
    EXPECT_EQ(21 + prologue.Consumed, image.DirectoryStart);

    const Inflated directory = InflateAt(b, image.DirectoryStart);
    EXPECT_TRUE(directory.Ended);
    EXPECT_EQ(image.DirectoryStart + directory.Consumed, image.DataBase);
    // Each directory record is 284 bytes: a 256-byte name followed by seven little-endian words.
    ASSERT_EQ(directory.Data.size(), 2 * 284u);
    ASSERT_EQ(image.EntryStart.size(), 2u);
    EXPECT_EQ(image.EntryStart[0], image.DataBase);

    const std::string& d = directory.Data;
    const std::string names[] = {"first.nif", std::string(256, 'L')};
    const std::string data[] = {PatternBytes(3000), "second"};
    for (size_t i = 0; i < 2; ++i) {
        const size_t r = 284 * i;
        const std::string field = d.substr(r, 256);
        EXPECT_EQ(field.substr(0, field.find('\0')), names[i]);
        const Inflated entry = InflateAt(b, image.EntryStart[i]);
        EXPECT_TRUE(entry.Ended);
        EXPECT_EQ(entry.Data, data[i]);
        // Record word layout: 268 holds the uncompressed size, 272 the offset relative to DataBase
        // and 276 the stored stream length. 256 holds the timestamp, and 260, 264 and 280 hold the
        // free words.
        EXPECT_EQ(U32(d, r + 268), data[i].size());
        EXPECT_EQ(U32(d, r + 272), image.EntryStart[i] - image.DataBase);
        EXPECT_EQ(U32(d, r + 276), entry.Consumed);
        const size_t next = i + 1 < 2 ? image.EntryStart[i + 1] : b.size();
        // Each entry stream ends where the next one starts, and the last one ends at the end of
        // the file.
        EXPECT_EQ(image.EntryStart[i] + entry.Consumed, next);
    }
    EXPECT_EQ(U32(d, 256), 0x01020304u);
    EXPECT_EQ(U32(d, 264), 0xCAFEF00Du);
    EXPECT_EQ(U32(d, 284 + 256), 7u);
    EXPECT_EQ(U32(d, 284 + 260), 0x12345678u);
    EXPECT_EQ(U32(d, 284 + 280), 0xDEADBEEFu);
}

TEST(MpkWriter, RecordsClaimedSizesAndDamagesStreams) {
    TMpkWriter writer;
    writer.Magic = "MPAC";
    writer.DirectoryTail = "xyz";
    TMpkWriterEntry& entry = writer.AddEntry("e", PatternBytes(5000));
    // A negative claim is written as its two's complement word.
    entry.RecordedUncompressedSize = -7;
    entry.RecordedCompressedSize = 99;
    entry.RecordedDataOffset = 123456;
    entry.CutStreamTo = 40;
    entry.FlipBytes = {3, 1000}; // 1000 lies past the cut and is ignored
    const TMpkImage image = writer.Build();

    EXPECT_EQ(image.Bytes.substr(0, 4), "MPAC");
    const std::string d = InflateAt(image.Bytes, image.DirectoryStart).Data;
    // DirectoryTail follows the records inside the same inflated directory.
    ASSERT_EQ(d.size(), 284u + 3);
    EXPECT_EQ(d.substr(284), "xyz");
    EXPECT_EQ(U32(d, 268), uint32_t(-7));
    EXPECT_EQ(U32(d, 272), 123456u);
    EXPECT_EQ(U32(d, 276), 99u);

    const std::string full = ZlibCompress(PatternBytes(5000));
    const std::string stored = image.Bytes.substr(image.EntryStart[0]);
    // CutStreamTo keeps exactly 40 stored bytes.
    ASSERT_EQ(stored.size(), 40u);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(stored[i] == full[i], i != 3) << i;
    EXPECT_EQ(static_cast<unsigned char>(stored[3]),
              static_cast<unsigned char>(~static_cast<unsigned char>(full[3])));
}

TEST(MpkWriter, CompressesIntoOneCompleteZlibStream) {
    for (const std::string& data : {std::string(), std::string("a"), RandomBytes(100000)}) {
        const std::string stream = ZlibCompress(data, 9);
        const Inflated back = InflateAt(stream, 0);
        EXPECT_TRUE(back.Ended);
        // Consumed equal to the stream's size shows that no bytes follow the zlib stream.
        EXPECT_EQ(back.Consumed, stream.size());
        EXPECT_EQ(back.Data, data);
    }
}
