// The base class of every NIF block object and the scene-graph classes (Part 1.3):
// TNIFNode, TNiAVObject, TTransformableObject, TNiNode, TNiSwitchNode, TNiLODNode, TNiTriShape.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TBinaryReader;

// Runs of 32-bit IEEE 754 singles; the renderer hands the address of one element to GL.
struct TVector3 {
    float x = 0, y = 0, z = 0;
};
struct TColor4 {
    float r = 0, g = 0, b = 0, a = 0;
};
struct TTexCoord2 {
    float u = 0, v = 0;
};
static_assert(sizeof(TVector3) == 12 && sizeof(TColor4) == 16 && sizeof(TTexCoord2) == 8);

class TNIFNode {
  public:
    TNIFNode() = default;
    virtual ~TNIFNode() = default;
    TNIFNode(const TNIFNode&) = delete;
    TNIFNode& operator=(const TNIFNode&) = delete;

    // Body readers: each override first calls its parent's, then reads its own part.
    virtual void ReadVersion1(TBinaryReader& reader);
    virtual void ReadVersion2(TBinaryReader& reader);
    // Stores the code in Version; code 1 reads ReadVersion1, code 2 ReadVersion2, others nothing.
    void Load(TBinaryReader& reader, uint8_t version);
    // The class name as the spec spells it, leading T included ("TNiLODNode").
    virtual const char* ClassName() const { return "TNIFNode"; }

    int32_t ID = 0;      // block number, or in version 1 the value stored at the body's start
    uint8_t Version = 0; // the code Load was called with
};

class TNiAVObject : public TNIFNode {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiAVObject"; }

    std::string Name; // may hold any byte, a zero byte included
};

class TTransformableObject : public TNiAVObject {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TTransformableObject"; }

    float TranslationX() const { return Translation.x; }
    float TranslationY() const { return Translation.y; }
    float TranslationZ() const { return Translation.z; }
    // The number of property links as read (not the resolved entries).
    int32_t PropertyCount() const { return static_cast<int32_t>(PropertyIDs.size()); }
    // The spec's Properties (i): entry i of PropertyList, possibly empty (nullptr).
    // Exception "Property index %d out of range" when i < 0 or i >= PropertyCount().
    TNIFNode* Properties(int32_t i) const;

    bool FlagBit4 = false; // bits of the version-2 flags byte; false in version 1
    bool FlagBit5 = false;
    bool FlagBit6 = false;
    bool FlagBit7 = false;
    std::array<float, 9> Rotation{}; // 3 x 3, file order
    TVector3 Translation;
    float Scale = 0;
    std::vector<uint32_t> PropertyIDs; // always empty in version 1
    // The spec's Properties list: filled by TNIFFile's ResolveProperties, not owning.
    std::vector<TNIFNode*> PropertyList;
};

class TNiNode : public TTransformableObject {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiNode"; }

    int32_t ChildCount() const { return static_cast<int32_t>(ChildIDs.size()); }
    // The spec's Children (i): entry i of ChildList, possibly empty (nullptr).
    // EListError "List index out of bounds (%d)" when i is outside ChildList.
    TNIFNode* Children(int32_t i) const;
    // The first direct child that is a TNiAVObject whose Name equals name without regard to
    // letter case; nullptr when none.
    TNiAVObject* FindChild(std::string_view name) const;

    std::vector<uint32_t> ChildIDs;
    // The spec's Children list: filled by TNIFFile's ResolveChildren, not owning.
    std::vector<TNIFNode*> ChildList;
};

// No type string creates it directly (a "NiSwitchNode" block is unrecognised).
class TNiSwitchNode : public TNiNode {
  public:
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiSwitchNode"; }

    int32_t SwitchValue = 0;
};

class TNiLODNode : public TNiSwitchNode {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiLODNode"; }

    TVector3 LODCenter; // version 2 only
    float LODNear = 0;  // the last range read; 0 when there is none
    float LODFar = 0;
};

class TNiTriShape : public TTransformableObject {
  public:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
    const char* ClassName() const override { return "TNiTriShape"; }

    int32_t DataID = 0;
    // Set by TNIFFile's ResolveShapeData to the block DataID names (any class), not owning.
    TNIFNode* Data = nullptr;
};
