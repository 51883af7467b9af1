// TNifWriter: builds NIF streams block by block, in either body layout, for tests, benchmarks and
// the sample generator. It knows nothing of the reader: it writes the container and every block
// body of both layouts from named fields.
//
//     TNifWriter w(2);                                        // "... Version 4.0.0.2" header
//     w.Node({.Name = "Scene", .Properties = {3}, .Children = {1}});  // block 0
//     w.TriShape({.Name = "mesh", .Data = 2});                // block 1
//     w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
//     w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 4}}});
//     w.Image({.FileName = "wall.dds"});
//     w.EndOfFile();
//     std::string bytes = w.Bytes();
//
// Every block method returns the block number the reader will give the block: the count of
// blocks written before it whose type string is neither empty nor "End Of File" (unknown blocks
// included). In layout 1 a block's stored ID defaults to that number.
//
// Bytes the reader skips are written as the filler byte 0xCD, so a reader that took a skipped
// field for a value would see a wrong one. Damaged streams are made with the primitives (U8 ...
// Raw) and with Unknown, and a 1-character string is written honestly (length 1, one byte),
// which the format's reader takes as 8 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TNifVec3 {
    float x = 0, y = 0, z = 0;
};
struct TNifColor {
    float r = 0, g = 0, b = 0, a = 0;
};
struct TNifUV {
    float u = 0, v = 0;
};

// NiNode, NiLODNode and NiTriShape: one flat set of fields; each block writes those it has.
struct TNifObject {
    std::optional<int32_t> ID{}; // layout 1: the stored ID; unset: the block number
    std::string Name{};
    uint8_t Flags = 0; // layout 2: the flags byte (bits 4 to 7 are FlagBit4..7)
    TNifVec3 Translation{};
    std::array<float, 9> Rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float Scale = 1;
    std::vector<uint32_t> Properties{}; // layout 1 writes them too; its reader skips them
    std::vector<uint32_t> Children{};   // NiNode, NiLODNode
    int32_t Data = -1;                  // NiTriShape: the DataID link
    int32_t SwitchValue = 0;            // NiLODNode, layout 2
    TNifVec3 LODCenter{};               // NiLODNode, layout 2
    std::vector<std::array<float, 2>> LODRanges{}; // NiLODNode: near, far per range
    // Overrides of the written counts, for damaged streams (the links written stay as given).
    std::optional<int32_t> PropertyCount{};
    std::optional<int32_t> ChildCount{};
    std::optional<int32_t> LODRangeCount{};
};

struct TNifTriShapeData {
    std::optional<int32_t> ID{}; // layout 1
    std::vector<TNifVec3> Vertices{};
    std::vector<TNifVec3> Normals{}; // written (flag set) when not empty; padded to the vertices
    std::vector<TNifColor> Colors{}; // likewise
    std::vector<TNifUV> TexCoords{}; // the first set; padded with zeros to the vertices
    // Sets written: -1 means 1 when TexCoords is not empty, else 0. Sets past the first hold
    // the pair (99, 99) in every place.
    int TexCoordSets = -1;
    std::optional<bool> TexCoordFlag{};      // layout 1: the 32-bit flag; unset: sets > 0
    uint8_t IgnoredByte = 0;                 // layout 2: the byte after the set count
    std::optional<uint16_t> TriangleCount{}; // unset: Indices.size() / 3
    std::vector<uint16_t> Indices{};
    std::vector<std::vector<uint16_t>> MatchGroups{};
    // Overrides for damaged streams: the counts written, whatever the arrays hold.
    std::optional<uint16_t> VertexCount{};
    std::optional<uint16_t> IndexCount{};
};

struct TNifZBufferProperty {
    std::optional<int32_t> ID{};
    std::string Name{};
    bool FlagA = false; // layout 1: word 0 when true, 1 when false; layout 2: bit 0
    bool FlagB = false; // layout 1: word 0 when true, 1 when false; layout 2: bit 1
    uint16_t ValueA = 0;
    uint16_t ExtraFlagBits = 0; // layout 2: ORed into the flags word (the reader ignores them)
};

struct TNifVertexColorProperty {
    std::optional<int32_t> ID{};
    std::string Name{};
    uint16_t ValueA = 0; // written second
    uint16_t ValueB = 0; // written first
};

struct TNifTextureModeProperty {
    std::optional<int32_t> ID{};
    std::string Name{};
};

