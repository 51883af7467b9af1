/*
 * Appends a NIF stream to a byte string field by field: little-endian integers and floats,
 * length-prefixed strings, newline-ended header lines and filler runs. Each block starts with its
 * type string. TypeString numbers blocks from 0 in the order written and gives -1 to end markers;
 * child, property and data links must name those numbers, so callers have to know each block's
 * position before writing links to it. Layout 1 and the other layout differ in the header, the
 * per-block ID, flag widths and filler lengths; helpers write the parts several block types share.
 * Optional override fields let a count disagree with the array actually written, for damaged
 * files.
 */
#include "NifWriter.h"

#include "AsciiText.h"

#include <algorithm>
#include <cstring>

namespace {

// Type strings that end the block list: empty, or "End Of File" in any ASCII letter case. They get
// no block number.
bool IsMarker(const std::string& type) {
    return type.empty() || AsciiSameText(type, "End Of File");
}

} // namespace

TNifWriter::TNifWriter(int layout, std::optional<std::string> headerLine) : FLayout(layout) {
    // An explicit header line replaces only the first line; the rest still follows the layout.
    if (headerLine)
        Line(*headerLine);
    else if (layout == 1)
        Line("NetImmerse File Format, Version 3.1");
    else
        Line("NetImmerse File Format, Version 4.0.0.2");
    // Layout 1 continues with three text lines and the length-prefixed word "Header"; any other
    // layout writes the version number and block-count words instead.
    if (layout == 1) {
        Line("Numerical Design Limited, Chapel Hill, NC 27514");
        Line("Copyright (c) 1996-2000");
        Line("All Rights Reserved");
        String("Header");
    } else {
        U32(0x04000002); // the file's version number
        U32(0);          // a block count the reader does not keep
    }
}

// ---- Primitives

void TNifWriter::U8(uint8_t value) {
    FBytes.push_back(static_cast<char>(value));
}

void TNifWriter::U16(uint16_t value) {
    const char bytes[2] = {static_cast<char>(value), static_cast<char>(value >> 8)};
    FBytes.append(bytes, 2);
}

void TNifWriter::U32(uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    FBytes.append(bytes, 4);
}

void TNifWriter::I32(int32_t value) {
    U32(static_cast<uint32_t>(value));
}

// Copies the float's bit pattern, then writes it as a little-endian 32-bit word.
void TNifWriter::F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
}

void TNifWriter::String(const std::string& text) {
    // A signed 32-bit length, then the bytes with no terminator.
    I32(static_cast<int32_t>(text.size()));
    FBytes += text;
}

void TNifWriter::Line(const std::string& text) {
    FBytes += text;
    FBytes.push_back('\n');
}

void TNifWriter::Raw(const std::string& bytes) {
    FBytes += bytes;
}

void TNifWriter::Fill(int64_t count, uint8_t byte) {
    // Zero or negative counts write nothing.
    if (count > 0)
        FBytes.append(static_cast<size_t>(count), static_cast<char>(byte));
}

// ---- Framing

int32_t TNifWriter::TypeString(const std::string& type) {
    String(type);
    // The number is taken after the string is written, starting at 0, so a root written first is
    // block 0 and the block written next is block 1.
    return IsMarker(type) ? -1 : FBlocks++;
}

int32_t TNifWriter::Begin(const std::string& type) {
    return TypeString(type);
}

void TNifWriter::EndOfFile() {
    TypeString("End Of File");
}

int32_t TNifWriter::Unknown(const std::string& type, const std::string& body) {
    const int32_t block = TypeString(type);
    Raw(body);
    return block;
}

// ---- Class parts shared by several blocks

void TNifWriter::IdPart(const std::optional<int32_t>& id, int32_t block) {
    // Only layout 1 stores an ID; when none is given, it repeats the block number.
    if (FLayout == 1)
        I32(id.value_or(block));
}

