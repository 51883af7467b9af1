// A data folder laid out as games keep one, written with the project's writers, for the tests of
// the texture roots in every program: data/meshes/town/town.npk holds the model and one texture,
// data/Textures/ (another letter case than the names) the data root's, extra.npk a texture for
// --textures, and secret.dds files wait where names that leave their roots would reach.
#pragma once

#include "DdsWriter.h"
#include "MpkWriter.h"
#include "NifWriter.h"
#include "TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

struct TTextureDataFolder {
    // The model's image names in block order, and the colour of each found texture.
    static inline const std::vector<std::string> Names = {
        "beside.tga",                  // the model's folder
        "textures\\town\\wall.tga",    // the data root, as data/Textures/Town/Wall.dds
        "textures\\roof.tga",          // the model's archive
        "grass.tga",                   // extra.npk, given with --textures
        "..\\..\\outside\\secret.tga", // nowhere: data/outside/secret.dds is out of reach
    };

    // Each texture is one colour: red beside the model, green in the data root, blue in the
    // model's archive, yellow in extra.npk, cyan where no root reaches. A texture not found shows
    // the magenta placeholder.
    static constexpr TDdsColor SecretColour = {0, 255, 255, 255};

    TTempFolder Temp{"nifview-texdata"};
    std::string Models = Temp.Folder() + "data/meshes/town/";
    std::string DataRoot = Temp.Folder() + "data/";
    std::string Archive = Models + "town.npk";
    std::string Extra = Temp.Folder() + "extra.npk";

    TTextureDataFolder() {
        Temp.Write("data/meshes/town/beside.dds", Dds({200, 40, 40, 255}));
        Temp.Write("data/Textures/Town/Wall.dds", Dds({40, 200, 40, 255}));
        TMpkWriter own;
        own.AddEntry("town.nif", Model());
        own.AddEntry("Textures\\Roof.dds", Dds({40, 40, 200, 255}));
        Temp.Write("data/meshes/town/town.npk", own.Bytes());
        TMpkWriter extra;
        extra.AddEntry("grass.dds", Dds({200, 200, 40, 255}));
        Temp.Write("extra.npk", extra.Bytes());
        for (const char* secret :
             {"data/outside/secret.dds", "data/meshes/outside/secret.dds", "outside/secret.dds"})
            Temp.Write(secret, Dds(SecretColour));
    }

    static std::string Dds(TDdsColor colour) {
        const std::vector<uint8_t> bytes = BuildSolidDds({}, colour);
        return std::string(bytes.begin(), bytes.end());
    }

    // A row of squares facing the camera, one per image name, each drawn with its texture.
    static std::string Model() {
        TNifWriter w(2);
        std::vector<uint32_t> shapes;
        for (size_t i = 0; i < Names.size(); ++i)
            shapes.push_back(static_cast<uint32_t>(1 + 4 * i));
        w.Node({.Name = "Scene", .Children = shapes});
        for (size_t i = 0; i < Names.size(); ++i) {
            const auto first = static_cast<uint32_t>(1 + 4 * i);
            const float x = 120.0f * static_cast<float>(i);
            w.TriShape({.Name = "square" + std::to_string(i),
                        .Properties = {first + 3},
                        .Data = static_cast<int32_t>(first + 1)});
            w.TriShapeData(
                {.Vertices = {{x, 0, 0}, {x + 100, 0, 0}, {x + 100, 100, 0}, {x, 100, 0}},
                 .TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                 .Indices = {0, 1, 2, 0, 2, 3}});
            w.Image({.FileName = Names[i]});
            w.TexturingProperty(
                {.Name = "tx",
                 .Slots = {TNifTextureSlot{.ImageID = static_cast<int32_t>(first + 2)}}});
        }
        w.EndOfFile();
        return w.Bytes();
    }
};

// Which of the data folder's texture colours show among the pixels (0xRRGGBB), lit or not; the
// views' background (0x333366) is none of them.
inline std::set<std::string> TextureHues(const std::vector<uint32_t>& rgb) {
    std::set<std::string> hues;
    for (const uint32_t pixel : rgb) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (r > 40 && r > 2 * g && r > 2 * b)
            hues.insert("red");
        if (g > 40 && g > 2 * r && g > 2 * b)
            hues.insert("green");
        if (b > 40 && b > 2 * r && b > 2 * g && pixel != 0x333366)
            hues.insert("blue");
        if (r > 40 && g > 40 && r > 2 * b && g > 2 * b)
            hues.insert("yellow");
        if (r > 40 && b > 40 && r > 2 * g && b > 2 * g)
            hues.insert("magenta");
        if (g > 150 && b > 150 && r < 60 && std::abs(g - b) < 40)
            hues.insert("cyan");
    }
    return hues;
}
