/*
 * Checks the three ASCII-only text helpers (case-blind comparison, lower-casing and the high-bit
 * test) against cases where only the 26 letter pairs may match or change by case.
 */
#include "AsciiText.h"

#include <gtest/gtest.h>

#include <string>

TEST(AsciiText, SameTextPairsOnlyAsciiLetters) {
    using namespace std::string_literals;
    struct Case {
        std::string A, B;
        bool Same;
    };
    const Case cases[] = {
        {"NiNode", "NINODE", true},
        {"visible", "VISIBLE", true},
        {"End Of File", "eND oF fILE", true},
        {"", "", true},
        {"NiNode", "NiNod", false},
        {"NiNode", "NiNode ", false},
        // The neighbours of the letters differ by 0x20 too, but have no case.
        {"@", "`", false},
        {"[", "{", false},
        {"^", "~", false},
        {"0", "\x10", false},
        // Bytes above 0x7F stand for themselves: no Latin-1 or other pairing.
        {"\xC9", "\xE9", false},
        {"\xC9", "\xC9", true},
        {"a\0b"s, "A\0B"s, true},
        {"a\0b"s, "a\0c"s, false},
    };
    for (const Case& c : cases) {
        // Each pair is checked in both orders, so a comparison that folded the case of only one
        // side fails on the mixed-case rows.
        EXPECT_EQ(AsciiSameText(c.A, c.B), c.Same) << '"' << c.A << "\" vs \"" << c.B << '"';
        EXPECT_EQ(AsciiSameText(c.B, c.A), c.Same) << '"' << c.B << "\" vs \"" << c.A << '"';
    }
}

TEST(AsciiText, LowerCaseChangesOnlyUpperCaseLetters) {
    using namespace std::string_literals;
    EXPECT_EQ(AsciiLowerCase("WIND.DDS"), "wind.dds");
    EXPECT_EQ(AsciiLowerCase("AZaz@[`{"), "azaz@[`{");
    // The s suffix keeps the embedded zero byte, so the string runs on to 'Q'; a plain literal
    // would end at the zero.
    EXPECT_EQ(AsciiLowerCase("\xC9\xD0\0Q"s), "\xC9\xD0\0q"s);
    EXPECT_EQ(AsciiLowerCase(""), "");
}

TEST(AsciiText, IsAsciiWhileNoByteHasItsHighBitSet) {
    using namespace std::string_literals;
    EXPECT_TRUE(IsAscii(""));
    EXPECT_TRUE(IsAscii("NiNode (12)\t\x7F\0"s));
    EXPECT_FALSE(IsAscii("h\xC3\xA4us"));
    EXPECT_FALSE(IsAscii("\x80"));
}
