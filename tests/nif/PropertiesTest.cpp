// Render-state properties, texture properties and images.
#include "NifTestUtil.h"

namespace {

// Writes a property block of the type with the name "ab" and default fields.
void WriteProperty(TNifWriter& w, const std::string& type) {
    // Picks the writer call by exact type string. An unknown type writes nothing and fails the
    // test, so its size case cannot pass unnoticed.
    if (type == "NiZBufferProperty")
        w.ZBufferProperty({.Name = "ab"});
    else if (type == "NiVertexColorProperty")
        w.VertexColorProperty({.Name = "ab"});
    else if (type == "NiTextureModeProperty")
        w.TextureModeProperty({.Name = "ab"});
    else if (type == "NiMaterialProperty")
        w.MaterialProperty({.Name = "ab"});
    else if (type == "NiMultiTextureProperty")
        w.MultiTextureProperty({.Name = "ab"});
    else if (type == "NiTextureProperty")
        w.TextureProperty({.Name = "ab"});
    else if (type == "NiTexturingProperty")
        w.TexturingProperty({.Name = "ab"});
    else
        ADD_FAILURE() << "no writer for " << type;
}

} // namespace

// CreateBlock maps each type string to a class named with a leading T, and all seven derive from
// TNiProperty. NiImage and NiTriShapeData blocks are not TNiAVObject at all.
TEST(Properties, ClassNamesAndBase) {
    for (const char* type : {"NiZBufferProperty", "NiVertexColorProperty", "NiTextureModeProperty",
                             "NiMaterialProperty", "NiMultiTextureProperty", "NiTextureProperty",
                             "NiTexturingProperty"}) {
        std::unique_ptr<TNIFNode> object = CreateBlock(type);
        EXPECT_NE(dynamic_cast<TNiProperty*>(object.get()), nullptr) << type;
        EXPECT_EQ(std::string(object->ClassName()), std::string("T") + type);
    }
    EXPECT_EQ(dynamic_cast<TNiAVObject*>(CreateBlock("NiImage").get()), nullptr);
    EXPECT_EQ(dynamic_cast<TNiAVObject*>(CreateBlock("NiTriShapeData").get()), nullptr);
}

struct TSizeCase {
    const char* Type;
    int Layout;
    size_t Expected; // body bytes after the name part
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TSizeCase& c, std::ostream* os) {
    *os << c.Type << " layout " << c.Layout;
}

class PropertySizes : public testing::TestWithParam<TSizeCase> {};

// First checks the written size against the table, then loads the block before a sentinel, so the
// reader must consume exactly that size. Log[1], the line after the block header, is the name in
// quotes, indented by two spaces.
TEST_P(PropertySizes, WrittenAndConsumed) {
    const TSizeCase& c = GetParam();
    TNifWriter w(c.Layout);
    const size_t before = w.Size();
    WriteProperty(w, c.Type);
    const size_t namePart = 12 + 2; // both layouts: 12 bytes plus the name length
    EXPECT_EQ(w.Size() - before - 4 - std::string(c.Type).size() - namePart, c.Expected);
    TLoadResult loaded =
        LoadWithSentinel(c.Layout, [&](TNifWriter& w) { WriteProperty(w, c.Type); });
    auto* property = ItemAs<TNiProperty>(loaded, 0);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->Name, "ab");
    EXPECT_EQ(loaded.Log[1], "  \"ab\"");
}

// Expected counts only the bytes after the name part. Some types have none in one layout:
// NiTextureModeProperty and NiMultiTextureProperty in version 2, and NiTexturingProperty in
// version 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertySizes,
    testing::Values(
        TSizeCase{"NiZBufferProperty", 1, 6}, TSizeCase{"NiZBufferProperty", 2, 6},
        TSizeCase{"NiVertexColorProperty", 1, 14}, TSizeCase{"NiVertexColorProperty", 2, 10},
        TSizeCase{"NiTextureModeProperty", 1, 10}, TSizeCase{"NiTextureModeProperty", 2, 0},
        TSizeCase{"NiMaterialProperty", 1, 62}, TSizeCase{"NiMaterialProperty", 2, 58},
        TSizeCase{"NiMultiTextureProperty", 1, 52}, TSizeCase{"NiMultiTextureProperty", 2, 0},
        TSizeCase{"NiTextureProperty", 1, 10}, TSizeCase{"NiTextureProperty", 2, 39},
        TSizeCase{"NiTexturingProperty", 1, 0}, TSizeCase{"NiTexturingProperty", 2, 2 + 8 + 7}));

