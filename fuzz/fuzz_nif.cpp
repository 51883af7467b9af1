// A NIF stream as the viewer reads it from an archive's entry: the load command (read, switch
// rule, tree items, texture lookup in a folder that does not exist), then a paint of the root and
// of the pre-selection with every accessor a paint calls, and what the inspector shows of every
// object.
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<TNIFFile> model;
    TLoadResult result;
    LoadModel("/nonexistent-nifview-fuzz/model.nif", model, result,
              [data, size](const TModelPath&) -> std::unique_ptr<TStream> {
                  return InputStream(data, size);
              });
    if (model == nullptr)
        return 0;
    // After a failed load the links stay unresolved; walking such a model must still be safe.
    WalkModel(*model, result);
    DrawAllShapeData(*model);
    InspectAllObjects(*model);
    return 0;
}
