// What the exporter puts into the asset for the shapes it meets: each mesh block converted once,
// each image read and decoded once, one material per texture and lighting, and one mesh per
// geometry and material (mesh blocks with equal arrays share a geometry), however often a shape
// is reached.
#pragma once

#include "GltfAsset.h"
#include "NIFFile.h"
#include "TextureRoots.h"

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

// Text that is valid UTF-8 as it is; any byte that is not part of a valid sequence taken as the
// Latin-1 character of that value. JSON strings must be UTF-8, and names may hold any byte. A zero
// byte becomes U+2400 (the symbol for null): tinygltf's writer ends a string at a zero byte.
std::string Utf8Text(const std::string& bytes);

class TGltfContent {
  public:
    TGltfContent(TGltfAsset& asset, const TNIFFile& model, std::vector<TTextureRoot> textureRoots,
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
    int MaterialFor(int texture, bool unlit);

    TGltfAsset& Asset;
    TTextureFinder Finder;
    std::vector<std::string>& Warnings;
    std::multimap<int32_t, const TNiImage*> ImagesByID; // in block order per ID
    std::map<const TNiTriShapeData*, int> Geometries;
    std::map<int32_t, int> Textures;
    std::map<std::pair<int, bool>, int> Materials;
    std::map<std::pair<int, int>, int> Meshes; // by geometry and material
    int64_t TriangleCount = 0;
};