// ---- Z-buffer

struct TZBufferCase {
    int Layout;
    std::string Words; // the 6 bytes after the name part
    bool FlagA, FlagB;
    int32_t ValueA;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TZBufferCase& c, std::ostream* os) {
    *os << "layout " << c.Layout << " words " << testing::PrintToString(c.Words);
}

class ZBuffer : public testing::TestWithParam<TZBufferCase> {};

// Writes the block by hand so the 6 bytes after the name part are exact. Version 1 puts a 4-byte
// ID before the name and 4 bytes after it, version 2 puts 8 bytes after it, so the name part is 12
// + 2 bytes in both.
TEST_P(ZBuffer, FlagsInOppositeSenses) {
    const TZBufferCase& c = GetParam();
    TLoadResult loaded = LoadWithSentinel(c.Layout, [&](TNifWriter& w) {
        w.TypeString("NiZBufferProperty");
        if (c.Layout == 1)
            w.I32(0); // ID
        w.String("zb");
        w.Fill(c.Layout == 1 ? 4 : 8);
        w.Raw(c.Words);
    });
    auto* z = ItemAs<TNiZBufferProperty>(loaded, 0);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->FlagA, c.FlagA);
    EXPECT_EQ(z->FlagB, c.FlagB);
    EXPECT_EQ(z->ValueA, c.ValueA);
}

// In layout 1, each flag is set when its word is zero (00 00 gives true, 01 00 and 05 00 give
// false), and the third word is ValueA, read unsigned as 65535. In layout 2, bits 0 and 1 of the
// first word are FlagA and FlagB (0xFFFC sets neither, 3 sets both), the second word is ValueA,
// and the last two bytes are unused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZBuffer,
    testing::Values(TZBufferCase{1, Hex("00 00 01 00 07 00"), true, false, 7},
                    TZBufferCase{1, Hex("05 00 00 00 FF FF"), false, true, 65535},
                    TZBufferCase{1, Hex("01 00 01 00 00 00"), false, false, 0},
                    TZBufferCase{2, Hex("02 00 09 00 CD CD"), false, true, 9},
                    TZBufferCase{2, Hex("FC FF 00 80 CD CD"), false, false, 0x8000},
                    TZBufferCase{2, Hex("03 00 01 00 CD CD"), true, true, 1},
                    TZBufferCase{2, Hex("01 00 00 00 CD CD"), true, false, 0}));

// ExtraFlagBits 0xFFF0 sets every bit above the two flags, yet in both layouts the flags come back
// as written.
TEST(ZBuffer, WriterFields) {
    for (int layout : {1, 2}) {
        TLoadResult loaded = LoadWithSentinel(layout, [](TNifWriter& w) {
            w.ZBufferProperty({.Name = "zb",
                               .FlagA = true,
                               .FlagB = false,
                               .ValueA = 515,
                               .ExtraFlagBits = 0xFFF0});
        });
        auto* z = ItemAs<TNiZBufferProperty>(loaded, 0);
        EXPECT_TRUE(z->FlagA);
        EXPECT_FALSE(z->FlagB);
        EXPECT_EQ(z->ValueA, 515);
    }
}

// ---- Vertex colour, texture mode, material

