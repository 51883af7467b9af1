// Writes DDS textures with real DXT1/DXT3/DXT5 blocks, for test fixtures and sample textures.
// Every image is built from one colour per 4x4 block (solid blocks), which is enough for
// patterned textures such as bricks or tiles when each block gets its own colour. Header
// fields can be overridden to make damaged files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TDdsFormat { DXT1, DXT3, DXT5 };

struct TDdsColor {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// DDS header flags and pixel-format flags the writer sets.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDSD_LINEARSIZE = 0x80000;
constexpr uint32_t DDPF_FOURCC = 0x4;

struct TDdsDescription {
    TDdsFormat Format = TDdsFormat::DXT1;
    uint32_t Width = 4;
    uint32_t Height = 4;
    // 0 or 1: the top level only. More: that many levels, each half the size of the one above.
    uint32_t MipMapCount = 0;

    // Overrides for damaged headers; empty / unset means the correct value.
    std::string Magic = "DDS ";
    uint32_t HeaderSize = 124;
    bool OverrideFlags = false;
    uint32_t Flags = 0;
    bool OverridePixelFormatFlags = false;
    uint32_t PixelFormatFlags = 0;
    std::string FourCC; // empty: the code of Format
};

// Bytes of one compressed block: 8 for DXT1, 16 for DXT3 and DXT5.
int DdsBlockBytes(TDdsFormat format);

// Blocks across and down in a level of the given size, as a real DDS file stores them
// (a partial block at an edge still takes a whole block).
uint32_t DdsBlocksAcross(uint32_t width);

// RGB565 with rounding to the nearest representable value.
uint16_t PackRgb565(const TDdsColor& color);

// One block in which all 16 pixels have the colour. DXT1 turns alpha below 128 into its
// transparent colour; DXT3 stores alpha as 4 bits per pixel; DXT5 uses its first alpha endpoint.
std::vector<uint8_t> EncodeSolidBlock(TDdsFormat format, const TDdsColor& color);

// The 128 bytes of magic and header.
std::vector<uint8_t> BuildDdsHeader(const TDdsDescription& description);

// A whole file: header, the top level from one colour per block (row of blocks after row of
// blocks, DdsBlocksAcross(Width) x DdsBlocksAcross(Height) colours), then any lower mip levels
// filled with the first colour. Raises std::invalid_argument on a wrong colour count.
std::vector<uint8_t> BuildDds(const TDdsDescription& description,
                              const std::vector<TDdsColor>& blockColors);

// A whole file of one colour.
std::vector<uint8_t> BuildSolidDds(const TDdsDescription& description, const TDdsColor& color);

// An opaque DXT1 block of 1-pixel squares: even where x + y is even, odd elsewhere.
std::vector<uint8_t> EncodeCheckerBlock(const TDdsColor& even, const TDdsColor& odd);

// A DXT1 file whose top level is a checker of 1-pixel squares and whose lower levels (as many as
// the description counts) are of one colour: the checker's average as a good chain has it, or
// another colour to tell which levels are drawn.
std::vector<uint8_t> BuildCheckerDds(const TDdsDescription& description, const TDdsColor& even,
                                     const TDdsColor& odd, const TDdsColor& lowerLevels);

// Writes bytes to a file, replacing it. Raises std::runtime_error when the file cannot be written.
void WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);
