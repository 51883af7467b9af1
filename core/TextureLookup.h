// Finding and reading the textures that a model's image blocks name, without any GL: the viewer's
// texture manager and the command-line tool both run through this.
#pragma once

#include "DDSImage.h"
#include "NIFFile.h"

#include <functional>
#include <optional>
#include <string>

// The file to open for an image block's stored name, looked up in folder (a prefix that ends
// with '/', or empty). Backslashes in the stored name are folder separators; the folder is taken
// as it is. A stored name holding a zero byte names no file. When no regular file has the exact
// path, every path component is matched without regard to (ASCII) letter case; then the same
// again with the last component's extension replaced by (or extended with) ".dds". Only a file
// whose extension is ".dds", in any case, is returned.
std::optional<std::string> FindTextureFile(const std::string& folder,
                                           const std::string& storedName);

// Lists the names in folder ("" is the working folder), handing each to each until it returns
// false. Returns false when the folder could not be listed to its end. Every folder listing of
// the texture lookup and the texture report goes through here.
bool ListFolderNames(const std::string& folder,
                     const std::function<bool(const std::string& name)>& each);

// Called with the folder at each ListFolderNames; none unless set. A model names thousands of
// images, and a lookup that lists a folder per name is quadratic: the tests count the listings.
extern std::function<void(const std::string& folder)> FolderListingHook;

// For every TNiImage of the model in block order: look the file up, log "Loading texture " and
// its path, read it as DDS, and hand it to upload when it has pixels (else log
// "  No pixels loaded!  Bad format?"). Images whose file is not found are skipped silently.
// A DDS error ends the walk and propagates: earlier images stay handled, later ones are not read.
void LoadTextureImages(const TNIFFile& model, const std::string& folder,
                       const std::function<void(const std::string&)>& log,
                       const std::function<void(const TNiImage&, const TDDSImage&)>& upload);
