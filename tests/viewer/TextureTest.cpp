// The texture manager with a real context: the list it keeps, the GL textures it creates and
// deletes, the binding, and textured quads on real pixels.
#include "RenderTestHost.h"

#include "CheckerQuad.h"
#include "DdsWriter.h"
#include "Exceptions.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace {

const TDdsColor Orange{255, 128, 0, 255};
const TDdsColor Sky{0, 128, 255, 255};

gl::GLuint BoundTexture() {
    gl::GLint name = 0;
    gl::GetIntegerv(gl::GL_TEXTURE_BINDING_2D, &name);
    return static_cast<gl::GLuint>(name);
}

class TextureTest : public testing::Test {
  protected:
    void SetUp() override {
        Host = std::make_unique<TRenderHost>();
        if (!Host->Ready)
            GTEST_SKIP() << "no exposed GL view on this display";
        ASSERT_TRUE(Host->View->MakeCurrent());
        WriteDds("orange.dds", Orange);
        WriteDds("sky.dds", Sky);
    }
    void TearDown() override { Host.reset(); }

    void WriteDds(const std::string& name, TDdsColor color, uint32_t width = 8,
                  uint32_t height = 8) {
        TDdsDescription description;
        description.Width = width;
        description.Height = height;
        WriteBytesToFile(Folder + name, BuildSolidDds(description, color));
    }
    void Load(const TNIFFile& model) { Host->Textures.LoadTextures(model, Folder); }
    const std::vector<TTextureEntry>& List() const { return Host->Textures.TextureList(); }
    // The frame's pixel at the test quad's centre (400, 1400, 0), seen from the home camera.
    QColor QuadCentre(const TNIFNode* selected, bool texturing) {
        Host->Texturing = texturing;
        Host->Selected = selected;
        const QImage image = Host->Frame();
        const TScreenPoint centre = ProjectFromHome(400, 1400, 0);
        return image.pixelColor(int(centre.X), int(centre.Y));
    }

    TTempFolder Dir{"nifview-texture"};
    std::string Folder = Dir.Folder();
    std::unique_ptr<TRenderHost> Host;
};

// A model of image blocks only, one per file name.
std::unique_ptr<TNIFFile> ImagesModel(const std::vector<std::string>& files) {
    TNifWriter w(2);
    w.Node({.Name = "Scene"});
    for (const std::string& file : files)
        w.Image({.FileName = file});
    w.EndOfFile();
    return ReadModel(w);
}

