// RGBA pixels as a PNG file's bytes: the one PNG encoder of every program (stb's).
#pragma once

#include <cstdint>
#include <vector>

struct TRgbaImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Pixels; // 4 bytes a pixel, the top row first
};

// Raises Exception when the image is empty, its pixels fall short of its size, or it cannot be
// encoded.
std::vector<uint8_t> EncodePng(const TRgbaImage& image);