void TNifWriter::NamePart(const std::optional<int32_t>& id, const std::string& name,
                          int32_t block) {
    IdPart(id, block);
    String(name);
    if (FLayout == 2)
        Fill(4); // a 32-bit value the reader drops
    Fill(4);
}

void TNifWriter::TransformPart(const TNifObject& fields, int32_t block) {
    NamePart(fields.ID, fields.Name, block);
    if (FLayout == 1) {
        // Layout 1 puts six filler bytes where the other layout has the flags byte and one filler
        // byte.
        Fill(6);
    } else {
        U8(fields.Flags);
        Fill(1);
    }
    F32(fields.Translation.x);
    F32(fields.Translation.y);
    F32(fields.Translation.z);
    // Every value in Rotation is written, however many there are.
    for (float value : fields.Rotation)
        F32(value);
    F32(fields.Scale);
    Fill(12);
    // An override lets the count disagree with the property links written after it; the same holds
    // for the child and LOD range counts below.
    I32(fields.PropertyCount.value_or(static_cast<int32_t>(fields.Properties.size())));
    for (uint32_t link : fields.Properties)
        U32(link);
    Fill(FLayout == 1 ? 4 : 1);
}

void TNifWriter::NodePart(const TNifObject& fields) {
    I32(fields.ChildCount.value_or(static_cast<int32_t>(fields.Children.size())));
    for (uint32_t link : fields.Children)
        U32(link);
    Fill(4);
}

void TNifWriter::LODPart(const TNifObject& fields) {
    if (FLayout == 1) {
        Fill(4);
    } else {
        I32(fields.SwitchValue); // the TNiSwitchNode part
        F32(fields.LODCenter.x);
        F32(fields.LODCenter.y);
        F32(fields.LODCenter.z);
    }
    I32(fields.LODRangeCount.value_or(static_cast<int32_t>(fields.LODRanges.size())));
    for (const auto& range : fields.LODRanges) {
        F32(range[0]);
        // Each range is two floats, plus twelve filler bytes in layout 1.
        F32(range[1]);
        if (FLayout == 1)
            Fill(12);
    }
}

// ---- Blocks

int32_t TNifWriter::SwitchHead() {
    // The hard-coded links assume these two nodes are blocks 0 and 1, so this must be the first
    // thing written. The return value is the number the next block gets.
    Node({.Name = "Scene", .Children = {1}});
    Node({.Name = "collisionswitch", .Children = {2}});
    return 2;
}

int32_t TNifWriter::Node(const TNifObject& fields) {
    const int32_t block = Begin("NiNode");
    // Without bodies, only the type string is written, but the block is still numbered.
    if (HasBodies()) {
        TransformPart(fields, block);
        NodePart(fields);
    }
    return block;
}

int32_t TNifWriter::LODNode(const TNifObject& fields) {
    const int32_t block = Begin("NiLODNode");
    if (HasBodies()) {
        TransformPart(fields, block);
        NodePart(fields);
        LODPart(fields);
    }
    return block;
}

int32_t TNifWriter::TriShape(const TNifObject& fields) {
    const int32_t block = Begin("NiTriShape");
    if (HasBodies()) {
        TransformPart(fields, block);
        // The data link is written as given, with no check against any block.
        I32(fields.Data);
        if (FLayout == 2)
            Fill(4);
    }
    return block;
}

void TNifWriter::Vectors(const std::vector<TNifVec3>& values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Arrays shorter than count are padded with default-constructed vectors.
        const TNifVec3 v = i < values.size() ? values[i] : TNifVec3{};
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
}

void TNifWriter::TexCoordSets(const TNifTriShapeData& fields, int sets, size_t count) {
    for (int set = 0; set < sets; ++set)
        for (size_t i = 0; i < count; ++i) {
            // Only set 0 comes from TexCoords; every later set is filled with (99, 99). For
            // example, sets = 2 with 24 vertices writes 24 real pairs and then 24 of (99, 99).
            TNifUV uv{99, 99};
            if (set == 0)
                uv = i < fields.TexCoords.size() ? fields.TexCoords[i] : TNifUV{};
            F32(uv.u);
            F32(uv.v);
        }
}

