/*
 * Decides whether a shape's named texture is absent and whether its vertex colours are pale, then
 * builds replacement colours: scaled by the material's diffuse colour, or pushed away from white.
 */
#include "MissingTextureTint.h"

#include "Textures.h"

#include <algorithm>

namespace {

constexpr float PaleFloor = 0.6f, TintGain = 3.0f, TintShade = 0.85f;

// Example: 0.9 gives 0.85 x 0.7 = 0.595, 1.0 gives 0.85, and any channel at or below 2/3 goes to
// 0.
float Strong(float channel) {
    return std::clamp(TintShade * (1.0f - TintGain * (1.0f - channel)), 0.0f, 1.0f);
}

} // namespace

bool NamesMissingTexture(const TTransformableObject& object,
                         const std::function<bool(int32_t imageID)>& hasTexture) {
    for (int32_t i = 0; i < object.PropertyCount(); ++i) {
        const auto* property = NifCast<TNiTexturingProperty>(object.Properties(i));
        // Only the first texture of each texturing property is checked, and the first one found
        // missing decides.
        if (property != nullptr && property->TextureCount > 0 &&
            !hasTexture(property->GetTexture(0)->ImageID))
            return true;
    }
    return false;
}

bool PaleColours(std::span<const TColor4> colours) {
    return !colours.empty() && std::all_of(colours.begin(), colours.end(), [](const TColor4& c) {
        return c.r >= PaleFloor && c.g >= PaleFloor && c.b >= PaleFloor;
    });
}

std::vector<TColor4> TintWithoutTexture(std::span<const TColor4> colours,
                                        const std::optional<TRgb>& diffuse) {
    std::vector<TColor4> tinted(colours.begin(), colours.end());
    for (TColor4& c : tinted) {
        if (diffuse)
            c = {c.r * diffuse->r, c.g * diffuse->g, c.b * diffuse->b, c.a};
        else
            c = {Strong(c.r), Strong(c.g), Strong(c.b), c.a};
    }
    return tinted;
}
