/*
 * Loads a model's textures by visiting its image blocks in block order. A TTextureFinder locates
 * each file, and decoded DDS images go to the caller's upload callback, with progress sent to log.
 * The folder-only overloads wrap a single ModelFolder root that is not an archive.
 */
#include "TextureLookup.h"

std::function<void(const std::string& folder)> FolderListingHook;

std::optional<std::string> FindTextureFile(const std::string& folder,
                                           const std::string& storedName) {
    // With only this root, hit->Source is a plain path beside the model, which is the returned
    // file.
    TTextureFinder finder({{TTextureRootKind::ModelFolder, folder, false}});
    const std::optional<TTextureHit> hit = finder.Find(storedName);
    return hit ? std::optional<std::string>(hit->Source) : std::nullopt;
}

void LoadTextureImages(const TNIFFile& model, TTextureFinder& finder,
                       const std::function<void(const std::string&)>& log,
                       const std::function<void(const TNiImage&, const TDDSImage&)>& upload) {
    for (int32_t i = 0; i < model.Count(); ++i) {
        const auto* image = NifCast<TNiImage>(model.Items(i));
        if (!image)
            continue;
        const std::optional<TTextureHit> hit = finder.Find(image->FileName);
        if (!hit)
            continue;
        log("Loading texture " + hit->Source);
        // Textures beside the model keep the lines they always had.
        const TTextureRoot& root = finder.Roots()[hit->Root];
        if (root.Kind != TTextureRootKind::ModelFolder)
            log("  found in " + DescribeTextureRoot(root));
        TDDSImage dds;
        try {
            // Only ETextureTooLarge is caught here. Any other exception from Read leaves the loop,
            // so images later in block order are never read.
            finder.Read(*hit, dds);
        } catch (const ETextureTooLarge& error) {
            // Not a damaged file but one no reader takes: the model draws on without it.
            log("  " + error.Message + ": left out");
            continue;
        }
        // A PixelSize below 1 means nothing was decoded, so upload is only ever called with
        // pixels.
        if (dds.PixelSize() < 1)
            log("  No pixels loaded!  Bad format?");
        else
            upload(*image, dds);
    }
}

void LoadTextureImages(const TNIFFile& model, const std::string& folder,
                       const std::function<void(const std::string&)>& log,
                       const std::function<void(const TNiImage&, const TDDSImage&)>& upload) {
    TTextureFinder finder({{TTextureRootKind::ModelFolder, folder, false}});
    LoadTextureImages(model, finder, log, upload);
}
