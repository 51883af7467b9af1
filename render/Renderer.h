// Draws the selected part of the model with fixed-function OpenGL in immediate mode.
#pragma once

#include "Camera.h"
#include "LevelOfDetail.h"
#include "MaterialColour.h"
#include "Placement.h"
#include "SceneWalk.h"
#include "TextureBinding.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TTextureManager;

// One glGetError; a non-zero code becomes one log line with its GLU text. Further recorded
// errors wait for later calls.
void LogGLError(const std::function<void(const std::string&)>& log);

// The colour every frame is cleared to: what shows where no shape is drawn.
inline constexpr std::array<float, 4> ViewBackground{0.2f, 0.2f, 0.4f, 1.0f};

// The three view callbacks and the check-box switches. Every call needs the view's context
// current on the calling thread.
class TSceneRenderer : private TSceneVisitor {
  public:
    TSceneRenderer(TTextureManager& textures, std::function<void(const std::string&)> log);

    // Once, with the new context current: the OpenGL 1.3 entry points, then the lasting state.
    // The lookup must be the one of the context's API (a context made without Qt passes its own).
    void Init(const std::function<void*(const char* name)>& procAddress);
    // Viewport and a 60-degree perspective; a height of 0 uses an aspect ratio of 1.
    void Resize(int width, int height);
    // Fresh model-view matrix, colour and depth buffers cleared.
    void BeginFrame();
    // The selected subtree under the camera, or the red placeholder when nothing is selected.
    // ancestors: the objects above the selection on the tree's path to it, which count as on
    // the path as they do in the tree. An accessor error leaves GL balanced (primitive ended,
    // matrices popped) and propagates.
    void DrawSelection(const TNIFNode* selected, const TCamera& camera, bool texturing,
                       std::span<const TNIFNode* const> ancestors = {});
    // The same in parts, so that a heavy selection leaves room for input: BeginSelection sets
    // the frame up (depth range, axes, camera), then DrawSelectionPart draws on until pause
    // answers true after a mesh, and returns true once the frame is complete. Between parts GL
    // is left balanced, and only BeginFrame may come before the next part: anything else that
    // draws, or changes GL state, starts a new frame. The selection's objects must live until
    // the frame is complete or given up (a new BeginSelection, or AbandonSelection).
    void BeginSelection(const TNIFNode* selected, const TCamera& camera, bool texturing,
                        std::span<const TNIFNode* const> ancestors = {});
    bool DrawSelectionPart(const std::function<bool()>& pause);
    void AbandonSelection() { FWalker.reset(); }
    void DrawAxes(const TCamera& camera);
    // Off: no orientation axes (a thumbnail shows the model alone).
    void ShowAxes(bool on) { FShowAxes = on; }
    // A mesh drawn with a texture shows it under white light; one drawn without (texturing off,
    // no texture coordinates, or no texture bound) shows its vertex colours or else the diffuse
    // colour of the material nearest above it in the drawn subtree, or white. A binding that
    // names a texture not found shows the texture manager's placeholder.
    void DrawShapeData(const TNIFNode* data, bool texturing);

    void SetCullFace(bool on);
    void SetSmoothShade(bool on);
    void SetWireframe(bool on);

    // A small file can link one large mesh under many parents, each a copy to draw, so a frame
    // sends at most this many vertices; meshes past it are left out of that frame. The objects a
    // frame visits are bounded too (a walk through empty nodes sends no vertex), and the walk
    // ends at that bound. The log says so once until a frame fits again.
    static constexpr int64_t DefaultVertexBudget = DrawVertexBudget;
    static constexpr int64_t DefaultObjectBudget = DrawObjectBudget;
    void SetVertexBudget(int64_t vertices) { FVertexBudget = FVerticesLeft = vertices; }
    void SetObjectBudget(int64_t objects) { FObjectBudget = FObjectsLeft = objects; }
    // Off: every mesh goes vertex by vertex in immediate mode, as on a driver without vertex
    // arrays; the pictures are the same.
    void AllowVertexArrays(bool allowed) { FArraysAllowed = allowed; }

    // On: each node's Rotation turns what is below it (off: translation and scale only).
    void ApplyRotations(bool on) { FApplyRotations = on; }
    // Thumbnails: pale vertex colours whose texture was named but not found are drawn by the rule
    // of MissingTextureTint.h, so that a sandboxed thumbnail still reads as the model. Off in
    // the window, which shows a missing texture as missing.
    void TintPaleColoursWithoutTexture(bool on) { FTintWithoutTexture = on; }
    // Which children of level-of-detail nodes are drawn; all of them unless set.
    void SetLevelsOfDetail(TLODView view) { FLODView = view; }

