// The samples that the build writes, read back with the project's own readers: each archive's
// first entry is a complete scene under the switch the viewer pre-selects, every image block
// finds a DDS file next to the model, and the scene stands where the home camera looks.
#include "AsciiText.h"
#include "DDSImage.h"
#include "MPKFile.h"
#include "NIFFile.h"
#include "SampleScenes.h"
#include "Stream.h"
#include "TextureLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every path in this file is built from this folder, whose value comes from the build; each
// concatenation adds its own "/".
const std::string SamplesDir = SAMPLES_DIR;

// A model read from a sample, with the log lines the reader wrote.
struct TLoadedSample {
    // Created eagerly, so Model is never null in a returned sample, and the whole sample moves out
    // of the loaders by value.
    std::unique_ptr<TNIFFile> Model = std::make_unique<TNIFFile>();
    std::vector<std::string> Log;
};

// Reads from the stream's current position, so a caller that has just written the stream must
// rewind it first, as the builder test does. The logger appends each line to the sample's Log.
TLoadedSample LoadModel(TStream& stream) {
    TLoadedSample sample;
    sample.Model->LoadFromStream(
        stream, [&sample](const std::string& line) { sample.Log.push_back(line); });
    return sample;
}

// Number 2 opens SamplesDir + "/town02.npk". Only entry 0 is loaded, and
// ArchiveHoldsAVersion2ModelAsItsFirstEntry checks that it is named town02.nif.
TLoadedSample LoadTown(int number) {
    TMPKFile archive(SamplesDir + "/town0" + std::to_string(number) + ".npk");
    // The entry is extracted into memory, and the model is read from it before entry goes out of
    // scope at the end of this function.
    std::unique_ptr<TMemoryStream> entry = archive.Extract(0);
    return LoadModel(*entry);
}

TLoadedSample LoadHouse() {
    TFileStream file(SamplesDir + "/house.nif");
    return LoadModel(file);
}

// Walks Root, then the child "collisionswitch", then that node's child "visible". It yields null
// as soon as a step is missing or is not a TNiNode, so callers walk only the drawn branch and
// never the collision one.
TNiNode* VisibleNode(const TNIFFile& model) {
    TNiNode* root = model.Root();
    if (!root)
        return nullptr;
    auto* switchNode = dynamic_cast<TNiNode*>(root->FindChild("collisionswitch"));
    return switchNode ? dynamic_cast<TNiNode*>(switchNode->FindChild("visible")) : nullptr;
}

// A mesh reached from a node, with the transform the renderer applies on the way down and the
// image whose texture is bound when it is drawn (-1: none yet).
struct TPlacedMesh {
    const TNiTriShape* Shape;
    const TNiTriShapeData* Data;
    // The mesh origin's place in the visible node's space, already scaled by every ancestor.
    float Offset[3];
    // The product of every Scale from the visible node down, including the shape's own.
    float Scale;
    int32_t BoundImage;
};

// Depth-first walk. Each object adds its translation scaled by the scale inherited so far, then
// multiplies in its own scale; rotations are not applied. Example: a parent with translation x 10
// and scale 2 gives offset 10 and scale 2, and its child with translation x 5 and scale 3 gets
// offset 10 + 5*2 = 20 and scale 6, so vertex x 1 lands at 26. bound is shared by reference, so a
// texture bound in one branch stays bound for every mesh visited after it.
void CollectMeshes(const TNIFNode* object, float ox, float oy, float oz, float scale,
                   int32_t& bound, std::vector<TPlacedMesh>& out, int depth = 0) {
    const auto* placed = dynamic_cast<const TTransformableObject*>(object);
    // A cycle would otherwise recurse without end. In this void helper, ASSERT_LT only returns
    // from the helper, while the failure still marks the test.
    ASSERT_LT(depth, 32) << "the scene graph has a cycle";
    // A null object, such as a missing visible node, or an object with no transform adds nothing.
    if (!placed)
        return;
    ox += placed->Translation[0] * scale;
    oy += placed->Translation[1] * scale;
    oz += placed->Translation[2] * scale;
    scale *= placed->Scale;
    // When one object holds several texturing properties, the last one with a texture wins.
    for (int32_t i = 0; i < placed->PropertyCount(); ++i) {
        const auto* texturing = dynamic_cast<const TNiTexturingProperty*>(placed->Properties(i));
        if (texturing && texturing->TextureCount > 0)
            bound = texturing->GetTexture(0)->ImageID;
    }
    // Shapes are leaves: the walk stops here. Data is null when the shape's Data is not a
    // TNiTriShapeData, which the tests check before use.
    if (const auto* shape = dynamic_cast<const TNiTriShape*>(object)) {
        out.push_back(
            {shape, dynamic_cast<const TNiTriShapeData*>(shape->Data), {ox, oy, oz}, scale, bound});
        return;
    }
    if (const auto* node = dynamic_cast<const TNiNode*>(object))
        for (int32_t i = 0; i < node->ChildCount(); ++i)
            CollectMeshes(node->Children(i), ox, oy, oz, scale, bound, out, depth + 1);
}

