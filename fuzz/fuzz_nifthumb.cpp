// nifthumb without GL: the load as nifthumb runs it (the input opened as named, its textures
// looked up beside it and read), the choice of what to draw (the pre-selected item, else the
// root, with its tree ancestors), the camera framed on the bounds of what is drawn, and the
// draw's walk.
#include "Camera.h"
#include "Exceptions.h"
#include "FuzzCommon.h"
#include "Placement.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<TNIFFile> model;
    TLoadResult result;
    const bool loaded = LoadModel(TextureFolder() + "model.nif", model, result,
                                  [data, size](const TModelPath&) -> std::unique_ptr<TStream> {
                                      return InputStream(data, size);
                                  });
    const TTreeView shown = loaded ? ViewAfterLoad(result.Items) : TTreeView{};
    const TNIFNode* view = shown.Object;
    if (view == nullptr)
        return 0; // "The model has no root object to draw"
    const std::vector<const TNIFNode*>& ancestors = shown.Ancestors;
    try {
        const TBounds bounds = SelectionBounds(view, false, ancestors);
        TCamera camera;
        camera.Home();
        camera.Frame(bounds, 1.0);
        for (const double value : {double{camera.CamX}, double{camera.CamY}, double{camera.CamZ},
                                   camera.Near, camera.Far, camera.FocusDepth})
            Consume(std::isfinite(value) ? 1 : 0);
    } catch (const Exception& error) {
        Consume(error.Message.size());
    }
    WalkModel(*model, result);
    return 0;
}