void TNifWriter::ShapeTail(const TNifTriShapeData& fields) {
    // Counts default to what Indices holds, so 36 indices give 12 triangles and an index count of
    // 36. Overrides can disagree, but the index list itself is always written whole.
    U16(fields.TriangleCount.value_or(static_cast<uint16_t>(fields.Indices.size() / 3)));
    U16(fields.IndexCount.value_or(static_cast<uint16_t>(fields.Indices.size())));
    Fill(2);
    for (uint16_t index : fields.Indices)
        U16(index);
    U16(static_cast<uint16_t>(fields.MatchGroups.size()));
    for (const auto& group : fields.MatchGroups) {
        U16(static_cast<uint16_t>(group.size()));
        for (uint16_t index : group)
            U16(index);
    }
}

int32_t TNifWriter::TriShapeData(const TNifTriShapeData& fields) {
    const int32_t block = Begin("NiTriShapeData");
    if (!HasBodies())
        return block;
    const uint16_t vertexCount =
        fields.VertexCount.value_or(static_cast<uint16_t>(fields.Vertices.size()));
    // A damaged count larger than the arrays writes only what the arrays hold.
    const size_t count = std::min<size_t>(vertexCount, fields.Vertices.size());
    // Normals and colours are written only when their vectors are non-empty, and then for count
    // entries, with short arrays padded.
    const bool normals = !fields.Normals.empty();
    const bool colors = !fields.Colors.empty();
    // A negative TexCoordSets means infer: one set when TexCoords has entries, otherwise none.
    const int sets =
        fields.TexCoordSets >= 0 ? fields.TexCoordSets : (fields.TexCoords.empty() ? 0 : 1);
    IdPart(fields.ID, block);
    U16(vertexCount);
    Fill(FLayout == 1 ? 4 : 1);
    Vectors(fields.Vertices, count);
    // Presence flags are 32-bit in layout 1 and one byte otherwise.
    FLayout == 1 ? I32(normals) : U8(normals);
    if (normals) {
        Vectors(fields.Normals, count);
        // Sixteen filler bytes follow the normals.
        Fill(16);
    }
    FLayout == 1 ? I32(colors) : U8(colors);
    if (colors)
        for (size_t i = 0; i < count; ++i) {
            const TNifColor c = i < fields.Colors.size() ? fields.Colors[i] : TNifColor{};
            F32(c.r);
            F32(c.g);
            F32(c.b);
            F32(c.a);
        }
    if (FLayout == 1) {
        U16(static_cast<uint16_t>(sets));
        // The flag can be overridden to disagree with the set count; layout 1 writes coordinates
        // only when the flag is set.
        const bool flag = fields.TexCoordFlag.value_or(sets > 0);
        I32(flag);
        if (flag)
            TexCoordSets(fields, sets, count);
    } else {
        U8(static_cast<uint8_t>(sets));
        U8(fields.IgnoredByte);
        // The other layout always writes the coordinates of every set.
        TexCoordSets(fields, sets, count);
    }
    ShapeTail(fields);
    return block;
}

int32_t TNifWriter::ZBufferProperty(const TNifZBufferProperty& fields) {
    const int32_t block = Begin("NiZBufferProperty");
    if (!HasBodies())
        return block;
    NamePart(fields.ID, fields.Name, block);
    if (FLayout == 1) {
        U16(fields.FlagA ? 0 : 1); // layout 1: a zero word means true
        U16(fields.FlagB ? 0 : 1);
        U16(fields.ValueA);
    } else {
        // FlagA goes into bit 0 and FlagB into bit 1, with ExtraFlagBits ORed in as given.
        U16(static_cast<uint16_t>((fields.FlagA ? 1 : 0) | (fields.FlagB ? 2 : 0) |
                                  fields.ExtraFlagBits));
        U16(fields.ValueA);
        Fill(2);
    }
    return block;
}

