// The freedesktop shared thumbnail cache, which file managers read before they run a thumbnailer:
// $XDG_CACHE_HOME/thumbnails/<size>/<MD5 of the file's URI>.png, each picture carrying the URI
// and the file's time and size it was drawn from. What nifthumb --cache and the window write.
#pragma once

#include "PngEncoder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TCacheSize {
    std::string_view Folder;
    int Pixels;
};

// The desktop's sizes, smallest first; each is twice the one before.
inline constexpr TCacheSize CacheSizes[] = {
    {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// The sizes written for a picture size asked for: normal and large always, the larger ones
// when the size reaches them.
std::vector<TCacheSize> CacheSizesUpTo(int pixels);

// $XDG_CACHE_HOME/thumbnails, or $HOME/.cache/thumbnails when that is unset or not absolute.
// Raises when neither gives an absolute folder.
std::string ThumbnailCacheFolder();

// The file: URI of a local path as GIO makes it, which is what the cache's names are the MD5
// of: the path made absolute, "." and ".." and repeated '/' resolved by their text (a link is
// not followed), every byte outside letters, digits and !$&'()*+,-./:=@_~ written %XX.
std::string FileUri(const std::string& path);

// What an entry records of the file its picture shows.
struct TCacheFile {
    std::string Uri;
    int64_t MTime = 0; // whole seconds
    uint64_t Size = 0;
};

// Raises Exception when the file cannot be examined.
TCacheFile CacheFileOf(const std::string& path);

std::string CacheEntryPath(const std::string& cacheFolder, const TCacheSize& size,
                           const std::string& uri);

// The entry is a regular file (not a link) whose picture records the file as it is now, written
// by software (another program's picture of the file, the factory's sandboxed one for instance,
// is replaced).
bool CacheEntryCurrent(const std::string& entry, const TCacheFile& file,
                       const std::string& software);

// Makes the cache folder and its size folders (0700) where missing. Raises Exception, before
// anything is written, when one of them is a link, not a folder, or not writable for us.
void PrepareCacheFolders(const std::string& cacheFolder, const std::vector<TCacheSize>& sizes);

// Writes the picture into the entry of each size (the picture is the largest size's; each
// smaller one averages 2 x 2 pixels of the one above), each through the atomic writer as a
// file only the user may read. PrepareCacheFolders first.
void WriteCacheEntries(const std::string& cacheFolder, const std::vector<TCacheSize>& sizes,
                       const TCacheFile& file, const TRgbaImage& picture,
                       const std::string& software);
