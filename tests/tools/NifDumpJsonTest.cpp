// nifdump --json: the document of a model of every block class, in both layouts, checked against
// what the test wrote; names of any bytes; failed loads.
#include "DdsWriter.h"
#include "NifDumpRun.h"
#include "NifWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using TJson = nlohmann::json;

// Stored IDs differ from block numbers in layout 1 (but for the root's, which must be 0), so a
// link's stored value and the block it finds differ too.
int32_t Id(int layout, int32_t block) {
    // Layout 1 stores every block but the root as 100 plus its number: Id(1, 7) is 107, while
    // Id(2, 7) and Id(1, 0) stay 7 and 0.
    return layout == 1 && block > 0 ? 100 + block : block;
}

// Each axis takes its least and greatest value from different vertices, so the bounds ExpectShape
// wants, {-1, -5, -8.5} and {4, 7, 6}, test each axis apart.
const std::vector<TNifVec3> Vertices = {{-1, 0, 2}, {4, -5, 6}, {0, 7, -8.5f}};
const std::vector<TNifVec3> Normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
const std::vector<TNifColor> Colors = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.25f}};
const std::vector<TNifUV> TexCoords = {{0, 0}, {1, 0}, {0.5f, 1}};

// The bytes of a written model, with each block's start kept so that the JSON "offset" of block i
// can be compared with Offsets[i].
struct TWritten {
    std::string Bytes;
    std::vector<size_t> Offsets; // of every block's type string, by block number
};

// Blocks 0 to 16: every class, an unknown and a damaged block, three images.
TWritten WriteEveryClass(int layout) {
    TNifWriter w(layout);
    TWritten written;
    // Must run before each block is written: w.Size() is then where that block's type string
    // begins. A missed or extra call shifts every later offset.
    const auto next = [&] { written.Offsets.push_back(w.Size()); };
    const auto id = [layout](int32_t block) { return Id(layout, block); };
    // Link fields are unsigned, so the same ID is cast; this keeps 0xFFFFFFFF open as the "no
    // block" link.
    const auto link = [layout](int32_t block) { return static_cast<uint32_t>(Id(layout, block)); };
    next();
    // The root keeps ID 0 in both layouts. Flags 0x30 sets bits 4 and 5; the trailing 0xFFFFFFFF
    // child is expected back as a null child.
    w.Node({.ID = 0,
            .Name = "Scene",
            .Flags = 0x30,
            .Translation = {1, 2, 3},
            .Rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1},
            .Scale = 2,
            .Properties = {link(1)},
            .Children = {link(2), link(5), 0xFFFFFFFF}});
    next();
    w.MaterialProperty({.ID = id(1),
                        .Name = "wood",
                        .Triples = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}},
                        .ScalarA = 0.5f,
                        .ScalarB = 0.25f});
    next();
    // Both this node and the LOD node list block 3 as a child, so the shape shows twice in the
    // tree.
    w.Node({.ID = id(2), .Name = "collisionswitch", .Children = {link(3)}});
    next();
    w.TriShape({.ID = id(3), .Name = "visible", .Properties = {link(6)}, .Data = id(4)});
    next();
    w.TriShapeData({.ID = id(4),
                    .Vertices = Vertices,
                    .Normals = Normals,
                    .Colors = Colors,
                    .TexCoords = TexCoords,
                    .Indices = {0, 1, 2, 2, 1, 0}});
    next();
    // The first pair is a range near 0; only the last pair, 10 to 50, is expected in LODNear and
    // LODFar.
    w.LODNode({.ID = id(5),
               .Name = "lod",
               .Children = {link(3)},
               .SwitchValue = 9,
               .LODCenter = {1, 1, 1},
               .LODRanges = {{0, 5}, {0, 10}, {10, 50}}});
    next();
    w.TexturingProperty(
        {.ID = id(6), .Name = "tex", .Slots = {TNifTextureSlot{.ImageID = id(7), .ValueA = 3}}});
    next();
    w.Image({.ID = id(7), .FileName = "Wall.TGA"});
    next();
    // The type string becomes NiSourceTexture, yet the JSON class is expected to be TNiImage.
    w.Image({.ID = id(8), .FileName = "missing.dds", .SourceTexture = true});
    next();
    // Block 9 is a type with no class: it must be reported unknown, with no fields.
    w.Unknown("NiCamera", std::string(16, '\x7f'));
    next();
    // Only three vertices follow a stated count of 60000, so block 10 must be reported damaged,
    // with no fields.
    w.TriShapeData({.ID = id(10), .Vertices = Vertices, .VertexCount = 60000});
    next();
    w.ZBufferProperty({.ID = id(11), .Name = "zb", .FlagA = true, .ValueA = 7});
    next();
    w.VertexColorProperty({.ID = id(12), .Name = "vc", .ValueA = 1, .ValueB = 2});
    next();
    w.TextureModeProperty({.ID = id(13), .Name = "tm"});
    next();
    w.MultiTextureProperty({.ID = id(14), .Name = "mt", .ValueA = 3, .ValueB = 4});
    next();
    w.TextureProperty({.ID = id(15), .Name = "tp"});
    next();
    // Its file holds only the four bytes "DDS ", so it is found but fails to load.
    w.Image({.ID = id(16), .FileName = "short.dds"});
    written.Bytes = w.Bytes();
    return written;
}

