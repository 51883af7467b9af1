#include "BenchmarkModels.h"

#include "NifWriter.h"

#include <algorithm>
#include <cmath>

namespace {

// A unit box as 6 faces of 4 vertices each, so that every face has its own normal and
// coordinates; 12 triangles.
TNifTriShapeData UnitBox() {
    static const TNifVec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                        {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    TNifTriShapeData box;
    for (const TNifVec3& n : normals) {
        // Two axes across the face, so its four corners are n ± u ± v.
        const TNifVec3 u = n.x != 0 ? TNifVec3{0, 1, 0} : TNifVec3{1, 0, 0};
        const TNifVec3 v = n.z != 0 ? TNifVec3{0, 1, 0} : TNifVec3{0, 0, 1};
        const auto first = static_cast<uint16_t>(box.Vertices.size());
        for (const auto& [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            box.Vertices.push_back({(n.x + a * u.x + b * v.x) / 2, (n.y + a * u.y + b * v.y) / 2,
                                    (n.z + a * u.z + b * v.z) / 2});
            box.Normals.push_back(n);
            box.TexCoords.push_back({(a + 1) / 2.0f, (b + 1) / 2.0f});
        }
        for (int corner : {0, 1, 2, 0, 2, 3})
            box.Indices.push_back(static_cast<uint16_t>(first + corner));
    }
    box.TexCoordSets = 2;
    return box;
}

// The layout of one period of the re-read trap: the type string, the vertex count, the skipped
// byte, then flag bytes to the end of the period.
constexpr int64_t TrapTypeLength = 4 + 14; // "NiTriShapeData"
constexpr int64_t TrapVertexCountAt = TrapTypeLength;
constexpr int64_t TrapVerticesAt = TrapVertexCountAt + 3;
constexpr int64_t TrapFlagsFrom = TrapVertexCountAt + 2; // the skipped byte is 0xFF too

// Where the periods begin and end, to tell which bytes are 0xFF.
struct TTrapLayout {
    int64_t First = 0;
    int64_t Period = 0;
    int64_t End = 0;
    bool IsFlag(int64_t at) const {
        return at >= First && at < End && (at - First) % Period >= TrapFlagsFrom;
    }
    // Whether a block at start with this vertex count reads its vertices and then fails a count:
    // each flag it reads must be a 0xFF byte, and one array behind the vertices must not fit.
    bool VertexCountTraps(int64_t start, int64_t count) const {
        int64_t at = start + TrapVerticesAt + 12 * count; // the normals flag
        for (const int64_t element : {12, 16}) {          // normals, then colours
            if (!IsFlag(at))
                return false;
            if (element * count > End - at - 1)
                return true;
            at += 1 + element * count + (element == 12 ? 16 : 0);
        }
        return IsFlag(at) && 255 * 8 * count > End - at - 2; // 255 coordinate sets
    }
};

} // namespace

TBenchmarkModel BlockHeavyModel(int shapes, int shapesPerGroup) {
    shapes = std::max(shapes, 0);
    shapesPerGroup = std::max(shapesPerGroup, 1);
    const int groups = (shapes + shapesPerGroup - 1) / shapesPerGroup;
    const TNifTriShapeData box = UnitBox();

    TNifWriter w(2);
    // Blocks in file order: the root, then per group its node followed by its shapes, each
    // shape followed by its data.
    TNifObject root{.Name = "Town"};
    int32_t next = 1;
    for (int g = 0; g < groups; ++g) {
        root.Children.push_back(static_cast<uint32_t>(next));
        next += 1 + 2 * std::min(shapesPerGroup, shapes - g * shapesPerGroup);
    }
    w.Node(root);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(groups))));
    for (int g = 0; g < groups; ++g) {
        const int count = std::min(shapesPerGroup, shapes - g * shapesPerGroup);
        TNifObject group{.Name = "block" + std::to_string(g),
                         .Translation = {static_cast<float>(g % side) * 100,
                                         static_cast<float>(g / side) * 100, 0}};
        const int32_t groupBlock = w.BlockCount();
        for (int s = 0; s < count; ++s)
            group.Children.push_back(static_cast<uint32_t>(groupBlock + 1 + 2 * s));
        w.Node(group);
        for (int s = 0; s < count; ++s) {
            const auto size = static_cast<float>(4 + (g * 7 + s * 3) % 9);
            TNifTriShapeData data = box;
            for (TNifVec3& vertex : data.Vertices)
                vertex = {vertex.x * size, vertex.y * size, (vertex.z + 0.5f) * size};
            data.Colors.assign(data.Vertices.size(), {0.8f, 0.7f - s * 0.01f, 0.5f, 1});
            w.TriShape(
                {.Name = "house" + std::to_string(g) + "_" + std::to_string(s),
                 .Translation = {static_cast<float>(s % 5) * 20, static_cast<float>(s / 5) * 20, 0},
                 .Data = w.BlockCount() + 1});
            w.TriShapeData(data);
        }
    }
    w.EndOfFile();
    return {w.Bytes(), w.BlockCount()};
}

TBenchmarkModel MeshHeavyModel(int meshes) {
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
    for (int i = 0; i + 2 < vertices; i += 3) {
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
    return {w.Bytes(), w.BlockCount()};
}

TBenchmarkModel ReReadTrapModel(int64_t size, int period) {
    period = std::clamp(period, 24, 100);
    TNifWriter w(2);
    w.Node({.Name = "Trap"});
    TTrapLayout layout;
    layout.First = static_cast<int64_t>(w.Size());
    layout.Period = period;
    const int64_t periods = std::max<int64_t>((size - layout.First) / period, 0);
    layout.End = layout.First + periods * period;
    for (int64_t i = 0; i < periods; ++i) {
        const int64_t start = layout.First + i * period;
        const int64_t most = std::min<int64_t>((layout.End - start - TrapVerticesAt) / 12, 65535);
        // Near the end no count traps: 65535 vertices then fail at once, as ordinary damage does.
        int64_t count = 65535;
        for (int64_t candidate = most; candidate > 0 && candidate > most - 256; --candidate)
            if (layout.VertexCountTraps(start, candidate)) {
                count = candidate;
                break;
            }
        w.TypeString("NiTriShapeData");
        w.U16(static_cast<uint16_t>(count));
        w.Fill(period - TrapVertexCountAt - 2, 0xFF);
    }
    return {w.Bytes(), w.BlockCount()};
}

TBenchmarkModel FanOutModel(int levels, uint32_t links, const std::string& leafName) {
    TNifWriter w(2);
    for (int level = 0; level < levels; ++level)
        w.Node({.Children = std::vector<uint32_t>(links, static_cast<uint32_t>(level + 1))});
    w.Node({.Name = leafName});
    return {w.Bytes(), w.BlockCount()};
}
