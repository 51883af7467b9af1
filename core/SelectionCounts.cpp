/*
 * Counts what a selection holds by running the shared scene walk with a visitor, so the numbers
 * follow the same paths, cycle rule and object budget as the draw. TCounter adds up shapes,
 * triangles and vertices in Enter and collects image IDs into a set. After the walk,
 * CountSelection calls Result, which sorts each collected ID into found or missing.
 */
#include "SelectionCounts.h"

#include "SceneWalk.h"

#include <set>

namespace {

class TCounter : public TSceneVisitor {
  public:
    TCounter(const std::function<bool(int32_t)>& found,
             const std::function<bool(int32_t)>& namesImage)
        : Found(found), NamesImage(namesImage) {}

    TWalkStep Enter(const TNIFNode& object, int, bool) override {
        // Entered counts every object, including cyclic repeats, so the 200,001st object stops the
        // walk and the counts cover the first 200,000 only.
        if (++Entered > DrawObjectBudget)
            return TWalkStep::Stop;
        if (const auto* placed = NifCast<TTransformableObject>(&object))
            CountImages(*placed);
        if (const auto* shape = NifCast<TNiTriShape>(&object)) {
            ++Counts.Shapes;
            if (const auto* data = NifCast<TNiTriShapeData>(shape->Data)) {
                // Integer division drops a trailing partial triangle: 10 indices give 3 triangles.
                Counts.Triangles += data->IndexCount / 3;
                Counts.Vertices += data->VertexCount;
            }
        }
        return TWalkStep::Descend;
    }

    TSelectionCounts Result() {
        // Images is a set, so an image named by several properties or reached along several paths
        // is counted once and Found is asked once per ID.
        for (const int32_t image : Images)
            ++(Found(image) ? Counts.TexturesFound : Counts.TexturesMissing);
        return Counts;
    }

  private:
    void CountImages(const TTransformableObject& object) {
        for (int32_t i = 0; i < object.PropertyCount(); ++i) {
            const auto* property = NifCast<TNiTexturingProperty>(object.Properties(i));
            if (property == nullptr || property->TextureCount <= 0)
                continue;
            // Only slot 0 counts, the same slot the texture binding uses.
            const int32_t image = property->GetTexture(0)->ImageID;
            if (NamesImage(image))
                Images.insert(image);
        }
    }

    // These are references: the callables belong to the CountSelection call, which outlives the
    // counter.
    const std::function<bool(int32_t)>& Found;
    const std::function<bool(int32_t)>& NamesImage;
    TSelectionCounts Counts;
    std::set<int32_t> Images;
    int64_t Entered = 0;
};

} // namespace

TSelectionCounts CountSelection(const TNIFNode* start, std::span<const TNIFNode* const> ancestors,
                                const std::function<bool(int32_t imageID)>& found,
                                const std::function<bool(int32_t imageID)>& namesImage) {
    TCounter counter(found, namesImage);
    WalkScene(start, counter, ancestors);
    return counter.Result();
}
