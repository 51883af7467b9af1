#include "Renderer.h"

#include "Camera.h"
#include "Format.h"
#include "GLEntryPoints.h"
#include "MissingTextureTint.h"
#include "NIFFile.h"
#include "SceneWalk.h"
#include "TextureManager.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// camera x placement, column-major as GL takes it.
std::array<GLfloat, 16> PlacedMatrix(const std::array<GLfloat, 16>& camera,
                                     const TPlacement& placement) {
    std::array<GLfloat, 16> m{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += camera[k * 4 + row] * placement.Linear[k * 3 + column];
            m[column * 4 + row] = static_cast<GLfloat>(sum);
        }
        double sum = camera[12 + row];
        for (int k = 0; k < 3; ++k)
            sum += camera[k * 4 + row] * placement.Offset[k];
        m[12 + row] = static_cast<GLfloat>(sum);
    }
    return m;
}

} // namespace

void LogGLError(const std::function<void(const std::string&)>& log) {
    const GLenum code = GetError();
    if (code != GL_NO_ERROR && log)
        log(ErrorString(code));
}

TSceneRenderer::TSceneRenderer(TTextureManager& textures,
                               std::function<void(const std::string&)> log)
    : FTextures(textures),
      FBinding([&textures](int32_t imageID) { return textures.HasTexture(imageID); }, std::nullopt,
               [&textures](int32_t imageID) { return textures.IsMissing(imageID); }),
      FLog(std::move(log)) {}

void TSceneRenderer::Init(const std::function<void*(const char* name)>& procAddress) {
    // A missing OpenGL 1.3 entry point only costs the textures; the texture manager says so.
    LoadOpenGL13(procAddress);
    Disable(GL_LIGHTING);
    Disable(GL_DEPTH_TEST);
    ClearColor(ViewBackground[0], ViewBackground[1], ViewBackground[2], ViewBackground[3]);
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
    FWidth = width;
    FHeight = height;
    SetProjection(TCamera::DefaultNear, TCamera::DefaultFar);
}

void TSceneRenderer::SetProjection(double nearPlane, double farPlane, double orthoHalfHeight) {
    MatrixMode(GL_PROJECTION);
    LoadIdentity();
    // A view squeezed to no height would divide by zero.
    const double aspect = FHeight == 0 ? 1.0 : static_cast<double>(FWidth) / FHeight;
    if (orthoHalfHeight > 0)
        Ortho(-orthoHalfHeight * aspect, orthoHalfHeight * aspect, -orthoHalfHeight,
              orthoHalfHeight, nearPlane, farPlane);
    else
        Perspective(TCamera::FieldOfView, aspect, nearPlane, farPlane);
    MatrixMode(GL_MODELVIEW);
    FNear = nearPlane;
    FFar = farPlane;
    FOrthoHalfHeight = orthoHalfHeight;
}

