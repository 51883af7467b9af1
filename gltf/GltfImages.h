// A texture's pixels as the exporter needs them: the DXT blocks of a DDS file's top level decoded
// to RGBA.
#pragma once

#include "DDSImage.h"
#include "PngEncoder.h"

#include <cstdint>
#include <vector>

// The largest edge exported; GL drivers refuse larger textures too.
constexpr uint32_t MaxExportedImageEdge = 16384;

// Decodes the top level of a loaded DXT1, DXT3 or DXT5 texture. Raises Exception when it has no
// pixels, is larger than MaxExportedImageEdge, or its pixels fall short of its size: the loader
// reads only whole blocks of an edge longer than one block, so 6 x 3 pixels bring one block of
// the two they need.
TRgbaImage DecodeDdsImage(const TDDSImage& dds);

// Alpha set to 255 in every pixel: the viewer does not blend, so every material is opaque, and
// importers that read a texture's alpha as coverage would draw texels of alpha 0 dark.
void MakeOpaque(TRgbaImage& image);
