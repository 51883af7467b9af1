// Textures whose headers claim any size, for the programs that must survive them, and the look a
// texture that was left out gives: the missing-texture checker's black and magenta squares.
#pragma once

#include "DdsWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct TClaimedSize {
    uint32_t Width, Height;
};

// Widths and heights at every power of two from 2^12 to 2^31, the other side 4.
inline std::vector<TClaimedSize> PowersOfTwo() {
    std::vector<TClaimedSize> sizes;
    for (int power = 12; power <= 31; ++power) {
        sizes.push_back({uint32_t{1} << power, 4});
        sizes.push_back({4, uint32_t{1} << power});
    }
    return sizes;
}

inline std::string ClaimedSizeName(const testing::TestParamInfo<TClaimedSize>& info) {
    return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
}

// An orange texture whose header gives the size. The reader refuses an edge past 16384 before
// reading a pixel, so larger ones carry a block of pixels alone; the others carry all of theirs.
inline std::vector<uint8_t> ClaimedTexture(uint32_t width, uint32_t height) {
    TDdsDescription d;
    d.Width = width;
    d.Height = height;
    if (width <= 16384 && height <= 16384)
        return BuildSolidDds(d, {255, 128, 0, 255});
    std::vector<uint8_t> bytes = BuildDdsHeader(d);
    bytes.resize(bytes.size() + 64);
    return bytes;
}

// A pixel of the missing-texture checker, lit: one of its black or its magenta squares.
inline bool IsPlaceholderColour(int red, int green, int blue) {
    const bool dark = red < 30 && green < 30 && blue < 30;
    const bool magenta = green < 30 && red > 150 && std::abs(red - blue) < 30;
    return dark || magenta;
}