void TSceneRenderer::BeginFrame() {
    LoadIdentity();
    ClearColor(FBackground[0], FBackground[1], FBackground[2], FBackground[3]);
    Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void TSceneRenderer::DrawSelection(const TNIFNode* selected, const TCamera& camera, bool texturing,
                                   std::span<const TNIFNode* const> ancestors) {
    BeginSelection(selected, camera, texturing, ancestors);
    DrawSelectionPart(nullptr);
}

void TSceneRenderer::BeginSelection(const TNIFNode* selected, const TCamera& camera, bool texturing,
                                    std::span<const TNIFNode* const> ancestors) {
    FWalker.reset();
    // A framed model may need another depth range than the one the view starts with.
    const double nearPlane = selected ? camera.Near : TCamera::DefaultNear;
    const double farPlane = selected ? camera.Far : TCamera::DefaultFar;
    const double orthoHalfHeight = selected ? OrthoHalfHeight(camera) : 0;
    if (nearPlane != FNear || farPlane != FFar || orthoHalfHeight != FOrthoHalfHeight)
        SetProjection(nearPlane, farPlane, orthoHalfHeight);
    if (selected == nullptr) {
        DrawPlaceholder();
        return;
    }
    // The axes stand 200 units in front of the eye, inside the default range. A range that
    // follows the camera may start beyond them: they are drawn last then, in their own range.
    FOwnRange =
        nearPlane != TCamera::DefaultNear || farPlane != TCamera::DefaultFar || orthoHalfHeight > 0;
    if (FShowAxes && !FOwnRange)
        DrawAxes(camera);
    // The rotations come after the translation in the matrix: the model turns about its own
    // origin and is then moved by the negated camera position.
    Translatef(-camera.CamX, -camera.CamY, -camera.CamZ);
    Rotatef(-camera.CamRotX, 1, 0, 0);
    Rotatef(-camera.CamRotZ, 0, 0, 1);
    LineWidth(1.0f);
    ApplyWireOverlay();
    // Given again under the camera transform, the light turns with the model.
    Lightfv(GL_LIGHT0, GL_POSITION, LightPosition);
    Disable(GL_TEXTURE_2D);
    Disable(GL_LIGHTING);
    FVerticesLeft = FVertexBudget;
    FObjectsLeft = FObjectBudget;
    FFrameCut = false;
    FTexturing = texturing;
    FFrameCamera = camera;
    FPlacements.assign(1, TPlacement{});
    FMaterialColours.assign(1, std::nullopt);
    FTextureMissing.assign(1, false);
    FShownChildren.assign(1, std::nullopt);
    // The upload leaves its last texture bound, and that binding serves until a property binds.
    GLint boundTexture = 0;
    GetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    FTextureBound = boundTexture != 0;
    BeginMeshes();
    FWalker =
        std::make_unique<TSceneWalker>(selected, static_cast<TSceneVisitor&>(*this), ancestors);
}

bool TSceneRenderer::DrawSelectionPart(const std::function<bool()>& pause) {
    if (!FWalker)
        return true; // the placeholder, drawn whole
    bool complete = false;
    try {
        complete = FWalker->Walk(pause);
    } catch (...) {
        FWalker.reset();
        EndMeshes();
        throw;
    }
    // Between parts too: no client array stays on for GL to read while others run.
    EndMeshes();
    if (!complete)
        return false;
    FWalker.reset();
    DrawSelectionBox();
    if (FShowAxes && FOwnRange)
        DrawAxesOnTop(FFrameCamera);
    if (FFrameCut && !FLastFrameCut)
        FLog(FObjectsLeft < 0
                 ? Format("Frame cut short: the selection holds more than %lld objects",
                          static_cast<long long>(FObjectBudget))
                 : Format("Frame cut short: the selection repeats more than %lld vertices",
                          static_cast<long long>(FVertexBudget)));
    FLastFrameCut = FFrameCut;
    LogGLError(FLog);
    return true;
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

void TSceneRenderer::DrawAxesOnTop(const TCamera& camera) {
    // Depths of two ranges do not compare: the model's are dropped, so the axes lie over it.
    Clear(GL_DEPTH_BUFFER_BIT);
    SetProjection(TCamera::DefaultNear, TCamera::DefaultFar);
    LoadIdentity();
    DrawAxes(camera);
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
    const auto* transformable = NifCast<TTransformableObject>(&object);
    const bool leftOut = LeftOutByParent(object);
    FPlacements.push_back(transformable != nullptr
                              ? FPlacements.back().Then(*transformable, FApplyRotations)
                              : FPlacements.back());
    FMaterialColours.push_back(FMaterialColours.back());
    FTextureMissing.push_back(FTextureMissing.back());
    FShownChildren.emplace_back();
    if (leftOut)
        return TWalkStep::SkipChildren;
    if (const auto* lod = NifCast<TNiLODNode>(&object)) {
        if (const std::optional<int> shown = ShownChild(*lod))
            FShownChildren.back() = *shown < 0 ? nullptr : lod->ChildList[*shown];
    }
    std::optional<TRgb> material = FMaterialColours.back();
    bool textureMissing = FTextureMissing.back();
    if (transformable != nullptr) {
        textureMissing = TextureMissingAt(*transformable, BindTextures(*transformable));
        if (const std::optional<TRgb> own = OwnDiffuseColour(*transformable))
            material = own;
    }
    FMaterialColours.back() = material;
    FTextureMissing.back() = textureMissing;
    if (auto* shape = NifCast<TNiTriShape>(&object))
        DrawPlaced(shape->Data);
    return TWalkStep::Descend;
}

void TSceneRenderer::Leave(const TNIFNode&, int) {
    FPlacements.pop_back();
    FMaterialColours.pop_back();
    FTextureMissing.pop_back();
    FShownChildren.pop_back();
}

bool TSceneRenderer::LeftOutByParent(const TNIFNode& object) const {
    const std::optional<const TNIFNode*>& shown = FShownChildren.back();
    return shown.has_value() && *shown != &object;
}

// The distance from the eye to the node's centre, placed as the node is drawn.
std::optional<int> TSceneRenderer::ShownChild(const TNiLODNode& node) const {
    if (FLODView.Mode == TLODMode::All)
        return std::nullopt;
    const std::array<double, 3> centre =
        FFrameCamera.Turned(FPlacements.back().Apply(node.LODCenter));
    const double dx = centre[0] - FFrameCamera.CamX, dy = centre[1] - FFrameCamera.CamY,
                 dz = centre[2] - FFrameCamera.CamZ;
    return ShownLODChild(node, FLODView, std::sqrt(dx * dx + dy * dy + dz * dz));
}

// A texture named and not found shows the checker; a sandboxed thumbnail instead draws the shape
// without a texture and tints its colours (TextureMissingAt), so that it still reads as the model.
bool TSceneRenderer::BindTextures(const TTransformableObject& object) {
    if (!FBinding.Enter(object))
        return false;
    if (FBinding.Missing() && FTintWithoutTexture) {
        FTextureBound = false;
        return false;
    }
    if (FBinding.Missing())
        FTextures.BindPlaceholder();
    else
        FTextures.BindTexture(*FBinding.Bound());
    FTextureBound = true;
    return true;
}

bool TSceneRenderer::TextureMissingAt(const TTransformableObject& object, bool bound) const {
    if (!FTintWithoutTexture || bound)
        return false;
    return FTextureMissing.back() ||
           NamesMissingTexture(object, [this](int32_t id) { return FTextures.HasTexture(id); });
}

// Only a shape drawn without any texture changes: whatever a found texture shows stays as it was.
const TColor4* TSceneRenderer::ColoursToDraw(const TNiTriShapeData& shape, bool textured) {
    if (textured || !FTextureMissing.back() || !PaleColours(shape.Colors))
        return shape.Colors.data();
    FTinted = TintWithoutTexture(shape.Colors, FMaterialColours.back());
    return FTinted.data();
}

// Nodes are placed on the CPU and each mesh's whole matrix is given to GL at once: GL's matrix
// stack holds just 32 matrices, and a model nests its nodes as deep as it likes.
void TSceneRenderer::DrawPlaced(const TNIFNode* data) {
    const TPlacement& placement = FPlacements.back();
    if (FMatrixPerMesh) {
        LoadMatrixf(PlacedMatrix(FCameraMatrix, placement).data());
        DrawShapeData(data, FTexturing);
        return;
    }
    // Without a whole matrix to give, GL's stack places the mesh; node rotations need the former.
    TMatrixScope matrix;
    Translatef(static_cast<GLfloat>(placement.Offset[0]), static_cast<GLfloat>(placement.Offset[1]),
               static_cast<GLfloat>(placement.Offset[2]));
    const auto scale = static_cast<GLfloat>(placement.Linear[0]);
    if (scale != 1.0f)
        Scalef(scale, scale, scale);
    DrawShapeData(data, FTexturing);
}

void TSceneRenderer::BeginMeshes() {
    FUseArrays = FArraysAllowed && HasVertexArrays();
    FMatrixPerMesh = HasLoadMatrix();
    if (FMatrixPerMesh)
        GetFloatv(GL_MODELVIEW_MATRIX, FCameraMatrix.data());
    // What the axes and the frame's start left: the depth test is as the last frame left it.
    FState = {};
    FState.Lighting = false;
    FState.Texture2D = false;
}

void TSceneRenderer::EndMeshes() {
    if (FUseArrays)
        for (const GLenum array :
             {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
            SetClientArray(array, false);
    if (FMatrixPerMesh)
        LoadMatrixf(FCameraMatrix.data());
}

void TSceneRenderer::SetCapability(unsigned capability, bool on, std::optional<bool>& known) {
    if (known == on)
        return;
    if (on)
        Enable(capability);
    else
        Disable(capability);
    known = on;
}

void TSceneRenderer::SetClientArray(unsigned array, bool on) {
    const unsigned bit = 1u << (array - GL_VERTEX_ARRAY);
    if (((FState.ClientArrays & bit) != 0) == on)
        return;
    if (on)
        EnableClientState(array);
    else
        DisableClientState(array);
    FState.ClientArrays ^= bit;
}

void TSceneRenderer::DrawShapeData(const TNIFNode* data, bool texturing) {
    auto* shape = NifCast<TNiTriShapeData>(data);
    if (shape == nullptr)
        return;
    if (shape->IndexCount > FVerticesLeft) {
        FFrameCut = true;
        return;
    }
    FVerticesLeft -= shape->IndexCount;
    SetCapability(GL_DEPTH_TEST, true, FState.DepthTest);
    SetCapability(GL_LIGHTING, shape->HasNormals, FState.Lighting);
    const bool textureSwitchedOn = shape->HasTexCoords && texturing;
    SetCapability(GL_TEXTURE_2D, textureSwitchedOn, FState.Texture2D);
    const bool textured = textureSwitchedOn && FTextureBound;
    if (shape->HasColors)
        FColours = ColoursToDraw(*shape, textured);
    if (!shape->HasColors) {
        // The colour only changes the current colour: the frame's GL state combinations, and
        // with them the shaders a driver builds, stay as they were.
        const std::optional<TRgb> material =
            textured || FMaterialColours.empty() ? std::nullopt : FMaterialColours.back();
        const TRgb colour = material.value_or(TRgb{});
        Color3f(colour.r, colour.g, colour.b);
    }
    // The arrays are handed to GL as they are: every index must be known to be in range first.
    if (FUseArrays && shape->IndicesInRange())
        DrawArrays(*shape);
    else
        DrawChecked(*shape);
    if (FWireOverlay && !FWireframe)
        DrawEdges(*shape);
}

void TSceneRenderer::DrawArrays(const TNiTriShapeData& shape) {
    if (shape.IndexCount == 0)
        return;
    SetClientArray(GL_VERTEX_ARRAY, true);
    VertexPointer(3, GL_FLOAT, 0, shape.Vertices.data());
    SetClientArray(GL_NORMAL_ARRAY, shape.HasNormals);
    if (shape.HasNormals)
        NormalPointer(GL_FLOAT, 0, shape.Normals.data());
    SetClientArray(GL_COLOR_ARRAY, shape.HasColors);
    if (shape.HasColors)
        ColorPointer(4, GL_FLOAT, 0, FColours);
    SetClientArray(GL_TEXTURE_COORD_ARRAY, shape.HasTexCoords);
    if (shape.HasTexCoords)
        TexCoordPointer(2, GL_FLOAT, 0, shape.TexCoords.data());
    DrawElements(GL_TRIANGLES, shape.IndexCount, GL_UNSIGNED_SHORT, shape.TriangleIndices.data());
}

// Vertex by vertex, skipping each triangle with an index past the vertices, as every program
// treats a damaged mesh: the others are drawn, and the model's check reports the skipped ones.
void TSceneRenderer::DrawChecked(const TNiTriShapeData& shape) {
    const size_t vertices = shape.UsableVertices();
    Begin(GL_TRIANGLES);
    for (size_t triangle = 0; triangle < shape.StoredTriangles(); ++triangle) {
        if (!shape.TriangleUsable(triangle, vertices))
            continue;
        for (size_t corner = 0; corner < 3; ++corner) {
            const size_t k = shape.TriangleIndices[triangle * 3 + corner];
            if (shape.HasTexCoords)
                TexCoord2fv(&shape.TexCoords[k].u);
            if (shape.HasColors)
                Color4fv(&FColours[k].r);
            if (shape.HasNormals)
                Normal3fv(&shape.Normals[k].x);
            Vertex3fv(&shape.Vertices[k].x);
        }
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
    FWireframe = on;
}
