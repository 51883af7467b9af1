// TNiTriShapeData: both layouts, attribute flags, coordinate sets, the common tail and
// every accessor's message.
#include "NifTestUtil.h"

#include <cstdio>

namespace {

// Loads a file of the layout holding the data block and then a sentinel node named "after",
// which proves the data block consumed exactly its bytes. Returns the data block.
struct TShapeFixture {
    TShapeFixture(int layout, const TNifTriShapeData& fields) {
        TNifWriter w(layout);
        w.TriShapeData(fields);
        w.Node({.ID = 1, .Name = "after"});
        Loaded = Load(w.Bytes());
        if (Loaded.File->Count() == 2) {
            auto* after = ItemAs<TNiNode>(Loaded, 1);
            EXPECT_TRUE(after != nullptr && after->Name == "after")
                << "the data block was not consumed exactly";
        } else {
            ADD_FAILURE() << "objects read: " << Loaded.File->Count();
        }
        Data = Loaded.File->Count() > 0 ? ItemAs<TNiTriShapeData>(Loaded, 0) : nullptr;
    }
    TLoadResult Loaded;
    TNiTriShapeData* Data = nullptr;
};

const std::vector<TNifVec3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

} // namespace

class ShapeData : public testing::TestWithParam<int> {};

TEST_P(ShapeData, AllAttributes) {
    TShapeFixture f(GetParam(), {.Vertices = Triangle,
                                 .Normals = {{0, 0, 1}, {0, 0, 1}, {0, 0.5f, 1}},
                                 .Colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}},
                                 .TexCoords = {{0, 0}, {1, 0}, {0.25f, 1}},
                                 .Indices = {0, 1, 2, 2, 1, 0},
                                 .MatchGroups = {{0, 1}, {}, {2}}});
    TNiTriShapeData* d = f.Data;
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->ClassName(), "TNiTriShapeData");
    EXPECT_TRUE(d->HasNormals);
    EXPECT_TRUE(d->HasColors);
    EXPECT_TRUE(d->HasTexCoords);
    EXPECT_EQ(d->VertexCount, 3);
    EXPECT_EQ(d->GetVertex(1)->x, 1.0f);
    EXPECT_EQ(d->GetVertex(2)->y, 1.0f);
    EXPECT_EQ(d->GetNormal(2)->y, 0.5f);
    EXPECT_EQ(d->GetColor(2)->b, 1.0f);
    EXPECT_EQ(d->GetColor(2)->a, 0.5f);
    EXPECT_EQ(d->GetTexCoord(2)->u, 0.25f);
    EXPECT_EQ(d->GetTexCoord(2)->v, 1.0f);
    EXPECT_EQ(d->TriangleCount, 2);
    EXPECT_EQ(d->IndexCount, 6);
    EXPECT_EQ(d->TriangleIndices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(d->GetTriangleIndex(5), 0);
    // Addresses into contiguous arrays: the renderer hands them to GL.
    EXPECT_EQ(d->GetVertex(1), d->GetVertex(0) + 1);
    EXPECT_EQ(&d->GetVertex(0)->y, &d->GetVertex(0)->x + 1);
}

TEST_P(ShapeData, NoAttributes) {
    TShapeFixture f(GetParam(), {.Vertices = Triangle, .Indices = {0, 1, 2}});
    TNiTriShapeData* d = f.Data;
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->HasNormals);
    EXPECT_FALSE(d->HasColors);
    EXPECT_FALSE(d->HasTexCoords);
    EXPECT_TRUE(d->Normals.empty());
    EXPECT_TRUE(d->Colors.empty());
    EXPECT_TRUE(d->TexCoords.empty());
}

TEST_P(ShapeData, ThreeCoordinateSetsKeepTheFirst) {
    TShapeFixture f(
        GetParam(),
        {.Vertices = Triangle, .TexCoords = {{0.5f, 0.5f}, {1, 1}, {2, 2}}, .TexCoordSets = 3});
    ASSERT_NE(f.Data, nullptr);
    ASSERT_EQ(f.Data->TexCoords.size(), 3u);
    EXPECT_EQ(f.Data->GetTexCoord(2)->u, 2.0f); // not 99: the later sets are skipped
    EXPECT_EQ(f.Data->GetTexCoord(0)->v, 0.5f);
}

