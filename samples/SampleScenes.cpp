/*
 * Assembles NIF scene files for the sample towns, a single house and a dome from the geometry
 * builders. TSceneBuilder keeps blocks in a vector whose positions are their link values: each
 * Add... call returns the new block's index, AddChild and AddProperty append that index to an
 * earlier node's or shape's lists, and Write streams the blocks in order through TNifWriter. A
 * town takes the path TownPlan, which picks and gathers a layout, then BuildTownModel, which adds
 * shared render blocks, a visible/collision switch, ground, houses, an optional tower, trees and
 * hulls before writing layout 2. BuildHouseModel writes layout 1 with vertex-coloured meshes.
 * BuildUntexturedDomeModel bypasses the builder and writes fixed block indices directly.
 */
#include "SampleScenes.h"

#include "SampleTextures.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

// ---- TSceneBuilder

int32_t TSceneBuilder::Add(TBlock block) {
    // The index is the block's position in FBlocks, which is also the order Write emits them in.
    // No block is ever removed, so returned indices stay valid.
    FBlocks.push_back(std::move(block));
    return static_cast<int32_t>(FBlocks.size() - 1);
}

int32_t TSceneBuilder::AddNode(const TNifObject& fields) {
    return Add(TNodeBlock{fields});
}

int32_t TSceneBuilder::AddLODNode(const TNifObject& fields) {
    return Add(TNodeBlock{fields, true});
}

int32_t TSceneBuilder::AddShape(const TNifObject& fields, const TNifTriShapeData& data) {
    TNifObject shape = fields;
    // The data block is pushed right after the shape, so its index is the shape's index + 1. With
    // 5 blocks already present, the shape gets 5 and the data gets 6.
    shape.Data = static_cast<int32_t>(FBlocks.size() + 1);
    const int32_t block = Add(TShapeBlock{shape});
    Add(data);
    return block;
}

// Property blocks are stored as given. They affect nothing until an AddProperty call links them.
int32_t TSceneBuilder::AddZBuffer(const TNifZBufferProperty& fields) {
    return Add(fields);
}
int32_t TSceneBuilder::AddVertexColor(const TNifVertexColorProperty& fields) {
    return Add(fields);
}
int32_t TSceneBuilder::AddMaterial(const TNifMaterialProperty& fields) {
    return Add(fields);
}
int32_t TSceneBuilder::AddTextureMode(const TNifTextureModeProperty& fields) {
    return Add(fields);
}
int32_t TSceneBuilder::AddTexturing(const TNifTexturingProperty& fields) {
    return Add(fields);
}
int32_t TSceneBuilder::AddImage(const TNifImage& fields) {
    return Add(fields);
}

void TSceneBuilder::AddProperty(int32_t object, int32_t property) {
    TNifObject* fields = nullptr;
    // FBlocks.at throws std::out_of_range for a bad index. Only node blocks, including LOD nodes,
    // and shape blocks have property lists.
    if (auto* node = std::get_if<TNodeBlock>(&FBlocks.at(static_cast<size_t>(object))))
        fields = &node->Fields;
    else if (auto* shape = std::get_if<TShapeBlock>(&FBlocks.at(static_cast<size_t>(object))))
        fields = &shape->Fields;
    else
        throw std::logic_error("Properties belong to nodes and shapes");
    fields->Properties.push_back(static_cast<uint32_t>(property));
}

void TSceneBuilder::AddChild(int32_t node, int32_t child) {
    // Children can be added to LOD nodes too, since those are TNodeBlock with LevelOfDetail set.
    auto* block = std::get_if<TNodeBlock>(&FBlocks.at(static_cast<size_t>(node)));
    if (!block)
        throw std::logic_error("Children can only be added to a node");
    block->Fields.Children.push_back(static_cast<uint32_t>(child));
}

// Dispatches on the variant's alternative. Blocks are written in insertion order, so every stored
// link still names the right block in the output.
std::string TSceneBuilder::Write(int layout) const {
    TNifWriter w(layout);
    for (const TBlock& block : FBlocks) {
        std::visit(
            [&w](const auto& b) {
                using T = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<T, TNodeBlock>)
                    b.LevelOfDetail ? w.LODNode(b.Fields) : w.Node(b.Fields);
                else if constexpr (std::is_same_v<T, TShapeBlock>)
                    w.TriShape(b.Fields);
                else if constexpr (std::is_same_v<T, TNifTriShapeData>)
                    w.TriShapeData(b);
                else if constexpr (std::is_same_v<T, TNifZBufferProperty>)
                    w.ZBufferProperty(b);
                else if constexpr (std::is_same_v<T, TNifVertexColorProperty>)
                    w.VertexColorProperty(b);
                else if constexpr (std::is_same_v<T, TNifMaterialProperty>)
                    w.MaterialProperty(b);
                else if constexpr (std::is_same_v<T, TNifTextureModeProperty>)
                    w.TextureModeProperty(b);
                else if constexpr (std::is_same_v<T, TNifTexturingProperty>)
                    w.TexturingProperty(b);
                else if constexpr (std::is_same_v<T, TNifImage>)
                    w.Image(b);
            },
            block);
    }
    // Called once, after every block has been written.
    w.EndOfFile();
    return w.Bytes();
}

