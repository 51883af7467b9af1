// Models for the export's tests, written by the project's writers, and the export of one of them
// read back with tinygltf.
#pragma once

#include "DdsWriter.h"
#include "GltfExport.h"
#include "GltfTestUtil.h"
#include "NifWriter.h"
#include "Stream.h"
#include "TempFolder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A model's bytes, the texture files beside it, and the object the export starts from.
struct TExportFixture {
    std::string Nif;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Files{};
    std::string Start{}; // the first object of that name; empty: the root
};

struct TExported {
    TGltfExportSummary Summary;
    tinygltf::Model Gltf;
    std::string Path;
};

inline std::unique_ptr<TNIFFile> ReadModel(const std::string& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    auto model = std::make_unique<TNIFFile>();
    model->LoadFromStream(stream);
    return model;
}

inline const TNIFNode* FindNamed(const TNIFFile& model, const std::string& name) {
    for (const auto& object : model.Objects)
        if (const auto* named = dynamic_cast<const TNiAVObject*>(object.get()))
            if (named->Name == name)
                return named;
    throw std::runtime_error("no object named " + name);
}

// Writes the fixture's files into the folder, exports into it and reads the asset back.
inline TExported ExportFixture(const TTempFolder& folder, const TExportFixture& fixture,
                               const std::string& output = "out.glb",
                               const TGltfExportOptions& options = {}) {
    for (const auto& [name, bytes] : fixture.Files)
        WriteBytesToFile(folder.File(name), bytes);
    const std::unique_ptr<TNIFFile> model = ReadModel(fixture.Nif);
    const TNIFNode* start =
        fixture.Start.empty() ? model->Root() : FindNamed(*model, fixture.Start);
    TExported exported;
    exported.Path = folder.File(output);
    exported.Summary = ExportGltf(*model, start, {}, folder.Folder(), exported.Path, options);
    exported.Gltf = LoadGltf(exported.Path);
    return exported;
}

const std::vector<TNifVec3> Triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 5}};

// 90 degrees about Z, rows in file order: x' = -y, y' = x.
const std::array<float, 9> QuarterTurnZ = {0, -1, 0, 1, 0, 0, 0, 0, 1};

// Colours each format stores exactly: 5-6-5 values whose low bits repeat their high bits, and
// alphas DXT3's four bits hold (multiples of 17); DXT1 stays opaque.
inline std::vector<TDdsColor> ExactColors(TDdsFormat format) {
    const bool alpha = format != TDdsFormat::DXT1;
    return {{255, 0, 0, 255},
            {0, 255, 0, static_cast<uint8_t>(alpha ? 136 : 255)},
            {0, 0, 255, 255},
            {132, 130, 66, static_cast<uint8_t>(alpha ? 51 : 255)}};
}

inline std::vector<uint8_t> Dds(TDdsFormat format, uint32_t width, uint32_t height,
                                const std::vector<TDdsColor>& blocks) {
    TDdsDescription description;
    description.Format = format;
    description.Width = width;
    description.Height = height;
    return BuildDds(description, blocks);
}

// A root over one textured shape (slot 0 names image block 3) whose texture file holds 2 x 2
// blocks of ExactColors.
inline TExportFixture TexturedFixture(TDdsFormat format, const std::string& fileName = "wall.tga",
                                      std::vector<uint8_t> dds = {}) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "wall", .Properties = {4}, .Data = 2});
    w.TriShapeData({.Vertices = Triangle,
                    .Normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                    .TexCoords = {{0.25f, -1.5f}, {3, 0.5f}, {0.125f, 2}},
                    .Indices = {0, 1, 2}});
    w.Image({.FileName = fileName});
    w.TexturingProperty({.Name = "tx", .Slots = {TNifTextureSlot{.ImageID = 3}}});
    w.EndOfFile();
    if (dds.empty())
        dds = Dds(format, 8, 8, ExactColors(format));
    return {w.Bytes(), {{"wall.dds", dds}}};
}
