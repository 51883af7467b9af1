/*
 * Composes node transforms into placements and walks a scene, reporting every vertex a draw would
 * send, mapped into the start object's coordinates. TPointWalk keeps a stack of placements: Enter
 * pushes the top composed with the object's transform and Leave pops it, so the top follows the
 * walk's path. Object and vertex budgets stop the walk and skip meshes as the draw does.
 * SelectionBounds folds the visited points into a TBounds.
 */
#include "Placement.h"

#include "SceneWalk.h"

#include <algorithm>
#include <vector>

TPlacement TPlacement::Then(const TTransformableObject& child, bool applyRotation) const {
    TPlacement next;
    // New Offset = Offset + Linear * T, so the child's translation passes through the parent's
    // rotation and scale but not its own. E.g. Linear doubled and T (1,0,0) gives an offset of
    // (2,0,0).
    for (int row = 0; row < 3; ++row) {
        next.Offset[row] = Offset[row];
        for (int k = 0; k < 3; ++k)
            next.Offset[row] += Linear[row * 3 + k] * child.Translation[k];
    }
    // Linear * R * s
    const double s = child.Scale;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                // Without rotation the identity stands in for R, since (k == column) is 1 only on
                // the diagonal, and the result is Linear * s.
                const double r = applyRotation ? child.Rotation[k * 3 + column] : (k == column);
                sum += Linear[row * 3 + k] * r;
            }
            next.Linear[row * 3 + column] = sum * s;
        }
    return next;
}

std::array<double, 3> TPlacement::Apply(const TVector3& p) const {
    std::array<double, 3> result{};
    for (int row = 0; row < 3; ++row)
        result[row] = Offset[row] + Linear[row * 3] * p.x + Linear[row * 3 + 1] * p.y +
                      Linear[row * 3 + 2] * p.z;
    return result;
}

bool TPlacement::IsUniformScale() const {
    // An exact comparison against Linear[0], so any rounding off the diagonal gives false; a zero
    // or negative s still counts.
    const double s = Linear[0];
    return Linear[1] == 0 && Linear[2] == 0 && Linear[3] == 0 && Linear[4] == s && Linear[5] == 0 &&
           Linear[6] == 0 && Linear[7] == 0 && Linear[8] == s;
}

void TBounds::Add(const std::array<double, 3>& p) {
    for (int axis = 0; axis < 3; ++axis) {
        // The first point sets both ends directly, so the {0,0,0} defaults never take part.
        Min[axis] = Empty ? p[axis] : std::min(Min[axis], p[axis]);
        Max[axis] = Empty ? p[axis] : std::max(Max[axis], p[axis]);
    }
    Empty = false;
}

namespace {

class TPointWalk : public TSceneVisitor {
  public:
    TPointWalk(bool applyRotation, const std::function<void(const std::array<double, 3>&)>& visit)
        : ApplyRotation(applyRotation), Visit(visit) {}

    TWalkStep Enter(const TNIFNode& object, int, bool) override {
        // Counts down before the check: DrawObjectBudget objects are entered, and the one after
        // stops the walk.
        if (--ObjectsLeft < 0)
            return TWalkStep::Stop;
        // Each object that passes the budget check pushes exactly one entry, whether or not it has
        // a transform, matching the pop in Leave.
        TPlacement placement = Placements.back();
        if (const auto* transformable = NifCast<TTransformableObject>(&object))
            placement = placement.Then(*transformable, ApplyRotation);
        Placements.push_back(placement);
        if (const auto* shape = NifCast<TNiTriShape>(&object))
            AddMesh(NifCast<TNiTriShapeData>(shape->Data), placement);
        return TWalkStep::Descend;
    }
    void Leave(const TNIFNode&, int) override { Placements.pop_back(); }

  private:
    void AddMesh(const TNiTriShapeData* mesh, const TPlacement& placement) {
        // A mesh whose index count exceeds what remains is skipped whole. The budget shrinks by
        // IndexCount as stored, not by the vertices actually visited.
        if (mesh == nullptr || mesh->IndexCount > VerticesLeft)
            return;
        VerticesLeft -= mesh->IndexCount;
        // Negative counts clamp to 0 and counts past the arrays clamp to their sizes, e.g.
        // VertexCount 100 with 80 vertices read gives 80.
        const size_t vertices =
            std::min(static_cast<size_t>(std::max(mesh->VertexCount, 0)), mesh->Vertices.size());
        const size_t indices = std::min(static_cast<size_t>(std::max(mesh->IndexCount, 0)),
                                        mesh->TriangleIndices.size());
        // Only vertices a triangle uses are drawn; a mesh is read once per path that reaches it.
        std::vector<bool> used(vertices, false);
        // Indices at or past the valid vertex count are passed over.
        for (size_t i = 0; i < indices; ++i)
            if (mesh->TriangleIndices[i] < vertices)
                used[mesh->TriangleIndices[i]] = true;
        for (size_t v = 0; v < vertices; ++v)
            if (used[v])
                Visit(placement.Apply(mesh->Vertices[v]));
    }

    const bool ApplyRotation;
    // Held by reference, which holds because the walk lives only within VisitSelectionPoints.
    const std::function<void(const std::array<double, 3>&)>& Visit;
    std::vector<TPlacement> Placements{TPlacement{}};
    // The draw's own bounds: what it leaves out of a frame cannot widen the frame either.
    int64_t VerticesLeft = DrawVertexBudget;
    int64_t ObjectsLeft = DrawObjectBudget;
};

} // namespace

void VisitSelectionPoints(const TNIFNode* start, bool applyRotation,
                          std::span<const TNIFNode* const> ancestors,
                          const std::function<void(const std::array<double, 3>&)>& visit) {
    TPointWalk walk(applyRotation, visit);
    WalkScene(start, walk, ancestors);
}

TBounds SelectionBounds(const TNIFNode* start, bool applyRotation,
                        std::span<const TNIFNode* const> ancestors) {
    TBounds bounds;
    VisitSelectionPoints(start, applyRotation, ancestors,
                         [&bounds](const std::array<double, 3>& p) { bounds.Add(p); });
    return bounds;
}