// ---- Meshes

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

TNifColor Rgb(float r, float g, float b) {
    return {r, g, b, 1};
}

// A value from -1 to 1 that changes from vertex to vertex but is the same on every run.
float Jitter(const TNifVec3& p, uint32_t seed) {
    // Coordinates are rounded to eighths of a unit before hashing, so vertices sharing a position,
    // such as the seam columns of a lathe, get the same value. h % 2001 lies in 0..2000, which
    // maps to -1..1; for example 1500 gives 0.5.
    const uint32_t h = HashBlock(static_cast<uint32_t>(std::lround(p.x * 8)) ^
                                     static_cast<uint32_t>(std::lround(p.z * 8)) * 31u,
                                 static_cast<uint32_t>(std::lround(p.y * 8)), seed);
    return static_cast<float>(h % 2001) / 1000.0f - 1.0f;
}

TSurfaceStyle Textured(float tile) {
    // Leaves Color unset, so these meshes carry normals and texture coordinates but no colours.
    return {.Normals = true, .TexCoords = true, .TileSize = tile};
}

TSurfaceStyle Coloured(TNifColor base, float jitter) {
    return {.Normals = true,
            .TexCoords = false,
            .TileSize = 100,
            .Color = [base, jitter](const TNifVec3& p) {
                // Brightness varies by up to ±jitter, and each channel is capped at 1. For base
                // green 0.52 with jitter 0.18 and Jitter 1, green is 0.52 * 1.18 ≈ 0.614.
                const float j = 1 + jitter * Jitter(p, 7);
                return Rgb(std::min(1.0f, base.r * j), std::min(1.0f, base.g * j),
                           std::min(1.0f, base.b * j));
            }};
}

void AddDoorAndWindows(TNifTriShapeData& mesh, const THouse& house) {
    // In house-local coordinates, centred on the origin. The node supplies position and scale.
    const float x0 = -house.Width / 2, y0 = -house.Depth / 2;
    const float x1 = -x0, y1 = -y0;
    const float out = 1.5f; // in front of the wall, so the depth test keeps it
    const TSurfaceStyle door = Coloured(Rgb(0.45f, 0.28f, 0.15f), 0.05f);
    const TSurfaceStyle glass = Coloured(Rgb(0.30f, 0.38f, 0.52f), 0.08f);
    // For Height 250, the sill is at 137.5 and the pane is min(60, 62.5) = 60 high.
    const float sill = house.Height * 0.55f, pane = std::min(60.0f, house.Height * 0.25f);
    const TNifVec3 up{0, 0, 1};
    // Front (-Y): the door in the middle, a window to each side.
    AddQuadGrid(mesh, {-30, y0 - out, 0}, {60, 0, 0}, up * 115, 1, 1, door);
    // The windows sit 20% of the width in from each end. The right-hand one subtracts its own
    // 50-unit width so that its far edge lands there.
    for (float x : {x0 + house.Width * 0.2f, x1 - house.Width * 0.2f - 50})
        AddQuadGrid(mesh, {x, y0 - out, sill}, {50, 0, 0}, up * pane, 1, 1, glass);
    // Back (+Y) and the two sides, one window each.
    AddQuadGrid(mesh, {25, y1 + out, sill}, {-50, 0, 0}, up * pane, 1, 1, glass);
    AddQuadGrid(mesh, {x1 + out, -25, sill}, {0, 50, 0}, up * pane, 1, 1, glass);
    AddQuadGrid(mesh, {x0 - out, 25, sill}, {0, -50, 0}, up * pane, 1, 1, glass);
}

} // namespace

THouseMeshes BuildHouseMeshes(const THouse& house) {
    THouseMeshes meshes;
    const float x0 = -house.Width / 2, y0 = -house.Depth / 2;
    // Walls use 40-unit cells and 160-unit texture repeats. The roof's eaves sit at the wall
    // height with a 24-unit overhang, and its gable triangles go into the walls mesh so they take
    // the brick texture.
    AddWalls(meshes.Walls, x0, y0, house.Width, house.Depth, 0, house.Height, 40, Textured(160));
    AddRoof(meshes.Roof, meshes.Walls, house.Roof, x0, y0, house.Width, house.Depth, house.Height,
            house.Rise, 24, Textured(140), Textured(160));
    AddDoorAndWindows(meshes.Details, house);
    return meshes;
}

