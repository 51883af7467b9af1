// The glTF document the exporter builds: nodes, meshes, materials and textures in one tinygltf
// model, with the binary data gathered by kind until the file is written.
#pragma once

#include "AtomicFile.h"
#include "GltfImages.h"
#include "Nodes.h"

#include <tiny_gltf.h>

#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// One mesh's vertex arrays, all of the same length (the optional ones may be empty), and its
// triangle indices, every one below that length.
// One file of the asset: its path and its bytes.
struct TGltfFile {
    std::string Path;
    std::vector<uint8_t> Bytes;
};

struct TMeshArrays {
    std::vector<TVector3> Positions;
    std::vector<TVector3> Normals;
    std::vector<TColor4> Colors;
    std::vector<TTexCoord2> TexCoords;
    std::vector<uint16_t> Indices;
};

class TGltfAsset {
  public:
    // ".glb" writes one binary file; ".gltf" writes the JSON with "<stem>.bin" and
    // "<stem>_<n>.png" beside it. Any other extension raises Exception.
    explicit TGltfAsset(const std::string& outputPath);

    int AddNode(const std::string& name, int parent); // parent -1: a root of the scene
    tinygltf::Node& Node(int index) { return Model.nodes[static_cast<size_t>(index)]; }
    // The geometry of the arrays; arrays equal to ones added before give the same geometry.
    int AddGeometry(const TMeshArrays& arrays);
    int AddMesh(int geometry, int material, const std::string& name);
    int AddTexture(std::vector<uint8_t> png, const std::string& name);
    int AddMaterial(int texture, bool unlit, const std::string& name);
    // The asset's files as they are written: the .glb alone, or the PNGs, the .bin and the
    // .gltf last. Packs the data into the buffer: call it once, after every Add.
    std::vector<TGltfFile> Files();
    // Writes Files() through WriteFilesAtomically: all or none of them replace what was there.
    // Raises Exception "Cannot write file %s: <reason>" for the first file that cannot be written.
    void Write();

    int NodeCount() const { return static_cast<int>(Model.nodes.size()); }
    int MeshCount() const { return static_cast<int>(Model.meshes.size()); }
    int TextureCount() const { return static_cast<int>(Model.textures.size()); }

  private:
    enum TKind { Vec3Data, ColorData, TexCoordData, IndexData, KindCount };
    struct TGeometry {
        std::map<std::string, int> Attributes;
        int Indices = -1;
    };

    int AddAccessor(TKind kind, const void* data, size_t count, int type, int componentType);
    void SetPositionBounds(int accessor, const std::vector<TVector3>& positions);
    std::vector<unsigned char> PackBuffer();
    std::vector<uint8_t> JsonWithBinFile(size_t binBytes) const;

    std::string Path, Folder, Stem;
    bool Binary = false;
    tinygltf::Model Model;
    std::vector<TGeometry> Geometries;
    std::map<std::pair<std::map<std::string, int>, int>, int> GeometryIndex;
    std::array<std::vector<unsigned char>, KindCount> Data;
    std::vector<TKind> AccessorKinds;
    std::unordered_multimap<size_t, int> KnownAccessors; // by a hash of their bytes
    std::vector<std::vector<uint8_t>> Pngs;
};
