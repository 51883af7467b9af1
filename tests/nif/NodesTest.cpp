// The scene-graph classes: both body layouts, flags, links, LOD ranges, accessors,
// FindChild, class names and the body sizes of the format.
#include "NifTestUtil.h"

#include "BinaryReader.h"

namespace {

// The number of body bytes a writer call adds behind its type string.
template <typename F> size_t BodySize(int layout, const std::string& type, F&& block) {
    // The type string is stored as a 4-byte length followed by its characters. Subtracting 4 +
    // type.size() from the bytes the call added leaves only the body; for NiNode that is 10 bytes.
    TNifWriter w(layout);
    const size_t before = w.Size();
    block(w);
    return w.Size() - before - 4 - type.size();
}

} // namespace

TEST(Nodes, ClassNames) {
    const std::vector<std::pair<std::unique_ptr<TNIFNode>, const char*>> objects = [] {
        std::vector<std::pair<std::unique_ptr<TNIFNode>, const char*>> list;
        list.emplace_back(std::make_unique<TNIFNode>(), "TNIFNode");
        list.emplace_back(std::make_unique<TNiAVObject>(), "TNiAVObject");
        list.emplace_back(std::make_unique<TTransformableObject>(), "TTransformableObject");
        list.emplace_back(std::make_unique<TNiNode>(), "TNiNode");
        list.emplace_back(std::make_unique<TNiSwitchNode>(), "TNiSwitchNode");
        list.emplace_back(std::make_unique<TNiLODNode>(), "TNiLODNode");
        list.emplace_back(std::make_unique<TNiTriShape>(), "TNiTriShape");
        list.emplace_back(std::make_unique<TNiProperty>(), "TNiProperty");
        return list;
    }();
    // Objects of base classes created directly report their own names, so ClassName follows the
    // dynamic type.
    for (const auto& [object, name] : objects)
        EXPECT_STREQ(object->ClassName(), name);
}

TEST(Nodes, NewObjectsAreEmpty) {
    TNiLODNode node;
    EXPECT_EQ(node.ID, 0);
    EXPECT_EQ(node.Version, 0);
    EXPECT_TRUE(node.Name.empty());
    EXPECT_FALSE(node.FlagBit4 || node.FlagBit5 || node.FlagBit6 || node.FlagBit7);
    EXPECT_EQ(node.Scale, 0.0f);
    EXPECT_EQ(node.ChildCount(), 0);
    EXPECT_EQ(node.PropertyCount(), 0);
    EXPECT_EQ(node.LODNear, 0.0f);
    EXPECT_EQ(node.SwitchValue, 0);
    TNiTriShape shape;
    EXPECT_EQ(shape.DataID, 0);
    EXPECT_EQ(shape.Data, nullptr);
}

// Reading the sizes below: a name part is 12 bytes plus the name length (17 for Scene, 14 for ab),
// and the version-2 transform part is 71. The node part is 8 bytes plus 4 per link, so two
// children give 16 and three properties give 12 + 8.
TEST(Nodes, SpecSizes) {
    // A version-2 "NiNode" body named Scene, no property, two children: 17 + 71 + 16 = 104.
    EXPECT_EQ(BodySize(2, "NiNode",
                       [](TNifWriter& w) {
                           w.Node({.Name = "Scene", .Children = {1, 2}});
                       }),
              104u);
    // Version 1: name part 12 + length, transform 78 + 4n, node 8 + 4n.
    EXPECT_EQ(BodySize(1, "NiNode",
                       [](TNifWriter& w) {
                           w.Node({.Name = "Scene", .Children = {1, 2}});
                       }),
              17u + 78 + 16);
    EXPECT_EQ(BodySize(2, "NiNode",
                       [](TNifWriter& w) {
                           w.Node({.Name = "ab", .Properties = {1, 2, 3}});
                       }),
              14u + 71 + 12 + 8);
    // The tri-shape part is 8 bytes in version 2 and 4 in version 1.
    EXPECT_EQ(BodySize(2, "NiTriShape", [](TNifWriter& w) { w.TriShape({.Name = "ab"}); }),
              14u + 71 + 8);
    EXPECT_EQ(BodySize(1, "NiTriShape", [](TNifWriter& w) { w.TriShape({.Name = "ab"}); }),
              14u + 78 + 4);
}

