#include "Renderer.h"

#include "Camera.h"
#include "TextureManager.h"

#include <utility>

void LogGLError(const std::function<void(const std::string&)>&) {}

TSceneRenderer::TSceneRenderer(TTextureManager& textures,
                               std::function<void(const std::string&)> log)
    : FTextures(textures), FLog(std::move(log)) {}

void TSceneRenderer::Init() {}
void TSceneRenderer::Resize(int, int) {}
void TSceneRenderer::BeginFrame() {}
void TSceneRenderer::DrawSelection(const TNIFNode*, const TCamera&, bool) {}
void TSceneRenderer::DrawAxes(const TCamera&) {}
void TSceneRenderer::DrawObject(const TNIFNode*, bool) {}
void TSceneRenderer::DrawShapeData(const TNIFNode*, bool) {}
void TSceneRenderer::SetCullFace(bool) {}
void TSceneRenderer::SetSmoothShade(bool) {}
void TSceneRenderer::SetWireframe(bool) {}
void TSceneRenderer::DrawPlaceholder() {}
