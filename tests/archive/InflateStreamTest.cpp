/*
 * Tests TDecompressionStream, which inflates zlib data read from a source stream. Inputs come from
 * ZlibCompress and the fixtures in ArchiveTestUtil.h. The tests check that back-to-back zlib
 * streams inflate one after the other through StartNextStream, with the source left right after
 * each stream's trailer. They also check that reads of any size deliver every byte in order, that
 * damaged data throws EDecompressionError, that Seek only moves forward or rewinds to 0, and where
 * the source stands after the end, after a failure and after destruction.
 */
#include "InflateStream.h"
#include "ArchiveTestUtil.h"
#include "MpkWriter.h"

#include <zlib.h>

#include <cstring>
#include <functional>

namespace {

// Reads the inflate stream in chunks of chunk bytes until a read delivers 0.
std::string ReadToEnd(TDecompressionStream& inflater, int64_t chunk) {
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (;;) {
        const int64_t n = inflater.Read(buffer.data(), chunk);
        // Only a read of 0 ends the loop; a short read that is not 0 is appended and the loop
        // reads again.
        if (n == 0)
            return out;
        out.append(buffer.data(), static_cast<size_t>(n));
    }
}

// The message expected from Write and Size on an inflater. The seek cases spell out the same text
// themselves.
std::string InvalidOperation = "Invalid stream operation";

} // namespace

// ---- back-to-back streams

struct BackToBackCase {
    const char* Name;
    std::string First;
    std::string Second;
    std::string Trailer; // bytes after the second stream
    int64_t Chunk;       // size of each read
};

class BackToBack : public testing::TestWithParam<BackToBackCase> {};

TEST_P(BackToBack, InflatesBothAndLeavesTheSourceAfterEachTrailer) {
    const BackToBackCase& c = GetParam();
    const std::string first = ZlibCompress(c.First);
    const std::string second = ZlibCompress(c.Second);
    auto source = MemoryOf(first + second + c.Trailer);

    TDecompressionStream inflater(*source);
    EXPECT_EQ(ReadToEnd(inflater, c.Chunk), c.First);
    // The inflater reads its source ahead, so this shows it handed back every byte past the first
    // stream's trailer: the source stands where the second stream begins.
    EXPECT_EQ(source->Position(), int64_t(first.size()));
    EXPECT_EQ(inflater.Position(), int64_t(c.First.size()));

    // Position restarts at 0 for the new stream, while the source stays where the first stream
    // ended.
    inflater.StartNextStream();
    EXPECT_EQ(inflater.Position(), 0);
    EXPECT_EQ(source->Position(), int64_t(first.size())); // starting does not move the source
    EXPECT_EQ(ReadToEnd(inflater, c.Chunk), c.Second);
    EXPECT_EQ(source->Position(), int64_t(first.size() + second.size()));
    EXPECT_EQ(inflater.Position(), int64_t(c.Second.size()));
}

// Even an empty zlib stream has a header and a trailer, so EmptyBoth still exercises both ends. In
// OneHugeRead each read asks for 1 MiB, more than either stream holds, so each stream arrives in
// one or a few reads while random trailer bytes follow it.
INSTANTIATE_TEST_SUITE_P(
    Streams, BackToBack,
    testing::Values(BackToBackCase{"Small", "hello", "world", "", 4096},
                    BackToBackCase{"ByteByByte", "first text", "second text", "tail", 1},
                    BackToBackCase{"EmptyFirst", "", "only the second", "", 4096},
                    BackToBackCase{"EmptyBoth", "", "", "xyz", 7},
                    // Over 64 KiB of compressed input: the end falls in a later refill.
                    BackToBackCase{"LargeFirst", RandomBytes(200000, 1), "next", "", 4096},
                    BackToBackCase{"LargeSecond", "a", RandomBytes(150000, 2), "more", 100000},
                    BackToBackCase{"OneHugeRead", PatternBytes(300000), RandomBytes(70000, 3),
                                   RandomBytes(90000, 4), 1 << 20}),
    [](const testing::TestParamInfo<BackToBackCase>& info) { return info.param.Name; });

