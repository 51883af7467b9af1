// A texture's pixels as the exporter writes them: the DXT blocks of a DDS file's top level decoded
// and encoded as PNG a row of blocks at a time, so that memory does not grow with the texture.
#pragma once

#include "Stream.h"

#include <cstdint>
#include <memory>
#include <vector>

// An image with a longer edge is written halved, as often as it takes to fit: its pixels come to
// 64 MiB at most, and no importer is kept from loading it.
constexpr uint32_t MaxExportedImageEdge = 4096;

struct TExportedImage {
    std::vector<uint8_t> Png;
    uint32_t Width = 0, Height = 0;             // as written
    uint32_t SourceWidth = 0, SourceHeight = 0; // as the file gives them
};

// Reads a DXT1, DXT3 or DXT5 file from the stream's position and encodes its top level as an
// opaque RGBA PNG, each pixel of a scaled image the mean of those it stands for. Alpha is 255
// everywhere: the viewer does not blend, so every material is opaque, and importers that read a
// texture's alpha as coverage would draw texels of alpha 0 dark. Raises the loader's exceptions
// (ETextureTooLarge past TDDSImage::MaxEdge), "No pixels loaded" for a stream shorter than a
// header, "Cannot encode a WxH image as PNG" for an edge of 0, and "Pixels fall short of WxH"
// when the loader's whole blocks do not cover the image: it reads only whole blocks of an edge
// longer than one block, so 6 x 3 pixels bring one block of the two they need.
TExportedImage ExportDdsImage(TStream& stream);

// PNG bytes made a row at a time: filtered and deflated as the rows come, so that only the
// compressed bytes are kept.
class TPngRowEncoder {
  public:
    // Raises Exception "Cannot encode a WxH image as PNG" for an edge of 0 or past 2^31 - 1.
    TPngRowEncoder(uint32_t width, uint32_t height);
    ~TPngRowEncoder();
    TPngRowEncoder(const TPngRowEncoder&) = delete;
    TPngRowEncoder& operator=(const TPngRowEncoder&) = delete;

    // Width x 4 bytes of RGBA; rows past the height are ignored.
    void AddRow(const uint8_t* rgba);
    // The file; raises Exception when fewer rows than the height came.
    std::vector<uint8_t> Finish();

  private:
    void Deflate(const uint8_t* data, size_t size, int flush);
    void AppendChunk(const char* type, const uint8_t* data, size_t size);

    uint32_t Width, Height, Rows = 0;
    struct TState;
    std::unique_ptr<TState> State;
    std::vector<uint8_t> Filtered, Output;
};
