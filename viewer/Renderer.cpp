#include "Renderer.h"

#include "Camera.h"
#include "Format.h"
#include "GLEntryPoints.h"
#include "NIFFile.h"
#include "SceneWalk.h"
#include "TextureManager.h"

#include <algorithm>
#include <utility>

using namespace gl;

namespace {

// A directional light (w = 0) from the left and in front.
const GLfloat LightPosition[4] = {-0.5f, 0.0f, 1.0f, 0.0f};
const GLfloat LightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat LightAmbient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
const GLfloat MaterialColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Pops on every way out, so an accessor error in a mesh leaves the matrix stack as it was.
class TMatrixScope {
  public:
    TMatrixScope() { PushMatrix(); }
    ~TMatrixScope() { PopMatrix(); }
    TMatrixScope(const TMatrixScope&) = delete;
    TMatrixScope& operator=(const TMatrixScope&) = delete;
};

} // namespace

void LogGLError(const std::function<void(const std::string&)>& log) {
    const GLenum code = GetError();
    if (code != GL_NO_ERROR && log)
        log(ErrorString(code));
}

TSceneRenderer::TSceneRenderer(TTextureManager& textures,
                               std::function<void(const std::string&)> log)
    : FTextures(textures), FLog(std::move(log)) {}

void TSceneRenderer::Init() {
    // A missing OpenGL 1.3 entry point only costs the textures; the texture manager says so.
    LoadOpenGL13();
    Disable(GL_LIGHTING);
    Disable(GL_DEPTH_TEST);
    ClearColor(0.2f, 0.2f, 0.4f, 1.0f);
    Enable(GL_CULL_FACE);
    FrontFace(GL_CCW);
    CullFace(GL_BACK);
    ShadeModel(GL_FLAT);
    Enable(GL_LIGHT0);
    Enable(GL_COLOR_MATERIAL);
    // Scaled nodes would otherwise scale their normals and the lighting with them.
    Enable(GL_NORMALIZE);
    ColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    Lightfv(GL_LIGHT0, GL_POSITION, LightPosition);
    Lightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse);
    Lightfv(GL_LIGHT0, GL_AMBIENT, LightAmbient);
    Materialfv(GL_FRONT, GL_AMBIENT, MaterialColour);
    Materialfv(GL_FRONT, GL_DIFFUSE, MaterialColour);
}

void TSceneRenderer::Resize(int width, int height) {
    Viewport(0, 0, width, height);
    MatrixMode(GL_PROJECTION);
    LoadIdentity();
    // A view squeezed to no height would divide by zero.
    const double aspect = height == 0 ? 1.0 : static_cast<double>(width) / height;
    Perspective(60.0, aspect, 100.0, 10000.0);
    MatrixMode(GL_MODELVIEW);
}

