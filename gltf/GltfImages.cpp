/*
 * Turns a DXT-compressed DDS image's top level into a PNG, one row of 4x4 blocks at a time,
 * without holding the whole image. squish decompresses each block row into a strip of four pixel
 * rows. TScaledRows then averages those pixels down by a power of two until neither edge passes
 * MaxExportedImageEdge. TPngRowEncoder filters each output row and deflates it straight into IDAT
 * chunks. The encoder must receive exactly its height in rows before Finish; the last row ends the
 * deflate stream.
 */
#include "GltfImages.h"

#include "DDSImage.h"
#include "Exceptions.h"
#include "Format.h"

#include <squish.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace {

int SquishFormat(uint32_t internalFormat) {
    // Only DXT1, DXT3 and DXT5 are decoded; any other internal format throws.
    switch (internalFormat) {
    case TDDSImage::FormatDXT1:
        return squish::kDxt1;
    case TDDSImage::FormatDXT3:
        return squish::kDxt3;
    case TDDSImage::FormatDXT5:
        return squish::kDxt5;
    default:
        throw Exception(Format("Unsupported texture format 0x%X", internalFormat));
    }
}

Exception CannotEncode(uint32_t width, uint32_t height) {
    return Exception(Format("Cannot encode a %ux%u image as PNG", width, height));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    // PNG stores its lengths, sizes and CRCs big-endian, most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t HalvingsToFit(uint32_t width, uint32_t height) {
    // ((n - 1) >> shift) + 1 is n divided by 2^shift, rounded up. For example, 1000 with shift 3
    // gives 999 >> 3 = 124, plus 1, so 125.
    uint32_t shift = 0;
    while (((width - 1) >> shift) + 1 > MaxExportedImageEdge ||
           ((height - 1) >> shift) + 1 > MaxExportedImageEdge)
        ++shift;
    return shift;
}

// The pixels of one row of blocks become output rows as the box of each output row fills.
class TScaledRows {
  public:
    TScaledRows(uint32_t width, uint32_t height, uint32_t shift, TPngRowEncoder& png)
        : Width(width), Height(height), Shift(shift), OutWidth(((width - 1) >> shift) + 1),
          Sums(size_t{OutWidth} * 3), Row(size_t{OutWidth} * 4, 255), Png(png) {}

    void Add(const uint8_t* rgba, uint32_t y) {
        for (uint32_t x = 0; x < Width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                Sums[size_t{x >> Shift} * 3 + c] += rgba[size_t{x} * 4 + c];
        const uint32_t box = 1u << Shift;
        // The row is emitted when it closes a box or is the image's last row. With Shift 1 and
        // Height 5, rows 1 and 3 emit 2 rows each, and row 4 emits 4 % 2 + 1 = 1.
        if ((y + 1) % box == 0 || y + 1 == Height)
            Emit(y % box + 1);
    }

  private:
    void Emit(uint32_t rows) {
        const uint32_t box = 1u << Shift;
        for (uint32_t x = 0; x < OutWidth; ++x) {
            // The last output column may be partial: with Width 5 and Shift 1, column 2 gets
            // min(2, 5 - 4) = 1 column.
            const uint64_t columns = std::min(box, Width - x * box);
            for (uint32_t c = 0; c < 3; ++c) {
                uint64_t& sum = Sums[size_t{x} * 3 + c];
                Row[size_t{x} * 4 + c] =
                    static_cast<uint8_t>((sum + columns * rows / 2) / (columns * rows));
                sum = 0;
            }
        }
        Png.AddRow(Row.data());
    }

    uint32_t Width, Height, Shift, OutWidth;
    std::vector<uint64_t> Sums;
    std::vector<uint8_t> Row;
    TPngRowEncoder& Png;
};

} // namespace

struct TPngRowEncoder::TState {
    z_stream Stream{};
};

