// TNIFFile: container, dispatch, logging, the scan, the resolution passes, FindObject,
// Root, Items, Clear.
#include "NifTestUtil.h"

#include <new>

#include <unistd.h>

using Lines = std::vector<std::string>;

// ---- ParseVersion

struct TVersionCase {
    // The header line handed to ParseVersion as it would be read from the file.
    std::string Line;
    // The code ParseVersion should return; 0 also stands for a line with no "Version " in it.
    int Expected;
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TVersionCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.Line);
}

// A parameterised fixture, so each TVersionCase runs as its own test and is printed by the PrintTo
// above when it fails.
class ParseVersion : public testing::TestWithParam<TVersionCase> {};

// ParseVersion is static and works on the line alone, so no stream or file object is needed here.
TEST_P(ParseVersion, CodeFromTheCharacterAfterVersion) {
    EXPECT_EQ(TNIFFile::ParseVersion(GetParam().Line), GetParam().Expected);
}

// The code is the character after "Version " minus 0x32, kept to one byte. For example '4' is
// 0x34, so 0x34 − 0x32 = 2, and '5' gives 3. '2' gives 0, the same code as a line with no "Version
// " at all, so a 0 result cannot tell the two apart. '0' wraps round to 0xFE.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseVersion,
    testing::Values(TVersionCase{"NetImmerse File Format, Version 3.1", 1},
                    TVersionCase{"NetImmerse File Format, Version 4.0.0.2", 2},
                    TVersionCase{"Version 4", 2}, TVersionCase{"", 0},
                    TVersionCase{"NetImmerse File Format", 0},
                    TVersionCase{"version 4.0", 0}, // letter case is significant
                    TVersionCase{"Version4.0", 0},  // the blank belongs to the search
                    TVersionCase{"Version ", 0xCE}, // a zero character: 0 - 0x32 mod 256
                    TVersionCase{"Version 2", 0}, TVersionCase{"Version 5", 3},
                    TVersionCase{"Version 0", 0xFE}, TVersionCase{"Version \xff", 0xCD},
                    TVersionCase{"Version 3 then Version 4", 1}, // the first occurrence counts
                    TVersionCase{"xVersion 4\r", 2}));

// ---- Whole files

TEST(NIFFile, NewFileIsEmpty) {
    // A default-constructed file has read no header and owns no blocks.
    TNIFFile file;
    EXPECT_EQ(file.Version, 0);
    EXPECT_EQ(file.Count(), 0);
    EXPECT_EQ(file.Root(), nullptr);
}

TEST(NIFFile, EmptyStream) {
    // With nothing to read, the loader finds no header line, so Version keeps 0, and it reaches no
    // block, so it writes no log line.
    TLoadResult loaded = Load("");
    EXPECT_EQ(loaded.File->Version, 0);
    EXPECT_EQ(loaded.File->Count(), 0);
    EXPECT_TRUE(loaded.Log.empty());
    EXPECT_EQ(loaded.File->Root(), nullptr);
    EXPECT_EQ(loaded.EndPosition, 8); // the 8-byte skip passes the end
}

TEST(NIFFile, Version2NodeShapeAndData) {
    // Version 2 writes no stored IDs. The loader numbers blocks 0, 1, 2 in reading order, and the
    // links 1 and 2 are list indices.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.File->Version, 2);
    // Each block logs its type string and number, then its name quoted and indented by two spaces.
    // The shape's name is empty, so it gets no name line.
    EXPECT_EQ(loaded.Log,
              (Lines{"NiNode (0)", "  \"Scene\"", "NiTriShape (1)", "NiTriShapeData (2)"}));
    ASSERT_EQ(loaded.File->Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.File->Items(i)->ID, i);
    // Root is the first item taken as a node. Its child link 1 and the shape's data link 2 resolve
    // to the items at those positions.
    TNiNode* root = loaded.File->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, loaded.File->Items(0));
    ASSERT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(root->Children(0), loaded.File->Items(1));
    auto* shape = ItemAs<TNiTriShape>(loaded, 1);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Data, loaded.File->Items(2));
    EXPECT_EQ(loaded.EndPosition, static_cast<int64_t>(w.Size())); // left at its end
}

TEST(NIFFile, Version1HeaderAndStoredIDs) {
    // In version 1 each block carries a stored ID. The log still counts 0, 1, 2 in reading order,
    // but Items keeps the stored 7 and 9.
    TNifWriter w(1);
    w.Node({.ID = 0, .Name = "Scene", .Children = {7}});
    w.TriShape({.ID = 7, .Name = "mesh", .Data = 9});
    w.TriShapeData({.ID = 9, .Vertices = {{1, 2, 3}}});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.File->Version, 1);
    EXPECT_EQ(loaded.Log, (Lines{"NiNode (0)", "  \"Scene\"", "NiTriShape (1)", "  \"mesh\"",
                                 "NiTriShapeData (2)"}));
    ASSERT_EQ(loaded.File->Count(), 3);
    EXPECT_EQ(loaded.File->Items(1)->ID, 7);
    EXPECT_EQ(loaded.File->Items(2)->ID, 9);
    TNiNode* root = loaded.File->Root();
    ASSERT_NE(root, nullptr);
    // The child link 7 has no index 7 among three items, so FindObject falls back to searching for
    // the item that carries ID 7.
    EXPECT_EQ(root->Children(0), loaded.File->Items(1)); // found by the linear fallback
    EXPECT_EQ(ItemAs<TNiTriShape>(loaded, 1)->Data, loaded.File->Items(2));
}

