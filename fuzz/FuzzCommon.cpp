#include "FuzzCommon.h"

#include "Exceptions.h"

#if NIFVIEW_FUZZ_SCENE_TREE
#include "SceneTree.h"
#endif

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

volatile uint64_t Sink = 0;

// The renderer's DrawShapeData without GL: the attribute accessors in the order a paint calls
// them. The first accessor error ends the mesh, as it ends the paint.
void DrawShapeData(const TNIFNode* data) {
    const auto* mesh = dynamic_cast<const TNiTriShapeData*>(data);
    if (mesh == nullptr)
        return;
    try {
        for (int32_t i = 0; i < mesh->IndexCount; ++i) {
            const int32_t k = mesh->GetTriangleIndex(i);
            if (mesh->HasTexCoords)
                Consume(mesh->GetTexCoord(k), sizeof(TTexCoord2));
            if (mesh->HasColors)
                Consume(mesh->GetColor(k), sizeof(TColor4));
            if (mesh->HasNormals)
                Consume(mesh->GetNormal(k), sizeof(TVector3));
            Consume(mesh->GetVertex(k), sizeof(TVector3));
        }
    } catch (const Exception& error) {
        Consume(error.Message.size());
    }
}

// The renderer's DrawObject without GL, as a loop over an explicit stack (an archive entry can
// hold chains of nodes deeper than a call stack takes). An object already on the current path is
// not descended into again, so cyclic child links end. The properties and the mesh of an object
// are visited on its first visit only: a paint repeats them for every path that reaches the
// object, which costs time but reads nothing new.
class TDrawWalk {
  public:
    void Draw(const TNIFNode* object) {
        Enter(object);
        while (!Stack.empty()) {
            TFrame& frame = Stack.back();
            if (frame.NextChild >= frame.Node->ChildCount()) {
                OnPath.erase(frame.Node);
                Stack.pop_back();
                continue;
            }
            const TNIFNode* child = frame.Node->Children(frame.NextChild++);
            if (OnPath.count(child) == 0)
                Enter(child); // may grow the stack: frame is not used afterwards
        }
    }

  private:
    struct TFrame {
        const TNiNode* Node;
        int32_t NextChild;
    };

    void Enter(const TNIFNode* object) {
        if (object == nullptr)
            return;
        const bool first = Visited.insert(object).second;
        if (const auto* transformable = dynamic_cast<const TTransformableObject*>(object)) {
            Consume(&transformable->Translation, sizeof(TVector3));
            Consume(&transformable->Scale, sizeof(float));
            for (int32_t i = 0; first && i < transformable->PropertyCount(); ++i)
                BindTexture(transformable->Properties(i));
        }
        if (const auto* shape = dynamic_cast<const TNiTriShape*>(object)) {
            if (first)
                DrawShapeData(shape->Data);
        } else if (const auto* node = dynamic_cast<const TNiNode*>(object)) {
            OnPath.insert(node);
            Stack.push_back({node, 0});
        }
    }

    static void BindTexture(const TNIFNode* property) {
        const auto* texturing = dynamic_cast<const TNiTexturingProperty*>(property);
        if (texturing != nullptr && texturing->TextureCount > 0)
            Consume(static_cast<uint32_t>(texturing->GetTexture(0)->ImageID));
    }

    std::vector<TFrame> Stack;
    std::unordered_set<const TNIFNode*> OnPath;
    std::unordered_set<const TNIFNode*> Visited;
};

// A paint of the subtree of one object; the errors a paint can meet end it.
void Paint(const TNIFNode* object) {
    try {
        TDrawWalk().Draw(object);
    } catch (const Exception& error) {
        Consume(error.Message.size());
    }
}

} // namespace

void Consume(uint64_t value) {
    Sink = Sink * 31 + value;
}

void Consume(const void* address, size_t bytes) {
    uint64_t value = 0;
    std::memcpy(&value, address, bytes < sizeof(value) ? bytes : sizeof(value));
    Consume(value);
}

std::unique_ptr<TMemoryStream> InputStream(const uint8_t* data, size_t size) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(data, static_cast<int64_t>(size));
    stream->SetPosition(0);
    return stream;
}

bool LoadModel(TNIFFile& model, TStream& stream) {
    LogHandler = [](const std::string& line) { Consume(line.size()); };
    try {
        model.LoadFromStream(stream);
        return true;
    } catch (const Exception& error) {
        Consume(error.Message.size());
        return false;
    }
}

void DrawAllShapeData(const TNIFFile& model) {
    for (int32_t i = 0; i < model.Count(); ++i)
        DrawShapeData(model.Items(i));
}

void WalkModel(const TNIFFile& model) {
    const TNiNode* root = nullptr;
    try {
        root = model.Root();
    } catch (const Exception& error) {
        Consume(error.Message.size());
        return; // the invalid-cast Root ends the load command: no tree, nothing to draw
    }
    const TNIFNode* preselected = nullptr;
#if NIFVIEW_FUZZ_SCENE_TREE
    // A failed load leaves the child lists unresolved, and the tree fill then meets the lists'
    // index error: an expected error, which ends the fill as it would end the load command.
    try {
        preselected = ChoosePreselection(model);
        for (const TTreeItem& item : BuildTreeItems(model, preselected)) {
            Consume(item.Label.size());
            Consume(static_cast<uint64_t>(item.Depth) + item.Selected);
        }
    } catch (const Exception& error) {
        Consume(error.Message.size());
        return; // no items, so nothing can be selected and drawn
    }
#endif
    if (root != nullptr) {
        for (const char* name : {"collisionswitch", "visible", "exterior", "dungeonswitch"})
            Consume(root->FindChild(name) != nullptr);
    }
    Paint(root);
    Paint(preselected);
}
