// The helpers that every NIF test relies on.
#include "NifTestUtil.h"

TEST(NifTestUtil, HexTurnsPairsIntoBytes) {
    EXPECT_EQ(Hex(""), "");
    EXPECT_EQ(Hex("01 00 4e 69 FF"), std::string("\x01\x00\x4e\x69\xff", 5));
    EXPECT_EQ(Hex("0a0D"), std::string("\x0a\x0d", 2));
}

// The stream raises EReadError at the second node's offset. The first node is therefore kept
// (count 1), and the exception and its message are stored. EndPosition equals that offset, since
// the failing read leaves the position there.
TEST(NifTestUtil, LoadAllowingErrorKeepsTheError) {
    TNifWriter w(2);
    w.Node({.Name = "ab"});
    const int64_t second = static_cast<int64_t>(w.Size());
    w.Node({.Name = "cd"});
    TFailingStream stream(w.Bytes(), second, [] { throw EReadError(); });
    TLoadResult loaded = LoadStreamAllowingError(stream);
    EXPECT_TRUE(ErrorIs<EReadError>(loaded));
    EXPECT_FALSE(ErrorIs<EInvalidCast>(loaded));
    EXPECT_EQ(loaded.ErrorMessage, "Stream read error");
    EXPECT_EQ(loaded.File->Count(), 1);
    EXPECT_EQ(loaded.EndPosition, second);
}

// From position 3, a three-byte read spans offset 4 but is still delivered whole. Only the read
// that begins at offset 4 raises.
TEST(NifTestUtil, FailingStreamRaisesOnlyFromItsOffset) {
    TFailingStream stream("abcdef", 4, [] { throw EReadError(); });
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 3), 3);
    EXPECT_EQ(stream.Read(buffer, 3), 3); // begins before the offset: delivered
    EXPECT_EQ(std::string(buffer, 3), "def");
    stream.SetPosition(4);
    EXPECT_THROW(stream.Read(buffer, 1), EReadError);
}

TEST(NifTestUtil, MessageOf) {
    EXPECT_EQ(MessageOf([] { throw Exception("x 1"); }), "x 1");
    EXPECT_EQ(MessageOf([] {}), "");
}

// In both layouts, SwitchHead writes a root named Scene whose only child is a collisionswitch
// node, and returns 2. That is the block the switch node links, so the next Node call fills it.
TEST(NifTestUtil, SwitchHeadLeadsToBlockTwo) {
    for (int layout : {1, 2}) {
        TNifWriter w(layout);
        EXPECT_EQ(w.SwitchHead(), 2);
        EXPECT_EQ(w.Node({.Name = "visible"}), 2);
        TLoadResult loaded = Load(w.Bytes());
        TNiNode* root = loaded.File->Root();
        ASSERT_NE(root, nullptr) << layout;
        EXPECT_EQ(root->Name, "Scene");
        auto* switchNode = dynamic_cast<TNiNode*>(root->FindChild("collisionswitch"));
        ASSERT_NE(switchNode, nullptr) << layout;
        EXPECT_EQ(switchNode->ChildList, std::vector<TNIFNode*>{loaded.File->Items(2)});
        EXPECT_EQ(root->ChildList, std::vector<TNIFNode*>{switchNode});
    }
}
