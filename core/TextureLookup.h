// Finding and reading the textures that a model's image blocks name, without any GL: the viewer's
// texture manager and the command-line tools all run through this.
#pragma once

#include "DDSImage.h"
#include "NIFFile.h"
#include "TextureRoots.h"

#include <functional>
#include <optional>
#include <string>

// The file to open for an image block's stored name in folder (a prefix that ends with '/', or
// empty) alone: the texture roots' rules (TTextureFinder) with that folder as the only root.
// When no regular file has the exact path, every path component is matched without regard to
// (ASCII) letter case; then the same again with the last component's extension replaced by (or
// extended with) ".dds". Only a file whose extension is ".dds", in any case, is returned.
std::optional<std::string> FindTextureFile(const std::string& folder,
                                           const std::string& storedName);

// Called with the folder at each folder listing of the texture lookup (the roots' indexes); none
// unless set. A model names thousands of images, and a lookup that lists a folder per name is
// quadratic: the tests count the listings.
extern std::function<void(const std::string& folder)> FolderListingHook;

// For every TNiImage of the model in block order: look the file up in the roots, log
// "Loading texture " and its path (or "ARCHIVE/ENTRY"), and for a texture found anywhere but in
// the model's folder "  found in " and the root, read it as DDS, and hand it to upload when it
// has pixels (else log "  No pixels loaded!  Bad format?"). Images whose file is not found are
// skipped silently; a texture past TDDSImage::MaxEdge is left out with a log line that says so.
// Any other DDS error ends the walk and propagates: earlier images stay handled, later ones are
// not read.
void LoadTextureImages(const TNIFFile& model, TTextureFinder& finder,
                       const std::function<void(const std::string&)>& log,
                       const std::function<void(const TNiImage&, const TDDSImage&)>& upload);
// The same with the folder as the only root.
void LoadTextureImages(const TNIFFile& model, const std::string& folder,
                       const std::function<void(const std::string&)>& log,
                       const std::function<void(const TNiImage&, const TDDSImage&)>& upload);
