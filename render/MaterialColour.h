// The colour of a shape that no texture covers and that carries no vertex colours: the diffuse
// colour of its material, so that a model whose textures are out of reach (a file manager's
// sandbox shows the model file alone) still shows its surfaces apart, lit and shaded.
#pragma once

#include "Nodes.h"

#include <optional>

struct TRgb {
    float r = 1, g = 1, b = 1;
};

// The diffuse colour of the object's own material property, the last one in property order
// when it has several; none without one. Of a material's four colours in file order (ambient,
// diffuse, specular, emissive) the second is the diffuse one. Each channel is held to 0..1; a
// colour with a value that is not finite counts as none (a damaged file).
std::optional<TRgb> OwnDiffuseColour(const TTransformableObject& object);