TEST_F(TextureTest, OneCompressedTexturePerImageWhoseFileLoads) {
    WriteDds("short.dds", Orange);
    std::filesystem::resize_file(Dir.File("short.dds"), 100);
    auto model = ImagesModel({"orange.dds", "missing.dds", "short.dds", "sky"});
    Load(*model);
    ASSERT_EQ(List().size(), 2u);
    EXPECT_EQ(List()[0].ImageID, 1);
    EXPECT_EQ(List()[1].ImageID, 4);
    EXPECT_NE(List()[0].TextureName, 0u);
    EXPECT_NE(List()[1].TextureName, List()[0].TextureName);
    EXPECT_EQ(Host->Log, (std::vector<std::string>{"Loading texture " + Folder + "orange.dds",
                                                   "Loading texture " + Folder + "short.dds",
                                                   "  No pixels loaded!  Bad format?",
                                                   "Loading texture " + Folder + "sky.dds"}));
    // The texture created last stays bound; its one level holds the DXT1 blocks as they are.
    EXPECT_EQ(BoundTexture(), List()[1].TextureName);
    gl::GLint format = 0, width = 0, height = 0, compressed = 0, size = 0;
    gl::GetTexLevelParameteriv(gl::GL_TEXTURE_2D, 0, gl::GL_TEXTURE_INTERNAL_FORMAT, &format);
    gl::GetTexLevelParameteriv(gl::GL_TEXTURE_2D, 0, gl::GL_TEXTURE_WIDTH, &width);
    gl::GetTexLevelParameteriv(gl::GL_TEXTURE_2D, 0, gl::GL_TEXTURE_HEIGHT, &height);
    gl::GetTexLevelParameteriv(gl::GL_TEXTURE_2D, 0, gl::GL_TEXTURE_COMPRESSED, &compressed);
    gl::GetTexLevelParameteriv(gl::GL_TEXTURE_2D, 0, gl::GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    EXPECT_EQ(format, static_cast<gl::GLint>(gl::GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(compressed, 1);
    EXPECT_EQ(size, 32);
    const std::pair<gl::GLenum, gl::GLenum> parameters[] = {
        {gl::GL_TEXTURE_MIN_FILTER, gl::GL_LINEAR_MIPMAP_LINEAR},
        {gl::GL_TEXTURE_MAG_FILTER, gl::GL_LINEAR},
        {gl::GL_TEXTURE_WRAP_S, gl::GL_REPEAT},
        {gl::GL_TEXTURE_WRAP_T, gl::GL_REPEAT}};
    for (const auto& [name, expected] : parameters) {
        gl::GLint value = 0;
        gl::GetTexParameteriv(gl::GL_TEXTURE_2D, name, &value);
        EXPECT_EQ(value, static_cast<gl::GLint>(expected)) << name;
    }
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
}

TEST_F(TextureTest, ReloadDeletesThePreviousTextures) {
    auto first = ImagesModel({"orange.dds", "sky.dds"});
    Load(*first);
    ASSERT_EQ(List().size(), 2u);
    const std::vector<TTextureEntry> old = List();
    for (const TTextureEntry& entry : old)
        EXPECT_TRUE(gl::IsTexture(entry.TextureName));
    auto empty = ImagesModel({});
    Load(*empty);
    EXPECT_TRUE(List().empty());
    for (const TTextureEntry& entry : old)
        EXPECT_FALSE(gl::IsTexture(entry.TextureName)) << entry.TextureName;
    // FreeTextures runs any number of times.
    Load(*first);
    const gl::GLuint name = List().at(0).TextureName;
    Host->Textures.FreeTextures();
    Host->Textures.FreeTextures();
    EXPECT_TRUE(List().empty());
    EXPECT_FALSE(gl::IsTexture(name));
}

TEST_F(TextureTest, TwoImagesNamingOneFileGetTwoTextures) {
    auto model = ImagesModel({"orange.dds", "ORANGE.DDS"});
    Load(*model);
    ASSERT_EQ(List().size(), 2u);
    EXPECT_EQ(List()[0].ImageID, 1);
    EXPECT_EQ(List()[1].ImageID, 2);
    EXPECT_NE(List()[0].TextureName, List()[1].TextureName);
    EXPECT_TRUE(gl::IsTexture(List()[0].TextureName));
    EXPECT_TRUE(gl::IsTexture(List()[1].TextureName));
}

TEST_F(TextureTest, BindTextureTakesTheFirstEntryAndKeepsTheBindingForUnknownIDs) {
    // Layout 1 stores the IDs, so two image blocks can carry the same one.
    TNifWriter w(1);
    w.Node({.Name = "Scene"});
    w.Image({.ID = 40, .FileName = "orange.dds"});
    w.Image({.ID = 50, .FileName = "sky.dds"});
    w.Image({.ID = 40, .FileName = "sky.dds"});
    w.EndOfFile();
    auto model = ReadModel(w);
    Load(*model);
    ASSERT_EQ(List().size(), 3u);
    Host->Textures.BindTexture(50);
    EXPECT_EQ(BoundTexture(), List()[1].TextureName);
    Host->Textures.BindTexture(40);
    EXPECT_EQ(BoundTexture(), List()[0].TextureName);
    Host->Textures.BindTexture(999);
    EXPECT_EQ(BoundTexture(), List()[0].TextureName);
    Host->Textures.FreeTextures();
    Host->Textures.BindTexture(40);
    EXPECT_EQ(BoundTexture(), 0u);
}

TEST_F(TextureTest, WithoutCompressedUploadsNothingIsUploadedAndTheLogSaysSoOnce) {
    auto model = ImagesModel({"orange.dds", "sky.dds"});
    Load(*model);
    const gl::GLuint previous = List().at(0).TextureName;
    Host->Log.clear();
    ASSERT_FALSE(gl::LoadOpenGL13([](const char*) -> void* { return nullptr; }));
    ASSERT_FALSE(gl::HasCompressedTexImage2D());
    Load(*model);
    gl::LoadOpenGL13();
    ASSERT_TRUE(gl::HasCompressedTexImage2D());
    EXPECT_TRUE(List().empty());
    EXPECT_FALSE(gl::IsTexture(previous));
    EXPECT_EQ(Host->Log, (std::vector<std::string>{
                             "Loading texture " + Folder + "orange.dds",
                             "  glCompressedTexImage2D not available: textures not uploaded",
                             "Loading texture " + Folder + "sky.dds"}));
    // The next load, with the entry point back, says nothing of it.
    Host->Log.clear();
    Load(*model);
    EXPECT_EQ(List().size(), 2u);
    EXPECT_EQ(Host->Log.size(), 2u);
}

TEST_F(TextureTest, WorksWithoutALog) {
    WriteDds("odd.dds", Orange, 6, 4);
    auto model = ImagesModel({"orange.dds", "odd.dds"});
    TTextureManager quiet(nullptr);
    EXPECT_NO_THROW(quiet.LoadTextures(*model, Folder));
    EXPECT_EQ(quiet.TextureList().size(), 2u);
    quiet.FreeTextures();
}

TEST_F(TextureTest, GLErrorOfAnUploadIsLogged) {
    // 6 x 4: the loader reads one block where GL expects two, and GL says no.
    WriteDds("odd.dds", Orange, 6, 4);
    auto model = ImagesModel({"odd.dds", "orange.dds"});
    Load(*model);
    EXPECT_EQ(Host->Log, (std::vector<std::string>{"Loading texture " + Folder + "odd.dds",
                                                   gl::ErrorString(gl::GL_INVALID_VALUE),
                                                   "Loading texture " + Folder + "orange.dds"}));
    EXPECT_EQ(List().size(), 2u);
}

TEST_F(TextureTest, DDSErrorEndsTheLoadAndKeepsEarlierTextures) {
    WriteBytesToFile(Folder + "bad.dds", std::vector<uint8_t>(200, 'x'));
    auto model = ImagesModel({"orange.dds", "bad.dds", "sky.dds"});
    try {
        Load(*model);
        FAIL() << "no DDS error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, "DDS header magic not found");
    }
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List()[0].ImageID, 1);
    EXPECT_TRUE(gl::IsTexture(List()[0].TextureName));
}

// Block 0 a node with the node properties, holding the shape (block 1) with the shape
// properties; block 2 the quad's data; then the given property and image blocks from block 3.
struct TTexturedScene {
    std::vector<uint32_t> NodeProperties;
    std::vector<uint32_t> ShapeProperties;
};

std::unique_ptr<TNIFFile> TexturedModel(const TTexturedScene& scene) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Properties = scene.NodeProperties, .Children = {1}});
    w.TriShape({.Name = "quad", .Properties = scene.ShapeProperties, .Data = 2});
    w.TriShapeData(QuadData({.X = 400, .Y = 1400, .TexCoords = true}));
    TNifTexturingProperty orange, sky, empty;
    orange.Slots[0] = TNifTextureSlot{.ImageID = 7};
    sky.Slots[0] = TNifTextureSlot{.ImageID = 8};
    empty.Slots[1] = TNifTextureSlot{.SlotByte = 2};
    TNifTexturingProperty slotOneOnly;
    slotOneOnly.Slots[1] = TNifTextureSlot{.ImageID = 8};
    w.TexturingProperty(orange);         // 3
    w.TexturingProperty(sky);            // 4
    w.TexturingProperty(empty);          // 5
    w.MaterialProperty({});              // 6
    w.Image({.FileName = "orange.dds"}); // 7
    w.Image({.FileName = "sky.dds"});    // 8
    w.TexturingProperty(slotOneOnly);    // 9: slot 0 absent, so it names image 0
    w.EndOfFile();
    return ReadModel(w);
}

