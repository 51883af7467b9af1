// TNiTriShapeData: the geometry of one triangle mesh.
#pragma once

#include "Nodes.h"

#include <algorithm>

// "1 triangle skipped: an index past its mesh's vertices" ("N triangles ..."): what every program
// says of the triangles the rule below skips.
std::string SkippedTrianglesText(int64_t count);

class TNIFFile;
// The triangles the rule below skips, over every mesh block of model.
int64_t ModelSkippedTriangles(const TNIFFile& model);

class TNiTriShapeData : public TNIFNode {
  public:
    const char* ClassName() const override { return "TNiTriShapeData"; }
    static constexpr uint32_t Kind = KindShapeData;
    uint32_t Kinds() const override { return TNIFNode::Kinds() | Kind; }

    // Bounds-checked accessors; out of range they raise Exception with the message shown.
    const TVector3* GetVertex(int32_t i) const;     // "Vertex %d out of bounds"
    const TVector3* GetNormal(int32_t i) const;     // "Vertex normal %d out of bounds"
    const TColor4* GetColor(int32_t i) const;       // "Vertex color %d out of bounds"
    const TTexCoord2* GetTexCoord(int32_t i) const; // "Vertex texturecoord %d out of bounds"
    uint16_t GetTriangleIndex(int32_t i) const;     // "Triangle indicie %d out of bounds"
    // GetNormal, GetColor and GetTexCoord on a block whose flag is false (its array is empty)
    // raise "Vertex normal %d not present", "Vertex color %d not present",
    // "Vertex texturecoord %d not present" for an index below VertexCount.

    // The vertices every present array holds (at most VertexCount): an index below this count
    // reaches valid entries of every array without the accessors' checks.
    size_t UsableVertices() const;
    // The first IndexCount indices exist and each is below UsableVertices(), so the arrays can be
    // handed on whole.
    bool IndicesInRange() const;
    // The one rule of every program for a damaged mesh: of the IndexCount / 3 whole triangles,
    // one whose three indices are not all stored and below UsableVertices() is skipped, the
    // others are drawn (or written). vertices is UsableVertices().
    bool TriangleUsable(size_t triangle, size_t vertices) const {
        const size_t first = triangle * 3;
        return first + 3 <= TriangleIndices.size() && TriangleIndices[first] < vertices &&
               TriangleIndices[first + 1] < vertices && TriangleIndices[first + 2] < vertices;
    }
    size_t WholeTriangles() const { return static_cast<size_t>(std::max(IndexCount, 0)) / 3; }
    // Those of them whose indices are stored: no triangle past them is usable.
    size_t StoredTriangles() const {
        return std::min(WholeTriangles(), TriangleIndices.size() / 3);
    }
    // The triangles that rule skips.
    int64_t SkippedTriangles() const;

    bool HasNormals = false;
    bool HasTexCoords = false;
    bool HasColors = false;
    int32_t VertexCount = 0; // 0..65535
    std::vector<TVector3> Vertices;
    std::vector<TVector3> Normals;     // VertexCount entries when HasNormals
    std::vector<TColor4> Colors;       // VertexCount entries when HasColors
    std::vector<TTexCoord2> TexCoords; // VertexCount entries when HasTexCoords; first set only
    int32_t TriangleCount = 0;         // as stored; consulted by nothing
    int32_t IndexCount = 0;
    std::vector<uint16_t> TriangleIndices;

  protected:
    void ReadVersion1(TBinaryReader& reader) override;
    void ReadVersion2(TBinaryReader& reader) override;

  private:
    void ReadVertices(TBinaryReader& reader);
    void ReadNormals(TBinaryReader& reader);
    void ReadColors(TBinaryReader& reader);
    void ReadTexCoordSets(TBinaryReader& reader, int64_t sets);
    void ReadTail(TBinaryReader& reader);
};
