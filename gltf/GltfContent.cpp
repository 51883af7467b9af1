/*
 * Turns the model's triangle meshes and image blocks into the asset's geometries, meshes,
 * materials and textures, caching each one so that it is added to the asset only once. MeshFor is
 * the entry point: it reaches GeometryFor, which converts and checks the vertex arrays through
 * ConvertMesh and turns them with the frame, then TextureFor and MaterialFor. Texture lookups go
 * through FileFor, ReadImage and FindFile, which cache results by image ID, by file found and by
 * stored name. A problem found along the way becomes a text appended to the shared warnings list;
 * only a thrown exception from the texture reader is caught, and it is stored on the file.
 */
#include "GltfContent.h"

#include "Format.h"
#include "TextureLookup.h"
#include "Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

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

// Takes the first count values, or none when the array is flagged absent; count must not exceed
// the vector's size.
template <class T>
std::vector<T> FirstOf(const std::vector<T>& values, bool present, size_t count) {
    return present ? std::vector<T>(values.begin(), values.begin() + static_cast<ptrdiff_t>(count))
                   : std::vector<T>{};
}

// Scales each normal to unit length and returns how many had zero or non-finite length; those are
// replaced by (0, 0, 1).
int UnitNormals(std::vector<TVector3>& normals) {
    int zero = 0;
    for (TVector3& n : normals) {
        // Summed in double: squares of floats near their largest value would overflow in float,
        // but they fit in double.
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

// The viewer hands stored colours to GL as they are, so they are shown as sRGB values; glTF
// takes COLOR_0 as linear.
float LinearFromSrgb(float value) {
    const double v = value;
    // Example: 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214; 0.04 takes the linear branch
    // and becomes about 0.0031.
    return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

// Clamped to 0..1 as GL takes them, then red, green and blue made linear; alpha is no colour.
void ConvertColors(std::vector<TColor4>& colors) {
    for (TColor4& c : colors) {
        for (float* channel : {&c.r, &c.g, &c.b, &c.a})
            *channel = std::clamp(*channel, 0.0f, 1.0f);
        for (float* channel : {&c.r, &c.g, &c.b})
            *channel = LinearFromSrgb(*channel);
    }
}

// Names may hold a zero byte, so they are joined, never passed through a format.
std::string Quoted(const std::string& name) {
    return "\"" + Utf8Text(name) + "\"";
}

} // namespace

// Keeps only the triangles that TriangleUsable accepts and copies the first UsableVertices()
// entries of each array. The result has no Arrays when no triangle is usable or when any kept
// value is not finite; the skipped count is set in either case.
TMeshConversion ConvertMesh(const TNiTriShapeData& data) {
    TMeshConversion result;
    const size_t vertices = data.UsableVertices();
    TMeshArrays arrays;
    for (size_t triangle = 0; triangle < data.StoredTriangles(); ++triangle)
        if (data.TriangleUsable(triangle, vertices))
            arrays.Indices.insert(
                arrays.Indices.end(),
                data.TriangleIndices.begin() + static_cast<ptrdiff_t>(triangle * 3),
                data.TriangleIndices.begin() + static_cast<ptrdiff_t>(triangle * 3 + 3));
    result.SkippedTriangles = data.SkippedTriangles();
    // No usable triangle: this is not a problem, and no arrays are made.
    if (arrays.Indices.empty())
        return result;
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
    ConvertColors(arrays.Colors);
    result.Arrays = std::move(arrays);
    return result;
}

// Zero bytes are replaced by a three-byte sequence, so the text can pass through C strings and
// JSON writers without being cut off.
std::string Utf8Text(const std::string& bytes) {
    const std::string text = DisplayUtf8(bytes);
    if (text.find('\0') == std::string::npos)
        return text;
    std::string kept;
    kept.reserve(text.size() + 8);
    for (const char c : text)
        kept += c == '\0' ? std::string_view("\xE2\x90\x80") : std::string_view(&c, 1);
    return kept;
}

// With YUp, a Z-up direction (x, y, z) becomes (x, z, -y); for example (0, 0, 1) becomes (0, 1,
// 0), and (0, 1, 0) becomes (0, 0, -1).
std::array<double, 3> TAssetFrame::Direction(double x, double y, double z) const {
    if (YUp)
        return {x, z, -y};
    return {x, y, z};
}

std::array<double, 3> TAssetFrame::Position(double x, double y, double z) const {
    std::array<double, 3> p = Direction(x, y, z);
    for (double& c : p)
        c *= Scale;
    return p;
}

// The turned rotation is T R T^-1: the same angle about the turned axis.
std::array<double, 4> TAssetFrame::Rotation(const std::array<double, 4>& q) const {
    // Only the vector part of the quaternion (x, y, z, w) is turned; w, the cosine of half the
    // angle, stays the same.
    const std::array<double, 3> axis = Direction(q[0], q[1], q[2]);
    return {axis[0], axis[1], axis[2], q[3]};
}

// Normals are turned but not scaled, so the unit lengths set by UnitNormals are kept.
void TAssetFrame::Apply(TMeshArrays& arrays) const {
    for (TVector3& v : arrays.Positions) {
        const std::array<double, 3> p = Position(v.x, v.y, v.z);
        v = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    }
    for (TVector3& n : arrays.Normals) {
        const std::array<double, 3> d = Direction(n.x, n.y, n.z);
        n = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
    }
}

TGltfContent::TGltfContent(TGltfAsset& asset, const TNIFFile& model,
                           std::vector<TTextureRoot> textureRoots, TAssetFrame frame,
                           std::vector<std::string>& warnings)
    : Asset(asset), Finder(std::move(textureRoots)), Frame(frame), Warnings(warnings) {
    // Keeps the image blocks in model order for LastLoadedImage, and by ID for FileFor, where one
    // ID may have several blocks.
    for (const auto& object : model.Objects)
        if (const auto* image = dynamic_cast<const TNiImage*>(object.get())) {
            Images.push_back(image);
            ImagesByID.emplace(image->ID, image);
        }
}

// Returns -1 when the shape has no triangle data or when its data gave no geometry. Meshes are
// shared by every shape with the same geometry and material.
int TGltfContent::MeshFor(const TNiTriShape& shape, std::optional<int32_t> imageID) {
    const auto* data = dynamic_cast<const TNiTriShapeData*>(shape.Data);
    if (data == nullptr)
        return -1;
    const int geometry = GeometryFor(*data, shape.Name);
    if (geometry < 0)
        return -1;
    // The viewer draws a texture only on a mesh with coordinates for it.
    const int texture = imageID && data->HasTexCoords ? TextureFor(*imageID, shape.Name) : -1;
    // A mesh without normals gets an unlit material.
    const int material = MaterialFor(texture, !data->HasNormals);
    const auto [found, added] = Meshes.try_emplace({geometry, material}, -1);
    if (added)
        found->second = Asset.AddMesh(geometry, material, Utf8Text(shape.Name));
    return found->second;
}

int TGltfContent::GeometryFor(const TNiTriShapeData& data, const std::string& shapeName) {
    // Keyed by the data block, so shapes sharing data share one geometry. A failed conversion
    // caches -1, so its warnings are given once.
    const auto [found, added] = Geometries.try_emplace(&data, -1);
    if (!added)
        return found->second;
    TMeshConversion conversion = ConvertMesh(data);
    const std::string name = "Mesh of " + Quoted(shapeName) + Format(" (ID %d)", data.ID);
    if (conversion.SkippedTriangles > 0)
        Warnings.push_back(name + ": " + SkippedTrianglesText(conversion.SkippedTriangles));
    if (!conversion.Problem.empty())
        Warnings.push_back(name + " left out: " + conversion.Problem);
    if (conversion.ZeroNormals > 0)
        Warnings.push_back(name + Format(": %d normals of no length written as (0, 0, 1)",
                                         conversion.ZeroNormals));
    if (conversion.Arrays) {
        Frame.Apply(*conversion.Arrays);
        found->second = Asset.AddGeometry(*conversion.Arrays);
        // Counted only when the geometry is first made, so shared data counts its triangles once.
        TriangleCount += static_cast<int64_t>(conversion.Arrays->Indices.size() / 3);
    }
    return found->second;
}

bool TGltfContent::HasTexture(int32_t imageID, const std::string& objectName) {
    return FileFor(imageID, objectName) != nullptr;
}

// The ID of the last image block, in model order, whose file is found and reads without error;
// nullopt when there is none.
std::optional<int32_t> TGltfContent::LastLoadedImage() {
    for (auto it = Images.rbegin(); it != Images.rend(); ++it) {
        const TFileTexture* file = ReadImage(**it);
        if (file != nullptr && file->Error.empty())
            return (*it)->ID;
    }
    return std::nullopt;
}

// The first image block of the ID whose file is found and read, as the viewer binds it.
TGltfContent::TFileTexture* TGltfContent::FileFor(int32_t imageID, const std::string& objectName) {
    // nullptr is cached too, so an ID whose file cannot be read warns only once.
    const auto [found, added] = ImageFiles.try_emplace(imageID, nullptr);
    if (!added)
        return found->second;
    const auto [first, last] = ImagesByID.equal_range(imageID);
    if (first == last)
        Warnings.push_back("Texture of " + Quoted(objectName) +
                           Format(": no image block has ID %d", imageID));
    // Blocks are tried in model order; the first file that reads without error is kept, and each
    // one that fails before it adds a warning.
    for (auto it = first; it != last && found->second == nullptr; ++it) {
        const TNiImage& image = *it->second;
        const std::string name = "Image " + Quoted(image.FileName) + Format(" (ID %d)", image.ID);
        TFileTexture* file = ReadImage(image);
        if (file == nullptr)
            Warnings.push_back(name + " left out: not found");
        else if (!file->Error.empty())
            Warnings.push_back(name + " left out: " + Utf8Text(file->Path) + ": " + file->Error);
        else
            found->second = file;
    }
    TFileTexture* file = found->second;
    // The scaling warning is given once per file. Once TextureFor has moved the image into the
    // asset, Image is empty and no warning is given.
    if (file != nullptr && file->Image && !file->ToldScaled &&
        file->Image->Width != file->Image->SourceWidth) {
        file->ToldScaled = true;
        Warnings.push_back("Image " + Quoted(file->Name) +
                           Format(": %ux%u written as %ux%u", file->Image->SourceWidth,
                                  file->Image->SourceHeight, file->Image->Width,
                                  file->Image->Height));
    }
    return file;
}

// The file of the image block read and decoded, once per file found; nullptr when not found.
TGltfContent::TFileTexture* TGltfContent::ReadImage(const TNiImage& image) {
    const std::optional<TTextureHit>& hit = FindFile(image.FileName);
    if (!hit)
        return nullptr;
    // Keyed by the file found, so different stored names that lead to one file decode it once.
    const auto [found, added] = FileTextures.try_emplace(hit->Source);
    TFileTexture& file = found->second;
    if (added) {
        file.Path = hit->Source;
        file.Name = Utf8Text(image.FileName);
        // A failure to open or decode is kept as the file's Error text rather than raised; callers
        // check Error before using Image.
        try {
            const std::unique_ptr<TStream> stream = Finder.Open(*hit);
            file.Image = ExportDdsImage(*stream);
        } catch (const std::exception& error) {
            file.Error = error.what();
        }
    }
    return &file;
}

// Images reach the asset only when a mesh draws with them.
int TGltfContent::TextureFor(int32_t imageID, const std::string& shapeName) {
    TFileTexture* file = FileFor(imageID, shapeName);
    if (file == nullptr)
        return -1;
    // The PNG is moved into the asset and the decoded image released. A later call finds Texture
    // set and never touches the empty Image.
    if (file->Texture < 0) {
        file->Texture = Asset.AddTexture(std::move(file->Image->Png), file->Name);
        file->Image.reset();
    }
    return file->Texture;
}

// Image blocks by the thousand may name one file; the roots are searched once for each name.
const std::optional<TTextureHit>& TGltfContent::FindFile(const std::string& storedName) {
    // A miss is cached as nullopt as well, so the roots are searched once for every name.
    const auto [found, added] = Found.try_emplace(storedName);
    if (added)
        found->second = Finder.Find(storedName);
    return found->second;
}

int TGltfContent::MaterialFor(int texture, bool unlit) {
    // One material for each texture and unlit pair; for example texture 2 with no normals gets the
    // name "texture 2, unlit".
    const auto [found, added] = Materials.try_emplace({texture, unlit}, -1);
    if (added) {
        const std::string name = texture >= 0 ? Format("texture %d", texture) : "untextured";
        found->second = Asset.AddMaterial(texture, unlit, unlit ? name + ", unlit" : name);
    }
    return found->second;
}