TEST_P(ShapeData, VertexCountZero) {
    TShapeFixture f(GetParam(), {.Normals = {{1, 1, 1}}, .TexCoords = {{1, 1}}});
    TNiTriShapeData* d = f.Data;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->VertexCount, 0);
    EXPECT_TRUE(d->Vertices.empty());
    EXPECT_EQ(MessageOf([&] { d->GetVertex(0); }), "Vertex 0 out of bounds");
    EXPECT_EQ(MessageOf([&] { d->GetNormal(0); }), "Vertex normal 0 out of bounds");
    EXPECT_EQ(MessageOf([&] { d->GetColor(0); }), "Vertex color 0 out of bounds");
    EXPECT_EQ(MessageOf([&] { d->GetTexCoord(0); }), "Vertex texturecoord 0 out of bounds");
    EXPECT_EQ(MessageOf([&] { d->GetTriangleIndex(0); }), "Triangle indicie 0 out of bounds");
}

TEST_P(ShapeData, TriangleCountDisagreeingWithIndices) {
    TShapeFixture f(GetParam(),
                    {.Vertices = Triangle, .TriangleCount = 7, .Indices = {0, 1, 2, 0}});
    EXPECT_EQ(f.Data->TriangleCount, 7);
    EXPECT_EQ(f.Data->IndexCount, 4);
}

TEST_P(ShapeData, MatchGroupsWithoutEntriesConsumeTheirCount) {
    TShapeFixture f(GetParam(), {.Vertices = Triangle, .MatchGroups = {{}, {}, {}, {1, 2, 3}}});
    EXPECT_EQ(f.Data->VertexCount, 3);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ShapeData, testing::Values(1, 2));

// ---- Accessor messages

struct TAccessorCase {
    const char* Accessor;
    int32_t Index;
    const char* Message; // "" when the call succeeds
};

class ShapeDataAccessors : public testing::TestWithParam<TAccessorCase> {};