// The default -1 means no image is bound until a texturing property is met. A model without the
// visible branch yields no meshes.
std::vector<TPlacedMesh> VisibleMeshes(const TNIFFile& model, int32_t bound = -1) {
    std::vector<TPlacedMesh> meshes;
    CollectMeshes(VisibleNode(model), 0, 0, 0, 1, bound, meshes);
    return meshes;
}

// The image blocks of a model by ID.
std::map<int32_t, const TNiImage*> Images(const TNIFFile& model) {
    // Keyed and ordered by ID, so a duplicate ID keeps the later block, and rbegin() is the
    // highest ID.
    std::map<int32_t, const TNiImage*> images;
    for (int32_t i = 0; i < model.Count(); ++i)
        if (const auto* image = dynamic_cast<const TNiImage*>(model.Items(i)))
            images[image->ID] = image;
    return images;
}

// Where a point lands in the home view: eye at (0, 1000, 2000) looking down -Z, 60 degrees of
// vertical field, the window's default view aspect. x and y run from -1 to 1 across the view.
struct TViewPoint {
    float x, y;
    bool inFront;
};

// With aspect ≈ 1.257 and half = tan 30° ≈ 0.577, the point (0, 1000, 0) is at depth 2000 and maps
// to (0, 0), the centre, while (1451, 1000, 0) maps to x ≈ 1, the right edge. inFront needs z <
// 1900.
TViewPoint HomeView(float x, float y, float z) {
    const float aspect = 519.0f / 413.0f;
    const float depth = 2000 - z;
    const float half = std::tan(30.0f * 3.14159265f / 180.0f);
    return {x / (depth * half * aspect), (y - 1000) / (depth * half), depth > 100};
}

// The builder numbers blocks in the order added and lets earlier blocks link to later ones;
// the reader resolves those links in both layouts.
TEST(SceneBuilder, LinksToLaterBlocksResolveInBothLayouts) {
    // One scene is written in both layouts, and the trace labels any failure with its layout.
    for (int layout : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "layout " << layout);
        TSceneBuilder scene;
        // The root is added before the shape, so AddChild(root, shape) below is the
        // earlier-to-later link under test.
        const int32_t root = scene.AddNode({.Name = "Scene"});
        TNifTriShapeData data;
        data.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        data.Indices = {0, 1, 2};
        const int32_t shape = scene.AddShape({.Name = "mesh"}, data);
        const int32_t image = scene.AddImage({.FileName = "wall.dds"});
        TNifTexturingProperty texturing;
        texturing.Slots[0] = TNifTextureSlot{.ImageID = image};
        const int32_t property = scene.AddTexturing(texturing);
        scene.AddChild(root, shape);
        scene.AddProperty(root, property);
        // Both refused links throw std::logic_error before Write; the block count of 5 below shows
        // neither added a block.
        EXPECT_THROW(scene.AddChild(shape, root), std::logic_error);
        EXPECT_THROW(scene.AddProperty(property, image), std::logic_error);

        // After WriteBuffer the stream stands at its end, so it is rewound before LoadModel reads
        // it.
        const std::string bytes = scene.Write(layout);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.Seek(0, TSeekOrigin::Beginning);
        TLoadedSample sample = LoadModel(stream);
        // The five blocks are node, shape, shape data, image and texturing property; AddShape adds
        // both the shape and its data.
        ASSERT_EQ(sample.Model->Count(), 5);
        TNiNode* node = sample.Model->Root();
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->ChildCount(), 1);
        const auto* mesh = dynamic_cast<const TNiTriShape*>(node->Children(0));
        ASSERT_NE(mesh, nullptr);
        const auto* meshData = dynamic_cast<const TNiTriShapeData*>(mesh->Data);
        ASSERT_NE(meshData, nullptr);
        EXPECT_EQ(meshData->VertexCount, 3);
        if (layout == 2) {
            // Version-1 bodies keep no property links.
            ASSERT_EQ(node->PropertyCount(), 1);
            const auto* t = dynamic_cast<const TNiTexturingProperty*>(node->Properties(0));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->GetTexture(0)->ImageID, image);
        }
    }
}

