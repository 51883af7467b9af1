// The DDS writer makes every DDS fixture, so its bytes are checked against values worked out by
// hand here rather than against the loader it feeds.
#include "DdsWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Joins four bytes from offset into a little-endian 32-bit value. The top byte is cast before its
// shift by 24 because a byte promoted to int and shifted there could overflow a signed int. The
// caller keeps offset + 3 inside the vector.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

using Bytes = std::vector<uint8_t>;

} // namespace

// Each channel is scaled by value * max / 255 and rounded to nearest, with max 31, 63 and 31 for
// red, green and blue, then packed as red in bits 11-15, green in 5-10 and blue in 0-4. For
// example {8, 4, 8} gives 8 * 31 / 255 = 0.97 -> 1, 4 * 63 / 255 = 0.99 -> 1 and 1 again, so 1 <<
// 11 | 1 << 5 | 1 = 0x0821.
TEST(DdsWriter, PackRgb565RoundsToNearest) {
    struct Case {
        TDdsColor Color;
        uint16_t Expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 255}, 0x0000},
        {{255, 255, 255, 255}, 0xFFFF},
        {{255, 0, 0, 255}, 0xF800},
        {{0, 255, 0, 255}, 0x07E0},
        {{0, 0, 255, 255}, 0x001F},
        // 255 * 31 / 255 = 31, 128 * 63 / 255 = 31.6 -> 32
        {{255, 128, 0, 255}, 0xFC00},
        // 4 * 31 / 255 = 0.49 rounds down, 5 * 31 / 255 = 0.61 rounds up
        {{4, 0, 4, 255}, 0x0000},
        {{5, 0, 5, 255}, 0x0801},
        {{8, 4, 8, 255}, 0x0821},
    };
    // The channels are printed as int so that a failure shows numbers rather than raw characters.
    for (const Case& c : cases)
        EXPECT_EQ(PackRgb565(c.Color), c.Expected)
            << int(c.Color.r) << "," << int(c.Color.g) << "," << int(c.Color.b);
}

// A solid DXT1 block is both 16-bit endpoints little-endian (0xFC00 as 00 FC) followed by four
// bytes of 2-bit indices. Equal endpoints put the block in the three-colour mode, which is why
// index 3 is the transparent entry. DXT3 puts eight bytes of 4-bit alphas in front of that colour
// block, and DXT5 puts two alpha endpoint bytes and six bytes of 3-bit indices there.
TEST(DdsWriter, SolidBlocksHaveHandComputedBytes) {
    struct Case {
        TDdsFormat Format;
        TDdsColor Color;
        Bytes Expected;
    };
    const Case cases[] = {
        // Orange 0xFC00 in both endpoints, every index 0.
        {TDdsFormat::DXT1, {255, 128, 0, 255}, {0x00, 0xFC, 0x00, 0xFC, 0, 0, 0, 0}},
        // Alpha below 128: every index 3, the transparent entry of the three-colour mode.
        {TDdsFormat::DXT1, {255, 128, 0, 0}, {0x00, 0xFC, 0x00, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF}},
        // 136 * 15 / 255 = 8 in each nibble.
        {TDdsFormat::DXT3,
         {255, 128, 0, 136},
         {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0xFC, 0x00, 0xFC, 0, 0, 0, 0}},
        {TDdsFormat::DXT3,
         {0, 0, 255, 255},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0}},
        // Both alpha endpoints 136, all sixteen 3-bit indices 0.
        {TDdsFormat::DXT5,
         {255, 128, 0, 136},
         {0x88, 0x88, 0, 0, 0, 0, 0, 0, 0x00, 0xFC, 0x00, 0xFC, 0, 0, 0, 0}},
    };
    // The format enum is printed as an int so a failure names the case.
    for (const Case& c : cases)
        EXPECT_EQ(EncodeSolidBlock(c.Format, c.Color), c.Expected) << int(c.Format);
}

// The header is 128 bytes: a 4-byte magic, then a 124-byte structure whose offsets from the start
// of the file are checked here.
TEST(DdsWriter, HeaderFields) {
    TDdsDescription d;
    d.Format = TDdsFormat::DXT5;
    d.Width = 256;
    d.Height = 128;
    const Bytes header = BuildDdsHeader(d);
    ASSERT_EQ(header.size(), 128u);
    EXPECT_EQ(Bytes(header.begin(), header.begin() + 4), (Bytes{'D', 'D', 'S', ' '}));
    EXPECT_EQ(Get32(header, 4), 124u);
    EXPECT_EQ(Get32(header, 8),
              DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_LINEARSIZE);
    EXPECT_EQ(Get32(header, 12), 128u);
    EXPECT_EQ(Get32(header, 16), 256u);
    // The linear size is the size of the top level: 256 / 4 = 64 blocks across, 128 / 4 = 32 down,
    // and 16 bytes per DXT5 block, giving 32768.
    EXPECT_EQ(Get32(header, 20), 64u * 32u * 16u);
    // With no mip count set, the field stays 0 and the mip flag is absent from the flags checked
    // above.
    EXPECT_EQ(Get32(header, 28), 0u);
    // The pixel format structure's own size field is always 32.
    EXPECT_EQ(Get32(header, 76), 32u);
    EXPECT_EQ(Get32(header, 80), DDPF_FOURCC);
    EXPECT_EQ(Bytes(header.begin() + 84, header.begin() + 88), (Bytes{'D', 'X', 'T', '5'}));
    EXPECT_EQ(Get32(header, 108), 0x1000u);
}