namespace {

TNifTriShapeData GroundMesh(float x0, float y0, float x1, float y1, int nx, int ny) {
    TSurfaceStyle style = Textured(400);
    // A gentle tint over the grass, so that the meadow is not one flat colour.
    style.Color = [](const TNifVec3& p) {
        // t lies in 0..1 and changes over hundreds of units. Red runs 0.82..1, green 0.95..1 and
        // blue 0.78..0.88.
        const float t = 0.5f + 0.5f * std::sin(p.x / 530) * std::cos(p.y / 410);
        return Rgb(0.82f + 0.18f * t, 0.95f + 0.05f * (1 - t), 0.78f + 0.1f * t);
    };
    TNifTriShapeData mesh;
    AddQuadGrid(mesh, {x0, y0, 0}, {x1 - x0, 0, 0}, {0, y1 - y0, 0}, nx, ny, style);
    return mesh;
}

TNifTriShapeData PavingMesh(const std::vector<TPaving>& streets) {
    TNifTriShapeData mesh;
    for (const TPaving& s : streets) {
        // About one cell per 200 units, truncated, with at least one. A width of 4800 gives 24.
        const int nx = std::max(1, static_cast<int>((s.X1 - s.X0) / 200));
        const int ny = std::max(1, static_cast<int>((s.Y1 - s.Y0) / 200));
        // Each paving sits at its Lift height above the ground plane.
        AddQuadGrid(mesh, {s.X0, s.Y0, s.Lift}, {s.X1 - s.X0, 0, 0}, {0, s.Y1 - s.Y0, 0}, nx, ny,
                    Textured(120));
    }
    return mesh;
}

void AddTreeMeshes(TNifTriShapeData& trunk, TNifTriShapeData& crown) {
    // The trunk is a tapering cylinder, radius 16 to 12 over height 0 to 120, with 6 slices.
    AddLathe(
        trunk, {0, 0, 0},
        [](float t) {
            return std::pair{16.0f - 4 * t, 120 * t};
        },
        6, 2, Coloured(Rgb(0.40f, 0.27f, 0.16f), 0.06f));
    // The crown's radius is zero at both ends, from z = 190-85 = 105 to 275. The tip triangles
    // collapse and are dropped, and the crown's bottom overlaps the trunk's top at 120.
    AddLathe(
        crown, {0, 0, 190},
        [](float t) {
            const float a = Pi * t;
            return std::pair{90 * std::sin(a), -85 * std::cos(a)};
        },
        10, 6, Coloured(Rgb(0.24f, 0.52f, 0.20f), 0.18f));
}

void AddTowerMeshes(TNifTriShapeData& walls, TNifTriShapeData& roof) {
    AddLathe(
        walls, {0, 0, 0},
        [](float t) {
            // A cylinder of radius 130 and height 780.
            return std::pair{130.0f, 780 * t};
        },
        8, 8, Textured(160));
    AddLathe(
        roof, {0, 0, 780},
        [](float t) {
            // A cone starting at 780 with base radius 175, reaching 45 beyond the wall, up to
            // 780+340 = 1120. The collision box below uses that height and a 260 = 2*130 width.
            return std::pair{175 * (1 - t), 340 * t};
        },
        8, 4, Textured(140));
}

// A lidded box around each building, for the "collision" side of the switch: plain, without
// normals, colours or texture.
TNifTriShapeData CollisionMesh(const TTownPlan& plan) {
    // Normals, texture coordinates and colours are all off. Positions are the only per-vertex
    // data.
    const TSurfaceStyle plain{.Normals = false, .TexCoords = false};
    TNifTriShapeData mesh;
    const auto box = [&](float cx, float cy, float w, float d, float h) {
        // The 1000-unit cell usually leaves one cell per wall, because Cells gives at least 1. The
        // lid is a single quad facing +Z, since Cross(+X, +Y) = +Z.
        AddWalls(mesh, cx - w / 2, cy - d / 2, w, d, 0, h, 1000, plain);
        AddQuadGrid(mesh, {cx - w / 2, cy - d / 2, h}, {w, 0, 0}, {0, d, 0}, 1, 1, plain);
    };
    for (const THouse& h : plan.Houses)
        box(h.X, h.Y, h.Width * h.Scale, h.Depth * h.Scale, (h.Height + h.Rise) * h.Scale);
    if (plan.HasTower)
        box(plan.TowerX, plan.TowerY, 260 * plan.TowerScale, 260 * plan.TowerScale,
            1120 * plan.TowerScale);
    return mesh;
}

// Link values for a block's property or child list.
std::vector<uint32_t> Links(std::initializer_list<int32_t> blocks) {
    // Each signed block index is cast to the unsigned link type in the given order.
    std::vector<uint32_t> links;
    for (int32_t block : blocks)
        links.push_back(static_cast<uint32_t>(block));
    return links;
}

// The blocks every sample shares: render state, and per texture a texturing property and a
// material of the texture's average colour, which a shape shows where its texture is not found.
struct TSharedBlocks {
    // Block indices into the scene builder.
    int32_t ZBuffer, VertexColor, TextureMode;
    // Indexed by texture number, such as txBricks. The texture list must not be longer than
    // SampleTextureCount.
    int32_t Material[SampleTextureCount];
    int32_t Texturing[SampleTextureCount];
};

TSharedBlocks AddSharedBlocks(TSceneBuilder& scene) {
    TSharedBlocks shared{};
    shared.ZBuffer =
        scene.AddZBuffer({.Name = "zbuffer", .FlagA = true, .FlagB = true, .ValueA = 3});
    shared.VertexColor = scene.AddVertexColor({.Name = "vertexcolors", .ValueA = 1, .ValueB = 0});
    shared.TextureMode = scene.AddTextureMode({.Name = "texturemode"});
    const auto& textures = SampleTextures();
    for (size_t i = 0; i < textures.size(); ++i) {
        const TDdsColor average = AverageColor(textures[i]);
        // Scales 0..255 channels to 0..1.
        const TNifVec3 colour{average.r / 255.0f, average.g / 255.0f, average.b / 255.0f};
        // The name is FileName up to its first '.', or the whole name when there is none. The
        // first two triples take the average colour and the last two are zero.
        shared.Material[i] = scene.AddMaterial(
            {.Name = textures[i].FileName.substr(0, textures[i].FileName.find('.')),
             .Triples = {colour, colour, TNifVec3{0, 0, 0}, TNifVec3{0, 0, 0}},
             .ScalarA = 10,
             .ScalarB = 1});
        // The image names the stored file. The texturing property links it through slot 0.
        const int32_t image = scene.AddImage(
            {.FileName = textures[i].StoredName, .SourceTexture = textures[i].SourceTexture});
        TNifTexturingProperty texturing{
            .Name = textures[i].FileName.substr(0, textures[i].FileName.find('.'))};
        texturing.Slots[0] = TNifTextureSlot{.ImageID = image};
        shared.Texturing[i] = scene.AddTexturing(texturing);
    }
    return shared;
}

// Root "Scene" -> "collisionswitch" -> "visible" and "collision"; returns those two.
std::pair<int32_t, int32_t> AddSwitch(TSceneBuilder& scene, int32_t root) {
    // The switch node is built before its two children, and the children are linked in the order
    // visible, collision.
    const int32_t switchNode = scene.AddNode({.Name = "collisionswitch"});
    scene.AddChild(root, switchNode);
    const int32_t visible = scene.AddNode({.Name = "visible"});
    const int32_t collision = scene.AddNode({.Name = "collision"});
    scene.AddChild(switchNode, visible);
    scene.AddChild(switchNode, collision);
    return {visible, collision};
}

void AddHouse(TSceneBuilder& scene, const TSharedBlocks& shared, int32_t parent,
              const THouse& house, const std::string& name) {
    const THouseMeshes meshes = BuildHouseMeshes(house);
    // The node carries the house's placement and scale, because BuildHouseMeshes builds around the
    // origin.
    const int32_t node =
        scene.AddNode({.Name = name, .Translation = {house.X, house.Y, 0}, .Scale = house.Scale});
    scene.AddChild(parent, node);
    scene.AddChild(node, scene.AddShape({.Name = name + " walls",
                                         .Properties = Links({shared.Material[txBricks],
                                                              shared.Texturing[txBricks]})},
                                        meshes.Walls));
    scene.AddChild(node, scene.AddShape({.Name = name + " roof",
                                         .Properties = Links({shared.Material[txRoofTiles],
                                                              shared.Texturing[txRoofTiles]})},
                                        meshes.Roof));
    // The details carry only the vertex colour property, since their meshes have colours and no
    // texture coordinates.
    scene.AddChild(node, scene.AddShape({.Name = name + " doors and windows",
                                         .Properties = Links({shared.VertexColor})},
                                        meshes.Details));
}

void AddTree(TSceneBuilder& scene, int32_t vertexColor, int32_t parent, const TTree& tree,
             const std::string& name) {
    TNifTriShapeData trunk, crown;
    AddTreeMeshes(trunk, crown);
    // An LOD node with a single range from 0 to 8000.
    const int32_t node = scene.AddLODNode({.Name = name,
                                           .Translation = {tree.X, tree.Y, 0},
                                           .Scale = tree.Scale,
                                           .LODRanges = {{0, 8000}}});
    scene.AddChild(parent, node);
    // One link list is shared by both shapes.
    const std::vector<uint32_t> colours = Links({vertexColor});
    scene.AddChild(node, scene.AddShape({.Name = name + " trunk", .Properties = colours}, trunk));
    scene.AddChild(node, scene.AddShape({.Name = name + " crown", .Properties = colours}, crown));
}

std::string Numbered(const std::string& stem, size_t n) {
    // Counts from 1 with two digits up to 99. n = 0 gives "01", n = 8 gives "09" and n = 9 gives
    // "10".
    return stem + (n < 9 ? "0" : "") + std::to_string(n + 1);
}

} // namespace

