// The sample textures: patterns drawn one colour per 4x4 block, which the DDS writer turns into
// solid DXT blocks. Each texture is stored on disk under one name and named by the models under
// another, so that the samples exercise the viewer's texture lookup: a name that differs only in
// letter case, and a ".tga" name whose ".dds" twin is found instead.
#pragma once

#include "DdsWriter.h"

#include <string>
#include <vector>

struct TSampleTexture {
    std::string FileName;   // on disk, next to the models
    std::string StoredName; // as the models' image blocks name it
    bool SourceTexture;     // named by an "NiSourceTexture" block rather than an "NiImage"
    TDdsFormat Format;
    uint32_t Size; // width and height in pixels
    // The colour of block (column, row); rows go down the image.
    TDdsColor (*Pattern)(uint32_t column, uint32_t row);
};

enum TSampleTextureIndex { txBricks, txRoofTiles, txGrass, txCobbles, SampleTextureCount };

// The textures, indexed by TSampleTextureIndex.
const std::vector<TSampleTexture>& SampleTextures();

// The DDS file of a texture.
std::vector<uint8_t> BuildSampleTexture(const TSampleTexture& texture);

// The colour the texture looks like from afar: the average of its blocks.
TDdsColor AverageColor(const TSampleTexture& texture);

// A small integer hash of a block position and a seed, for irregular patterns that come out
// the same on every run.
uint32_t HashBlock(uint32_t column, uint32_t row, uint32_t seed);
