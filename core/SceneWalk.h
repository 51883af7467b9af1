// The one walk over a model's scene graph: depth-first over child links, in child order, with an
// explicit stack so that no file can decide how deep the call stack grows. The tree, the
// renderer and the tools are visitors of it.
#pragma once

#include "NIFFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

// What one draw of a selection may cost: the vertices it sends and the objects it visits. A small
// file can link one large mesh, or a long run of empty nodes, under many parents.
constexpr int64_t DrawVertexBudget = 8'000'000;
constexpr int64_t DrawObjectBudget = 200'000;

enum class TWalkStep {
    Descend,      // go on into the object's children (a node's only)
    SkipChildren, // leave its children out, go on with its next sibling
    Stop,         // end the walk; every entered object is still left
};

class TSceneVisitor {
  public:
    virtual ~TSceneVisitor() = default;
    // depth counts from the start object (0). onPath: the object is already on the current path
    // (a cyclic link); it is visited, but its children are never walked whatever the answer.
    virtual TWalkStep Enter(const TNIFNode& object, int depth, bool onPath) = 0;
    // Called once for every entered object, innermost first, also when the walk stops or a
    // visitor's error ends it.
    virtual void Leave(const TNIFNode& object, int depth) {
        (void)object;
        (void)depth;
    }
};

// Walks from start (nothing when nullptr). ancestors are the objects above start on the path by
// which it was reached: they count as on the path, so a selection drawn on its own repeats just
// what the tree shows under it. Child links that found nothing are passed over. An error raised
// by a visitor or an accessor leaves every entered object, then propagates.
void WalkScene(const TNIFNode* start, TSceneVisitor& visitor,
               std::span<const TNIFNode* const> ancestors = {});

class TWalk;

// The same walk, able to stop between two steps and go on later (a frame drawn in parts). The
// objects walked must outlive every call to Walk; a walk dropped unfinished leaves nothing.
class TSceneWalker {
  public:
    TSceneWalker(const TNIFNode* start, TSceneVisitor& visitor,
                 std::span<const TNIFNode* const> ancestors = {});
    ~TSceneWalker();
    TSceneWalker(const TSceneWalker&) = delete;
    TSceneWalker& operator=(const TSceneWalker&) = delete;

    // Walks on until the end (true), or until pause answers true after a step (false). An error
    // leaves every entered object and propagates; the walk is over then.
    bool Walk(const std::function<bool()>& pause);

  private:
    std::unique_ptr<TWalk> FWalk;
    const TNIFNode* FStart;
    bool FStarted = false;
    bool FDone = false;
};
