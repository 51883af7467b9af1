// Blocks whose counts or lengths claim more bytes than the stream holds: the guard still raises
// before anything is allocated or looped over, and the loader turns that into a damaged block. It
// logs the block, drops its object, scans on from behind its type string and ends the load as
// usual, links resolved.
#include "NifTestUtil.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

// One damaged-block case: its name, the layout handed to TNifWriter, the function that writes
// block 1, and the type name the log and block record must show.
struct TDamagedCase {
    const char* Name;
    int Layout;
    // Writes the damaged block (block 1, behind a root node); a sentinel node follows it.
    void (*Write)(TNifWriter& w);
    const char* TypeName;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TDamagedCase& c, std::ostream* os) {
    *os << c.Name << " layout " << c.Layout;
}

// Three vertices used as valid geometry, so that in each case only the count under test is wrong.
const std::vector<TNifVec3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// The expected log line for a dropped block, where offset is the stream size measured just before
// that block was written.
std::string DamagedLine(const std::string& type, size_t offset) {
    return "  Damaged " + type + " block at offset (" + std::to_string(offset) + "), skipped";
}

} // namespace

class DamagedCount : public testing::TestWithParam<TDamagedCase> {};

TEST_P(DamagedCount, BlockIsDroppedAndTheNextOneRead) {
    const TDamagedCase& c = GetParam();
    TNifWriter w(c.Layout);
    w.Node({.ID = 0, .Name = "Scene", .Children = {1, 2}});
    // Taken before block 1 is written, so it is the offset of the damaged block's type string,
    // which both the log line and the block record must report.
    const size_t offset = w.Size();
    c.Write(w);
    w.Node({.ID = 2, .Name = "after"});
    TLoadResult loaded = Load(w.Bytes());
    const std::string type = c.TypeName;
    // The damaged block's header line is still logged, then the damage line, and the sentinel
    // behind it is read normally.
    EXPECT_EQ(loaded.Log, (Lines{"NiNode (0)", "  \"Scene\"", type + " (1)",
                                 DamagedLine(type, offset), "NiNode (2)", "  \"after\""}));
    // Only the root and the sentinel become objects, so Items(1) is block 2 and the lookup of
    // block 1 finds nothing.
    ASSERT_EQ(loaded.File->Count(), 2);
    TNIFNode* after = loaded.File->Items(1);
    EXPECT_EQ(after->ID, 2);
    EXPECT_EQ(loaded.File->FindObject(1), nullptr);
    ASSERT_NE(loaded.File->Root(), nullptr);
    // The root's link to block 1 keeps its slot as nullptr, so the sentinel stays second in
    // ChildList.
    EXPECT_EQ(loaded.File->Root()->ChildList, (std::vector<TNIFNode*>{nullptr, after}));

    // The block list keeps a record for the dropped block, with its number, type and offset but no
    // object, and the counters tell damaged blocks from unknown ones.
    ASSERT_EQ(loaded.File->Blocks.size(), 3u);
    const TBlockRecord& damaged = loaded.File->Blocks[1];
    EXPECT_EQ(damaged.State, TBlockState::Damaged);
    EXPECT_EQ(damaged.Number, 1);
    EXPECT_EQ(damaged.TypeName, type);
    EXPECT_EQ(damaged.Offset, static_cast<int64_t>(offset));
    EXPECT_EQ(damaged.Object, nullptr);
    EXPECT_EQ(loaded.File->Blocks[2].Object, after);
    EXPECT_EQ(loaded.File->DamagedBlocks, 1);
    EXPECT_EQ(loaded.File->UnknownBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCount,
    testing::Values(
        TDamagedCase{"NameLength", 2,
                     [](TNifWriter& w) {
                         // The type string is whole but the name length claims 0x40000000 bytes,
                         // so the guard fires on the block's first field.
                         w.TypeString("NiNode");
                         w.I32(0x40000000);
                     },
                     "NiNode"},
        TDamagedCase{"ChildCountV2", 2,
                     [](TNifWriter& w) { w.Node({.Name = "bad", .ChildCount = 0x7FFFFFFF}); },
                     "NiNode"},
        TDamagedCase{
            "ChildCountV1", 1,
            [](TNifWriter& w) { w.Node({.ID = 1, .Name = "bad", .ChildCount = 0x40000001}); },
            "NiNode"},
        TDamagedCase{"PropertyCountV2", 2,
                     [](TNifWriter& w) { w.Node({.Name = "bad", .PropertyCount = 0x7FFFFFFF}); },
                     "NiNode"},
        TDamagedCase{"PropertyCountV1", 1,
                     [](TNifWriter& w) {
                         w.TriShape({.ID = 1, .Name = "bad", .PropertyCount = 0x3FFFFFFF});
                     },
                     "NiTriShape"},
        TDamagedCase{"LODRangeCountV2", 2,
                     [](TNifWriter& w) { w.LODNode({.Name = "lod", .LODRangeCount = 0x7FFFFFFF}); },
                     "NiLODNode"},
        TDamagedCase{
            "LODRangeCountV1", 1,
            [](TNifWriter& w) { w.LODNode({.ID = 1, .Name = "lod", .LODRangeCount = 100000000}); },
            "NiLODNode"},
        TDamagedCase{
            "VertexCount", 2,
            [](TNifWriter& w) { w.TriShapeData({.Vertices = Triangle, .VertexCount = 65535}); },
            "NiTriShapeData"},
        TDamagedCase{"VertexCountV1", 1,
                     [](TNifWriter& w) {
                         // 60000 vertices declared against three written: the array the count
                         // implies is far larger than the rest of the stream.
                         w.TriShapeData({.ID = 1, .Vertices = Triangle, .VertexCount = 60000});
                     },
                     "NiTriShapeData"},
        TDamagedCase{"Normals", 2,
                     [](TNifWriter& w) {
                         // Written by hand so that the vertices, 1000 x 12 = 12000 bytes, really
                         // are present and the guard must fire on the normals, not on the vertex
                         // count.
                         w.TypeString("NiTriShapeData");
                         w.U16(1000); // 1000 vertices would need 12000 bytes
                         w.Fill(1);
                         w.Fill(12000, 0);
                         w.U8(1); // normals: 12000 more bytes that are not there
                         w.Fill(100, 0);
                     },
                     "NiTriShapeData"},
        TDamagedCase{"Colors", 2,
                     [](TNifWriter& w) {
                         // Normals are absent here, and the 12000 bytes behind the colour flag
                         // fall 4000 short of the 16000 that 1000 colours need.
                         w.TypeString("NiTriShapeData");
                         w.U16(1000);
                         w.Fill(1);
                         w.Fill(12000, 0);
                         w.U8(0);
                         w.U8(1); // colours: 16000 bytes that are not there
                         w.Fill(12000, 0);
                     },
                     "NiTriShapeData"},
        TDamagedCase{
            "IndexCount", 2,
            [](TNifWriter& w) {
                // Three indices written but 65535 declared, so only the index array runs past the
                // end while the vertex data before it is valid.
                w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}, .IndexCount = 65535});
            },
            "NiTriShapeData"},
        TDamagedCase{"TexCoordSetsV2", 2,
                     [](TNifWriter& w) {
                         // Three vertices of 12 bytes each are really present, so the first count
                         // to fail is the number of texture-coordinate sets.
                         w.TypeString("NiTriShapeData");
                         w.U16(3);
                         w.Fill(1);
                         w.Fill(36, 0);
                         w.U8(0);
                         w.U8(0);
                         w.U8(255); // 255 sets of 3 pairs need 6120 bytes; one set follows
                         w.U8(0);
                         w.Fill(24 + 8, 0);
                     },
                     "NiTriShapeData"},
        TDamagedCase{"TexCoordSetsV1", 1,
                     [](TNifWriter& w) {
                         w.TypeString("NiTriShapeData");
                         w.I32(1);
                         w.U16(65535); // 65535 vertices ...
                         w.Fill(4);
                         // All 65535 x 12 = 786420 bytes of vertices are really present, so the
                         // vertex count passes and only the set count fails.
                         w.Fill(65535 * 12, 0);
                         w.I32(0);
                         w.I32(0);
                         w.U16(65535); // ... and 65535 sets: 34 GB of pairs
                         w.I32(1);
                         w.Fill(1000, 0);
                     },
                     "NiTriShapeData"}),
    [](const testing::TestParamInfo<TDamagedCase>& info) { return info.param.Name; });

