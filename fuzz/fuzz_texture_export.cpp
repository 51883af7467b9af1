// A DDS texture from memory as nif2gltf writes it: read a row of blocks at a time, scaled down
// past the export's edge, encoded as PNG. A PNG made must have the size it was given.
#include "Exceptions.h"
#include "FuzzCommon.h"
#include "GltfImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = InputStream(data, size);
    try {
        const TExportedImage image = ExportDdsImage(*stream);
        if (image.Width == 0 || image.Height == 0 || image.Width > MaxExportedImageEdge ||
            image.Height > MaxExportedImageEdge || image.Png.size() < 33)
            __builtin_trap();
        const auto at = [&image](size_t offset) {
            return uint32_t{image.Png[offset]} << 24 | uint32_t{image.Png[offset + 1]} << 16 |
                   uint32_t{image.Png[offset + 2]} << 8 | image.Png[offset + 3];
        };
        if (at(16) != image.Width || at(20) != image.Height)
            __builtin_trap();
        Consume(image.Png.data(), image.Png.size());
    } catch (const Exception& error) {
        Consume(error.Message.size());
    }
    return 0;
}