TEST_P(ShapeDataAccessors, BoundsAndMessages) {
    const TAccessorCase& c = GetParam();
    // 10 vertices with every attribute, indices ending in 65535.
    TNifTriShapeData fields{.Vertices = std::vector<TNifVec3>(10, TNifVec3{1, 2, 3}),
                            .Normals = std::vector<TNifVec3>(10),
                            .Colors = std::vector<TNifColor>(10),
                            .TexCoords = std::vector<TNifUV>(10),
                            .Indices = {0, 9, 65535}};
    TShapeFixture f(2, fields);
    const TNiTriShapeData& d = *f.Data;
    const std::string name = c.Accessor;
    const std::string message = MessageOf([&] {
        if (name == "GetVertex")
            d.GetVertex(c.Index);
        else if (name == "GetNormal")
            d.GetNormal(c.Index);
        else if (name == "GetColor")
            d.GetColor(c.Index);
        else if (name == "GetTexCoord")
            d.GetTexCoord(c.Index);
        else if (name == "GetTriangleIndex")
            d.GetTriangleIndex(c.Index);
        else
            ADD_FAILURE() << "unknown accessor " << name;
    });
    EXPECT_EQ(message, c.Message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeDataAccessors,
    testing::Values(TAccessorCase{"GetVertex", 0, ""}, TAccessorCase{"GetVertex", 9, ""},
                    TAccessorCase{"GetVertex", 10, "Vertex 10 out of bounds"},
                    TAccessorCase{"GetVertex", -1, "Vertex -1 out of bounds"},
                    TAccessorCase{"GetVertex", 65535, "Vertex 65535 out of bounds"},
                    TAccessorCase{"GetNormal", 9, ""},
                    TAccessorCase{"GetNormal", 10, "Vertex normal 10 out of bounds"},
                    TAccessorCase{"GetNormal", -1, "Vertex normal -1 out of bounds"},
                    TAccessorCase{"GetColor", 9, ""},
                    TAccessorCase{"GetColor", 10, "Vertex color 10 out of bounds"},
                    TAccessorCase{"GetColor", -2147483647 - 1,
                                  "Vertex color -2147483648 out of bounds"},
                    TAccessorCase{"GetTexCoord", 9, ""},
                    TAccessorCase{"GetTexCoord", 10, "Vertex texturecoord 10 out of bounds"},
                    TAccessorCase{"GetTexCoord", -1, "Vertex texturecoord -1 out of bounds"},
                    TAccessorCase{"GetTriangleIndex", 2, ""},
                    TAccessorCase{"GetTriangleIndex", 3, "Triangle indicie 3 out of bounds"},
                    TAccessorCase{"GetTriangleIndex", -1, "Triangle indicie -1 out of bounds"}));

TEST(ShapeDataAccessors, StoredIndexBeyondTheVertices) {
    TShapeFixture f(2, {.Vertices = std::vector<TNifVec3>(10), .Indices = {1, 65535}});
    EXPECT_EQ(f.Data->GetTriangleIndex(1), 65535); // IndexCount - 1: the last stored index
    EXPECT_EQ(MessageOf([&] { f.Data->GetVertex(f.Data->GetTriangleIndex(1)); }),
              "Vertex 65535 out of bounds");
}

TEST(ShapeDataAccessors, AttributeWithoutItsFlagHasItsOwnMessage) {
    TShapeFixture f(2, {.Vertices = Triangle});
    const TNiTriShapeData& d = *f.Data;
    EXPECT_EQ(MessageOf([&] { d.GetNormal(1); }), "Vertex normal 1 not present");
    EXPECT_EQ(MessageOf([&] { d.GetColor(0); }), "Vertex color 0 not present");
    EXPECT_EQ(MessageOf([&] { d.GetTexCoord(2); }), "Vertex texturecoord 2 not present");
    EXPECT_EQ(MessageOf([&] { d.GetNormal(3); }), "Vertex normal 3 out of bounds");
    EXPECT_THROW(d.GetNormal(1), Exception);
}

// ---- Coordinate sets and flags, layout by layout

TEST(ShapeDataVersion1, TextureFlagWithNoSetsGivesZeroPairs) {
    TShapeFixture f(1, {.Vertices = Triangle, .TexCoordSets = 0, .TexCoordFlag = true});
    TNiTriShapeData* d = f.Data;
    EXPECT_TRUE(d->HasTexCoords);
    ASSERT_EQ(d->TexCoords.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d->GetTexCoord(i)->u, 0.0f);
        EXPECT_EQ(d->GetTexCoord(i)->v, 0.0f);
    }
}

TEST(ShapeDataVersion1, SetsWithoutTheFlagAreNotRead) {
    // Version 1: the flag decides; with it clear no pair follows whatever S says.
    TShapeFixture f(
        1, {.Vertices = Triangle, .TexCoords = {{1, 1}}, .TexCoordSets = 2, .TexCoordFlag = false});
    EXPECT_FALSE(f.Data->HasTexCoords);
}

TEST(ShapeDataVersion2, NoSetsAndANonZeroIgnoredByte) {
    TShapeFixture f(2, {.Vertices = Triangle, .TexCoordSets = 0, .IgnoredByte = 0xFF});
    EXPECT_FALSE(f.Data->HasTexCoords);
    EXPECT_TRUE(f.Data->TexCoords.empty());
}

TEST(ShapeDataSizes, NormalsTakeTwelveBytesPerVertexAndSixteenMore) {
    for (int layout : {1, 2}) {
        TNifWriter without(layout), with(layout);
        without.TriShapeData({.Vertices = Triangle});
        with.TriShapeData({.Vertices = Triangle, .Normals = Triangle});
        EXPECT_EQ(with.Size() - without.Size(), 12u * 3 + 16) << layout;
    }
}

