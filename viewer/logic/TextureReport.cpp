/*
 * Gives one result for each TNiImage in the model, in model order. A result is worked out once per
 * stored name and copied for repeats. ReadTexture finds the file, loads it as DDS and records
 * either its format, size and byte count, or the problem.
 */
#include "TextureReport.h"

#include "DDSImage.h"
#include "Exceptions.h"
#include "TextureLookup.h"

#include <unordered_map>

namespace {

TTextureResult ReadTexture(const std::string& folder, const std::string& storedName) {
    TTextureResult result;
    result.Path = FindTextureFile(folder, storedName);
    if (!result.Path)
        return result;
    TDDSImage dds;
    try {
        // Only Exception is caught and recorded; other exceptions leave ReportTextures.
        dds.LoadFromFile(*result.Path);
    } catch (const Exception& error) {
        result.Problem = error.Message;
        return result;
    }
    // A file that loads with no pixels counts as not loaded.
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

std::vector<TTextureResult> ReportTextures(const TNIFFile& model, const std::string& folder) {
    std::vector<TTextureResult> results;
    std::unordered_map<std::string, TTextureResult> byName;
    for (const auto& object : model.Objects) {
        const auto* image = dynamic_cast<const TNiImage*>(object.get());
        if (image == nullptr)
            continue;
        auto found = byName.find(image->FileName);
        if (found == byName.end())
            found = byName.emplace(image->FileName, ReadTexture(folder, image->FileName)).first;
        results.push_back(found->second);
        // Image is set on the copy, so repeats of one name each point to their own image block.
        results.back().Image = image;
    }
    return results;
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
        // Any other format is shown as "?".
        return "?";
    }
}
