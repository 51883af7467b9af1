/*
 * Implements the shared thumbnail cache on disk. It finds the cache folder from the environment,
 * names each entry by the MD5 of the file's percent-encoded URI, and judges an entry current by
 * the PNG text chunks read from its head. PrepareCacheFolders must run before WriteCacheEntries:
 * it refuses links and non-folders before anything is written. WriteCacheEntries then writes the
 * largest size first and halves the picture for each smaller one.
 */
#include "ThumbnailCache.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "Md5.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The bytes kept literal in a file URI; '/' is among them, so path separators are never escaped.
bool AllowedInUriPath(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!$&'()*+,-./:=@_~", c) != nullptr;
}

// An unset or relative value gives "", which callers treat as absent and fall back from.
std::string EnvironmentFolder(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : "";
}

// The first text with the keyword wins; "" when no text has it.
std::string Text(const std::vector<TPngText>& texts, std::string_view keyword) {
    for (const TPngText& text : texts)
        if (text.Keyword == keyword)
            return text.Text;
    return {};
}

// The texts sit before the image data, within the first few kilobytes.
std::vector<TPngText> ReadEntryTexts(const std::string& entry) {
    // Reads at most 64 KiB and trims the buffer to what was actually read, so a short or
    // unopenable file hands the parser only real bytes, possibly none.
    std::ifstream in(entry, std::ios::binary);
    std::vector<uint8_t> head(64 * 1024);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return ReadPngTexts(head);
}

void PrepareFolder(const std::string& folder) {
    // lstat so a link is seen as a link, not followed; mkdir only on ENOENT, and EEXIST is
    // accepted because another process may create the folder first.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 && errno == ENOENT &&
        ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Exception("Cannot make the thumbnail cache folder " + folder + ": " +
                        std::strerror(errno));
    if (::lstat(folder.c_str(), &info) != 0)
        throw Exception("Cannot use the thumbnail cache folder " + folder + ": " +
                        std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        throw Exception("The thumbnail cache folder " + folder +
                        " is a link; no thumbnail is written through it");
    if (!S_ISDIR(info.st_mode))
        throw Exception("The thumbnail cache folder " + folder + " is not a folder");
    // Checks both writing and entering the folder, since entries are created inside it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw Exception("Cannot write the thumbnail cache folder " + folder + ": " +
                        std::strerror(errno));
}

// Odd edges drop their last row or column: 5 x 3 gives 2 x 1. Each channel, alpha included,
// averages four bytes with rounding: a sum of 5 gives (5 + 2) / 4 = 1.
TRgbaImage Halved(const TRgbaImage& image) {
    TRgbaImage half{image.Width / 2, image.Height / 2, {}};
    half.Pixels.resize(size_t{half.Width} * half.Height * 4);
    const size_t row = size_t{image.Width} * 4;
    for (size_t y = 0; y < half.Height; ++y)
        for (size_t x = 0; x < half.Width; ++x)
            for (size_t c = 0; c < 4; ++c) {
                // Top-left byte of the 2 x 2 block: row 2y, pixel 2x at 4 bytes each, hence 8x.
                const size_t at = 2 * y * row + 8 * x + c;
                const unsigned sum = image.Pixels[at] + image.Pixels[at + 4] +
                                     image.Pixels[at + row] + image.Pixels[at + row + 4];
                half.Pixels[(y * half.Width + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
    return half;
}

std::vector<TPngText> EntryTexts(const TCacheFile& file, const std::string& software) {
    return {{"Thumb::URI", file.Uri},
            {"Thumb::MTime", std::to_string(file.MTime)},
            {"Thumb::Size", std::to_string(file.Size)},
            {"Software", software}};
}

} // namespace

// The first two sizes are always kept, later ones only up to pixels; 600 gives normal, large and
// x-large, still smallest first.
std::vector<TCacheSize> CacheSizesUpTo(int pixels) {
    std::vector<TCacheSize> sizes;
    for (const TCacheSize& size : CacheSizes)
        if (sizes.size() < 2 || size.Pixels <= pixels)
            sizes.push_back(size);
    return sizes;
}

std::string ThumbnailCacheFolder() {
    std::string folder = EnvironmentFolder("XDG_CACHE_HOME");
    if (folder.empty()) {
        const std::string home = EnvironmentFolder("HOME");
        if (home.empty())
            throw Exception("Cannot find the thumbnail cache: neither XDG_CACHE_HOME nor HOME "
                            "names a folder");
        folder = home + "/.cache";
    }
    return folder + "/thumbnails";
}

std::string FileUri(const std::string& path) {
    std::error_code error;
    // Errors are ignored. lexically_normal can leave a trailing '/', which is trimmed below,
    // though "/" alone is kept.
    fs::path absolute = fs::absolute(path, error).lexically_normal();
    std::string text = absolute.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    std::string uri = "file://";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (AllowedInUriPath(byte)) {
            uri += c;
            continue;
        }
        static const char Hex[] = "0123456789ABCDEF";
        // Uppercase hex of each other byte; a space becomes %20.
        uri += {'%', Hex[byte >> 4], Hex[byte & 15]};
    }
    return uri;
}

TCacheFile CacheFileOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw Exception("Cannot examine " + path + ": " + std::strerror(errno));
    // Only whole seconds of the modification time are kept; the fraction is dropped.
    return {FileUri(path), static_cast<int64_t>(info.st_mtim.tv_sec),
            static_cast<uint64_t>(info.st_size)};
}

std::string CacheEntryPath(const std::string& cacheFolder, const TCacheSize& size,
                           const std::string& uri) {
    return cacheFolder + "/" + std::string(size.Folder) + "/" + Md5Hex(uri) + ".png";
}

bool CacheEntryCurrent(const std::string& entry, const TCacheFile& file,
                       const std::string& software) {
    struct stat info {};
    // A link or any non-regular entry counts as stale and is never opened.
    if (::lstat(entry.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const std::vector<TPngText> texts = ReadEntryTexts(entry);
    return Text(texts, "Thumb::URI") == file.Uri &&
           Text(texts, "Thumb::MTime") == std::to_string(file.MTime) &&
           Text(texts, "Thumb::Size") == std::to_string(file.Size) &&
           Text(texts, "Software") == software;
}

void PrepareCacheFolders(const std::string& cacheFolder, const std::vector<TCacheSize>& sizes) {
    // The folder that holds the cache is the user's own choice and may be a link; the cache
    // and its size folders may not.
    std::error_code error;
    // The parent may be a link or fail to be made; failure is left for PrepareFolder to report on
    // the cache folder itself.
    fs::create_directories(fs::path(cacheFolder).parent_path(), error);
    PrepareFolder(cacheFolder);
    for (const TCacheSize& size : sizes)
        PrepareFolder(cacheFolder + "/" + std::string(size.Folder));
}

void WriteCacheEntries(const std::string& cacheFolder, const std::vector<TCacheSize>& sizes,
                       const TCacheFile& file, const TRgbaImage& picture,
                       const std::string& software) {
    const std::vector<TPngText> texts = EntryTexts(file, software);
    TRgbaImage image = picture;
    // Largest size first, halving until the width is at most that size: a 1024-wide picture with
    // normal and large becomes 512, then 256 for large, then 128 for normal. Halving stops at
    // width 1.
    for (auto size = sizes.rbegin(); size != sizes.rend(); ++size) {
        while (image.Width > static_cast<uint32_t>(size->Pixels) && image.Width >= 2)
            image = Halved(image);
        WritePrivateFileAtomically(CacheEntryPath(cacheFolder, *size, file.Uri),
                                   EncodePng(image, texts));
    }
}