// ---- The towns

namespace {

// Sizes that vary from house to house but are the same on every run.
THouse SizedHouse(float x, float y, TRoofKind roof, uint32_t seed, float size = 1) {
    const auto pick = [seed](uint32_t salt, float lo, float hi) {
        // The hash taken mod 1001 gives a fraction 0..1 in thousandths. Each field uses its own
        // salt, so one seed yields one fixed house.
        return lo + (hi - lo) * static_cast<float>(HashBlock(seed, salt, 11) % 1001) / 1000.0f;
    };
    return {.X = x,
            .Y = y,
            .Width = pick(1, 250, 360),
            .Depth = pick(2, 220, 300),
            .Height = pick(3, 210, 280),
            .Rise = pick(4, 130, 190),
            .Roof = roof,
            .Scale = size * pick(5, 0.9f, 1.15f)};
}

// Moves everything towards the middle of the home view by the factor, so that the plans can be
// drawn on a round grid and still keep every roof and tree top inside the view.
void Gather(TTownPlan& plan, float factor) {
    // x is scaled about 0 and y about 1000. With factor 0.8, x -900 becomes -720 and y 1440
    // becomes 1352.
    const auto x = [factor](float v) { return v * factor; };
    const auto y = [factor](float v) { return 1000 + (v - 1000) * factor; };
    for (THouse& h : plan.Houses)
        h.X = x(h.X), h.Y = y(h.Y);
    for (TTree& t : plan.Trees)
        t.X = x(t.X), t.Y = y(t.Y);
    for (TPaving& p : plan.Streets)
        p.X0 = x(p.X0), p.X1 = x(p.X1), p.Y0 = y(p.Y0), p.Y1 = y(p.Y1);
    // The tower position is scaled even when HasTower is false.
    plan.TowerX = x(plan.TowerX), plan.TowerY = y(plan.TowerY);
}

constexpr TRoofKind GX = TRoofKind::GableAlongX, GY = TRoofKind::GableAlongY, HP = TRoofKind::Hip;

} // namespace