class TownTest : public testing::TestWithParam<int> {};

TEST_P(TownTest, ArchiveHoldsAVersion2ModelAsItsFirstEntry) {
    TMPKFile archive(SamplesDir + "/town0" + std::to_string(GetParam()) + ".npk");
    ASSERT_GE(archive.Entries.Count(), 1);
    // The entry name carries the same number as the archive, e.g. town03.npk holds town03.nif.
    EXPECT_EQ(archive.Entries.Items(0).EntryName, "town0" + std::to_string(GetParam()) + ".nif");
    EXPECT_NE(archive.PrologueText.find("sample town"), std::string::npos);

    TLoadedSample sample = LoadTown(GetParam());
    EXPECT_EQ(sample.Model->Version, 2);
    // Any log line mentioning "Unknown" fails the test, with that line as the message.
    for (const std::string& line : sample.Log)
        EXPECT_EQ(line.find("Unknown"), std::string::npos) << line;
    ASSERT_NE(sample.Model->Root(), nullptr);
    EXPECT_EQ(sample.Model->Root()->Name, "Scene");
    EXPECT_NE(VisibleNode(*sample.Model), nullptr);
    // The collision branch must sit beside the visible one under the same switch.
    auto* switchNode = dynamic_cast<TNiNode*>(sample.Model->Root()->FindChild("collisionswitch"));
    ASSERT_NE(switchNode, nullptr);
    EXPECT_NE(switchNode->FindChild("collision"), nullptr);
}

TEST_P(TownTest, SceneCarriesEveryKindOfBlockTheViewerReads) {
    TLoadedSample sample = LoadTown(GetParam());
    std::set<std::string> classes;
    for (int32_t i = 0; i < sample.Model->Count(); ++i)
        classes.insert(sample.Model->Items(i)->ClassName());
    // Every listed class must occur at least once somewhere in the file, not only under the
    // visible node.
    for (const char* expected :
         {"TNiNode", "TNiLODNode", "TNiTriShape", "TNiTriShapeData", "TNiZBufferProperty",
          "TNiVertexColorProperty", "TNiMaterialProperty", "TNiTexturingProperty", "TNiImage"})
        EXPECT_TRUE(classes.count(expected)) << expected;

    const std::vector<TPlacedMesh> meshes = VisibleMeshes(*sample.Model);
    bool normals = false, colours = false, texCoords = false, translated = false, scaled = false;
    size_t triangles = 0;
    for (const TPlacedMesh& mesh : meshes) {
        ASSERT_NE(mesh.Data, nullptr) << mesh.Shape->Name;
        normals |= mesh.Data->HasNormals;
        colours |= mesh.Data->HasColors;
        texCoords |= mesh.Data->HasTexCoords;
        // Integer division counts only whole triangles: 7 indices make 2.
        triangles += static_cast<size_t>(mesh.Data->IndexCount / 3);
        // Every index names a vertex: the accessors raise otherwise.
        for (int32_t i = 0; i < mesh.Data->IndexCount; ++i)
            ASSERT_NO_THROW(mesh.Data->GetVertex(mesh.Data->GetTriangleIndex(i)));
    }
    // Translation and scale are looked for on every node in the file, drawn or not.
    for (int32_t i = 0; i < sample.Model->Count(); ++i) {
        if (const auto* node = dynamic_cast<const TNiNode*>(sample.Model->Items(i))) {
            translated |= node->TranslationX() != 0 || node->TranslationY() != 0;
            scaled |= node->Scale != 1.0f;
        }
    }
    EXPECT_TRUE(normals && colours && texCoords);
    EXPECT_TRUE(translated && scaled);
    // With IndexCount / 3 per mesh, the visible meshes must total between 2000 and 20000
    // triangles.
    EXPECT_GE(triangles, 2000u);
    EXPECT_LE(triangles, 20000u);
}

