#include "SceneWalk.h"

#include <unordered_map>
#include <vector>

namespace {

class TWalk {
  public:
    TWalk(TSceneVisitor& visitor, std::span<const TNIFNode* const> ancestors) : Visitor(visitor) {
        for (const TNIFNode* ancestor : ancestors)
            if (ancestor != nullptr)
                ++OnPath[ancestor];
    }

    void Run(const TNIFNode& start) {
        try {
            if (Enter(start, 0))
                while (!Stack.empty() && Step()) {
                }
        } catch (...) {
            LeaveAll();
            throw;
        }
        LeaveAll();
    }

  private:
    struct TFrame {
        const TNIFNode* Object;
        const TNiNode* Node; // null when its children are not walked
        int32_t NextChild;
    };

    // Enters the object and keeps it open; false when the visitor stops the walk.
    bool Enter(const TNIFNode& object, int depth) {
        auto onPath = OnPath.find(&object);
        const bool cyclic = onPath != OnPath.end() && onPath->second > 0;
        Stack.push_back({&object, nullptr, 0});
        ++OnPath[&object];
        const TWalkStep step = Visitor.Enter(object, depth, cyclic);
        if (step == TWalkStep::Stop)
            return false;
        if (step == TWalkStep::Descend && !cyclic)
            Stack.back().Node = dynamic_cast<const TNiNode*>(&object);
        return true;
    }

    // One child entered or one object left; false when the visitor stops the walk.
    bool Step() {
        TFrame& frame = Stack.back();
        if (frame.Node == nullptr || frame.NextChild >= frame.Node->ChildCount()) {
            LeaveTop();
            return true;
        }
        const TNIFNode* child = frame.Node->Children(frame.NextChild++);
        if (child == nullptr)
            return true;
        return Enter(*child, static_cast<int>(Stack.size())); // frame may dangle from here on
    }

    void LeaveTop() {
        const TFrame frame = Stack.back();
        Stack.pop_back();
        --OnPath[frame.Object];
        Visitor.Leave(*frame.Object, static_cast<int>(Stack.size()));
    }

    // Leave must be called for every open object even when one of them raises.
    void LeaveAll() {
        while (!Stack.empty())
            LeaveTop();
    }

    TSceneVisitor& Visitor;
    std::vector<TFrame> Stack;
    std::unordered_map<const TNIFNode*, int> OnPath;
};

} // namespace

void WalkScene(const TNIFNode* start, TSceneVisitor& visitor,
               std::span<const TNIFNode* const> ancestors) {
    if (start != nullptr)
        TWalk(visitor, ancestors).Run(*start);
}
