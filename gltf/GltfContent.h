// What the exporter puts into the asset for the shapes it meets: each mesh block converted once,
// each texture file read and decoded once however many image blocks name it, one material per
// texture and lighting, and one mesh per geometry and material (mesh blocks with equal arrays share
// a geometry), however often a shape is reached.
#pragma once

#include "GltfAsset.h"
#include "NIFFile.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A mesh block's arrays as the asset takes them, or why it cannot be written (Problem, with no
// Arrays). Neither is set for a mesh without a whole triangle, which has nothing to write.
struct TMeshConversion {
    std::optional<TMeshArrays> Arrays;
    std::string Problem;
    int ZeroNormals = 0; // normals of no length, written as (0, 0, 1)
};

// Vertices are those every present array holds; indices are taken in whole triangles. Normals are
// scaled to unit length and colours clamped to 0..1, as GL takes them; positions and texture
// coordinates are kept as stored.
TMeshConversion ConvertMesh(const TNiTriShapeData& data);

// Names as the window shows them (DisplayUtf8), but for a zero byte, which becomes U+2400 (the
// symbol for null): tinygltf's writer ends a string at a zero byte.
std::string Utf8Text(const std::string& bytes);

class TGltfContent {
  public:
    TGltfContent(TGltfAsset& asset, const TNIFFile& model, std::string textureFolder,
                 std::vector<std::string>& warnings);

    // The asset's mesh for the shape drawn with the image of that ID (none: untextured), or -1
    // when the shape has no mesh to write.
    int MeshFor(const TNiTriShape& shape, std::optional<int32_t> imageID);
    // The triangles of the mesh blocks written, each block counted once.
    int64_t Triangles() const { return TriangleCount; }

  private:
    int GeometryFor(const TNiTriShapeData& data, const std::string& shapeName);
    int TextureFor(int32_t imageID, const std::string& shapeName);
    int TextureFromImage(const TNiImage& image);
    const std::optional<std::string>& FindFile(const std::string& storedName);
    int MaterialFor(int texture, bool unlit);

    // A texture file's texture in the asset, or why it could not be had.
    struct TFileTexture {
        int Texture = -1;
        std::string Error;
    };

    TGltfAsset& Asset;
    std::string TextureFolder;
    std::vector<std::string>& Warnings;
    std::multimap<int32_t, const TNiImage*> ImagesByID; // in block order per ID
    std::map<const TNiTriShapeData*, int> Geometries;
    std::map<int32_t, int> Textures;                         // by image ID
    std::map<std::string, std::optional<std::string>> Found; // by stored name
    std::map<std::string, TFileTexture> FileTextures;        // by the file found
    std::map<std::pair<int, bool>, int> Materials;
    std::map<std::pair<int, int>, int> Meshes; // by geometry and material
    int64_t TriangleCount = 0;
};
