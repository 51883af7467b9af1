// LoadFromStream on a generated mesh-heavy version-2 model of more than 50 MB held in memory.
#include "NIFFile.h"
#include "NifWriter.h"
#include "Stream.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A root node over Meshes tri-shapes, each with its own data block of 65535 vertices carrying
// normals, colours and two coordinate sets, and 65535 triangles' worth of indices.
std::string MeshHeavyModel(int meshes) {
    const int vertices = 65535;
    TNifTriShapeData data;
    for (int i = 0; i < vertices; ++i) {
        const float a = static_cast<float>(i) * 0.001f;
        data.Vertices.push_back({std::cos(a) * 100, std::sin(a) * 100, static_cast<float>(i % 97)});
        data.Normals.push_back({std::cos(a), std::sin(a), 0});
        data.Colors.push_back({1, 0.5f, 0.25f, 1});
        data.TexCoords.push_back(
            {static_cast<float>(i % 256) / 256, static_cast<float>(i / 256) / 256});
    }
    data.TexCoordSets = 2;
    for (int i = 0; i + 2 < 65535; i += 3) {
        data.Indices.push_back(static_cast<uint16_t>(i));
        data.Indices.push_back(static_cast<uint16_t>(i + 1));
        data.Indices.push_back(static_cast<uint16_t>(i + 2));
    }
    data.MatchGroups = {{0, 1, 2, 3}, {4, 5}};

    TNifWriter w(2);
    TNifObject root{.Name = "Scene", .Properties = {1}};
    for (int m = 0; m < meshes; ++m)
        root.Children.push_back(static_cast<uint32_t>(2 + 2 * m));
    w.Node(root);
    w.TexturingProperty({.Name = "tex", .Slots = {TNifTextureSlot{.ImageID = 2 + 2 * meshes}}});
    for (int m = 0; m < meshes; ++m) {
        w.TriShape({.Name = "mesh" + std::to_string(m), .Data = 3 + 2 * m});
        w.TriShapeData(data);
    }
    w.Image({.FileName = "wall.dds"});
    w.EndOfFile();
    return w.Bytes();
}

void BM_LoadFromStream(benchmark::State& state) {
    const std::string bytes = MeshHeavyModel(static_cast<int>(state.range(0)));
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    LogHandler = nullptr;
    for (auto _ : state) {
        stream.SetPosition(0);
        TNIFFile model;
        model.LoadFromStream(stream);
        benchmark::DoNotOptimize(model.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
    state.counters["model_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// 16 meshes make about 56 MB.
BENCHMARK(BM_LoadFromStream)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