struct TTexturedCase {
    const char* Name;
    TTexturedScene Scene;
    bool Texturing;
    TDdsColor Expected;
};

class TexturedQuad : public TextureTest, public testing::WithParamInterface<TTexturedCase> {};

TEST_P(TexturedQuad, ShowsTheTextureTheLastQualifyingPropertyBinds) {
    const TTexturedCase& c = GetParam();
    auto model = TexturedModel(c.Scene);
    Load(*model);
    ASSERT_EQ(List().size(), 2u);
    // Bound last by the load: sky. Each case binds before it draws or keeps that.
    const QColor pixel = QuadCentre(model->Items(0), c.Texturing);
    EXPECT_TRUE(Near(pixel, c.Expected.r, c.Expected.g, c.Expected.b))
        << pixel.red() << "," << pixel.green() << "," << pixel.blue();
}

const TDdsColor White{255, 255, 255, 255};

INSTANTIATE_TEST_SUITE_P(
    Properties, TexturedQuad,
    testing::Values(TTexturedCase{"ShapeProperty", {{}, {3}}, true, Orange},
                    TTexturedCase{"TexturingOff", {{}, {3}}, false, White},
                    TTexturedCase{"LastQualifyingWins", {{}, {3, 4}}, true, Sky},
                    TTexturedCase{
                        "EmptyAndOtherPropertiesPassedOver", {{}, {3, 5, 6}}, true, Orange},
                    TTexturedCase{"NodePropertyServesItsShapes", {{3}, {}}, true, Orange},
                    TTexturedCase{"ShapeOverridesNode", {{4}, {3}}, true, Orange},
                    TTexturedCase{"UnknownImageKeepsTheBinding", {{}, {3, 9}}, true, Orange}),
    [](const testing::TestParamInfo<TTexturedCase>& info) { return std::string(info.param.Name); });