TEST_P(TownTest, EveryTexturedMeshIsDrawnWithATextureFoundNextToTheArchive) {
    TLoadedSample sample = LoadTown(GetParam());
    const auto images = Images(*sample.Model);
    std::set<uint32_t> formats;
    // Each image block must resolve through the lookup against SamplesDir and load as a DDS file
    // with pixels. Across one town, the formats must be exactly the three DXT kinds, no more and
    // no fewer.
    for (const auto& [id, image] : images) {
        const std::optional<std::string> file = FindTextureFile(SamplesDir + "/", image->FileName);
        ASSERT_TRUE(file) << image->FileName;
        TDDSImage dds;
        dds.LoadFromFile(*file);
        EXPECT_GT(dds.PixelSize(), 0) << *file;
        formats.insert(dds.InternalFormat);
    }
    EXPECT_EQ(formats, (std::set<uint32_t>{TDDSImage::FormatDXT1, TDDSImage::FormatDXT3,
                                           TDDSImage::FormatDXT5}));

    // Meshes without texture coordinates are skipped. A textured one must have inherited, through
    // the walk, the ID of an existing image block; -1 means no texturing property was met on its
    // way down.
    for (const TPlacedMesh& mesh : VisibleMeshes(*sample.Model)) {
        if (!mesh.Data->HasTexCoords)
            continue;
        EXPECT_TRUE(images.count(mesh.BoundImage))
            << mesh.Shape->Name << " is drawn with no texture of its own";
    }
}

// Every building and tree stands inside the home view, and the ground fills all of it.
TEST_P(TownTest, TownFillsTheHomeView) {
    TLoadedSample sample = LoadTown(GetParam());
    // The bounds start inverted, so the first ground vertex sets them. The checks below need the
    // meadow to reach past -1 and 1 on both axes, beyond every edge of the view.
    float groundLeft = 1, groundRight = -1, groundBottom = 1, groundTop = -1;
    int placedObjects = 0;
    for (const TPlacedMesh& mesh : VisibleMeshes(*sample.Model)) {
        const bool ground = mesh.Shape->Name == "meadow";
        const bool street = mesh.Shape->Name == "streets";
        // The largest |x| or |y| of any vertex. Every mesh other than the meadow and the streets
        // must stay under 0.97, inside the edge with a margin.
        float farthest = 0;
        for (int32_t v = 0; v < mesh.Data->VertexCount; ++v) {
            const TVector3* p = mesh.Data->GetVertex(v);
            const TViewPoint at =
                HomeView(mesh.Offset[0] + p->x * mesh.Scale, mesh.Offset[1] + p->y * mesh.Scale,
                         mesh.Offset[2] + p->z * mesh.Scale);
            // The first vertex within 100 units of the eye's plane, or behind it, ends the test.
            ASSERT_TRUE(at.inFront) << mesh.Shape->Name;
            if (ground) {
                groundLeft = std::min(groundLeft, at.x), groundRight = std::max(groundRight, at.x);
                groundBottom = std::min(groundBottom, at.y), groundTop = std::max(groundTop, at.y);
            }
            farthest = std::max({farthest, std::abs(at.x), std::abs(at.y)});
        }
        if (!ground && !street) {
            EXPECT_LT(farthest, 0.97f) << mesh.Shape->Name << " reaches out of the home view";
        }
        // This counts meshes, not objects: a building made of several meshes counts several times.
        placedObjects += ground || street ? 0 : 1;
    }
    EXPECT_LT(groundLeft, -1);
    EXPECT_GT(groundRight, 1);
    EXPECT_LT(groundBottom, -1);
    EXPECT_GT(groundTop, 1);
    EXPECT_GE(placedObjects, 10);
}

INSTANTIATE_TEST_SUITE_P(Samples, TownTest, testing::Values(1, 2, 3));

