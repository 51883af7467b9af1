// The texture report on a model naming thousands of missing files beside thousands of others:
// asking the lookup for each name on its own listed the folder anew every time, 300 million
// names compared for this model.
#include "DdsWriter.h"
#include "NifWriter.h"
#include "Stream.h"
#include "TextureReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(FuzzRegression, TextureReportListsTheFolderOnce) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "nifview-texture-report";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < 5000; ++i)
        std::ofstream(folder / ("other" + std::to_string(i) + ".dds"));
    WriteBytesToFile((folder / "wood.dds").string(), BuildSolidDds({}, TDdsColor{}));

    TNifWriter w(2);
    for (int i = 0; i < 30000; ++i)
        w.Image({.FileName = "missing" + std::to_string(i) + ".tga"});
    w.Image({.FileName = "WOOD.TGA"});
    TMemoryStream stream;
    stream.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Size()));
    stream.SetPosition(0);
    TNIFFile model;
    model.LoadFromStream(stream);

    const std::vector<TTextureResult> results = ReportTextures(model, folder.string() + "/");
    ASSERT_EQ(results.size(), 30001u);
    EXPECT_EQ(results[0].Path, std::nullopt);
    EXPECT_EQ(results.back().Path, folder.string() + "/wood.dds");
    EXPECT_TRUE(results.back().Loaded);
    fs::remove_all(folder);
}
