#include "Properties.h"

#include "BinaryReader.h"

// Each body begins with the name part that TNiProperty inherits from TNiAVObject.

// ---- TNiZBufferProperty

void TNiZBufferProperty::ReadVersion1(TBinaryReader& reader) {
    TNiProperty::ReadVersion1(reader);
    FlagA = reader.ReadUInt16() == 0; // version 1: a zero word means true
    FlagB = reader.ReadUInt16() == 0;
    ValueA = reader.ReadUInt16();
}

void TNiZBufferProperty::ReadVersion2(TBinaryReader& reader) {
    TNiProperty::ReadVersion2(reader);
    const uint16_t flags = reader.ReadUInt16(); // version 2: a set bit means true
    FlagA = (flags & 1) != 0;
    FlagB = (flags & 2) != 0;
    ValueA = reader.ReadUInt16();
    reader.Skip(2);
}

// ---- TNiVertexColorProperty

void TNiVertexColorProperty::ReadVersion1(TBinaryReader& reader) {
    TNiProperty::ReadVersion1(reader);
    reader.Skip(10);
    ValueB = reader.ReadUInt16();
    ValueA = reader.ReadUInt16();
}

void TNiVertexColorProperty::ReadVersion2(TBinaryReader& reader) {
    TNiProperty::ReadVersion2(reader);
    reader.Skip(4);
    ValueB = reader.ReadUInt16();
    ValueA = reader.ReadUInt16();
    reader.Skip(2);
}

// ---- TNiTextureModeProperty

void TNiTextureModeProperty::ReadVersion1(TBinaryReader& reader) {
    TNiProperty::ReadVersion1(reader);
    reader.Skip(4);
    reader.ReadInt32();  // read and dropped
    reader.ReadUInt16(); // read and dropped
}

void TNiTextureModeProperty::ReadVersion2(TBinaryReader& reader) {
    TNiProperty::ReadVersion2(reader); // nothing after the name part
}

// ---- TNiMaterialProperty

void TNiMaterialProperty::ReadValues(TBinaryReader& reader) {
    for (TVector3& triple : Triples) {
        triple.x = reader.ReadSingle();
        triple.y = reader.ReadSingle();
        triple.z = reader.ReadSingle();
    }
    ScalarA = reader.ReadSingle();
    ScalarB = reader.ReadSingle();
}

void TNiMaterialProperty::ReadVersion1(TBinaryReader& reader) {
    TNiProperty::ReadVersion1(reader);
    reader.Skip(6);
    ReadValues(reader);
}

void TNiMaterialProperty::ReadVersion2(TBinaryReader& reader) {
    TNiProperty::ReadVersion2(reader);
    reader.Skip(2);
    ReadValues(reader);
}
