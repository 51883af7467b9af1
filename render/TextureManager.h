// The model's GL textures: one per image block whose DDS file loads, keyed by the block's ID.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TDDSImage;
class TNIFFile;
class TNiImage;

struct TTextureEntry {
    int32_t ImageID;      // ID of the image block the texture came from
    uint32_t TextureName; // GL texture name; 0 when no GL texture exists
};

// Why GL must not be handed a texture of this size ("" when it may): an edge of 0, or one past
// the driver's GL_MAX_TEXTURE_SIZE (maxTextureSize; 0 or less: not known).
std::string UploadSizeProblem(uint32_t width, uint32_t height, int32_t maxTextureSize);

// Every GL call is made with the view's context current on the calling thread.
class TTextureManager {
  public:
    explicit TTextureManager(std::function<void(const std::string&)> log);

    // Deletes the current textures, then uploads one per image block of the model whose
    // texture file is found in the folder (a prefix ending in a separator, or empty).
    // A DDS error ends the load; entries made before it stay.
    void LoadTextures(const TNIFFile& model, const std::string& folder);
    // Makes the texture of one loaded image (a compressed upload) and adds its entry; a texture
    // GL must not be handed (UploadSizeProblem) is left out with a log line instead.
    void Upload(const TNiImage& image, const TDDSImage& dds);
    // The model's image blocks, before its uploads: those that get no texture are missing.
    void ExpectImages(const TNIFFile& model);
    // An image block of the model has the ID and no texture was made for it.
    bool IsMissing(int32_t imageID) const;
    // Binds the texture shapes with a missing texture show: a magenta and black checker, made at
    // its first use in the current context.
    void BindPlaceholder();
    // Deletes every GL texture of the list and empties it. Idempotent.
    void FreeTextures();
    // Binds the texture of the first entry for the ID; with no entry the binding is kept.
    void BindTexture(int32_t imageID);
    // Whether BindTexture would bind something for the ID.
    bool HasTexture(int32_t imageID) const;
    const std::vector<TTextureEntry>& TextureList() const { return FTextureList; }

  private:
    std::function<void(const std::string&)> FLog;
    std::vector<TTextureEntry> FTextureList;
    // Each frame binds once per object: a lookup, not a walk over the list.
    std::unordered_map<int32_t, uint32_t> FNameOfImage;
    bool FToldMissing = false;              // the missing entry point is logged once per load
    int32_t FMaxTextureSize = 0;            // asked of the context at the first upload
    std::optional<bool> FCanGenerateLevels; // of the context, asked once
    std::unordered_set<int32_t> FModelImages;
    uint32_t FPlaceholder = 0; // GL texture name; 0 until first bound

    int32_t MaxTextureSize();
    void UploadLevels(const TDDSImage& dds);
    bool CanGenerateLevels();
};