TEST(VertexColor, SecondValueIsValueA) {
    // The block stores ValueB first and ValueA second, and the writer follows that order, so each
    // field reads back under its own name. Values up to 65535 come back unchanged in both fields.
    for (int layout : {1, 2}) {
        TLoadResult loaded = LoadWithSentinel(layout, [](TNifWriter& w) {
            w.VertexColorProperty({.Name = "vc", .ValueA = 2, .ValueB = 1});
        });
        auto* vc = ItemAs<TNiVertexColorProperty>(loaded, 0);
        ASSERT_NE(vc, nullptr);
        EXPECT_EQ(vc->ValueB, 1) << layout; // the first value of the block
        EXPECT_EQ(vc->ValueA, 2) << layout;
    }
    TLoadResult big = LoadWithSentinel(2, [](TNifWriter& w) {
        w.VertexColorProperty({.Name = "vc", .ValueA = 65535, .ValueB = 40000});
    });
    EXPECT_EQ(ItemAs<TNiVertexColorProperty>(big, 0)->ValueA, 65535); // unsigned
    EXPECT_EQ(ItemAs<TNiVertexColorProperty>(big, 0)->ValueB, 40000);
}

// Version 2 has no bytes after the name part, so the next block must begin right after it.
TEST(TextureMode, Version2HasNothingAfterTheNamePart) {
    TNifWriter w(2);
    w.TextureModeProperty({.Name = "tm"});
    w.Node({.Name = "after"});
    TLoadResult loaded = Load(w.Bytes());
    ASSERT_EQ(loaded.File->Count(), 2);
    EXPECT_EQ(ItemAs<TNiTextureModeProperty>(loaded, 0)->Name, "tm");
}

// The four triples are read in x, y, z order, triple t holding 3t+1 to 3t+3, followed by the two
// scalars, in both layouts.
TEST(Material, TriplesAndScalarsInBothLayouts) {
    for (int layout : {1, 2}) {
        TLoadResult loaded = LoadWithSentinel(layout, [](TNifWriter& w) {
            w.MaterialProperty({.Name = "wood",
                                .Triples = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}},
                                .ScalarA = 13,
                                .ScalarB = 14});
        });
        auto* m = ItemAs<TNiMaterialProperty>(loaded, 0);
        ASSERT_NE(m, nullptr);
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(m->Triples[t].x, 3 * t + 1.0f) << layout;
            EXPECT_EQ(m->Triples[t].y, 3 * t + 2.0f) << layout;
            EXPECT_EQ(m->Triples[t].z, 3 * t + 3.0f) << layout;
        }
        EXPECT_EQ(m->ScalarA, 13.0f);
        EXPECT_EQ(m->ScalarB, 14.0f);
    }
}

// ---- Texture properties

TEST(MultiTexture, ValuesInVersion1Only) {
    // Version 1 reads ValueA (signed, so -5 survives) and ValueB. Version 2 has nothing after the
    // name part, so both stay 0 even though the writer was given values.
    TLoadResult v1 = LoadWithSentinel(1, [](TNifWriter& w) {
        w.MultiTextureProperty({.Name = "mt", .ValueA = -5, .ValueB = 77});
    });
    EXPECT_EQ(ItemAs<TNiMultiTextureProperty>(v1, 0)->ValueA, -5);
    EXPECT_EQ(ItemAs<TNiMultiTextureProperty>(v1, 0)->ValueB, 77);
    TLoadResult v2 = LoadWithSentinel(2, [](TNifWriter& w) {
        w.MultiTextureProperty({.Name = "mt", .ValueA = -5, .ValueB = 77});
    });
    EXPECT_EQ(ItemAs<TNiMultiTextureProperty>(v2, 0)->ValueA, 0);
    EXPECT_EQ(ItemAs<TNiMultiTextureProperty>(v2, 0)->ValueB, 0);
}

// Slots holds what the writer is given; TextureCount is the number of slots expected to be present
// after loading.
struct TSlotCase {
    const char* Name;
    std::array<std::optional<TNifTextureSlot>, 7> Slots;
    int32_t TextureCount;
    size_t BytesAfterIntegers; // behind the two dropped integers
};