TEST(DamagedBoundary, CountsThatFitExactlyAreRead) {
    // The last block ends exactly at the end of the stream: every count fits.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShapeData({.Vertices = Triangle,
                    .Normals = Triangle,
                    .Colors = {{1, 1, 1, 1}},
                    .TexCoords = {{1, 1}},
                    .TexCoordSets = 2,
                    .Indices = {0, 1, 2}});
    // The last block links back to both earlier ones; reading its child count of 2 shows it was
    // parsed, not dropped.
    w.Node({.Name = "end", .Children = {0, 1}});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.File->Count(), 3);
    EXPECT_EQ(ItemAs<TNiNode>(loaded, 2)->ChildCount(), 2);
}

TEST(DamagedBoundary, TexCoordSetsOneShort) {
    // Three sets declared, the stream ends one byte before the third set does.
    TNifWriter w(2);
    w.TriShapeData({.Vertices = Triangle, .TexCoords = {{1, 1}}, .TexCoordSets = 3});
    std::string bytes = w.Bytes();
    // The bytes that follow the texture coordinates in this block; removing them and one more
    // leaves the third set one byte short.
    const size_t tail = 2 + 2 + 2 + 2; // counts, skip, no indices, group count
    bytes.resize(bytes.size() - tail - 1);
    TLoadResult loaded = Load(bytes);
    // The only block is dropped, so no objects remain and one damaged block is counted.
    EXPECT_EQ(loaded.File->Count(), 0);
    EXPECT_EQ(loaded.File->DamagedBlocks, 1);
}

