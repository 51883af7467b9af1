#include "TextureManager.h"

#include "DDSImage.h"
#include "Format.h"
#include "GLEntryPoints.h"
#include "NIFFile.h"
#include "Renderer.h"
#include "TextureLookup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

using namespace gl;

TTextureManager::TTextureManager(std::function<void(const std::string&)> log)
    : FLog(std::move(log)) {}

void TTextureManager::LoadTextures(const TNIFFile& model, const std::string& folder) {
    FreeTextures();
    ExpectImages(model);
    const auto log = [this](const std::string& line) {
        if (FLog)
            FLog(line);
    };
    LoadTextureImages(model, folder, log,
                      [this](const TNiImage& image, const TDDSImage& dds) { Upload(image, dds); });
}

void TTextureManager::Upload(const TNiImage& image, const TDDSImage& dds) {
    // Without the OpenGL 1.3 entry point the compressed pixels cannot reach GL; an entry without
    // a texture would bind nothing either, so none is made.
    if (!HasCompressedTexImage2D()) {
        if (!FToldMissing && FLog)
            FLog("  glCompressedTexImage2D not available: textures not uploaded");
        FToldMissing = true;
        return;
    }
    const std::string problem = UploadSizeProblem(dds.Width, dds.Height, MaxTextureSize());
    if (!problem.empty()) {
        // Drivers have crashed on sizes past their limit instead of refusing them.
        if (FLog)
            FLog("  " + problem + ": left out");
        return;
    }
    FTextureList.push_back(TTextureEntry{image.ID, 0});
    TTextureEntry& entry = FTextureList.back();
    GenTextures(1, &entry.TextureName);
    FNameOfImage.try_emplace(image.ID, entry.TextureName); // the first entry for an ID binds
    gl::BindTexture(GL_TEXTURE_2D, entry.TextureName);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    UploadLevels(dds);
    LogGLError(FLog);
}

std::string UploadSizeProblem(uint32_t width, uint32_t height, int32_t maxTextureSize) {
    if (width == 0 || height == 0)
        return Format("Texture of %ux%u pixels", width, height);
    if (maxTextureSize > 0 && (width > static_cast<uint32_t>(maxTextureSize) ||
                               height > static_cast<uint32_t>(maxTextureSize)))
        return Format("Texture too large for GL: %ux%u, at most %d a side", width, height,
                      maxTextureSize);
    return {};
}

int32_t TTextureManager::MaxTextureSize() {
    if (FMaxTextureSize == 0) {
        GLint size = 0;
        GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        // Every GL 1.1 driver takes 64; a driver that says less (or nothing) is not believed.
        FMaxTextureSize = std::max<GLint>(size, 64);
    }
    return FMaxTextureSize;
}

// A texture seen from afar samples the level nearest its size on screen, blended with the next
// (trilinear): one texel of the top level per pixel or more would alias into stripes. The file's
// own chain is sent as it is; a single level gets its chain from GL when GL can make one.
void TTextureManager::UploadLevels(const TDDSImage& dds) {
    const auto& levels = dds.Levels();
    const bool ownChain = levels.size() > 1;
    const bool mipmapped = ownChain || CanGenerateLevels();
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  static_cast<GLint>(mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    if (ownChain) // a file may stop its chain before 1 x 1
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size() - 1));
    else if (mipmapped)
        TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    for (size_t level = 0; level < levels.size(); ++level)
        // The loader refuses levels past the 32-bit signed count GL takes.
        CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), dds.InternalFormat,
                             static_cast<GLsizei>(levels[level].Width),
                             static_cast<GLsizei>(levels[level].Height), 0,
                             static_cast<GLsizei>(levels[level].Size), dds.LevelPixels(level));
}

// Automatic levels came with OpenGL 1.4 (before it, as an extension).
bool TTextureManager::CanGenerateLevels() {
    if (!FCanGenerateLevels) {
        const std::string version = GetString(GL_VERSION);
        int major = 0, minor = 0;
        const bool known = std::sscanf(version.c_str(), "%d.%d", &major, &minor) == 2;
        FCanGenerateLevels =
            (known && (major > 1 || minor >= 4)) ||
            GetString(GL_EXTENSIONS).find("GL_SGIS_generate_mipmap") != std::string::npos;
    }
    return *FCanGenerateLevels;
}

void TTextureManager::ExpectImages(const TNIFFile& model) {
    for (int32_t i = 0; i < model.Count(); ++i)
        if (const auto* image = NifCast<TNiImage>(model.Items(i)))
            FModelImages.insert(image->ID);
}

bool TTextureManager::IsMissing(int32_t imageID) const {
    return FModelImages.count(imageID) != 0 && !HasTexture(imageID);
}

// Uncompressed, so that it exists also where compressed uploads do not; 8 x 8 texels of 4 x 4
// squares, sampled nearest so that the squares stay sharp at any size.
void TTextureManager::BindPlaceholder() {
    if (FPlaceholder == 0) {
        std::array<GLubyte, 8 * 8 * 4> texels{};
        for (int i = 0; i < 64; ++i) {
            const bool magenta = ((i % 8) / 4 + (i / 8) / 4) % 2 == 0;
            texels[i * 4] = texels[i * 4 + 2] = magenta ? 255 : 0;
            texels[i * 4 + 3] = 255;
        }
        GenTextures(1, &FPlaceholder);
        gl::BindTexture(GL_TEXTURE_2D, FPlaceholder);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return;
    }
    gl::BindTexture(GL_TEXTURE_2D, FPlaceholder);
}

void TTextureManager::FreeTextures() {
    FToldMissing = false;
    FModelImages.clear();
    if (FPlaceholder != 0)
        DeleteTextures(1, &FPlaceholder);
    FPlaceholder = 0;
    for (const TTextureEntry& entry : FTextureList)
        if (entry.TextureName != 0)
            DeleteTextures(1, &entry.TextureName);
    FTextureList.clear();
    FNameOfImage.clear();
}

void TTextureManager::BindTexture(int32_t imageID) {
    const auto found = FNameOfImage.find(imageID);
    if (found != FNameOfImage.end() && found->second != 0)
        gl::BindTexture(GL_TEXTURE_2D, found->second);
}

bool TTextureManager::HasTexture(int32_t imageID) const {
    const auto found = FNameOfImage.find(imageID);
    return found != FNameOfImage.end() && found->second != 0;
}
