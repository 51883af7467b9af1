// The MD5 that names a thumbnail cache entry, and the tEXt chunks that say what the entry shows.
#include "Md5.h"
#include "PngEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Md5, MatchesTheReferenceDigests) {
    // The reference suite, and lengths about the padding's block boundaries (55, 56, 64 bytes).
    const struct {
        std::string Input, Digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {"file:///home/jens/photos/me.png", "c6ee772d9e49320e97ec29a7eb5b1697"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(c.Input), c.Digest) << c.Input.size() << " bytes: " << c.Input;
}

// 3 by 2 pixels of 4 bytes make 24 values; i * 10 tops out at 230, so every byte is distinct and
// fits in uint8_t.
TRgbaImage Picture() {
    TRgbaImage image{3, 2, {}};
    for (uint8_t i = 0; i < 24; ++i)
        image.Pixels.push_back(static_cast<uint8_t>(i * 10));
    return image;
}

TEST(PngText, TextsComeBackBeforeTheImageData) {
    const std::vector<TPngText> texts = {
        {"Thumb::URI", "file:///a%20b.nif"}, {"Thumb::MTime", "1700000000"}, {"Software", ""}};
    // The loop below compares index by index, so the texts must come back in the order they were
    // written; the empty Software text checks that a keyword with nothing after it survives.
    const std::vector<uint8_t> bytes = EncodePng(Picture(), texts);
    const std::vector<TPngText> read = ReadPngTexts(bytes);
    ASSERT_EQ(read.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(read[i].Keyword, texts[i].Keyword);
        EXPECT_EQ(read[i].Text, texts[i].Text);
    }
    // The picture itself is what the plain encoder writes.
    const std::vector<uint8_t> plain = EncodePng(Picture());
    EXPECT_GT(bytes.size(), plain.size());
    // Every PNG ends with the same 12-byte IEND chunk (length, type, CRC), so equal last 12 bytes
    // show both files end alike.
    EXPECT_TRUE(std::equal(plain.end() - 12, plain.end(), bytes.end() - 12));
    EXPECT_TRUE(ReadPngTexts(plain).empty());
}

TEST(PngText, DamagedOrCutBytesGiveWhatIsSound) {
    const std::vector<uint8_t> bytes =
        EncodePng(Picture(), {{"Thumb::URI", "file:///x.nif"}, {"Thumb::MTime", "5"}});
    const size_t first = 33, second = first + 12 + 24; // the chunks after the header
    std::vector<uint8_t> flipped = bytes;
    // second + 10 skips the 4-byte length and 4-byte type and lands on the keyword's third byte.
    flipped[second + 10] ^= 1; // a byte of the second chunk's keyword: its CRC fails
    const struct {
        const char* What;
        std::vector<uint8_t> Bytes;
        size_t Texts;
    } cases[] = {
        {"not a PNG", std::vector<uint8_t>(bytes.begin() + 1, bytes.end()), 0},
        {"empty", {}, 0},
        {"cut in the first chunk", std::vector<uint8_t>(bytes.begin(), bytes.begin() + first + 20),
         0},
        {"cut in the second chunk", std::vector<uint8_t>(bytes.begin(), bytes.begin() + second + 5),
         1},
        {"second chunk damaged", flipped, 1},
    };
    // The counts show that the reader keeps the texts of the whole chunks before a cut or a bad
    // CRC, and gives none for bytes without the signature.
    for (const auto& c : cases)
        EXPECT_EQ(ReadPngTexts(c.Bytes).size(), c.Texts) << c.What;
}

} // namespace
