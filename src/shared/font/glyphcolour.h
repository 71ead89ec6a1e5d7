#pragma once

// Colour blending and clipping of glyph quads. Packed colours are 0xAARRGGBB.

#include <cstdint>

#include "shared/font/compiledtext.h"

namespace FontColour
{
// A colour as four floats, nominally 0 to 1.
struct FloatColour
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

// Each byte / 255.
FloatColour UnpackColour(uint32_t packed);
// Each component x 255.99, truncated and clamped to 0..255.
uint32_t PackColour(const FloatColour& colour);

// b x (1 - t) + a x t in every channel; exactly packedA when t is 1.
uint32_t LerpColour(const FloatColour& a, const FloatColour& b, float t, uint32_t packedA);
// c2 moved towards c1 by amount / 255 in every channel: 0 gives c2, 255 gives c1.
uint32_t BlendPackedColour(uint32_t c1, uint32_t c2, uint8_t amount);
// The colour at a gradient position (0 top .. 255 bottom) between top and bottom.
uint32_t BlendColourPair(uint32_t top, uint32_t bottom, uint8_t position);

// The gradient position (0..255) kept in the alpha byte of a quad's colour until colouring.
inline uint8_t GradientPosition(uint32_t colour)
{
    return static_cast<uint8_t>(colour >> 24);
}
inline uint32_t GradientColour(uint8_t position)
{
    return static_cast<uint32_t>(position) << 24;
}

// Clips the quad in place to the rectangle: every side outside is moved onto it, its texture
// coordinate by the same fraction, and the gradient positions follow the cut so the colours
// stay where they were on screen. A quad of zero width or height has no fractions: it is kept
// unchanged when it lies inside the rectangle, else false (drop it). True otherwise, also
// for a quad wholly outside (its kept extent is then zero or negative).
bool ClipTextQuad(const TextRect& clip, TextQuad& quad);
}  // namespace FontColour
