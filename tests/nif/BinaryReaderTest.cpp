// TBinaryReader: primitives, strings, lines, skips, reads past the end, the guard.
#include "NifTestUtil.h"

#include "BinaryReader.h"

#include <cmath>
#include <limits>

namespace {

// A reader over its own memory stream.
struct TReaderFixture {
    // Stream is declared before Reader, so it is built first and already exists when Reader is
    // constructed from *Stream; swapping the two declarations would dereference Stream before it
    // is set.
    explicit TReaderFixture(const std::string& bytes, int64_t start = 0)
        : Stream(NifMemoryStream(bytes)), Reader(*Stream) {
        // The position is set only after the reader exists, so the test below can tell whether
        // constructing a reader rewinds the stream.
        Stream->SetPosition(start);
    }
    std::unique_ptr<TMemoryStream> Stream;
    TBinaryReader Reader;
};

} // namespace

TEST(BinaryReader, ConstructionDoesNotMoveTheStream) {
    // Starting at offset 2 of four bytes, the first byte read must be 0x03, which shows the reader
    // takes the stream's current position instead of going back to zero.
    TReaderFixture f(Hex("01 02 03 04"), 2);
    EXPECT_EQ(f.Stream->Position(), 2);
    EXPECT_EQ(f.Reader.ReadByte(), 3);
}

// One integer read: hex input, the name of the read method to call, the result widened to int64_t
// and how far the stream should advance.
struct TIntegerCase {
    const char* Bytes;
    const char* Operation;
    int64_t Expected;
    int64_t Consumed;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TIntegerCase& c, std::ostream* os) {
    *os << c.Operation << " of " << c.Bytes;
}

class BinaryReaderIntegers : public testing::TestWithParam<TIntegerCase> {};

TEST_P(BinaryReaderIntegers, ReadsLittleEndian) {
    const TIntegerCase& c = GetParam();
    TReaderFixture f(Hex(c.Bytes));
    const std::string op = c.Operation;
    int64_t value = 0;
    // The method is picked by name so one table can mix widths; an unknown name fails the case
    // instead of comparing a zero.
    if (op == "Byte")
        value = f.Reader.ReadByte();
    else if (op == "UInt16")
        value = f.Reader.ReadUInt16();
    else if (op == "Int32")
        value = f.Reader.ReadInt32();
    else if (op == "UInt32")
        value = f.Reader.ReadUInt32();
    else
        FAIL() << "unknown operation " << op;
    // Widening to int64_t keeps signedness visible: FF FF FF FF is -1 through ReadInt32 but
    // 4294967295 through ReadUInt32.
    EXPECT_EQ(value, c.Expected);
    EXPECT_EQ(f.Stream->Position(), c.Consumed);
}

// In the short cases the position advances only by the bytes present, and the value is built from
// them with the missing high bytes zero: AB as UInt16 gives 0x00AB with one byte consumed, and 01
// 02 03 as UInt32 gives 0x030201 with three.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryReaderIntegers,
    testing::Values(TIntegerCase{"FF 01", "Byte", 255, 1},
                    TIntegerCase{"FF FF", "UInt16", 65535, 2},
                    TIntegerCase{"34 12 99", "UInt16", 0x1234, 2},
                    TIntegerCase{"FF FF FF FF", "Int32", -1, 4},
                    TIntegerCase{"78 56 34 12", "Int32", 0x12345678, 4},
                    TIntegerCase{"00 00 00 80", "Int32", std::numeric_limits<int32_t>::min(), 4},
                    TIntegerCase{"FF FF FF FF", "UInt32", 0xFFFFFFFF, 4},
                    // Past the end: the bytes not delivered read as zeros.
                    TIntegerCase{"", "Byte", 0, 0}, TIntegerCase{"AB", "UInt16", 0xAB, 1},
                    TIntegerCase{"FF FF", "Int32", 0xFFFF, 2},
                    TIntegerCase{"01 02 03", "UInt32", 0x030201, 3}));

TEST(BinaryReader, ReadSingle) {
    // Three little-endian IEEE singles, 1.0, -10.0 and positive infinity, then a fourth read with
    // no bytes left.
    TReaderFixture f(Hex("00 00 80 3F 00 00 20 C1 00 00 80 7F"));
    EXPECT_EQ(f.Reader.ReadSingle(), 1.0f);
    EXPECT_EQ(f.Reader.ReadSingle(), -10.0f);
    EXPECT_TRUE(std::isinf(f.Reader.ReadSingle()));
    EXPECT_EQ(f.Reader.ReadSingle(), 0.0f); // past the end
}

// Bytes and Expected are std::string because several inputs and results contain zero bytes.
struct TStringCase {
    const char* Name;
    std::string Bytes;
    std::string Expected;
    int64_t Consumed;
};

class BinaryReaderStrings : public testing::TestWithParam<TStringCase> {};

TEST_P(BinaryReaderStrings, ReadString) {
    const TStringCase& c = GetParam();
    TReaderFixture f(c.Bytes);
    EXPECT_EQ(f.Reader.ReadString(), c.Expected);
    EXPECT_EQ(f.Stream->Position(), c.Consumed);
}

