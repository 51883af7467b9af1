// Writes the fuzzers' seed corpora with the project's own writers: NIF models in both layouts
// (every block type, unknown blocks, cycles, bad indices), MPAK archives holding them, pairs of
// back-to-back zlib streams, and DDS textures of every format.
//
//   fuzz_seeds OUTPUT_FOLDER   -> OUTPUT_FOLDER/{fuzz_nif,fuzz_nifdump,fuzz_inflate,fuzz_dds,
//                                                fuzz_texture_upload,fuzz_texture_export,
//                                                fuzz_gltf,fuzz_nifthumb}/
#include "BenchmarkModels.h"
#include "DdsWriter.h"
#include "MpkWriter.h"
#include "NifWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TSeed {
    std::string Name;
    std::string Bytes;
};

// A scene with every block type: root "Scene" with the property blocks, a switch child with a
// level-of-detail child, a mesh with every attribute, images, an unknown block, and the marker.
std::string FullScene(int layout, const char* switchName, bool cycle) {
    TNifWriter w(layout);
    const int32_t root = 0, zbuffer = 3, vertexColor = 4, textureMode = 5, material = 6, multi = 7,
                  texture = 8, texturing = 9, image = 10, source = 11, shape = 12, data = 13,
                  camera = 14;
    const int32_t sw = 1, visible = 2;
    w.Node({.Name = "Scene",
            .Translation = {1, 2, 3},
            .Scale = 2,
            .Properties = {zbuffer, vertexColor, textureMode, material, multi, texture, texturing},
            .Children = {sw, 99}});
    w.Node({.Name = switchName, .Flags = 0xF0, .Children = {visible}});
    TNifObject lod{.Name = "visible", .Children = {shape}};
    if (cycle)
        lod.Children.push_back(sw);
    lod.LODRanges = {{0, 100}, {100, 1000}};
    w.LODNode(lod);
    w.ZBufferProperty({.Name = "z", .FlagA = true, .ValueA = 7});
    w.VertexColorProperty({.Name = "vc", .ValueA = 1, .ValueB = 2});
    w.TextureModeProperty({.Name = "tm"});
    w.MaterialProperty({.Name = "wood", .ScalarA = 1, .ScalarB = 2});
    w.MultiTextureProperty({.Name = "multi", .ValueA = 3, .ValueB = 4});
    w.TextureProperty({.Name = "tex"});
    TNifTexturingProperty slots{.Name = "texturing"};
    slots.Slots[0] = TNifTextureSlot{.ImageID = image};
    slots.Slots[5] = TNifTextureSlot{.ImageID = source};
    w.TexturingProperty(slots);
    w.Image({.FileName = "tex.dds"});
    w.Image({.FileName = "Sub\\WOOD.TGA", .SourceTexture = true});
    w.TriShape({.Name = "mesh", .Properties = {texturing}, .Data = data});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                    .Normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                    .Colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}},
                    .TexCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                    .TexCoordSets = 2,
                    .Indices = {0, 1, 2, 2, 1, 3, 0, 1, 7},
                    .MatchGroups = {{0, 3}, {}}});
    w.Unknown("NiCamera", std::string("\x05\0\0\0Nicam", 9) + std::string(8, '\x01'));
    (void)root;
    (void)camera;
    w.EndOfFile();
    w.Node({.Name = "after the marker"});
    return w.Bytes();
}

// The smallest models: a node alone, a mesh without attributes, version codes without bodies.
std::vector<TSeed> SmallModels() {
    std::vector<TSeed> seeds;
    for (int layout : {1, 2}) {
        TNifWriter w(layout);
        w.Node({.Name = "n", .Children = {1}});
        w.TriShape({.Name = "s", .Data = 2});
        w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
        seeds.push_back({"small-v" + std::to_string(layout), w.Bytes()});
    }
    TNifWriter unknownVersion(0, std::string("NetImmerse File Format, Version 5.0"));
    unknownVersion.Node({.Name = "n"});
    seeds.push_back({"version-5", unknownVersion.Bytes()});
    return seeds;
}

// A mesh whose counts claim more than the file holds, between good ones, and the same model cut
// inside its last mesh: the loader skips the damaged blocks and goes on.
std::vector<TSeed> DamagedModels() {
    std::vector<TSeed> seeds;
    for (int layout : {1, 2}) {
        const std::vector<TNifVec3> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        TNifWriter w(layout);
        w.Node({.Name = "Scene", .Children = {1, 3, 5}});
        w.TriShape({.Name = "good", .Data = 2});
        w.TriShapeData({.Vertices = triangle, .Indices = {0, 1, 2}});
        w.TriShape({.Name = "bad", .Data = 4});
        w.TriShapeData({.Vertices = triangle, .Indices = {0, 1, 2}, .VertexCount = 60000});
        w.TriShape({.Name = "also good", .Data = 6});
        w.TriShapeData({.Vertices = triangle, .Normals = triangle, .Indices = {2, 1, 0}});
        seeds.push_back({"damaged-mesh-v" + std::to_string(layout), w.Bytes()});
        seeds.push_back(
            {"cut-mesh-v" + std::to_string(layout), w.Bytes().substr(0, w.Size() - 30)});
    }
    return seeds;
}

std::vector<TSeed> Models() {
    std::vector<TSeed> seeds = SmallModels();
    for (TSeed& seed : DamagedModels())
        seeds.push_back(std::move(seed));
    // Nodes that each link many times to the next: the tree repeats shared subtrees under every
    // parent, past its item limit, past its label limit, and (the last, 4,369 items) within both
    // but past the node names an export may write for so small a file.
    seeds.push_back({"shared-subtrees", FanOutModel(4, 15, "").Bytes});
    seeds.push_back({"shared-long-name", FanOutModel(4, 14, std::string(450, 'A')).Bytes});
    seeds.push_back({"shared-wide-name", FanOutModel(3, 16, std::string(300, '\xcd')).Bytes});
    for (int layout : {1, 2}) {
        const std::string v = "-v" + std::to_string(layout);
        seeds.push_back({"scene-collision" + v, FullScene(layout, "collisionswitch", false)});
        seeds.push_back({"scene-dungeon-cycle" + v, FullScene(layout, "dungeonswitch", true)});
    }
    return seeds;
}

