/*
 * Tests the memory and file streams against concrete byte counts and positions. The TMemoryStream
 * cases cover reads, seeks and resizes, lent reads that copy only when every byte is held, a zero
 * tail that reads as zeros without storage, and blocks moving between heap and mapping. The
 * TFileStream cases run operation lists against TReferenceStream, a string model of the same
 * rules, and compare position and size after each step. Further tests pin buffer lending and a
 * size fixed at opening, and the last one checks exception messages.
 */
#include "Stream.h"
#include "Exceptions.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

TEST(MemoryStream, WriteReadSeekAndSize) {
    TMemoryStream stream;
    const char text[] = "abcdef";
    EXPECT_EQ(stream.Write(text, 6), 6);
    EXPECT_EQ(stream.Size(), 6);
    EXPECT_EQ(stream.Position(), 6);
    // Two back from the end of 6 bytes is 4, which leaves 'ef' for the 8-byte read, so it returns
    // only 2.
    EXPECT_EQ(stream.Seek(-2, TSeekOrigin::End), 4);
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 8), 2);
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(stream.Read(out, 8), 0);
    // The default growth is in 8 KiB steps.
    EXPECT_EQ(stream.Capacity(), 8192);
}

// Lent reads move the same position that writes, seeks and size changes use, and a write that
// moves the block (growth past the capacity) leaves nothing lent from the old one.
TEST(MemoryStream, LentReadsFollowWritesSeeksAndResizes) {
    TMemoryStream stream;
    stream.Write("abcdefgh", 8);
    char out[4] = {};
    // The write left the position at 8, the end, so even a 1-byte lend fails.
    EXPECT_FALSE(stream.ReadLent(out, 1)) << "nothing lies behind the end";
    stream.SetPosition(0);
    ASSERT_TRUE(stream.ReadLent(out, 3));
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(stream.Write("XY", 2), 2); // at 3, where the lent reads ended
    // The write replaced 'de' with 'XY' and moved to 5, so this lend starts at 'f'.
    ASSERT_TRUE(stream.ReadLent(out, 2));
    EXPECT_EQ(std::string(out, 2), "fg");
    EXPECT_EQ(stream.Seek(-3, TSeekOrigin::Current), 4);
    ASSERT_TRUE(stream.ReadLent(out, 4));
    EXPECT_EQ(std::string(out, 4), "Yfgh");
    EXPECT_FALSE(stream.ReadLent(out, 1));

    const std::string big(3 * 8192, 'z'); // grows the block, which may move it
    // Written at the end (8), so the bytes before stay; reading from 2 afterwards shows they moved
    // with the block.
    stream.Write(big.data(), static_cast<int64_t>(big.size()));
    stream.SetPosition(2);
    ASSERT_TRUE(stream.ReadLent(out, 4));
    EXPECT_EQ(std::string(out, 4), "cXYf");
    stream.SetSize(4); // the position (6) goes back to the new end
    EXPECT_EQ(stream.Position(), 4);
    EXPECT_FALSE(stream.ReadLent(out, 1));
    stream.SetPosition(1);
    EXPECT_FALSE(stream.ReadLent(out, 4)) << "only 3 bytes are left";
    // The refused lend left the position at 1, so this 3-byte lend still starts at 'b'.
    ASSERT_TRUE(stream.ReadLent(out, 3));
    EXPECT_EQ(std::string(out, 3), "bcX");
    stream.Clear();
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_FALSE(stream.ReadLent(out, 1));
}

TEST(MemoryStream, ReadOutsideTheDataDeliversNothing) {
    TMemoryStream stream;
    stream.Write("xy", 2);
    char out[4];
    // Whether this seek is taken or refused, a read must deliver nothing, as must one from 10,
    // past the 2 stored bytes.
    stream.Seek(-5, TSeekOrigin::Beginning);
    EXPECT_EQ(stream.Read(out, 4), 0);
    stream.Seek(10, TSeekOrigin::Beginning);
    EXPECT_EQ(stream.Read(out, 4), 0);
}