namespace {

// A village street running east to west, houses on both sides.
TTownPlan StreetVillage() {
    TTownPlan plan;
    plan.Streets = {{-2400, 880, 2400, 1120}};
    for (int i = 0; i < 4; ++i) {
        // Houses are 600 apart from -900 to 900. The far row is shifted 60 along x, and each row
        // alternates its roof kind with i's parity.
        const float x = -900 + 600.0f * i;
        // Seeds 100+i and 200+i keep every house on this street different.
        plan.Houses.push_back(SizedHouse(x, 560, i % 2 ? GY : GX, 100 + i));
        plan.Houses.push_back(SizedHouse(x + 60, 1440, i % 2 ? HP : GY, 200 + i));
    }
    plan.Trees = {{-600, 180, 1.1f},   {620, 200, 0.9f},   {0, 160, 1.0f},
                  {-1250, 1850, 1.2f}, {-300, 1880, 0.8f}, {1240, 1820, 1.0f}};
    return plan;
}

// A square with a tower in its middle, houses around it.
TTownPlan TowerSquare() {
    TTownPlan plan;
    plan.Streets = {{-470, 530, 470, 1470}, {-120, -1000, 120, 530, 0.5f}};
    plan.HasTower = true;
    // The tower stands in the square's middle.
    plan.TowerX = 0, plan.TowerY = 1000, plan.TowerScale = 0.9f;
    plan.Houses = {SizedHouse(-850, 1000, GY, 301), SizedHouse(860, 1000, GY, 302),
                   SizedHouse(-720, 1720, HP, 303), SizedHouse(0, 1800, GX, 304),
                   SizedHouse(720, 1720, HP, 305),  SizedHouse(-700, 270, GX, 306),
                   SizedHouse(700, 280, GX, 307)};
    plan.Trees = {{-1250, 320, 1.0f}, {1260, 300, 1.2f}, {-1250, 1700, 0.9f},
                  {1240, 1680, 1.1f}, {-300, 300, 0.8f}, {320, 320, 0.8f}};
    return plan;
}

// A crossroads with smaller houses, three to a corner, and a watch tower in place of the
// north-east corner's first house.
TTownPlan Crossroads() {
    TTownPlan plan;
    plan.Streets = {
        {-2400, 920, 2400, 1080}, {-80, -1000, 80, 920, 1.5f}, {-80, 1080, 80, 3000, 1.5f}};
    plan.HasTower = true;
    plan.TowerX = 340, plan.TowerY = 1300, plan.TowerScale = 0.75f;
    for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
            // Quadrant numbers 0, 2, 4 and 6 give seeds 400 to 406. The +10 and +20 offsets keep
            // every house's seed distinct.
            const uint32_t seed = 400 + static_cast<uint32_t>((sx + 1) * 2 + sy + 1);
            // In the (+,+) quadrant the inner house would stand at (340, 1300), which is the
            // tower's place.
            if (!(sx > 0 && sy > 0))
                plan.Houses.push_back(SizedHouse(sx * 340.0f, 1000 + sy * 300.0f, GX, seed, 0.8f));
            plan.Houses.push_back(SizedHouse(sx * 850.0f, 1000 + sy * 310.0f, HP, seed + 10, 0.8f));
            plan.Houses.push_back(SizedHouse(sx * 620.0f, 1000 + sy * 760.0f, GY, seed + 20, 0.8f));
        }
    }
    plan.Trees = {{-1250, 700, 1.0f}, {1250, 700, 1.1f}, {-250, 1800, 0.9f}, {250, 200, 0.9f},
                  {-1200, 200, 1.2f}, {1200, 250, 0.8f}, {-250, 150, 0.8f},  {1150, 1850, 1.0f}};
    return plan;
}

} // namespace

