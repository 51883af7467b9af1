#include "ShapeData.h"

#include "BinaryReader.h"
#include "Exceptions.h"
#include "Format.h"
#include "NIFFile.h"

#include <algorithm>

// Every array below is checked against the bytes that remain before it is allocated, sized once
// with its final length and read with one bulk request.

void TNiTriShapeData::ReadVertices(TBinaryReader& reader) {
    reader.RequireBytes(VertexCount, sizeof(TVector3));
    Vertices.resize(static_cast<size_t>(VertexCount));
    reader.ReadSingles(reinterpret_cast<float*>(Vertices.data()), int64_t{3} * VertexCount);
}

void TNiTriShapeData::ReadNormals(TBinaryReader& reader) {
    HasNormals = true;
    reader.RequireBytes(VertexCount, sizeof(TVector3));
    Normals.resize(static_cast<size_t>(VertexCount));
    reader.ReadSingles(reinterpret_cast<float*>(Normals.data()), int64_t{3} * VertexCount);
    reader.Skip(16); // belongs to the normals: a body without normals has none of these bytes
}

void TNiTriShapeData::ReadColors(TBinaryReader& reader) {
    HasColors = true;
    reader.RequireBytes(VertexCount, sizeof(TColor4));
    Colors.resize(static_cast<size_t>(VertexCount));
    reader.ReadSingles(reinterpret_cast<float*>(Colors.data()), int64_t{4} * VertexCount);
}

// S sets of VertexCount (u, v) pairs; the first set is kept, the others are skipped in one Skip.
// With S = 0 (version 1, flag set) TexCoords holds VertexCount zero pairs.
void TNiTriShapeData::ReadTexCoordSets(TBinaryReader& reader, int64_t sets) {
    HasTexCoords = true;
    reader.RequireBytes(sets * VertexCount, sizeof(TTexCoord2)); // at most 65535 x 65535 pairs
    TexCoords.assign(static_cast<size_t>(VertexCount), TTexCoord2{});
    if (sets == 0)
        return;
    reader.ReadSingles(reinterpret_cast<float*>(TexCoords.data()), int64_t{2} * VertexCount);
    reader.Skip((sets - 1) * VertexCount * int64_t{sizeof(TTexCoord2)});
}

void TNiTriShapeData::ReadTail(TBinaryReader& reader) {
    TriangleCount = reader.ReadUInt16();
    IndexCount = reader.ReadUInt16();
    reader.Skip(2);
    reader.RequireBytes(IndexCount, 2);
    TriangleIndices.resize(static_cast<size_t>(IndexCount));
    reader.ReadUInt16s(TriangleIndices.data(), IndexCount);
    const int matchGroups = reader.ReadUInt16(); // at most 65535: a bounded loop
    for (int group = 0; group < matchGroups; ++group) {
        const int count = reader.ReadUInt16();
        reader.Skip(int64_t{2} * count); // nothing of the groups is kept
    }
}

void TNiTriShapeData::ReadVersion1(TBinaryReader& reader) {
    TNIFNode::ReadVersion1(reader);
    VertexCount = reader.ReadUInt16();
    reader.Skip(4);
    ReadVertices(reader);
    if (reader.ReadInt32() != 0)
        ReadNormals(reader);
    if (reader.ReadInt32() != 0)
        ReadColors(reader);
    const int sets = reader.ReadUInt16();
    if (reader.ReadInt32() != 0)
        ReadTexCoordSets(reader, sets);
    ReadTail(reader);
}

void TNiTriShapeData::ReadVersion2(TBinaryReader& reader) {
    TNIFNode::ReadVersion2(reader);
    VertexCount = reader.ReadUInt16();
    reader.Skip(1);
    ReadVertices(reader);
    if (reader.ReadByte() != 0)
        ReadNormals(reader);
    if (reader.ReadByte() != 0)
        ReadColors(reader);
    const int sets = reader.ReadByte();
    reader.ReadByte(); // read and ignored
    if (sets != 0)     // here the set count decides, not a flag
        ReadTexCoordSets(reader, sets);
    ReadTail(reader);
}

namespace {

// The attribute arrays are empty when their flag is false; an index that is in range for
// VertexCount then gets a message of its own instead of reading outside the array.
template <typename T>
const T* CheckedElement(const std::vector<T>& array, int32_t i, int32_t count,
                        const char* outOfBounds, const char* notPresent) {
    if (i < 0 || i >= count)
        throw Exception(Format(outOfBounds, i));
    if (static_cast<size_t>(i) >= array.size())
        throw Exception(Format(notPresent, i));
    return &array[static_cast<size_t>(i)];
}

} // namespace

const TVector3* TNiTriShapeData::GetVertex(int32_t i) const {
    return CheckedElement(Vertices, i, VertexCount, "Vertex %d out of bounds",
                          "Vertex %d out of bounds");
}

const TVector3* TNiTriShapeData::GetNormal(int32_t i) const {
    return CheckedElement(Normals, i, VertexCount, "Vertex normal %d out of bounds",
                          "Vertex normal %d not present");
}

const TColor4* TNiTriShapeData::GetColor(int32_t i) const {
    return CheckedElement(Colors, i, VertexCount, "Vertex color %d out of bounds",
                          "Vertex color %d not present");
}

const TTexCoord2* TNiTriShapeData::GetTexCoord(int32_t i) const {
    return CheckedElement(TexCoords, i, VertexCount, "Vertex texturecoord %d out of bounds",
                          "Vertex texturecoord %d not present");
}

uint16_t TNiTriShapeData::GetTriangleIndex(int32_t i) const {
    if (i < 0 || i >= IndexCount || static_cast<size_t>(i) >= TriangleIndices.size())
        throw Exception(Format("Triangle indicie %d out of bounds", i));
    return TriangleIndices[static_cast<size_t>(i)];
}

size_t TNiTriShapeData::UsableVertices() const {
    size_t count = std::min(static_cast<size_t>(std::max(VertexCount, 0)), Vertices.size());
    if (HasNormals)
        count = std::min(count, Normals.size());
    if (HasColors)
        count = std::min(count, Colors.size());
    if (HasTexCoords)
        count = std::min(count, TexCoords.size());
    return count;
}

std::string SkippedTrianglesText(int64_t count) {
    return Format("%lld triangle%s skipped: an index past its mesh's vertices",
                  static_cast<long long>(count), count == 1 ? "" : "s");
}

int64_t TNiTriShapeData::SkippedTriangles() const {
    if (IndicesInRange())
        return 0;
    const size_t vertices = UsableVertices();
    // A count from the file is no loop bound: triangles whose indices are not stored are
    // counted, not visited.
    auto skipped = static_cast<int64_t>(WholeTriangles() - StoredTriangles());
    for (size_t triangle = 0; triangle < StoredTriangles(); ++triangle)
        skipped += TriangleUsable(triangle, vertices) ? 0 : 1;
    return skipped;
}

bool TNiTriShapeData::IndicesInRange() const {
    const auto count = static_cast<size_t>(std::max(IndexCount, 0));
    if (count == 0 || count > TriangleIndices.size())
        return count == 0;
    const auto first = TriangleIndices.begin();
    return *std::max_element(first, first + static_cast<std::ptrdiff_t>(count)) < UsableVertices();
}

int64_t ModelSkippedTriangles(const TNIFFile& model) {
    int64_t skipped = 0;
    for (const auto& object : model.Objects)
        if (const auto* data = NifCast<TNiTriShapeData>(object.get()))
            skipped += data->SkippedTriangles();
    return skipped;
}
