/*
 * Decodes DXT-compressed DDS images into 8-bit RGBA with squish, and encodes an RGBA image as PNG
 * bytes in memory with stb_image_write.
 */
#include "GltfImages.h"

#include "Exceptions.h"
#include "Format.h"

#include <squish.h>
#include <stb/stb_image_write.h>

namespace {

// Maps the DDS format to squish's flag; any other format raises.
int SquishFormat(uint32_t internalFormat) {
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

// stb's write callback: context is the output vector, and each chunk is appended to it.
void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* first = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), first, first + size);
}

} // namespace

TRgbaImage DecodeDdsImage(const TDDSImage& dds) {
    if (dds.PixelSize() < 1)
        throw Exception("No pixels loaded");
    if (dds.Width > MaxExportedImageEdge || dds.Height > MaxExportedImageEdge)
        throw Exception(Format("Image too large (%ux%u)", dds.Width, dds.Height));
    const int flags = SquishFormat(dds.InternalFormat);
    // Counts 4x4 blocks, rounding up: a 5x3 image needs 2x1 = 2 blocks. If their bytes exceed
    // PixelSize, squish would read past the data.
    const int64_t blocks = ((int64_t{dds.Width} + 3) / 4) * ((int64_t{dds.Height} + 3) / 4);
    if (blocks * dds.BytesPerBlock > dds.PixelSize())
        throw Exception(Format("Pixels fall short of %ux%u", dds.Width, dds.Height));
    TRgbaImage image{dds.Width, dds.Height, {}};
    // 4 bytes per pixel, which is the size squish writes into.
    image.Pixels.resize(size_t{dds.Width} * dds.Height * 4);
    squish::DecompressImage(image.Pixels.data(), static_cast<int>(dds.Width),
                            static_cast<int>(dds.Height), dds.Pixels(), flags);
    return image;
}

std::vector<uint8_t> EncodePng(const TRgbaImage& image) {
    std::vector<uint8_t> bytes;
    const int width = static_cast<int>(image.Width), height = static_cast<int>(image.Height);
    // An empty image or a short pixel buffer raises before stb would read it; each row is width*4
    // bytes.
    if (image.Width == 0 || image.Height == 0 ||
        image.Pixels.size() < size_t{image.Width} * image.Height * 4 ||
        stbi_write_png_to_func(AppendBytes, &bytes, width, height, 4, image.Pixels.data(),
                               width * 4) == 0)
        throw Exception(Format("Cannot encode a %ux%u image as PNG", image.Width, image.Height));
    return bytes;
}
