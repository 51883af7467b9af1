#include "TextureBinding.h"

#include "Textures.h"

#include <utility>

TTextureBinding::TTextureBinding(THasTexture hasTexture, std::optional<int32_t> bound)
    : HasTexture(std::move(hasTexture)), BoundImage(bound) {}

bool TTextureBinding::Enter(const TTransformableObject& object) {
    bool bound = false;
    for (int32_t i = 0; i < object.PropertyCount(); ++i) {
        const auto* property = NifCast<TNiTexturingProperty>(object.Properties(i));
        if (property == nullptr || property->TextureCount <= 0)
            continue;
        const int32_t image = property->GetTexture(0)->ImageID;
        if (HasTexture(image)) {
            BoundImage = image;
            bound = true;
        }
    }
    return bound;
}