// Derives every field from the image number so a field read into the wrong place shows up. For
// image 60, WordB is 0xFFFF - 60 = 0xFFC3, which reads back as -61.
TNifTextureSlot Slot(int32_t image, uint8_t slotByte = 1) {
    return {.SlotByte = slotByte,
            .ImageID = image,
            .ValueA = image + 1,
            .ValueB = image + 2,
            .ValueC = image + 3,
            .WordA = static_cast<uint16_t>(image + 4),
            .WordB = static_cast<uint16_t>(0xFFFF - image)};
}

class TexturingSlots : public testing::TestWithParam<TSlotCase> {};

TEST_P(TexturingSlots, PresentSlotsAreReadInPlace) {
    const TSlotCase& c = GetParam();
    TNifWriter w(2);
    const size_t before = w.Size();
    w.TexturingProperty({.Name = "tx", .Slots = c.Slots});
    // 4 + 19 covers the type string NiTexturingProperty and 14 the name part for tx. A further 2 +
    // 8 bytes come before what BytesAfterIntegers measures.
    EXPECT_EQ(w.Size() - before - 4 - 19 - 14 - 2 - 8, c.BytesAfterIntegers);
    TLoadResult loaded = LoadWithSentinel(
        2, [&](TNifWriter& w) { w.TexturingProperty({.Name = "tx", .Slots = c.Slots}); });
    auto* t = ItemAs<TNiTexturingProperty>(loaded, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TextureCount, c.TextureCount);
    ASSERT_EQ(t->Textures.size(), 7u);
    for (int32_t i = 0; i < 7; ++i) {
        const TTextureSlot& slot = *t->GetTexture(i);
        EXPECT_EQ(&slot, &t->Textures[i]);
        // Only slot byte 1 marks a present slot. Bytes 2 and 0xFF mean absent, read no slot data,
        // and leave the TNifTextureSlot defaults.
        const bool present = c.Slots[i] && c.Slots[i]->SlotByte == 1;
        const TNifTextureSlot expected = present ? *c.Slots[i] : TNifTextureSlot{.SlotByte = 0};
        EXPECT_EQ(slot.ImageID, expected.ImageID) << "slot " << i;
        EXPECT_EQ(slot.ValueA, expected.ValueA) << "slot " << i;
        EXPECT_EQ(slot.ValueB, expected.ValueB) << "slot " << i;
        EXPECT_EQ(slot.ValueC, expected.ValueC) << "slot " << i;
        EXPECT_EQ(slot.WordA, static_cast<int16_t>(expected.WordA)) << "slot " << i;
        EXPECT_EQ(slot.WordB, static_cast<int16_t>(expected.WordB))
            << "slot " << i; // a 16-bit word, kept signed
    }
}

// With no slot present the block has 7 bytes here. Each present slot adds 20 bytes and slot 5
// another 24, so all seven give 7 + 7 × 20 + 24 = 171.
INSTANTIATE_TEST_SUITE_P(
    Cases, TexturingSlots,
    testing::Values(
        TSlotCase{"None", {}, 0, 7}, TSlotCase{"OnlySlot1", {std::nullopt, Slot(10)}, 1, 7 + 20},
        TSlotCase{"Slot0", {Slot(3)}, 1, 7 + 20},
        TSlotCase{"SlotByte2IsAbsent", {Slot(3, 2), Slot(4)}, 1, 7 + 20},
        TSlotCase{"SlotByteFFIsAbsent", {Slot(3, 0xFF)}, 0, 7},
        TSlotCase{"Slot5Present",
                  {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Slot(50)},
                  1,
                  7 + 20 + 24},
        TSlotCase{"Slot5AbsentSlot6Present",
                  {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, Slot(60)},
                  1,
                  7 + 20},
        TSlotCase{"AllSeven",
                  {Slot(0), Slot(10), Slot(20), Slot(30), Slot(40), Slot(50), Slot(60)},
                  7,
                  171}),
    [](const testing::TestParamInfo<TSlotCase>& info) { return info.param.Name; });

