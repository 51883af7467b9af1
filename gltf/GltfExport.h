// Export to glTF 2.0: the objects reached from a start object through child links, as the scene
// walk visits them, with their meshes and their base colour textures. The window's export command
// and nif2gltf both write through ExportGltf.
#pragma once

#include "NIFFile.h"
#include "TextureRoots.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TGltfAsset;

enum class TUpAxis { Y, Z };

struct TGltfExportOptions {
    // As the viewer's "Apply node rotations": node rotations are drawn only on request.
    bool ApplyRotations = false;
    // Y: the model's Z up turned to glTF's Y up in every node and mesh, with no extra node;
    // Z: written as stored.
    TUpAxis Up = TUpAxis::Y;
    double Scale = 1; // multiplies every position and translation
};

struct TGltfExportSummary {
    int Nodes = 0;         // one per object entered
    int Meshes = 0;        // meshes written: mesh blocks with equal arrays and material share one
    int64_t Triangles = 0; // of the mesh blocks written, each counted once
    int Textures = 0;      // images written
    std::vector<std::string> Warnings;
};

// What the asset's nodes may cost. An object reached through several parents becomes a node
// under each, so a file of a few KB can ask for tens of thousands of nodes with long names (the
// tree stops only at MaxTreeItems and MaxTreeLabelBytes). The nodes may number ExportNodeFloor
// plus ExportFanOut times the model's objects, and their names (as stored) may hold
// ExportNameFloor plus ExportFanOut times the bytes of the names of the model's objects; the
// export's cost then grows with the file. Past either limit the export stops with Exception
// "Export too large: more than %lld nodes" or "Export too large: more than %lld bytes of node
// names", and nothing is written.
constexpr int64_t ExportNodeFloor = 2048;
constexpr int64_t ExportNameFloor = 128 << 10;
constexpr int64_t ExportFanOut = 16;

// Writes the asset to outputPath: ".glb" one binary file, ".gltf" the JSON with "<stem>.bin" and
// "<stem>_<n>.png" beside it. Nodes keep names, translation, uniform scale and (by option)
// rotation; an object reached through several parents becomes a node under each, sharing one
// mesh; ancestors are the objects above start on its tree path (see WalkScene), and an object
// already on the path becomes a leaf. The turn to Y up and the scale (options) are part of every
// node's placement and mesh, so the start object is the scene's one root node.
// Textures are looked up in the roots as the viewer looks them up (TTextureFinder); the overloads
// with textureFolder take that folder as the only root.
// Damage does not end the export: a mesh with an index past its vertices or a value that is no
// finite number, and an image not found or not readable, are left out with a warning naming them.
// The files are written all or none (WriteFilesAtomically). Raises Exception for an output name
// that ends in neither extension, for an asset past the node limits above, and "Cannot write
// file %s: <reason>".
TGltfExportSummary ExportGltf(const TNIFFile& model, const TNIFNode* start,
                              std::span<const TNIFNode* const> ancestors,
                              const std::vector<TTextureRoot>& textureRoots,
                              const std::string& outputPath,
                              const TGltfExportOptions& options = {});
TGltfExportSummary ExportGltf(const TNIFFile& model, const TNIFNode* start,
                              std::span<const TNIFNode* const> ancestors,
                              const std::string& textureFolder, const std::string& outputPath,
                              const TGltfExportOptions& options = {});

// ExportGltf's work without the writing: the asset (made for the output's name) holds the
// export, for asset.Files() or asset.Write().
TGltfExportSummary BuildGltf(const TNIFFile& model, const TNIFNode* start,
                             std::span<const TNIFNode* const> ancestors,
                             const std::vector<TTextureRoot>& textureRoots, TGltfAsset& asset,
                             const TGltfExportOptions& options = {});
TGltfExportSummary BuildGltf(const TNIFFile& model, const TNIFNode* start,
                             std::span<const TNIFNode* const> ancestors,
                             const std::string& textureFolder, TGltfAsset& asset,
                             const TGltfExportOptions& options = {});

// "<n> nodes, <n> meshes, <n> triangles, <n> textures, <n> warnings"
std::string SummaryLine(const TGltfExportSummary& summary);