// ---- reads

TEST(InflateRead, ZeroBytesReturnsZeroAndLeavesTheSourceAlone) {
    auto memory = MemoryOf(ZlibCompress("payload"));
    TCountingStream source(*memory);
    TDecompressionStream inflater(source);
    char buffer[8];
    // A zero-byte read must not touch the source at all. The next read then gets the whole 7-byte
    // payload.
    EXPECT_EQ(inflater.Read(buffer, 0), 0);
    EXPECT_EQ(source.Reads, 0);
    EXPECT_EQ(memory->Position(), 0);
    EXPECT_EQ(inflater.Read(buffer, 7), 7);
    EXPECT_EQ(std::string(buffer, 7), "payload");
}

TEST(InflateRead, PastTheEndDeliversTheRestThenZeroWithoutMovingTheSource) {
    const std::string data = PatternBytes(1000);
    const std::string stream = ZlibCompress(data);
    auto memory = MemoryOf(stream + "NEXT");
    TCountingStream source(*memory);
    TDecompressionStream inflater(source);
    std::vector<char> buffer(5000);
    // One read asks for 5000 bytes and gets the whole 1000 from a single call.
    EXPECT_EQ(inflater.Read(buffer.data(), 5000), 1000);
    EXPECT_EQ(std::string(buffer.data(), 1000), data);
    EXPECT_EQ(memory->Position(), int64_t(stream.size()));

    // Counts taken after the end is reached, so the reads below are shown to cost no source reads
    // or seeks.
    const int reads = source.Reads;
    const int moves = source.Moves;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(inflater.Read(buffer.data(), 5000), 0);
    EXPECT_EQ(source.Reads, reads);
    EXPECT_EQ(source.Moves, moves); // the read-ahead is put back exactly once
    EXPECT_EQ(memory->Position(), int64_t(stream.size()));
}

TEST(InflateRead, MixedReadSizesDeliverEveryByteInOrder) {
    // Small reads are served from the inflated block, large ones straight into the caller's
    // buffer; switching between the two must neither lose nor repeat a byte.
    const int64_t block = TDecompressionStream::OutputBlock;
    const std::string data = PatternBytes(size_t(block)) + RandomBytes(size_t(3 * block), 9);
    const std::string stream = ZlibCompress(data);
    auto source = MemoryOf(stream + "after");
    TDecompressionStream inflater(*source);
    // The sizes mix reads below, above and equal to whole multiples of OutputBlock. Together they
    // ask for 4 * OutputBlock + 9117 bytes, more than the data holds, so the reads run out at its
    // end.
    const int64_t sizes[] = {1, 5000, block + 3, 17, 2 * block, 4096, block};
    std::string got;
    for (int64_t size : sizes) {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int64_t n = inflater.Read(buffer.data(), size);
        got.append(buffer.data(), static_cast<size_t>(n));
        EXPECT_EQ(inflater.Position(), int64_t(got.size()));
    }
    EXPECT_EQ(got, data);
    EXPECT_EQ(source->Position(), int64_t(stream.size()));
}

TEST(InflateRead, FiresProgressAfterEachRefill) {
    const std::string stream = ZlibCompress(RandomBytes(200000));
    auto source = MemoryOf(stream);
    TDecompressionStream inflater(*source);
    int fired = 0;
    inflater.OnProgress = [&](TCustomZlibStream& sender) {
        EXPECT_EQ(&sender, &inflater);
        ++fired;
    };
    EXPECT_EQ(ReadToEnd(inflater, 4096).size(), 200000u);
    // One progress call per refill of up to 64 KiB of compressed input. For example, a
    // 200,070-byte stream gives (200070 + 65535) / 65536 = 4 calls.
    EXPECT_EQ(fired, int((stream.size() + 65535) / 65536));
}

// A source that ends inside the compressed stream: what inflates is delivered, then reads of 0.
class CutSource : public testing::TestWithParam<size_t> {};