// The build installs the files it lists; the generator must write exactly those.
TEST(Samples, GeneratorWritesExactlyTheInstalledFiles) {
    std::set<std::string> listed;
    // SAMPLE_FILES is one comma-separated string; "a.nif,b.dds" gives {a.nif, b.dds}. Only the
    // names directly in the folder are compared, without their paths.
    std::istringstream names(SAMPLE_FILES);
    for (std::string name; std::getline(names, name, ',');)
        listed.insert(name);
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(SamplesDir))
        written.insert(entry.path().filename().string());
    EXPECT_EQ(written, listed);
}

TEST(Samples, TownsDiffer) {
    // A town's signature is each node's name and x, y in file order. The set merges identical
    // towns, so a size of 3 means no two towns are alike.
    std::set<std::vector<std::string>> layouts;
    for (int number = 1; number <= 3; ++number) {
        TLoadedSample sample = LoadTown(number);
        std::vector<std::string> layout;
        for (int32_t i = 0; i < sample.Model->Count(); ++i)
            if (const auto* node = dynamic_cast<const TNiNode*>(sample.Model->Items(i)))
                layout.push_back(node->Name + "@" + std::to_string(node->TranslationX()) + "," +
                                 std::to_string(node->TranslationY()));
        layouts.insert(layout);
    }
    EXPECT_EQ(layouts.size(), 3u);
}

// The models name their textures so that the lookup's rules are needed to find them: a name
// that matches its file only without regard to letter case, and a ".tga" name whose ".dds"
// twin is the file.
TEST(Samples, TextureNamesNeedTheLookupRules) {
    // Only town 1 is checked for these naming rules.
    TLoadedSample sample = LoadTown(1);
    bool caseDiffers = false, tgaFallback = false;
    for (const auto& [id, image] : Images(*sample.Model)) {
        const std::optional<std::string> file = FindTextureFile(SamplesDir + "/", image->FileName);
        ASSERT_TRUE(file) << image->FileName;
        const std::string onDisk = std::filesystem::path(*file).filename().string();
        // When the exact name exists on disk, the lookup must return that very file and not a
        // variant that differs only in case.
        EXPECT_FALSE(std::filesystem::exists(SamplesDir + "/" + image->FileName) &&
                     onDisk != image->FileName);
        caseDiffers |=
            onDisk != image->FileName && AsciiLowerCase(onDisk) == AsciiLowerCase(image->FileName);
        tgaFallback |= AsciiLowerCase(image->FileName).ends_with(".tga") &&
                       AsciiLowerCase(onDisk).ends_with(".dds");
    }
    EXPECT_TRUE(caseDiffers);
    EXPECT_TRUE(tgaFallback);
}

TEST(Samples, HouseIsAVersion1ModelUnderTheSameSwitch) {
    TLoadedSample sample = LoadHouse();
    EXPECT_EQ(sample.Model->Version, 1);
    for (const std::string& line : sample.Log)
        EXPECT_EQ(line.find("Unknown"), std::string::npos) << line;
    ASSERT_NE(sample.Model->Root(), nullptr);
    EXPECT_EQ(sample.Model->Root()->Name, "Scene");
    ASSERT_NE(VisibleNode(*sample.Model), nullptr);

    // Version-1 bodies keep no property links, so a textured mesh shows the texture the viewer
    // loaded last: that must be the cobbles, and only the cobbled yard may ask for a texture.
    const auto images = Images(*sample.Model);
    ASSERT_FALSE(images.empty());
    // The highest ID stands for the image the viewer loaded last.
    const TNiImage* last = images.rbegin()->second;
    const std::optional<std::string> file = FindTextureFile(SamplesDir + "/", last->FileName);
    ASSERT_TRUE(file);
    EXPECT_EQ(std::filesystem::path(*file).filename(), "cobbles.dds");
    size_t triangles = 0;
    bool yard = false;
    for (const TPlacedMesh& mesh : VisibleMeshes(*sample.Model)) {
        ASSERT_NE(mesh.Data, nullptr);
        triangles += static_cast<size_t>(mesh.Data->IndexCount / 3);
        if (mesh.Data->HasTexCoords) {
            EXPECT_EQ(mesh.Shape->Name, "yard");
            yard = true;
        }
    }
    EXPECT_TRUE(yard);
    // The visible meshes must total at least 500 whole triangles, and at least one textured mesh,
    // the yard, must exist.
    EXPECT_GE(triangles, 500u);
}

} // namespace
