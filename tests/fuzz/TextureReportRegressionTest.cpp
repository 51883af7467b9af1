// The texture report on a model naming thousands of missing files beside thousands of others:
// asking the lookup for each name on its own listed the folder anew every time, 300 million
// names compared for this model.
#include "ManyMissingImages.h"
#include "TextureReport.h"

#include <gtest/gtest.h>

#include <string>

TEST(FuzzRegression, TextureReportListsTheFolderOnce) {
    const TManyMissingImages fixture(".tga");
    const TListingCounter counter;
    const std::vector<TTextureResult> results =
        ReportTextures(fixture.Model, fixture.Folder.Folder());
    // The root's index lists the folder once; every name after that is a look-up in it.
    EXPECT_EQ(counter.Listings, 1);
    ASSERT_EQ(results.size(), 30001u);
    EXPECT_EQ(results[0].Path, std::nullopt);
    EXPECT_EQ(results.back().Path, fixture.Folder.File("wood.dds"));
    EXPECT_TRUE(results.back().Loaded);
}