TEST(ShapeDataSizes, ExtraCoordinateSetsTakeEightBytesPerPair) {
    for (int layout : {1, 2}) {
        TNifWriter one(layout), three(layout);
        one.TriShapeData({.Vertices = Triangle, .TexCoords = {{1, 1}}});
        three.TriShapeData({.Vertices = Triangle, .TexCoords = {{1, 1}}, .TexCoordSets = 3});
        EXPECT_EQ(three.Size() - one.Size(), 16u * 3) << layout;
    }
}

TEST(ShapeDataSizes, ExactBodies) {
    // Version 2, one vertex, no attributes, no indices, no groups:
    // 2 + 1 + 12 + 1 + 1 + 1 + 1 + (2 + 2 + 2) + 2 = 27.
    TNifWriter w(2);
    const size_t before = w.Size();
    w.TriShapeData({.Vertices = {{1, 2, 3}}});
    EXPECT_EQ(w.Size() - before - 4 - 14, 27u);
    // Version 1 adds the ID (4), 3 more skipped bytes after the count, 32-bit normal and colour
    // flags (3 + 3), a 16-bit set count (1) and a 32-bit texture flag for the ignored byte (3).
    TNifWriter v1(1);
    const size_t before1 = v1.Size();
    v1.TriShapeData({.Vertices = {{1, 2, 3}}});
    EXPECT_EQ(v1.Size() - before1 - 4 - 14, 27u + 4 + 3 + 3 + 3 + 1 + 3);
}

// ---- Golden bytes: the writer's bodies against the format's tables, spelt out byte by byte, and
// the reader's fields from those same bytes. A mistake made alike in the writer and the reader
// would pass every test above, which only read back what the writer wrote.

namespace {

// A body of two vertices with every attribute: normals, colours, two coordinate sets (the second
// the writer's (99, 99) pairs), one triangle and two match groups.
TNifTriShapeData FullMesh() {
    return {.ID = 7,
            .Vertices = {{1, 2, -1}, {0.5f, 0, 1}},
            .Normals = {{0, 0, 1}, {0, 1, 0}},
            .Colors = {{1, 0.5f, 0, 1}, {0.25f, 1, 1, 0.5f}},
            .TexCoords = {{0.5f, 1}, {0, 0.25f}},
            .TexCoordSets = 2,
            .IgnoredByte = 0x5A,
            .Indices = {1, 0, 1},
            .MatchGroups = {{0, 1}, {}}};
}

TNifTriShapeData BareMesh() {
    return {.ID = 7, .Vertices = {{1, 2, -1}}};
}

// The parts both layouts share, as the tables give them (singles little-endian: 1.0 is
// 00 00 80 3F). Skipped bytes hold the writer's filler CD.
const std::string Vertices2 = "0000803F 00000040 000080BF  0000003F 00000000 0000803F";
const std::string Normals2 = "00000000 00000000 0000803F  00000000 0000803F 00000000"
                             " CDCDCDCD CDCDCDCD CDCDCDCD CDCDCDCD"; // the skip of 16
const std::string Colors2 = "0000803F 0000003F 00000000 0000803F"
                            " 0000803E 0000803F 0000803F 0000003F";
const std::string Pairs2x2 = "0000003F 0000803F  00000000 0000803E"   // the first set
                             " 0000C642 0000C642  0000C642 0000C642"; // the second, skipped
// TriangleCount 1, IndexCount 3, a skip of 2, the indices 1 0 1, two groups: n = 2 and its two
// skipped entries, then n = 0.
const std::string FullTail = "0100 0300 CDCD 0100 0000 0100  0200 0200 0000 0100 0000";
const std::string BareTail = "0000 0000 CDCD 0000";

struct TGoldenCase {
    const char* Name;
    int Layout;
    TNifTriShapeData (*Fields)();
    std::string Body; // hex, after the type string
};

std::string HexOf(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        text += pair;
    }
    return text;
}

} // namespace

class ShapeDataGolden : public testing::TestWithParam<TGoldenCase> {};

