// Textures in the export: DXT pixels decoded where the viewer samples them, the image files the
// viewer's lookup finds, and images that cannot be had left out with a warning.
#include "GltfExportFixtures.h"

#include <gtest/gtest.h>

namespace {

// The image of the base colour texture of the named node's mesh; nullptr when it has none.
const tinygltf::Image* BaseColorImage(const tinygltf::Model& gltf, const std::string& node) {
    const int mesh = gltf.nodes.at(static_cast<size_t>(NodesNamed(gltf, node).at(0))).mesh;
    const int material = gltf.meshes.at(static_cast<size_t>(mesh)).primitives.at(0).material;
    const int texture = gltf.materials.at(static_cast<size_t>(material))
                            .pbrMetallicRoughness.baseColorTexture.index;
    if (texture < 0)
        return nullptr;
    return &gltf.images.at(
        static_cast<size_t>(gltf.textures.at(static_cast<size_t>(texture)).source));
}

std::array<int, 4> Texel(const tinygltf::Image& image, int x, int y) {
    const size_t at =
        (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) *
        static_cast<size_t>(image.component);
    return {image.image.at(at), image.image.at(at + 1), image.image.at(at + 2),
            image.image.at(at + 3)};
}

struct TFormatCase {
    const char* Name;
    TDdsFormat Format;
};

class GltfTextureFormats : public testing::TestWithParam<TFormatCase> {};

TEST_P(GltfTextureFormats, EveryBlockDecodesToTheColourWritten) {
    for (const char* output : {"out.glb", "out.gltf"}) {
        SCOPED_TRACE(output);
        TTempFolder folder;
        const TExported out = ExportFixture(folder, TexturedFixture(GetParam().Format), output);
        EXPECT_TRUE(out.Summary.Warnings.empty());
        EXPECT_EQ(out.Summary.Textures, 1);
        const tinygltf::Image* image = BaseColorImage(out.Gltf, "wall");
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, 8);
        ASSERT_EQ(image->height, 8);
        ASSERT_EQ(image->component, 4);
        // Blocks row after row from the file's first row, which is the top of the image and
        // where texture coordinate v = 0 samples, in GL as in glTF. Alpha is 255 throughout:
        // the viewer does not blend, and the material is opaque.
        const std::vector<TDdsColor> colors = ExactColors(GetParam().Format);
        for (int block = 0; block < 4; ++block) {
            const TDdsColor& c = colors[static_cast<size_t>(block)];
            for (const auto& [dx, dy] : {std::pair{0, 0}, {3, 3}, {1, 2}})
                EXPECT_EQ(Texel(*image, block % 2 * 4 + dx, block / 2 * 4 + dy),
                          (std::array<int, 4>{c.r, c.g, c.b, 255}))
                    << "block " << block;
        }
        EXPECT_EQ(out.Gltf.materials.at(0).alphaMode, "OPAQUE");
        // Sampled as the viewer samples: repeated, linear.
        const tinygltf::Sampler& sampler = out.Gltf.samplers.at(0);
        EXPECT_EQ(sampler.wrapS, TINYGLTF_TEXTURE_WRAP_REPEAT);
        EXPECT_EQ(sampler.wrapT, TINYGLTF_TEXTURE_WRAP_REPEAT);
        EXPECT_EQ(sampler.magFilter, TINYGLTF_TEXTURE_FILTER_LINEAR);
        // The coordinates stay as stored.
        const tinygltf::Primitive& primitive = out.Gltf.meshes.at(0).primitives.at(0);
        const auto uv = AccessorValues<TTexCoord2>(out.Gltf, primitive.attributes.at("TEXCOORD_0"));
        ASSERT_EQ(uv.size(), 3u);
        EXPECT_EQ(uv[0].u, 0.25f);
        EXPECT_EQ(uv[0].v, -1.5f);
        EXPECT_EQ(uv[2].v, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GltfTextureFormats,
                         testing::Values(TFormatCase{"DXT1", TDdsFormat::DXT1},
                                         TFormatCase{"DXT3", TDdsFormat::DXT3},
                                         TFormatCase{"DXT5", TDdsFormat::DXT5}),
                         [](const testing::TestParamInfo<TFormatCase>& info) {
                             return info.param.Name;
                         });

// Texels of alpha 0 keep their colour and become opaque, as the viewer draws them; the asset is
// clean for the validator.
TEST(GltfTextures, Dxt5AlphaZeroTexelsExportOpaque) {
    const std::vector<TDdsColor> blocks = {
        {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 255, 0}};
    for (const char* output : {"out.glb", "out.gltf"}) {
        SCOPED_TRACE(output);
        TTempFolder folder;
        const TExported out = ExportFixture(
            folder,
            TexturedFixture(TDdsFormat::DXT5, "wall.tga", Dds(TDdsFormat::DXT5, 8, 8, blocks)),
            output);
        const tinygltf::Image* image = BaseColorImage(out.Gltf, "wall");
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->component, 4);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                ASSERT_EQ(Texel(*image, x, y)[3], 255) << x << ", " << y;
        EXPECT_EQ(Texel(*image, 1, 1), (std::array<int, 4>{255, 0, 0, 255}));
        EXPECT_EQ(Texel(*image, 6, 6), (std::array<int, 4>{255, 255, 255, 255}));
        for (const tinygltf::Material& material : out.Gltf.materials)
            EXPECT_EQ(material.alphaMode, "OPAQUE");
        const std::optional<TValidation> validation = Validate(out.Path);
        if (!validation)
            GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
        EXPECT_EQ(validation->Errors, 0) << validation->Report;
    }
}

TEST(GltfTextures, ImageSmallerThanABlockKeepsItsSize) {
    TTempFolder folder;
    const TExported out =
        ExportFixture(folder, TexturedFixture(TDdsFormat::DXT5, "wall.dds",
                                              Dds(TDdsFormat::DXT5, 2, 1, {{132, 130, 66, 40}})));
    const tinygltf::Image* image = BaseColorImage(out.Gltf, "wall");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(Texel(*image, 1, 0), (std::array<int, 4>{132, 130, 66, 255}));
}

// The viewer's binding is never reset: a property's texture serves every shape drawn after it,
// below its object or not; an image block whose texture is missing binds the placeholder, which
// the export writes as no image; a shape drawn before the first binding shows what the previous
// paint left bound, the walk's last binding, or, when the walk binds nothing, the texture the
// load made last.
TExportFixture BindingFixture(bool withProperties) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1, 3, 5, 7}});
    const std::vector<TNifUV> uv = {{0, 0}, {1, 0}, {0, 1}};
    const auto shape = [&](const std::string& name, std::vector<uint32_t> properties) {
        w.TriShape({.Name = name,
                    .Properties = withProperties ? properties : std::vector<uint32_t>{},
                    .Data = w.BlockCount() + 1});
        w.TriShapeData({.Vertices = Triangle, .TexCoords = uv, .Indices = {0, 1, 2}});
    };
    shape("first", {});
    shape("own", {9});
    shape("later", {});
    shape("missing", {11});
    w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 10}}}); // block 9
    w.Image({.FileName = "red.dds"});
    w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 12}}});
    w.Image({.FileName = "gone.dds"});
    w.Image({.FileName = "blue.dds"}); // loaded last
    w.EndOfFile();
    return {w.Bytes(),
            {{"red.dds", Dds(TDdsFormat::DXT1, 4, 4, {{255, 0, 0, 255}})},
             {"blue.dds", Dds(TDdsFormat::DXT1, 4, 4, {{0, 0, 255, 255}})}}};
}

