#include "LoadPipeline.h"

#include "ModelPath.h"
#include "Stream.h"
#include "TextureLookup.h"

namespace {

std::unique_ptr<TStream> Open(const TLoadHooks& hooks, const TModelPath& path) {
    return hooks.Open ? hooks.Open(path) : OpenModelStream(path);
}

void ReadModel(TStream& stream, std::unique_ptr<TNIFFile>& model, const TLoadHooks& hooks) {
    model = std::make_unique<TNIFFile>();
    model->LoadFromStream(stream, hooks.Log);
}

} // namespace

TLoadResult LoadModelFile(const TLoadRequest& request, std::unique_ptr<TNIFFile>& model,
                          const TLoadHooks& hooks) {
    TLoadResult result;
    result.Model = request.Model;
    result.Path = request.Model.Path();
    // A path that cannot be opened leaves the caller's model as it was.
    std::unique_ptr<TStream> stream = Open(hooks, request.Model);
    // A texture root that names nothing ends the load before the model is read.
    if (request.ReadTextures)
        result.TextureRoots =
            TextureRootsFor(request.Model, request.UserTextureRoots, request.KeptTextureRoots);
    if (hooks.RootsFound && request.ReadTextures)
        hooks.RootsFound(result.TextureRoots);
    if (hooks.Opened)
        hooks.Opened(result.Path);
    model.reset();
    ReadModel(*stream, model, hooks);
    stream.reset();

    result.Preselected = ChoosePreselection(*model);
    result.Items = BuildTreeItems(*model, result.Preselected, request.TreeIndentBytes);
    if (hooks.TreeReady)
        hooks.TreeReady(*model, result.Items);

    // Textures are looked up next to the text as typed, not the resolved path.
    result.TextureFolder = request.Model.TextureFolder();
    if (!request.ReadTextures)
        return result;
    const auto log = [&hooks](const std::string& line) {
        if (hooks.Log)
            hooks.Log(line);
    };
    const auto upload = [&hooks](const TNiImage& image, const TDDSImage& texture) {
        if (hooks.Upload)
            hooks.Upload(image, texture);
    };
    TTextureFinder finder(result.TextureRoots);
    LoadTextureImages(*model, finder, log, upload);
    return result;
}
