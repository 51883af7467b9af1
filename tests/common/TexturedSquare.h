// A square 1000 units wide and 500 to 1500 up, in front of the camera's home position,
// pre-selected by the switch rule: white and untextured in its vertex data, textured through
// slot 0 of a texturing property whose image names the given file. With its orange texture
// (DXT1 keeps orange as RGB565: 255, 130, 0) it fills the middle of the view.
#pragma once

#include "DdsWriter.h"
#include "NifWriter.h"

#include <string>
#include <vector>

inline std::string TexturedSquareModel(const std::string& imageName = "Orange.tga") {
    TNifWriter writer(2);
    writer.SwitchHead();
    writer.TriShape({.Name = "visible", .Properties = {4}, .Data = 3});
    writer.TriShapeData(
        {.Vertices = {{-500, 500, 0}, {500, 500, 0}, {500, 1500, 0}, {-500, 1500, 0}},
         .TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         .Indices = {0, 1, 2, 0, 2, 3}});
    writer.TexturingProperty({.Name = "tex", .Slots = {TNifTextureSlot{.ImageID = 5}}});
    writer.Image({.FileName = imageName});
    writer.EndOfFile();
    return writer.Bytes();
}

// An 8 x 8 DXT1 texture of solid orange.
inline std::vector<uint8_t> OrangeDds() {
    TDdsDescription dds;
    dds.Width = dds.Height = 8;
    return BuildSolidDds(dds, {255, 128, 0, 255});
}
