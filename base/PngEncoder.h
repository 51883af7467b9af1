// RGBA pixels as a PNG file's bytes: the one PNG encoder of every program (stb's).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TRgbaImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Pixels; // 4 bytes a pixel, the top row first
};

// Raises Exception when the image is empty, its pixels fall short of its size, or it cannot be
// encoded.
std::vector<uint8_t> EncodePng(const TRgbaImage& image);

// A tEXt chunk: keyword and text in Latin-1 (the thumbnail cache's keys and values are ASCII).
struct TPngText {
    std::string Keyword, Text;
};

// The same, with the texts as tEXt chunks right after the header, where a reader that stops at
// the image data still finds them.
std::vector<uint8_t> EncodePng(const TRgbaImage& image, const std::vector<TPngText>& texts);

// The tEXt chunks of a PNG file's bytes up to its image data (a prefix of the file is enough);
// none when the bytes are no PNG. A chunk cut short, or one whose CRC is wrong, ends the list.
std::vector<TPngText> ReadPngTexts(std::span<const uint8_t> bytes);