// get<float> narrows each number, so comparisons with float literals such as -8.5f are exact.
std::vector<float> Floats(const TJson& array) {
    std::vector<float> values;
    for (const TJson& value : array)
        values.push_back(value.get<float>());
    return values;
}

std::vector<std::vector<float>> Rows(const TJson& array) {
    std::vector<std::vector<float>> rows;
    for (const TJson& row : array)
        rows.push_back(Floats(row));
    return rows;
}

// Reads each element as sizeof(T) / sizeof(float) floats in a row: 3 for a vector, 4 for a color,
// 2 for a UV. T must hold floats and nothing else.
template <typename T> std::vector<std::vector<float>> RowsOf(const std::vector<T>& elements) {
    std::vector<std::vector<float>> rows;
    for (const T& element : elements) {
        const auto* first = reinterpret_cast<const float*>(&element);
        rows.emplace_back(first, first + sizeof(T) / sizeof(float));
    }
    return rows;
}

struct TDocument {
    TRun Run;
    TJson Json;
    std::string Folder;
};

// Stdout must be one JSON document, since parse throws on anything else; runs expected to fail
// call RunNifDump directly.
TDocument DumpJson(const TTempFolder& folder, const std::string& bytes) {
    const std::string path = folder.Write("model.nif", bytes);
    TDocument document;
    document.Run = RunNifDump(folder, {"--json", path});
    document.Json = TJson::parse(document.Run.Out);
    document.Folder = folder.Folder();
    return document;
}

// Blocks 9 and 10 must have null fields and class; every other block carries its stored ID and a
// Version equal to the layout.
void ExpectBlockHeads(const TJson& blocks, const TWritten& written, int layout) {
    const std::vector<std::string> types = {"NiNode",
                                            "NiMaterialProperty",
                                            "NiNode",
                                            "NiTriShape",
                                            "NiTriShapeData",
                                            "NiLODNode",
                                            "NiTexturingProperty",
                                            "NiImage",
                                            "NiSourceTexture",
                                            "NiCamera",
                                            "NiTriShapeData",
                                            "NiZBufferProperty",
                                            "NiVertexColorProperty",
                                            "NiTextureModeProperty",
                                            "NiMultiTextureProperty",
                                            "NiTextureProperty",
                                            "NiImage"};
    ASSERT_EQ(blocks.size(), types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(blocks[i]["number"], i) << i;
        EXPECT_EQ(blocks[i]["type"], types[i]) << i;
        EXPECT_EQ(blocks[i]["offset"], written.Offsets[i]) << i;
        // Block 9 is the unknown NiCamera and block 10 the damaged shape data; all others must be
        // fully read.
        const char* state = i == 9 ? "unknown" : i == 10 ? "damaged" : "read";
        EXPECT_EQ(blocks[i]["state"], state) << i;
        EXPECT_EQ(blocks[i]["cutShort"], false) << i;
        if (i == 9 || i == 10) {
            EXPECT_EQ(blocks[i]["fields"], nullptr) << i;
        } else {
            EXPECT_EQ(blocks[i]["fields"]["ID"], Id(layout, static_cast<int32_t>(i))) << i;
            EXPECT_EQ(blocks[i]["fields"]["Version"], layout) << i;
        }
    }
    EXPECT_EQ(blocks[9]["class"], nullptr);
    EXPECT_EQ(blocks[10]["class"], nullptr);
    EXPECT_EQ(blocks[6]["class"], "TNiTexturingProperty");
    EXPECT_EQ(blocks[8]["class"], "TNiImage");
}

