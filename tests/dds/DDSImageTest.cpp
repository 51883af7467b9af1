/*
 * Checks the DDS reader TDDSImage against files built in memory by the DDS writer helpers,
 * comparing what it keeps with the bytes the writer laid out. Helpers fill a memory stream from a
 * byte vector, describe a header, give each block its own colour and turn a failed load into its
 * message. Parameterised suites cover the top level's size per format, which mipmap levels are
 * kept as the file's bytes allow, and the message and checking order of header faults. Single
 * tests cover what a fault leaves behind, streams shorter than a header, missing pixel bytes,
 * reading from the stream's position, reloading and opening files.
 */
#include "DDSImage.h"
#include "DdsWriter.h"
#include "Exceptions.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// TMemoryStream is not copyable, so tests fill one in place.
void Fill(TMemoryStream& stream, const Bytes& bytes) {
    // Clearing drops an earlier fill's bytes. Rewinding is needed because the reader starts at the
    // stream's current position, and writing leaves it at the end.
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
}

// A mips of 0 leaves the chain uncounted; the NoCount case shows the reader then keeps the top
// level only.
TDdsDescription Description(TDdsFormat format, uint32_t width, uint32_t height, uint32_t mips = 0) {
    TDdsDescription d;
    d.Format = format;
    d.Width = width;
    d.Height = height;
    d.MipMapCount = mips;
    return d;
}

// Distinct colours per block, so that a wrong slice of the file shows.
std::vector<TDdsColor> Pattern(const TDdsDescription& d) {
    // One colour per 4 x 4 block, with blocks rounded up at each edge: the 6 x 4 case gets two
    // columns, an 8 x 8 image four colours. The products i * 7 and i * 13 wrap modulo 256 in the
    // cast.
    std::vector<TDdsColor> colors(size_t{DdsBlocksAcross(d.Width)} * DdsBlocksAcross(d.Height));
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                     static_cast<uint8_t>(i), 200};
    return colors;
}

int64_t LevelBytesOf(const TDdsDescription& d, int level) {
    // Each level halves both edges, never below 1, then counts blocks. For example, level 0 of 256
    // x 256 DXT1 is 64 * 64 blocks of 8 bytes, 32768, as in the size cases.
    return int64_t{DdsBlocksAcross(std::max<uint32_t>(1, d.Width >> level))} *
           DdsBlocksAcross(std::max<uint32_t>(1, d.Height >> level)) * DdsBlockBytes(d.Format);
}

// Returns the fault's message, or an empty string when the load succeeds. The image is the
// caller's, so its state after the fault can still be checked.
std::string MessageOf(TDDSImage& image, const Bytes& bytes) {
    TMemoryStream stream;
    Fill(stream, bytes);
    try {
        image.LoadFromStream(stream);
    } catch (const Exception& e) {
        return e.Message;
    }
    return "";
}

} // namespace

// One format and size, with what the reader should report for it; Mips goes into the header's
// count.
struct SizeCase {
    const char* Name;
    TDdsFormat Format;
    uint32_t Width, Height, Mips;
    // Bytes of the top level alone: blocks across times blocks down times block bytes, e.g. DXT5
    // 256 x 128 is 64 * 32 * 16 = 32768.
    int64_t ExpectedSize;
    int32_t ExpectedBytesPerBlock;
    uint32_t ExpectedFormat;
};

class DDSImageSize : public testing::TestWithParam<SizeCase> {};

// Loads a file built by the writer and expects the header's values back. The top level must be the
// bytes right after the 128-byte header, whatever levels follow.
TEST_P(DDSImageSize, ReadsTheTopLevelAsItWas) {
    const SizeCase& c = GetParam();
    const TDdsDescription d = Description(c.Format, c.Width, c.Height, c.Mips);
    const Bytes file = BuildDds(d, Pattern(d));
    TMemoryStream stream;
    Fill(stream, file);

    TDDSImage image;
    image.LoadFromStream(stream);
    EXPECT_EQ(image.PixelSize(), c.ExpectedSize);
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    EXPECT_EQ(image.MipMapCount, c.Mips);
    // Blocks are 4 pixels a side in every format here.
    EXPECT_EQ(image.divSize, 4u);
    EXPECT_EQ(image.BytesPerBlock, c.ExpectedBytesPerBlock);
    EXPECT_EQ(image.InternalFormat, c.ExpectedFormat);
    // Keeps the slice below from running past the file's end.
    ASSERT_GE(file.size(), static_cast<size_t>(128 + c.ExpectedSize));
    EXPECT_EQ(Bytes(image.Pixels(), image.Pixels() + image.PixelSize()),
              Bytes(file.begin() + 128, file.begin() + 128 + c.ExpectedSize));
    // Nothing after the top level is consumed unless the file holds a chain.
    if (c.Mips < 2) {
        EXPECT_EQ(stream.Position(), 128 + c.ExpectedSize);
    }
}

