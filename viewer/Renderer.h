// Draws the selected part of the model with fixed-function OpenGL in immediate mode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TNIFNode;
class TTextureManager;
struct TCamera;

// One glGetError; a non-zero code becomes one log line with its GLU text. Further recorded
// errors wait for later calls.
void LogGLError(const std::function<void(const std::string&)>& log);

// The three view callbacks and the check-box switches. Every call needs the view's context
// current on the calling thread.
class TSceneRenderer {
public:
    TSceneRenderer(TTextureManager& textures, std::function<void(const std::string&)> log);

    // Once, with the new context current: the OpenGL 1.3 entry points, then the lasting state.
    void Init();
    // Viewport and a 60-degree perspective; a height of 0 uses an aspect ratio of 1.
    void Resize(int width, int height);
    // Fresh model-view matrix, colour and depth buffers cleared.
    void BeginFrame();
    // The selected subtree under the camera, or the red placeholder when nothing is selected.
    // An accessor error leaves GL balanced (primitive ended, matrices popped) and propagates.
    void DrawSelection(const TNIFNode* selected, const TCamera& camera, bool texturing);
    void DrawAxes(const TCamera& camera);
    // The object and everything below it; an object already on the current path (a cyclic
    // child link) is not descended into again.
    void DrawObject(const TNIFNode* object, bool texturing);
    void DrawShapeData(const TNIFNode* data, bool texturing);

    void SetCullFace(bool on);
    void SetSmoothShade(bool on);
    void SetWireframe(bool on);

    // A small file can link one large mesh under many parents, each a copy to draw, so a frame
    // sends at most this many vertices; meshes past it are left out of that frame and the log
    // says so once until a frame fits again.
    static constexpr int64_t DefaultVertexBudget = 8'000'000;
    void SetVertexBudget(int64_t vertices) { FVertexBudget = FVerticesLeft = vertices; }

private:
    void DrawPlaceholder();

    TTextureManager& FTextures;
    std::function<void(const std::string&)> FLog;
    std::vector<const TNIFNode*> FPath; // objects being drawn, root first
    int64_t FVertexBudget = DefaultVertexBudget;
    int64_t FVerticesLeft = DefaultVertexBudget; // of this frame's budget
    bool FFrameCut = false;        // this frame left meshes out
    bool FLastFrameCut = false;    // the previous frame did, and said so
};
