#include "GltfAsset.h"

#include "Exceptions.h"
#include "Format.h"
#include "PathText.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

namespace {

// File names the asset refers to must be valid URIs as they stand, and a written file name must
// equal its URI, so the names beside a .gltf file keep only characters a URI needs no escape for.
std::string UriSafe(const std::string& name) {
    std::string safe = name;
    for (char& c : safe)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.'))
            c = '_';
    return safe.empty() ? std::string("model") : safe;
}

std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

size_t AlignTo4(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

} // namespace

TGltfAsset::TGltfAsset(const std::string& outputPath) : Path(outputPath) {
    Binary = HasExtension(outputPath, ".glb");
    if (!Binary && !HasExtension(outputPath, ".gltf"))
        throw Exception("The output must end in .glb or .gltf: " + outputPath);
    Folder = FolderPart(outputPath);
    Stem = UriSafe(StemOf(outputPath));
    Model.asset.version = "2.0";
    Model.asset.generator = "nifview";
    Model.scenes.emplace_back();
    Model.defaultScene = 0;
}

int TGltfAsset::AddNode(const std::string& name, int parent) {
    const int index = NodeCount();
    Model.nodes.emplace_back().name = name;
    if (parent < 0)
        Model.scenes[0].nodes.push_back(index);
    else
        Node(parent).children.push_back(index);
    return index;
}

// Arrays already written are written once: models repeat the same box, the same coordinates and
// the same indices in many mesh blocks, and every accessor costs its share of the JSON.
int TGltfAsset::AddAccessor(TKind kind, const void* data, size_t count, int type,
                            int componentType) {
    const size_t bytes =
        count * static_cast<size_t>(
                    tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type)) *
                    tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(componentType)));
    const std::string_view content(static_cast<const char*>(data), bytes);
    const size_t hash = std::hash<std::string_view>{}(content) + static_cast<size_t>(kind);
    std::vector<unsigned char>& store = Data[kind];
    const auto [first, last] = KnownAccessors.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        const tinygltf::Accessor& known = Model.accessors[static_cast<size_t>(it->second)];
        if (AccessorKinds[static_cast<size_t>(it->second)] == kind && known.count == count &&
            known.type == type && std::memcmp(store.data() + known.byteOffset, data, bytes) == 0)
            return it->second;
    }
    tinygltf::Accessor& accessor = Model.accessors.emplace_back();
    accessor.byteOffset = store.size();
    accessor.count = count;
    accessor.type = type;
    accessor.componentType = componentType;
    store.insert(store.end(), content.begin(), content.end());
    AccessorKinds.push_back(kind);
    const int index = static_cast<int>(Model.accessors.size() - 1);
    KnownAccessors.emplace(hash, index);
    return index;
}

void TGltfAsset::SetPositionBounds(int accessor, const std::vector<TVector3>& positions) {
    std::array<float, 3> low = {positions[0].x, positions[0].y, positions[0].z}, high = low;
    for (const TVector3& p : positions) {
        const std::array<float, 3> v = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], v[axis]);
            high[axis] = std::max(high[axis], v[axis]);
        }
    }
    tinygltf::Accessor& a = Model.accessors[static_cast<size_t>(accessor)];
    a.minValues.assign(low.begin(), low.end());
    a.maxValues.assign(high.begin(), high.end());
}

