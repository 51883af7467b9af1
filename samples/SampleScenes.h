// The bundled sample models: three small towns (version-2 layout, packed into MPAK archives)
// and a house (version-1 layout, a plain file). Each is a scene under a root "Scene" whose
// "collisionswitch" holds a "visible" and a "collision" child, so that the viewer pre-selects
// the visible part. Z is up; the towns lie around (0, 1000), under the viewer's home camera.
#pragma once

#include "NifWriter.h"
#include "SampleGeometry.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// Collects the blocks of a model before writing them, so that a block can link to blocks added
// after it: every block's number is its place in the list.
class TSceneBuilder {
  public:
    int32_t AddNode(const TNifObject& fields);
    // A level-of-detail node: drawn as a node, its ranges are read and kept.
    int32_t AddLODNode(const TNifObject& fields);
    // The shape and, right after it, its data block; returns the shape's number.
    int32_t AddShape(const TNifObject& fields, const TNifTriShapeData& data);
    int32_t AddZBuffer(const TNifZBufferProperty& fields);
    int32_t AddVertexColor(const TNifVertexColorProperty& fields);
    int32_t AddMaterial(const TNifMaterialProperty& fields);
    int32_t AddTextureMode(const TNifTextureModeProperty& fields);
    int32_t AddTexturing(const TNifTexturingProperty& fields);
    int32_t AddImage(const TNifImage& fields);

    // Appends property to the property links of a node or shape.
    void AddProperty(int32_t object, int32_t property);
    // Appends child to the node's child links.
    void AddChild(int32_t node, int32_t child);
    // The whole stream: header, blocks in the order added, "End Of File".
    std::string Write(int layout) const;

  private:
    struct TNodeBlock {
        TNifObject Fields;
        bool LevelOfDetail = false;
    };
    struct TShapeBlock {
        TNifObject Fields;
    };
    using TBlock = std::variant<TNodeBlock, TShapeBlock, TNifTriShapeData, TNifZBufferProperty,
                                TNifVertexColorProperty, TNifMaterialProperty,
                                TNifTextureModeProperty, TNifTexturingProperty, TNifImage>;
    int32_t Add(TBlock block);
    std::vector<TBlock> FBlocks;
};

struct THouse {
    float X, Y;                 // where the house's node puts it
    float Width, Depth, Height; // of its walls, before the node's scale
    float Rise;                 // of its roof
    TRoofKind Roof;
    float Scale = 1;
};

struct TTree {
    float X, Y;
    float Scale = 1;
};

// A rectangle of paving lying on the ground, Lift units above it.
struct TPaving {
    float X0, Y0, X1, Y1;
    float Lift = 1;
};

struct TTownPlan {
    std::vector<TPaving> Streets;
    std::vector<THouse> Houses;
    std::vector<TTree> Trees;
    bool HasTower = false;
    float TowerX = 0, TowerY = 0, TowerScale = 1;
};

// The plans of town 1 to 3.
TTownPlan TownPlan(int number);

// A town as a version-2 model.
std::string BuildTownModel(const TTownPlan& plan);
// The house as a version-1 model.
std::string BuildHouseModel();
// A dome (a version-2 model, lit, with texture coordinates) under a material of the given diffuse
// colour and no texture; with vertexColour its vertices carry that colour too. With
// namesMissingTexture its texturing property names "nowhere.dds", which is never found.
std::string BuildUntexturedDomeModel(TNifVec3 diffuse, std::optional<TNifColor> vertexColour,
                                     bool namesMissingTexture = false);

// The meshes of one house, in its node's coordinates (the walls' footprint centred on the
// origin, standing on z = 0).
struct THouseMeshes {
    TNifTriShapeData Walls;   // bricks, with the gable ends
    TNifTriShapeData Roof;    // roof tiles
    TNifTriShapeData Details; // door and windows: vertex colours, no texture
};
THouseMeshes BuildHouseMeshes(const THouse& house);
