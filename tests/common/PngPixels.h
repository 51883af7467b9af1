// A PNG file's pixels read back with stb_image, for tests of programs that write pictures
// without any GUI library in the build.
#pragma once

#include <stb/stb_image.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TPngPixels {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Rgb; // 0xRRGGBB a pixel, the top row first; empty when unreadable

    uint32_t At(int x, int y) const { return Rgb[static_cast<size_t>(y) * Width + x]; }
};

inline TPngPixels ReadPngPixels(const std::string& path) {
    TPngPixels image;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load(path.c_str(), &image.Width, &image.Height, &channels, 3), stbi_image_free);
    if (!data)
        return {};
    image.Rgb.resize(static_cast<size_t>(image.Width) * image.Height);
    for (size_t i = 0; i < image.Rgb.size(); ++i)
        image.Rgb[i] = uint32_t{data.get()[i * 3]} << 16 | uint32_t{data.get()[i * 3 + 1]} << 8 |
                       data.get()[i * 3 + 2];
    return image;
}
