// A NIF stream exported as nif2gltf exports it: the load command (its textures looked up in a
// folder holding tex.dds), then the export of the pre-selected item (else the root) with its tree
// ancestors, the asset's files made in memory in both forms (.glb, and .gltf with its .bin and
// PNGs) and never written.
#include "Exceptions.h"
#include "FuzzCommon.h"
#include "GltfAsset.h"
#include "GltfExport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = TextureFolder();
    std::unique_ptr<TNIFFile> model;
    TLoadResult result;
    const bool loaded = LoadModel(folder + "model.nif", model, result,
                                  [data, size](const TModelPath&) -> std::unique_ptr<TStream> {
                                      return InputStream(data, size);
                                  });
    const TTreeView view = loaded ? ViewAfterLoad(result.Items) : TTreeView{};
    const TNIFNode* start = view.Object;
    if (start == nullptr)
        return 0; // nif2gltf fails such an input
    const std::vector<const TNIFNode*>& ancestors = view.Ancestors;
    for (const char* name : {"fuzz.glb", "fuzz.gltf"}) {
        try {
            TGltfAsset asset(folder + name);
            // Rotations on: the quaternion and the turn to Y up see every matrix the input holds.
            const TGltfExportSummary summary =
                BuildGltf(*model, start, ancestors, folder, asset, {.ApplyRotations = true});
            Consume(summary.Warnings.size() + static_cast<uint64_t>(summary.Triangles));
            for (const TGltfFile& file : asset.Files()) {
                Consume(file.Bytes.size());
                Consume(file.Bytes.data(), file.Bytes.size());
            }
        } catch (const Exception& error) {
            Consume(error.Message.size());
        }
    }
    return 0;
}
