// The texture the viewer draws a shape with. The binding is GL state that nothing resets: each
// texturing property with a texture binds the image of its slot 0 as the walk meets it, and that
// binding serves every shape drawn after it, below its object or not, until the next binding. An
// image that has no texture binds nothing and leaves the binding before it. The renderer and the
// export both follow the walk through this one rule.
#pragma once

#include "Nodes.h"

#include <cstdint>
#include <functional>
#include <optional>

class TTextureBinding {
  public:
    // Whether an image ID has a texture to bind (the renderer: one was uploaded for it).
    using THasTexture = std::function<bool(int32_t imageID)>;

    // bound: the image bound before the first property binds (what GL holds), if any.
    explicit TTextureBinding(THasTexture hasTexture, std::optional<int32_t> bound = std::nullopt);

    // Binds as the object's texturing properties do, in property order: the last one that binds
    // stays. True when one bound.
    bool Enter(const TTransformableObject& object);
    // The image bound last; none before the first binding.
    std::optional<int32_t> Bound() const { return BoundImage; }

  private:
    THasTexture HasTexture;
    std::optional<int32_t> BoundImage;
};