// The flags bits written by 0x30 are expected set only in layout 2.
void ExpectRoot(const TJson& root, int layout) {
    EXPECT_EQ(root["class"], "TNiNode");
    EXPECT_EQ(root["Name"], "Scene");
    EXPECT_EQ(root["FlagBit4"], layout == 2);
    EXPECT_EQ(root["FlagBit5"], layout == 2);
    EXPECT_EQ(root["FlagBit6"], false);
    EXPECT_EQ(Floats(root["Translation"]), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Rows(root["Rotation"]),
              (std::vector<std::vector<float>>{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(root["Scale"], 2.0);
    // ChildIDs hold the stored values, 102 and 105 in layout 1, while Children resolve them to
    // block numbers, with null for 0xFFFFFFFF.
    EXPECT_EQ(root["ChildIDs"], (TJson{Id(layout, 2), Id(layout, 5), 0xFFFFFFFFu}));
    EXPECT_EQ(root["Children"], (TJson{2, 5, nullptr}));
    // Layout 1 passes over its property links.
    EXPECT_EQ(root["PropertyIDs"], layout == 2 ? TJson{1} : TJson::array());
    EXPECT_EQ(root["Properties"], layout == 2 ? TJson{1} : TJson::array());
}

void ExpectShape(const TJson& blocks, int layout) {
    const TJson& shape = blocks[3]["fields"];
    EXPECT_EQ(shape["DataID"], Id(layout, 4));
    EXPECT_EQ(shape["Data"], 4);
    const TJson& data = blocks[4]["fields"];
    EXPECT_EQ(data["HasNormals"], true);
    EXPECT_EQ(data["HasColors"], true);
    EXPECT_EQ(data["HasTexCoords"], true);
    EXPECT_EQ(data["VertexCount"], 3);
    EXPECT_EQ(Rows(data["Vertices"]), RowsOf(Vertices));
    EXPECT_EQ(Rows(data["Normals"]), RowsOf(Normals));
    EXPECT_EQ(Rows(data["Colors"]), RowsOf(Colors));
    EXPECT_EQ(Rows(data["TexCoords"]), RowsOf(TexCoords));
    // Six indices make two triangles of three.
    EXPECT_EQ(data["TriangleCount"], 2);
    EXPECT_EQ(data["IndexCount"], 6);
    EXPECT_EQ(data["TriangleIndices"], (TJson{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(Floats(data["VertexBounds"]["Min"]), (std::vector<float>{-1, -5, -8.5f}));
    EXPECT_EQ(Floats(data["VertexBounds"]["Max"]), (std::vector<float>{4, 7, 6}));
}

// Layout 1 leaves the LOD switch value and center at zero, and its texturing property at no slots.
void ExpectProperties(const TJson& blocks, int layout) {
    const TJson& material = blocks[1]["fields"];
    EXPECT_EQ(Rows(material["Triples"]),
              (std::vector<std::vector<float>>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}));
    EXPECT_EQ(material["ScalarA"], 0.5);
    EXPECT_EQ(material["ScalarB"], 0.25);
    const TJson& lod = blocks[5]["fields"];
    EXPECT_EQ(lod["SwitchValue"], layout == 2 ? 9 : 0);
    const std::vector<float> center =
        layout == 2 ? std::vector<float>{1, 1, 1} : std::vector<float>{0, 0, 0};
    EXPECT_EQ(Floats(lod["LODCenter"]), center);
    EXPECT_EQ(lod["LODNear"], 10.0);
    EXPECT_EQ(lod["LODFar"], 50.0);
    // The fields keep the last range; the list holds all three in file order.
    EXPECT_EQ(Rows(lod["LODRanges"]), (std::vector<std::vector<float>>{{0, 5}, {0, 10}, {10, 50}}));
    const TJson& texturing = blocks[6]["fields"];
    if (layout == 2) {
        EXPECT_EQ(texturing["TextureCount"], 1);
        // One slot was written, yet seven entries are listed while TextureCount stays 1.
        ASSERT_EQ(texturing["Textures"].size(), 7u);
        // In layout 2 a stored ID equals its block number, so ImageID and Image are both 7.
        EXPECT_EQ(texturing["Textures"][0], (TJson{{"ImageID", 7},
                                                   {"Image", 7},
                                                   {"ValueA", 3},
                                                   {"ValueB", 0},
                                                   {"ValueC", 0},
                                                   {"WordA", 0},
                                                   {"WordB", 0}}));
        EXPECT_EQ(texturing["Textures"][1]["Image"], nullptr); // ID 0 is no image
    } else {
        EXPECT_EQ(texturing["Textures"], TJson::array());
    }
    EXPECT_EQ(blocks[7]["fields"]["FileName"], "Wall.TGA");
    EXPECT_EQ(blocks[11]["fields"]["FlagA"], true);
    EXPECT_EQ(blocks[11]["fields"]["ValueA"], 7);
    EXPECT_EQ(blocks[12]["fields"]["ValueA"], 1);
    EXPECT_EQ(blocks[12]["fields"]["ValueB"], 2);
    EXPECT_EQ(blocks[13]["fields"]["Name"], "tm");
    EXPECT_EQ(blocks[14]["fields"]["ValueA"], layout == 1 ? 3 : 0);
    EXPECT_EQ(blocks[15]["fields"]["Name"], "tp");
}

// Items are depth first. Block 3 is listed once under each of its two parents, and only its second
// item, index 4, is selected. The shape's property count follows the layout because layout 1 skips
// property links.
void ExpectTree(const TJson& tree, int layout) {
    const std::string props = layout == 2 ? "(1 props)" : "(0 props)";
    const TJson items = {
        {{"depth", 0}, {"label", "TNiNode\"Scene\" " + props}, {"block", 0}, {"selected", false}},
        {{"depth", 1},
         {"label", "TNiNode\"collisionswitch\" (0 props)"},
         {"block", 2},
         {"selected", false}},
        {{"depth", 2},
         {"label", "TNiTriShape\"visible\" " + props},
         {"block", 3},
         {"selected", false}},
        {{"depth", 1}, {"label", "TNiLODNode\"lod\" (0 props)"}, {"block", 5}, {"selected", false}},
        {{"depth", 2},
         {"label", "TNiTriShape\"visible\" " + props},
         {"block", 3},
         {"selected", true}}};
    EXPECT_EQ(tree["items"], items);
    EXPECT_EQ(tree["preselected"], 4); // the pre-selected object's last item
    EXPECT_EQ(tree["preselectedBlock"], 3);
}

// One entry per image block, 7, 8 and 16, in block order. Wall.TGA must resolve to wall.dds in the
// model folder. missing.dds lists the two paths tried, the folder then its textures subfolder. An
// 8 by 4 DXT5 image is two 4x4 blocks of 16 bytes, so 32 bytes.
void ExpectTextures(const TJson& textures, const std::string& folder, int layout) {
    const TJson modelFolder = {{"kind", "model folder"}, {"path", folder}};
    const TJson expected = {{{"block", 7},
                             {"id", Id(layout, 7)},
                             {"fileName", "Wall.TGA"},
                             {"path", folder + "wall.dds"},
                             {"root", modelFolder},
                             {"source", folder + "wall.dds"},
                             {"tried", TJson::array()},
                             {"loaded", true},
                             {"format", "DXT5"},
                             {"width", 8},
                             {"height", 4},
                             {"bytes", 32},
                             {"problem", nullptr}},
                            {{"block", 8},
                             {"id", Id(layout, 8)},
                             {"fileName", "missing.dds"},
                             {"path", nullptr},
                             {"root", nullptr},
                             {"source", nullptr},
                             {"tried", {folder + "missing.dds", folder + "textures/missing.dds"}},
                             {"loaded", false},
                             {"format", nullptr},
                             {"width", nullptr},
                             {"height", nullptr},
                             {"bytes", nullptr},
                             {"problem", nullptr}},
                            {{"block", 16},
                             {"id", Id(layout, 16)},
                             {"fileName", "short.dds"},
                             {"path", folder + "short.dds"},
                             {"root", modelFolder},
                             {"source", folder + "short.dds"},
                             {"tried", TJson::array()},
                             {"loaded", false},
                             {"format", nullptr},
                             {"width", nullptr},
                             {"height", nullptr},
                             {"bytes", nullptr},
                             {"problem", "No pixels loaded!  Bad format?"}}};
    EXPECT_EQ(textures, expected);
}

// Builds the format and size of the DXT5 image written as wall.dds for block 7.
TDdsDescription Dxt5(uint32_t width, uint32_t height) {
    TDdsDescription description;
    description.Format = TDdsFormat::DXT5;
    description.Width = width;
    description.Height = height;
    return description;
}

} // namespace

// The parameter is the layout passed to the writer, 1 or 2.
class NifDumpJson : public testing::TestWithParam<int> {};

TEST_P(NifDumpJson, DocumentHoldsEveryBlockTheTreeAndTheTextures) {
    const int layout = GetParam();
    const TWritten written = WriteEveryClass(layout);
    TTempFolder folder;
    WriteBytesToFile(folder.File("wall.dds"), BuildSolidDds(Dxt5(8, 4), {}));
    folder.Write("short.dds", "DDS ");
    const TDocument document = DumpJson(folder, written.Bytes);
    ASSERT_EQ(document.Run.Status, 0) << document.Run.Err;
    EXPECT_EQ(document.Run.Err, "");
    const TJson& json = document.Json;
    EXPECT_EQ(json["path"], folder.File("model.nif"));
    EXPECT_EQ(json["textureFolder"], document.Folder);
    EXPECT_EQ(json["version"], layout);
    // Seventeen blocks less the unknown and the damaged one leave 15 objects.
    EXPECT_EQ(json["objectCount"], 15);
    EXPECT_EQ(json["unknownBlocks"], 1);
    EXPECT_EQ(json["damagedBlocks"], 1);
    ExpectBlockHeads(json["blocks"], written, layout);
    // ExpectRoot reads "class" from the same object as the fields, so the block's class is copied
    // into a copy of its fields.
    TJson root = json["blocks"][0]["fields"];
    root["class"] = json["blocks"][0]["class"];
    ExpectRoot(root, layout);
    ExpectShape(json["blocks"], layout);
    ExpectProperties(json["blocks"], layout);
    ExpectTree(json["tree"], layout);
    ExpectTextures(json["textures"], document.Folder, layout);
}

// Names the instances Layout1 and Layout2.
INSTANTIATE_TEST_SUITE_P(Layouts, NifDumpJson, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Layout" + std::to_string(info.param);
                         });

// The last block lacks bytes of its fixed fields: it is read and kept, and marked as cut short;
// the plain output is that of the file whose missing bytes are stored zeros.
TEST(NifDumpJson, BlockCutShortIsMarked) {
    for (const int layout : {1, 2}) {
        const TWritten written = WriteEveryClass(layout);
        // Dropping 3 bytes leaves the last block, image 16, short of its fixed fields but still
        // present.
        const std::string cut = written.Bytes.substr(0, written.Bytes.size() - 3);
        TTempFolder folder;
        const TDocument document = DumpJson(folder, cut);
        ASSERT_EQ(document.Run.Status, 0) << document.Run.Err;
        const TJson& blocks = document.Json["blocks"];
        ASSERT_EQ(blocks.size(), written.Offsets.size()) << layout;
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Only the last block may be marked; every earlier block is whole.
            EXPECT_EQ(blocks[i]["cutShort"], i + 1 == blocks.size()) << layout << " " << i;
        }
        EXPECT_EQ(blocks.back()["state"], "read") << layout;
        const std::string zeros = folder.Write("zeros.nif", cut + std::string(3, '\0'));
        // The plain output of the cut file must match that of the same bytes padded with three
        // zeros.
        EXPECT_EQ(RunNifDump(folder, {folder.File("model.nif")}).Out,
                  RunNifDump(folder, {zeros}).Out)
            << layout;
    }
}

TEST(NifDumpJsonText, DocumentIsAsciiWithOneLinePerBlockAndItem) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.Node({.Name = "child"});
    TTempFolder folder;
    const TDocument document = DumpJson(folder, w.Bytes());
    // Every byte of the output must be below 0x80.
    for (const char c : document.Run.Out)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    size_t lines = 0;
    for (const char c : document.Run.Out)
        lines += c == '\n';
    EXPECT_EQ(lines, 1 + 2 + 1 + 2 + 1 + 1u); // head, blocks, tree head, items, textures, end
}

TEST(NifDumpJsonText, NamesOfAnyBytes) {
    struct TNameCase {
        std::string Stored;
        std::string Expected; // UTF-8
    };
    // Each stored name goes into its own node, block i + 1; block 0 is the root.
    const TNameCase cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},       // valid UTF-8 is read as UTF-8
        {"caf\xe9", "caf\xc3\xa9"},           // anything else byte by byte as Latin-1
        {"\xc3\xa9\xe9", "\xc3\xa9\xc3\xa9"}, // sequence by sequence: valid, then not
        {std::string("ze\0ro", 5), std::string("ze\0ro", 5)},
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},             // a surrogate is no UTF-8
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                         // nor is an overlong form
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"}, // nor past U+10FFFF
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                 // four bytes that are
    };
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    for (const TNameCase& c : cases)
        w.Node({.Name = c.Stored});
    // The type string ends in a Latin-1 byte and a lone lead byte: 0xE9 must come back as C3 A9
    // and 0xC3 as C3 83.
    w.Unknown("Ni\xe9x\xc3");
    TTempFolder folder;
    const TDocument document = DumpJson(folder, w.Bytes());
    ASSERT_EQ(document.Run.Status, 0) << document.Run.Err;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(document.Json["blocks"][i + 1]["fields"]["Name"], cases[i].Expected) << i;
    EXPECT_EQ(document.Json["blocks"].back()["type"], "Ni\xc3\xa9x\xc3\x83");
}