TEST(MemoryStream, GapsAndGrownSizeReadAsZeros) {
    TMemoryStream stream;
    stream.Seek(4, TSeekOrigin::Beginning);
    // Writing at 4 on an empty stream leaves 0 to 3 as a gap, and SetSize(8) adds 5 to 7; all of
    // them must read as zeros.
    stream.Write("z", 1);
    stream.SetSize(8);
    uint8_t out[8];
    stream.Seek(0, TSeekOrigin::Beginning);
    ASSERT_EQ(stream.Read(out, 8), 8);
    const uint8_t expected[8] = {0, 0, 0, 0, 'z', 0, 0, 0};
    EXPECT_EQ(0, memcmp(out, expected, 8));
}

// A zero tail reads like stored zeros but takes no memory until something stores it: a write
// into it or a SetSize.
TEST(MemoryStream, ZeroTailReadsAsZerosUntilStored) {
    // ReadBuffer raises on any shortfall, so a tail that does not read back in full fails loudly
    // here.
    const auto all = [](TMemoryStream& stream) {
        std::string bytes(static_cast<size_t>(stream.Size()), 'x');
        stream.SetPosition(0);
        stream.ReadBuffer(bytes.data(), stream.Size());
        return bytes;
    };
    const std::string zeros(1 << 20, '\0');
    struct {
        const char* Name;
        void (*Then)(TMemoryStream&);
        std::string Bytes;
        // The bytes held in memory after the step; KnownZerosFrom must equal this while it is
        // below the size, and be -1 once every byte is stored.
        int64_t Stored;
    } const cases[] = {
        {"as extended", [](TMemoryStream&) {}, "abc" + zeros.substr(3), 3},
        {"write inside",
         [](TMemoryStream& s) {
             s.SetPosition(8);
             // Writing at 8, inside the zero tail, stores bytes 0 to 8, so Stored becomes 9 while
             // the rest stays unstored.
             s.Write("Z", 1);
         },
         std::string("abc\0\0\0\0\0Z", 9) + zeros.substr(9), 9},
        {"write past",
         [](TMemoryStream& s) {
             // Two past the end of the 1 MiB stream, the write makes 2^20 + 3 bytes, all stored,
             // so no zero tail remains.
             s.Seek(2, TSeekOrigin::End);
             s.Write("Z", 1);
         },
         "abc" + zeros.substr(3) + std::string(2, '\0') + "Z", (1 << 20) + 3},
        {"shrunk", [](TMemoryStream& s) { s.SetSize(6); }, std::string("abc\0\0\0", 6), 6},
        {"smaller extension", [](TMemoryStream& s) { s.ExtendWithZeros(10); },
         "abc" + zeros.substr(3), 3},
    };
    for (const auto& c : cases) {
        TMemoryStream stream;
        stream.Write("abc", 3);
        // The size becomes 1 MiB with only "abc" stored, which the capacity staying under 1 MiB
        // shows.
        stream.ExtendWithZeros(1 << 20);
        EXPECT_LT(stream.Capacity(), 1 << 20) << c.Name;
        c.Then(stream);
        EXPECT_EQ(all(stream), c.Bytes) << c.Name;
        EXPECT_EQ(stream.Stored(), c.Stored) << c.Name;
        EXPECT_EQ(stream.KnownZerosFrom(), c.Stored < stream.Size() ? c.Stored : -1) << c.Name;
    }
}

