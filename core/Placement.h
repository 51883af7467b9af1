// Where an object's coordinates land in the coordinates of the object a walk started from:
// p_start = Offset + Linear * p_object. A node maps its child's coordinates into its own as
// p_parent = T + R * (s * p_child), where R's rows are the nine Rotation values in file order;
// R is left out unless rotations are asked for.
#pragma once

#include "NIFFile.h"

#include <array>
#include <functional>
#include <span>

struct TPlacement {
    std::array<double, 3> Offset{0, 0, 0};
    std::array<double, 9> Linear{1, 0, 0, 0, 1, 0, 0, 0, 1}; // row-major 3 x 3

    // The placement of a child of the object placed here, given the child's own transform.
    TPlacement Then(const TTransformableObject& child, bool applyRotation) const;
    std::array<double, 3> Apply(const TVector3& p) const;
    // Linear is a uniform scale (no rotation), so a renderer may take the cheaper form.
    bool IsUniformScale() const;
};

// Axis-aligned bounds; Empty until a point is added.
struct TBounds {
    std::array<double, 3> Min{0, 0, 0}, Max{0, 0, 0};
    bool Empty = true;

    void Add(const std::array<double, 3>& p);
};

// The bounds of every vertex a draw of start would send, in start's own coordinates (start's own
// transform included, as the renderer draws it), with the same cycle rule and ancestors as the
// draw, and within the draw's budgets. Meshes whose indices reach past their vertices count only
// their valid vertices.
TBounds SelectionBounds(const TNIFNode* start, bool applyRotation,
                        std::span<const TNIFNode* const> ancestors = {});
// Each of those vertices in turn (a vertex reached by several paths once per path).
void VisitSelectionPoints(const TNIFNode* start, bool applyRotation,
                          std::span<const TNIFNode* const> ancestors,
                          const std::function<void(const std::array<double, 3>&)>& visit);
