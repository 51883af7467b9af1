// What the selection holds, as the status bar shows it: counted along the draw's walk (every
// path, the same cycle rule and object budget), so a shape reached twice counts twice.
#pragma once

#include "NIFFile.h"

#include <cstdint>
#include <functional>
#include <span>

struct TSelectionCounts {
    int64_t Shapes = 0;
    int64_t Triangles = 0; // drawn: a third of the indices
    int64_t Vertices = 0;
    int64_t TexturesFound = 0; // distinct image IDs the selection's texturing properties name
    int64_t TexturesMissing = 0;
};

// found: whether an image ID has a texture; namesImage: whether an image block has the ID (a
// slot naming no image block counts as neither).
TSelectionCounts CountSelection(const TNIFNode* start, std::span<const TNIFNode* const> ancestors,
                                const std::function<bool(int32_t imageID)>& found,
                                const std::function<bool(int32_t imageID)>& namesImage);
