// Which children of a level-of-detail node a view draws. A file stores one range per child; the
// view may draw them all as stored (one on top of the other), the one whose range holds the
// eye's distance, or one level chosen by number.
#pragma once

#include "Nodes.h"

#include <optional>

enum class TLODMode { All, ByDistance, OnlyLevel };

struct TLODView {
    TLODMode Mode = TLODMode::All;
    int Level = 0; // OnlyLevel: the child's index, 0 the first
};

// The index in node.ChildList of the one child to draw; -1 for none, nullopt for all. By
// distance: the first range with Near <= distance < Far; none when no range holds it.
std::optional<int> ShownLODChild(const TNiLODNode& node, const TLODView& view, double distance);
