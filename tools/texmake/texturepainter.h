#pragma once

// Paints a texture description's steps, in order, into a 32-bit picture, and makes the mip
// chain of a picture.

#include <memory>
#include <vector>

#include "shared/renderanim/image.h"
#include "texturedescription.h"

class TexturePainter
{
public:
    // A width x height picture, transparent black before the first step.
    static std::unique_ptr<Image_RGBA32> Paint(const TextureDescription& description);
    // Runs one step over `image`.
    static void Apply(const PaintStep& step, Image_RGBA32& image);
    // The picture followed by each next level (the 2 x 2 box average) down to 1 x 1. Both
    // sides must be powers of two.
    static std::vector<std::unique_ptr<Image_RGBA32>> MakeMipChain(const Image_RGBA32& top);
};
