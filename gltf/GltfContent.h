// What the exporter puts into the asset for the shapes it meets: each mesh block converted once,
// each texture file read and decoded once however many image blocks name it, one material per
// texture and lighting, and one mesh per geometry and material (mesh blocks with equal arrays share
// a geometry), however often a shape is reached.
#pragma once

#include "GltfAsset.h"
#include "NIFFile.h"
#include "TextureRoots.h"

#include <array>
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
    int ZeroNormals = 0;          // normals of no length, written as (0, 0, 1)
    int64_t SkippedTriangles = 0; // with an index past the vertices (TriangleUsable)
};

// Vertices are those every present array holds; indices are taken in whole triangles, skipping
// each with an index past the vertices, as the viewer draws them. Normals are
// scaled to unit length and colours clamped to 0..1, as GL takes them, their red, green and blue
// then turned from sRGB to linear, as glTF reads COLOR_0; positions and texture coordinates are
// kept as stored.
TMeshConversion ConvertMesh(const TNiTriShapeData& data);

// Names as the window shows them (DisplayUtf8), but for a zero byte, which becomes U+2400 (the
// symbol for null): tinygltf's writer ends a string at a zero byte.
std::string Utf8Text(const std::string& bytes);

// The asset's axes and units against the model's: with YUp a turn of -90 degrees about X takes
// the model's Z up to glTF's Y up; Scale multiplies positions. Every node's placement is the
// model's seen in these axes, and mesh data is turned and scaled once, so no root node is needed.
struct TAssetFrame {
    bool YUp = true;
    double Scale = 1;

    std::array<double, 3> Direction(double x, double y, double z) const;
    std::array<double, 3> Position(double x, double y, double z) const;
    // A rotation (x, y, z, w) of the model turned into the asset's axes.
    std::array<double, 4> Rotation(const std::array<double, 4>& q) const;
    void Apply(TMeshArrays& arrays) const;
};

class TGltfContent {
  public:
    TGltfContent(TGltfAsset& asset, const TNIFFile& model, std::vector<TTextureRoot> textureRoots,
                 TAssetFrame frame, std::vector<std::string>& warnings);

    // Whether the viewer has a texture for the image ID: an image block of it whose file is found
    // and read. A missing or damaged one is a warning naming the object that asked, once per ID.
    bool HasTexture(int32_t imageID, const std::string& objectName);
    // Whether an image block has the ID, its file found or not.
    bool NamesImage(int32_t imageID) const { return ImagesByID.count(imageID) != 0; }
    // The image of the texture the viewer's load made last, which stays bound until a property
    // binds another: the last image block whose file is found and read.
    std::optional<int32_t> LastLoadedImage();
    // The asset's mesh for the shape drawn with the image of that ID (none: untextured), or -1
    // when the shape has no mesh to write.
    int MeshFor(const TNiTriShape& shape, std::optional<int32_t> imageID);
    // The triangles of the mesh blocks written, each block counted once.
    int64_t Triangles() const { return TriangleCount; }

  private:
    // A texture file's image until the asset takes it, or why it could not be read.
    struct TFileTexture {
        std::string Path, Name;
        std::optional<TExportedImage> Image;
        bool ToldScaled = false;
        int Texture = -1;
        std::string Error;
    };

    int GeometryFor(const TNiTriShapeData& data, const std::string& shapeName);
    TFileTexture* FileFor(int32_t imageID, const std::string& objectName);
    TFileTexture* ReadImage(const TNiImage& image);
    int TextureFor(int32_t imageID, const std::string& shapeName);
    const std::optional<TTextureHit>& FindFile(const std::string& storedName);
    int MaterialFor(int texture, bool unlit);

    TGltfAsset& Asset;
    TTextureFinder Finder;
    TAssetFrame Frame;
    std::vector<std::string>& Warnings;
    std::vector<const TNiImage*> Images;                // in block order
    std::multimap<int32_t, const TNiImage*> ImagesByID; // in block order per ID
    std::map<const TNiTriShapeData*, int> Geometries;
    std::map<int32_t, TFileTexture*> ImageFiles;             // by image ID; nullptr: none
    std::map<std::string, std::optional<TTextureHit>> Found; // by stored name
    std::map<std::string, TFileTexture> FileTextures;        // by the file or entry found
    std::map<std::pair<int, bool>, int> Materials;
    std::map<std::pair<int, int>, int> Meshes; // by geometry and material
    int64_t TriangleCount = 0;
};
