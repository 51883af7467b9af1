#include "SceneWalk.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// How often each object is on the current path: an open-addressing table, since a node-based
// map would allocate once per object a frame visits.
class TPathCounts {
  public:
    TPathCounts() : Slots(64) {}

    bool Contains(const TNIFNode* object) const { return Slots[Find(object)].Object == object; }

    void Add(const TNIFNode* object) {
        size_t at = Find(object);
        if (Slots[at].Object == object) {
            ++Slots[at].Count;
            return;
        }
        if (2 * (Used + 1) > Slots.size()) {
            Grow();
            at = Find(object);
        }
        Slots[at] = {object, 1};
        ++Used;
    }

    void Remove(const TNIFNode* object) {
        size_t at = Find(object);
        if (Slots[at].Object != object || --Slots[at].Count > 0)
            return;
        // Backward-shift deletion keeps every other entry reachable from its home slot.
        const size_t mask = Slots.size() - 1;
        size_t next = (at + 1) & mask;
        while (Slots[next].Object != nullptr) {
            const size_t home = Home(Slots[next].Object);
            if (((next - home) & mask) >= ((next - at) & mask)) {
                Slots[at] = Slots[next];
                at = next;
            }
            next = (next + 1) & mask;
        }
        Slots[at] = {};
        --Used;
    }

  private:
    struct TSlot {
        const TNIFNode* Object = nullptr;
        int Count = 0;
    };

    size_t Home(const TNIFNode* object) const {
        const uint64_t mixed =
            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(mixed >> 32) & (Slots.size() - 1);
    }

    // The object's slot, or the empty slot where it would go.
    size_t Find(const TNIFNode* object) const {
        const size_t mask = Slots.size() - 1;
        size_t at = Home(object);
        while (Slots[at].Object != nullptr && Slots[at].Object != object)
            at = (at + 1) & mask;
        return at;
    }

    void Grow() {
        std::vector<TSlot> old(Slots.size() * 2);
        old.swap(Slots);
        for (const TSlot& slot : old)
            if (slot.Object != nullptr)
                Slots[Find(slot.Object)] = slot;
    }

    std::vector<TSlot> Slots; // a power of two in size, at most half full
    size_t Used = 0;
};

} // namespace

class TWalk {
  public:
    TWalk(TSceneVisitor& visitor, std::span<const TNIFNode* const> ancestors) : Visitor(visitor) {
        for (const TNIFNode* ancestor : ancestors)
            if (ancestor != nullptr)
                OnPath.Add(ancestor);
    }

    // Enters start, then steps until the end or until pause answers true (false then).
    bool Run(const TNIFNode* start, const std::function<bool()>& pause) {
        try {
            if (start != nullptr && !Enter(*start, 0)) {
                LeaveAll();
                return true;
            }
            while (!Stack.empty()) {
                if (!Step()) {
                    LeaveAll();
                    return true;
                }
                if (pause && !Stack.empty() && pause())
                    return false;
            }
        } catch (...) {
            LeaveAll();
            throw;
        }
        return true;
    }

  private:
    struct TFrame {
        const TNIFNode* Object;
        const TNiNode* Node; // null when its children are not walked
        int32_t NextChild;
    };

    // Enters the object and keeps it open; false when the visitor stops the walk.
    bool Enter(const TNIFNode& object, int depth) {
        const bool cyclic = OnPath.Contains(&object);
        Stack.push_back({&object, nullptr, 0});
        OnPath.Add(&object);
        const TWalkStep step = Visitor.Enter(object, depth, cyclic);
        if (step == TWalkStep::Stop)
            return false;
        if (step == TWalkStep::Descend && !cyclic)
            Stack.back().Node = NifCast<TNiNode>(&object);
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
        OnPath.Remove(frame.Object);
        Visitor.Leave(*frame.Object, static_cast<int>(Stack.size()));
    }

    // Leave must be called for every open object even when one of them raises.
    void LeaveAll() {
        while (!Stack.empty())
            LeaveTop();
    }

    TSceneVisitor& Visitor;
    std::vector<TFrame> Stack;
    TPathCounts OnPath;
};

void WalkScene(const TNIFNode* start, TSceneVisitor& visitor,
               std::span<const TNIFNode* const> ancestors) {
    if (start != nullptr)
        TWalk(visitor, ancestors).Run(start, nullptr);
}

TSceneWalker::TSceneWalker(const TNIFNode* start, TSceneVisitor& visitor,
                           std::span<const TNIFNode* const> ancestors)
    : FWalk(std::make_unique<TWalk>(visitor, ancestors)), FStart(start) {}

TSceneWalker::~TSceneWalker() = default;

bool TSceneWalker::Walk(const std::function<bool()>& pause) {
    if (FDone)
        return true;
    const TNIFNode* start = FStarted ? nullptr : FStart;
    FStarted = true;
    FDone = true; // until the walk is known to go on: an error ends it
    FDone = FWalk->Run(start, pause);
    return FDone;
}