class NodeBodies : public testing::TestWithParam<int> {};

// Child 5 lies past the two loaded blocks and 0xFFFFFFFF is a null link, so Children resolves only
// the sentinel and gives nullptr for the other two. Flags 0xF0 set all four flag bits in version
// 2; version 1 reads neither flags nor property links.
TEST_P(NodeBodies, FieldsOfANode) {
    const int layout = GetParam();
    // The sentinel is block 1; version 1 links it by its stored ID 1000.
    const uint32_t sentinel = layout == 1 ? 1000 : 1;
    TLoadResult loaded = LoadWithSentinel(layout, [&](TNifWriter& w) {
        w.Node({.ID = 0,
                .Name = "house",
                .Flags = 0xF0,
                .Translation = {1.5f, -2, 3},
                .Rotation = {1, 2, 3, 4, 5, 6, 7, 8, 9},
                .Scale = 2.5f,
                .Properties = {7, 8},
                .Children = {5, sentinel, 0xFFFFFFFF}});
    });
    auto* node = ItemAs<TNiNode>(loaded, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Version, layout);
    EXPECT_EQ(node->Name, "house");
    EXPECT_EQ(node->TranslationX(), 1.5f);
    EXPECT_EQ(node->TranslationY(), -2.0f);
    EXPECT_EQ(node->TranslationZ(), 3.0f);
    EXPECT_EQ(std::vector<float>(node->Rotation, node->Rotation + 9),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(node->Scale, 2.5f);
    EXPECT_EQ(node->ChildIDs, (std::vector<uint32_t>{5, sentinel, 0xFFFFFFFF}));
    EXPECT_EQ(node->Children(0), nullptr);
    EXPECT_EQ(node->Children(1), loaded.File->Items(1));
    EXPECT_EQ(node->Children(2), nullptr);
    if (layout == 2) {
        EXPECT_EQ(node->PropertyIDs, (std::vector<uint32_t>{7, 8}));
        EXPECT_TRUE(node->FlagBit4 && node->FlagBit5 && node->FlagBit6 && node->FlagBit7);
    } else {
        EXPECT_EQ(node->PropertyCount(), 0); // version 1 passes its property links over
        EXPECT_FALSE(node->FlagBit4 || node->FlagBit5 || node->FlagBit6 || node->FlagBit7);
    }
}

// Data resolves like a child link: by stored ID 1000 in version 1 and by block number 1 in version
// 2. DataID keeps the raw value.
TEST_P(NodeBodies, FieldsOfATriShape) {
    const int layout = GetParam();
    const int32_t sentinel = layout == 1 ? 1000 : 1;
    TLoadResult loaded = LoadWithSentinel(layout, [&](TNifWriter& w) {
        w.TriShape({.Name = "mesh", .Translation = {4, 5, 6}, .Scale = 1, .Data = sentinel});
    });
    auto* shape = ItemAs<TNiTriShape>(loaded, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Name, "mesh");
    EXPECT_EQ(shape->DataID, sentinel);
    EXPECT_EQ(shape->Data, loaded.File->Items(1));
    EXPECT_EQ(shape->TranslationZ(), 6.0f);
}

// A count of zero or below gives no children, yet the sentinel still loads with its name, so the
// bytes after the count are read as usual. The most negative int32 is included.
TEST_P(NodeBodies, ChildCountZeroOrNegativeStillConsumesTheTail) {
    for (int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
        TLoadResult loaded = LoadWithSentinel(
            GetParam(), [&](TNifWriter& w) { w.Node({.Name = "n0", .ChildCount = count}); });
        EXPECT_EQ(ItemAs<TNiNode>(loaded, 0)->ChildCount(), 0) << count;
    }
}

// The same holds for the property count: -1 and -100 leave PropertyCount at 0 and the sentinel
// still lines up.
TEST_P(NodeBodies, PropertyCountZeroOrNegative) {
    for (int32_t count : {0, -1, -100}) {
        TLoadResult loaded = LoadWithSentinel(
            GetParam(), [&](TNifWriter& w) { w.Node({.Name = "n0", .PropertyCount = count}); });
        EXPECT_EQ(ItemAs<TNiNode>(loaded, 0)->PropertyCount(), 0) << count;
    }
}

// With ranges {1,2}, {3,4}, {5,6}, LODNear and LODFar end as 5 and 6 (the last pair), while
// LODRanges keeps all three in order; with no ranges both stay 0. Version 1 reads neither
// SwitchValue nor LODCenter. Link 1000 counts as one child in both layouts, whether or not it
// resolves.
TEST_P(NodeBodies, LODRangesKeepTheLastInTheFieldsAndAllInTheList) {
    const int layout = GetParam();
    struct TCase {
        std::vector<std::array<float, 2>> Ranges;
        float Near, Far;
    };
    for (const TCase& c :
         {TCase{{}, 0, 0}, TCase{{{1, 2}}, 1, 2}, TCase{{{1, 2}, {3, 4}, {5, 6}}, 5, 6}}) {
        TLoadResult loaded = LoadWithSentinel(layout, [&](TNifWriter& w) {
            w.LODNode({.Name = "lod",
                       .Children = {1000},
                       .SwitchValue = 3,
                       .LODCenter = {7, 8, 9},
                       .LODRanges = c.Ranges});
        });
        auto* lod = ItemAs<TNiLODNode>(loaded, 0);
        ASSERT_NE(lod, nullptr);
        EXPECT_STREQ(lod->ClassName(), "TNiLODNode");
        EXPECT_EQ(lod->LODNear, c.Near);
        EXPECT_EQ(lod->LODFar, c.Far);
        std::vector<std::array<float, 2>> ranges;
        for (const TNiLODNode::TRange& range : lod->LODRanges)
            ranges.push_back({range.Near, range.Far});
        EXPECT_EQ(ranges, c.Ranges);
        EXPECT_EQ(lod->ChildCount(), 1);
        if (layout == 2) {
            EXPECT_EQ(lod->SwitchValue, 3);
            EXPECT_EQ(lod->LODCenter.x, 7.0f);
            EXPECT_EQ(lod->LODCenter.z, 9.0f);
        } else {
            EXPECT_EQ(lod->SwitchValue, 0);
            EXPECT_EQ(lod->LODCenter.x, 0.0f);
        }
    }
}

// A negative range count reads no ranges, so LODNear keeps its default of 0.
TEST_P(NodeBodies, LODRangeCountNegative) {
    TLoadResult loaded = LoadWithSentinel(
        GetParam(), [](TNifWriter& w) { w.LODNode({.Name = "lod", .LODRangeCount = -3}); });
    EXPECT_EQ(ItemAs<TNiLODNode>(loaded, 0)->LODNear, 0.0f);
    EXPECT_TRUE(ItemAs<TNiLODNode>(loaded, 0)->LODRanges.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, NodeBodies, testing::Values(1, 2));

struct TFlagCase {
    uint8_t Byte;
    bool Bit4, Bit5, Bit6, Bit7;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TFlagCase& c, std::ostream* os) {
    *os << "flags byte " << int{c.Byte};
}

class NodeFlags : public testing::TestWithParam<TFlagCase> {};

// In version 2, bits 4 to 7 of the flags byte map to FlagBit4 to FlagBit7 and the low nibble is
// ignored: 0x0F sets none, and 0x30 sets bits 4 and 5.
TEST_P(NodeFlags, Version2FlagsByte) {
    const TFlagCase& c = GetParam();
    TLoadResult loaded =
        LoadWithSentinel(2, [&](TNifWriter& w) { w.Node({.Name = "n0", .Flags = c.Byte}); });
    auto* node = ItemAs<TNiNode>(loaded, 0);
    EXPECT_EQ(node->FlagBit4, c.Bit4);
    EXPECT_EQ(node->FlagBit5, c.Bit5);
    EXPECT_EQ(node->FlagBit6, c.Bit6);
    EXPECT_EQ(node->FlagBit7, c.Bit7);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeFlags,
                         testing::Values(TFlagCase{0xF0, true, true, true, true},
                                         TFlagCase{0x0F, false, false, false, false},
                                         TFlagCase{0x30, true, true, false, false},
                                         TFlagCase{0x10, true, false, false, false},
                                         TFlagCase{0x20, false, true, false, false},
                                         TFlagCase{0x40, false, false, true, false},
                                         TFlagCase{0x80, false, false, false, true},
                                         TFlagCase{0x00, false, false, false, false}));

// Version 1 passes the three property links over but still reads the child link after them, so
// child ID 4 lands in ChildIDs.
TEST(Nodes, Version1PropertyLinksAreSkipped) {
    TLoadResult loaded = LoadWithSentinel(1, [](TNifWriter& w) {
        w.Node({.Name = "n0", .Properties = {1, 2, 3}, .Children = {4}});
    });
    auto* node = ItemAs<TNiNode>(loaded, 0);
    EXPECT_EQ(node->PropertyCount(), 0);
    EXPECT_EQ(node->ChildIDs, (std::vector<uint32_t>{4}));
}

TEST(Nodes, TriShapeVersion2HasFourMoreBytesAfterDataID) {
    const size_t v1 = BodySize(1, "NiTriShape", [](TNifWriter& w) { w.TriShape({.Name = "ab"}); });
    const size_t v2 = BodySize(2, "NiTriShape", [](TNifWriter& w) { w.TriShape({.Name = "ab"}); });
    // Version 1's transform part is 7 bytes longer (78 vs 71); the tri-shape part 4 shorter.
    EXPECT_EQ(v2 + 7, v1 + 4);
}

// A stored length of 1 makes the reader take 8 bytes for the string and drop them, giving an empty
// name. The part then ends at 16 instead of 12 + 1 = 13, three bytes out of step.
TEST(Nodes, NameOfLengthOneTakesEightBytes) {
    // Name part with a stored length of 1: 8 bytes for the string, then the rest of the part.
    auto stream = NifMemoryStream(Hex("01 00 00 00 41 42 43 44 11 11 11 11 22 22 22 22 33"));
    TBinaryReader reader(*stream);
    TNiAVObject object;
    object.Load(reader, 2);
    EXPECT_TRUE(object.Name.empty());
    EXPECT_EQ(stream->Position(), 16); // 8 + 4 dropped + 4 skipped
}

// The result is the same when the single name byte is followed by filler, as a writer leaves it:
// an empty name and 16 bytes consumed.
TEST(Nodes, NameOfLengthOneComesBackEmptyAndTakesEightBytes) {
    // Length 1 and its one byte, as a writer stores it, then the name part's other 8 bytes.
    auto stream = NifMemoryStream(Hex("01 00 00 00 78 CD CD CD") + std::string(8, '\xCD'));
    TBinaryReader reader(*stream);
    TNiAVObject object;
    object.Load(reader, 2);
    EXPECT_TRUE(object.Name.empty());
    EXPECT_EQ(stream->Position(), 16);
}

// The damaged block is logged with its header and a skip line but is not added. The next node
// therefore becomes item 0, while its log header keeps block number 1.
TEST(Nodes, NameOfLengthOneLeavesTheBodyOutOfStep) {
    // Read 3 bytes out of step, the node's counts come from its other fields and claim more
    // than the stream holds: the block is damaged and the next one is read.
    TNifWriter w(2);
    const size_t offset = w.Size();
    w.Node({.Name = "x"}); // written honestly: length 1 and one byte, read as 8 bytes
    w.Node({.Name = "after"});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.Log, (std::vector<std::string>{"NiNode (0)",
                                                    "  Damaged NiNode block at offset (" +
                                                        std::to_string(offset) + "), skipped",
                                                    "NiNode (1)", "  \"after\""}));
    ASSERT_EQ(loaded.File->Count(), 1);
    EXPECT_EQ(ItemAs<TNiNode>(loaded, 0)->Name, "after");
}

// Codes 0, 3 and 0xCE are not layouts. Each is stored in Version but reads no bytes, and ID and
// Name are left untouched.
TEST(Nodes, LoadWithOtherCodesReadsNothing) {
    for (uint8_t code : {0, 3, 0xCE}) {
        auto stream = NifMemoryStream(Hex("05 00 00 00 53 63 65 6E 65"));
        TBinaryReader reader(*stream);
        TNiNode node;
        node.ID = 9;
        node.Load(reader, code);
        EXPECT_EQ(node.Version, code);
        EXPECT_TRUE(node.Name.empty());
        EXPECT_EQ(node.ID, 9);
        EXPECT_EQ(stream->Position(), 0);
    }
}

// In version 1 the object starts with a 4-byte little-endian ID (2A 00 00 00 is 42) that
// overwrites whatever ID it held.
TEST(Nodes, Version1IDReplacesTheBlockNumber) {
    auto stream = NifMemoryStream(Hex("2A 00 00 00"));
    TBinaryReader reader(*stream);
    TNIFNode object;
    object.ID = 3;
    object.Load(reader, 1);
    EXPECT_EQ(object.ID, 42);
    EXPECT_EQ(object.Version, 1);
}

// Properties resolves link 1 to the material block and 0xFFFFFFFF to nullptr. An index outside 0
// to PropertyCount() - 1 raises Exception with the index in its message and leaves the list
// unchanged.
TEST(Nodes, PropertiesAccessorMessages) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Properties = {1, 0xFFFFFFFF}});
    w.MaterialProperty({.Name = "wood"});
    TLoadResult loaded = Load(w.Bytes());
    TNiNode* node = loaded.File->Root();
    EXPECT_EQ(node->PropertyCount(), 2);
    EXPECT_EQ(node->Properties(0), loaded.File->Items(1));
    EXPECT_EQ(node->Properties(1), nullptr);
    EXPECT_EQ(MessageOf([&] { node->Properties(-1); }), "Property index -1 out of range");
    EXPECT_EQ(MessageOf([&] { node->Properties(2); }), "Property index 2 out of range");
    EXPECT_THROW(node->Properties(2), Exception);
    EXPECT_EQ(node->PropertyCount(), 2); // unchanged
}

