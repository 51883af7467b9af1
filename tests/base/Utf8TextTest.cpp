#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

// The edges of well-formedness: each form just inside and just outside its ranges.
TEST(Utf8Text, SequenceLengthsAtTheEdgesOfWellFormedness) {
    using namespace std::string_literals;
    struct Case {
        std::string Text;
        size_t Length; // of the sequence at 0
    };
    const Case cases[] = {
        {"A", 1},
        {"\0"s, 1},
        {"\x7F", 1},
        {"\x80", 0},             // a continuation byte cannot lead
        {"\xC1\xBF", 0},         // overlong two-byte form of U+007F
        {"\xC2\x80", 2},         // U+0080
        {"\xDF\xBF", 2},         // U+07FF
        {"\xC3", 0},             // cut short
        {"\xC3\x41", 0},         // no continuation
        {"\xE0\x9F\xBF", 0},     // overlong three-byte form
        {"\xE0\xA0\x80", 3},     // U+0800
        {"\xED\x9F\xBF", 3},     // U+D7FF
        {"\xED\xA0\x80", 0},     // U+D800, a surrogate
        {"\xEF\xBF\xBF", 3},     // U+FFFF
        {"\xEF\xBF\x41", 0},     // third byte no continuation
        {"\xF0\x8F\xBF\xBF", 0}, // overlong four-byte form
        {"\xF0\x90\x80\x80", 4}, // U+10000
        {"\xF4\x8F\xBF\xBF", 4}, // U+10FFFF
        {"\xF4\x90\x80\x80", 0}, // past U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8SequenceAt(c.Text, 0), c.Length) << testing::PrintToString(c.Text);
}

TEST(Utf8Text, WholeTextIsWellFormedOnlyWhenEveryByteIs) {
    EXPECT_TRUE(IsUtf8(""));
    EXPECT_TRUE(IsUtf8("plain h\xC3\xA4us \xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsUtf8("h\xE4us")); // Latin-1
    EXPECT_FALSE(IsUtf8("ends cut \xE2\x82"));
    // A sequence is read from where it starts: the tail of one is no lead.
    EXPECT_EQ(Utf8SequenceAt("\xC3\xA4", 1), 0u);
}
