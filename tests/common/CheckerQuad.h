// A quad textured with a black and white checker of 1-pixel squares, for the tests of what a
// texture looks like from afar: seen small, every pixel must be the checker's grey, not stripes.
#pragma once

#include "DdsWriter.h"
#include "NifWriter.h"

#include <cstdint>
#include <string>
#include <vector>

inline const TDdsColor CheckerWhite{255, 255, 255, 255};
inline const TDdsColor CheckerBlack{0, 0, 0, 255};
// The checker's average: what any good lower level of it holds.
inline constexpr double CheckerGrey = 127.5;

// The checker's texture: 256 x 256, either its top level alone (mips 0) or with a chain of that
// many levels in one colour.
inline std::vector<uint8_t> CheckerDds(uint32_t mips = 0,
                                       TDdsColor lowerLevels = {128, 128, 128, 255}) {
    TDdsDescription d;
    d.Width = d.Height = 256;
    d.MipMapCount = mips;
    return BuildCheckerDds(d, CheckerWhite, CheckerBlack, lowerLevels);
}

struct TCheckerQuad {
    float X = 0, Y = 1000, Z = 0, Half = 300;
    float Repeats = 16; // texture coordinates run 0 .. Repeats: Repeats x 256 texels across
    std::string ImageName = "checker.dds";
};

// Block 0 the root, 1 the shape, 2 its quad (no normals: unlit, the texture as it is), 3 the
// texturing property naming image 4.
inline std::string CheckerQuadModel(const TCheckerQuad& q) {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "checker", .Properties = {3}, .Data = 2});
    const float r = q.Repeats;
    w.TriShapeData({.Vertices = {{q.X - q.Half, q.Y - q.Half, q.Z},
                                 {q.X + q.Half, q.Y - q.Half, q.Z},
                                 {q.X + q.Half, q.Y + q.Half, q.Z},
                                 {q.X - q.Half, q.Y + q.Half, q.Z}},
                    .TexCoords = {{0, 0}, {r, 0}, {r, r}, {0, r}},
                    .Indices = {0, 1, 2, 0, 2, 3}});
    w.TexturingProperty({.Slots = {TNifTextureSlot{.ImageID = 4}}});
    w.Image({.FileName = q.ImageName});
    w.EndOfFile();
    return w.Bytes();
}
