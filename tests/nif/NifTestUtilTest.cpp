// The helpers that every NIF test relies on.
#include "NifTestUtil.h"

TEST(NifTestUtil, HexTurnsPairsIntoBytes) {
    EXPECT_EQ(Hex(""), "");
    EXPECT_EQ(Hex("01 00 4e 69 FF"), std::string("\x01\x00\x4e\x69\xff", 5));
    EXPECT_EQ(Hex("0a0D"), std::string("\x0a\x0d", 2));
}

TEST(NifTestUtil, LogCaptureCollectsAndUnsets) {
    {
        TLogCapture capture;
        ASSERT_TRUE(LogHandler);
        LogHandler("one");
        LogHandler(std::string("t\0o", 3));
        EXPECT_EQ(capture.Lines, (std::vector<std::string>{"one", std::string("t\0o", 3)}));
    }
    EXPECT_FALSE(LogHandler);
}

TEST(NifTestUtil, LoadAllowingErrorKeepsTheError) {
    TNifWriter w(2);
    w.Node({.Name = "ab", .ChildCount = 0x7fffffff});
    TLoadResult loaded = LoadAllowingError(w.Bytes());
    EXPECT_TRUE(ErrorIs<EOutOfMemory>(loaded));
    EXPECT_FALSE(ErrorIs<EInvalidCast>(loaded));
    EXPECT_EQ(loaded.ErrorMessage, "Out of memory");
    EXPECT_EQ(loaded.File->Count(), 1);
}

TEST(NifTestUtil, MessageOf) {
    EXPECT_EQ(MessageOf([] { throw Exception("x 1"); }), "x 1");
    EXPECT_EQ(MessageOf([] {}), "");
}
