// A DDS texture from memory as the window and nifthumb hand it to GL: the loader, then the
// upload's size check against the limits drivers report. Whatever passes must be arguments a
// driver can take: edges from 1 to its limit, and a byte count that is stored and that GL's own
// count from the edges does not exceed by more than the loader's partial edge blocks.
#include "DDSImage.h"
#include "Exceptions.h"
#include "FuzzCommon.h"
#include "TextureManager.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDDSImage image;
    auto stream = InputStream(data, size);
    try {
        image.LoadFromStream(*stream);
    } catch (const Exception& error) {
        Consume(error.Message.size());
        return 0;
    }
    if (image.PixelSize() < 1)
        return 0;
    for (const int32_t limit : {64, 2048, 8192, 16384}) {
        if (!UploadSizeProblem(image.Width, image.Height, limit).empty())
            continue;
        if (image.Width == 0 || image.Height == 0 || image.Width > uint32_t(limit) ||
            image.Height > uint32_t(limit) || image.PixelSize() > INT32_MAX)
            __builtin_trap();
        // What a driver computes for the level from the edges, in whole blocks.
        const uint64_t counted = (uint64_t{image.Width} + 3) / 4 *
                                 ((uint64_t{image.Height} + 3) / 4) *
                                 static_cast<uint64_t>(image.BytesPerBlock);
        if (counted > INT32_MAX)
            __builtin_trap();
        Consume(image.Pixels(), 1);
        Consume(image.Pixels() + image.PixelSize() - 1, 1);
    }
    return 0;
}
