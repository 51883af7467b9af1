/*
 * Turns a model's scene graph into a flat list of tree rows in walk order, each holding its
 * object, depth and label. It also picks the row to select and show after a load. BuildTreeItems
 * walks the scene with TTreeFill, then marks the preselected object's row. ItemShownAfterLoad and
 * TreeAncestors read that list back, recovering a row's ancestors from the depths alone.
 */
#include "SceneTree.h"

#include "Exceptions.h"
#include "Format.h"
#include "SceneWalk.h"

#include <algorithm>
#include <charconv>

std::string TreeLabel(const TNIFNode& object) {
    std::string label = object.ClassName();
    if (const auto* transformable = NifCast<TTransformableObject>(&object)) {
        char count[16];
        // to_chars writes no terminator; digits is the length written, e.g. 12 gives 2. The label
        // then reads like NiNode"Root" (3 props).
        const auto digits = static_cast<size_t>(
            std::to_chars(count, count + sizeof count, transformable->PropertyCount()).ptr - count);
        label.reserve(label.size() + transformable->Name.size() + 16 + digits);
        label += '"';
        label += transformable->Name;
        label += "\" (";
        label.append(count, digits);
        label += " props)";
    } else if (const auto* named = NifCast<TNiAVObject>(&object)) {
        label += '"';
        label += named->Name;
        label += '"';
    }
    return label;
}

TNIFNode* ChoosePreselection(const TNIFFile& model) {
    TNiNode* root = model.Root();
    if (root == nullptr)
        return nullptr;
    // A collisionswitch child is tried before a dungeonswitch one. If it is not a node, nothing is
    // preselected; otherwise its "visible" child is preferred to "exterior".
    if (TNIFNode* collision = root->FindChild("collisionswitch")) {
        auto* node = NifCast<TNiNode>(collision);
        if (node == nullptr)
            return nullptr;
        if (TNIFNode* visible = node->FindChild("visible"))
            return visible;
        return node->FindChild("exterior");
    }
    if (TNIFNode* dungeon = root->FindChild("dungeonswitch")) {
        auto* node = NifCast<TNiNode>(dungeon);
        return node != nullptr ? node->FindChild("visible") : nullptr;
    }
    return nullptr;
}

namespace {

class TTreeFill : public TSceneVisitor {
  public:
    explicit TTreeFill(int indentBytes) : IndentBytes(indentBytes) {}

    TWalkStep Enter(const TNIFNode& object, int depth, bool onPath) override {
        // Checked before adding, so at most MaxTreeItems rows are built; the next object throws
        // and abandons the whole tree.
        if (Items.size() >= static_cast<size_t>(MaxTreeItems))
            throw Exception(Format("Scene graph too large: more than %d tree items", MaxTreeItems));
        std::string label = TreeLabel(object);
        // Each row counts its label plus its indent, IndentBytes per level, e.g. depth 3 with
        // indent 2 adds 6 bytes.
        LabelBytes += label.size() + static_cast<size_t>(IndentBytes) * static_cast<size_t>(depth);
        if (LabelBytes > static_cast<size_t>(MaxTreeLabelBytes))
            throw Exception(Format("Scene graph too large: more than %d bytes of tree labels",
                                   MaxTreeLabelBytes));
        // Every row starts unselected; BuildTreeItems marks the preselected one after the walk.
        Items.push_back({const_cast<TNIFNode*>(&object), depth, false, std::move(label), onPath});
        return TWalkStep::Descend;
    }

    std::vector<TTreeItem> Items;

  private:
    const int IndentBytes;
    size_t LabelBytes = 0;
};

TTreeItem* PreselectedItem(std::vector<TTreeItem>& items, const TNIFNode* preselected) {
    if (preselected == nullptr)
        return nullptr;
    TTreeItem* last = nullptr;
    // Searches from the end, so the object's last row that is not a cycle leaf wins; only when all
    // its rows are cycle leaves is the last of those used.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item->Object != preselected)
            continue;
        if (!item->CycleLeaf)
            return &*item;
        if (last == nullptr)
            last = &*item;
    }
    return last;
}

} // namespace

std::vector<TTreeItem> BuildTreeItems(const TNIFFile& model, const TNIFNode* preselected,
                                      int indentBytes) {
    TTreeFill fill(indentBytes);
    fill.Items.reserve(static_cast<size_t>(model.Count())); // one item per object, as a rule
    WalkScene(model.Root(), fill);
    std::vector<TTreeItem>& items = fill.Items;
    if (TTreeItem* chosen = PreselectedItem(items, preselected))
        chosen->Selected = true;
    return std::move(items);
}

std::optional<size_t> ItemShownAfterLoad(const std::vector<TTreeItem>& items) {
    if (items.empty())
        return std::nullopt;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Selected)
            return i;
    // With no selected row, the first row is shown.
    return 0;
}

std::vector<const TNIFNode*> TreeAncestors(const std::vector<TTreeItem>& items, size_t index) {
    std::vector<const TNIFNode*> ancestors;
    if (index >= items.size())
        return ancestors;
    int depth = items[index].Depth;
    // Rows are in walk order, so the nearest earlier row one level up is the parent, and so on
    // down to depth 0. E.g. depths 0,1,2,1,2 and index 4 give rows 3 then 0, which the reverse
    // puts root first.
    for (size_t i = index; i-- > 0 && depth > 0;)
        if (items[i].Depth == depth - 1) {
            ancestors.push_back(items[i].Object);
            --depth;
        }
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

TTreeView ViewAfterLoad(const std::vector<TTreeItem>& items) {
    const std::optional<size_t> shown = ItemShownAfterLoad(items);
    if (!shown)
        return {};
    // An empty list gives a default view.
    return {items[*shown].Object, TreeAncestors(items, *shown)};
}
