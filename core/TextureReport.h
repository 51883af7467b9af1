// What the texture lookup finds and reads for each image block, without any GL: the inspector
// window shows it and nifdump --json writes it.
#pragma once

#include "NIFFile.h"
#include "TextureRoots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TTextureResult {
    const TNiImage* Image = nullptr;
    std::optional<std::string> Path;  // the file (or "ARCHIVE/ENTRY") the lookup chose; none when
                                      // nothing was found
    std::optional<TTextureRoot> Root; // the root it was found in
    std::vector<std::string> Tried;   // for a texture not found: each root and name looked at
    bool Loaded = false;              // read as DDS, with pixels
    std::string Format;               // "DXT1", "DXT3" or "DXT5" when loaded
    uint32_t Width = 0;
    uint32_t Height = 0;
    int64_t Bytes = 0; // the top level's compressed bytes
    // Why a found file was not loaded: the DDS loader's message, or the load command's line
    // "No pixels loaded!  Bad format?" (without its indentation) for a file too short for a
    // header. For a name not looked up at all: TextureNameRefusal's reason.
    std::string Problem;
};

// One result per TNiImage of the model, in block order, looked up in the roots with the texture
// lookup's rules. Unlike the load command, a DDS error is kept as that image's Problem and the
// other images are still read. Images of equal stored names share one lookup and one read.
std::vector<TTextureResult> ReportTextures(const TNIFFile& model,
                                           const std::vector<TTextureRoot>& roots);
// The same with the folder as the only root.
std::vector<TTextureResult> ReportTextures(const TNIFFile& model, const std::string& folder);

// The name of a TDDSImage internal format: "DXT1", "DXT3", "DXT5", or "?" for any other value.
const char* DdsFormatName(uint32_t internalFormat);