TEST(NIFFile, Version1RootNeedsStoredIDZero) {
    // The only block carries stored ID 5, so Root finds no item with ID 0 and gives null, although
    // the block is a node.
    TNifWriter w(1);
    w.Node({.ID = 5, .Name = "Scene"});
    TLoadResult loaded = Load(w.Bytes());
    ASSERT_EQ(loaded.File->Count(), 1);
    EXPECT_EQ(loaded.File->Items(0)->ID, 5);
    EXPECT_EQ(loaded.File->Root(), nullptr);
}

struct TDispatchCase {
    // The type string as it would appear in the file.
    const char* TypeString;
    // The ClassName the created object should report.
    const char* ClassName;
};

class Dispatch : public testing::TestWithParam<TDispatchCase> {};

// CreateBlock ignores letter case: the name as listed, all lower case and all upper case each
// create the same class.
TEST_P(Dispatch, TypeStringCreatesClassWhateverTheCase) {
    const TDispatchCase& c = GetParam();
    std::string lower = c.TypeString, upper = c.TypeString;
    for (char& ch : lower)
        ch = static_cast<char>(tolower(ch));
    for (char& ch : upper)
        ch = static_cast<char>(toupper(ch));
    for (const std::string& type : {std::string(c.TypeString), lower, upper}) {
        std::unique_ptr<TNIFNode> object = CreateBlock(type);
        ASSERT_NE(object, nullptr) << type;
        EXPECT_STREQ(object->ClassName(), c.ClassName) << type;
    }
}

// NiSourceTexture has no class of its own and creates a TNiImage.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    testing::Values(TDispatchCase{"NiNode", "TNiNode"}, TDispatchCase{"NiLODNode", "TNiLODNode"},
                    TDispatchCase{"NiTriShape", "TNiTriShape"},
                    TDispatchCase{"NiZBufferProperty", "TNiZBufferProperty"},
                    TDispatchCase{"NiVertexColorProperty", "TNiVertexColorProperty"},
                    TDispatchCase{"NiTextureModeProperty", "TNiTextureModeProperty"},
                    TDispatchCase{"NiMaterialProperty", "TNiMaterialProperty"},
                    TDispatchCase{"NiTriShapeData", "TNiTriShapeData"},
                    TDispatchCase{"NiMultiTextureProperty", "TNiMultiTextureProperty"},
                    TDispatchCase{"NiTextureProperty", "TNiTextureProperty"},
                    TDispatchCase{"NiTexturingProperty", "TNiTexturingProperty"},
                    TDispatchCase{"NiImage", "TNiImage"},
                    TDispatchCase{"NiSourceTexture", "TNiImage"}));

// The table's order is checked entry by entry. Names close to a known one still fail: a trailing
// blank, a prefix, a class name, base names, and an embedded zero in a 7-character string.
// Comparison therefore uses the whole string, not a prefix.
TEST(Dispatch, TableOrderAndUnknownNames) {
    const std::vector<std::string> expected = {"NiNode",
                                               "NiLODNode",
                                               "NiTriShape",
                                               "NiZBufferProperty",
                                               "NiVertexColorProperty",
                                               "NiTextureModeProperty",
                                               "NiMaterialProperty",
                                               "NiTriShapeData",
                                               "NiMultiTextureProperty",
                                               "NiTextureProperty",
                                               "NiTexturingProperty",
                                               "NiImage",
                                               "NiSourceTexture"};
    ASSERT_EQ(BlockTypes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(BlockTypes[i].TypeName, expected[i]);
    for (const char* unknown : {"NiSwitchNode", "NiCamera", "NiNode ", "NiNod", "", "TNiNode",
                                "NiAVObject", "NiProperty"})
        EXPECT_EQ(CreateBlock(unknown), nullptr) << unknown;
    EXPECT_EQ(CreateBlock(std::string("NiNode\0", 7)), nullptr);
}

TEST(NIFFile, LowerCaseTypeStringIsLoggedAsRead) {
    // The type string is written in lower case, so dispatch must match it whatever its case.
    TNifWriter w(2);
    w.TypeString("ninode");
    TNifWriter body(2);
    const size_t start = body.Size();
    body.Node({.Name = "Scene"});
    // start is the size of a bare version-2 header. Skipping the 4 length bytes and the 6
    // characters of "NiNode" leaves only the node's body, which follows the lower-case type
    // string.
    w.Raw(body.Bytes().substr(start + 4 + 6)); // the body of a "NiNode" block
    TLoadResult loaded = Load(w.Bytes());
    // The log repeats the type string exactly as read, not the table's spelling.
    EXPECT_EQ(loaded.Log, (Lines{"ninode (0)", "  \"Scene\""}));
    ASSERT_NE(ItemAs<TNiNode>(loaded, 0), nullptr);
}

TEST(NIFFile, EndOfFileAndEmptyTypeStringsAreMarkers) {
    // "END OF FILE" and empty type strings are passed over without taking a number or writing a
    // log line. "two" is therefore numbered 2 and sits at index 2.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 2}});
    w.EndOfFile();
    w.Node({.Name = "one"});
    w.TypeString("END OF FILE");
    w.TypeString("");
    w.Raw(Hex("01 00 00 00 41 42 43 44")); // a type string of length 1: read as empty
    w.Node({.Name = "two"});
    w.EndOfFile();
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.Log, (Lines{"NiNode (0)", "  \"Scene\"", "NiNode (1)", "  \"one\"",
                                 "NiNode (2)", "  \"two\""}));
    ASSERT_EQ(loaded.File->Count(), 3);
    EXPECT_EQ(loaded.File->Items(2)->ID, 2);
    TNiNode* root = loaded.File->Root();
    // The root's second child link 2 finds "two" at index 2, so the markers did not shift the
    // numbering.
    EXPECT_EQ(root->Children(1), loaded.File->Items(2));
}

