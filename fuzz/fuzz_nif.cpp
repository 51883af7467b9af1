// A NIF stream as the viewer reads it from memory: the load, then the tree fill, the switch rule
// and every accessor a paint calls.
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = InputStream(data, size);
    TNIFFile model;
    LoadModel(model, *stream);
    // After a failed load the links stay unresolved; walking such a model must still be safe.
    WalkModel(model);
    DrawAllShapeData(model);
    return 0;
}