// The 2 x 2 and 1 x 1 cases still take one whole block each. The mipmapped case reports only its
// top level, 16 * 16 blocks of 16 bytes, 4096.
INSTANTIATE_TEST_SUITE_P(
    Formats, DDSImageSize,
    testing::Values(SizeCase{"DXT1_256x256", TDdsFormat::DXT1, 256, 256, 0, 32768, 8, 0x83F1},
                    SizeCase{"DXT5_256x128", TDdsFormat::DXT5, 256, 128, 0, 32768, 16, 0x83F3},
                    SizeCase{"DXT1_2x2", TDdsFormat::DXT1, 2, 2, 0, 8, 8, 0x83F1},
                    SizeCase{"DXT5_1x1", TDdsFormat::DXT5, 1, 1, 0, 16, 16, 0x83F3},
                    // 6 div 4 = one column; the file holds two, the second is not read.
                    SizeCase{"DXT1_6x4", TDdsFormat::DXT1, 6, 4, 0, 8, 8, 0x83F1},
                    SizeCase{"DXT3_4x4", TDdsFormat::DXT3, 4, 4, 0, 16, 16, 0x83F2},
                    SizeCase{"DXT3_64x64_mipmapped", TDdsFormat::DXT3, 64, 64, 7, 4096, 16,
                             0x83F2}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.Name; });

// The levels the reader keeps, by their sizes and where their bytes start in the file; a level's
// bytes must be the file's own (a wrong offset shows as a wrong slice of the pattern).
struct LevelCase {
    const char* Name;
    TDdsFormat Format;
    uint32_t Width, Height, Mips;
    int64_t Cut; // bytes dropped from the end of the file
    // Each kept level's width and height, top first; the vector's length is the number of levels
    // kept.
    std::vector<std::array<uint32_t, 2>> ExpectedSizes;
};

class DDSImageLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(DDSImageLevels, KeepsTheChainTheBytesBack) {
    const LevelCase& c = GetParam();
    const TDdsDescription d = Description(c.Format, c.Width, c.Height, c.Mips);
    Bytes file = BuildDds(d, Pattern(d));
    // Lower levels of their own colours, so that each level's slice is told apart.
    for (size_t i = 128 + LevelBytesOf(d, 0); i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i * 31 + 5);
    // The header is left as written, so it still counts levels the shortened file no longer holds
    // in full.
    file.resize(file.size() - static_cast<size_t>(c.Cut));
    TMemoryStream stream;
    Fill(stream, file);
    TDDSImage image;
    image.LoadFromStream(stream);

    ASSERT_EQ(image.Levels().size(), c.ExpectedSizes.size());
    // Levels are expected back to back, from just after the header, each starting where the
    // previous one ended.
    int64_t offset = 128;
    for (size_t level = 0; level < c.ExpectedSizes.size(); ++level) {
        const TDDSImage::TLevel& got = image.Levels()[level];
        EXPECT_EQ(got.Width, c.ExpectedSizes[level][0]) << level;
        EXPECT_EQ(got.Height, c.ExpectedSizes[level][1]) << level;
        EXPECT_EQ(Bytes(image.LevelPixels(level), image.LevelPixels(level) + got.Size),
                  Bytes(file.begin() + offset, file.begin() + offset + got.Size))
            << level;
        offset += got.Size;
    }
    // PixelSize remains the top level's size even when lower levels are kept.
    EXPECT_EQ(image.PixelSize(), image.Levels().front().Size);
    // The header's count is reported as written, not as the number of levels kept.
    EXPECT_EQ(image.MipMapCount, c.Mips);
}