TEST_P(CutSource, GivesAShortReadThenZeroWithoutError) {
    const std::string data = PatternBytes(50000);
    const std::string stream = ZlibCompress(data);
    // A parameter of 0 drops the 4-byte Adler-32 trailer. A cut of 1 ends inside the 2-byte zlib
    // header, and a cut of 2 leaves only the header.
    const size_t cut = GetParam() == 0 ? stream.size() - 4 : GetParam(); // 0: all but the trailer
    auto source = MemoryOf(stream.substr(0, cut));
    TDecompressionStream inflater(*source);
    std::string got;
    ASSERT_NO_THROW(got = ReadToEnd(inflater, 4096));
    EXPECT_LE(got.size(), data.size());
    // Whatever arrives from a cut stream must be a prefix of the data.
    EXPECT_EQ(got, data.substr(0, got.size()));
    if (GetParam() == 0) { // only the Adler-32 trailer is missing: every byte arrives
        EXPECT_EQ(got, data);
    }
    char byte;
    EXPECT_EQ(inflater.Read(&byte, 1), 0);
    // All of the cut input was consumed, so the source ends at the cut itself.
    EXPECT_EQ(source->Position(), int64_t(cut));
}

INSTANTIATE_TEST_SUITE_P(Streams, CutSource, testing::Values(0, 1, 2, 100, 1000));

TEST(InflateRead, EmptySourceDeliversNothing) {
    TMemoryStream source;
    TDecompressionStream inflater(source);
    char byte;
    EXPECT_EQ(inflater.Read(&byte, 1), 0);
}

// ---- zlib failures

struct DamageCase {
    const char* Name;
    // A function rather than a string, so each damaged stream is built when its case runs.
    std::function<std::string()> Stream;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.Name;
}

class DamagedStream : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStream, FailsWithError) {
    auto source = MemoryOf(GetParam().Stream());
    TDecompressionStream inflater(*source);
    std::vector<char> buffer(1 << 17);
    const std::string message =
        MessageOf<EDecompressionError>([&] { inflater.Read(buffer.data(), 1 << 17); });
    // Every kind of damage is expected to give the same message, "error".
    EXPECT_EQ(message, "error");
}

// Inverts every bit of the byte at that offset.
std::string Flipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(~static_cast<unsigned char>(bytes[at]));
    return bytes;
}

// Deflates with a preset dictionary, which the zlib header then flags. The inflater is given no
// dictionary, and this case expects it to fail like the damaged streams.
std::string WithDictionary() {
    const std::string dictionary = "dictionary words";
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
    std::string in = "dictionary words and more words";
    // 256 bytes is ample room for deflating 31 bytes of input.
    std::string out(256, '\0');
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Keeps only the bytes deflate produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DamagedStream,
    testing::Values(
        DamageCase{"NoZlibHeader", [] { return std::string("plain text, not zlib data"); }},
        DamageCase{"RawDeflateWithoutHeader", [] { return ZlibCompress("abcabcabc").substr(2); }},
        DamageCase{"HeaderCheckBits", [] { return Flipped(ZlibCompress("checked text"), 1); }},
        DamageCase{"ReservedBlockType",
                   [] {
                       std::string s = ZlibCompress(PatternBytes(5000));
                       // Byte 2 is the first byte after the header. Its bits 1 and 2 hold the
                       // first block's type, and setting both gives type 3.
                       s[2] = static_cast<char>(s[2] | 0x06); // block type 3 does not exist
                       return s;
                   }},
        DamageCase{"WrongChecksum",
                   [] {
                       const std::string s = ZlibCompress("checked text");
                       // The last byte belongs to the Adler-32 trailer, so only the checksum is
                       // wrong.
                       return Flipped(s, s.size() - 1);
                   }},
        DamageCase{"PresetDictionary", WithDictionary}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.Name; });

// ---- seeking

