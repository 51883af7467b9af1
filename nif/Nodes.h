// The base class of every NIF block object and the scene-graph classes:
// TNIFNode, TNiAVObject, TTransformableObject, TNiNode, TNiSwitchNode, TNiLODNode, TNiTriShape.
#pragma once

#include <cstdint>
#include <string>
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

    // Stores the code in Version; code 1 reads ReadVersion1, code 2 ReadVersion2, others nothing.
    void Load(TBinaryReader& reader, uint8_t version);
    // The name of the object's class, leading T included ("TNiLODNode"); the scene tree shows it.
    virtual const char* ClassName() const { return "TNIFNode"; }

    // One bit per class that the loops over every object ask about (NifCast): a virtual call is
    // far cheaper than a dynamic_cast for each of tens of thousands of objects.
    enum TKind : uint32_t {
        KindAVObject = 1u << 0,
        KindTransformable = 1u << 1,
        KindNode = 1u << 2,
        KindShape = 1u << 3,
        KindShapeData = 1u << 4,
        KindTexturing = 1u << 5,
        KindImage = 1u << 6,
        KindMaterial = 1u << 7,
    };
    virtual uint32_t Kinds() const { return 0; }

    int32_t ID = 0;      // block number, or in version 1 the value stored at the body's start
    uint8_t Version = 0; // the code Load was called with

  protected:
    // Body readers: each override first calls its parent's, then reads its own part, so a body
    // is the chain of its classes' parts. They take the reader right behind the type string and
    // leave it behind the body's last byte.
    virtual void ReadVersion1(TBinaryReader& reader);
    virtual void ReadVersion2(TBinaryReader& reader);
};

// The object as T when it is one (T being a class with a Kind), else nullptr.
template <class T> const T* NifCast(const TNIFNode* object) {
    return object != nullptr && (object->Kinds() & T::Kind) != 0 ? static_cast<const T*>(object)
                                                                 : nullptr;
}
template <class T> T* NifCast(TNIFNode* object) {
    return object != nullptr && (object->Kinds() & T::Kind) != 0 ? static_cast<T*>(object)
                                                                 : nullptr;
}

class TNiAVObject : public TNIFNode {
  public:
    const char* ClassName() const override { return "TNiAVObject"; }
    static constexpr uint32_t Kind = KindAVObject;
    uint32_t Kinds() const override { return TNIFNode::Kinds() | Kind; }

    std::string Name; // may hold any byte, a zero byte included

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

class TTransformableObject : public TNiAVObject {
  public:
    const char* ClassName() const override { return "TTransformableObject"; }
    static constexpr uint32_t Kind = KindTransformable;
    uint32_t Kinds() const override { return TNiAVObject::Kinds() | Kind; }

    float TranslationX() const { return Translation[0]; }
    float TranslationY() const { return Translation[1]; }
    float TranslationZ() const { return Translation[2]; }
    // The number of property links as read (not the resolved entries).
    int32_t PropertyCount() const { return static_cast<int32_t>(PropertyIDs.size()); }
    // Entry i of PropertyList, possibly empty (nullptr). Exception "Property index %d out of
    // range" when i < 0 or i >= PropertyCount(), before the list is consulted.
    TNIFNode* Properties(int32_t i) const;

    bool FlagBit4 = false; // bits of the version-2 flags byte; false in version 1
    bool FlagBit5 = false;
    bool FlagBit6 = false;
    bool FlagBit7 = false;
    float Rotation[9] = {}; // 3 x 3, file order; stored, interpreted by nothing
    float Translation[3] = {};
    float Scale = 0;
    std::vector<uint32_t> PropertyIDs; // always empty in version 1
    // The resolved property links, one entry per PropertyIDs value (nullptr when the link found
    // nothing); filled by TNIFFile after loading, not owning.
    std::vector<TNIFNode*> PropertyList;

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

class TNiNode : public TTransformableObject {
  public:
    const char* ClassName() const override { return "TNiNode"; }
    static constexpr uint32_t Kind = KindNode;
    uint32_t Kinds() const override { return TTransformableObject::Kinds() | Kind; }

    int32_t ChildCount() const { return static_cast<int32_t>(ChildIDs.size()); }
    // Entry i of ChildList, possibly empty (nullptr).
    // EListError "List index out of bounds (%d)" when i is outside ChildList.
    TNIFNode* Children(int32_t i) const;
    // The first direct child that is a TNiAVObject whose Name equals name without regard to
    // letter case; nullptr when none. Grandchildren are never searched.
    TNIFNode* FindChild(const std::string& name) const;

    std::vector<uint32_t> ChildIDs;
    // The resolved child links, one entry per ChildIDs value (nullptr when the link found
    // nothing); filled by TNIFFile after loading, not owning.
    std::vector<TNIFNode*> ChildList;

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

// No type string creates it directly: a "NiSwitchNode" block is an unrecognised one.
class TNiSwitchNode : public TNiNode {
  public:
    const char* ClassName() const override { return "TNiSwitchNode"; }

    int32_t SwitchValue = 0; // version 2 only; stored, interpreted by nothing

  protected:
    void ReadVersion2(TBinaryReader& reader) override;
};

class TNiLODNode : public TNiSwitchNode {
  public:
    const char* ClassName() const override { return "TNiLODNode"; }

    TVector3 LODCenter; // version 2 only
    float LODNear = 0;  // the last range read; 0 when there is none
    float LODFar = 0;
    // Every range in file order, one per child in child order: the distances from the eye to
    // LODCenter at which that child is the one shown.
    struct TRange {
        float Near = 0, Far = 0;
    };
    std::vector<TRange> LODRanges;

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};

class TNiTriShape : public TTransformableObject {
  public:
    const char* ClassName() const override { return "TNiTriShape"; }
    static constexpr uint32_t Kind = KindShape;
    uint32_t Kinds() const override { return TTransformableObject::Kinds() | Kind; }

    int32_t DataID = 0;
    // The block DataID names, of any class (nullptr when none); set by TNIFFile after loading,
    // not owning.
    TNIFNode* Data = nullptr;

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;
};