// Accepts 1 to 3. Any other number throws std::out_of_range.
TTownPlan TownPlan(int number) {
    TTownPlan plan;
    switch (number) {
    case 1:
        plan = StreetVillage();
        break;
    case 2:
        plan = TowerSquare();
        break;
    case 3:
        plan = Crossroads();
        break;
    default:
        throw std::out_of_range("There are towns 1 to 3");
    }
    // Gathering happens here, so BuildTownModel receives final positions.
    Gather(plan, 0.8f);
    return plan;
}

namespace {

void AddGround(TSceneBuilder& scene, const TSharedBlocks& shared, int32_t parent,
               const TTownPlan& plan) {
    // The meadow has a fixed 4800 x 4000 extent in 200-unit cells and is not gathered with the
    // plan. It uses vertex colours over the grass texture.
    const int32_t ground = scene.AddNode({.Name = "ground"});
    scene.AddChild(parent, ground);
    scene.AddChild(
        ground,
        scene.AddShape({.Name = "meadow",
                        .Properties = Links({shared.VertexColor, shared.Texturing[txGrass]})},
                       GroundMesh(-2400, -1000, 2400, 3000, 24, 20)));
    // Every street goes into one shape with the cobbles' material and texturing.
    scene.AddChild(ground, scene.AddShape({.Name = "streets",
                                           .Properties = Links({shared.Material[txCobbles],
                                                                shared.Texturing[txCobbles]})},
                                          PavingMesh(plan.Streets)));
}

void AddTower(TSceneBuilder& scene, const TSharedBlocks& shared, int32_t parent,
              const TTownPlan& plan) {
    TNifTriShapeData walls, roof;
    AddTowerMeshes(walls, roof);
    // The tower node carries its position and scale. Its meshes are built around the origin.
    const int32_t tower = scene.AddNode(
        {.Name = "tower", .Translation = {plan.TowerX, plan.TowerY, 0}, .Scale = plan.TowerScale});
    scene.AddChild(parent, tower);
    scene.AddChild(tower, scene.AddShape({.Name = "tower walls",
                                          .Properties = Links({shared.Material[txBricks],
                                                               shared.Texturing[txBricks]})},
                                         walls));
    scene.AddChild(tower, scene.AddShape({.Name = "tower roof",
                                          .Properties = Links({shared.Material[txRoofTiles],
                                                               shared.Texturing[txRoofTiles]})},
                                         roof));
}

} // namespace