struct SeekCase {
    const char* Name;
    int64_t ReadFirst; // bytes delivered before the seek
    int64_t Offset;
    TSeekOrigin Origin;
    int64_t Expected; // new position, or -1 for a failure
    const char* Message;
};

class InflateSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(InflateSeek, MovesForwardOnlyOrFails) {
    const SeekCase& c = GetParam();
    const std::string data = PatternBytes(30000);
    auto source = MemoryOf(ZlibCompress(data));
    TDecompressionStream inflater(*source);
    // One spare byte, so the buffer is never empty even when ReadFirst is 0.
    std::vector<char> buffer(static_cast<size_t>(c.ReadFirst) + 1);
    ASSERT_EQ(inflater.Read(buffer.data(), c.ReadFirst), c.ReadFirst);

    if (c.Expected < 0) {
        const std::string message =
            MessageOf<Exception>([&] { inflater.Seek(c.Offset, c.Origin); });
        EXPECT_EQ(message, c.Message);
        return;
    }
    EXPECT_EQ(inflater.Seek(c.Offset, c.Origin), c.Expected);
    EXPECT_EQ(inflater.Position(), c.Expected);
    char next[16];
    ASSERT_EQ(inflater.Read(next, 16), 16);
    EXPECT_EQ(std::string(next, 16), data.substr(static_cast<size_t>(c.Expected), 16));
}

// The data is 30000 bytes. CurrentPastTheEnd asks for 100 + 29901 = 30001, one byte past the end,
// and fails with a read error instead of an invalid operation. BeginningToCurrent fails even
// though it names the current position, while Current with offset 0 succeeds. Rewinding to 0 is
// allowed after any amount of reading.
INSTANTIATE_TEST_SUITE_P(
    Rules, InflateSeek,
    testing::Values(
        SeekCase{"CurrentZeroIsThePosition", 100, 0, TSeekOrigin::Current, 100, ""},
        SeekCase{"CurrentForward", 100, 9000, TSeekOrigin::Current, 9100, ""},
        SeekCase{"BeginningForward", 100, 12345, TSeekOrigin::Beginning, 12345, ""},
        SeekCase{"RewindAfterReading", 20000, 0, TSeekOrigin::Beginning, 0, ""},
        SeekCase{"RewindAtStart", 0, 0, TSeekOrigin::Beginning, 0, ""},
        SeekCase{"BeginningBack", 100, 50, TSeekOrigin::Beginning, -1, "Invalid stream operation"},
        SeekCase{"BeginningToCurrent", 100, 100, TSeekOrigin::Beginning, -1,
                 "Invalid stream operation"},
        SeekCase{"CurrentBack", 100, -1, TSeekOrigin::Current, -1, "Invalid stream operation"},
        SeekCase{"EndZero", 0, 0, TSeekOrigin::End, -1, "Invalid stream operation"},
        SeekCase{"EndBack", 100, -10, TSeekOrigin::End, -1, "Invalid stream operation"},
        SeekCase{"CurrentPastTheEnd", 100, 29901, TSeekOrigin::Current, -1, "Stream read error"},
        SeekCase{"BeginningPastTheEnd", 0, 40000, TSeekOrigin::Beginning, -1, "Stream read error"}),
    [](const testing::TestParamInfo<SeekCase>& info) { return info.param.Name; });

TEST(InflateSeek, CurrentZeroReadsNothing) {
    auto memory = MemoryOf(ZlibCompress(PatternBytes(1000)));
    TCountingStream source(*memory);
    TDecompressionStream inflater(source);
    // A seek by 0 from Current only reports the position and inflates nothing.
    EXPECT_EQ(inflater.Seek(0, TSeekOrigin::Current), 0);
    EXPECT_EQ(source.Reads, 0);
}

TEST(InflateSeek, RewindAfterTheEndInflatesAgainFromTheSourceStart) {
    const std::string data = PatternBytes(3000);
    auto source = MemoryOf(ZlibCompress(data) + "junk");
    TDecompressionStream inflater(*source);
    EXPECT_EQ(ReadToEnd(inflater, 4096), data);
    // The rewind starts inflating again from the source's start. The junk after the stream never
    // shows up in either pass.
    EXPECT_EQ(inflater.Seek(0, TSeekOrigin::Beginning), 0);
    EXPECT_EQ(ReadToEnd(inflater, 4096), data);
}