// Large blocks are mappings of their own, small ones come from the heap: the bytes survive every
// change of kind and size.
TEST(MemoryStream, KeepsItsBytesAcrossSmallAndLargeBlocks) {
    std::string data(12 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
    TMemoryStream stream;
    // 192 writes of 64 KiB build the 12 MiB stream.
    for (size_t at = 0; at < data.size(); at += 65536)
        stream.WriteBuffer(data.data() + at, 65536);
    const auto holds = [&](size_t size) {
        return stream.Size() == static_cast<int64_t>(size) &&
               std::memcmp(stream.Memory(), data.data(), size) == 0;
    };
    EXPECT_TRUE(holds(data.size()));
    stream.SetSize(5 << 20); // still large
    EXPECT_TRUE(holds(5 << 20));
    stream.SetSize(100000); // small again
    EXPECT_TRUE(holds(100000));
    stream.SetPosition(100000);
    // Writing from 100000 on grows the small block back to 12 MiB, a large one again.
    stream.WriteBuffer(data.data() + 100000, static_cast<int64_t>(data.size()) - 100000);
    EXPECT_TRUE(holds(data.size()));
    stream.Clear();
    EXPECT_EQ(stream.Memory(), nullptr);
}

TEST(MemoryStream, ZeroTailIsNotLent) {
    TMemoryStream stream;
    stream.Write("ab", 2);
    stream.ExtendWithZeros(100);
    stream.SetPosition(0);
    char out[4] = {1, 1, 1, 1};
    EXPECT_FALSE(stream.ReadLent(out, 4)) << "only the stored bytes are lent";
    ASSERT_TRUE(stream.ReadLent(out, 2));
    // After the 2 lent bytes the position is 2; a plain read copies 4 zeros from the tail and ends
    // at 6.
    EXPECT_EQ(stream.Read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), std::string(4, '\0'));
    EXPECT_EQ(stream.Position(), 6);
}

