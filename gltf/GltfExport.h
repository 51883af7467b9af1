// Export to glTF 2.0: the objects reached from a start object through child links, as the scene
// walk visits them, with their meshes and their base colour textures. The window's export command
// and nif2gltf both write through ExportGltf.
#pragma once

#include "NIFFile.h"
#include "SceneTree.h"
#include "TextureRoots.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TGltfExportOptions {
    // The node rotations the viewer draws only on request are part of the model's placement.
    bool ApplyRotations = true;
};

struct TGltfExportSummary {
    int Nodes = 0;         // one per object entered; the Z-up to Y-up root is not counted
    int Meshes = 0;        // meshes written: mesh blocks with equal arrays and material share one
    int64_t Triangles = 0; // of the mesh blocks written, each counted once
    int Textures = 0;      // images written
    std::vector<std::string> Warnings;
};

// Writes the asset to outputPath: ".glb" one binary file, ".gltf" the JSON with "<stem>.bin" and
// "<stem>_<n>.png" beside it. Nodes keep names, translation, uniform scale and (by option)
// rotation; an object reached through several parents becomes a node under each, sharing one
// mesh; ancestors are the objects above start on its tree path (see WalkScene), and an object
// already on the path becomes a leaf. One root node turns the model's Z up into glTF's Y up.
// Textures are looked up in the roots as the viewer looks them up (TTextureFinder); the overload
// with textureFolder takes that folder as the only root.
// Damage does not end the export: a mesh with an index past its vertices or a value that is no
// finite number, and an image not found or not readable, are left out with a warning naming them.
// Raises Exception for an output name that ends in neither extension, and "Cannot write file %s".
TGltfExportSummary ExportGltf(const TNIFFile& model, const TNIFNode* start,
                              std::span<const TNIFNode* const> ancestors,
                              const std::vector<TTextureRoot>& textureRoots,
                              const std::string& outputPath,
                              const TGltfExportOptions& options = {});
TGltfExportSummary ExportGltf(const TNIFFile& model, const TNIFNode* start,
                              std::span<const TNIFNode* const> ancestors,
                              const std::string& textureFolder, const std::string& outputPath,
                              const TGltfExportOptions& options = {});

// The objects above items[index] on its tree path, outermost first: ExportGltf's ancestors for
// an export that starts at that item.
std::vector<const TNIFNode*> TreeAncestors(const std::vector<TTreeItem>& items, size_t index);

// "<n> nodes, <n> meshes, <n> triangles, <n> textures, <n> warnings"
std::string SummaryLine(const TGltfExportSummary& summary);