TEST(GltfTextures, ShapesDrawWithTheTextureTheViewerHasBound) {
    for (const bool withProperties : {true, false}) {
        SCOPED_TRACE(withProperties ? "bound by properties" : "no property binds");
        TTempFolder folder;
        const TExported out = ExportFixture(folder, BindingFixture(withProperties));
        // With the properties the walk ends on the missing texture, which the first shape
        // therefore shows too.
        const std::pair<const char*, const char*> expected[] = {
            {"first", withProperties ? nullptr : "blue.dds"},
            {"own", withProperties ? "red.dds" : "blue.dds"},
            {"later", withProperties ? "red.dds" : "blue.dds"},
            {"missing", withProperties ? nullptr : "blue.dds"}};
        for (const auto& [shape, name] : expected) {
            const tinygltf::Image* image = BaseColorImage(out.Gltf, shape);
            if (name == nullptr) {
                EXPECT_EQ(image, nullptr) << shape;
                continue;
            }
            ASSERT_NE(image, nullptr) << shape;
            EXPECT_EQ(image->name, name) << shape;
        }
        // Only the images drawn with reach the asset.
        EXPECT_EQ(out.Summary.Textures, 1);
        EXPECT_EQ(out.Summary.Warnings,
                  withProperties
                      ? std::vector<std::string>{"Image \"gone.dds\" (ID 12) left out: not found"}
                      : std::vector<std::string>{});
    }
}

