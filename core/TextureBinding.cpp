/*
 * Follows the texture binding as the walk enters objects. Enter updates BoundImage and
 * BoundMissing from each texturing property's slot 0, and Bound and Missing report the state the
 * following shapes are drawn with.
 */
#include "TextureBinding.h"

#include "Textures.h"

#include <utility>

TTextureBinding::TTextureBinding(THasTexture hasTexture, std::optional<int32_t> bound,
                                 TNamesImage namesImage)
    : HasTexture(std::move(hasTexture)), NamesImage(std::move(namesImage)), BoundImage(bound) {}

bool TTextureBinding::Enter(const TTransformableObject& object) {
    bool bound = false;
    for (int32_t i = 0; i < object.PropertyCount(); ++i) {
        const auto* property = NifCast<TNiTexturingProperty>(object.Properties(i));
        if (property == nullptr || property->TextureCount <= 0)
            continue;
        const int32_t image = property->GetTexture(0)->ImageID;
        if (HasTexture(image)) {
            BoundImage = image;
            BoundMissing = false;
            bound = true;
        } else if (NamesImage && NamesImage(image)) {
            BoundImage.reset();
            BoundMissing = true;
            bound = true;
        }
    }
    return bound;
}
