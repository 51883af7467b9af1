/*
 * Encodes DXT1, DXT3 and DXT5 images in which every 4x4 block is one solid colour, or a two-colour
 * checker, behind a 128-byte DDS header. BuildDdsHeader fills the fixed header from a
 * TDdsDescription and takes any override fields as given. BuildDds, BuildSolidDds and
 * BuildCheckerDds then append the top level block by block, followed by each lower mip level
 * filled with a single block repeated. Sizes in blocks come from DdsBlocksAcross, which computes
 * in 64 bits so that large widths do not wrap. Little-endian fields are either written in place
 * into a pre-sized buffer or appended.
 */
#include "DdsWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;

// Writes value little-endian over the four bytes at offset; the buffer must already hold those
// bytes, as the zero-filled 128-byte header does.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends value little-endian, low byte first.
void Put16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Four bytes of text, cut or padded with zeros.
void PutCode(std::vector<uint8_t>& bytes, size_t offset, const std::string& code) {
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = i < code.size() ? static_cast<uint8_t>(code[i]) : 0;
}

const char* FourCCOf(TDdsFormat format) {
    switch (format) {
    case TDdsFormat::DXT1:
        return "DXT1";
    case TDdsFormat::DXT3:
        return "DXT3";
    case TDdsFormat::DXT5:
        return "DXT5";
    }
    return "";
}

// The four-colour block that shows color0 everywhere: both endpoints the same, every index 0.
// With alpha 0 transparency the indices all take 3, which a DXT1 decoder reads as transparent
// black because color0 <= color1.
void AppendColorBlock(std::vector<uint8_t>& bytes, const TDdsColor& color, bool transparent) {
    const uint16_t c = PackRgb565(color);
    Put16(bytes, c);
    Put16(bytes, c);
    const uint8_t indices = transparent ? 0xFF : 0x00;
    bytes.insert(bytes.end(), 4, indices);
}

// The byte size of one level, with each side rounded up to whole blocks: 5x3 DXT5 gives 2x1 blocks
// of 16 bytes, 32 bytes in all. The product is kept in 64 bits, so a 65536x65536 DXT5 level (4
// GiB) stays exact until the header clamps it.
uint64_t LevelBytes(TDdsFormat format, uint64_t width, uint64_t height) {
    return uint64_t{DdsBlocksAcross(static_cast<uint32_t>(width))} *
           DdsBlocksAcross(static_cast<uint32_t>(height)) * DdsBlockBytes(format);
}

} // namespace

int DdsBlockBytes(TDdsFormat format) {
    return format == TDdsFormat::DXT1 ? 8 : 16;
}

uint32_t DdsBlocksAcross(uint32_t width) {
    // Rounds up in 64 bits, so a width near UINT32_MAX does not wrap. Width 5 gives 2, and width 0
    // gives 1 because a level always keeps at least one block.
    return std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{width} + 3) / 4));
}