TEST(NIFFile, UnknownBlockIsNumberedLoggedAndScannedOver) {
    // An unknown block takes a number and a log line but is not stored. Items and numbers part
    // ways after it.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 4}});
    w.Node({.Name = "a1", .Properties = {2}});
    w.ZBufferProperty({.Name = "zb"});
    const size_t typeStart = w.Size();
    w.Unknown("NiCamera", std::string(40, '\x7f')); // block 3
    // The position right after the unknown block's type string: 4 length bytes plus the 8
    // characters of "NiCamera".
    const size_t afterType = typeStart + 4 + 8;
    w.Node({.Name = "four"}); // block 4, index 3
    TLoadResult loaded = Load(w.Bytes());
    // An unknown block logs its type line, then an "Unknown" line with that offset. The loader
    // then scans the 40 filler bytes to the next type string.
    EXPECT_EQ(loaded.Log,
              (Lines{"NiNode (0)", "  \"Scene\"", "NiNode (1)", "  \"a1\"", "NiZBufferProperty (2)",
                     "  \"zb\"", "NiCamera (3)",
                     "  Unknown NiNode type at offset (" + std::to_string(afterType) + ")",
                     "NiNode (4)", "  \"four\""}));
    // Only 4 of the 5 numbered blocks are stored; index 3 holds the block numbered 4.
    ASSERT_EQ(loaded.File->Count(), 4);
    TNIFNode* four = loaded.File->Items(3);
    EXPECT_EQ(four->ID, 4);
    EXPECT_EQ(loaded.File->FindObject(4), four); // linear fallback: index 4 does not exist
    // Index 3 holds ID 4, and no item carries 3, so link 3 finds nothing.
    EXPECT_EQ(loaded.File->FindObject(3), nullptr);
    TNiNode* root = loaded.File->Root();
    EXPECT_EQ(root->Children(1), four);
    // a1's property link 2 still meets index 2, which carries ID 2, because the skipped block came
    // later.
    EXPECT_EQ(ItemAs<TNiNode>(loaded, 1)->Properties(0), loaded.File->Items(2));
}

TEST(NIFFile, SwitchNodeTypeIsUnrecognised) {
    // This builds a file whose second block has a type string the table does not hold.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    const size_t start = w.Size();
    w.Node({.Name = "switch"});
    std::string bytes = w.Bytes();
    // The 10-byte "NiNode" type string (4 length bytes plus 6 characters) is swapped for a 16-byte
    // one of length 12. The node's body is left behind as unknown bytes.
    bytes.replace(start, 10, std::string("\x0c\0\0\0NiSwitchNode", 16));
    TNifWriter tail(2);
    const size_t headerEnd = tail.Size();
    tail.Node({.Name = "after"});
    // The tail writer's header is cut off, so only its block is appended.
    bytes += tail.Bytes().substr(headerEnd);
    TLoadResult loaded = Load(bytes);
    ASSERT_GE(loaded.Log.size(), 4u);
    EXPECT_EQ(loaded.Log[2], "NiSwitchNode (1)");
    // rfind with position 0 tests the line for this prefix; the offset itself is not checked here.
    EXPECT_EQ(loaded.Log[3].rfind("  Unknown NiNode type at offset (", 0), 0u);
    EXPECT_EQ(loaded.Log.back(), "  \"after\"");
    ASSERT_EQ(loaded.File->Count(), 2);
    EXPECT_EQ(loaded.File->Items(1)->ID, 2);
    // The link 1 meets index 1, which carries ID 2, and no item carries 1, so the child is null.
    EXPECT_EQ(loaded.File->Root()->Children(0), nullptr);
}