TEST(MemoryStream, ReadBufferShortfallRaisesStreamReadError) {
    TMemoryStream stream;
    stream.Write("abc", 3);
    stream.Seek(0, TSeekOrigin::Beginning);
    char out[4];
    try {
        // Only 3 bytes lie after position 0, so asking for 4 must raise EReadError.
        stream.ReadBuffer(out, 4);
        FAIL() << "no error raised";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(FileStream, ReadsAFileAndReportsItsSize) {
    const auto path = std::filesystem::temp_directory_path() / "nifview_stream_test.bin";
    std::ofstream(path, std::ios::binary) << "hello";
    TFileStream stream(path.string());
    EXPECT_EQ(stream.Size(), 5);
    char out[8];
    EXPECT_EQ(stream.Read(out, 8), 5);
    // A write to this file stream returns 0: nothing is written.
    EXPECT_EQ(stream.Write("x", 1), 0);
    std::filesystem::remove(path);
}

TEST(FileStream, MissingFileOrFolderRaisesCannotOpenFile) {
    // A path inside a missing folder and a path that is a folder must both raise EFOpenError
    // naming the path.
    for (const std::string& path : {std::string("/nonexistent/nifview/file.nif"),
                                    std::filesystem::temp_directory_path().string()}) {
        try {
            TFileStream stream(path);
            FAIL() << "opened " << path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
}

// ---- The file stream's buffer, against what a stream over the same bytes must do

namespace {

// The cases are written in terms of the buffer length, so they hit buffer edges whatever its
// value.
constexpr int64_t B = TFileStream::BufferSize;
constexpr int64_t N = 3 * B + 123; // a file of several buffers that ends inside one

// Bytes whose value tells their offset, with no period that divides the buffer size.
std::string PatternBytes(int64_t size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    for (int64_t i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

struct TStreamOp {
    // Lent and SkipLent succeed or fail as a whole; the model moves only when they succeed.
    enum { Read, Seek, Lent, SkipLent } Kind;
    int64_t Value; // the count of a read, the offset of a seek
    TSeekOrigin Origin = TSeekOrigin::Beginning;
};
TStreamOp ReadOf(int64_t count) {
    return {TStreamOp::Read, count};
}
// ReadLent: all count bytes or nothing.
TStreamOp LentOf(int64_t count) {
    return {TStreamOp::Lent, count};
}
// SkipLent: all count bytes or nothing.
TStreamOp SkipLentBy(int64_t count) {
    return {TStreamOp::SkipLent, count};
}
TStreamOp SeekTo(int64_t offset) {
    return {TStreamOp::Seek, offset, TSeekOrigin::Beginning};
}
TStreamOp SeekBy(int64_t offset) {
    return {TStreamOp::Seek, offset, TSeekOrigin::Current};
}
TStreamOp SeekFromEnd(int64_t offset) {
    return {TStreamOp::Seek, offset, TSeekOrigin::End};
}

// The stream rules, over a string: a read delivers what lies between the position and the end;
// a seek to a place before the start (or beyond any number) leaves the position.
struct TReferenceStream {
    const std::string& Bytes;
    int64_t Position = 0;

    int64_t Size() const { return static_cast<int64_t>(Bytes.size()); }
    std::string Read(int64_t count) {
        // n is what lies between the position and the end, at least 0 and at most count; from N -
        // 3 a read of 10 gives 3.
        const int64_t n = std::clamp<int64_t>(Size() - Position, 0, count);
        // substr is skipped at n = 0 because the position may lie past the end, where substr would
        // throw.
        const std::string part = n > 0 ? Bytes.substr(static_cast<size_t>(Position), n) : "";
        Position += n;
        return part;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) {
        const int64_t base = origin == TSeekOrigin::Beginning ? 0
                             : origin == TSeekOrigin::Current ? Position
                                                              : Size();
        int64_t target = 0;
        // An overflowing sum is refused like a negative one: from 2^40, SeekBy(INT64_MAX) leaves
        // the position at 2^40.
        if (!__builtin_add_overflow(base, offset, &target) && target >= 0)
            Position = target;
        return Position;
    }
};

struct TFileStreamCase {
    const char* Name;
    std::vector<TStreamOp> Ops;
};

class FileStreamBuffer : public testing::TestWithParam<TFileStreamCase> {};

} // namespace

TEST_P(FileStreamBuffer, BehavesLikeTheBytesItReads) {
    const std::string bytes = PatternBytes(N);
    const TTempFolder folder("stream");
    TFileStream stream(folder.Write("pattern", bytes));
    TReferenceStream reference{bytes};
    int step = 0;
    for (const TStreamOp& op : GetParam().Ops) {
        SCOPED_TRACE("operation " + std::to_string(step++));
        if (op.Kind == TStreamOp::Read) {
            std::string out(static_cast<size_t>(op.Value), '\0');
            const int64_t n = stream.Read(out.data(), op.Value);
            const std::string expected = reference.Read(op.Value);
            ASSERT_EQ(n, static_cast<int64_t>(expected.size()));
            // Only the bytes reported are compared; the model says nothing about the rest of out.
            EXPECT_TRUE(out.compare(0, expected.size(), expected) == 0) << "wrong bytes";
        } else if (op.Kind == TStreamOp::Lent) {
            std::string out(static_cast<size_t>(op.Value), '\0');
            // A refused lend is allowed, since lending depends on what the buffer holds; only a
            // success must give the right bytes and move the model.
            if (stream.ReadLent(out.data(), op.Value)) {
                EXPECT_TRUE(out == reference.Read(op.Value)) << "wrong bytes";
            }
        } else if (op.Kind == TStreamOp::SkipLent) {
            // The model moves only when SkipLent reports success, so a refused skip must leave the
            // stream's position where it was.
            if (stream.SkipLent(op.Value))
                reference.Seek(op.Value, TSeekOrigin::Current);
        } else {
            EXPECT_EQ(stream.Seek(op.Value, op.Origin), reference.Seek(op.Value, op.Origin));
        }
        // After every operation the position must match the model and the size must stay N,
        // whatever was buffered.
        EXPECT_EQ(stream.Position(), reference.Position);
        EXPECT_EQ(stream.Size(), N);
    }
}

// Each list aims at a buffer edge: reads that straddle or exceed a buffer, seeks inside and
// outside the buffered range, positions past the end or before the start, and lends and skips
// around the buffer's end.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileStreamBuffer,
    testing::Values(
        TFileStreamCase{"ReadStraddlesTheBufferEnd", {SeekTo(B - 3), ReadOf(10), ReadOf(4)}},
        TFileStreamCase{"SmallReadsThenOneAcrossTwoBuffers", {ReadOf(1), ReadOf(7), ReadOf(B + 9)}},
        TFileStreamCase{"LargeReadAfterBufferedBytes", {ReadOf(10), ReadOf(2 * B), ReadOf(5)}},
        TFileStreamCase{"SeekBackIntoTheBuffer", {ReadOf(100), SeekBy(-50), ReadOf(20)}},
        TFileStreamCase{"SeekBackBeforeTheBuffer",
                        {SeekTo(B + 10), ReadOf(5), SeekTo(3), ReadOf(5), SeekBy(B), ReadOf(3)}},
        TFileStreamCase{"SeekPastTheBufferAndBack",
                        {ReadOf(5), SeekTo(2 * B + 1), ReadOf(8), SeekBy(-2 * B), ReadOf(8)}},
        TFileStreamCase{"SeekAfterALargeRead", {ReadOf(3 * B), SeekBy(-7), ReadOf(20)}},
        TFileStreamCase{"LargeReadIsShortAtTheEnd", {SeekFromEnd(-100), ReadOf(2 * B), ReadOf(1)}},
        TFileStreamCase{"SmallReadIsShortAtTheEnd", {SeekFromEnd(-3), ReadOf(10), ReadOf(10)}},
        TFileStreamCase{"ReadAtTheEnd", {SeekFromEnd(0), ReadOf(1), ReadOf(B)}},
        TFileStreamCase{"ReadPastTheEnd",
                        {SeekFromEnd(10), ReadOf(4), ReadOf(2 * B), SeekBy(-12), ReadOf(4)}},
        TFileStreamCase{"SeekBeforeTheStartLeavesThePosition",
                        {SeekTo(20), SeekBy(-30), SeekTo(-1), SeekFromEnd(-N - 1), ReadOf(4)}},
        TFileStreamCase{"FarPastTheEndAndOverflow",
                        {SeekTo(int64_t{1} << 40), ReadOf(4), SeekBy(INT64_MAX), SeekTo(5),
                         SeekFromEnd(INT64_MAX), ReadOf(4)}},
        TFileStreamCase{"ZeroAndNegativeCounts", {ReadOf(0), SeekTo(B - 1), ReadOf(0), ReadOf(2)}},
        TFileStreamCase{"LentBytesThenReadsAndSeeks",
                        {ReadOf(1), LentOf(4), LentOf(B), ReadOf(3), SeekBy(-2), LentOf(2),
                         SeekTo(B - 3), LentOf(2), ReadOf(1), LentOf(2), LentOf(1), ReadOf(9)}},
        TFileStreamCase{
            "LentUpToTheBufferEndThenOnAcrossIt",
            {ReadOf(1), LentOf(B - 1), LentOf(1), ReadOf(1), LentOf(3), SeekBy(-5), LentOf(5)}},
        TFileStreamCase{"LentAtTheEndOfTheFile",
                        {SeekFromEnd(-3), ReadOf(1), LentOf(2), LentOf(1), ReadOf(1),
                         SeekFromEnd(-2), LentOf(1), SeekFromEnd(5), LentOf(1)}},
        TFileStreamCase{"LargeReadAfterLentBytes",
                        {ReadOf(2), LentOf(6), ReadOf(2 * B), LentOf(4)}},
        TFileStreamCase{"SkipsInsideAndBeyondTheLentBytes",
                        {ReadOf(1), SkipLentBy(10), LentOf(4), SkipLentBy(-1), SkipLentBy(B),
                         ReadOf(2), SkipLentBy(B - 20), SkipLentBy(6), LentOf(2), ReadOf(3)}}),
    [](const testing::TestParamInfo<TFileStreamCase>& info) { return info.param.Name; });

TEST(FileStream, ReadsALargeFileInAnyStepsAndLoadsOfSmallOnes) {
    const std::string bytes = PatternBytes(N);
    const TTempFolder folder("stream");
    const std::string path = folder.Write("pattern", bytes);
    // Steps of 1 and 7 make many small buffered reads, and B - 1, B and B + 1 read at and across
    // one buffer's length; each pass must rebuild all N bytes.
    for (int64_t step : {int64_t{1}, int64_t{7}, int64_t{4096}, B - 1, B, B + 1}) {
        TFileStream stream(path);
        std::string read;
        std::string chunk(static_cast<size_t>(step), '\0');
        while (true) {
            const int64_t n = stream.Read(chunk.data(), step);
            ASSERT_GE(n, 0);
            if (n == 0)
                break;
            read.append(chunk, 0, static_cast<size_t>(n));
            ASSERT_LE(read.size(), bytes.size()) << "step " << step;
        }
        EXPECT_TRUE(read == bytes) << "step " << step;
        EXPECT_EQ(stream.Position(), N) << "step " << step;
    }
}

// The buffered bytes are what ReadLent hands out: a small read fills the buffer, and what it
// holds is then read in place, up to the buffer's end and no further.
TEST(FileStream, LendsWhatItsBufferHolds) {
    const std::string bytes = PatternBytes(N);
    const TTempFolder folder("stream");
    TFileStream stream(folder.Write("pattern", bytes));
    std::string out(static_cast<size_t>(B), '\0');
    EXPECT_FALSE(stream.ReadLent(out.data(), 1)) << "nothing is buffered before the first read";
    ASSERT_EQ(stream.Read(out.data(), 1), 1);
    // The 1-byte read filled the buffer, so 8 bytes from 1 are lent from it and the position moves
    // to 9.
    ASSERT_TRUE(stream.ReadLent(out.data(), 8));
    EXPECT_EQ(out.substr(0, 8), bytes.substr(1, 8));
    EXPECT_EQ(stream.Position(), 9);
    // From 9, B - 8 bytes would end at B + 1, past the buffered bytes, and the refusal leaves the
    // position at 9.
    EXPECT_FALSE(stream.ReadLent(out.data(), B - 8)) << "one byte beyond the buffer";
    EXPECT_EQ(stream.Position(), 9);
}

// The size is asked once, at opening: a model whose reads run past the end by the ten thousand
// costs no system call for each. Bytes appended later are not read; a file that shrank ends where
// a read found its end.
TEST(FileStream, KnowsItsSizeFromTheOpening) {
    const TTempFolder folder("stream");
    const std::string path = folder.Write("growing", PatternBytes(B + 10));
    TFileStream stream(path);
    char out[32];
    stream.SetPosition(B);
    // From B the file has 10 bytes left, so the 32-byte read returns 10.
    ASSERT_EQ(stream.Read(out, sizeof out), 10);
    // Appended after opening, so the size stays B + 10 and the read at B + 10 gets nothing.
    std::ofstream(path, std::ios::binary | std::ios::app) << "more bytes";
    EXPECT_EQ(stream.Size(), B + 10);
    EXPECT_EQ(stream.Read(out, sizeof out), 0);
    EXPECT_EQ(stream.Seek(0, TSeekOrigin::End), B + 10);
    std::vector<char> large(static_cast<size_t>(2 * B));
    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(large.data(), 2 * B), B + 10) << "a read past a buffer's length too";
}

TEST(FileStream, EndsAShrunkFileWhereAReadFoundItsEnd) {
    const TTempFolder folder("stream");
    const std::string path = folder.Write("shrinking", PatternBytes(3 * B));
    TFileStream stream(path);
    // The file shrinks to B + 5 after the stream took its size of 3 * B at opening.
    std::filesystem::resize_file(path, B + 5);
    std::vector<char> out(static_cast<size_t>(B));
    stream.SetPosition(B);
    // The read at B finds only 5 bytes, and from then on the size is B + 5, as the seek to the end
    // confirms.
    EXPECT_EQ(stream.Read(out.data(), 100), 5);
    EXPECT_EQ(stream.Size(), B + 5);
    EXPECT_EQ(stream.Read(out.data(), 100), 0);
    EXPECT_EQ(stream.Seek(0, TSeekOrigin::End), B + 5);
}

TEST(Exceptions, ListErrorNamesTheIndex) {
    EXPECT_STREQ(EListError(-1).what(), "List index out of bounds (-1)");
    EXPECT_STREQ(EInvalidCast().what(), "Invalid class typecast");
    EXPECT_STREQ(EOutOfMemory().what(), "Out of memory");
}