    // On: a parallel projection, as large at the camera's FocusDepth as the perspective one.
    void SetOrthographic(bool on) { FOrthographic = on; }
    // On: every mesh's triangle edges over its shaded faces (the wireframe switch alone draws
    // edges instead of faces, and wins when both are on).
    void SetWireOverlay(bool on) { FWireOverlay = on; }
    static constexpr std::array<float, 3> EdgeColour{1.0f, 1.0f, 1.0f};
    // The colour frames are cleared to; ViewBackground unless set.
    void SetBackground(const std::array<float, 4>& colour) { FBackground = colour; }
    // A box drawn in lines around the selection (in the selection's coordinates); none unless set.
    void SetSelectionBox(const std::optional<TBounds>& box) { FSelectionBox = box; }
    static constexpr std::array<float, 3> BoxColour{1.0f, 0.85f, 0.0f};

  private:
    TWalkStep Enter(const TNIFNode& object, int depth, bool onPath) override;
    void Leave(const TNIFNode& object, int depth) override;
    bool BindTextures(const TTransformableObject& object); // true when one bound
    bool TextureMissingAt(const TTransformableObject& object, bool bound) const;
    const TColor4* ColoursToDraw(const TNiTriShapeData& shape, bool textured);
    // Whether the object is a child that its level-of-detail parent leaves out.
    bool LeftOutByParent(const TNIFNode& object) const;
    // The child a level-of-detail node shows under this frame's camera (see ShownLODChild).
    std::optional<int> ShownChild(const TNiLODNode& node) const;
    void DrawPlaced(const TNIFNode* data);
    void DrawPlaceholder();
    // A parallel projection for a half height above 0.
    void SetProjection(double nearPlane, double farPlane, double orthoHalfHeight = 0);
    double OrthoHalfHeight(const TCamera& camera) const;
    void DrawEdges(const TNiTriShapeData& shape);
    void ApplyWireOverlay();
    void DrawSelectionBox();
    // The axes over a model drawn with a depth range of its own.
    void DrawAxesOnTop(const TCamera& camera);
    void BeginMeshes();
    void EndMeshes();
    void DrawArrays(const TNiTriShapeData& shape);
    void DrawChecked(const TNiTriShapeData& shape);
    // Changes a capability only when it is not known to be set so already.
    static void SetCapability(unsigned capability, bool on, std::optional<bool>& known);
    void SetClientArray(unsigned array, bool on);

    // The GL state the meshes of one frame switch, as far as the renderer set it itself.
    struct TMeshState {
        std::optional<bool> DepthTest, Lighting, Texture2D;
        unsigned ClientArrays = 0; // bit (array - GL_VERTEX_ARRAY) per enabled client array
    };

    TTextureManager& FTextures;
    TTextureBinding FBinding; // kept from paint to paint, as GL keeps the binding
    std::function<void(const std::string&)> FLog;
    std::vector<TPlacement> FPlacements; // of the objects being drawn, the selection's first
    // Beside each placement: the material colour in force there, none above the first material.
    std::vector<std::optional<TRgb>> FMaterialColours;
    // Beside each placement: for a level-of-detail node that shows one child, that child
    // (nullptr for none); else unset.
    std::vector<std::optional<const TNIFNode*>> FShownChildren;
    TLODView FLODView;
    bool FTextureBound = false; // GL holds a texture: the load's last or a property's binding
    bool FTintWithoutTexture = false;
    // Beside each placement: a texture named there or above was not found (and none bound since).
    std::vector<bool> FTextureMissing;
    std::vector<TColor4> FTinted;      // the shape's colours by the tint rule, when it applies
    const TColor4* FColours = nullptr; // the colours the shape being drawn is drawn with
    // Client arrays and one whole matrix per mesh, when the driver has them; else immediate mode
    // and GL's own matrix stack.
    bool FUseArrays = false;
    bool FMatrixPerMesh = false;
    bool FArraysAllowed = true;
    bool FApplyRotations = false;
    bool FShowAxes = true;
    int FWidth = 0, FHeight = 0;
    double FNear = 0, FFar = 0; // of the projection given last
    double FOrthoHalfHeight = 0;
    bool FOrthographic = false;
    bool FWireOverlay = false;
    std::array<float, 4> FBackground = ViewBackground;
    bool FWireframe = false;
    std::optional<TBounds> FSelectionBox;
    std::array<float, 16> FCameraMatrix{};
    TMeshState FState;
    bool FTexturing = true;
    int64_t FVertexBudget = DefaultVertexBudget;
    int64_t FVerticesLeft = DefaultVertexBudget; // of this frame's budget
    int64_t FObjectBudget = DefaultObjectBudget;
    int64_t FObjectsLeft = DefaultObjectBudget;
    std::unique_ptr<TSceneWalker> FWalker; // of the selection being drawn in parts
    TCamera FFrameCamera;                  // the camera the frame began with
    bool FOwnRange = false;                // the frame's depth range is not the default
    bool FFrameCut = false;                // this frame left meshes out
    bool FLastFrameCut = false;            // the previous frame did, and said so
};