TEST(GltfTextures, ShapeWithoutOwnTexturingPropertyTakesItsParentsAndOneImageServesBoth) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Properties = {6}, .Children = {1, 3}});
    w.TriShape({.Name = "inherits", .Data = 2});
    w.TriShapeData(
        {.Vertices = Triangle, .TexCoords = {{0, 0}, {1, 0}, {0, 1}}, .Indices = {0, 1, 2}});
    w.TriShape({.Name = "own", .Properties = {6}, .Data = 4});
    w.TriShapeData(
        {.Vertices = Triangle, .TexCoords = {{0, 0}, {1, 0}, {0, 1}}, .Indices = {0, 1, 2}});
    w.Image({.FileName = "wall.dds"});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 5}}});
    w.EndOfFile();
    TTempFolder folder;
    const TExported out = ExportFixture(
        folder, {w.Bytes(), {{"wall.dds", Dds(TDdsFormat::DXT1, 4, 4, {{255, 0, 0, 255}})}}});
    EXPECT_NE(BaseColorImage(out.Gltf, "inherits"), nullptr);
    EXPECT_EQ(BaseColorImage(out.Gltf, "inherits"), BaseColorImage(out.Gltf, "own"));
    EXPECT_EQ(out.Summary.Textures, 1);
    EXPECT_EQ(out.Gltf.materials.size(), 1u);
}

struct TMissingCase {
    const char* Name;
    std::string StoredName;
    std::vector<uint8_t> File; // written as wall.dds
    std::string Warning;       // with FOLDER for the folder's path
};

class GltfTexturesLeftOut : public testing::TestWithParam<TMissingCase> {};

TEST_P(GltfTexturesLeftOut, WarningNamesTheImageAndTheMeshIsStillWritten) {
    const TMissingCase& c = GetParam();
    TTempFolder folder;
    const TExported out =
        ExportFixture(folder, TexturedFixture(TDdsFormat::DXT1, c.StoredName, c.File));
    std::string warning = c.Warning;
    if (const size_t at = warning.find("FOLDER"); at != std::string::npos)
        warning.replace(at, 6, folder.Path);
    EXPECT_EQ(out.Summary.Warnings, std::vector<std::string>{warning});
    EXPECT_EQ(out.Summary.Textures, 0);
    EXPECT_EQ(out.Summary.Meshes, 1);
    EXPECT_EQ(BaseColorImage(out.Gltf, "wall"), nullptr);
    const tinygltf::Primitive& primitive = out.Gltf.meshes.at(0).primitives.at(0);
    EXPECT_EQ(primitive.attributes.count("TEXCOORD_0"), 1u);
    const std::optional<TValidation> validation = Validate(out.Path);
    if (!validation)
        GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
    EXPECT_EQ(validation->Errors, 0) << validation->Report;
}

std::vector<uint8_t> BadMagic() {
    TDdsDescription bad;
    bad.Magic = "XDS ";
    return BuildSolidDds(bad, {});
}

std::vector<uint8_t> UnknownFourCC() {
    TDdsDescription bad;
    bad.FourCC = "ATI2";
    return BuildSolidDds(bad, {});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfTexturesLeftOut,
    testing::Values(
        TMissingCase{"NotFound", "missing.dds", Dds(TDdsFormat::DXT1, 4, 4, {{}}),
                     "Image \"missing.dds\" (ID 3) left out: not found"},
        TMissingCase{"BadMagic", "wall.dds", BadMagic(),
                     "Image \"wall.dds\" (ID 3) left out: FOLDER/wall.dds: DDS header magic not "
                     "found"},
        TMissingCase{"UnknownFormat", "wall.dds", UnknownFourCC(),
                     "Image \"wall.dds\" (ID 3) left out: FOLDER/wall.dds: Currently unsupported "
                     "DDS pixel format"},
        TMissingCase{"NoPixels", "wall.dds", std::vector<uint8_t>(100, 'x'),
                     "Image \"wall.dds\" (ID 3) left out: FOLDER/wall.dds: No pixels loaded"},
        TMissingCase{"PartialBlocks", "wall.dds",
                     Dds(TDdsFormat::DXT1, 6, 3, {{255, 0, 0, 255}, {0, 0, 255, 255}}),
                     "Image \"wall.dds\" (ID 3) left out: FOLDER/wall.dds: Pixels fall short of "
                     "6x3"}),
    [](const testing::TestParamInfo<TMissingCase>& info) { return info.param.Name; });

TEST(GltfTextures, SlotNamingNoImageBlockIsLeftOutWithAWarning) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "wall", .Properties = {3}, .Data = 2});
    w.TriShapeData(
        {.Vertices = Triangle, .TexCoords = {{0, 0}, {1, 0}, {0, 1}}, .Indices = {0, 1, 2}});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 42}}});
    w.EndOfFile();
    TTempFolder folder;
    const TExported out = ExportFixture(folder, {w.Bytes()});
    EXPECT_EQ(out.Summary.Warnings,
              std::vector<std::string>{"Texture of \"wall\": no image block has ID 42"});
    EXPECT_EQ(out.Summary.Meshes, 1);
}