TEST_P(ShapeDataGolden, WriterWritesTheTablesBytes) {
    const TGoldenCase& c = GetParam();
    TNifWriter w(c.Layout);
    const size_t before = w.Size();
    w.TriShapeData(c.Fields());
    const size_t typeString = 4 + std::string("NiTriShapeData").size();
    EXPECT_EQ(HexOf(w.Bytes().substr(before + typeString)), HexOf(Hex(c.Body)));
}

TEST_P(ShapeDataGolden, ReaderTakesTheFieldsFromTheTablesBytes) {
    const TGoldenCase& c = GetParam();
    TLoadResult loaded = LoadWithSentinel(c.Layout, [&](TNifWriter& w) {
        w.TypeString("NiTriShapeData");
        w.Raw(Hex(c.Body));
    });
    auto* d = ItemAs<TNiTriShapeData>(loaded, 0);
    ASSERT_NE(d, nullptr);
    const TNifTriShapeData f = c.Fields();
    EXPECT_EQ(d->ID, c.Layout == 1 ? 7 : 0);
    ASSERT_EQ(d->VertexCount, static_cast<int>(f.Vertices.size()));
    for (int i = 0; i < d->VertexCount; ++i) {
        const auto at = static_cast<size_t>(i);
        EXPECT_EQ(d->GetVertex(i)->x, f.Vertices[at].x) << i;
        EXPECT_EQ(d->GetVertex(i)->y, f.Vertices[at].y) << i;
        EXPECT_EQ(d->GetVertex(i)->z, f.Vertices[at].z) << i;
        if (!f.Normals.empty()) {
            EXPECT_EQ(d->GetNormal(i)->y, f.Normals[at].y) << i;
        }
        if (!f.Colors.empty()) {
            EXPECT_EQ(d->GetColor(i)->r, f.Colors[at].r) << i;
            EXPECT_EQ(d->GetColor(i)->a, f.Colors[at].a) << i;
        }
        if (!f.TexCoords.empty()) {
            EXPECT_EQ(d->GetTexCoord(i)->u, f.TexCoords[at].u) << i;
            EXPECT_EQ(d->GetTexCoord(i)->v, f.TexCoords[at].v) << i;
        }
    }
    EXPECT_EQ(d->HasNormals, !f.Normals.empty());
    EXPECT_EQ(d->HasColors, !f.Colors.empty());
    EXPECT_EQ(d->HasTexCoords, !f.TexCoords.empty());
    EXPECT_EQ(d->TriangleCount, static_cast<int>(f.Indices.size() / 3));
    EXPECT_EQ(d->TriangleIndices, f.Indices);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ShapeDataGolden,
    testing::Values(
        // ID, VertexCount, a skip of 4, vertices, 32-bit normal and colour flags, the 16-bit set
        // count S, the 32-bit coordinate flag, S x VertexCount pairs, the tail.
        TGoldenCase{"Version1Full", 1, FullMesh,
                    "07000000 0200 CDCDCDCD " + Vertices2 + " 01000000 " + Normals2 + " 01000000 " +
                        Colors2 + " 0200 01000000 " + Pairs2x2 + " " + FullTail},
        TGoldenCase{"Version1Bare", 1, BareMesh,
                    "07000000 0100 CDCDCDCD 0000803F 00000040 000080BF 00000000 00000000 0000 "
                    "00000000 " +
                        BareTail},
        // No ID; VertexCount, a skip of 1, vertices, byte flags, the byte S and the ignored
        // byte, pairs as S says, the tail.
        TGoldenCase{"Version2Full", 2, FullMesh,
                    "0200 CD " + Vertices2 + " 01 " + Normals2 + " 01 " + Colors2 + " 02 5A " +
                        Pairs2x2 + " " + FullTail},
        TGoldenCase{"Version2Bare", 2, BareMesh,
                    "0100 CD 0000803F 00000040 000080BF 00 00 00 00 " + BareTail}),
    [](const testing::TestParamInfo<TGoldenCase>& info) { return info.param.Name; });
