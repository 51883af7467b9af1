/*
 * Builds the triangle meshes for the sample scenes, starting from a handful of vector helpers.
 * Each builder notes how many vertices the mesh already holds, appends a grid of vertices through
 * AddVertex, then appends triangles through AddTriangle with indices offset by that count, so
 * several surfaces can share one TNifTriShapeData. AddVertex writes only the attributes the
 * TSurfaceStyle asks for, and AddTriangle drops triangles of near-zero area. AddWalls and AddRoof
 * are built from AddQuadGrid and the triangle grids. The 16-bit index limit applies to the total
 * across every surface appended to one mesh.
 */
#include "SampleGeometry.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

TNifVec3 operator+(const TNifVec3& a, const TNifVec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

TNifVec3 operator-(const TNifVec3& a, const TNifVec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Only vector-times-scalar is declared here, so scaling is always written as v * s.
TNifVec3 operator*(const TNifVec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

float Dot(const TNifVec3& a, const TNifVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Right-handed cross product. The argument order decides which side a surface's normal, and so its
// front, points to.
TNifVec3 Cross(const TNifVec3& a, const TNifVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const TNifVec3& a) {
    return std::sqrt(Dot(a, a));
}

// A zero-length input gives the zero vector rather than a division by zero.
TNifVec3 Normalized(const TNifVec3& a) {
    const float length = Length(a);
    return length > 0 ? a * (1 / length) : TNifVec3{};
}

namespace {

// Indices are 16 bits wide in the file.
constexpr size_t MaxVertices = 65535;

// Appends one vertex and returns its index. The enabled attribute arrays stay as long as Vertices
// only while every call on a mesh uses the same style flags.
uint16_t AddVertex(TNifTriShapeData& mesh, const TNifVec3& position, const TNifVec3& normal,
                   const TNifUV& uv, const TSurfaceStyle& style) {
    // The check runs before the push, so the size is at most 65535 afterwards and the returned
    // index is at most 65534, which fits the uint16_t cast below.
    if (mesh.Vertices.size() >= MaxVertices)
        throw std::length_error("A sample mesh outgrew 16-bit vertex indices");
    mesh.Vertices.push_back(position);
    if (style.Normals)
        mesh.Normals.push_back(normal);
    if (style.TexCoords)
        mesh.TexCoords.push_back(uv);
    // The colour callback receives the mesh-local position, before any node translation or scale.
    if (style.Color)
        mesh.Colors.push_back(style.Color(position));
    return static_cast<uint16_t>(mesh.Vertices.size() - 1);
}

// Triangles that collapse to a line (at the tip of a cone) draw nothing; leave them out.
void AddTriangle(TNifTriShapeData& mesh, uint16_t a, uint16_t b, uint16_t c) {
    // The length of the cross product is twice the triangle's area. Collinear corners such as
    // (0,0,0), (1,0,0), (2,0,0) give zero, fall under 1e-4 and are skipped. Their vertices stay in
    // the mesh even though no triangle uses them.
    const TNifVec3 area =
        Cross(mesh.Vertices[b] - mesh.Vertices[a], mesh.Vertices[c] - mesh.Vertices[a]);
    if (Length(area) < 1e-4f)
        return;
    mesh.Indices.insert(mesh.Indices.end(), {a, b, c});
}

} // namespace

// Emits (nu+1)*(nv+1) vertices in rows along u, one row per step along v, and then 2*nu*nv
// triangles. For example, nu=2 and nv=1 give 6 vertices and 4 triangles. nu and nv must be at
// least 1 because s and t divide by them.
void AddQuadGrid(TNifTriShapeData& mesh, const TNifVec3& origin, const TNifVec3& u,
                 const TNifVec3& v, int nu, int nv, const TSurfaceStyle& style) {
    // The grid is flat, so one normal serves every vertex.
    const TNifVec3 normal = Normalized(Cross(u, v));
    // Texture repeats per full edge. A u of length 320 with TileSize 160 gives s*2, so the texture
    // repeats twice across the grid.
    const float uLength = Length(u) / style.TileSize;
    const float vLength = Length(v) / style.TileSize;
    // The base index, so that grid indices stay correct when the mesh already holds other
    // surfaces.
    const size_t first = mesh.Vertices.size();
    for (int j = 0; j <= nv; ++j) {
        for (int i = 0; i <= nu; ++i) {
            const float s = static_cast<float>(i) / nu;
            const float t = static_cast<float>(j) / nv;
            AddVertex(mesh, origin + u * s + v * t, normal, {s * uLength, t * vLength}, style);
        }
    }
    // Vertex (i, j) sits at first + j*(nu+1) + i. With nu=2, (1,1) is first+4.
    const auto at = [&](int i, int j) { return static_cast<uint16_t>(first + j * (nu + 1) + i); };
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            // Each cell is split along its (i,j)-(i+1,j+1) diagonal. Both triangles run
            // counter-clockwise seen from the side Cross(u, v) points to, so they agree with the
            // normal.
            AddTriangle(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            AddTriangle(mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
}

namespace {

// Texture coordinates in the plane of a face: along the axis and at right angles to it.
struct TPlaneFrame {
    // Origin is where both texture coordinates are zero. U and V are unit vectors lying in the
    // face's plane.
    TNifVec3 Origin, U, V;
    // Projects the offset from Origin onto each axis and divides by the tile size, so one texture
    // repeat spans `tile` model units.
    TNifUV At(const TNifVec3& p, float tile) const {
        return {Dot(p - Origin, U) / tile, Dot(p - Origin, V) / tile};
    }
};

// Cross(normal, u) turns the unit axis a quarter turn within the plane, counter-clockwise as seen
// from the normal side, giving the second in-plane axis.
TPlaneFrame FrameFor(const TNifVec3& origin, const TNifVec3& axis, const TNifVec3& normal) {
    const TNifVec3 u = Normalized(axis);
    return {origin, u, Normalized(Cross(normal, u))};
}

// Fills the triangle with rows of vertices on a barycentric lattice, (n+1)(n+2)/2 in all (10 for
// n=3), and n*n triangles. Taking the frame from the caller lets two triangles of one face share
// texture coordinates so the tiles line up across their common edge.
void AddTriangleGridIn(TNifTriShapeData& mesh, const TNifVec3& a, const TNifVec3& b,
                       const TNifVec3& c, int n, const TSurfaceStyle& style,
                       const TPlaneFrame& frame) {
    const TNifVec3 normal = Normalized(Cross(b - a, c - a));
    const size_t first = mesh.Vertices.size();
    // Row j holds n - j + 1 vertices.
    std::vector<size_t> rowStart;
    for (int j = 0; j <= n; ++j) {
        // The offset is relative to first, because rows shrink and the index cannot be computed
        // from a fixed stride.
        rowStart.push_back(mesh.Vertices.size() - first);
        for (int i = 0; i <= n - j; ++i) {
            // Since i+j never exceeds n, every point lies inside or on the triangle.
            const TNifVec3 p =
                a + (b - a) * (static_cast<float>(i) / n) + (c - a) * (static_cast<float>(j) / n);
            AddVertex(mesh, p, normal, frame.At(p, style.TileSize), style);
        }
    }
    const auto at = [&](int i, int j) { return static_cast<uint16_t>(first + rowStart[j] + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n - j; ++i) {
            // Each lattice step gives an upright triangle. The inverted triangle beside it exists
            // only when a vertex (i+1, j+1) exists, that is when i+j < n-1. For n=2 this gives 3
            // upright and 1 inverted triangle, 4 = n*n.
            AddTriangle(mesh, at(i, j), at(i + 1, j), at(i, j + 1));
            if (i + j < n - 1)
                AddTriangle(mesh, at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
}

} // namespace

void AddTriangleGrid(TNifTriShapeData& mesh, const TNifVec3& a, const TNifVec3& b,
                     const TNifVec3& c, int n, const TSurfaceStyle& style) {
    const TNifVec3 normal = Normalized(Cross(b - a, c - a));
    // The frame starts at a, with U along a->b.
    AddTriangleGridIn(mesh, a, b, c, n, style, FrameFor(a, b - a, normal));
}

void AddLathe(TNifTriShapeData& mesh, const TNifVec3& centre,
              const std::function<std::pair<float, float>(float)>& profile, int slices, int stacks,
              const TSurfaceStyle& style) {
    constexpr float pi = std::numbers::pi_v<float>;
    float widest = 0;
    // A first pass finds the widest radius, so that the horizontal texture repeats are sized for
    // the widest ring.
    for (int j = 0; j <= stacks; ++j)
        widest = std::max(widest, profile(static_cast<float>(j) / stacks).first);
    // A whole number of repeats around, so the seam does not show.
    const float repeats = std::max(1.0f, std::round(2 * pi * widest / style.TileSize));
    const size_t first = mesh.Vertices.size();
    for (int j = 0; j <= stacks; ++j) {
        const float t = static_cast<float>(j) / stacks;
        const auto [radius, height] = profile(t);
        // The profile's slope, for the normal: (dh, -dr) turned about the axis.
        const float dt = 0.5f / stacks;
        const auto [r0, h0] = profile(std::max(0.0f, t - dt));
        const auto [r1, h1] = profile(std::min(1.0f, t + dt));
        // i runs to slices inclusive, so the seam column repeats the first column's positions with
        // U = repeats instead of 0.
        for (int i = 0; i <= slices; ++i) {
            const float s = static_cast<float>(i) / slices;
            const float c = std::cos(2 * pi * s), sn = std::sin(2 * pi * s);
            const TNifVec3 p = centre + TNifVec3{radius * c, radius * sn, height};
            const TNifVec3 normal = Normalized({(h1 - h0) * c, (h1 - h0) * sn, -(r1 - r0)});
            // V comes from height alone, so vertical tiling does not depend on the stack count.
            AddVertex(mesh, p, normal, {s * repeats, height / style.TileSize}, style);
        }
    }
    // The row stride is slices+1 because of the duplicated seam column.
    const auto at = [&](int i, int j) {
        return static_cast<uint16_t>(first + j * (slices + 1) + i);
    };
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            AddTriangle(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            AddTriangle(mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
}

namespace {

// At least one cell. For example, 300/40 = 7.5, which lround takes to 8.
int Cells(float length, float cell) {
    return std::max(1, static_cast<int>(std::lround(length / cell)));
}

} // namespace

void AddWalls(TNifTriShapeData& mesh, float x0, float y0, float width, float depth, float base,
              float height, float cell, const TSurfaceStyle& style) {
    const float x1 = x0 + width, y1 = y0 + depth;
    const TNifVec3 up{0, 0, height};
    // Each wall is cut to roughly `cell`-sized squares along both its length and its height.
    const int nw = Cells(width, cell), nd = Cells(depth, cell), nh = Cells(height, cell);
    // Walked counter-clockwise seen from above, so that Cross(along, up) points outwards.
    AddQuadGrid(mesh, {x0, y0, base}, {width, 0, 0}, up, nw, nh, style);
    AddQuadGrid(mesh, {x1, y0, base}, {0, depth, 0}, up, nd, nh, style);
    AddQuadGrid(mesh, {x1, y1, base}, {-width, 0, 0}, up, nw, nh, style);
    AddQuadGrid(mesh, {x0, y1, base}, {0, -depth, 0}, up, nd, nh, style);
}

namespace {

// A roof face with its tiles running along the eave p->q; s and t are the upper corners above
// q and p (equal for a triangular face).
void AddRoofFace(TNifTriShapeData& roof, const TNifVec3& p, const TNifVec3& q, const TNifVec3& s,
                 const TNifVec3& t, int n, const TSurfaceStyle& style) {
    // The frame's U runs along the eave, so tile rows stay parallel to it. The same frame is used
    // for both halves of a trapezoid.
    const TNifVec3 normal = Normalized(Cross(q - p, s - p));
    const TPlaneFrame frame = FrameFor(p, q - p, normal);
    AddTriangleGridIn(roof, p, q, s, n, style, frame);
    // When s and t coincide, the face is the triangle p, q, s and the second half would have no
    // area.
    if (Length(s - t) > 1e-3f)
        AddTriangleGridIn(roof, p, s, t, n, style, frame);
}

} // namespace

void AddRoof(TNifTriShapeData& roof, TNifTriShapeData& gables, TRoofKind kind, float x0, float y0,
             float width, float depth, float base, float rise, float overhang,
             const TSurfaceStyle& roofStyle, const TSurfaceStyle& gableStyle) {
    const float x1 = x0 + width, y1 = y0 + depth;
    const float xm = x0 + width / 2, ym = y0 + depth / 2, top = base + rise;
    const float o = overhang;
    // Eave corners, counter-clockwise seen from above.
    const TNifVec3 e0{x0 - o, y0 - o, base}, e1{x1 + o, y0 - o, base}, e2{x1 + o, y1 + o, base},
        e3{x0 - o, y1 + o, base};
    // Every roof triangle is cut 4 x 4.
    const int n = 4;
    switch (kind) {
    case TRoofKind::GableAlongX: {
        // The ridge runs along X at the middle of the depth and reaches past the walls by the
        // overhang. The gable triangles stand on the wall planes themselves; for the x0 end the
        // cross product works out to (-rise*depth, 0, 0), facing -X and so outwards.
        const TNifVec3 r0{x0 - o, ym, top}, r1{x1 + o, ym, top};
        AddRoofFace(roof, e0, e1, r1, r0, n, roofStyle);
        AddRoofFace(roof, e2, e3, r0, r1, n, roofStyle);
        AddTriangleGrid(gables, {x0, y0, base}, {x0, ym, top}, {x0, y1, base}, 3, gableStyle);
        AddTriangleGrid(gables, {x1, y0, base}, {x1, y1, base}, {x1, ym, top}, 3, gableStyle);
        break;
    }
    case TRoofKind::GableAlongY: {
        const TNifVec3 r0{xm, y0 - o, top}, r1{xm, y1 + o, top};
        AddRoofFace(roof, e1, e2, r1, r0, n, roofStyle);
        AddRoofFace(roof, e3, e0, r0, r1, n, roofStyle);
        AddTriangleGrid(gables, {x0, y0, base}, {x1, y0, base}, {xm, y0, top}, 3, gableStyle);
        AddTriangleGrid(gables, {x1, y1, base}, {x0, y1, base}, {xm, y1, top}, 3, gableStyle);
        break;
    }
    case TRoofKind::Hip: {
        // The ridge is shortened by the difference of the two eave spans, so all four faces have
        // the same horizontal run. For example, width 380, depth 300 and overhang 24 give long_
        // 428, short_ 348 and half 40. Each run is then 174, half the short span, and all slopes
        // are equal.
        const float long_ = std::max(width, depth) + 2 * o, short_ = std::min(width, depth) + 2 * o;
        const float half = (long_ - short_) / 2;
        // A square plan gives half = 0, so r0 equals r1 and every face becomes a triangle, making
        // a pyramid.
        if (width >= depth) {
            const TNifVec3 r0{xm - half, ym, top}, r1{xm + half, ym, top};
            AddRoofFace(roof, e0, e1, r1, r0, n, roofStyle);
            // Repeating r1 marks this hip end as a triangle.
            AddRoofFace(roof, e1, e2, r1, r1, n, roofStyle);
            AddRoofFace(roof, e2, e3, r0, r1, n, roofStyle);
            AddRoofFace(roof, e3, e0, r0, r0, n, roofStyle);
        } else {
            const TNifVec3 r0{xm, ym - half, top}, r1{xm, ym + half, top};
            AddRoofFace(roof, e0, e1, r0, r0, n, roofStyle);
            AddRoofFace(roof, e1, e2, r1, r0, n, roofStyle);
            AddRoofFace(roof, e2, e3, r1, r1, n, roofStyle);
            AddRoofFace(roof, e3, e0, r0, r1, n, roofStyle);
        }
        break;
    }
    }
}