int32_t TNifWriter::VertexColorProperty(const TNifVertexColorProperty& fields) {
    const int32_t block = Begin("NiVertexColorProperty");
    if (!HasBodies())
        return block;
    NamePart(fields.ID, fields.Name, block);
    Fill(FLayout == 1 ? 10 : 4);
    // ValueB is written before ValueA.
    U16(fields.ValueB);
    U16(fields.ValueA);
    if (FLayout == 2)
        Fill(2);
    return block;
}

int32_t TNifWriter::TextureModeProperty(const TNifTextureModeProperty& fields) {
    const int32_t block = Begin("NiTextureModeProperty");
    if (!HasBodies())
        return block;
    NamePart(fields.ID, fields.Name, block);
    // Outside layout 1, the name part is the whole body.
    if (FLayout == 1)
        Fill(10); // skip 4, an integer and a word, all dropped
    return block;
}

int32_t TNifWriter::MaterialProperty(const TNifMaterialProperty& fields) {
    const int32_t block = Begin("NiMaterialProperty");
    if (!HasBodies())
        return block;
    NamePart(fields.ID, fields.Name, block);
    Fill(FLayout == 1 ? 6 : 2);
    for (const TNifVec3& triple : fields.Triples) {
        F32(triple.x);
        F32(triple.y);
        F32(triple.z);
    }
    F32(fields.ScalarA);
    F32(fields.ScalarB);
    return block;
}

int32_t TNifWriter::MultiTextureProperty(const TNifMultiTextureProperty& fields) {
    const int32_t block = Begin("NiMultiTextureProperty");
    if (!HasBodies())
        return block;
    NamePart(fields.ID, fields.Name, block);
    // Outside layout 1, only the name part is written.
    if (FLayout == 1) {
        Fill(10);
        I32(fields.ValueA);
        I32(fields.ValueB);
        Fill(34);
    }
    return block;
}

int32_t TNifWriter::TextureProperty(const TNifTextureProperty& fields) {
    const int32_t block = Begin("NiTextureProperty");
    if (!HasBodies())
        return block;
    NamePart(fields.ID, fields.Name, block);
    Fill(FLayout == 1 ? 10 : 39);
    return block;
}

int32_t TNifWriter::TexturingProperty(const TNifTexturingProperty& fields) {
    const int32_t block = Begin("NiTexturingProperty");
    if (!HasBodies())
        return block;
    NamePart(fields.ID, fields.Name, block);
    if (FLayout == 1)
        return block; // layout 1 has no slots
    Fill(2);
    Fill(8); // two integers the reader drops
    for (size_t slot = 0; slot < fields.Slots.size(); ++slot) {
        // An empty slot is one zero byte. A slot whose byte is not 1 is that byte alone, with no
        // texture fields.
        if (!fields.Slots[slot]) {
            U8(0);
            continue;
        }
        const TNifTextureSlot& texture = *fields.Slots[slot];
        U8(texture.SlotByte);
        if (texture.SlotByte != 1)
            continue;
        I32(texture.ImageID);
        I32(texture.ValueB); // file order: B, C, A
        I32(texture.ValueC);
        I32(texture.ValueA);
        U16(texture.WordA);
        U16(texture.WordB);
        // Only the slot at index 5 carries 24 more bytes.
        if (slot == 5)
            Fill(24);
    }
    return block;
}

int32_t TNifWriter::Image(const TNifImage& fields) {
    // SourceTexture picks only the type string; the body is the same for both.
    const int32_t block = Begin(fields.SourceTexture ? "NiSourceTexture" : "NiImage");
    if (!HasBodies())
        return block;
    if (FLayout == 1) {
        IdPart(fields.ID, block);
        Fill(1);
        String(fields.FileName);
        Fill(8);
    } else {
        Fill(13);
        String(fields.FileName);
        Fill(13);
    }
    return block;
}
