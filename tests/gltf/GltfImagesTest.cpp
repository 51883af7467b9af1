// The export's texture path: DDS read a row of blocks at a time, scaled down past the export's
// edge, and PNG written a row at a time; read back with stb.
#include "GltfImages.h"
#include "DDSImage.h"
#include "DdsWriter.h"
#include "Exceptions.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct TDecoded {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;
    const uint8_t* At(int x, int y) const { return &Rgba[(size_t(y) * Width + x) * 4]; }
};

TDecoded DecodePng(const std::vector<uint8_t>& png) {
    TDecoded image;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &image.Width, &image.Height,
                              &channels, 4),
        stbi_image_free);
    if (data)
        image.Rgba.assign(data.get(), data.get() + size_t(image.Width) * image.Height * 4);
    return image;
}

TExportedImage Export(const std::vector<uint8_t>& dds) {
    TMemoryStream stream;
    stream.WriteBuffer(dds.data(), static_cast<int64_t>(dds.size()));
    stream.SetPosition(0);
    return ExportDdsImage(stream);
}

std::string MessageOf(const std::vector<uint8_t>& dds) {
    try {
        Export(dds);
    } catch (const Exception& error) {
        return error.Message;
    }
    return "";
}

// Columns of blocks in turn red and blue.
std::vector<uint8_t> Stripes(TDdsFormat format, uint32_t width, uint32_t height) {
    TDdsDescription d;
    d.Format = format;
    d.Width = width;
    d.Height = height;
    // DXT1 would make a low alpha its transparent black; the others keep it, to be made opaque.
    const uint8_t alpha = format == TDdsFormat::DXT1 ? 255 : 10;
    std::vector<TDdsColor> colors;
    for (uint32_t by = 0; by < DdsBlocksAcross(height); ++by)
        for (uint32_t bx = 0; bx < DdsBlocksAcross(width); ++bx)
            colors.push_back(bx % 2 == 0 ? TDdsColor{255, 0, 0, alpha}
                                         : TDdsColor{0, 0, 255, alpha});
    return BuildDds(d, colors);
}

} // namespace

TEST(GltfImages, SmallImagesAreWrittenTexelForTexelAndOpaque) {
    for (const TDdsFormat format : {TDdsFormat::DXT1, TDdsFormat::DXT3, TDdsFormat::DXT5}) {
        const TExportedImage image = Export(Stripes(format, 16, 8));
        EXPECT_EQ(image.Width, 16u);
        EXPECT_EQ(image.Height, 8u);
        const TDecoded png = DecodePng(image.Png);
        ASSERT_EQ(png.Width, 16);
        ASSERT_EQ(png.Height, 8);
        for (const auto& [x, y, r, b] : std::vector<std::array<int, 4>>{
                 {0, 0, 255, 0}, {3, 7, 255, 0}, {4, 0, 0, 255}, {15, 7, 0, 255}}) {
            EXPECT_EQ(png.At(x, y)[0], r) << x << "," << y;
            EXPECT_EQ(png.At(x, y)[2], b) << x << "," << y;
            EXPECT_EQ(png.At(x, y)[3], 255) << "every texel opaque";
        }
    }
}

// Past the export's edge the image is halved until it fits, each pixel standing for its box of
// texels; the boxes keep to the blocks, so the columns stay red and blue.
TEST(GltfImages, ImagesPastTheEdgeAreHalvedUntilTheyFitAndAveraged) {
    const uint32_t width = MaxExportedImageEdge * 2 + 24; // needs a quarter: 2054 wide
    const TExportedImage image = Export(Stripes(TDdsFormat::DXT1, width, 12));
    EXPECT_EQ(image.SourceWidth, width);
    EXPECT_EQ(image.Width, (width + 3) / 4);
    EXPECT_EQ(image.Height, 3u);
    const TDecoded png = DecodePng(image.Png);
    ASSERT_EQ(png.Width, static_cast<int>(image.Width));
    EXPECT_EQ(png.At(0, 0)[0], 255);
    EXPECT_EQ(png.At(1, 0)[2], 255);
    EXPECT_EQ(png.At(0, 2)[0], 255);
}

TEST(GltfImages, HalvingAveragesTheBox) {
    const uint32_t width = MaxExportedImageEdge + 8; // halved once: boxes 2 x 2
    const TExportedImage image = Export(Stripes(TDdsFormat::DXT1, width, 4));
    EXPECT_EQ(image.Width, width / 2);
    const TDecoded png = DecodePng(image.Png);
    ASSERT_EQ(png.Width, static_cast<int>(width / 2));
    EXPECT_EQ(png.At(0, 0)[0], 255);
    EXPECT_EQ(png.At(2, 1)[2], 255);
    EXPECT_EQ(png.At(2, 1)[0], 0);
}

TEST(GltfImages, FaultsAreRaisedNotWritten) {
    TDdsDescription empty;
    empty.Width = empty.Height = 0;
    TDdsDescription huge;
    huge.Width = huge.Height = 16384 * 2;
    TDdsDescription partial;
    partial.Width = 6;
    partial.Height = 3;
    std::vector<uint8_t> cut = Stripes(TDdsFormat::DXT5, 64, 64);
    cut.resize(cut.size() - 1);
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Message;
    } cases[] = {
        {"ZeroByZero", BuildSolidDds(empty, {}), "Cannot encode a 0x0 image as PNG"},
        {"PastTheReadersEdge", BuildDdsHeader(huge),
         "Texture too large: 32768x32768, at most 16384 a side"},
        {"PartialBlocks", BuildSolidDds(partial, {}), "Pixels fall short of 6x3"},
        {"Cut", cut, "Stream read error"},
        {"ShorterThanAHeader", std::vector<uint8_t>(100, 'x'), "No pixels loaded"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf(c.Bytes), c.Message) << c.Name;
}