uint16_t PackRgb565(const TDdsColor& color) {
    // Scales 0..255 to 0..31 (green to 0..63), adding 127 to round to the nearest value: red 128
    // gives 4095/255 = 16, and green 128 gives 8191/255 = 32. Red lands in bits 11-15, green in
    // bits 5-10 and blue in bits 0-4.
    const unsigned r = (color.r * 31u + 127u) / 255u;
    const unsigned g = (color.g * 63u + 127u) / 255u;
    const unsigned b = (color.b * 31u + 127u) / 255u;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

std::vector<uint8_t> EncodeSolidBlock(TDdsFormat format, const TDdsColor& color) {
    std::vector<uint8_t> bytes;
    switch (format) {
    case TDdsFormat::DXT1:
        AppendColorBlock(bytes, color, color.a < 128);
        break;
    case TDdsFormat::DXT3: {
        // Explicit alpha: 4 bits per pixel, two pixels per byte.
        const uint8_t a4 = static_cast<uint8_t>((color.a * 15u + 127u) / 255u);
        // a4 fills both nibbles of each of the 8 bytes, one byte per pair of pixels: alpha 128
        // gives (1920 + 127) / 255 = 8, so every byte is 0x88.
        bytes.insert(bytes.end(), 8, static_cast<uint8_t>(a4 | (a4 << 4)));
        // Passing false keeps every index 0, so every pixel shows color0 and alpha is left to the
        // alpha part.
        AppendColorBlock(bytes, color, false);
        break;
    }
    case TDdsFormat::DXT5:
        // Two alpha endpoints, then 16 three-bit indices; index 0 selects alpha0.
        bytes.push_back(color.a);
        bytes.push_back(color.a);
        // The six index bytes hold the 16 three-bit indices (48 bits), all 0.
        bytes.insert(bytes.end(), 6, 0);
        AppendColorBlock(bytes, color, false);
        break;
    }
    return bytes;
}

std::vector<uint8_t> BuildDdsHeader(const TDdsDescription& d) {
    std::vector<uint8_t> bytes(128, 0);
    // Zero or one level counts as unmipmapped; the mip-count flag and the complex and mipmap caps
    // are set only for two or more levels.
    const bool mipmapped = d.MipMapCount > 1;
    PutCode(bytes, 0, d.Magic);
    Put32(bytes, 4, d.HeaderSize);
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_LINEARSIZE;
    if (mipmapped)
        flags |= DDSD_MIPMAPCOUNT;
    // Overrides are written as they are, unchecked, so a damaged header can carry any flags.
    Put32(bytes, 8, d.OverrideFlags ? d.Flags : flags);
    Put32(bytes, 12, d.Height);
    Put32(bytes, 16, d.Width);
    const uint64_t linearSize = LevelBytes(d.Format, d.Width, d.Height);
    // The linear size of the top level, clamped to UINT32_MAX rather than wrapped when it does not
    // fit the 32-bit field.
    Put32(bytes, 20, static_cast<uint32_t>(std::min<uint64_t>(linearSize, UINT32_MAX)));
    Put32(bytes, 28, d.MipMapCount);
    Put32(bytes, 76, 32); // pixel-format structure size
    Put32(bytes, 80, d.OverridePixelFormatFlags ? d.PixelFormatFlags : DDPF_FOURCC);
    // An empty FourCC falls back to the format's own code.
    PutCode(bytes, 84, d.FourCC.empty() ? FourCCOf(d.Format) : d.FourCC);
    Put32(bytes, 108,
          mipmapped ? DDSCAPS_TEXTURE | DDSCAPS_COMPLEX | DDSCAPS_MIPMAP : DDSCAPS_TEXTURE);
    return bytes;
}

std::vector<uint8_t> BuildDds(const TDdsDescription& d, const std::vector<TDdsColor>& blockColors) {
    const uint64_t across = DdsBlocksAcross(d.Width);
    const uint64_t down = DdsBlocksAcross(d.Height);
    // Checked before anything is built. Since a level always has at least one block, a matching
    // count also keeps front() below from reading an empty vector.
    if (blockColors.size() != across * down)
        throw std::invalid_argument("BuildDds: one colour per block is needed");

    std::vector<uint8_t> bytes = BuildDdsHeader(d);
    for (const TDdsColor& color : blockColors) {
        const std::vector<uint8_t> block = EncodeSolidBlock(d.Format, color);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    const std::vector<uint8_t> fill = EncodeSolidBlock(d.Format, blockColors.front());
    uint32_t width = d.Width;
    uint32_t height = d.Height;
    // Each lower level halves the one above, rounding down but never below 1: 10x6 with 3 levels
    // gives a top of 3x2 blocks, then 5x3 (2x1 blocks), then 2x1 (1 block).
    for (uint32_t level = 1; level < d.MipMapCount; ++level) {
        width = std::max<uint32_t>(1, width / 2);
        height = std::max<uint32_t>(1, height / 2);
        const uint64_t blocks = uint64_t{DdsBlocksAcross(width)} * DdsBlocksAcross(height);
        for (uint64_t i = 0; i < blocks; ++i)
            bytes.insert(bytes.end(), fill.begin(), fill.end());
    }
    return bytes;
}

std::vector<uint8_t> BuildSolidDds(const TDdsDescription& d, const TDdsColor& color) {
    // Builds exactly the colour count that BuildDds checks for.
    const size_t blocks = size_t{DdsBlocksAcross(d.Width)} * DdsBlocksAcross(d.Height);
    return BuildDds(d, std::vector<TDdsColor>(blocks, color));
}

std::vector<uint8_t> EncodeCheckerBlock(const TDdsColor& even, const TDdsColor& odd) {
    uint16_t first = PackRgb565(even), second = PackRgb565(odd);
    // Four-colour mode needs color0 > color1: the larger one goes first and the pattern flips.
    const bool swapped = first < second;
    if (swapped)
        std::swap(first, second);
    std::vector<uint8_t> bytes;
    Put16(bytes, first);
    Put16(bytes, second);
    // Two bits a pixel, the leftmost pixel lowest: index 1 on the odd squares (0 on the swapped).
    const uint8_t evenRow = swapped ? 0x11 : 0x44;
    const uint8_t oddRow = swapped ? 0x44 : 0x11;
    for (int row = 0; row < 4; ++row)
        bytes.push_back(row % 2 == 0 ? evenRow : oddRow);
    return bytes;
}

std::vector<uint8_t> BuildCheckerDds(const TDdsDescription& d, const TDdsColor& even,
                                     const TDdsColor& odd, const TDdsColor& lowerLevels) {
    TDdsDescription description = d;
    // Forced to DXT1 so that the header's FourCC (unless overridden) and linear size match the
    // 8-byte checker blocks.
    description.Format = TDdsFormat::DXT1;
    std::vector<uint8_t> bytes = BuildDdsHeader(description);
    const std::vector<uint8_t> checker = EncodeCheckerBlock(even, odd);
    const uint64_t blocks = uint64_t{DdsBlocksAcross(d.Width)} * DdsBlocksAcross(d.Height);
    for (uint64_t i = 0; i < blocks; ++i)
        bytes.insert(bytes.end(), checker.begin(), checker.end());
    const std::vector<uint8_t> fill = EncodeSolidBlock(TDdsFormat::DXT1, lowerLevels);
    for (uint32_t level = 1; level < d.MipMapCount; ++level) {
        // The level size is the top size shifted down by level, with a minimum of 1, which matches
        // halving once per level.
        const uint32_t width = std::max<uint32_t>(1, d.Width >> level);
        const uint32_t height = std::max<uint32_t>(1, d.Height >> level);
        const uint64_t count = uint64_t{DdsBlocksAcross(width)} * DdsBlocksAcross(height);
        for (uint64_t i = 0; i < count; ++i)
            bytes.insert(bytes.end(), fill.begin(), fill.end());
    }
    return bytes;
}

void WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Tested after close, so a failed open, write or close all end in the exception.
    if (!file)
        throw std::runtime_error("Cannot write " + path);
}
