// The load command in one place: resolve the path text, open the model (plain file or an
// archive's entry 0), read it, choose the pre-selection, make the tree's items and read the
// texture files the image blocks name. The window, nifdump and the fuzz targets all load
// through it; they differ only in what they do at each step's hook.
#pragma once

#include "DDSImage.h"
#include "ModelPath.h"
#include "NIFFile.h"
#include "SceneTree.h"
#include "TextureRoots.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;

struct TLoadRequest {
    TModelPath Model;         // made once from the text as typed (or a path opened as named)
    int TreeIndentBytes = 0;  // see BuildTreeItems: a printed tree counts its indentation
    bool ReadTextures = true; // off: the load ends with the tree (a check of the model alone)
    std::vector<std::string> UserTextureRoots{}; // --textures: folders or archives
    // The viewer's remembered roots, tried after those; one that has gone is not found.
    std::vector<std::string> KeptTextureRoots{};
};

// What each step hands to the caller. Hooks left empty are skipped.
struct TLoadHooks {
    // The reader's log sink for this load, and the texture lookup's lines.
    std::function<void(const std::string& line)> Log;
    // The stream is open, nothing is read yet: whatever still refers to the previous model must
    // let go of it now, since the model is replaced next. path: the file opened.
    std::function<void(const std::string& path)> Opened;
    // The texture roots the load looks in, found just before Opened (read textures only).
    std::function<void(const std::vector<TTextureRoot>& roots)> RootsFound;
    // The model is read and its items made, before any texture file is read.
    std::function<void(const TNIFFile& model, const std::vector<TTreeItem>& items)> TreeReady;
    // Each texture file that was read and holds pixels.
    std::function<void(const TNiImage& image, const TDDSImage& texture)> Upload;
    // Opens the model; the default is OpenModelStream. The fuzz targets scale the archive
    // limits down through it.
    using TOpen = std::function<std::unique_ptr<TStream>(const TModelPath& path)>;
    TOpen Open;
};

// The load command's results. A step's error ends the load and propagates; model then holds
// whatever was read (an error while reading leaves the objects read so far, unresolved).
struct TLoadResult {
    TModelPath Model;          // the request's
    std::string Path;          // the path after the template
    std::string TextureFolder; // the texture lookup's first root: the typed text's folder
    std::vector<TTextureRoot> TextureRoots; // every root in the order tried (read textures only)
    TNIFNode* Preselected = nullptr;
    std::vector<TTreeItem> Items;
};

// model is replaced by the model read (after hooks.Opened); see TLoadHooks for the order.
TLoadResult LoadModelFile(const TLoadRequest& request, std::unique_ptr<TNIFFile>& model,
                          const TLoadHooks& hooks);