std::string BuildTownModel(const TTownPlan& plan) {
    TSceneBuilder scene;
    // Being the first block, the root gets index 0.
    const int32_t root = scene.AddNode({.Name = "Scene"});
    const TSharedBlocks shared = AddSharedBlocks(scene);
    // The root carries the render state that holds for the whole scene.
    scene.AddProperty(root, shared.ZBuffer);
    scene.AddProperty(root, shared.TextureMode);
    const auto [visible, collision] = AddSwitch(scene, root);

    AddGround(scene, shared, visible, plan);
    const int32_t houses = scene.AddNode({.Name = "houses"});
    scene.AddChild(visible, houses);
    // Houses are named house01, house02 and so on, in plan order.
    for (size_t i = 0; i < plan.Houses.size(); ++i)
        AddHouse(scene, shared, houses, plan.Houses[i], Numbered("house", i));
    if (plan.HasTower)
        AddTower(scene, shared, visible, plan);
    const int32_t trees = scene.AddNode({.Name = "trees"});
    scene.AddChild(visible, trees);
    for (size_t i = 0; i < plan.Trees.size(); ++i)
        AddTree(scene, shared.VertexColor, trees, plan.Trees[i], Numbered("tree", i));

    // One unlit shape with no properties holds every building's hull.
    scene.AddChild(collision, scene.AddShape({.Name = "hulls"}, CollisionMesh(plan)));
    // Layout 2 is the one that follows property links. See the comment on AddHouseTextures.
    return scene.Write(2);
}

// ---- The house

namespace {

// The mesh drawn in plain vertex colours instead of a texture.
void Recolour(TNifTriShapeData& mesh, TNifColor colour) {
    // Texture coordinates are dropped and colours rebuilt, so the Colors array ends up as long as
    // Vertices, with a ±3% variation from seed 9.
    mesh.TexCoords.clear();
    mesh.Colors.clear();
    for (const TNifVec3& p : mesh.Vertices) {
        const float j = 1 + 0.03f * Jitter(p, 9);
        mesh.Colors.push_back(Rgb(std::min(1.0f, colour.r * j), colour.g * j, colour.b * j));
    }
}

} // namespace

namespace {

// The roof tiles' and the cobbles' image and texturing property, in that order: the version-1
// layout does not read property links, so every textured mesh shows the texture loaded last.
std::array<int32_t, 2> AddHouseTextures(TSceneBuilder& scene) {
    const auto& textures = SampleTextures();
    std::array<int32_t, 2> texturing{};
    size_t k = 0;
    for (int index : {txRoofTiles, txCobbles}) {
        const TSampleTexture& t = textures[static_cast<size_t>(index)];
        // Upper case: the file is found only by the case-insensitive lookup.
        const std::string stored = index == txCobbles ? "COBBLES.DDS" : t.StoredName;
        const int32_t image =
            scene.AddImage({.FileName = stored, .SourceTexture = t.SourceTexture});
        TNifTexturingProperty property{.Name = t.FileName.substr(0, t.FileName.find('.'))};
        property.Slots[0] = TNifTextureSlot{.ImageID = image};
        // Index 0 is the roof tiles and 1 is the cobbles.
        texturing[k++] = scene.AddTexturing(property);
    }
    return texturing;
}

void AddPlasteredHouse(TSceneBuilder& scene, int32_t parent, const THouse& house, int32_t material,
                       int32_t colours, int32_t roofTexturing) {
    THouseMeshes meshes = BuildHouseMeshes(house);
    // Walls become cream and the roof red. The details keep the colours set by AddDoorAndWindows.
    Recolour(meshes.Walls, Rgb(0.93f, 0.88f, 0.76f));
    Recolour(meshes.Roof, Rgb(0.74f, 0.34f, 0.20f));
    const int32_t node = scene.AddNode(
        {.Name = "house", .Translation = {house.X, house.Y, 0}, .Scale = house.Scale});
    scene.AddChild(parent, node);
    scene.AddChild(node, scene.AddShape({.Name = "walls", .Properties = Links({material, colours})},
                                        meshes.Walls));
    // The roof links a texturing property, but after Recolour its mesh has no texture coordinates.
    scene.AddChild(node,
                   scene.AddShape({.Name = "roof", .Properties = Links({material, roofTexturing})},
                                  meshes.Roof));
    scene.AddChild(node,
                   scene.AddShape({.Name = "doors and windows", .Properties = Links({colours})},
                                  meshes.Details));
}

} // namespace