// A shape drawn without a texture shows its material's diffuse colour, lit; with its texture
// found it looks as it always did. Blocks: 0 the root, 1 a sibling drawn before the shape, 2 the
// shape, 3 its quad (facing the light's side, normals, texture coordinates), 4 and 5 the
// materials, 6 and 7 texturing properties naming 8 (found) and 9 (missing).
struct TMaterialCase {
    const char* Name;
    std::vector<uint32_t> RootProperties, SiblingProperties, ShapeProperties;
    bool Texturing;
    std::vector<TNifColor> CornerColors;
    TDdsColor Expected;
    bool Tint = false; // the thumbnails' rule for pale vertex colours without their texture
};

const TNifVec3 Brick{0.6f, 0.2f, 0.1f}, Slate{0.1f, 0.2f, 0.6f};

// GL's fixed-function light on the material colour: the scene's ambient 0.2, the light's
// ambient 0.1 and its diffuse along the normal (0, 0, 1) from (-0.5, 0, 1), clamped.
TDdsColor Lit(TNifVec3 colour) {
    const float factor = 0.2f + 0.1f + 1.0f / std::sqrt(1.25f);
    const auto channel = [factor](float c) {
        return static_cast<uint8_t>(std::lround(std::min(1.0f, c * factor) * 255));
    };
    return {channel(colour.x), channel(colour.y), channel(colour.z), 255};
}

