#include "GltfImages.h"

#include "Exceptions.h"
#include "Format.h"

#include <squish.h>

namespace {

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

} // namespace

TRgbaImage DecodeDdsImage(const TDDSImage& dds) {
    if (dds.PixelSize() < 1)
        throw Exception("No pixels loaded");
    if (dds.Width > MaxExportedImageEdge || dds.Height > MaxExportedImageEdge)
        throw Exception(Format("Image too large (%ux%u)", dds.Width, dds.Height));
    const int flags = SquishFormat(dds.InternalFormat);
    const int64_t blocks = ((int64_t{dds.Width} + 3) / 4) * ((int64_t{dds.Height} + 3) / 4);
    if (blocks * dds.BytesPerBlock > dds.PixelSize())
        throw Exception(Format("Pixels fall short of %ux%u", dds.Width, dds.Height));
    TRgbaImage image{dds.Width, dds.Height, {}};
    image.Pixels.resize(size_t{dds.Width} * dds.Height * 4);
    squish::DecompressImage(image.Pixels.data(), static_cast<int>(dds.Width),
                            static_cast<int>(dds.Height), dds.Pixels(), flags);
    return image;
}

void MakeOpaque(TRgbaImage& image) {
    for (size_t at = 3; at < image.Pixels.size(); at += 4)
        image.Pixels[at] = 255;
}