TEST(NIFFile, ScanStopsAtANameThatLooksLikeATypeString) {
    // An unknown body holding the string "NiFoo" (length 5): the scan stops there, the loader
    // reads it as the next type string, logs and scans again.
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    std::string body = Hex("AA BB");
    body += std::string("\x05\0\0\0NiFoo", 9);
    body += Hex("CC DD EE");
    w.Unknown("NiThing", body);
    w.Node({.Name = "next"});
    TLoadResult loaded = Load(w.Bytes());
    // Eight lines: two for "Scene", a type line and an Unknown line each for NiThing and NiFoo,
    // then two for "next". Both unknown blocks take numbers, so "next" is 3.
    ASSERT_EQ(loaded.Log.size(), 8u);
    EXPECT_EQ(loaded.Log[2], "NiThing (1)");
    EXPECT_EQ(loaded.Log[4], "NiFoo (2)");
    EXPECT_EQ(loaded.Log[6], "NiNode (3)");
    EXPECT_EQ(loaded.Log[7], "  \"next\"");
    EXPECT_EQ(loaded.File->Items(1)->ID, 3);
}

TEST(NIFFile, UnknownLastBlockScansToTheEndAndLinksAreResolved) {
    // The last block is unknown, so its scan finds no further type string and must run to the end
    // of the stream.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.Node({.Name = "child"});
    w.Unknown("NiCamera", Hex("01 02 03 04 05 06 07 08 09"));
    TLoadResult loaded = Load(w.Bytes());
    // The stream is left at its end, and the resolution passes still run afterwards.
    EXPECT_EQ(loaded.EndPosition, static_cast<int64_t>(w.Size()));
    EXPECT_EQ(loaded.File->Root()->Children(0), loaded.File->Items(1));
}

TEST(NIFFile, FirstBlockUnknownLeavesNoRoot) {
    // The unknown first block takes number 0 and is not stored, so the only item is numbered 1.
    TNifWriter w(2);
    w.Unknown("NiCamera", "xx");
    w.Node({.Name = "Scene"});
    TLoadResult loaded = Load(w.Bytes());
    ASSERT_EQ(loaded.File->Count(), 1);
    EXPECT_EQ(loaded.File->Items(0)->ID, 1);
    // Root gives null here, as it does when the first item's stored ID is not 0.
    EXPECT_EQ(loaded.File->Root(), nullptr);
}

TEST(NIFFile, FirstBlockThatIsNoNodeMakesRootFail) {
    // The first item carries ID 0 but is shape data, not a node.
    TNifWriter w(2);
    w.TriShapeData({.Vertices = {{1, 1, 1}}});
    w.Node({.Name = "Scene"});
    TLoadResult loaded = Load(w.Bytes());
    // Root then raises EInvalidCast instead of returning null, so it casts the first item with a
    // check.
    EXPECT_THROW(loaded.File->Root(), EInvalidCast);
    EXPECT_EQ(MessageOf([&] { loaded.File->Root(); }), "Invalid class typecast");
}

TEST(NIFFile, LODNodeCountsAsRoot) {
    // Root also accepts a TNiLODNode as the first item.
    TNifWriter w(2);
    w.LODNode({.Name = "lod"});
    TLoadResult loaded = Load(w.Bytes());
    ASSERT_NE(loaded.File->Root(), nullptr);
    EXPECT_STREQ(loaded.File->Root()->ClassName(), "TNiLODNode");
}

TEST(NIFFile, LinksThatFindNothingBecomeEmptyEntries) {
    TNifWriter w(2);
    // 0xFFFFFFFF and the out-of-range 99 and 50 find nothing. Property link 1 names the shape. The
    // shape's data link is −1.
    w.Node({.Name = "Scene", .Properties = {0xFFFFFFFF, 1, 99}, .Children = {0xFFFFFFFF, 1, 50}});
    w.TriShape({.Name = "mesh", .Data = -1});
    TLoadResult loaded = Load(w.Bytes());
    TNiNode* root = loaded.File->Root();
    ASSERT_EQ(root->ChildCount(), 3);
    // The resolved list keeps one entry per stored link, null where the link found nothing, so
    // ChildList.size() matches ChildCount().
    ASSERT_EQ(root->ChildList.size(), 3u);
    EXPECT_EQ(root->Children(0), nullptr);
    EXPECT_EQ(root->Children(1), loaded.File->Items(1));
    EXPECT_EQ(root->Children(2), nullptr);
    ASSERT_EQ(root->PropertyCount(), 3);
    EXPECT_EQ(root->Properties(0), nullptr);
    EXPECT_EQ(root->Properties(1), loaded.File->Items(1)); // the passes check no class
    EXPECT_EQ(root->Properties(2), nullptr);
    EXPECT_EQ(ItemAs<TNiTriShape>(loaded, 1)->Data, nullptr);
}

TEST(NIFFile, DataLinkOfAnyClass) {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    // A shape's data link may name a node; any class is stored in Data.
    w.TriShape({.Name = "mesh", .Data = 0});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(ItemAs<TNiTriShape>(loaded, 1)->Data, loaded.File->Items(0));
}

TEST(NIFFile, ANodeMayBeItsOwnChild) {
    TNifWriter w(2);
    // A node can list itself twice as a child. The passes neither reject cycles nor drop
    // duplicates, and each entry resolves on its own.
    w.Node({.Name = "Scene", .Children = {0, 0}});
    TLoadResult loaded = Load(w.Bytes());
    TNiNode* root = loaded.File->Root();
    EXPECT_EQ(root->Children(0), root);
    EXPECT_EQ(root->Children(1), root);
}