// Children reports a bad index with EListError and the list-error wording, not with the property
// accessor's own message.
TEST(Nodes, ChildrenAccessorUsesTheListIndexError) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {0}});
    TLoadResult loaded = Load(w.Bytes());
    TNiNode* node = loaded.File->Root();
    EXPECT_EQ(MessageOf([&] { node->Children(1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf([&] { node->Children(-1); }), "List index out of bounds (-1)");
    EXPECT_THROW(node->Children(1), EListError);
}

// The root links a null link (0xFFFFFFFF) and block 5, the tri-shape data, which is not a
// TNiAVObject; neither matches, which is why FindChild("") finds nothing here. Names match whole
// and ignore case, the first match in link order wins, and only direct children are searched,
// though a child can search its own.
TEST(Nodes, FindChild) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {0xFFFFFFFF, 5, 1, 2, 3, 4}});
    w.Node({.Name = "Visible", .Children = {6}});
    w.Node({.Name = "VISIBLE"});
    w.Node({.Name = "other"});
    w.MaterialProperty({.Name = "prop"});
    w.TriShapeData({});
    w.Node({.Name = "grandchild"});
    TLoadResult loaded = Load(w.Bytes());
    TNiNode* root = loaded.File->Root();
    EXPECT_EQ(root->FindChild("visible"), loaded.File->Items(1)); // first of two, any case
    EXPECT_EQ(root->FindChild("OTHER"), loaded.File->Items(3));
    EXPECT_EQ(root->FindChild("prop"), loaded.File->Items(4)); // any TNiAVObject counts
    EXPECT_EQ(root->FindChild("grandchild"), nullptr);         // direct children only
    EXPECT_EQ(root->FindChild("visibl"), nullptr);
    EXPECT_EQ(root->FindChild(""), nullptr);
    EXPECT_EQ(root->FindChild("Scene"), nullptr);
    EXPECT_EQ(static_cast<TNiNode*>(loaded.File->Items(1))->FindChild("Grandchild"),
              loaded.File->Items(6));
}

// An empty name does match a child whose name is empty.
TEST(Nodes, FindChildOfAnEmptyName) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.Node({.Name = ""});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.File->Root()->FindChild(""), loaded.File->Items(1));
}
