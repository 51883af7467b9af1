#include "TextureLookup.h"

#include "AsciiText.h"
#include "PathText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path.empty() ? "." : path, ec);
}

// The folders one texture walk has listed, each folder's names by their lower-case form. A model
// may name thousands of images; listing the folder again for each of them made the walk
// quadratic (a 1 MiB model next to 300 files took half a minute). Listings are kept per folder
// on disk, not per spelling: "a/../a/../" names one folder in endless spellings.
class TFolderCache {
  public:
    // The folder's names whose lower-case form is wanted, in byte order.
    const std::vector<std::string>& Named(const std::string& folder, const std::string& wanted) {
        static const std::vector<std::string> none;
        struct stat info {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return none;
        const auto [it, added] = Listings.try_emplace({info.st_dev, info.st_ino});
        if (added) {
            ListFolderNames(folder, [&names = it->second](const std::string& name) {
                names[AsciiLowerCase(name)].push_back(name);
                return true;
            });
            for (auto& [lower, names] : it->second)
                std::sort(names.begin(), names.end());
        }
        const auto found = it->second.find(wanted);
        return found != it->second.end() ? found->second : none;
    }

  private:
    struct TFolderKey {
        dev_t Device;
        ino_t Inode;
        bool operator==(const TFolderKey&) const = default;
    };
    struct TFolderKeyHash {
        size_t operator()(const TFolderKey& key) const {
            return std::hash<uint64_t>()(uint64_t(key.Inode) * 31 + uint64_t(key.Device));
        }
    };

    std::unordered_map<TFolderKey, std::unordered_map<std::string, std::vector<std::string>>,
                       TFolderKeyHash>
        Listings;
};

// Other entries of a folder whose names equal name without regard to case, in byte order so
// that the choice does not depend on the order in which the folder lists them.
std::vector<std::string> CaseVariants(TFolderCache& cache, const std::string& folder,
                                      const std::string& name) {
    std::vector<std::string> matches;
    for (const std::string& entry : cache.Named(folder, AsciiLowerCase(name)))
        if (entry != name)
            matches.push_back(entry);
    return matches;
}

// The component of folder that stands for name: name itself when it exists as the wanted kind
// (a folder, or for the last component a regular file), else the first case variant that does.
std::optional<std::string> MatchComponent(TFolderCache& cache, const std::string& folder,
                                          const std::string& name, bool last) {
    const auto fits = [&](const std::string& candidate) {
        return last ? IsRegularFile(folder + candidate) : IsFolder(folder + candidate);
    };
    if (fits(name))
        return name;
    for (const std::string& candidate : CaseVariants(cache, folder, name))
        if (fits(candidate))
            return candidate;
    return std::nullopt;
}

// The path exactly as given when it names a regular file, else the same path with each
// component matched without regard to case.
std::optional<std::string> FindFile(TFolderCache& cache, const std::string& path) {
    if (IsRegularFile(path))
        return path;
    std::string found;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string component = path.substr(start, last ? std::string::npos : slash - start);
        if (component.empty() || component == "." || component == "..") {
            if (last)
                return std::nullopt;
            found += component + '/';
        } else {
            const std::optional<std::string> match = MatchComponent(cache, found, component, last);
            if (!match)
                return std::nullopt;
            if (last)
                return found + *match;
            found += *match + '/';
        }
        start = slash + 1;
    }
}

std::optional<std::string> FindTextureFile(TFolderCache& cache, const std::string& folder,
                                           const std::string& storedName) {
    // The system would see only the part before a zero byte, and so open another file.
    if (storedName.find('\0') != std::string::npos || folder.find('\0') != std::string::npos)
        return std::nullopt;
    // Only the stored name comes from the model's home system; the folder is a name on this one,
    // where a backslash is an ordinary character.
    std::string name = storedName;
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string path = folder + name;
    std::optional<std::string> found = FindFile(cache, path);
    if (!found)
        found = FindFile(cache, WithExtension(path, ".dds"));
    // A file found under another extension is not replaced by its ".dds" twin.
    if (!found || !HasExtension(*found, ".dds"))
        return std::nullopt;
    return found;
}

} // namespace

std::function<void(const std::string& folder)> FolderListingHook;

bool ListFolderNames(const std::string& folder,
                     const std::function<bool(const std::string& name)>& each) {
    if (FolderListingHook)
        FolderListingHook(folder);
    std::error_code ec;
    for (fs::directory_iterator entry(folder.empty() ? "." : folder, ec), end; !ec && entry != end;
         entry.increment(ec))
        if (!each(entry->path().filename().string()))
            return true;
    return !ec;
}

std::optional<std::string> FindTextureFile(const std::string& folder,
                                           const std::string& storedName) {
    TFolderCache cache;
    return FindTextureFile(cache, folder, storedName);
}

void LoadTextureImages(const TNIFFile& model, const std::string& folder,
                       const std::function<void(const std::string&)>& log,
                       const std::function<void(const TNiImage&, const TDDSImage&)>& upload) {
    TFolderCache cache;
    for (int32_t i = 0; i < model.Count(); ++i) {
        const auto* image = NifCast<TNiImage>(model.Items(i));
        if (!image)
            continue;
        const std::optional<std::string> path = FindTextureFile(cache, folder, image->FileName);
        if (!path)
            continue;
        log("Loading texture " + *path);
        TDDSImage dds;
        dds.LoadFromFile(*path);
        if (dds.PixelSize() < 1)
            log("  No pixels loaded!  Bad format?");
        else
            upload(*image, dds);
    }
}
