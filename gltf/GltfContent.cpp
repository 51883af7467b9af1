#include "GltfContent.h"

#include "Format.h"
#include "Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

bool Finite(const TVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const TColor4& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
bool Finite(const TTexCoord2& t) {
    return std::isfinite(t.u) && std::isfinite(t.v);
}

template <class T> bool AllFinite(const std::vector<T>& values) {
    return std::all_of(values.begin(), values.end(), [](const T& v) { return Finite(v); });
}

template <class T>
std::vector<T> FirstOf(const std::vector<T>& values, bool present, size_t count) {
    return present ? std::vector<T>(values.begin(), values.begin() + static_cast<ptrdiff_t>(count))
                   : std::vector<T>{};
}

int UnitNormals(std::vector<TVector3>& normals) {
    int zero = 0;
    for (TVector3& n : normals) {
        const double length = std::sqrt(double{n.x} * n.x + double{n.y} * n.y + double{n.z} * n.z);
        if (length > 0 && std::isfinite(length)) {
            n = {static_cast<float>(n.x / length), static_cast<float>(n.y / length),
                 static_cast<float>(n.z / length)};
        } else {
            n = {0, 0, 1};
            ++zero;
        }
    }
    return zero;
}

void ClampColors(std::vector<TColor4>& colors) {
    for (TColor4& c : colors)
        for (float* channel : {&c.r, &c.g, &c.b, &c.a})
            *channel = std::clamp(*channel, 0.0f, 1.0f);
}

// Names may hold a zero byte, so they are joined, never passed through a format.
std::string Quoted(const std::string& name) {
    return "\"" + Utf8Text(name) + "\"";
}

} // namespace

TMeshConversion ConvertMesh(const TNiTriShapeData& data) {
    TMeshConversion result;
    const size_t vertices = data.UsableVertices();
    size_t indices =
        std::min(static_cast<size_t>(std::max(data.IndexCount, 0)), data.TriangleIndices.size());
    indices -= indices % 3;
    if (indices == 0)
        return result;
    for (size_t i = 0; i < indices; ++i)
        if (data.TriangleIndices[i] >= vertices) {
            result.Problem = Format("index %u out of range (%zu vertices)",
                                    unsigned{data.TriangleIndices[i]}, vertices);
            return result;
        }
    TMeshArrays arrays;
    arrays.Positions = FirstOf(data.Vertices, true, vertices);
    arrays.Normals = FirstOf(data.Normals, data.HasNormals, vertices);
    arrays.Colors = FirstOf(data.Colors, data.HasColors, vertices);
    arrays.TexCoords = FirstOf(data.TexCoords, data.HasTexCoords, vertices);
    if (!AllFinite(arrays.Positions) || !AllFinite(arrays.Normals) || !AllFinite(arrays.Colors) ||
        !AllFinite(arrays.TexCoords)) {
        result.Problem = "a vertex value is not a finite number";
        return result;
    }
    result.ZeroNormals = UnitNormals(arrays.Normals);
    ClampColors(arrays.Colors);
    arrays.Indices.assign(data.TriangleIndices.begin(),
                          data.TriangleIndices.begin() + static_cast<ptrdiff_t>(indices));
    result.Arrays = std::move(arrays);
    return result;
}

std::string Utf8Text(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '\0') {
            text += "\xE2\x90\x80";
            ++at;
            continue;
        }
        const size_t length = Utf8SequenceAt(bytes, at);
        if (length > 0) {
            text.append(bytes, at, length);
            at += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        text += static_cast<char>(0xC0 | (byte >> 6));
        text += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return text;
}

TGltfContent::TGltfContent(TGltfAsset& asset, const TNIFFile& model,
                           std::vector<TTextureRoot> textureRoots,
                           std::vector<std::string>& warnings)
    : Asset(asset), Finder(std::move(textureRoots)), Warnings(warnings) {
    for (const auto& object : model.Objects)
        if (const auto* image = dynamic_cast<const TNiImage*>(object.get()))
            ImagesByID.emplace(image->ID, image);
}

int TGltfContent::MeshFor(const TNiTriShape& shape, std::optional<int32_t> imageID) {
    const auto* data = dynamic_cast<const TNiTriShapeData*>(shape.Data);
    if (data == nullptr)
        return -1;
    const int geometry = GeometryFor(*data, shape.Name);
    if (geometry < 0)
        return -1;
    // The viewer draws a texture only on a mesh with coordinates for it.
    const int texture = imageID && data->HasTexCoords ? TextureFor(*imageID, shape.Name) : -1;
    const int material = MaterialFor(texture, !data->HasNormals);
    const auto [found, added] = Meshes.try_emplace({geometry, material}, -1);
    if (added)
        found->second = Asset.AddMesh(geometry, material, Utf8Text(shape.Name));
    return found->second;
}

int TGltfContent::GeometryFor(const TNiTriShapeData& data, const std::string& shapeName) {
    const auto [found, added] = Geometries.try_emplace(&data, -1);
    if (!added)
        return found->second;
    const TMeshConversion conversion = ConvertMesh(data);
    const std::string name = "Mesh of " + Quoted(shapeName) + Format(" (ID %d)", data.ID);
    if (!conversion.Problem.empty())
        Warnings.push_back(name + " left out: " + conversion.Problem);
    if (conversion.ZeroNormals > 0)
        Warnings.push_back(name + Format(": %d normals of no length written as (0, 0, 1)",
                                         conversion.ZeroNormals));
    if (conversion.Arrays) {
        found->second = Asset.AddGeometry(*conversion.Arrays);
        TriangleCount += static_cast<int64_t>(conversion.Arrays->Indices.size() / 3);
    }
    return found->second;
}

// The first image block of the ID whose file is found and read, as the viewer binds it.
int TGltfContent::TextureFor(int32_t imageID, const std::string& shapeName) {
    const auto [found, added] = Textures.try_emplace(imageID, -1);
    if (!added)
        return found->second;
    const auto [first, last] = ImagesByID.equal_range(imageID);
    if (first == last)
        Warnings.push_back("Texture of " + Quoted(shapeName) +
                           Format(": no image block has ID %d", imageID));
    for (auto it = first; it != last && found->second < 0; ++it)
        found->second = TextureFromImage(*it->second);
    return found->second;
}

int TGltfContent::TextureFromImage(const TNiImage& image) {
    const std::string name = "Image " + Quoted(image.FileName) + Format(" (ID %d)", image.ID);
    const std::optional<TTextureHit> hit = Finder.Find(image.FileName);
    if (!hit) {
        Warnings.push_back(name + " left out: not found");
        return -1;
    }
    try {
        TDDSImage dds;
        Finder.Read(*hit, dds);
        return Asset.AddTexture(DecodeDdsImage(dds), Utf8Text(image.FileName));
    } catch (const std::exception& error) {
        Warnings.push_back(name + " left out: " + Utf8Text(hit->Source) + ": " + error.what());
        return -1;
    }
}

int TGltfContent::MaterialFor(int texture, bool unlit) {
    const auto [found, added] = Materials.try_emplace({texture, unlit}, -1);
    if (added) {
        const std::string name = texture >= 0 ? Format("texture %d", texture) : "untextured";
        found->second = Asset.AddMaterial(texture, unlit, unlit ? name + ", unlit" : name);
    }
    return found->second;
}
