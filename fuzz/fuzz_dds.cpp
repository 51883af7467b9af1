// A DDS texture from memory, loaded twice into the same image (a reload replaces the pixels).
#include "DDSImage.h"
#include "Exceptions.h"
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDDSImage image;
    for (int pass = 0; pass < 2; ++pass) {
        auto stream = InputStream(data, size);
        try {
            image.LoadFromStream(*stream);
        } catch (const Exception& error) {
            Consume(error.Message.size());
        }
        // The texture manager hands these to the upload unchanged.
        if (image.PixelSize() > 0) {
            Consume(image.Pixels(), 1);
            Consume(image.Pixels() + image.PixelSize() - 1, 1);
        }
        Consume(image.Width + image.Height + image.InternalFormat);
    }
    return 0;
}