TEST(NifDumpJsonErrors, FailedLoadWritesNothingToStandardOutput) {
    // The first block is shape data, not a node, so reading the root fails with the cast error.
    TNifWriter noRoot(2);
    noRoot.TriShapeData({.Vertices = Vertices});
    noRoot.Node({.Name = "Scene"});
    TTempFolder folder;
    const std::string path = folder.Write("model.nif", noRoot.Bytes());
    // A failed load must leave stdout empty, so no partial JSON is left for a reader to parse, and
    // end with status 1.
    const TRun cast = RunNifDump(folder, {"--json", path});
    EXPECT_EQ(cast.Out, "");
    EXPECT_EQ(cast.Err, "nifdump: Invalid class typecast\n");
    EXPECT_EQ(cast.Status, 1);

    TDdsDescription bad;
    bad.Magic = "XDS ";
    WriteBytesToFile(folder.File("bad.dds"), BuildSolidDds(bad, {}));
    TNifWriter badTexture(2);
    badTexture.Node({.Name = "Scene"});
    // The image is in no tree, yet its texture is loaded and the bad magic fails the whole dump.
    badTexture.Image({.FileName = "bad.dds"});
    const TRun texture =
        RunNifDump(folder, {"--json", folder.Write("textured.nif", badTexture.Bytes())});
    EXPECT_EQ(texture.Out, "");
    EXPECT_EQ(texture.Err, "nifdump: DDS header magic not found\n");
    EXPECT_EQ(texture.Status, 1);
}
