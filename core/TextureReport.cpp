/*
 * Builds a texture report per image block. ReportTextures goes through the model's objects and,
 * for each TNiImage, reuses or computes a TTextureResult. ReadTexture refuses, looks up and reads
 * the file, storing each failure as Problem instead of throwing. DdsFormatName labels the format
 * that was read.
 */
#include "TextureReport.h"

#include "AsciiText.h"
#include "DDSImage.h"
#include "Exceptions.h"

#include <unordered_map>

namespace {

TTextureResult ReadTexture(TTextureFinder& finder, const std::string& storedName) {
    TTextureResult result;
    // A refused name is never looked up, so Tried stays empty and Path stays unset.
    if (std::optional<std::string> refusal = TextureNameRefusal(storedName)) {
        result.Problem = std::move(*refusal);
        return result;
    }
    const std::optional<TTextureHit> hit = finder.Find(storedName, &result.Tried);
    if (!hit)
        return result;
    // Tried only lists places for a miss, so a hit clears the list the lookup filled.
    result.Tried.clear();
    result.Path = hit->Source;
    result.Root = finder.Roots()[hit->Root];
    TDDSImage dds;
    try {
        finder.Read(*hit, dds);
    } catch (const Exception& error) {
        result.Problem = error.Message;
        return result;
    }
    if (dds.PixelSize() < 1) {
        result.Problem = "No pixels loaded!  Bad format?";
        return result;
    }
    result.Loaded = true;
    result.Format = DdsFormatName(dds.InternalFormat);
    result.Width = dds.Width;
    result.Height = dds.Height;
    result.Bytes = dds.PixelSize();
    return result;
}

} // namespace

std::vector<TTextureResult> ReportTextures(const TNIFFile& model,
                                           const std::vector<TTextureRoot>& roots) {
    std::vector<TTextureResult> results;
    TTextureFinder finder(roots);
    // The cache is keyed by the exact stored bytes: "A.dds" and "a.dds" are looked up separately,
    // while identical names share one read.
    std::unordered_map<std::string, TTextureResult> byName;
    for (const auto& object : model.Objects) {
        const auto* image = dynamic_cast<const TNiImage*>(object.get());
        if (image == nullptr)
            continue;
        auto found = byName.find(image->FileName);
        if (found == byName.end())
            found = byName.emplace(image->FileName, ReadTexture(finder, image->FileName)).first;
        results.push_back(found->second);
        // The cached result is copied before Image is set, so each result keeps its own block even
        // when the lookup was shared.
        results.back().Image = image;
    }
    return results;
}

std::vector<TTextureResult> ReportTextures(const TNIFFile& model, const std::string& folder) {
    return ReportTextures(model, {{TTextureRootKind::ModelFolder, folder, false}});
}

const char* DdsFormatName(uint32_t internalFormat) {
    switch (internalFormat) {
    case TDDSImage::FormatDXT1:
        return "DXT1";
    case TDDSImage::FormatDXT3:
        return "DXT3";
    case TDDSImage::FormatDXT5:
        return "DXT5";
    default:
        return "?";
    }
}