TEST(InflateSeek, WriteAndSizeAreInvalidOperations) {
    auto source = MemoryOf(ZlibCompress("abc"));
    TDecompressionStream inflater(*source);
    EXPECT_EQ(MessageOf<EDecompressionError>([&] { inflater.Write("x", 1); }), InvalidOperation);
    EXPECT_EQ(MessageOf<EDecompressionError>([&] { inflater.Size(); }), InvalidOperation);
    // Write fails even when asked for zero bytes.
    EXPECT_EQ(MessageOf<EDecompressionError>([&] { inflater.Write("x", 0); }), InvalidOperation);
}

// Records every read the stream asks of itself, so the skip's chunking is visible.
class TRecordingInflater : public TDecompressionStream {
  public:
    using TDecompressionStream::TDecompressionStream;
    // Forward seeks are carried out through Read, so overriding it records the chunk sizes a skip
    // asks for.
    int64_t Read(void* buffer, int64_t count) override {
        Requests.push_back(count);
        return TDecompressionStream::Read(buffer, count);
    }
    std::vector<int64_t> Requests;
};

struct SkipCase {
    int64_t Distance;
    std::vector<int64_t> Reads;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const SkipCase& c, std::ostream* os) {
    *os << "skip " << c.Distance;
}

class InflateSkip : public testing::TestWithParam<SkipCase> {};

TEST_P(InflateSkip, ReadsWholeBlocksThenTheRest) {
    const std::string data = PatternBytes(20000);
    auto source = MemoryOf(ZlibCompress(data));
    TRecordingInflater inflater(*source);
    EXPECT_EQ(inflater.Seek(GetParam().Distance, TSeekOrigin::Current), GetParam().Distance);
    EXPECT_EQ(inflater.Requests, GetParam().Reads);
}

// A skip is read in chunks of at most 4096 bytes. 10000 splits as 4096 + 4096 + 1808, 8192 is
// exactly two chunks, and 0 reads nothing.
INSTANTIATE_TEST_SUITE_P(Distances, InflateSkip,
                         testing::Values(SkipCase{10000, {4096, 4096, 1808}},
                                         SkipCase{8192, {4096, 4096}}, SkipCase{1, {1}},
                                         SkipCase{0, {}}));

// ---- lifetime

TEST(InflateLifetime, DestructionLeavesTheSourceWhereItStands) {
    // Three million random bytes compress to far more than one read-ahead, so after 10 bytes the
    // source still stands inside the stream.
    const std::string stream = ZlibCompress(RandomBytes(3000000));
    auto source = MemoryOf(stream);
    int64_t standing = 0;
    {
        TDecompressionStream inflater(*source);
        char buffer[10];
        ASSERT_EQ(inflater.Read(buffer, 10), 10);
        standing = source->Position();
        EXPECT_GT(standing, 0);
        EXPECT_LT(standing, int64_t(stream.size())); // still inside the stream
    }
    // Destroying the inflater leaves its read-ahead consumed; the source does not move back.
    EXPECT_EQ(source->Position(), standing);
}

TEST(InflateLifetime, StartNextStreamAfterAFailureStartsClean) {
    // A damaged first stream must not poison the inflater for the next one.
    const std::string good = ZlibCompress("recovered");
    const std::string bad = "not zlib";
    auto source = MemoryOf(bad + good);
    TDecompressionStream inflater(*source);
    char buffer[32];
    EXPECT_THROW(inflater.Read(buffer, 32), EDecompressionError);
    // StartNextStream does not move the source, so the test itself puts the source at the good
    // stream first.
    source->SetPosition(int64_t(bad.size()));
    inflater.StartNextStream();
    EXPECT_EQ(ReadToEnd(inflater, 32), "recovered");
}