// Version 1 reads no slots, so Textures is empty and GetTexture(0) raises.
TEST(Texturing, Version1ReadsNoSlots) {
    TLoadResult loaded = LoadWithSentinel(
        1, [](TNifWriter& w) { w.TexturingProperty({.Name = "tx", .Slots = {Slot(4)}}); });
    auto* t = ItemAs<TNiTexturingProperty>(loaded, 0);
    EXPECT_EQ(t->TextureCount, 0);
    EXPECT_TRUE(t->Textures.empty());
    EXPECT_EQ(MessageOf([&] { t->GetTexture(0); }), "Texture slot 0 out of range");
}

// In version 2, GetTexture accepts 0 to 6, and an absent slot is still returned, with ImageID 0.
TEST(Texturing, GetTextureOutOfRange) {
    TLoadResult loaded =
        LoadWithSentinel(2, [](TNifWriter& w) { w.TexturingProperty({.Name = "tx"}); });
    auto* t = ItemAs<TNiTexturingProperty>(loaded, 0);
    EXPECT_EQ(MessageOf([&] { t->GetTexture(7); }), "Texture slot 7 out of range");
    EXPECT_EQ(MessageOf([&] { t->GetTexture(-1); }), "Texture slot -1 out of range");
    EXPECT_EQ(t->GetTexture(6)->ImageID, 0);
}

// The writer adds 10 body bytes in version 1 and 39 in version 2. Only the name is checked, and
// the sentinel shows all the bytes were consumed.
TEST(TextureProperty, SkipsInBothLayouts) {
    for (int layout : {1, 2}) {
        TLoadResult loaded =
            LoadWithSentinel(layout, [](TNifWriter& w) { w.TextureProperty({.Name = "tp"}); });
        EXPECT_EQ(ItemAs<TNiTextureProperty>(loaded, 0)->Name, "tp");
    }
}

// ---- Images

struct TImageCase {
    int Layout;
    bool SourceTexture;
    std::string FileName;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TImageCase& c, std::ostream* os) {
    *os << "layout " << c.Layout << (c.SourceTexture ? " source texture " : " image ")
        << c.FileName;
}

class Images : public testing::TestWithParam<TImageCase> {};

// NiSourceTexture also loads as a TNiImage but logs its own type. A non-empty file name adds a "
// ->" line after the header; an empty one adds none, so Log[1] is then the sentinel's header.
TEST_P(Images, FileNameAndLog) {
    const TImageCase& c = GetParam();
    TLoadResult loaded = LoadWithSentinel(c.Layout, [&](TNifWriter& w) {
        w.Image({.ID = 0, .FileName = c.FileName, .SourceTexture = c.SourceTexture});
    });
    auto* image = ItemAs<TNiImage>(loaded, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->ClassName(), "TNiImage");
    EXPECT_EQ(image->FileName, c.FileName);
    EXPECT_EQ(image->ID, 0);
    EXPECT_EQ(loaded.Log[0], c.SourceTexture ? "NiSourceTexture (0)" : "NiImage (0)");
    if (c.FileName.empty())
        EXPECT_EQ(loaded.Log[1], "NiNode (1)"); // no "  ->" line
    else
        EXPECT_EQ(loaded.Log[1], "  ->" + c.FileName);
}

// The cases cover both layouts and both block types, a path with a backslash and an upper-case
// extension kept as written, and empty names.
INSTANTIATE_TEST_SUITE_P(Cases, Images,
                         testing::Values(TImageCase{1, false, "wall.dds"},
                                         TImageCase{2, false, "wall.dds"},
                                         TImageCase{1, true, "textures\\roof.DDS"},
                                         TImageCase{2, true, "textures\\roof.DDS"},
                                         TImageCase{1, false, ""}, TImageCase{2, true, ""}));

// In version 1 the stored ID, 77 here, replaces block number 0 as the item's ID.
TEST(Images, Version1StoredID) {
    TLoadResult loaded =
        LoadWithSentinel(1, [](TNifWriter& w) { w.Image({.ID = 77, .FileName = "a.dds"}); });
    EXPECT_EQ(loaded.File->Items(0)->ID, 77);
}