std::vector<uint8_t> SolidDxt1(uint32_t edge, const TDdsColor& color) {
    TDdsDescription description;
    description.Width = edge;
    description.Height = edge;
    return BuildSolidDds(description, color);
}

// A root over one shape per stored name, each with its own texturing property and image block,
// all drawing one data block.
TExportFixture
ImagePerShapeFixture(const std::vector<std::string>& storedNames,
                     std::vector<std::pair<std::string, std::vector<uint8_t>>> files) {
    TNifWriter w(2);
    TNifObject root{.Name = "Scene"};
    for (size_t i = 0; i < storedNames.size(); ++i)
        root.Children.push_back(static_cast<uint32_t>(2 + 3 * i));
    w.Node(root);
    w.TriShapeData(
        {.Vertices = Triangle, .TexCoords = {{0, 0}, {1, 0}, {0, 1}}, .Indices = {0, 1, 2}});
    for (size_t i = 0; i < storedNames.size(); ++i) {
        const auto shape = static_cast<uint32_t>(2 + 3 * i);
        w.TriShape({.Name = "s" + std::to_string(i), .Properties = {shape + 1}, .Data = 1});
        w.TexturingProperty(
            {.Slots = {TNifTextureSlot{.ImageID = static_cast<int32_t>(shape + 2)}}});
        w.Image({.FileName = storedNames[i]});
    }
    w.EndOfFile();
    return {w.Bytes(), std::move(files)};
}

// Image blocks by the thousand naming one file give one image: the file is read, decoded and
// written once, and the asset's size does not grow with the blocks.
TEST(GltfTextures, ImageBlocksNamingOneFileShareOneImage) {
    const std::vector<std::string> names(1000, "wall.tga");
    for (const char* output : {"out.glb", "out.gltf"}) {
        SCOPED_TRACE(output);
        TTempFolder folder;
        const TExported out = ExportFixture(
            folder, ImagePerShapeFixture(names, {{"wall.dds", SolidDxt1(256, {90, 60, 30, 255})}}),
            output);
        EXPECT_TRUE(out.Summary.Warnings.empty());
        EXPECT_EQ(out.Summary.Textures, 1);
        EXPECT_EQ(out.Gltf.images.size(), 1u);
        EXPECT_EQ(out.Gltf.materials.size(), 1u);
        EXPECT_EQ(out.Gltf.meshes.size(), 1u);
        EXPECT_LT(std::filesystem::file_size(out.Path), 400'000u);
        if (std::string(output) == "out.gltf") {
            EXPECT_TRUE(std::filesystem::exists(folder.File("out_0.png")));
            EXPECT_FALSE(std::filesystem::exists(folder.File("out_1.png")));
        }
        const std::optional<TValidation> validation = Validate(out.Path);
        if (!validation)
            GTEST_SKIP() << "node or the glTF validator is not installed: run scripts/setup.sh";
        EXPECT_EQ(validation->Errors, 0) << validation->Report;
    }
}

// Names that the lookup resolves to one file share its image; a file that cannot be had is tried
// once and each image block naming it gets its warning.
TEST(GltfTextures, ImagesAreKeptPerFileFound) {
    TTempFolder folder;
    const TExported out =
        ExportFixture(folder, ImagePerShapeFixture({"wall.tga", "WALL.DDS", "roof.tga", "gone.tga",
                                                    "bad.tga", "Bad.dds", "roof.tga"},
                                                   {{"wall.dds", SolidDxt1(4, {255, 0, 0, 255})},
                                                    {"roof.dds", SolidDxt1(8, {0, 0, 255, 255})},
                                                    {"bad.dds", std::vector<uint8_t>(100, 'x')}}));
    const std::string bad = ": " + folder.File("bad.dds") + ": No pixels loaded";
    EXPECT_EQ(out.Summary.Warnings,
              (std::vector<std::string>{"Image \"gone.tga\" (ID 13) left out: not found",
                                        "Image \"bad.tga\" (ID 16) left out" + bad,
                                        "Image \"Bad.dds\" (ID 19) left out" + bad}));
    EXPECT_EQ(out.Summary.Textures, 2);
    ASSERT_EQ(out.Gltf.images.size(), 2u);
    EXPECT_EQ(out.Gltf.images[0].name, "wall.tga");
    EXPECT_EQ(out.Gltf.images[1].name, "roof.tga");
    EXPECT_EQ(BaseColorImage(out.Gltf, "s1"), &out.Gltf.images[0]);
    EXPECT_EQ(BaseColorImage(out.Gltf, "s6"), &out.Gltf.images[1]);
    // A shape whose image cannot be had gets no image, never the one bound before it.
    for (const char* shape : {"s3", "s4", "s5"})
        EXPECT_EQ(BaseColorImage(out.Gltf, shape), nullptr) << shape;
}

} // namespace
