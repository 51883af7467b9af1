#include "SampleTextures.h"

#include <algorithm>

uint32_t HashBlock(uint32_t column, uint32_t row, uint32_t seed) {
    uint32_t h = column * 0x9E3779B1u ^ (row + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

namespace {

uint8_t Clamp(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// The colour shifted by a hashed amount of up to `spread` in each channel (the same for all
// three, so the hue stays), plus `extra` on red.
TDdsColor Vary(TDdsColor base, uint32_t hash, int spread, int extra = 0) {
    const int shift = static_cast<int>(hash % (2 * spread + 1)) - spread;
    return {Clamp(base.r + shift + extra), Clamp(base.g + shift), Clamp(base.b + shift), base.a};
}

// Courses four blocks high (the fourth is mortar), bricks eight blocks long, every other course
// shifted by half a brick.
TDdsColor Bricks(uint32_t column, uint32_t row) {
    const uint32_t course = row / 4;
    const uint32_t shifted = column + (course % 2) * 4;
    if (row % 4 == 3 || shifted % 8 == 7)
        return Vary({196, 190, 178}, HashBlock(column, row, 1), 6);
    const uint32_t brick = shifted / 8;
    const int brickShift = static_cast<int>(HashBlock(brick, course, 2) % 41) - 20;
    return Vary({168, 74, 54}, HashBlock(column, row, 3), 6, brickShift);
}

// Rows of tiles four blocks high, lightest at their top edge and shaded where the next row
// overlaps them; every other row shifted by half a tile.
TDdsColor RoofTiles(uint32_t column, uint32_t row) {
    const uint32_t tileRow = row / 4;
    const uint32_t shifted = column + (tileRow % 2) * 2;
    static constexpr int shade[4] = {18, 6, -6, -40};
    int s = shade[row % 4];
    if (shifted % 4 == 3)
        s -= 22; // the gap between two tiles
    const int tileShift = static_cast<int>(HashBlock(shifted / 4, tileRow, 4) % 25) - 12;
    const TDdsColor base{190, 86, 50};
    return {Clamp(base.r + s + tileShift), Clamp(base.g + s / 2 + tileShift / 2),
            Clamp(base.b + s / 3), 255};
}

// Irregular greens with darker clumps and a few yellow flowers.
TDdsColor Grass(uint32_t column, uint32_t row) {
    const uint32_t h = HashBlock(column, row, 5);
    if (h % 53 == 0)
        return {226, 214, 84, 255};
    if (h % 7 == 0)
        return Vary({48, 104, 34}, h >> 8, 8);
    return {Clamp(66 + static_cast<int>(h >> 8) % 24), Clamp(124 + static_cast<int>(h >> 16) % 36),
            Clamp(40 + static_cast<int>(h >> 24) % 16), 255};
}

// Stones three blocks wide with one-block joints, every other row shifted.
TDdsColor Cobbles(uint32_t column, uint32_t row) {
    const uint32_t stoneRow = row / 4;
    const uint32_t shifted = column + (stoneRow % 2) * 2;
    if (row % 4 == 3 || shifted % 4 == 3)
        return {74, 68, 60, 255};
    const uint32_t h = HashBlock(shifted / 4, stoneRow, 6);
    return Vary({150, 144, 134}, h, 22);
}

} // namespace

const std::vector<TSampleTexture>& SampleTextures() {
    static const std::vector<TSampleTexture> textures = {
        {"bricks.dds", "Bricks.DDS", true, TDdsFormat::DXT1, 128, Bricks},
        {"rooftiles.dds", "rooftiles.tga", false, TDdsFormat::DXT3, 128, RoofTiles},
        {"grass.dds", "grass.dds", true, TDdsFormat::DXT5, 128, Grass},
        {"cobbles.dds", "cobbles.dds", false, TDdsFormat::DXT1, 64, Cobbles},
    };
    return textures;
}

std::vector<uint8_t> BuildSampleTexture(const TSampleTexture& texture) {
    const uint32_t blocks = texture.Size / 4;
    std::vector<TDdsColor> colors;
    colors.reserve(blocks * blocks);
    for (uint32_t row = 0; row < blocks; ++row)
        for (uint32_t column = 0; column < blocks; ++column)
            colors.push_back(texture.Pattern(column, row));
    TDdsDescription description;
    description.Format = texture.Format;
    description.Width = texture.Size;
    description.Height = texture.Size;
    return BuildDds(description, colors);
}

TDdsColor AverageColor(const TSampleTexture& texture) {
    const uint32_t blocks = texture.Size / 4;
    uint64_t r = 0, g = 0, b = 0;
    for (uint32_t row = 0; row < blocks; ++row) {
        for (uint32_t column = 0; column < blocks; ++column) {
            const TDdsColor c = texture.Pattern(column, row);
            r += c.r;
            g += c.g;
            b += c.b;
        }
    }
    const uint64_t n = uint64_t{blocks} * blocks;
    return {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n),
            255};
}