// ---- Type strings whose length the stream cannot back

TEST(DamagedTypeString, TakesNoNumberAndTheScanFindsTheNextBlock) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    const size_t offset = w.Size();
    // Where a type string's length is expected stands a length no remaining stream can back.
    w.I32(0x7FFFFFFF); // a length read out of step
    w.Raw("junk");
    w.Node({.Name = "next"});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.Log,
              (Lines{"NiNode (0)", "  \"Scene\"",
                     "  Damaged type string at offset (" + std::to_string(offset) + "), skipped",
                     "NiNode (1)", "  \"next\""}));
    ASSERT_EQ(loaded.File->Count(), 2);
    // The damaged type string takes no block number, so the node the scan finds next is block 1
    // and the root's link to 1 resolves to it.
    EXPECT_EQ(loaded.File->Root()->Children(0), loaded.File->Items(1));
    ASSERT_EQ(loaded.File->Blocks.size(), 3u);
    const TBlockRecord& damaged = loaded.File->Blocks[1];
    EXPECT_EQ(damaged.State, TBlockState::Damaged);
    // No type was read, so the record carries number -1 and an empty type name.
    EXPECT_EQ(damaged.Number, -1);
    EXPECT_EQ(damaged.TypeName, "");
    EXPECT_EQ(damaged.Offset, static_cast<int64_t>(offset));
    EXPECT_EQ(loaded.File->DamagedBlocks, 1);
}

TEST(DamagedTypeString, CutByTheEndEndsTheLoadResolved) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {0}});
    w.I32(6); // more than the 5 bytes that remain of the stream
    w.Raw("NiNod");
    TLoadResult loaded = Load(w.Bytes());
    ASSERT_EQ(loaded.File->Count(), 1);
    // The load stops at the cut type string yet still resolves links, so the root's link to itself
    // is set, and the reader ends at the stream's end.
    EXPECT_EQ(loaded.File->Root()->ChildList, (std::vector<TNIFNode*>{loaded.File->Items(0)}));
    EXPECT_EQ(loaded.File->DamagedBlocks, 1);
    EXPECT_EQ(loaded.EndPosition, static_cast<int64_t>(w.Size()));
}

// ---- Links and neighbours of a damaged block

TEST(DamagedBlock, LinksToItFindNothingAndItsNeighboursKeepTheirs) {
    // In both layouts block 4's vertex count of 40000 is rejected, so shape 3's Data link finds
    // nothing while shape 5 still reaches block 6.
    for (int layout : {1, 2}) {
        TNifWriter w(layout);
        w.Node({.ID = 0, .Name = "Scene", .Children = {1, 3, 5}});
        w.TriShape({.ID = 1, .Name = "one", .Data = 2});
        w.TriShapeData({.ID = 2, .Vertices = Triangle, .Indices = {0, 1, 2}});
        w.TriShape({.ID = 3, .Name = "two", .Data = 4});
        w.TriShapeData({.ID = 4, .Vertices = Triangle, .VertexCount = 40000});
        w.TriShape({.ID = 5, .Name = "three", .Data = 6});
        w.TriShapeData({.ID = 6, .Vertices = Triangle, .Indices = {2, 1, 0}});
        TLoadResult loaded = Load(w.Bytes());
        // Six objects from seven blocks. Items counts objects, not blocks, so with block 4 gone
        // Items(3) is block 3 and Items(4) is block 5.
        ASSERT_EQ(loaded.File->Count(), 6) << layout;
        EXPECT_EQ(loaded.File->FindObject(4), nullptr) << layout;
        const auto* b = ItemAs<TNiTriShape>(loaded, 3);
        const auto* c = ItemAs<TNiTriShape>(loaded, 4);
        ASSERT_TRUE(b && c) << layout;
        EXPECT_EQ(b->Data, nullptr) << layout;
        const auto* data = dynamic_cast<const TNiTriShapeData*>(c->Data);
        ASSERT_NE(data, nullptr) << layout;
        EXPECT_EQ(data->ID, 6) << layout;
        // The indices 2, 1, 0 confirm Data points at block 6 and not at block 2's data.
        EXPECT_EQ(data->TriangleIndices, (std::vector<uint16_t>{2, 1, 0})) << layout;
        EXPECT_EQ(loaded.File->Root()->ChildList,
                  (std::vector<TNIFNode*>{loaded.File->Items(1), loaded.File->Items(3),
                                          loaded.File->Items(4)}))
            << layout;
    }
}