std::string BuildHouseModel() {
    // Only the cobbled yard carries texture coordinates, so it alone shows the texture that
    // was loaded last; the house itself is coloured by its vertices.
    TSceneBuilder scene;
    const int32_t root = scene.AddNode({.Name = "Scene"});
    const int32_t zbuffer =
        scene.AddZBuffer({.Name = "zbuffer", .FlagA = true, .FlagB = true, .ValueA = 3});
    // The vertex colour property takes ValueA 1. ValueB is left at its default here, unlike the
    // town's.
    const int32_t colours = scene.AddVertexColor({.Name = "vertexcolors", .ValueA = 1});
    const int32_t material = scene.AddMaterial(
        {.Name = "material",
         .Triples = {TNifVec3{1, 1, 1}, TNifVec3{1, 1, 1}, TNifVec3{0, 0, 0}, TNifVec3{0, 0, 0}},
         .ScalarA = 10,
         .ScalarB = 1});
    // The textures are added before the switch, so the cobbles' texturing is the last texturing
    // block in the file.
    const std::array<int32_t, 2> texturing = AddHouseTextures(scene);
    scene.AddProperty(root, zbuffer);
    const auto [visible, collision] = AddSwitch(scene, root);

    TNifTriShapeData lawn;
    // 3200 x 3000 in 200-unit cells, with vertex colours only.
    AddQuadGrid(lawn, {-1600, -500, 0}, {3200, 0, 0}, {0, 3000, 0}, 16, 15,
                Coloured(Rgb(0.36f, 0.62f, 0.28f), 0.05f));
    scene.AddChild(visible, scene.AddShape({.Name = "lawn", .Properties = Links({colours})}, lawn));
    scene.AddChild(visible, scene.AddShape({.Name = "yard", .Properties = Links({texturing[1]})},
                                           PavingMesh({{-760, 420, 760, 1580}})));
    // The same house goes into the scene and into the collision plan, so the hull matches the
    // drawn house.
    const THouse house{.X = 0,
                       .Y = 1000,
                       .Width = 380,
                       .Depth = 300,
                       .Height = 250,
                       .Rise = 170,
                       .Roof = TRoofKind::Hip,
                       .Scale = 1.6f};
    AddPlasteredHouse(scene, visible, house, material, colours, texturing[0]);
    const int32_t trees = scene.AddNode({.Name = "trees"});
    scene.AddChild(visible, trees);
    const TTree garden[] = {{-1050, 600, 1.2f}, {1000, 1450, 1.0f}, {1080, 620, 0.9f}};
    for (size_t i = 0; i < std::size(garden); ++i)
        AddTree(scene, colours, trees, garden[i], Numbered("tree", i));

    // A plan with just this house and no tower, used only for its hull.
    TTownPlan alone;
    alone.Houses = {house};
    scene.AddChild(collision, scene.AddShape({.Name = "hull"}, CollisionMesh(alone)));
    return scene.Write(1);
}

// The profile is a quarter circle of radius 400, so the lathe makes a hemisphere. The top ring
// collapses and its triangles are dropped. The default style keeps normals and texture
// coordinates.
std::string BuildUntexturedDomeModel(TNifVec3 diffuse, std::optional<TNifColor> vertexColour,
                                     bool namesMissingTexture) {
    TSurfaceStyle style;
    if (vertexColour)
        style.Color = [colour = *vertexColour](const TNifVec3&) { return colour; };
    TNifTriShapeData dome;
    AddLathe(
        dome, {0, 0, 0},
        [](float t) {
            const float angle = t * std::numbers::pi_v<float> / 2;
            return std::pair<float, float>{400 * std::cos(angle), 400 * std::sin(angle)};
        },
        24, 8, style);
    // Written without TSceneBuilder, so the links are fixed by write order: 0 node, 1 shape, 2
    // data, 3 material, 4 texturing, 5 image. The texturing and image blocks are written only
    // together with the {3, 4} property list.
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape(
        {.Name = "dome",
         .Properties = namesMissingTexture ? std::vector<uint32_t>{3, 4} : std::vector<uint32_t>{3},
         .Data = 2});
    w.TriShapeData(dome);
    // The diffuse colour fills the first two triples and the other two are zero.
    w.MaterialProperty({.Triples = {diffuse, diffuse, TNifVec3{}, TNifVec3{}}});
    if (namesMissingTexture) {
        TNifTexturingProperty texturing;
        texturing.Slots[0] = TNifTextureSlot{.ImageID = 5};
        w.TexturingProperty(texturing);
        w.Image({.FileName = "nowhere.dds"});
    }
    w.EndOfFile();
    return w.Bytes();
}