void TSceneRenderer::BeginFrame() {
    LoadIdentity();
    Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void TSceneRenderer::DrawSelection(const TNIFNode* selected, const TCamera& camera, bool texturing,
                                   std::span<const TNIFNode* const> ancestors) {
    if (selected == nullptr) {
        DrawPlaceholder();
        return;
    }
    DrawAxes(camera);
    // The rotations come after the translation in the matrix: the model turns about its own
    // origin and is then moved by the negated camera position.
    Translatef(-camera.CamX, -camera.CamY, -camera.CamZ);
    Rotatef(-camera.CamRotX, 1, 0, 0);
    Rotatef(-camera.CamRotZ, 0, 0, 1);
    LineWidth(1.0f);
    // Given again under the camera transform, the light turns with the model.
    Lightfv(GL_LIGHT0, GL_POSITION, LightPosition);
    Disable(GL_TEXTURE_2D);
    FVerticesLeft = FVertexBudget;
    FObjectsLeft = FObjectBudget;
    FFrameCut = false;
    FTexturing = texturing;
    FPlacements.assign(1, TPlacement{});
    WalkScene(selected, *this, ancestors);
    if (FFrameCut && !FLastFrameCut)
        FLog(FObjectsLeft < 0
                 ? Format("Frame cut short: the selection holds more than %lld objects",
                          static_cast<long long>(FObjectBudget))
                 : Format("Frame cut short: the selection repeats more than %lld vertices",
                          static_cast<long long>(FVertexBudget)));
    FLastFrameCut = FFrameCut;
    LogGLError(FLog);
}

void TSceneRenderer::DrawPlaceholder() {
    Disable(GL_DEPTH_TEST);
    Disable(GL_LIGHTING);
    Disable(GL_TEXTURE_2D);
    Color3f(1, 0, 0);
    // 500 units in front of the eye, wound counter-clockwise: a front face.
    Begin(GL_TRIANGLES);
    Vertex3f(-500, -500, -500);
    Vertex3f(500, -500, -500);
    Vertex3f(0, 500, -500);
    End();
    LogGLError(FLog);
}

void TSceneRenderer::DrawAxes(const TCamera& camera) {
    LineWidth(5.0f);
    Color3f(1, 0, 0);
    Disable(GL_TEXTURE_2D);
    Disable(GL_LIGHTING);
    // Turned like the model but not moved with the camera, 200 units in front of the eye.
    TMatrixScope matrix;
    Translatef(0, 0, -200);
    Rotatef(-camera.CamRotX, 1, 0, 0);
    Rotatef(-camera.CamRotZ, 0, 0, 1);
    Begin(GL_LINES);
    Color3f(1, 0, 0);
    Vertex3f(0, 0, 0);
    Vertex3f(50, 0, 0);
    Color3f(0, 1, 0);
    Vertex3f(0, 0, 0);
    Vertex3f(0, 50, 0);
    Color3f(0, 0, 1);
    Vertex3f(0, 0, 0);
    Vertex3f(0, 0, 50);
    End();
}

TWalkStep TSceneRenderer::Enter(const TNIFNode& object, int, bool) {
    if (--FObjectsLeft < 0) {
        FFrameCut = true;
        return TWalkStep::Stop;
    }
    // Placed first, so that Leave always has a placement to take back.
    TPlacement placement = FPlacements.back();
    const auto* transformable = dynamic_cast<const TTransformableObject*>(&object);
    if (transformable != nullptr) {
        for (int axis = 0; axis < 3; ++axis)
            placement.Offset[axis] += placement.Scale * transformable->Translation[axis];
        placement.Scale *= transformable->Scale;
    }
    FPlacements.push_back(placement);
    if (transformable != nullptr)
        BindTextures(*transformable);
    if (auto* shape = dynamic_cast<const TNiTriShape*>(&object))
        DrawPlaced(shape->Data);
    return TWalkStep::Descend;
}

void TSceneRenderer::Leave(const TNIFNode&, int) {
    FPlacements.pop_back();
}

void TSceneRenderer::BindTextures(const TTransformableObject& object) {
    for (int32_t i = 0; i < object.PropertyCount(); ++i) {
        // Every qualifying property binds; the last one's binding stays.
        auto* property = dynamic_cast<const TNiTexturingProperty*>(object.Properties(i));
        if (property != nullptr && property->TextureCount > 0)
            FTextures.BindTexture(property->GetTexture(0)->ImageID);
    }
}

// Nodes are placed on the CPU and only a mesh's placement reaches GL's matrix stack, which holds
// just 32 matrices: a model nests its nodes as deep as it likes.
void TSceneRenderer::DrawPlaced(const TNIFNode* data) {
    const TPlacement& placement = FPlacements.back();
    TMatrixScope matrix;
    Translatef(static_cast<GLfloat>(placement.Offset[0]), static_cast<GLfloat>(placement.Offset[1]),
               static_cast<GLfloat>(placement.Offset[2]));
    if (placement.Scale != 1.0)
        Scalef(static_cast<GLfloat>(placement.Scale), static_cast<GLfloat>(placement.Scale),
               static_cast<GLfloat>(placement.Scale));
    DrawShapeData(data, FTexturing);
}

void TSceneRenderer::DrawShapeData(const TNIFNode* data, bool texturing) {
    auto* shape = dynamic_cast<const TNiTriShapeData*>(data);
    if (shape == nullptr)
        return;
    if (shape->IndexCount > FVerticesLeft) {
        FFrameCut = true;
        return;
    }
    FVerticesLeft -= shape->IndexCount;
    Enable(GL_DEPTH_TEST);
    if (shape->HasNormals)
        Enable(GL_LIGHTING);
    else
        Disable(GL_LIGHTING);
    if (shape->HasTexCoords && texturing)
        Enable(GL_TEXTURE_2D);
    else
        Disable(GL_TEXTURE_2D);
    if (!shape->HasColors)
        Color3f(1, 1, 1);
    Begin(GL_TRIANGLES);
    try {
        for (int32_t i = 0; i < shape->IndexCount; ++i) {
            const int32_t k = shape->GetTriangleIndex(i);
            if (shape->HasTexCoords)
                TexCoord2fv(&shape->GetTexCoord(k)->u);
            if (shape->HasColors)
                Color4fv(&shape->GetColor(k)->r);
            if (shape->HasNormals)
                Normal3fv(&shape->GetNormal(k)->x);
            Vertex3fv(&shape->GetVertex(k)->x);
        }
    } catch (...) {
        // The primitive must end here or every later GL call of the paint fails.
        End();
        throw;
    }
    End();
}

void TSceneRenderer::SetCullFace(bool on) {
    if (on)
        Enable(GL_CULL_FACE);
    else
        Disable(GL_CULL_FACE);
}

void TSceneRenderer::SetSmoothShade(bool on) {
    ShadeModel(on ? GL_SMOOTH : GL_FLAT);
}

void TSceneRenderer::SetWireframe(bool on) {
    PolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}
