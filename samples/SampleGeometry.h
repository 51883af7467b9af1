// Mesh builders for the bundled sample scenes. Every surface is wound counter-clockwise as seen
// from the side its normal points to, because the viewer culls back faces; the normals point
// out of the solids. Z is up: the viewer's home camera looks down the Z axis onto the town.
#pragma once

#include "NifWriter.h"

#include <functional>

TNifVec3 operator+(const TNifVec3& a, const TNifVec3& b);
TNifVec3 operator-(const TNifVec3& a, const TNifVec3& b);
TNifVec3 operator*(const TNifVec3& a, float s);
float Dot(const TNifVec3& a, const TNifVec3& b);
TNifVec3 Cross(const TNifVec3& a, const TNifVec3& b);
float Length(const TNifVec3& a);
TNifVec3 Normalized(const TNifVec3& a);

// What a builder writes besides the positions. A mesh either has an attribute on every vertex
// or on none, so each builder is told which ones the mesh carries.
struct TSurfaceStyle {
    bool Normals = true;
    bool TexCoords = true;
    float TileSize = 100; // model units per texture repeat
    // Vertex colour from the vertex position; unset: no colours.
    std::function<TNifColor(const TNifVec3&)> Color{};
};

// A parallelogram from origin along u and v, cut into nu x nv cells. Its front faces the side
// that Cross(u, v) points to. Texture coordinates run along u and v, TileSize units a repeat.
void AddQuadGrid(TNifTriShapeData& mesh, const TNifVec3& origin, const TNifVec3& u,
                 const TNifVec3& v, int nu, int nv, const TSurfaceStyle& style);

// The triangle a, b, c (front face counter-clockwise), cut into n x n smaller triangles.
// Texture coordinates are the position projected onto the edge a->b and the in-plane
// direction at right angles to it.
void AddTriangleGrid(TNifTriShapeData& mesh, const TNifVec3& a, const TNifVec3& b,
                     const TNifVec3& c, int n, const TSurfaceStyle& style);

// A surface of revolution about the vertical line through centre: profile(t) gives the radius
// and height at t in 0..1 (from bottom to top), cut into `slices` around and `stacks` up.
// The outside is the front. Normals come from the surface's tangents.
void AddLathe(TNifTriShapeData& mesh, const TNifVec3& centre,
              const std::function<std::pair<float, float>(float)>& profile, int slices, int stacks,
              const TSurfaceStyle& style);

// A closed box of walls without floor or lid: four walls of width x depth x height standing on
// the plane z = base, the corner at (x0, y0).
void AddWalls(TNifTriShapeData& mesh, float x0, float y0, float width, float depth, float base,
              float height, float cell, const TSurfaceStyle& style);

enum class TRoofKind { GableAlongX, GableAlongY, Hip };

// A roof over the walls above: its eaves at z = base reach `overhang` beyond the walls, its
// ridge stands `rise` higher. Gable ends (the triangles under a gable roof's ends) go to
// `gables`, which may be the walls' mesh.
void AddRoof(TNifTriShapeData& roof, TNifTriShapeData& gables, TRoofKind kind, float x0, float y0,
             float width, float depth, float base, float rise, float overhang,
             const TSurfaceStyle& roofStyle, const TSurfaceStyle& gableStyle);

// The triangle count a mesh draws.
inline size_t TriangleCount(const TNifTriShapeData& mesh) {
    return mesh.Indices.size() / 3;
}
