// The texture report: one result per image block, what the lookup found and why a found file was
// not loaded, without the load command's stop at the first bad file.
#include "TextureReport.h"

#include "DdsWriter.h"
#include "NifWriter.h"
#include "Stream.h"
#include "TempFolder.h"
#include "TextureLookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TNIFFile> ModelWithImages(const std::vector<std::string>& names) {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    for (const std::string& name : names)
        w.Image({.FileName = name});
    auto model = std::make_unique<TNIFFile>();
    TMemoryStream stream;
    stream.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Size()));
    stream.SetPosition(0);
    model->LoadFromStream(stream);
    return model;
}

// A 4 x 4 DXT1 file, changed by change.
template <typename F> std::string Dds(F&& change) {
    TDdsDescription description;
    change(description);
    const std::vector<uint8_t> bytes = BuildSolidDds(description, {});
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(TextureReport, EveryImageWithWhatWasFoundAndRead) {
    TTempFolder folder("nifview-report");
    folder.Write("wood.dds", Dds([](TDdsDescription& d) {
                     d.Format = TDdsFormat::DXT3;
                     d.Width = 8;
                 }));
    folder.Write("bad.dds", Dds([](TDdsDescription& d) { d.Magic = "XDS "; }));
    folder.Write("short.dds", "DDS ");
    folder.Write("odd.dds", Dds([](TDdsDescription& d) { d.FourCC = "DXT2"; }));
    const auto model =
        ModelWithImages({"Wood.tga", "missing.dds", "bad.dds", "short.dds", "odd.dds", "WOOD.tga"});
    const std::vector<TTextureResult> results = ReportTextures(*model, folder.Folder());
    ASSERT_EQ(results.size(), 6u);
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].Image, model->Items(static_cast<int32_t>(i + 1))) << i;

    const TTextureResult& wood = results[0];
    EXPECT_EQ(wood.Path, folder.File("wood.dds"));
    EXPECT_TRUE(wood.Loaded);
    EXPECT_EQ(wood.Format, "DXT3");
    EXPECT_EQ(wood.Width, 8u);
    EXPECT_EQ(wood.Height, 4u);
    EXPECT_EQ(wood.Bytes, 32); // two 16-byte blocks
    EXPECT_EQ(wood.Problem, "");

    EXPECT_EQ(results[1].Path, std::nullopt);
    EXPECT_FALSE(results[1].Loaded);
    EXPECT_EQ(results[1].Problem, "");
    // A bad file does not end the report: the images after it are still read.
    EXPECT_EQ(results[2].Path, folder.File("bad.dds"));
    EXPECT_FALSE(results[2].Loaded);
    EXPECT_EQ(results[2].Problem, "DDS header magic not found");
    EXPECT_EQ(results[3].Problem, "No pixels loaded!  Bad format?");
    EXPECT_EQ(results[4].Problem, "Currently unsupported DDS pixel format");
    EXPECT_TRUE(results[5].Loaded); // another spelling finds the same file
    EXPECT_EQ(results[5].Path, folder.File("wood.dds"));
}

// The report asks the lookup only for names it may find; whatever it answers must be what the
// lookup answers, in a folder as typed, in one typed in other letter case and in missing ones.
TEST(TextureReport, FindsWhatTheLookupFinds) {
    TTempFolder folder("nifview-report");
    for (const char* entry : {"wood.dds", "WOOD.TGA", "tex.v2.dds", "Sub/Deep/grass.dds", "x.dds/",
                              ".dds", "plain", "plain.dds"})
        folder.Write(std::string("Textures/") + entry, "DDS ");
    const std::vector<std::string> names = {"wood.dds",
                                            "Wood.tga",
                                            "wood.tga",
                                            "wood",
                                            "tex.v2.bmp",
                                            "sub\\deep\\GRASS.tga",
                                            "SUB/Deep/grass",
                                            "Sub\\missing.dds",
                                            "nosuch\\wood.dds",
                                            "\\wood.dds",
                                            ".\\wood.dds",
                                            "..\\Textures\\wood.dds",
                                            "x.dds",
                                            "x.tga",
                                            "",
                                            "..",
                                            "plain",
                                            "PLAIN.bmp",
                                            "missing.dds",
                                            std::string("wood.dds\0x", 10)};
    const auto model = ModelWithImages(names); // names of length 1 would read out of step
    const std::string root = folder.Folder();
    for (const std::string& where :
         {root + "Textures/", root + "textures/", root + "Textures/Sub/../", root + "TEXTURES/sub/",
          root + "Textures/wood.dds/", root + "missing/", root + "missing/../Textures/",
          root + "Textures/nosuch/Deep/"}) {
        const std::vector<TTextureResult> results = ReportTextures(*model, where);
        ASSERT_EQ(results.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(results[i].Path, FindTextureFile(where, names[i]))
                << where << " " << names[i];
    }
}

TEST(TextureReport, FormatNames) {
    EXPECT_STREQ(DdsFormatName(0x83F1), "DXT1");
    EXPECT_STREQ(DdsFormatName(0x83F2), "DXT3");
    EXPECT_STREQ(DdsFormatName(0x83F3), "DXT5");
    EXPECT_STREQ(DdsFormatName(0), "?");
}