std::unique_ptr<TNIFFile> MaterialModel(const TMaterialCase& c) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Properties = c.RootProperties, .Children = {1, 2}});
    w.Node({.Name = "before", .Properties = c.SiblingProperties});
    w.TriShape({.Name = "quad", .Properties = c.ShapeProperties, .Data = 3});
    w.TriShapeData(QuadData({.X = 400,
                             .Y = 1400,
                             .Normal = TNifVec3{0, 0, 1},
                             .TexCoords = true,
                             .CornerColors = c.CornerColors}));
    w.MaterialProperty({.Triples = {Brick, Brick, TNifVec3{}, TNifVec3{}}}); // 4
    w.MaterialProperty({.Triples = {Slate, Slate, TNifVec3{}, TNifVec3{}}}); // 5
    TNifTexturingProperty found, missing;
    found.Slots[0] = TNifTextureSlot{.ImageID = 8};
    missing.Slots[0] = TNifTextureSlot{.ImageID = 9};
    w.TexturingProperty(found);           // 6
    w.TexturingProperty(missing);         // 7
    w.Image({.FileName = "orange.dds"});  // 8
    w.Image({.FileName = "missing.dds"}); // 9
    w.EndOfFile();
    return ReadModel(w);
}

class MaterialColour : public TextureTest, public testing::WithParamInterface<TMaterialCase> {};

TEST_P(MaterialColour, ShowsWhereNoTextureCovers) {
    const TMaterialCase& c = GetParam();
    auto model = MaterialModel(c);
    // The load leaves orange bound: unbound here, so a shape without a binding of its own finds
    // no texture.
    Load(*model);
    ASSERT_EQ(List().size(), 1u);
    gl::BindTexture(gl::GL_TEXTURE_2D, 0);
    Host->Renderer.TintPaleColoursWithoutTexture(c.Tint);
    const QColor pixel = QuadCentre(model->Items(0), c.Texturing);
    EXPECT_TRUE(Near(pixel, c.Expected.r, c.Expected.g, c.Expected.b))
        << pixel.red() << "," << pixel.green() << "," << pixel.blue() << " for "
        << int(c.Expected.r) << "," << int(c.Expected.g) << "," << int(c.Expected.b);
}

const TNifColor Leaf{0.2f, 0.7f, 0.3f, 1};
// A meadow's tint: pale enough to be one; drawn strong, 0.85 x (1 - 3 x (1 - c)) a channel.
const TNifColor Pale{0.9f, 0.8f, 0.7f, 1};
const TNifVec3 PaleStrong{0.595f, 0.34f, 0.085f};
const TNifVec3 PaleOnBrick{0.9f * Brick.x, 0.8f * Brick.y, 0.7f * Brick.z};

INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialColour,
    testing::Values(
        TMaterialCase{"NoTexture", {}, {}, {4}, true, {}, Lit(Brick)},
        TMaterialCase{"TextureFoundCoversTheMaterial", {}, {}, {4, 6}, true, {}, Orange},
        TMaterialCase{"TexturingOff", {}, {}, {4, 6}, false, {}, Lit(Brick)},
        TMaterialCase{"TexturingOffHidesTheMissingToo", {}, {}, {4, 7}, false, {}, Lit(Brick)},
        TMaterialCase{"VertexColoursBeforeTheMaterial",
                      {},
                      {},
                      {4},
                      true,
                      std::vector<TNifColor>(4, Leaf),
                      Lit({Leaf.r, Leaf.g, Leaf.b})},
        TMaterialCase{"RootMaterialServesItsShapes", {4}, {}, {}, true, {}, Lit(Brick)},
        TMaterialCase{"ShapeMaterialOverridesTheRoots", {5}, {}, {4}, true, {}, Lit(Brick)},
        TMaterialCase{"LastMaterialWins", {}, {}, {5, 4}, true, {}, Lit(Brick)},
        // A material is no GL state left behind: a sibling's does not reach the shape.
        TMaterialCase{"SiblingMaterialStaysThere", {}, {4}, {}, true, {}, Lit({1, 1, 1})},
        TMaterialCase{"NoMaterialIsWhite", {}, {}, {}, true, {}, Lit({1, 1, 1})},
        TMaterialCase{"PaleColoursAloneWithoutTheTint",
                      {},
                      {},
                      {},
                      true,
                      std::vector<TNifColor>(4, Pale),
                      Lit({0.9f, 0.8f, 0.7f})},
        TMaterialCase{"TintTimesTheMaterial",
                      {},
                      {},
                      {4, 7},
                      true,
                      std::vector<TNifColor>(4, Pale),
                      Lit(PaleOnBrick),
                      true},
        TMaterialCase{"TintMadeStrongWithoutAMaterial",
                      {},
                      {},
                      {7},
                      true,
                      std::vector<TNifColor>(4, Pale),
                      Lit(PaleStrong),
                      true},
        TMaterialCase{"TintOfATextureMissingAbove",
                      {7},
                      {},
                      {},
                      true,
                      std::vector<TNifColor>(4, Pale),
                      Lit(PaleStrong),
                      true},
        // Only a named texture that is missing calls for it, and only pale colours are a tint.
        TMaterialCase{"NoTextureNamedNoTint",
                      {},
                      {},
                      {},
                      true,
                      std::vector<TNifColor>(4, Pale),
                      Lit({0.9f, 0.8f, 0.7f}),
                      true},
        TMaterialCase{"DarkColoursAreNoTint",
                      {},
                      {},
                      {4, 7},
                      true,
                      std::vector<TNifColor>(4, Leaf),
                      Lit({Leaf.r, Leaf.g, Leaf.b}),
                      true}),
    [](const testing::TestParamInfo<TMaterialCase>& info) { return std::string(info.param.Name); });

// The rule is the thumbnails' stand-in for a texture out of sight: a texture that is found, or a
// texture drawn at all, keeps every pixel it had.
TEST_F(TextureTest, TintLeavesEveryTexturedPixelAsItWas) {
    const TMaterialCase scenes[] = {
        {"FoundOverPale", {}, {}, {4, 6}, true, std::vector<TNifColor>(4, Pale), {}},
    };
    for (const TMaterialCase& scene : scenes) {
        auto model = MaterialModel(scene);
        Load(*model);
        std::vector<QImage> frames;
        // The first frame after the load warms the view up; the two after it are compared.
        for (const bool tint : {false, false, true}) {
            Host->Renderer.TintPaleColoursWithoutTexture(tint);
            Host->Texturing = true;
            Host->Selected = model->Items(0);
            frames.push_back(Host->Frame());
        }
        EXPECT_EQ(frames[1], frames[2]) << scene.Name;
        // Orange modulated by the pale colours: the texture is what is drawn.
        const TScreenPoint centre = ProjectFromHome(400, 1400, 0);
        const QColor pixel = frames[2].pixelColor(int(centre.X), int(centre.Y));
        EXPECT_TRUE(pixel.red() > 150 && pixel.green() < pixel.red() && pixel.blue() < 60)
            << scene.Name << ": " << pixel.red() << "," << pixel.green() << "," << pixel.blue();
    }
}

