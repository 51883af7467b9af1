#include "Nodes.h"

#include "AsciiText.h"
#include "BinaryReader.h"
#include "Exceptions.h"
#include "Format.h"

// ---- TNIFNode

void TNIFNode::ReadVersion1(TBinaryReader& reader) {
    ID = reader.ReadInt32();
}

void TNIFNode::ReadVersion2(TBinaryReader&) {} // the ID stays the block number

void TNIFNode::Load(TBinaryReader& reader, uint8_t version) {
    Version = version;
    if (version == 1)
        ReadVersion1(reader);
    else if (version == 2)
        ReadVersion2(reader);
}

// ---- TNiAVObject

void TNiAVObject::ReadVersion1(TBinaryReader& reader) {
    TNIFNode::ReadVersion1(reader);
    Name = reader.ReadString();
    reader.Skip(4);
}

void TNiAVObject::ReadVersion2(TBinaryReader& reader) {
    TNIFNode::ReadVersion2(reader);
    Name = reader.ReadString();
    reader.ReadInt32(); // read and dropped
    reader.Skip(4);
}

// ---- TTransformableObject

namespace {

// Translation, Rotation and Scale: the same 52 bytes in both versions, then 12 unknown bytes.
void ReadTransform(TBinaryReader& reader, TTransformableObject& object) {
    reader.ReadSingles(object.Translation, 3);
    reader.ReadSingles(object.Rotation, 9);
    object.Scale = reader.ReadSingle();
    reader.Skip(12);
}

// A link list: a 32-bit count n, then n 32-bit values (none when n <= 0). The count is checked
// against the bytes that remain before anything is allocated.
std::vector<uint32_t> ReadLinks(TBinaryReader& reader) {
    const int32_t count = reader.ReadInt32();
    std::vector<uint32_t> links;
    if (count > 0) {
        reader.RequireBytes(count, 4);
        links.resize(static_cast<size_t>(count));
        reader.ReadUInt32s(links.data(), count);
    }
    return links;
}

} // namespace

void TTransformableObject::ReadVersion1(TBinaryReader& reader) {
    TNiAVObject::ReadVersion1(reader);
    reader.Skip(6);
    ReadTransform(reader, *this);
    const int32_t propertyCount = reader.ReadInt32();
    if (propertyCount > 0) { // version 1 passes its property links over
        reader.RequireBytes(propertyCount, 4);
        reader.Skip(int64_t{4} * propertyCount);
    }
    reader.Skip(4);
}

void TTransformableObject::ReadVersion2(TBinaryReader& reader) {
    TNiAVObject::ReadVersion2(reader);
    const uint8_t flags = reader.ReadByte(); // bits 0 to 3 are ignored
    FlagBit4 = (flags & 0x10) != 0;
    FlagBit5 = (flags & 0x20) != 0;
    FlagBit6 = (flags & 0x40) != 0;
    FlagBit7 = (flags & 0x80) != 0;
    reader.Skip(1);
    ReadTransform(reader, *this);
    PropertyIDs = ReadLinks(reader);
    reader.Skip(1);
}

TNIFNode* TTransformableObject::Properties(int32_t i) const {
    if (i < 0 || i >= PropertyCount())
        throw Exception(Format("Property index %d out of range", i));
    if (static_cast<size_t>(i) >= PropertyList.size()) // not resolved: the load failed
        throw EListError(i);
    return PropertyList[static_cast<size_t>(i)];
}

// ---- TNiNode

void TNiNode::ReadVersion1(TBinaryReader& reader) {
    TTransformableObject::ReadVersion1(reader);
    ChildIDs = ReadLinks(reader);
    reader.Skip(4);
}

void TNiNode::ReadVersion2(TBinaryReader& reader) {
    TTransformableObject::ReadVersion2(reader);
    ChildIDs = ReadLinks(reader);
    reader.Skip(4);
}

TNIFNode* TNiNode::Children(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= ChildList.size())
        throw EListError(i);
    return ChildList[static_cast<size_t>(i)];
}

TNIFNode* TNiNode::FindChild(const std::string& name) const {
    for (TNIFNode* child : ChildList) {
        auto* object = NifCast<TNiAVObject>(child);
        if (object != nullptr && AsciiSameText(object->Name, name))
            return object;
    }
    return nullptr;
}

// ---- TNiSwitchNode

void TNiSwitchNode::ReadVersion2(TBinaryReader& reader) {
    TNiNode::ReadVersion2(reader);
    SwitchValue = reader.ReadInt32();
}

// ---- TNiLODNode

namespace {

// The two fields keep the last range; the list keeps them all. The count is checked against the
// bytes left before the list grows, so a damaged count costs no more than the file's size.
void ReadRanges(TBinaryReader& reader, TNiLODNode& node, int64_t tailBytes) {
    const int32_t count = reader.ReadInt32();
    if (count <= 0)
        return;
    const int64_t rangeBytes = 8 + tailBytes;
    reader.RequireBytes(count, rangeBytes);
    node.LODRanges.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        TNiLODNode::TRange range;
        range.Near = reader.ReadSingle();
        range.Far = reader.ReadSingle();
        reader.Skip(tailBytes);
        node.LODRanges.push_back(range);
    }
    node.LODNear = node.LODRanges.back().Near;
    node.LODFar = node.LODRanges.back().Far;
}

} // namespace

void TNiLODNode::ReadVersion1(TBinaryReader& reader) {
    TNiNode::ReadVersion1(reader); // version 1 has no switch part
    reader.Skip(4);
    ReadRanges(reader, *this, 12);
}

void TNiLODNode::ReadVersion2(TBinaryReader& reader) {
    TNiSwitchNode::ReadVersion2(reader);
    LODCenter.x = reader.ReadSingle();
    LODCenter.y = reader.ReadSingle();
    LODCenter.z = reader.ReadSingle();
    ReadRanges(reader, *this, 0);
}

// ---- TNiTriShape

void TNiTriShape::ReadVersion1(TBinaryReader& reader) {
    TTransformableObject::ReadVersion1(reader);
    DataID = reader.ReadInt32();
}

void TNiTriShape::ReadVersion2(TBinaryReader& reader) {
    TTransformableObject::ReadVersion2(reader);
    DataID = reader.ReadInt32();
    reader.Skip(4);
}