struct TFindCase {
    // The node and list index where each ID is written; the list is built from version-1 nodes so
    // the IDs can differ from the positions.
    std::vector<int32_t> IDs; // stored IDs, in list order (version 1)
    // The ID looked up with FindObject.
    int32_t Link;
    // The index of the item FindObject should return.
    int ExpectedIndex; // -1: nothing
};

// Printed in ctest's output when a case fails.
inline void PrintTo(const TFindCase& c, std::ostream* os) {
    *os << "IDs " << testing::PrintToString(c.IDs) << ", link " << c.Link;
}

// Each TFindCase becomes its own test, printed with its IDs and link when it fails.
class FindObject : public testing::TestWithParam<TFindCase> {};

// FindObject first looks at Items(link) and returns it if that item carries the link. Otherwise it
// returns the first item in list order that carries it, and null if none does.
TEST_P(FindObject, IndexFirstThenFirstInListOrder) {
    const TFindCase& c = GetParam();
    TNifWriter w(1);
    for (int32_t id : c.IDs)
        w.Node({.ID = id, .Name = "n" + std::to_string(id)});
    TLoadResult loaded = Load(w.Bytes());
    TNIFNode* found = loaded.File->FindObject(c.Link);
    if (c.ExpectedIndex < 0)
        EXPECT_EQ(found, nullptr);
    else
        EXPECT_EQ(found, loaded.File->Items(c.ExpectedIndex));
}

// {5, 1, 1} with link 1: index 1 carries 1, so index 1. {0, 1} with link 2: there is no index 2
// and no ID 2, so null. An empty list finds nothing even for link 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindObject,
    testing::Values(TFindCase{{0, 1, 2}, 1, 1}, TFindCase{{5, 1, 1}, 1, 1},
                    TFindCase{{1, 7, 1}, 1, 0},    // index 1 holds 7: first in list order
                    TFindCase{{3, 3, 3, 3}, 3, 3}, // index 3 carries 3
                    TFindCase{{4, 4, 4}, 4, 0},    // beyond the list: first in order
                    TFindCase{{0, 1}, 2, -1}, TFindCase{{0, 1}, -1, -1},
                    TFindCase{{0, -1}, -1, 1}, // a negative ID is found if carried
                    TFindCase{{}, 0, -1}));

TEST(NIFFile, ResolvedLinksAreWhatFindObjectFinds) {
    // Version 1: stored IDs out of step with the list, duplicates, a negative one.
    const std::vector<int32_t> ids = {5, 1, 1, 7, 3, 3, -1, 9, 9, 2};
    // The links run from −2 to 12, stored as uint32, so Children(i) holds link i − 2. −1 and −2
    // travel as 0xFFFFFFFF and 0xFFFFFFFE and are cast back for FindObject.
    std::vector<uint32_t> links;
    for (int32_t link = -2; link <= 12; ++link)
        links.push_back(static_cast<uint32_t>(link));
    TNifWriter w(1);
    w.Node({.ID = 0, .Name = "Scene", .Children = links});
    // Each shape's data link equals its own stored ID, so shapes with duplicate IDs test the
    // lookup too.
    for (int32_t id : ids)
        w.TriShape({.ID = id, .Name = "s" + std::to_string(id), .Data = id});
    TLoadResult loaded = Load(w.Bytes());
    TNiNode* root = loaded.File->Root();
    ASSERT_EQ(root->ChildCount(), static_cast<int32_t>(links.size()));
    for (size_t i = 0; i < links.size(); ++i)
        EXPECT_EQ(root->Children(static_cast<int32_t>(i)),
                  loaded.File->FindObject(static_cast<int32_t>(links[i])))
            << "link " << static_cast<int32_t>(links[i]);
    // Index 0 is the root, not a shape. The shape at index 3 (ID 1) has data link 1; index 1
    // carries 5, so the link resolves to the shape at index 2, not to itself.
    for (int32_t i = 1; i < loaded.File->Count(); ++i) {
        auto* shape = ItemAs<TNiTriShape>(loaded, i);
        EXPECT_EQ(shape->Data, loaded.File->FindObject(shape->DataID));
    }
    // Link 1: index 1 holds ID 5, so the first object with ID 1 (index 2). Link 9: index 9
    // carries 9 (not the earlier index 8). Link -1: index 7. Link 4: nothing.
    EXPECT_EQ(root->Children(3), loaded.File->Items(2));
    EXPECT_EQ(root->Children(11), loaded.File->Items(9));
    EXPECT_EQ(root->Children(1), loaded.File->Items(7));
    EXPECT_EQ(root->Children(6), nullptr);
}

TEST(NIFFile, DuplicateIDsResolveToTheIndexMatch) {
    // Two items carry ID 2, at indices 1 and 2.
    TNifWriter w(1);
    w.Node({.ID = 0, .Name = "Scene", .Children = {2, 1}});
    w.Node({.ID = 2, .Name = "first2"});
    w.Node({.ID = 2, .Name = "second2"});
    w.Node({.ID = 1, .Name = "one"});
    TLoadResult loaded = Load(w.Bytes());
    TNiNode* root = loaded.File->Root();
    EXPECT_EQ(root->Children(0), loaded.File->Items(2)); // index 2 carries ID 2
    // Link 1 meets index 1, which carries 2, so the search in list order finds "one" at index 3.
    EXPECT_EQ(root->Children(1), loaded.File->Items(3));
}

