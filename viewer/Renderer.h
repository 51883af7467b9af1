// Draws the selected part of the model with fixed-function OpenGL in immediate mode.
#pragma once

#include "SceneWalk.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TTextureManager;
struct TCamera;

// One glGetError; a non-zero code becomes one log line with its GLU text. Further recorded
// errors wait for later calls.
void LogGLError(const std::function<void(const std::string&)>& log);

// The three view callbacks and the check-box switches. Every call needs the view's context
// current on the calling thread.
class TSceneRenderer : private TSceneVisitor {
  public:
    TSceneRenderer(TTextureManager& textures, std::function<void(const std::string&)> log);

    // Once, with the new context current: the OpenGL 1.3 entry points, then the lasting state.
    void Init();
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
    void DrawAxes(const TCamera& camera);
    void DrawShapeData(const TNIFNode* data, bool texturing);

    void SetCullFace(bool on);
    void SetSmoothShade(bool on);
    void SetWireframe(bool on);

    // A small file can link one large mesh under many parents, each a copy to draw, so a frame
    // sends at most this many vertices; meshes past it are left out of that frame. The objects a
    // frame visits are bounded too (a walk through empty nodes sends no vertex), and the walk
    // ends at that bound. The log says so once until a frame fits again.
    static constexpr int64_t DefaultVertexBudget = 8'000'000;
    static constexpr int64_t DefaultObjectBudget = 200'000;
    void SetVertexBudget(int64_t vertices) { FVertexBudget = FVerticesLeft = vertices; }
    void SetObjectBudget(int64_t objects) { FObjectBudget = FObjectsLeft = objects; }

  private:
    // Where an object's coordinates land in the selection's: p = Offset + Scale * p_object.
    struct TPlacement {
        double Offset[3] = {0, 0, 0};
        double Scale = 1;
    };

    TWalkStep Enter(const TNIFNode& object, int depth, bool onPath) override;
    void Leave(const TNIFNode& object, int depth) override;
    void BindTextures(const TTransformableObject& object);
    void DrawPlaced(const TNIFNode* data);
    void DrawPlaceholder();

    TTextureManager& FTextures;
    std::function<void(const std::string&)> FLog;
    std::vector<TPlacement> FPlacements; // of the objects being drawn, the selection's first
    bool FTexturing = true;
    int64_t FVertexBudget = DefaultVertexBudget;
    int64_t FVerticesLeft = DefaultVertexBudget; // of this frame's budget
    int64_t FObjectBudget = DefaultObjectBudget;
    int64_t FObjectsLeft = DefaultObjectBudget;
    bool FFrameCut = false;     // this frame left meshes out
    bool FLastFrameCut = false; // the previous frame did, and said so
};