// In NotSquare the short edge stops at 1 while the long one keeps halving. In LastLevelCutShort
// one byte missing from the 1 x 1 level drops all four lower levels. In SecondLevelCutShort the
// DXT5 levels take 256, 64 and 16 bytes, so cutting 36 removes the third level and 20 bytes of the
// second, and the reader keeps the top level alone.
INSTANTIATE_TEST_SUITE_P(
    Chains, DDSImageLevels,
    testing::Values(
        LevelCase{"FullChain",
                  TDdsFormat::DXT1,
                  16,
                  16,
                  5,
                  0,
                  {{16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        LevelCase{
            "NotSquare", TDdsFormat::DXT5, 16, 4, 5, 0, {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}},
        LevelCase{"PartOfAChain", TDdsFormat::DXT3, 32, 32, 3, 0, {{32, 32}, {16, 16}, {8, 8}}},
        LevelCase{"NoCount", TDdsFormat::DXT1, 16, 16, 0, 0, {{16, 16}}},
        LevelCase{"CountOfOne", TDdsFormat::DXT1, 16, 16, 1, 0, {{16, 16}}},
        // Damaged past the top level: the top level alone, whole.
        LevelCase{"LastLevelCutShort", TDdsFormat::DXT1, 16, 16, 5, 1, {{16, 16}}},
        LevelCase{"SecondLevelCutShort", TDdsFormat::DXT5, 16, 16, 3, 16 + 20, {{16, 16}}}),
    [](const testing::TestParamInfo<LevelCase>& info) { return info.param.Name; });

TEST(DDSImage, ACountPastTheFullChainReadsTheFullChain) {
    // 40 levels of a 4 x 4 image cannot be: three exist, whatever the header says.
    TDdsDescription d = Description(TDdsFormat::DXT1, 4, 4, 3);
    Bytes file = BuildDds(d, Pattern(d));
    // Byte 28 holds the low byte of the header's mipmap count, after the magic and six 4-byte
    // fields, so 40 replaces the writer's 3.
    file[28] = 40;
    TMemoryStream stream;
    Fill(stream, file);
    TDDSImage image;
    image.LoadFromStream(stream);
    ASSERT_EQ(image.Levels().size(), 3u);
    // The last level kept is 1 pixel wide: the chain ends where halving can go no further.
    EXPECT_EQ(image.Levels().back().Width, 1u);
    EXPECT_EQ(image.MipMapCount, 40u);
}

TEST(DDSImage, ACountWithNoLevelsBehindItKeepsTheTopLevel) {
    // A header that counts nine levels over a file that ends with the top level; the stream is
    // asked for no more bytes than it has.
    TDdsDescription d = Description(TDdsFormat::DXT1, 256, 256);
    Bytes file = BuildDds(d, Pattern(d));
    // The writer wrote no lower levels, so the count of 9 has nothing behind it.
    file[28] = 9;
    TMemoryStream stream;
    Fill(stream, file);
    TDDSImage image;
    image.LoadFromStream(stream);
    ASSERT_EQ(image.Levels().size(), 1u);
    EXPECT_EQ(image.PixelSize(), 32768);
    // Reading stops right after the top level's 32768 bytes.
    EXPECT_EQ(stream.Position(), 128 + 32768);
}

// Damage alters the description before the header is built; Message is the exact text expected.
struct HeaderFault {
    const char* Name;
    void (*Damage)(TDdsDescription&);
    const char* Message;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const HeaderFault& c, std::ostream* os) {
    *os << c.Name;
}

class DDSImageHeader : public testing::TestWithParam<HeaderFault> {};

TEST_P(DDSImageHeader, RaisesTheFirstFault) {
    const HeaderFault& c = GetParam();
    TDdsDescription d = Description(TDdsFormat::DXT1, 8, 8);
    c.Damage(d);
    // The header and enough blocks for an intact 8x8 DXT1 image: only the header is at fault.
    Bytes file = BuildDdsHeader(d);
    // Four DXT1 blocks of 8 bytes, the 2 x 2 blocks of an 8 x 8 image.
    file.resize(file.size() + 4 * 8, 0x5A);
    TDDSImage image;
    EXPECT_EQ(MessageOf(image, file), c.Message);
    // A fault leaves no pixel bytes behind.
    EXPECT_EQ(image.PixelSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DDSImageHeader,
    testing::Values(HeaderFault{"Magic", [](TDdsDescription& d) { d.Magic = "DDS!"; },
                                "DDS header magic not found"},
                    HeaderFault{"LowerCaseMagic", [](TDdsDescription& d) { d.Magic = "dds "; },
                                "DDS header magic not found"},
                    HeaderFault{"MagicBeforeSize",
                                [](TDdsDescription& d) {
                                    // Magic, size and flags are all wrong and the magic is
                                    // reported, so the magic is checked first.
                                    d.Magic = "XXXX";
                                    d.HeaderSize = 100;
                                    d.OverrideFlags = true;
                                },
                                "DDS header magic not found"},
                    HeaderFault{"HeaderSize", [](TDdsDescription& d) { d.HeaderSize = 128; },
                                "DDS header size mismatch"},
                    HeaderFault{"SizeBeforeFlags",
                                [](TDdsDescription& d) {
                                    // Size and flags are both wrong and the size is reported, so
                                    // the size comes before the flags.
                                    d.HeaderSize = 0;
                                    d.OverrideFlags = true;
                                },
                                "DDS header size mismatch"},
                    HeaderFault{"NoPixelFormatFlag",
                                [](TDdsDescription& d) {
                                    d.OverrideFlags = true;
                                    d.Flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
                                },
                                "File does not contain DDSD_PIXELFORMAT"},
                    HeaderFault{"NeitherFlag",
                                [](TDdsDescription& d) {
                                    // With neither the pixel format nor the caps flag, the pixel
                                    // format is named, so it is checked before caps.
                                    d.OverrideFlags = true;
                                    d.Flags = DDSD_WIDTH | DDSD_HEIGHT;
                                },
                                "File does not contain DDSD_PIXELFORMAT"},
                    HeaderFault{"NoCapsFlag",
                                [](TDdsDescription& d) {
                                    d.OverrideFlags = true;
                                    d.Flags = DDSD_PIXELFORMAT;
                                },
                                "File does not contain DDSD_CAPS"},
                    HeaderFault{"FourCCFlagClear",
                                [](TDdsDescription& d) {
                                    d.OverridePixelFormatFlags = true;
                                    d.PixelFormatFlags =
                                        0x41; // RGB with alpha, no four-character code
                                },
                                "Currently unsupported DDS pixel format"},
                    HeaderFault{"DXT2", [](TDdsDescription& d) { d.FourCC = "DXT2"; },
                                "Currently unsupported DDS pixel format"},
                    HeaderFault{"DXT4", [](TDdsDescription& d) { d.FourCC = "DXT4"; },
                                "Currently unsupported DDS pixel format"},
                    HeaderFault{"LowerCaseCode", [](TDdsDescription& d) { d.FourCC = "dxt1"; },
                                "Currently unsupported DDS pixel format"},
                    // Refused before a pixel is read, whatever the stream holds: 65536 x 65536
                    // DXT5 would be 4 GiB from a header of 128 bytes.
                    HeaderFault{"EdgesPastTheLimit",
                                [](TDdsDescription& d) {
                                    d.Format = TDdsFormat::DXT5;
                                    d.Width = 65536;
                                    d.Height = 65536;
                                },
                                "Texture too large: 65536x65536, at most 16384 a side"},
                    HeaderFault{"WidthOnePastTheLimit",
                                [](TDdsDescription& d) {
                                    // One pixel past 16384 on a single edge is refused, however
                                    // small the other edge.
                                    d.Width = 16385;
                                    d.Height = 4;
                                },
                                "Texture too large: 16385x4, at most 16384 a side"},
                    HeaderFault{"HeightOfAHostileArchive",
                                [](TDdsDescription& d) {
                                    // A width within the limit does not let a height past it
                                    // through.
                                    d.Width = 4;
                                    d.Height = 33554432;
                                },
                                "Texture too large: 4x33554432, at most 16384 a side"},
                    HeaderFault{"LargestDimensions",
                                [](TDdsDescription& d) {
                                    // The largest 32-bit edges appear in full, as unsigned
                                    // numbers, in the message.
                                    d.Width = 0xFFFFFFFF;
                                    d.Height = 0xFFFFFFFF;
                                },
                                "Texture too large: 4294967295x4294967295, at most 16384 a side"}),
    [](const testing::TestParamInfo<HeaderFault>& info) { return info.param.Name; });

TEST(DDSImage, HeaderFaultKeepsEarlierFields) {
    TDDSImage image;
    TMemoryStream stream;
    Fill(stream, BuildSolidDds(Description(TDdsFormat::DXT3, 16, 8), {}));
    // A valid DXT3 16 x 8 first: 4 x 2 blocks of 16 bytes.
    image.LoadFromStream(stream);
    ASSERT_EQ(image.PixelSize(), 4 * 2 * 16);

    TDdsDescription magic = Description(TDdsFormat::DXT1, 32, 32);
    magic.Magic = "BAD!";
    EXPECT_EQ(MessageOf(image, BuildSolidDds(magic, {})), "DDS header magic not found");
    // After a bad magic the pixels are gone, but the first load's dimensions and format remain.
    EXPECT_EQ(image.PixelSize(), 0);
    EXPECT_EQ(image.Width, 16u);
    EXPECT_EQ(image.InternalFormat, TDDSImage::FormatDXT3);

    // A format fault comes after the dimensions were taken over; the format stays the old one.
    TDdsDescription code = Description(TDdsFormat::DXT1, 32, 64, 3);
    code.FourCC = "ATI2";
    EXPECT_EQ(MessageOf(image, BuildSolidDds(code, {})), "Currently unsupported DDS pixel format");
    EXPECT_EQ(image.Width, 32u);
    EXPECT_EQ(image.Height, 64u);
    EXPECT_EQ(image.MipMapCount, 3u);
    // The bytes per block stay DXT3's 16 along with the format, though the header asked for DXT1.
    EXPECT_EQ(image.BytesPerBlock, 16);
    EXPECT_EQ(image.InternalFormat, TDDSImage::FormatDXT3);
}

TEST(DDSImage, StreamShorterThanHeaderIsNoError) {
    const Bytes full = BuildSolidDds(Description(TDdsFormat::DXT1, 4, 4), {9, 9, 9, 255});
    // Every length stops short of the 128-byte header.
    for (size_t size : {size_t{0}, size_t{4}, size_t{100}, size_t{127}}) {
        TDDSImage image;
        TMemoryStream stream;
        Fill(stream, Bytes(full.begin(), full.begin() + size));
        // A stream too short for a header is treated as nothing to load, not as a fault, and
        // leaves a new image empty.
        EXPECT_NO_THROW(image.LoadFromStream(stream)) << size;
        EXPECT_EQ(image.PixelSize(), 0) << size;
        EXPECT_EQ(image.Width, 0u) << size;
        EXPECT_EQ(image.InternalFormat, 0u) << size;
    }
    // Even garbage below 128 bytes is no error.
    TDDSImage image;
    EXPECT_EQ(MessageOf(image, Bytes(100, 0xAB)), "");
}

// Counts the reads, to tell whether the loader went on to copy pixels.
class TCountingStream : public TMemoryStream {
  public:
    int64_t Read(void* buffer, int64_t count) override {
        ++Reads;
        return TMemoryStream::Read(buffer, count);
    }
    // Read calls made so far; reading the header takes one.
    int Reads = 0;
};

TEST(DDSImage, MissingPixelBytesAreAStreamReadError) {
    struct Case {
        const char* Name;
        uint32_t Width, Height;
        size_t Keep; // bytes of the file kept
    };
    // Each case keeps the header and fewer pixel bytes than it announces: none at all, one byte
    // short of four 8-byte blocks, or 8 bytes under edges of 8192 and 16384.
    const Case cases[] = {
        {"header only, 4x4", 4, 4, 128},
        {"one byte short", 8, 8, 128 + 4 * 8 - 1},
        {"huge header, tiny file", 8192, 8192, 128 + 8},
        // The largest size the reader takes: 128 MiB of DXT1 blocks.
        {"largest, tiny file", 16384, 16384, 128 + 8},
    };
    for (const Case& c : cases) {
        const TDdsDescription d = Description(TDdsFormat::DXT1, c.Width, c.Height);
        Bytes file = BuildDdsHeader(d);
        // resize keeps the header and pads with 0x55 up to Keep bytes.
        file.resize(c.Keep, 0x55);
        TDDSImage image;
        TCountingStream stream;
        Fill(stream, file);
        try {
            image.LoadFromStream(stream);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message, "Stream read error") << c.Name;
        }
        EXPECT_EQ(image.PixelSize(), 0) << c.Name;
        // The shortfall is known from the stream size: after the header nothing is read, so
        // nothing was allocated for a size the file cannot back.
        EXPECT_EQ(stream.Reads, 1) << c.Name;
    }
}

TEST(DDSImage, ReadsFromTheStreamPosition) {
    const Bytes dds = BuildDds(Description(TDdsFormat::DXT5, 8, 4), {{1, 2, 3, 4}, {5, 6, 7, 8}});
    Bytes data(10 + dds.size(), 0xEE);
    // The DDS data starts 10 bytes into the stream, behind filler that must not be read as the
    // header.
    std::copy(dds.begin(), dds.end(), data.begin() + 10);
    TMemoryStream stream;
    Fill(stream, data);
    stream.SetPosition(10);
    TDDSImage image;
    image.LoadFromStream(stream);
    // DXT5 8 x 4 is 2 x 1 blocks of 16 bytes, 32.
    ASSERT_EQ(image.PixelSize(), 32);
    EXPECT_EQ(Bytes(image.Pixels(), image.Pixels() + 32), Bytes(dds.begin() + 128, dds.end()));
}

TEST(DDSImage, SecondLoadReplacesPixelsAndSize) {
    TTempFolder folder;
    const TDdsDescription big = Description(TDdsFormat::DXT5, 16, 16, 5);
    const TDdsDescription small = Description(TDdsFormat::DXT1, 4, 8);
    const Bytes first = BuildSolidDds(big, {200, 100, 50, 255});
    const Bytes second = BuildDds(small, {{10, 20, 30, 255}, {40, 50, 60, 255}});
    WriteBytesToFile(folder.File("first.dds"), first);
    WriteBytesToFile(folder.File("second.dds"), second);

    TDDSImage image;
    image.LoadFromFile(folder.File("first.dds"));
    // DXT5 16 x 16 is 4 x 4 blocks of 16 bytes, 256, with all five levels kept.
    EXPECT_EQ(image.PixelSize(), 16 * 16);
    EXPECT_EQ(image.Levels().size(), 5u);
    EXPECT_EQ(image.InternalFormat, TDDSImage::FormatDXT5);

    image.LoadFromFile(folder.File("second.dds"));
    // DXT1 4 x 8 is 1 x 2 blocks of 8 bytes, 16.
    ASSERT_EQ(image.PixelSize(), 16);
    EXPECT_EQ(Bytes(image.Pixels(), image.Pixels() + 16),
              Bytes(second.begin() + 128, second.end()));
    EXPECT_EQ(image.Width, 4u);
    EXPECT_EQ(image.Height, 8u);
    EXPECT_EQ(image.BytesPerBlock, 8);
    EXPECT_EQ(image.InternalFormat, TDDSImage::FormatDXT1);
    // The first load's lower levels do not carry over into the second.
    EXPECT_EQ(image.Levels().size(), 1u);

    // A short file afterwards empties the store.
    WriteBytesToFile(folder.File("short.dds"), Bytes(100, 0));
    image.LoadFromFile(folder.File("short.dds"));
    EXPECT_EQ(image.PixelSize(), 0);
    EXPECT_TRUE(image.Levels().empty());
}

TEST(DDSImage, LoadFromFileFailures) {
    TTempFolder folder;
    TDDSImage image;
    const std::string missing = folder.File("missing.dds");
    try {
        image.LoadFromFile(missing);
        FAIL() << "no error for a missing file";
    } catch (const EFOpenError& e) {
        // The message names the path that could not be opened.
        EXPECT_EQ(e.Message, "Cannot open file " + missing);
    }
    // A folder cannot be loaded as a file either.
    EXPECT_THROW(image.LoadFromFile(folder.Path), EFOpenError);

    // A bad header raises through LoadFromFile as well, and the file is closed afterwards: the
    // descriptor count does not grow over many failing loads.
    TDdsDescription d = Description(TDdsFormat::DXT1, 4, 4);
    // A header size of 1 raises a size fault after the file has been opened.
    d.HeaderSize = 1;
    WriteBytesToFile(folder.File("bad.dds"), BuildSolidDds(d, {}));
    // Counts this process's open descriptors through /proc; whatever the listing holds itself is
    // counted alike both times.
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = openFiles();
    for (int i = 0; i < 50; ++i)
        EXPECT_THROW(image.LoadFromFile(folder.File("bad.dds")), Exception);
    // Fifty failing loads leave the count where it was.
    EXPECT_EQ(openFiles(), before);
}
