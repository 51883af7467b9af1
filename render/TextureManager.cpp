#include "TextureManager.h"

#include "DDSImage.h"
#include "Format.h"
#include "GLEntryPoints.h"
#include "NIFFile.h"
#include "Renderer.h"
#include "TextureLookup.h"

#include <algorithm>
#include <utility>

using namespace gl;

TTextureManager::TTextureManager(std::function<void(const std::string&)> log)
    : FLog(std::move(log)) {}

void TTextureManager::LoadTextures(const TNIFFile& model, const std::string& folder) {
    FreeTextures();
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
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    CompressedTexImage2D(GL_TEXTURE_2D, 0, dds.InternalFormat, static_cast<GLsizei>(dds.Width),
                         static_cast<GLsizei>(dds.Height), 0,
                         // The loader refuses levels past the 32-bit signed count GL takes.
                         static_cast<GLsizei>(dds.PixelSize()), dds.Pixels());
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

void TTextureManager::FreeTextures() {
    FToldMissing = false;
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
