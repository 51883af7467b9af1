// Letter case is compared by the ASCII rule whatever the C locale: the viewer takes its locale
// from the environment, and under a Turkish one the C library pairs 'I' with a dotless i and 'i'
// with a dotted I, never with each other.
#include "NIFFile.h"
#include "NifWriter.h"
#include "SceneTree.h"
#include "Stream.h"
#include "TextureLookup.h"

#include "DdsWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>
#include <vector>

namespace {

class TurkishLocale : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr)
            << "the tr_TR.UTF-8 locale is missing: scripts/setup.sh generates it";
        // Without the Turkish rule in force these tests would prove nothing.
        ASSERT_NE(std::tolower('I'), 'i');
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string LengthPrefixed(const std::string& text) {
    return std::string{static_cast<char>(text.size()), 0, 0, 0} + text;
}

} // namespace

TEST_F(TurkishLocale, ModelIsReadAsUnderAnyOtherLocale) {
    const TTempFolder temp("asciicase");
    const std::string folder = temp.Folder();
    TDdsDescription dds;
    dds.Width = dds.Height = 4;
    WriteBytesToFile(folder + "wind.dds", BuildSolidDds(dds, {1, 2, 3, 255}));

    // Type strings, the marker, switch names and the texture name all in upper case.
    TNifWriter w(2);
    w.Node({.Name = "Town", .Children = {1}});
    w.Node({.Name = "COLLISIONSWITCH", .Children = {2}});
    EXPECT_EQ(w.TypeString("END OF FILE"), -1) << "the writer did not take it for the marker";
    w.Node({.Name = "VISIBLE", .Properties = {3}});
    w.Image({.FileName = "WIND.DDS", .SourceTexture = true});
    std::string bytes = ReplaceAll(w.Bytes(), LengthPrefixed("NiNode"), LengthPrefixed("NINODE"));
    bytes = ReplaceAll(bytes, LengthPrefixed("NiSourceTexture"), LengthPrefixed("NISOURCETEXTURE"));

    std::vector<std::string> log;
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TNIFFile model;
    model.LoadFromStream(stream, [&](const std::string& line) { log.push_back(line); });
    const std::vector<std::string> expectedLog = {
        "NINODE (0)", "  \"Town\"",    "NINODE (1)",          "  \"COLLISIONSWITCH\"",
        "NINODE (2)", "  \"VISIBLE\"", "NISOURCETEXTURE (3)", "  ->WIND.DDS"};
    EXPECT_EQ(log, expectedLog);
    ASSERT_EQ(model.Count(), 4);

    EXPECT_EQ(ChoosePreselection(model), model.Items(2));

    std::vector<std::string> textures;
    LoadTextureImages(
        model, folder, [&](const std::string& line) { textures.push_back(line); },
        [&](const TNiImage& image, const TDDSImage&) {
            textures.push_back("upload " + std::to_string(image.ID));
        });
    const std::vector<std::string> expectedTextures = {"Loading texture " + folder + "wind.dds",
                                                       "upload 3"};
    EXPECT_EQ(textures, expectedTextures);
}