// A four-byte little-endian length precedes the text. A length of one gives an empty string yet
// moves four bytes past the length, even beyond a five-byte stream to position 8; zero and
// negative lengths give an empty string and consume only the length; larger lengths copy every
// byte raw, 00 and FF included.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryReaderStrings,
    testing::Values(TStringCase{"LengthOneSkipsFour", Hex("01 00 00 00 41 42 43 44 45"), "", 8},
                    TStringCase{"LengthOneAtTheEnd", Hex("01 00 00 00 41"), "", 8},
                    TStringCase{"LengthZero", Hex("00 00 00 00 41 42"), "", 4},
                    TStringCase{"LengthMinusOne", Hex("FF FF FF FF 41 42"), "", 4},
                    TStringCase{"LengthMostNegative", Hex("00 00 00 80 41 42"), "", 4},
                    TStringCase{"NiNode", Hex("06 00 00 00 4E 69 4E 6F 64 65 99"), "NiNode", 10},
                    TStringCase{"TwoBytes", Hex("02 00 00 00 41 42"), "AB", 6},
                    TStringCase{"AnyByteIncludingZero", Hex("03 00 00 00 00 0A FF"),
                                Hex("00 0A FF"), 7},
                    TStringCase{"NoLengthAtAll", "", "", 0}),
    [](const testing::TestParamInfo<TStringCase>& info) { return info.param.Name; });

struct TGuardCase {
    const char* Name;
    std::string Bytes;
};

class BinaryReaderStringGuard : public testing::TestWithParam<TGuardCase> {};

// A length larger than the bytes left throws before any text is read, so the position stays just
// behind the four length bytes: OneShort declares 5 with 4 left, Huge about 2 GiB.
TEST_P(BinaryReaderStringGuard, LengthBeyondTheStreamIsOutOfMemory) {
    TReaderFixture f(GetParam().Bytes);
    EXPECT_THROW(f.Reader.ReadString(), ECountPastEnd);
    EXPECT_EQ(f.Stream->Position(), 4); // nothing consumed after the length
}

INSTANTIATE_TEST_SUITE_P(Cases, BinaryReaderStringGuard,
                         testing::Values(TGuardCase{"Huge", Hex("FF FF FF 7F 41 42")},
                                         TGuardCase{"OneShort", Hex("05 00 00 00 41 42 43 44")},
                                         TGuardCase{"TwoWithNothing", Hex("02 00 00 00")}),
                         [](const testing::TestParamInfo<TGuardCase>& info) {
                             return info.param.Name;
                         });

// The bound is inclusive: a length of 4 with exactly 4 bytes left is read in full and leaves the
// reader at the end.
TEST(BinaryReader, StringThatFillsTheRestIsRead) {
    TReaderFixture f(Hex("04 00 00 00 41 42 43 44"));
    EXPECT_EQ(f.Reader.ReadString(), "ABCD");
    EXPECT_TRUE(f.Reader.AtEnd());
}

// Start is where the stream is set before the read; Position is where it must be afterwards.
struct TLineCase {
    const char* Name;
    std::string Bytes;
    int64_t Start;
    std::string Expected;
    int64_t Position;
};

class BinaryReaderLines : public testing::TestWithParam<TLineCase> {};

TEST_P(BinaryReaderLines, ReadLine) {
    const TLineCase& c = GetParam();
    TReaderFixture f(c.Bytes, c.Start);
    EXPECT_EQ(f.Reader.ReadLine(), c.Expected);
    EXPECT_EQ(f.Stream->Position(), c.Position);
}

// ReadLine stops at the first line feed, consumes it and leaves it out, so Position is the line
// length plus one; a carriage return or zero byte stays in the line, and at or past the end it
// returns an empty string without moving.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryReaderLines,
    testing::Values(
        TLineCase{"CarriageReturnStays", "abc\r\nxyz", 0, "abc\r", 5},
        TLineCase{"StopsAtFirstLineFeed", "a\nb\n", 0, "a", 2},
        TLineCase{"EmptyLine", "\nabc", 0, "", 1}, TLineCase{"NoLineFeed", "abc", 0, "abc", 3},
        TLineCase{"ZeroBytesKept", std::string("a\0b\n", 4), 0, std::string("a\0b", 3), 4},
        TLineCase{"AtTheEnd", "abc", 3, "", 3}, TLineCase{"PastTheEnd", "abc", 7, "", 7},
        // Lines longer than one read request, and line feeds at its edges.
        TLineCase{"LongLine", std::string(300, 'a') + "\nrest", 0, std::string(300, 'a'), 301},
        TLineCase{"LineFeedAt255", std::string(255, 'b') + "\nx", 0, std::string(255, 'b'), 256},
        TLineCase{"LineFeedAt256", std::string(256, 'c') + "\n", 0, std::string(256, 'c'), 257},
        TLineCase{"FromTheMiddle", "xx\nab\ncd", 3, "ab", 6}),
    [](const testing::TestParamInfo<TLineCase>& info) { return info.param.Name; });

