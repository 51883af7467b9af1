// The guards on counts and lengths from damaged files: when the bytes
// a count needs exceed what remains, the read fails with "Out of memory" before allocating or
// looping, and the load ends with that error.
#include "NifTestUtil.h"

namespace {

struct TGuardCase {
    const char* Name;
    int Layout;
    // Writes the damaged block, the last of the stream (block 1, behind a root node).
    void (*Write)(TNifWriter& w);
    const char* LastLogLine;
};

const std::vector<TNifVec3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

} // namespace

class OutOfMemory : public testing::TestWithParam<TGuardCase> {};

TEST_P(OutOfMemory, DamagedCountEndsTheLoad) {
    const TGuardCase& c = GetParam();
    TNifWriter w(c.Layout);
    w.Node({.ID = 0, .Name = "Scene", .Children = {1}});
    c.Write(w);
    TLoadResult loaded = LoadAllowingError(w.Bytes());
    EXPECT_TRUE(ErrorIs<EOutOfMemory>(loaded)) << loaded.ErrorMessage;
    EXPECT_EQ(loaded.ErrorMessage, "Out of memory");
    ASSERT_FALSE(loaded.Log.empty());
    EXPECT_EQ(loaded.Log.back(), c.LastLogLine);
    EXPECT_LE(loaded.File->Count(), 2);
    ASSERT_NE(loaded.File->Root(), nullptr);
    EXPECT_TRUE(loaded.File->Root()->ChildList.empty()); // the passes did not run
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfMemory,
    testing::Values(
        TGuardCase{"TypeStringLength", 2, [](TNifWriter& w) { w.I32(0x7FFFFFFF); }, "  \"Scene\""},
        TGuardCase{"TypeStringOneShort", 2,
                   [](TNifWriter& w) {
                       w.I32(6); // more than the 5 bytes that remain of the stream
                       w.Raw("NiNod");
                   },
                   "  \"Scene\""},
        TGuardCase{"NameLength", 2,
                   [](TNifWriter& w) {
                       w.TypeString("NiNode");
                       w.I32(0x40000000);
                   },
                   "NiNode (1)"},
        TGuardCase{"ChildCountV2", 2,
                   [](TNifWriter& w) { w.Node({.Name = "bad", .ChildCount = 0x7FFFFFFF}); },
                   "NiNode (1)"},
        TGuardCase{
            "ChildCountV1", 1,
            [](TNifWriter& w) { w.Node({.ID = 1, .Name = "bad", .ChildCount = 0x40000001}); },
            "NiNode (1)"},
        TGuardCase{"PropertyCountV2", 2,
                   [](TNifWriter& w) { w.Node({.Name = "bad", .PropertyCount = 0x7FFFFFFF}); },
                   "NiNode (1)"},
        TGuardCase{"PropertyCountV1", 1,
                   [](TNifWriter& w) {
                       w.TriShape({.ID = 1, .Name = "bad", .PropertyCount = 0x3FFFFFFF});
                   },
                   "NiTriShape (1)"},
        TGuardCase{"LODRangeCountV2", 2,
                   [](TNifWriter& w) { w.LODNode({.Name = "lod", .LODRangeCount = 0x7FFFFFFF}); },
                   "NiLODNode (1)"},
        TGuardCase{
            "LODRangeCountV1", 1,
            [](TNifWriter& w) { w.LODNode({.ID = 1, .Name = "lod", .LODRangeCount = 100000000}); },
            "NiLODNode (1)"},
        TGuardCase{
            "VertexCount", 2,
            [](TNifWriter& w) { w.TriShapeData({.Vertices = Triangle, .VertexCount = 65535}); },
            "NiTriShapeData (1)"},
        TGuardCase{"VertexCountV1", 1,
                   [](TNifWriter& w) {
                       w.TriShapeData({.ID = 1, .Vertices = Triangle, .VertexCount = 60000});
                   },
                   "NiTriShapeData (1)"},
        TGuardCase{"Normals", 2,
                   [](TNifWriter& w) {
                       w.TypeString("NiTriShapeData");
                       w.U16(1000); // 1000 vertices would need 12000 bytes
                       w.Fill(1);
                       w.Fill(12000, 0);
                       w.U8(1); // normals: 12000 more bytes that are not there
                       w.Fill(100, 0);
                   },
                   "NiTriShapeData (1)"},
        TGuardCase{"Colors", 2,
                   [](TNifWriter& w) {
                       w.TypeString("NiTriShapeData");
                       w.U16(1000);
                       w.Fill(1);
                       w.Fill(12000, 0);
                       w.U8(0);
                       w.U8(1); // colours: 16000 bytes that are not there
                       w.Fill(12000, 0);
                   },
                   "NiTriShapeData (1)"},
        TGuardCase{
            "IndexCount", 2,
            [](TNifWriter& w) {
                w.TriShapeData({.Vertices = Triangle, .Indices = {0, 1, 2}, .IndexCount = 65535});
            },
            "NiTriShapeData (1)"},
        TGuardCase{"TexCoordSetsV2", 2,
                   [](TNifWriter& w) {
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
                   "NiTriShapeData (1)"},
        TGuardCase{"TexCoordSetsV1", 1,
                   [](TNifWriter& w) {
                       w.TypeString("NiTriShapeData");
                       w.I32(1);
                       w.U16(65535); // 65535 vertices ...
                       w.Fill(4);
                       w.Fill(65535 * 12, 0);
                       w.I32(0);
                       w.I32(0);
                       w.U16(65535); // ... and 65535 sets: 34 GB of pairs
                       w.I32(1);
                       w.Fill(1000, 0);
                   },
                   "NiTriShapeData (1)"}),
    [](const testing::TestParamInfo<TGuardCase>& info) { return info.param.Name; });

TEST(OutOfMemoryBoundary, CountsThatFitExactlyAreRead) {
    // The last block ends exactly at the end of the stream: every count fits.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShapeData({.Vertices = Triangle,
                    .Normals = Triangle,
                    .Colors = {{1, 1, 1, 1}},
                    .TexCoords = {{1, 1}},
                    .TexCoordSets = 2,
                    .Indices = {0, 1, 2}});
    w.Node({.Name = "end", .Children = {0, 1}});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.File->Count(), 3);
    EXPECT_EQ(ItemAs<TNiNode>(loaded, 2)->ChildCount(), 2);
}

TEST(OutOfMemoryBoundary, TexCoordSetsOneShort) {
    // Three sets declared, the stream ends one byte before the third set does.
    TNifWriter w(2);
    w.TriShapeData({.Vertices = Triangle, .TexCoords = {{1, 1}}, .TexCoordSets = 3});
    std::string bytes = w.Bytes();
    const size_t tail = 2 + 2 + 2 + 2; // counts, skip, no indices, group count
    bytes.resize(bytes.size() - tail - 1);
    TLoadResult loaded = LoadAllowingError(bytes);
    EXPECT_TRUE(ErrorIs<EOutOfMemory>(loaded));
}