TPngRowEncoder::TPngRowEncoder(uint32_t width, uint32_t height)
    : Width(width), Height(height), State(std::make_unique<TState>()) {
    // The limits keep a row of four bytes per pixel plus its filter byte within int32, and the
    // height within PNG's largest of 2^31 - 1.
    if (width == 0 || height == 0 || width > INT32_MAX / 4 || height > INT32_MAX)
        throw CannotEncode(width, height);
    if (deflateInit(&State->Stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EOutOfMemory();
    static constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Output.assign(std::begin(Signature), std::end(Signature));
    std::vector<uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    // Bit depth 8, colour type 6 (RGBA), then compression, filter method and interlace all 0.
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits a channel, RGBA, no interlace
    AppendChunk("IHDR", header.data(), header.size());
    // One filter-type byte leads the four bytes of each pixel.
    Filtered.resize(size_t{width} * 4 + 1);
}

TPngRowEncoder::~TPngRowEncoder() {
    deflateEnd(&State->Stream);
}

// The Sub filter: neighbouring texels of a texture are alike, and it needs no earlier row.
void TPngRowEncoder::AddRow(const uint8_t* rgba) {
    // Rows past the height are ignored, since the stream was already finished on the last one.
    if (Rows == Height)
        return;
    Filtered[0] = 1;
    const size_t bytes = size_t{Width} * 4;
    for (size_t i = 0; i < bytes; ++i)
        Filtered[i + 1] = static_cast<uint8_t>(rgba[i] - (i >= 4 ? rgba[i - 4] : 0));
    ++Rows;
    // Z_FINISH on the last row flushes everything pending and closes the zlib stream.
    Deflate(Filtered.data(), Filtered.size(), Rows == Height ? Z_FINISH : Z_NO_FLUSH);
}

std::vector<uint8_t> TPngRowEncoder::Finish() {
    // Fewer rows than the height would leave the zlib stream unfinished, so Finish refuses.
    if (Rows < Height)
        throw CannotEncode(Width, Height);
    AppendChunk("IEND", nullptr, 0);
    return std::move(Output);
}

void TPngRowEncoder::Deflate(const uint8_t* data, size_t size, int flush) {
    z_stream& z = State->Stream;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    std::array<uint8_t, 65536> chunk;
    int result = Z_OK;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR)
            throw CannotEncode(Width, Height);
        if (const size_t made = chunk.size() - z.avail_out; made > 0)
            AppendChunk("IDAT", chunk.data(), made);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

void TPngRowEncoder::AppendChunk(const char* type, const uint8_t* data, size_t size) {
    Put32(Output, static_cast<uint32_t>(size));
    const size_t start = Output.size();
    Output.insert(Output.end(), type, type + 4);
    if (size > 0)
        Output.insert(Output.end(), data, data + size);
    // The CRC covers the chunk type and data but not the length, which was written before start.
    Put32(Output, static_cast<uint32_t>(
                      crc32(0, Output.data() + start, static_cast<uInt>(Output.size() - start))));
}

// Checks that a header is present and the size is non-zero, that the format is known, and that the
// top level holds every block row and lies within the stream; only then does it read. For 10x6
// DXT1 (8 bytes a block) that is 3 x 2 blocks, with rowBytes 24 and 48 bytes needed.
TExportedImage ExportDdsImage(TStream& stream) {
    TDDSImage dds;
    if (!dds.ReadHeader(stream))
        throw Exception("No pixels loaded");
    const uint32_t width = dds.Width, height = dds.Height;
    if (width == 0 || height == 0)
        throw CannotEncode(width, height);
    const int flags = SquishFormat(dds.InternalFormat);
    const size_t across = (size_t{width} + 3) / 4, down = (size_t{height} + 3) / 4;
    const auto rowBytes = static_cast<int64_t>(across) * dds.BytesPerBlock;
    if (rowBytes * static_cast<int64_t>(down) > dds.TopLevelBytes())
        throw Exception(Format("Pixels fall short of %ux%u", width, height));
    if (dds.TopLevelBytes() > stream.Size() - stream.Position())
        throw EReadError();
    const uint32_t shift = HalvingsToFit(width, height);
    TExportedImage image{
        {}, ((width - 1) >> shift) + 1, ((height - 1) >> shift) + 1, width, height};
    TPngRowEncoder png(image.Width, image.Height);
    TScaledRows rows(width, height, shift, png);
    std::vector<uint8_t> blocks(static_cast<size_t>(rowBytes));
    std::vector<uint8_t> strip(across * 4 * 16);
    std::array<uint8_t, 64> texels;
    for (size_t by = 0; by < down; ++by) {
        stream.ReadBuffer(blocks.data(), rowBytes);
        for (size_t bx = 0; bx < across; ++bx) {
            squish::Decompress(texels.data(), blocks.data() + bx * dds.BytesPerBlock, flags);
            for (size_t ty = 0; ty < 4; ++ty)
                std::copy_n(texels.data() + ty * 16, 16, strip.data() + (ty * across + bx) * 16);
        }
        // In the last block row, pixel rows past the height are padding and are not passed on.
        for (size_t ty = 0; ty < 4 && by * 4 + ty < height; ++ty)
            rows.Add(strip.data() + ty * across * 16, static_cast<uint32_t>(by * 4 + ty));
    }
    image.Png = png.Finish();
    return image;
}