// From 4 a skip of 8 lands at 12, four bytes beyond the eight-byte stream; reads there return
// empty or zero, and a skip of -10 brings the position back to 2.
TEST(BinaryReader, SkipMovesWithoutBoundsCheck) {
    TReaderFixture f("12345678");
    f.Stream->SetPosition(4);
    f.Reader.Skip(8);
    EXPECT_EQ(f.Stream->Position(), 12); // 4 bytes past the end
    EXPECT_TRUE(f.Reader.AtEnd());
    EXPECT_EQ(f.Reader.ReadLine(), "");
    EXPECT_EQ(f.Reader.ReadInt32(), 0);
    f.Reader.Skip(-10);
    EXPECT_EQ(f.Stream->Position(), 2);
    f.Reader.Skip(0);
    EXPECT_EQ(f.Stream->Position(), 2);
}

// Eight bytes of singles and four of words leave five bytes for two UInt32s, so the second gets
// only AA with zeros above it, overwriting the 7 it held, and the position ends at 8 + 4 + 5 = 17.
TEST(BinaryReader, BulkReadsAreLittleEndianAndZeroFilled) {
    TReaderFixture f(Hex("00 00 80 3F 00 00 00 40 01 00 FF FF 78 56 34 12 AA"));
    float singles[2] = {};
    f.Reader.ReadSingles(singles, 2);
    EXPECT_EQ(singles[0], 1.0f);
    EXPECT_EQ(singles[1], 2.0f);
    uint16_t words[2] = {};
    f.Reader.ReadUInt16s(words, 2);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 65535);
    uint32_t longs[2] = {7, 7};
    f.Reader.ReadUInt32s(longs, 2);
    EXPECT_EQ(longs[0], 0x12345678u);
    EXPECT_EQ(longs[1], 0xAAu); // one byte delivered, three zeros
    EXPECT_EQ(f.Stream->Position(), 17);
    f.Reader.ReadUInt32s(nullptr, 0); // nothing asked, nothing touched
}

// Remaining is clamped at zero: after skipping 9 of 6 bytes it reports 0, not -3, and AtEnd stays
// true.
TEST(BinaryReader, RemainingAndAtEnd) {
    TReaderFixture f("abcdef");
    EXPECT_EQ(f.Reader.Remaining(), 6);
    EXPECT_FALSE(f.Reader.AtEnd());
    f.Reader.Skip(6);
    EXPECT_EQ(f.Reader.Remaining(), 0);
    EXPECT_TRUE(f.Reader.AtEnd());
    f.Reader.Skip(3);
    EXPECT_EQ(f.Reader.Remaining(), 0);
    EXPECT_TRUE(f.Reader.AtEnd());
}

// Count elements of ElementSize bytes each, and whether RequireBytes must reject that many against
// the 12 bytes left.
struct TRequireCase {
    int64_t Count;
    int64_t ElementSize;
    bool Fails;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TRequireCase& c, std::ostream* os) {
    *os << c.Count << " x " << c.ElementSize << " bytes";
}

class BinaryReaderRequire : public testing::TestWithParam<TRequireCase> {};

TEST_P(BinaryReaderRequire, ComparesWithTheBytesThatRemain) {
    const TRequireCase& c = GetParam();
    // Sixteen bytes with the reader at 4 leave 12, the limit every case is measured against; the
    // final check shows RequireBytes only checks and never moves the stream.
    TReaderFixture f(std::string(16, 'x'), 4); // 12 bytes remain
    if (c.Fails)
        EXPECT_THROW(f.Reader.RequireBytes(c.Count, c.ElementSize), ECountPastEnd);
    else
        EXPECT_NO_THROW(f.Reader.RequireBytes(c.Count, c.ElementSize));
    EXPECT_EQ(f.Stream->Position(), 4);
}

// 3 x 4 = 12 fits and 4 x 4 = 16 does not; zero and negative counts pass. 2^62 x 4 is 2^64, which
// wraps to 0 in 64-bit arithmetic, so a plain product compared with 12 would let it through.
INSTANTIATE_TEST_SUITE_P(Cases, BinaryReaderRequire,
                         testing::Values(TRequireCase{12, 1, false}, TRequireCase{13, 1, true},
                                         TRequireCase{3, 4, false}, TRequireCase{4, 4, true},
                                         TRequireCase{1, 12, false}, TRequireCase{1, 13, true},
                                         TRequireCase{0, 1000, false}, TRequireCase{-5, 4, false},
                                         // Products that overflow 64 bits must still fail.
                                         TRequireCase{std::numeric_limits<int64_t>::max(), 8, true},
                                         TRequireCase{int64_t{1} << 62, 4, true}));

// A count past the end is shown as the out-of-memory error it has always been.
TEST(BinaryReader, OutOfMemoryMessage) {
    TReaderFixture f("");
    // The ECountPastEnd raised by RequireBytes carries the text Out of memory, and a handler for
    // EOutOfMemory catches it too.
    EXPECT_EQ(MessageOf([&] { f.Reader.RequireBytes(1); }), "Out of memory");
    EXPECT_THROW(f.Reader.RequireBytes(1), EOutOfMemory);
}