struct TNifMaterialProperty {
    std::optional<int32_t> ID{};
    std::string Name{};
    std::array<TNifVec3, 4> Triples{};
    float ScalarA = 0;
    float ScalarB = 0;
};

struct TNifMultiTextureProperty {
    std::optional<int32_t> ID{};
    std::string Name{};
    int32_t ValueA = 0; // layout 1 only
    int32_t ValueB = 0;
};

struct TNifTextureProperty {
    std::optional<int32_t> ID{};
    std::string Name{};
};

struct TNifTextureSlot {
    uint8_t SlotByte = 1; // 1: present, values follow; any other value: absent, nothing follows
    int32_t ImageID = 0;
    int32_t ValueA = 0;
    int32_t ValueB = 0;
    int32_t ValueC = 0;
    uint16_t WordA = 0;
    uint16_t WordB = 0;
};

struct TNifTexturingProperty {
    std::optional<int32_t> ID{};
    std::string Name{};
    std::array<std::optional<TNifTextureSlot>, 7> Slots{}; // layout 2; unset: slot byte 0
};

struct TNifImage {
    std::optional<int32_t> ID{}; // layout 1
    std::string FileName{};
    bool SourceTexture = false; // type string "NiSourceTexture" instead of "NiImage"
};

class TNifWriter {
  public:
    static constexpr uint8_t Filler = 0xCD;

    // Layout 1 writes "NetImmerse File Format, Version 3.1", three lines and a string; layout 2
    // "NetImmerse File Format, Version 4.0.0.2" and 8 bytes. headerLine replaces the first line
    // (written without a line feed of its own; one is added). Any other layout writes 8 header
    // bytes and blocks without bodies, as the reader then reads none.
    explicit TNifWriter(int layout, std::optional<std::string> headerLine = {});

    int32_t Node(const TNifObject& fields);
    // The start most test models share: "Scene" (block 0) holding "collisionswitch" (block 1),
    // which holds block 2, written next by the caller: named "visible", it is what the switch
    // rule pre-selects. Must be the first blocks written; returns 2.
    int32_t SwitchHead();
    int32_t LODNode(const TNifObject& fields);
    int32_t TriShape(const TNifObject& fields);
    int32_t TriShapeData(const TNifTriShapeData& fields);
    int32_t ZBufferProperty(const TNifZBufferProperty& fields);
    int32_t VertexColorProperty(const TNifVertexColorProperty& fields);
    int32_t TextureModeProperty(const TNifTextureModeProperty& fields);
    int32_t MaterialProperty(const TNifMaterialProperty& fields);
    int32_t MultiTextureProperty(const TNifMultiTextureProperty& fields);
    int32_t TextureProperty(const TNifTextureProperty& fields);
    int32_t TexturingProperty(const TNifTexturingProperty& fields);
    int32_t Image(const TNifImage& fields);
    // The marker: its type string only; takes no block number.
    void EndOfFile();
    // A block of a type the reader does not know: its type string, then body as given.
    int32_t Unknown(const std::string& type, const std::string& body = {});
    // A type string alone; returns the number it takes (-1 for "" and "End Of File").
    int32_t TypeString(const std::string& type);

    // Primitives, little-endian.
    void U8(uint8_t value);
    void U16(uint16_t value);
    void I32(int32_t value);
    void U32(uint32_t value);
    void F32(float value);
    void String(const std::string& text); // 32-bit length, then the bytes
    void Line(const std::string& text);   // the bytes, then 0x0A
    void Raw(const std::string& bytes);
    void Fill(int64_t count, uint8_t byte = Filler);

    int Layout() const { return FLayout; }
    int32_t BlockCount() const { return FBlocks; }
    size_t Size() const { return FBytes.size(); }
    const std::string& Bytes() const { return FBytes; }

  private:
    int32_t Begin(const std::string& type);
    void IdPart(const std::optional<int32_t>& id, int32_t block);
    void NamePart(const std::optional<int32_t>& id, const std::string& name, int32_t block);
    void TransformPart(const TNifObject& fields, int32_t block);
    void NodePart(const TNifObject& fields);
    void LODPart(const TNifObject& fields);
    void Vectors(const std::vector<TNifVec3>& values, size_t count);
    void TexCoordSets(const TNifTriShapeData& fields, int sets, size_t count);
    void ShapeTail(const TNifTriShapeData& fields);
    bool HasBodies() const { return FLayout == 1 || FLayout == 2; }

    int FLayout{};
    int32_t FBlocks = 0;
    std::string FBytes{};
};
