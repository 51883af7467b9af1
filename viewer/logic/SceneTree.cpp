/*
 * Turns the scene graph into a flat list of tree items in depth-first preorder, each with its
 * depth and a label. Nodes are walked with an explicit stack, and a set holds the nodes of the
 * current path so that a cycle is listed once and not followed. Item count and total label bytes
 * are capped, and one preselected item is marked.
 */
#include "SceneTree.h"

#include "Exceptions.h"
#include "Format.h"

#include <unordered_set>

std::string TreeLabel(const TNIFNode& object) {
    std::string label = object.ClassName();
    // Checked before TNiAVObject, so an object of both types gets the label with its property
    // count, e.g. <class>"<name>" (<n> props).
    if (const auto* transformable = dynamic_cast<const TTransformableObject*>(&object)) {
        label += '"';
        label += transformable->Name;
        label += "\" (" + std::to_string(transformable->PropertyCount()) + " props)";
    } else if (const auto* named = dynamic_cast<const TNiAVObject*>(&object)) {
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
    // "collisionswitch" wins over "dungeonswitch". Under it, "visible" is preferred to "exterior",
    // and a switch that is not a TNiNode gives no preselection.
    if (TNIFNode* collision = root->FindChild("collisionswitch")) {
        auto* node = dynamic_cast<TNiNode*>(collision);
        if (node == nullptr)
            return nullptr;
        if (TNIFNode* visible = node->FindChild("visible"))
            return visible;
        return node->FindChild("exterior");
    }
    if (TNIFNode* dungeon = root->FindChild("dungeonswitch")) {
        auto* node = dynamic_cast<TNiNode*>(dungeon);
        return node != nullptr ? node->FindChild("visible") : nullptr;
    }
    return nullptr;
}

std::vector<TTreeItem> BuildTreeItems(const TNIFFile& model, const TNIFNode* preselected) {
    std::vector<TTreeItem> items;
    TNiNode* root = model.Root();
    if (root == nullptr)
        return items;

    // An explicit stack instead of recursion, so a deep chain of nodes cannot exhaust the call
    // stack. Each frame is a node whose children are being added; path holds the nodes of the
    // frames, i.e. the current path from the root.
    struct TFrame {
        const TNiNode* Node;
        // Index of the next child to add.
        int32_t NextChild;
    };
    std::vector<TFrame> stack;
    std::unordered_set<const TNIFNode*> path;

    size_t labelBytes = 0;
    auto add = [&](TNIFNode* object, int depth) {
        // The item limit is checked before adding; labelBytes sums every label so far.
        if (items.size() >= static_cast<size_t>(MaxTreeItems))
            throw Exception(Format("Scene graph too large: more than %d tree items", MaxTreeItems));
        std::string label = TreeLabel(*object);
        labelBytes += label.size();
        if (labelBytes > static_cast<size_t>(MaxTreeLabelBytes))
            throw Exception(Format("Scene graph too large: more than %d bytes of tree labels",
                                   MaxTreeLabelBytes));
        items.push_back({object, depth, false, std::move(label)});
        auto* node = dynamic_cast<const TNiNode*>(object);
        // The insert fails for a node already on the current path: it is listed again but its
        // children are not walked, which ends a cycle. A node shared by two branches is walked in
        // each.
        if (node != nullptr && path.insert(node).second)
            stack.push_back({node, 0});
    };

    add(root, 0);
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (frame.NextChild >= frame.Node->ChildCount()) {
            path.erase(frame.Node);
            stack.pop_back();
            continue;
        }
        TNIFNode* child = frame.Node->Children(frame.NextChild++);
        // The depth is the stack size, so the root's children get depth 1.
        const int depth = static_cast<int>(stack.size());
        if (child != nullptr)
            add(child, depth); // may grow the stack: frame is not used afterwards
    }

    if (preselected != nullptr)
        for (auto item = items.rbegin(); item != items.rend(); ++item)
            if (item->Object == preselected) {
                item->Selected = true;
                break;
            }
    return items;
}
