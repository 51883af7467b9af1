// Reads a DDS texture into the compressed bytes of its top level and of the smaller levels the
// file holds after it, with their sizes and the OpenGL internal format under which those bytes
// are uploaded. DXT1, DXT3 and DXT5 only; nothing is decompressed or converted.
#pragma once

#include "Exceptions.h"
#include "Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TVCLMemoryStream;

// A texture whose header gives an edge past TDDSImage::MaxEdge: refused before a pixel is read, so
// that a few bytes of header cannot ask for gigabytes. Callers leave that image out and go on.
class ETextureTooLarge : public Exception {
  public:
    ETextureTooLarge(uint32_t width, uint32_t height);
};

class TDDSImage {
  public:
    static constexpr int64_t HeaderBytes = 128; // magic and the 124-byte header
    // OpenGL S3TC internal formats (GL_COMPRESSED_RGBA_S3TC_DXTn_EXT).
    static constexpr uint32_t FormatDXT1 = 0x83F1;
    static constexpr uint32_t FormatDXT3 = 0x83F2;
    static constexpr uint32_t FormatDXT5 = 0x83F3;
    // No GL driver takes a longer edge, and at it a DXT5 top level is already 256 MiB.
    static constexpr uint32_t MaxEdge = 16384;

    TDDSImage();
    ~TDDSImage();
    TDDSImage(const TDDSImage&) = delete;
    TDDSImage& operator=(const TDDSImage&) = delete;

    // Opens the file read-only (EFOpenError when it cannot) and closes it in every case.
    void LoadFromFile(const std::string& fileName);
    // Reads from the stream's position, which should be the start of the DDS data. A stream
    // shorter than a header is no error: PixelSize stays 0. Header faults raise Exception.
    void LoadFromStream(TStream& stream);
    // The header alone, checked as LoadFromStream checks it (ETextureTooLarge past MaxEdge); the
    // stream is left at the first pixel. False, with nothing read, for a stream shorter than a
    // header (as LoadFromStream, by its size). For readers that take the pixels a block row at a
    // time.
    bool ReadHeader(TStream& stream);
    // The bytes of the top level that LoadFromStream reads for the header read last.
    int64_t TopLevelBytes() const;

    // The top level's compressed bytes; valid until the next load or destruction.
    const uint8_t* Pixels() const;
    int64_t PixelSize() const;

    // One level of the stored chain: level 0 is the top level, each next one half as large.
    struct TLevel {
        uint32_t Width = 0, Height = 0;
        int64_t Offset = 0, Size = 0; // of its bytes in the store
    };
    // Level 0 alone unless the header counts more levels and the file holds all of them; a
    // file cut short anywhere past the top level keeps the top level only. Empty with no pixels.
    const std::vector<TLevel>& Levels() const { return FLevels; }
    const uint8_t* LevelPixels(size_t level) const;

    uint32_t divSize = 0;      // block edge in pixels
    int32_t BytesPerBlock = 0; // 8 for DXT1, 16 for DXT3 and DXT5
    uint32_t InternalFormat = 0;
    uint32_t Height = 0;
    uint32_t Width = 0;

  private:
    std::unique_ptr<TVCLMemoryStream> PixelStore;

  public:
    uint32_t MipMapCount = 0; // as the header says; Levels() holds what the file backs

  private:
    std::vector<TLevel> FLevels;

    void ReadLowerLevels(TStream& stream);
    void CheckHeader(const uint8_t* header);
    void SelectFormat(const uint8_t* header);
};
