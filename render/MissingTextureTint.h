// Thumbnails only: how pale vertex colours are drawn when the texture they were meant to tint
// was named but not found, as in a file manager's sandbox that shows the model file alone. A
// vertex colour close to white only brightens or shades a texture a little; drawn alone it comes
// out as a white sheet, and the picture no longer reads as the model. The window shows a missing
// texture as missing instead and never uses this.
#pragma once

#include "MaterialColour.h"
#include "Nodes.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

// Whether the object's own texturing properties name an image that has no texture.
bool NamesMissingTexture(const TTransformableObject& object,
                         const std::function<bool(int32_t imageID)>& hasTexture);

// Pale: every channel of every vertex colour is at least 0.6 (an empty list is not).
bool PaleColours(std::span<const TColor4> colours);

// The colours to draw instead: with a material, each vertex colour times the material's diffuse
// colour (which stands for the missing texture's own colour); without one, the tint made strong,
// each channel 0.85 x (1 - 3 x (1 - c)) held to 0..1, so that the faint hue of the tint shows.
// Alpha stays.
std::vector<TColor4> TintWithoutTexture(std::span<const TColor4> colours,
                                        const std::optional<TRgb>& diffuse);
