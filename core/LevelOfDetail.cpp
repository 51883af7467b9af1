/*
 * Picks which child of a level-of-detail node a view shows, from index checks on the chosen level
 * or a scan of the stored ranges.
 */
#include "LevelOfDetail.h"

std::optional<int> ShownLODChild(const TNiLODNode& node, const TLODView& view, double distance) {
    const auto children = static_cast<int64_t>(node.ChildList.size());
    switch (view.Mode) {
    case TLODMode::All:
        return std::nullopt;
    case TLODMode::OnlyLevel:
        return view.Level >= 0 && view.Level < children ? view.Level : -1;
    case TLODMode::ByDistance:
        break;
    }
    // The scan also stops at the child count, so extra ranges are ignored; ranges [0,100) and
    // [100,500) at distance 100 give child 1.
    for (size_t i = 0; i < node.LODRanges.size() && static_cast<int64_t>(i) < children; ++i)
        if (node.LODRanges[i].Near <= distance && distance < node.LODRanges[i].Far)
            return static_cast<int>(i);
    return -1;
}
