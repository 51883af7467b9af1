// The texture the viewer draws a shape with. The binding is GL state that nothing resets: each
// texturing property with a texture binds the image of its slot 0 as the walk meets it, and that
// binding serves every shape drawn after it, below its object or not, until the next binding. A
// property naming an image block whose texture was not found binds "missing" instead: the shapes
// it serves must look untextured-on-purpose, never like another shape's image. A slot naming no
// image block binds nothing and leaves the binding before it. The renderer and the export both
// follow the walk through this one rule.
#pragma once

#include "Nodes.h"

#include <cstdint>
#include <functional>
#include <optional>

class TTextureBinding {
  public:
    // Whether an image ID has a texture to bind (the renderer: one was uploaded for it).
    using THasTexture = std::function<bool(int32_t imageID)>;

    // Whether an image ID names an image block of the model (found or not).
    using TNamesImage = std::function<bool(int32_t imageID)>;

    // bound: the image bound before the first property binds (what GL holds), if any. Without
    // namesImage no image counts as missing.
    explicit TTextureBinding(THasTexture hasTexture, std::optional<int32_t> bound = std::nullopt,
                             TNamesImage namesImage = {});

    // Binds as the object's texturing properties do, in property order: the last one that binds
    // stays. True when one bound.
    bool Enter(const TTransformableObject& object);
    // The image bound last; none before the first binding and while Missing().
    std::optional<int32_t> Bound() const { return BoundImage; }
    // The last binding named an image whose texture was not found.
    bool Missing() const { return BoundMissing; }

  private:
    THasTexture HasTexture;
    TNamesImage NamesImage;
    std::optional<int32_t> BoundImage;
    bool BoundMissing = false;
};