// Two quads side by side, the left one's texture found (orange), the right one's missing; the
// right one, and any shape its binding serves, shows the placeholder in every pixel it covers.
// Blocks: 0 the root, 1 the left shape, 2 the right one, 3 and 4 their quads, 5 and 6 texturing
// properties naming 7 (found) and 8 (missing), 9 a node after them with a quad of its own (10)
// and no texturing property.
std::unique_ptr<TNIFFile> SideBySideModel(std::vector<uint32_t> children) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = std::move(children)});
    w.TriShape({.Name = "found", .Properties = {5}, .Data = 3});
    w.TriShape({.Name = "missing", .Properties = {6}, .Data = 4});
    const TNifVec3 facing{0, 0, 1};
    w.TriShapeData(QuadData({.X = -400, .Y = 1400, .Normal = facing, .TexCoords = true}));
    w.TriShapeData(QuadData({.X = 400, .Y = 1400, .Normal = facing, .TexCoords = true}));
    TNifTexturingProperty found, missing;
    found.Slots[0] = TNifTextureSlot{.ImageID = 7};
    missing.Slots[0] = TNifTextureSlot{.ImageID = 8};
    w.TexturingProperty(found);           // 5
    w.TexturingProperty(missing);         // 6
    w.Image({.FileName = "orange.dds"});  // 7
    w.Image({.FileName = "missing.dds"}); // 8
    w.TriShape({.Name = "after", .Data = 10});
    w.TriShapeData(QuadData({.X = 400, .Y = 600, .Normal = facing, .TexCoords = true}));
    w.EndOfFile();
    return ReadModel(w);
}

struct TPlaceholderCount {
    int Magenta = 0, Dark = 0, Other = 0;
};

// The pixels of a quad of side 400 about (x, y, 0), its edges left out.
TPlaceholderCount CountPlaceholder(const QImage& image, double x, double y) {
    const TScreenPoint low = ProjectFromHome(x - 200, y - 200, 0);
    const TScreenPoint high = ProjectFromHome(x + 200, y + 200, 0);
    TPlaceholderCount count;
    for (int row = int(high.Y) + 2; row < int(low.Y) - 2; ++row)
        for (int column = int(low.X) + 2; column < int(high.X) - 2; ++column) {
            const QColor p = image.pixelColor(column, row);
            if (p.red() < 30 && p.green() < 30 && p.blue() < 30)
                ++count.Dark;
            else if (p.green() < 30 && p.red() > 150 && std::abs(p.red() - p.blue()) < 30)
                ++count.Magenta;
            else
                ++count.Other;
        }
    return count;
}

