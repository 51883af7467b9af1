/*
 * Scans the object's own properties for materials and keeps the diffuse colour of the last usable
 * one, clamped per channel.
 */
#include "MaterialColour.h"

#include "Properties.h"

#include <algorithm>
#include <cmath>

std::optional<TRgb> OwnDiffuseColour(const TTransformableObject& object) {
    std::optional<TRgb> colour;
    for (int32_t i = 0; i < object.PropertyCount(); ++i) {
        const auto* material = NifCast<TNiMaterialProperty>(object.Properties(i));
        if (material == nullptr)
            continue;
        const TVector3& diffuse = material->Triples[1];
        // A later material with a damaged colour is skipped, so the colour from an earlier usable
        // one still stands.
        if (!std::isfinite(diffuse.x) || !std::isfinite(diffuse.y) || !std::isfinite(diffuse.z))
            continue;
        colour = TRgb{std::clamp(diffuse.x, 0.0f, 1.0f), std::clamp(diffuse.y, 0.0f, 1.0f),
                      std::clamp(diffuse.z, 0.0f, 1.0f)};
    }
    return colour;
}
