#include "PngEncoder.h"

#include "Exceptions.h"
#include "Format.h"

#include <stb/stb_image_write.h>

namespace {

void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* first = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), first, first + size);
}

} // namespace

std::vector<uint8_t> EncodePng(const TRgbaImage& image) {
    std::vector<uint8_t> bytes;
    const int width = static_cast<int>(image.Width), height = static_cast<int>(image.Height);
    if (image.Width == 0 || image.Height == 0 ||
        image.Pixels.size() < size_t{image.Width} * image.Height * 4 ||
        stbi_write_png_to_func(AppendBytes, &bytes, width, height, 4, image.Pixels.data(),
                               width * 4) == 0)
        throw Exception(Format("Cannot encode a %ux%u image as PNG", image.Width, image.Height));
    return bytes;
}