std::vector<TSeed> Archives(const std::vector<TSeed>& models) {
    std::vector<TSeed> seeds;
    for (const TSeed& model : models) {
        if (model.Name.rfind("small", 0) == 0 || model.Name == "scene-collision-v2" ||
            model.Name == "damaged-mesh-v2") {
            TMpkWriter w;
            w.Prologue("archive\r\n");
            w.AddEntry("model.nif", model.Bytes, 1000000000u);
            seeds.push_back({model.Name + ".npk", w.Bytes()});
        }
    }
    TMpkWriter several;
    several.Level = 0; // stored blocks: the entries' bytes stay visible to the mutator
    several.AddEntry("a.nif", models[0].Bytes);
    several.AddEntry(std::string(256, 'n'), "second", 0xFFFFFFFFu);
    several.AddEntry("empty", "");
    seeds.push_back({"several-stored.npk", several.Bytes()});
    TMpkWriter empty;
    seeds.push_back({"no-entries.npk", empty.Bytes()});
    return seeds;
}

std::vector<TSeed> ZlibPairs(const std::vector<TSeed>& models) {
    std::vector<TSeed> seeds;
    // The first byte chooses the fuzzer's read size.
    seeds.push_back({"text-pair", std::string(1, '\x07') + ZlibCompress("first stream") +
                                      ZlibCompress(std::string(5000, 'x')) + "tail"});
    seeds.push_back({"stored-pair", std::string(1, '\x80') + ZlibCompress("abc", 0) +
                                        ZlibCompress(models[0].Bytes, 0)});
    seeds.push_back({"model-pair", std::string(1, '\x01') + ZlibCompress(models[1].Bytes, 9) +
                                       ZlibCompress(models[0].Bytes, 1)});
    return seeds;
}

std::vector<TSeed> Textures() {
    std::vector<TSeed> seeds;
    const struct {
        const char* Name;
        TDdsFormat Format;
        uint32_t Width, Height, MipMaps;
    } cases[] = {
        {"dxt1-4x4", TDdsFormat::DXT1, 4, 4, 0},          {"dxt1-6x4", TDdsFormat::DXT1, 6, 4, 0},
        {"dxt3-16x16-mips", TDdsFormat::DXT3, 16, 16, 5}, {"dxt5-2x2", TDdsFormat::DXT5, 2, 2, 0},
        {"dxt5-8x4", TDdsFormat::DXT5, 8, 4, 0},
    };
    for (const auto& c : cases) {
        TDdsDescription d{
            .Format = c.Format, .Width = c.Width, .Height = c.Height, .MipMapCount = c.MipMaps};
        const std::vector<uint8_t> bytes = BuildSolidDds(d, TDdsColor{200, 100, 50, 255});
        seeds.push_back({c.Name, std::string(bytes.begin(), bytes.end())});
    }
    return seeds;
}

// Headers that claim what the pixels do not back, or sizes no GL driver takes: the upload's and
// the export's checks, not the reader's, have to stop them.
std::vector<TSeed> HostileTextures() {
    std::vector<TSeed> seeds = Textures();
    const struct {
        const char* Name;
        TDdsFormat Format;
        uint32_t Width, Height;
        size_t PixelBytes;
    } cases[] = {
        {"dxt1-33554432x4", TDdsFormat::DXT1, 33554432, 4, 64},
        {"dxt1-4x268435456", TDdsFormat::DXT1, 4, 268435456, 64},
        {"dxt5-16384x16384-cut", TDdsFormat::DXT5, 16384, 16384, 256},
        {"dxt1-16384x4", TDdsFormat::DXT1, 16384, 4, 32768},
        {"dxt1-0x0", TDdsFormat::DXT1, 0, 0, 8},
        {"dxt3-0x16", TDdsFormat::DXT3, 0, 16, 64},
        {"dxt5-8200x8", TDdsFormat::DXT5, 8200, 8, 65600},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes =
            BuildDdsHeader({.Format = c.Format, .Width = c.Width, .Height = c.Height});
        bytes.resize(bytes.size() + c.PixelBytes, 0x55);
        seeds.push_back({c.Name, std::string(bytes.begin(), bytes.end())});
    }
    return seeds;
}

void WriteSeeds(const fs::path& folder, const std::vector<TSeed>& seeds) {
    fs::create_directories(folder);
    for (const TSeed& seed : seeds) {
        const std::vector<uint8_t> bytes(seed.Bytes.begin(), seed.Bytes.end());
        WriteBytesToFile((folder / seed.Name).string(), bytes);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1];
    const std::vector<TSeed> models = Models();
    WriteSeeds(out / "fuzz_nif", models);
    // The export and the thumbnail read NIF streams too, beside a folder holding tex.dds.
    WriteSeeds(out / "fuzz_gltf", models);
    WriteSeeds(out / "fuzz_nifthumb", models);
    WriteSeeds(out / "fuzz_nifdump", Archives(models));
    WriteSeeds(out / "fuzz_inflate", ZlibPairs(models));
    WriteSeeds(out / "fuzz_dds", Textures());
    WriteSeeds(out / "fuzz_texture_upload", HostileTextures());
    WriteSeeds(out / "fuzz_texture_export", HostileTextures());
    return 0;
}
