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

// Each well-formed sequence is kept and every other byte becomes its Latin-1 character, one
// sequence at a time: a bad byte does not change how the sequences around it are read.
TEST(Utf8Text, DisplayKeepsEachWellFormedSequenceAndTakesOtherBytesAsLatin1) {
    using namespace std::string_literals;
    const struct {
        std::string Bytes, Text;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\0b"s, "a\0b"s},                                   // zero bytes are kept
        {"\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9"},                 // "\u00e9\u00e9": UTF-8 then Latin-1
        {"\xE9\xC3\xA9", "\xC3\xA9\xC3\xA9"},                 // Latin-1 then UTF-8
        {"h\xE4us \xE2\x82\xAC", "h\xC3\xA4us \xE2\x82\xAC"}, // the euro sign stays whole
        {"\xF0\x9F\x98\x80\xFF", "\xF0\x9F\x98\x80\xC3\xBF"}, // four bytes, then a bad one
        {"\xC0\x80", "\xC3\x80\xC2\x80"},                     // an overlong zero
        {"\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF"},         // an overlong '/'
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},         // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"}, // past U+10FFFF
        {"ab\xC3", "ab\xC3\x83"},                                 // cut short at the end
        {"\xE2\x82", "\xC3\xA2\xC2\x82"},                         // cut short
        {"\xF0\x9F\x98", "\xC3\xB0\xC2\x9F\xC2\x98"},             // cut short
        {"\xE2\x28\xA1", "\xC3\xA2(\xC2\xA1"},                    // a bad continuation byte
        {"\xA9\xC3\xA9", "\xC2\xA9\xC3\xA9"},                     // a continuation cannot lead
    };
    for (const auto& c : cases) {
        const std::string text = DisplayUtf8(c.Bytes);
        EXPECT_EQ(text, c.Text) << testing::PrintToString(c.Bytes);
        EXPECT_TRUE(IsUtf8(text)) << testing::PrintToString(c.Bytes);
    }
}
