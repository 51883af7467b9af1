// The scene tree's logic and the switch rule of the load command, without any GUI: the viewer's
// tree view and nifdump both fill themselves from BuildTreeItems.
#pragma once

#include "NIFFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The label of an object's item: for a TTransformableObject the class name, "\"", Name, "\" (",
// PropertyCount, " props)"; for another TNiAVObject the class name and the quoted Name; for any
// other object the class name alone. Names are shown as stored, without escaping.
std::string TreeLabel(const TNIFNode& object);

// The object to pre-select: among Root's direct children "collisionswitch", then its child
// "visible" or else "exterior"; when there is no "collisionswitch", "dungeonswitch" and then its
// child "visible". A found switch is searched only if it is a TNiNode. nullptr when nothing
// matches or there is no root. Raises EInvalidCast when Root does.
TNIFNode* ChoosePreselection(const TNIFFile& model);

struct TTreeItem {
    TNIFNode* Object = nullptr; // not owning; the model owns it
    int Depth = 0;              // 0 for the root's item
    bool Selected = false;
    std::string Label;
    bool CycleLeaf = false; // the object is already on the path: its children are not repeated
};

// The tree's items in fill order: the scene walk from Root, one item per object it enters. An
// object already on the current path (a cycle) gets its item, but its children are not added
// again. Only one item of the pre-selected object is Selected: the last one added that is not
// such a cycle leaf (a leaf would draw nothing of what lies below the object), or the last one
// when all of them are. Empty without a root; raises
// EInvalidCast when Root does. A subtree reached through several parents is repeated under each, so
// a small file whose nodes each link twice to the next has 2^n items. Past MaxTreeItems the fill
// stops with Exception "Scene graph too large: more than %d tree items"; the renderer, which draws
// only subtrees of items, is bounded by the same count. A long name repeated that way is bounded
// too: past MaxTreeLabelBytes of labels the fill stops with "Scene graph too large: more than %d
// bytes of tree labels". A caller that prints each label behind indentBytes per depth level counts
// that indentation into the same budget, so a deep chain cannot make it print gigabytes of blanks.
constexpr int MaxTreeItems = 50000;
constexpr int MaxTreeLabelBytes = 16 << 20;
std::vector<TTreeItem> BuildTreeItems(const TNIFFile& model, const TNIFNode* preselected,
                                      int indentBytes = 0);

// The item the viewer shows after a load: the pre-selected item, else the root's; none without
// items.
std::optional<size_t> ItemShownAfterLoad(const std::vector<TTreeItem>& items);

// The objects above items[index] on its tree path, outermost first (items come in fill order, so
// the nearest earlier item one level up is the parent); none for an index past the items. These
// are the ancestors the walk, the renderer and the export take for a part that starts there.
std::vector<const TNIFNode*> TreeAncestors(const std::vector<TTreeItem>& items, size_t index);

struct TTreeView {
    const TNIFNode* Object = nullptr; // nullptr when there is nothing to show
    std::vector<const TNIFNode*> Ancestors;
};

// The object of ItemShownAfterLoad with its TreeAncestors.
TTreeView ViewAfterLoad(const std::vector<TTreeItem>& items);