// Every override is written as given, even where it contradicts the format or the other fields, so
// a test can build a header that a loader must reject.
TEST(DdsWriter, HeaderOverridesMakeDamagedHeaders) {
    TDdsDescription d;
    d.Magic = "XYZ";
    d.HeaderSize = 100;
    d.OverrideFlags = true;
    d.Flags = 0x6;
    d.OverridePixelFormatFlags = true;
    d.PixelFormatFlags = 0;
    d.FourCC = "DXT2";
    const Bytes header = BuildDdsHeader(d);
    // A magic shorter than four characters is padded with zero bytes.
    EXPECT_EQ(Bytes(header.begin(), header.begin() + 4), (Bytes{'X', 'Y', 'Z', 0}));
    EXPECT_EQ(Get32(header, 4), 100u);
    EXPECT_EQ(Get32(header, 8), 0x6u);
    EXPECT_EQ(Get32(header, 80), 0u);
    EXPECT_EQ(Bytes(header.begin() + 84, header.begin() + 88), (Bytes{'D', 'X', 'T', '2'}));
}

// The colours are taken one per 4x4 block in row order, and each block stores its colour packed
// into both endpoints.
TEST(DdsWriter, FileHoldsOneBlockPerTileInRowOrder) {
    TDdsDescription d;
    d.Format = TDdsFormat::DXT1;
    d.Width = 8;
    // ceil(8 / 4) = 2 blocks across and ceil(6 / 4) = 2 down, so 4 blocks of 8 bytes follow the
    // header.
    d.Height = 6; // two rows of blocks, the second one partial
    const std::vector<TDdsColor> colors = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    const Bytes file = BuildDds(d, colors);
    ASSERT_EQ(file.size(), 128u + 4 * 8);
    const uint16_t expected[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = 128 + 8 * i;
        EXPECT_EQ(file[at] | file[at + 1] << 8, expected[i]) << i;
        EXPECT_EQ(file[at + 2] | file[at + 3] << 8, expected[i]) << i;
    }
    // Three colours for four blocks is rejected with std::invalid_argument.
    EXPECT_THROW(BuildDds(d, std::vector<TDdsColor>(3)), std::invalid_argument);
}

// Each level halves the width and height, never below 1, and holds ceil(w / 4) * ceil(h / 4)
// blocks. For example 16x4 over three levels is 16x4 (4 blocks), 8x2 (2) and 4x1 (1), 7 blocks in
// all.
TEST(DdsWriter, MipChainHasEveryLevel) {
    struct Case {
        TDdsFormat Format;
        uint32_t Width, Height, Mips;
        size_t Blocks; // worked out level by level
    };
    const Case cases[] = {
        // 64x64: 16x16, 8x8, 4x4, 2x2, then 2x2, 1x1 and 1x1 pixels each one block.
        {TDdsFormat::DXT3, 64, 64, 7, 256 + 64 + 16 + 4 + 1 + 1 + 1},
        {TDdsFormat::DXT1, 4, 4, 1, 1},
        {TDdsFormat::DXT5, 16, 4, 3, 4 + 2 + 1},
        {TDdsFormat::DXT1, 6, 4, 0, 2},
    };
    for (const Case& c : cases) {
        TDdsDescription d;
        d.Format = c.Format;
        d.Width = c.Width;
        d.Height = c.Height;
        d.MipMapCount = c.Mips;
        const Bytes file = BuildSolidDds(d, {10, 20, 30, 255});
        EXPECT_EQ(file.size(), 128 + c.Blocks * DdsBlockBytes(c.Format))
            << c.Width << "x" << c.Height;
        // The count is stored as given, 0 included. A count of 0 still writes one level, as the
        // 6x4 case shows: 2 x 1 blocks.
        EXPECT_EQ(Get32(file, 28), c.Mips);
        // The mip count flag is set only when there is more than one level.
        EXPECT_EQ((Get32(file, 8) & DDSD_MIPMAPCOUNT) != 0, c.Mips > 1);
    }
}
