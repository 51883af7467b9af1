#include "TextureReport.h"

#include "AsciiText.h"
#include "DDSImage.h"
#include "Exceptions.h"
#include "PathText.h"
#include "TextureLookup.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path.empty() ? "." : path, ec);
}

// Whether a folder that does not exist as spelled may exist in other letter case. The lookup
// matches each part of the path in any case and fails at the first part it cannot match, so it
// finds nothing at all when the first part missing as spelled has no case variant that is a
// folder.
bool MayExistInOtherCase(const std::string& folder) {
    std::string prefix;
    for (size_t start = 0; start < folder.size();) {
        const size_t slash = folder.find('/', start);
        const std::string part = folder.substr(start, slash - start);
        if (!IsFolder(prefix + part + "/")) {
            bool found = false;
            const bool listed = ListFolderNames(prefix, [&](const std::string& name) {
                found = AsciiSameText(name, part) && IsFolder(prefix + name);
                return !found;
            });
            return found || !listed; // a folder that cannot be listed may hold it
        }
        prefix += part + "/";
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

// The names in the lookup's folder, listed once per report. When the folder exists as given, the
// lookup searches a name without folder parts in it alone, so it can only find a file listed
// there in some letter case (under the name or its ".dds" twin), and a name with folder parts only
// below a first folder listed there. Asking this first keeps a model that names thousands of
// missing files from listing the folder again for each of them.
class TFolderNames {
  public:
    explicit TFolderNames(const std::string& folder) {
        if (!IsFolder(folder)) {
            Reachable = MayExistInOtherCase(folder);
            return;
        }
        Listed = ListFolderNames(folder, [this](const std::string& name) {
            Names.insert(AsciiLowerCase(name));
            return true;
        });
    }

    // False only when the lookup surely finds nothing for storedName.
    bool MayFind(const std::string& storedName) const {
        if (!Reachable)
            return false;
        if (!Listed || storedName.find('\0') != std::string::npos)
            return true;
        const size_t separator = storedName.find_first_of("/\\");
        if (separator == std::string::npos)
            return Names.contains(AsciiLowerCase(storedName)) ||
                   Names.contains(AsciiLowerCase(WithExtension(storedName, ".dds")));
        const std::string first = storedName.substr(0, separator);
        return first.empty() || first == "." || first == ".." ||
               Names.contains(AsciiLowerCase(first));
    }

  private:
    bool Reachable = true;
    bool Listed = false;
    std::unordered_set<std::string> Names;
};

TTextureResult ReadTexture(const std::string& folder, const TFolderNames& names,
                           const std::string& storedName) {
    TTextureResult result;
    if (names.MayFind(storedName))
        result.Path = FindTextureFile(folder, storedName);
    if (!result.Path)
        return result;
    TDDSImage dds;
    try {
        dds.LoadFromFile(*result.Path);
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

std::vector<TTextureResult> ReportTextures(const TNIFFile& model, const std::string& folder) {
    std::vector<TTextureResult> results;
    const TFolderNames names(folder);
    std::unordered_map<std::string, TTextureResult> byName;
    for (const auto& object : model.Objects) {
        const auto* image = dynamic_cast<const TNiImage*>(object.get());
        if (image == nullptr)
            continue;
        auto found = byName.find(image->FileName);
        if (found == byName.end())
            found =
                byName.emplace(image->FileName, ReadTexture(folder, names, image->FileName)).first;
        results.push_back(found->second);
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
        return "?";
    }
}