TEST_F(TextureTest, AMissingTextureShowsThePlaceholderNeverAnotherShapesImage) {
    struct TCase {
        const char* Name;
        std::vector<uint32_t> Children;
    };
    const TCase cases[] = {{"after the found one", {1, 2, 9}}, {"alone", {2, 9}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto model = SideBySideModel(c.Children);
        Load(*model);
        ASSERT_EQ(List().size(), 1u);
        // Bound by the load: orange, which the missing shape must not show.
        Host->Selected = model->Items(0);
        const QImage image = Host->Frame();
        // The shape after the missing one names nothing: the binding before it serves it too.
        for (const double y : {1400.0, 600.0}) {
            const TPlaceholderCount count = CountPlaceholder(image, 400, y);
            EXPECT_EQ(count.Other, 0) << y;
            // The quad is about 40 pixels wide: a quarter of it at least each.
            EXPECT_GT(count.Magenta, 300) << y;
            EXPECT_GT(count.Dark, 300) << y;
        }
        if (c.Children.front() == 1) {
            const TScreenPoint left = ProjectFromHome(-400, 1400, 0);
            // Orange, lit.
            const QColor pixel = image.pixelColor(int(left.X), int(left.Y));
            EXPECT_TRUE(pixel.red() > 200 && pixel.green() > 100 && pixel.green() < 220 &&
                        pixel.blue() < 60)
                << pixel.red() << "," << pixel.green() << "," << pixel.blue();
        }
        EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
    }
}

// A checker of 1-pixel squares drawn small: every pixel of the quad's inside must be the
// checker's grey (within 10%), which only levels below the top one give; drawn large, its
// squares must still show. A file's own chain is what is drawn (its lower levels here orange);
// a chain cut short leaves the top level, whose chain GL makes.
enum class TCheckerLook { Grey, LowerLevelColour, Squares };

struct TCheckerCase {
    const char* Name;
    uint32_t Mips;
    int64_t Cut; // bytes dropped from the file's end
    TCheckerQuad Quad;
    TCheckerLook Look;
};

const TDdsColor LowerOrange{255, 128, 0, 255};

class CheckerFromAfar : public TextureTest, public testing::WithParamInterface<TCheckerCase> {};

TEST_P(CheckerFromAfar, ShowsTheLevelItsSizeOnScreenCallsFor) {
    const TCheckerCase& c = GetParam();
    std::vector<uint8_t> dds = CheckerDds(c.Mips, LowerOrange);
    dds.resize(dds.size() - static_cast<size_t>(c.Cut));
    WriteBytesToFile(Folder + "checker.dds", dds);
    auto model = ReadModel(CheckerQuadModel(c.Quad));
    Load(*model);
    ASSERT_EQ(List().size(), 1u);
    Host->Selected = model->Items(0);
    const QImage image = Host->Frame();
    const TScreenPoint low =
        ProjectFromHome(c.Quad.X - c.Quad.Half, c.Quad.Y - c.Quad.Half, c.Quad.Z);
    const TScreenPoint high =
        ProjectFromHome(c.Quad.X + c.Quad.Half, c.Quad.Y + c.Quad.Half, c.Quad.Z);
    // The inside, clear of the edges' blend with the background, and within the view.
    const int left = std::max(0, int(low.X) + 3), right = std::min(image.width(), int(high.X) - 3);
    const int top = std::max(0, int(high.Y) + 3), bottom = std::min(image.height(), int(low.Y) - 3);
    ASSERT_GT(right - left, 10);
    ASSERT_GT(bottom - top, 10);
    int darkest = 255, lightest = 0, far = 0;
    double worst = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            darkest = std::min(darkest, pixel.green());
            lightest = std::max(lightest, pixel.green());
            if (c.Look == TCheckerLook::Grey)
                for (const int channel : {pixel.red(), pixel.green(), pixel.blue()})
                    worst = std::max(worst, std::abs(channel - CheckerGrey) / CheckerGrey);
            else if (c.Look == TCheckerLook::LowerLevelColour)
                far += !Near(pixel, LowerOrange.r, LowerOrange.g, LowerOrange.b, 12);
        }
    switch (c.Look) {
    case TCheckerLook::Grey:
        EXPECT_LE(worst, 0.10) << "from " << darkest << " to " << lightest;
        break;
    case TCheckerLook::LowerLevelColour:
        EXPECT_EQ(far, 0);
        break;
    case TCheckerLook::Squares:
        EXPECT_LT(darkest, 40);
        EXPECT_GT(lightest, 215);
        break;
    }
    EXPECT_EQ(gl::GetError(), gl::GL_NO_ERROR);
}

// From the home camera the far quad is 62 pixels wide over 4096 texels; the near one, 100 units
// before the eye, shows 64 texels over 400 pixels.
const TCheckerQuad FarQuad{};
const TCheckerQuad NearQuad{.Z = 1900, .Half = 100, .Repeats = 0.25f};

INSTANTIATE_TEST_SUITE_P(
    Levels, CheckerFromAfar,
    testing::Values(TCheckerCase{"OneLevelFar", 0, 0, FarQuad, TCheckerLook::Grey},
                    TCheckerCase{"OneLevelNear", 0, 0, NearQuad, TCheckerLook::Squares},
                    TCheckerCase{"OwnChainFar", 9, 0, FarQuad, TCheckerLook::LowerLevelColour},
                    TCheckerCase{"OwnChainNear", 9, 0, NearQuad, TCheckerLook::Squares},
                    TCheckerCase{"ChainCutShortFar", 9, 1, FarQuad, TCheckerLook::Grey}),
    [](const testing::TestParamInfo<TCheckerCase>& info) { return std::string(info.param.Name); });

} // namespace