// ---- Files cut short

namespace {

// A model of both layouts with counted arrays and strings, and where each block ends.
struct TCutModel {
    std::string Bytes;
    size_t Start = 0; // behind the header
    // Stream size after each block, ascending, so upper_bound can count the blocks a cut leaves
    // whole.
    std::vector<size_t> Ends;
    std::vector<std::string> Names; // "" for blocks without a name
};

TCutModel CutModel(int layout) {
    TNifWriter w(layout);
    TCutModel model;
    // Records where the block just written ends and its expected name; it must be called right
    // after each block.
    const auto ended = [&](const std::string& name) {
        model.Ends.push_back(w.Size());
        model.Names.push_back(name);
    };
    model.Start = w.Size();
    // The root links to the property (3) and to children 1 and 4, and the last node links back, so
    // both forward and backward links are exercised.
    w.Node({.ID = 0, .Name = "Scene", .Properties = {3}, .Children = {1, 4}});
    ended("Scene");
    w.TriShape({.ID = 1, .Name = "mesh", .Properties = {3}, .Data = 2});
    ended("mesh");
    w.TriShapeData({.ID = 2,
                    .Vertices = Triangle,
                    .Normals = Triangle,
                    .TexCoords = {{1, 1}, {0, 1}, {1, 0}},
                    .Indices = {0, 1, 2}});
    ended("");
    w.MaterialProperty({.ID = 3, .Name = "wood"});
    ended("wood");
    w.Node({.ID = 4, .Name = "tail", .Children = {0, 1}});
    ended("tail");
    model.Bytes = w.Bytes();
    return model;
}

// Objects without a name read as an empty string, which matches the entry recorded for the data
// block.
std::string NameOf(const TNIFNode* object) {
    const auto* named = dynamic_cast<const TNiAVObject*>(object);
    return named ? named->Name : "";
}

} // namespace

TEST(DamagedBlock, FileCutAnywhereKeepsTheBlocksBeforeTheCut) {
    for (int layout : {1, 2}) {
        const TCutModel model = CutModel(layout);
        bool sawDamaged = false;
        // Every cut from just behind the header to one byte short of the full file.
        for (size_t cut = model.Start; cut < model.Bytes.size(); ++cut) {
            TLoadResult loaded = Load(model.Bytes.substr(0, cut));
            // whole counts blocks that end at or before the cut: upper_bound finds the first end
            // beyond it, so a cut exactly at the second block's end gives 2.
            const size_t whole = static_cast<size_t>(
                std::upper_bound(model.Ends.begin(), model.Ends.end(), cut) - model.Ends.begin());
            // The block across the cut may be kept or dropped, so Count is whole or whole + 1,
            // never fewer.
            ASSERT_GE(static_cast<size_t>(loaded.File->Count()), whole) << layout << " " << cut;
            ASSERT_LE(static_cast<size_t>(loaded.File->Count()), whole + 1) << layout << " " << cut;
            for (size_t i = 0; i < whole; ++i)
                EXPECT_EQ(NameOf(loaded.File->Items(static_cast<int32_t>(i))), model.Names[i])
                    << layout << " " << cut << " " << i;
            // Only a block kept across the cut ran past the end, and it says so.
            for (const TBlockRecord& block : loaded.File->Blocks)
                EXPECT_EQ(block.CutShort, block.Object != nullptr &&
                                              block.Object == loaded.File->Objects.back().get() &&
                                              static_cast<size_t>(loaded.File->Count()) > whole)
                    << layout << " " << cut;
            if (whole > 0) { // the passes ran
                const TNiNode* root = loaded.File->Root();
                ASSERT_NE(root, nullptr);
                // The root keeps both child slots even when block 4 is missing, the unresolved
                // link staying as nullptr instead of shrinking the list.
                EXPECT_EQ(root->ChildList.size(), 2u) << layout << " " << cut;
                // Each property link read keeps an entry in PropertyList, resolved or not.
                EXPECT_EQ(root->PropertyList.size(), root->PropertyIDs.size());
            }
            // Across all cuts at least one must meet a count guard, or the damaged path would go
            // untested for that layout.
            sawDamaged = sawDamaged || loaded.File->DamagedBlocks > 0;
        }
        EXPECT_TRUE(sawDamaged) << "no cut met a guard in layout " << layout;
        // Held in a variable: a range over a member of a temporary would outlive the temporary.
        const auto full = Load(model.Bytes);
        // Read whole, no block runs past the end.
        for (const TBlockRecord& block : full.File->Blocks)
            EXPECT_FALSE(block.CutShort) << "the whole file, layout " << layout;
    }
}