int TGltfAsset::AddGeometry(const TMeshArrays& arrays) {
    TGeometry geometry;
    const size_t count = arrays.Positions.size();
    const int positions = AddAccessor(Vec3Data, arrays.Positions.data(), count, TINYGLTF_TYPE_VEC3,
                                      TINYGLTF_COMPONENT_TYPE_FLOAT);
    if (Model.accessors[static_cast<size_t>(positions)].minValues.empty())
        SetPositionBounds(positions, arrays.Positions);
    geometry.Attributes["POSITION"] = positions;
    if (!arrays.Normals.empty())
        geometry.Attributes["NORMAL"] =
            AddAccessor(Vec3Data, arrays.Normals.data(), count, TINYGLTF_TYPE_VEC3,
                        TINYGLTF_COMPONENT_TYPE_FLOAT);
    if (!arrays.Colors.empty())
        geometry.Attributes["COLOR_0"] =
            AddAccessor(ColorData, arrays.Colors.data(), count, TINYGLTF_TYPE_VEC4,
                        TINYGLTF_COMPONENT_TYPE_FLOAT);
    if (!arrays.TexCoords.empty())
        geometry.Attributes["TEXCOORD_0"] =
            AddAccessor(TexCoordData, arrays.TexCoords.data(), count, TINYGLTF_TYPE_VEC2,
                        TINYGLTF_COMPONENT_TYPE_FLOAT);
    geometry.Indices = AddAccessor(IndexData, arrays.Indices.data(), arrays.Indices.size(),
                                   TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
    // Mesh blocks with the same arrays become one geometry, and so share their meshes.
    const auto [found, added] = GeometryIndex.try_emplace(
        std::make_pair(geometry.Attributes, geometry.Indices), static_cast<int>(Geometries.size()));
    if (added)
        Geometries.push_back(std::move(geometry));
    return found->second;
}

int TGltfAsset::AddMesh(int geometry, int material, const std::string& name) {
    const TGeometry& source = Geometries[static_cast<size_t>(geometry)];
    tinygltf::Mesh& mesh = Model.meshes.emplace_back();
    mesh.name = name;
    tinygltf::Primitive& primitive = mesh.primitives.emplace_back();
    primitive.attributes = source.Attributes;
    primitive.indices = source.Indices;
    primitive.material = material;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    return MeshCount() - 1;
}

int TGltfAsset::AddTexture(std::vector<uint8_t> png, const std::string& name) {
    Pngs.push_back(std::move(png));
    if (Model.samplers.empty()) {
        // As the viewer samples: linear filtering, repeated coordinates, no mip levels.
        tinygltf::Sampler& sampler = Model.samplers.emplace_back();
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.wrapS = TINYGLTF_TEXTURE_WRAP_REPEAT;
        sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
    }
    tinygltf::Image& written = Model.images.emplace_back();
    written.name = name;
    written.mimeType = "image/png";
    if (!Binary)
        written.uri = Stem + "_" + std::to_string(Model.images.size() - 1) + ".png";
    tinygltf::Texture& texture = Model.textures.emplace_back();
    texture.source = static_cast<int>(Model.images.size() - 1);
    texture.sampler = 0;
    return TextureCount() - 1;
}

int TGltfAsset::AddMaterial(int texture, bool unlit, const std::string& name) {
    tinygltf::Material& material = Model.materials.emplace_back();
    material.name = name;
    material.doubleSided = false;  // back faces are culled, as the viewer draws them
    material.alphaMode = "OPAQUE"; // the viewer does not blend
    material.pbrMetallicRoughness.metallicFactor = 0;
    material.pbrMetallicRoughness.baseColorTexture.index = texture;
    if (unlit) {
        material.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
        if (std::find(Model.extensionsUsed.begin(), Model.extensionsUsed.end(),
                      "KHR_materials_unlit") == Model.extensionsUsed.end())
            Model.extensionsUsed.push_back("KHR_materials_unlit");
    }
    return static_cast<int>(Model.materials.size() - 1);
}

// One buffer: a view per kind of data that has any, then in a .glb a view per image.
std::vector<unsigned char> TGltfAsset::PackBuffer() {
    static constexpr int Targets[KindCount] = {
        TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_TARGET_ARRAY_BUFFER,
        TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER};
    // A vertex view that several accessors share must state its element size.
    static constexpr int Strides[KindCount] = {12, 16, 8, 0};
    std::vector<unsigned char> buffer;
    const auto addView = [&](const std::vector<unsigned char>& bytes, int target, int stride) {
        buffer.resize(AlignTo4(buffer.size()));
        tinygltf::BufferView& view = Model.bufferViews.emplace_back();
        view.buffer = 0;
        view.byteOffset = buffer.size();
        view.byteLength = bytes.size();
        view.target = target;
        view.byteStride = static_cast<size_t>(stride);
        buffer.insert(buffer.end(), bytes.begin(), bytes.end());
        return static_cast<int>(Model.bufferViews.size() - 1);
    };
    std::array<int, KindCount> views{};
    for (int kind = 0; kind < KindCount; ++kind)
        if (!Data[kind].empty())
            views[kind] = addView(Data[kind], Targets[kind], Strides[kind]);
    for (size_t i = 0; i < Model.accessors.size(); ++i)
        Model.accessors[i].bufferView = views[AccessorKinds[i]];
    if (Binary)
        for (size_t i = 0; i < Pngs.size(); ++i)
            Model.images[i].bufferView = addView(Pngs[i], 0, 0);
    return buffer;
}

// tinygltf writes files itself only without checking its writes, and its stream writer embeds a
// separate buffer as a data URI; so the JSON is written without the buffer, and the entry naming
// the .bin file is added before the document's closing brace.
std::vector<uint8_t> TGltfAsset::JsonWithBinFile(size_t binBytes) const {
    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(nullptr, nullptr);
    std::ostringstream stream;
    if (!writer.WriteGltfSceneToStream(&Model, stream, true, false))
        throw Exception("Cannot write file " + Path);
    std::string json = stream.str();
    const size_t end = json.rfind('}');
    if (binBytes > 0 && end != std::string::npos)
        json.insert(end, Format(",\n  \"buffers\": [{\"byteLength\": %zu, \"uri\": \"", binBytes) +
                             Stem + ".bin\"}]\n");
    return BytesOf(json);
}

std::vector<TGltfFile> TGltfAsset::Files() {
    std::vector<unsigned char> buffer = PackBuffer();
    std::vector<TGltfFile> files;
    if (Binary) {
        if (!buffer.empty())
            Model.buffers.emplace_back().data = std::move(buffer);
        tinygltf::TinyGLTF writer;
        // The images are PNG bytes in the binary buffer already.
        writer.SetImageWriter(nullptr, nullptr);
        std::ostringstream stream;
        if (!writer.WriteGltfSceneToStream(&Model, stream, false, true))
            throw Exception("Cannot write file " + Path);
        files.push_back({Path, BytesOf(stream.str())});
        return files;
    }
    for (size_t i = 0; i < Pngs.size(); ++i)
        files.push_back({Folder + Model.images[i].uri, std::move(Pngs[i])});
    const size_t binBytes = buffer.size();
    if (binBytes > 0)
        files.push_back({Folder + Stem + ".bin", std::move(buffer)});
    // The document last: a reader that finds it finds the files it names.
    files.push_back({Path, JsonWithBinFile(binBytes)});
    return files;
}

void TGltfAsset::Write() {
    const std::vector<TGltfFile> files = Files();
    std::vector<TFileBytes> bytes;
    for (const TGltfFile& file : files)
        bytes.push_back({file.Path, file.Bytes});
    WriteFilesAtomically(bytes);
}
