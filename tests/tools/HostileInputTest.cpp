// Hostile textures and damaged meshes through the real programs: the sizes a DDS header may claim,
// the largest texture the export takes, a texture of no pixels, and a triangle whose index runs
// past its vertices, on which every program must agree.
#include "ClaimedTexture.h"
#include "DdsWriter.h"
#include "GltfTestUtil.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "PngPixels.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "TexturedSquare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The model and its texture in one archive, as a game ships them: the entry the model names.
std::string ArchiveWith(const std::string& model, const std::string& texture) {
    TMpkWriter writer;
    writer.AddEntry("model.nif", model);
    writer.AddEntry("Orange.dds", texture);
    return writer.Bytes();
}

class NifThumbClaimedTextureSize : public testing::TestWithParam<TClaimedSize> {};

// The picture shows the square: textured where GL took the texture, with the missing-texture
// checker where it was left out with a warning that names it; never a crash.
TEST_P(NifThumbClaimedTextureSize, DrawsTheModelAndSaysWhatWasLeftOut) {
    const TClaimedSize size = GetParam();
    const TTempFolder folder;
    const std::string archive =
        folder.Write("model.npk", ArchiveWith(TexturedSquareModel(),
                                              Text(ClaimedTexture(size.Width, size.Height))));
    const TProgramRun run = RunProgram({NIFTHUMB_PATH, archive, folder.File("out.png")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TPngPixels picture = ReadPngPixels(folder.File("out.png"));
    ASSERT_EQ(picture.Width, 256);
    const uint32_t middle = picture.At(128, 128);
    EXPECT_NE(middle, picture.At(0, 0)) << "the square is drawn";
    if (size.Width > 16384 || size.Height > 16384) {
        // Left out, so missing: the placeholder's black or magenta squares.
        EXPECT_TRUE(IsPlaceholderColour(int(middle >> 16 & 0xFF), int(middle >> 8 & 0xFF),
                                        int(middle & 0xFF)))
            << std::hex << middle;
        EXPECT_NE(run.Err.find("Orange.dds: Texture too large: " + std::to_string(size.Width) +
                               "x" + std::to_string(size.Height) +
                               ", at most 16384 a side: left out"),
                  std::string::npos)
            << run.Err;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, NifThumbClaimedTextureSize, testing::ValuesIn(PowersOfTwo()),
                         ClaimedSizeName);

// The size that crashed the software driver, with every pixel its header claims: 64 MiB of
// blocks in an archive of a few dozen kilobytes.
TEST(NifThumbHostileTexture, WholeTextureOfAHeaderPastTheLimitIsLeftOut) {
    const TTempFolder folder;
    TDdsDescription d;
    d.Width = 33554432;
    d.Height = 4;
    std::vector<uint8_t> dds = BuildDdsHeader(d);
    dds.resize(dds.size() + size_t{d.Width} / 4 * 8);
    const std::string archive =
        folder.Write("model.npk", ArchiveWith(TexturedSquareModel(), Text(dds)));
    EXPECT_LT(std::filesystem::file_size(archive), 200'000u);
    const TProgramRun run = RunProgram({NIFTHUMB_PATH, archive, folder.File("out.png")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find("Texture too large: 33554432x4"), std::string::npos) << run.Err;
    // The entry is inflated whole (64 MiB) but never copied into a texture, and GL never sees it.
    EXPECT_LT(run.PeakKiB, 256 * 1024);
}

// The largest texture the reader takes is written at the export's edge, in bounded memory.
TEST(Nif2GltfHostileTexture, LargestTextureIsScaledDownInBoundedMemory) {
    const TTempFolder folder;
    TDdsDescription d;
    d.Width = d.Height = 16384;
    const std::string archive =
        folder.Write("model.npk", ArchiveWith(TexturedSquareModel(),
                                              Text(BuildSolidDds(d, {255, 128, 0, 255}))));
    const std::string output = folder.File("out.glb");
    const TProgramRun run = RunProgram({NIF2GLTF_PATH, archive, output});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find("nif2gltf: warning: Image \"Orange.tga\": 16384x16384 written as "
                           "4096x4096"),
              std::string::npos)
        << run.Err;
    EXPECT_LT(run.PeakKiB, 300 * 1024);
    const tinygltf::Model gltf = LoadGltf(output);
    ASSERT_EQ(gltf.images.size(), 1u);
    EXPECT_EQ(gltf.images[0].width, 4096);
    EXPECT_EQ(gltf.images[0].height, 4096);
    RecordProperty("PeakKiB", std::to_string(run.PeakKiB));
}

TEST(Nif2GltfHostileTexture, TextureOfNoPixelsIsLeftOutAndTheExportSucceeds) {
    const TTempFolder folder;
    TDdsDescription d;
    d.Width = d.Height = 0;
    const std::string archive =
        folder.Write("model.npk", ArchiveWith(TexturedSquareModel(), Text(BuildSolidDds(d, {}))));
    const std::string output = folder.File("out.glb");
    const TProgramRun run = RunProgram({NIF2GLTF_PATH, archive, output});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find("Cannot encode a 0x0 image as PNG"), std::string::npos) << run.Err;
    const tinygltf::Model gltf = LoadGltf(output);
    EXPECT_TRUE(gltf.images.empty());
    EXPECT_EQ(gltf.meshes.size(), 1u);
}

// The square's second triangle names vertex 9 of 4.
std::string BadTriangleModel() {
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.TriShape({.Name = "visible", .Data = 3});
    writer.TriShapeData(
        {.Vertices = {{-500, 500, 0}, {500, 500, 0}, {500, 1500, 0}, {-500, 1500, 0}},
         .Indices = {0, 1, 2, 0, 2, 9}});
    writer.EndOfFile();
    return writer.Bytes();
}

// One verdict in every program: the model is partial, the triangle is skipped, the rest is
// drawn or written, and each says why in the same words.
TEST(BadMeshVerdict, EveryProgramSkipsTheTriangleAndSaysSo) {
    const TTempFolder folder;
    std::filesystem::create_directory(folder.File("models"));
    const std::string model = folder.Write("models/bad.nif", BadTriangleModel());
    const std::string reason = "1 triangle skipped: an index past its mesh's vertices";

    const TProgramRun check = RunProgram({NIFDUMP_PATH, "--check", model});
    EXPECT_EQ(check.Status, 0) << check.Err;
    EXPECT_EQ(check.Out.substr(0, check.Out.find('\n')), model + ": partial: " + reason);

    const TProgramRun thumb = RunProgram({NIFTHUMB_PATH, model, folder.File("bad.png")});
    EXPECT_EQ(thumb.Status, 0) << thumb.Err;
    EXPECT_EQ(thumb.Err, "nifthumb: warning: " + model + ": " + reason + "\n");
    const TPngPixels picture = ReadPngPixels(folder.File("bad.png"));
    ASSERT_EQ(picture.Width, 256);
    EXPECT_NE(picture.At(128, 128), picture.At(0, 0)) << "the good triangle is drawn";

    const TProgramRun thumbs =
        RunProgram({NIFTHUMB_PATH, folder.File("models"), folder.File("thumbs")});
    EXPECT_NE(thumbs.Out.find(model + ": partial: " + reason), std::string::npos) << thumbs.Out;

    const TProgramRun gltf = RunProgram({NIF2GLTF_PATH, model, folder.File("bad.glb")});
    EXPECT_EQ(gltf.Status, 0) << gltf.Err;
    EXPECT_NE(gltf.Err.find("Mesh of \"visible\" (ID 3): " + reason), std::string::npos)
        << gltf.Err;
    const tinygltf::Model asset = LoadGltf(folder.File("bad.glb"));
    ASSERT_EQ(asset.meshes.size(), 1u);
    const int indices = asset.meshes[0].primitives.at(0).indices;
    EXPECT_EQ(asset.accessors.at(static_cast<size_t>(indices)).count, 3u);

    const TProgramRun gltfs =
        RunProgram({NIF2GLTF_PATH, folder.File("models"), folder.File("assets")});
    EXPECT_NE(gltfs.Out.find(model + ": partial: " + reason), std::string::npos) << gltfs.Out;
}

} // namespace