TEST(NIFFile, ItemsOutOfRange) {
    // With a single block only index 0 is valid. Items checks both ends of the range and puts the
    // index in EListError's message, negative values included.
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_THROW(loaded.File->Items(1), EListError);
    EXPECT_EQ(MessageOf([&] { loaded.File->Items(1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf([&] { loaded.File->Items(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(loaded.File->Items(0)->ID, 0);
}

TEST(NIFFile, HeaderWithVersionAtTheEndReadsNoBodies) {
    // Code 0xCE: 8 header bytes, then type strings only (known blocks read no body).
    TNifWriter w(0, "NIF Version ");
    w.Node({});
    w.TriShapeData({});
    w.Unknown("NiFoo");
    w.Node({});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.File->Version, 0xCE);
    // The Unknown offset is w.Size() − 10 because only the last node's 10-byte type string follows
    // NiFoo's type string. The scan stops at it at once.
    EXPECT_EQ(loaded.Log,
              (Lines{"NiNode (0)", "NiTriShapeData (1)", "NiFoo (2)",
                     "  Unknown NiNode type at offset (" + std::to_string(w.Size() - 10) + ")",
                     "NiNode (3)"}));
    ASSERT_EQ(loaded.File->Count(), 3);
    // Each item records the file's version code.
    EXPECT_EQ(loaded.File->Items(0)->Version, 0xCE);
    EXPECT_TRUE(ItemAs<TNiNode>(loaded, 0)->Name.empty());
    // NiFoo took number 2 without being stored, so the last node is numbered 3 at index 2.
    EXPECT_EQ(loaded.File->Items(2)->ID, 3);
}

TEST(NIFFile, HeaderWithoutVersion) {
    // With no "Version " in the header line, the code is 0, and that 0 is handed on to each item.
    TNifWriter w(0, "Gamebryo File Format");
    w.Node({});
    TLoadResult loaded = Load(w.Bytes());
    EXPECT_EQ(loaded.File->Version, 0);
    ASSERT_EQ(loaded.File->Count(), 1);
    EXPECT_EQ(loaded.File->Items(0)->Version, 0);
}

TEST(NIFFile, LogLinesHoldTheBytesAsRead) {
    // Names and file names hold embedded zeros, and the log keeps them byte for byte.
    TNifWriter w(2);
    w.Node({.Name = std::string("Sc\0ne", 5)});
    w.Image({.FileName = std::string("a\0b.dds", 7)});
    w.Image({.FileName = ""});
    w.Image({.FileName = "tex.dds", .SourceTexture = true});
    w.MaterialProperty({.Name = ""});
    TLoadResult loaded = Load(w.Bytes());
    // An image logs its file name after "  ->". It writes no such line for an empty name.
    // NiSourceTexture is logged under its own type string though it creates a TNiImage. An
    // empty-named material property writes no name line.
    EXPECT_EQ(loaded.Log, (Lines{"NiNode (0)", std::string("  \"Sc\0ne\"", 9), "NiImage (1)",
                                 std::string("  ->a\0b.dds", 11), "NiImage (2)",
                                 "NiSourceTexture (3)", "  ->tex.dds", "NiMaterialProperty (4)"}));
}

// Each load writes to the sink it was given and to no other: not to an earlier load's, not to
// another file's, and nowhere when it was given none.
TEST(NIFFile, EachLoadLogsToItsOwnSink) {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    Lines first;
    Lines second;
    const TLogHandler toFirst = [&first](const std::string& line) { first.push_back(line); };
    const TLogHandler toSecond = [&second](const std::string& line) { second.push_back(line); };
    TNIFFile file;
    TNIFFile other;
    // Only this load writes to first.
    file.LoadFromStream(*NifMemoryStream(w.Bytes()), toFirst);
    // Without a handler the load logs nowhere, and it does not reuse the handler of the earlier
    // load.
    file.LoadFromStream(*NifMemoryStream(w.Bytes()));
    other.LoadFromStream(*NifMemoryStream(w.Bytes()), toSecond);
    // An empty TLogHandler is treated like no handler.
    other.LoadFromStream(*NifMemoryStream(w.Bytes()), {});
    // Each file was loaded twice and a load appends, so each holds two copies of the one node.
    EXPECT_EQ(file.Count(), 2);
    EXPECT_EQ(other.Count(), 2);
    const Lines once = {"NiNode (0)", "  \"Scene\""};
    EXPECT_EQ(first, once);
    EXPECT_EQ(second, once);
}

TEST(NIFFile, ClearAndSecondLoadAppend) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.Node({.Name = "child"});
    TNIFFile file;
    auto first = NifMemoryStream(w.Bytes());
    // A second load into the same file appends to what the first one stored, instead of replacing
    // it.
    file.LoadFromStream(*first);
    auto second = NifMemoryStream(w.Bytes());
    file.LoadFromStream(*second);
    ASSERT_EQ(file.Count(), 4);
    // Block numbering starts again with each load, so the second load's node carries ID 0 at index
    // 2.
    EXPECT_EQ(file.Items(2)->ID, 0); // numbering starts again
    // Root still takes the first item, the node from the first load.
    EXPECT_EQ(file.Root(), file.Items(0));
    EXPECT_EQ(file.Root()->Children(0), file.Items(1));
    // Clear drops all items, after which Root finds nothing.
    file.Clear();
    EXPECT_EQ(file.Count(), 0);
    EXPECT_EQ(file.Root(), nullptr);
}

TEST(NIFFile, ReadsFromTheStreamsCurrentPosition) {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    // Four junk bytes come before the header.
    auto stream = NifMemoryStream("junk" + w.Bytes());
    // The loader starts at the stream's current position, so the header is found behind the junk.
    stream->SetPosition(4);
    TNIFFile file;
    file.LoadFromStream(*stream);
    ASSERT_EQ(file.Count(), 1);
    EXPECT_EQ(static_cast<TNiNode*>(file.Items(0))->Name, "Scene");
}

TEST(NIFFile, LoadsFromAFileStream) {
    // Both layouts are loaded from a real file. Version 1 gives the image stored ID 2; in version
    // 2 the unknown block takes number 1, so the image is also numbered 2. Link 2 therefore
    // resolves in both, via the search in list order, since index 2 does not exist.
    for (int layout : {1, 2}) { // header lines, links, an unknown block's scan, on a file
        TNifWriter w(layout);
        w.Node({.ID = 0, .Name = "Scene", .Children = {2}});
        w.Unknown("NiCamera", std::string(5000, '\x40'));
        w.Image({.ID = 2, .FileName = "wall.dds"});
        // mkstemp replaces the X characters to create a unique file and returns its descriptor.
        char path[] = "/tmp/niftestXXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, w.Bytes().data(), w.Size()), static_cast<ssize_t>(w.Size()));
        close(fd);
        {
            // The inner scope closes the stream before unlink removes the file.
            TFileStream stream(path);
            TNIFFile file;
            file.LoadFromStream(stream);
            ASSERT_EQ(file.Count(), 2) << layout;
            EXPECT_EQ(static_cast<TNiImage*>(file.Items(1))->FileName, "wall.dds");
            EXPECT_EQ(file.Root()->Children(0), file.Items(1));
            // The 5000-byte scan and the image's body leave the stream exactly at the file's end.
            EXPECT_EQ(stream.Position(), static_cast<int64_t>(w.Size()));
        }
        unlink(path);
    }
}

// ---- The scan on its own

struct TScanCase {
    // Used as the generated test name.
    const char* Name;
    // The stream content, scanned from position 0.
    std::string Bytes;
    int64_t Expected; // position after the scan
};

class SkipUnknownBlock : public testing::TestWithParam<TScanCase> {};

// The scan looks for a possible type string: a length byte from 3 to 32, three zero bytes, then
// 'N' and 'i' in that letter case. It leaves the position on the length byte, or at the end when
// it finds none.
TEST_P(SkipUnknownBlock, StopsOnTheLengthByteOrAtTheEnd) {
    const TScanCase& c = GetParam();
    auto stream = NifMemoryStream(c.Bytes);
    TNIFFile::SkipUnknownBlock(*stream);
    EXPECT_EQ(stream->Position(), c.Expected);
}

// 3 and 32 are accepted and 2 and 33 are not. "06 00 00 4E 69" has only two zeros and runs to the
// end at 5. In "06 00 07 00 00 00 4E 69" the 07 starts a fresh candidate at position 2. In
// "StateFiveThenOther" the second 4E breaks the first candidate and the scan finds the one at 6.
// 0xFD is out of range, so "NoneFound" ends at 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkipUnknownBlock,
    testing::Values(TScanCase{"TypeString", Hex("AA BB 06 00 00 00 4E 69 4E 6F"), 2},
                    TScanCase{"AtTheStart", Hex("06 00 00 00 4E 69"), 0},
                    TScanCase{"LengthThree", Hex("03 00 00 00 4E 69"), 0},
                    TScanCase{"LengthThirtyTwo", Hex("20 00 00 00 4E 69"), 0},
                    TScanCase{"LengthTwoIsNoStart", Hex("02 00 00 00 4E 69"), 6},
                    TScanCase{"LengthThirtyThreeIsNoStart", Hex("21 00 00 00 4E 69"), 6},
                    TScanCase{"LowerCaseNIsNoStart", Hex("06 00 00 00 6E 69"), 6},
                    TScanCase{"UpperCaseIIsNoStart", Hex("06 00 00 00 4E 49"), 6},
                    TScanCase{"ZeroInStateFour", Hex("05 00 00 00 00 69 77"), 0},
                    TScanCase{"TooFewZeros", Hex("06 00 00 4E 69"), 5},
                    TScanCase{"LengthByteRestartsState", Hex("06 00 07 00 00 00 4E 69"), 2},
                    TScanCase{"StateFiveThenOther", Hex("06 00 00 00 4E 4E 06 00 00 00 4E 69"), 6},
                    TScanCase{"NoneFound", Hex("FF FE FD 00 00 00 4E"), 7},
                    TScanCase{"Empty", "", 0},
                    TScanCase{"FarInside", std::string(10000, '\x40') + Hex("09 00 00 00 4E 69"),
                              10000}),
    [](const testing::TestParamInfo<TScanCase>& info) { return info.param.Name; });

TEST(SkipUnknownBlock, StartsAtTheCurrentPosition) {
    // A valid candidate sits at 0 and another at 8.
    auto stream = NifMemoryStream(Hex("06 00 00 00 4E 69 00 00 08 00 00 00 4E 69"));
    // Starting at 1 skips the candidate at 0, so the scan must not look back before the current
    // position.
    stream->SetPosition(1);
    TNIFFile::SkipUnknownBlock(*stream);
    EXPECT_EQ(stream->Position(), 8);
}

// ---- Errors other than a damaged count end the load

struct TReadErrorCase {
    // Used in the failure message to tell the cases apart.
    const char* Name;
    // Throws the error the stream raises once it reaches its failing offset.
    void (*Raise)();
    // The message the load is expected to report.
    const char* Message;
};

TEST(NIFFile, AllocationFailureInATypeStringEndsTheLoad) {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    // The stream fails on reading the second block's type string.
    const int64_t second = static_cast<int64_t>(w.Size());
    w.Node({.Name = "never"});
    // EOutOfMemory here ends the load instead of being counted as a damaged count. The first block
    // is kept, and DamagedBlocks stays 0.
    TFailingStream stream(w.Bytes(), second, [] { throw EOutOfMemory(); });
    TLoadResult loaded = LoadStreamAllowingError(stream);
    EXPECT_TRUE(ErrorIs<EOutOfMemory>(loaded));
    EXPECT_FALSE(ErrorIs<ECountPastEnd>(loaded));
    // The log ends after the first block; the failed read writes nothing.
    EXPECT_EQ(loaded.Log, (Lines{"NiNode (0)", "  \"Scene\""}));
    EXPECT_EQ(loaded.File->Blocks.size(), 1u);
    EXPECT_EQ(loaded.File->DamagedBlocks, 0);
}

TEST(NIFFile, ErrorInABodyEndsTheLoadUnresolved) {
    // Each case raises a different error at the same point inside the second block's body.
    const TReadErrorCase cases[] = {
        {"ReadError", [] { throw EReadError(); }, "Stream read error"},
        {"AllocationFailure", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
        // A stream's buffer that cannot grow: the same message as a damaged count, but no
        // damage of the block.
        {"BufferAllocationFailure", [] { throw EOutOfMemory(); }, "Out of memory"},
    };
    for (const TReadErrorCase& c : cases) {
        TNifWriter w(2);
        w.Node({.Name = "Scene", .Properties = {1}, .Children = {1}});
        const int64_t second = static_cast<int64_t>(w.Size());
        // The failing block itself has a child link 0 that is never resolved.
        w.Node({.Name = "bad", .Children = {0}});
        w.Node({.Name = "never"});
        // Right behind the second block's name part: the body has begun.
        TFailingStream stream(w.Bytes(), second + 10 + 15, c.Raise);
        TLoadResult loaded = LoadStreamAllowingError(stream);
        EXPECT_EQ(loaded.ErrorMessage, c.Message) << c.Name;
        // The failing block gets its type line but no name line, although its name part was
        // already read.
        EXPECT_EQ(loaded.Log, (Lines{"NiNode (0)", "  \"Scene\"", "NiNode (1)"})) << c.Name;
        ASSERT_EQ(loaded.File->Count(), 2) << c.Name; // the failing object is owned too
        EXPECT_EQ(loaded.File->Blocks.size(), 2u) << c.Name;
        EXPECT_EQ(loaded.File->DamagedBlocks, 0) << c.Name;
        TNiNode* root = loaded.File->Root();
        // The stored link counts survive, but the resolved lists stay empty. Children(0) and
        // Properties(0) are therefore out of range and raise EListError.
        EXPECT_EQ(root->ChildCount(), 1);
        EXPECT_TRUE(root->ChildList.empty()); // no pass ran
        EXPECT_EQ(root->PropertyCount(), 1);
        EXPECT_TRUE(root->PropertyList.empty());
        EXPECT_THROW(root->Children(0), EListError);
        EXPECT_THROW(root->Properties(0), EListError);
    }
}

TEST(NIFFile, ErrorLeavesShapeDataUnresolved) {
    // The shape is read in full, and the failure comes at the next block.
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    w.TriShape({.Name = "mesh", .Data = 0});
    const int64_t third = static_cast<int64_t>(w.Size());
    w.Node({.Name = "never"});
    TFailingStream stream(w.Bytes(), third, [] { throw EReadError(); });
    TLoadResult loaded = LoadStreamAllowingError(stream);
    EXPECT_TRUE(ErrorIs<EReadError>(loaded));
    // The shape was read completely, but its data link stays null because the resolution passes
    // run only after a load that ends without error.
    EXPECT_EQ(ItemAs<TNiTriShape>(loaded, 1)->Data, nullptr);
}
