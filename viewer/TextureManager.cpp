/*
 * Holds the texture list and the log callback it is given; LoadTextures only empties the list
 * through FreeTextures, and BindTexture leaves every state as it is.
 */
#include "TextureManager.h"

#include <utility>

TTextureManager::TTextureManager(std::function<void(const std::string&)> log)
    : FLog(std::move(log)) {}

void TTextureManager::LoadTextures(const TNIFFile&, const std::string&) {
    FreeTextures();
}

void TTextureManager::FreeTextures() {
    FTextureList.clear();
}

void TTextureManager::BindTexture(int32_t) {}
