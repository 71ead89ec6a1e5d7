/*
 * Converts packed colours to floats and back, blends them, and cuts glyph quads to a rectangle.
 * Until a quad is coloured, the alpha byte of its colours holds a gradient position, so clipping
 * edits that byte and later blending turns it into a colour.
 */
#include "shared/font/glyphcolour.h"

#include <algorithm>

#include "engine/math/colourpacking.h"

namespace FontColour
{
namespace
{
constexpr float kByteToUnit = 0.003921569f;  // 1 / 255

// trunc(fraction x 255.99), clamped to 0..255.
uint8_t FractionToByte(float fraction)
{
    // Scaling by 255.99 and truncating reaches 255 just before 1.0; 0.5 gives 127.
    const float scaled = fraction * 255.99f;
    if (!(scaled > 0.0f))
    {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

uint32_t WithGradient(uint32_t colour, uint8_t position)
{
    // Swaps only the gradient position in the top byte; the lower 24 bits stay.
    return (colour & 0x00FFFFFFu) | GradientColour(position);
}
}  // namespace

FloatColour UnpackColour(uint32_t packed)
{
    FloatColour out;
    out.red = static_cast<float>((packed >> 16) & 0xFF) * kByteToUnit;
    out.green = static_cast<float>((packed >> 8) & 0xFF) * kByteToUnit;
    out.blue = static_cast<float>(packed & 0xFF) * kByteToUnit;
    out.alpha = static_cast<float>(packed >> 24) * kByteToUnit;
    return out;
}

uint32_t PackColour(const FloatColour& colour)
{
    return Math::MakeColour(colour.red, colour.green, colour.blue, colour.alpha).Packed();
}

uint32_t LerpColour(const FloatColour& a, const FloatColour& b, float t, uint32_t packedA)
{
    // Returns the packed value itself, since unpacking and packing again could round a channel
    // differently.
    if (t == 1.0f)
    {
        return packedA;
    }
    const float keep = 1.0f - t;
    FloatColour mixed;
    mixed.red = b.red * keep + a.red * t;
    mixed.green = b.green * keep + a.green * t;
    mixed.blue = b.blue * keep + a.blue * t;
    mixed.alpha = b.alpha * keep + a.alpha * t;
    return PackColour(mixed);
}

uint32_t BlendPackedColour(uint32_t c1, uint32_t c2, uint8_t amount)
{
    // Both ends return their input bit for bit. In between, an amount of 51 gives t = 0.2, a fifth
    // of c1 and four fifths of c2.
    if (amount == 0)
    {
        return c2;
    }
    if (amount == 255)
    {
        return c1;
    }
    return LerpColour(UnpackColour(c1), UnpackColour(c2), static_cast<float>(amount) / 255.0f, c1);
}

uint32_t BlendColourPair(uint32_t top, uint32_t bottom, uint8_t position)
{
    // The blend moves its second colour towards its first, so bottom goes first: position 0 gives
    // top and 255 gives bottom.
    return BlendPackedColour(bottom, top, position);
}

bool ClipTextQuad(const TextRect& clip, TextQuad& quad)
{
    const float width = quad.right - quad.left;
    const float height = quad.bottom - quad.top;
    if (!(width > 0.0f) || !(height > 0.0f))
    {
        // No fractions to cut by: keep it whole when it lies inside.
        return quad.left >= clip.left && quad.right <= clip.right && quad.top >= clip.top &&
               quad.bottom <= clip.bottom;
    }
    // Cuts are fractions of the original size, taken before any side moves. A quad from 0.1 to 0.3
    // against a clip top of 0.15 has a topCut of 0.25, so a quarter of its texture height goes
    // too.
    const float leftCut = quad.left < clip.left ? (clip.left - quad.left) / width : 0.0f;
    const float topCut = quad.top < clip.top ? (clip.top - quad.top) / height : 0.0f;
    float keptWidth = 1.0f - leftCut;
    if (quad.right > clip.right)
    {
        keptWidth -= (quad.right - clip.right) / width;
    }
    float keptHeight = 1.0f - topCut;
    if (quad.bottom > clip.bottom)
    {
        keptHeight -= (quad.bottom - clip.bottom) / height;
    }

    quad.left += width * leftCut;
    // Built on the left side just moved, so the two steps must keep this order.
    quad.right = quad.left + width * keptWidth;
    quad.top += height * topCut;
    quad.bottom = quad.top + height * keptHeight;

    const float du = quad.textureRight - quad.textureLeft;
    const float dv = quad.textureBottom - quad.textureTop;
    quad.textureLeft += du * leftCut;
    quad.textureRight = quad.textureLeft + du * keptWidth;
    quad.textureTop += dv * topCut;
    quad.textureBottom = quad.textureTop + dv * keptHeight;

    // The gradient follows the cut, so the colours stay where they were on screen.
    if (topCut != 0.0f)
    {
        // A topCut of 0.25 gives position 63.
        quad.topColour = WithGradient(quad.topColour, FractionToByte(topCut));
    }
    if (keptHeight != 1.0f)
    {
        // The position is measured from the uncut top, so the top cut is added back: 0.25 cut and
        // 0.5 kept give 0.75, position 191.
        quad.bottomColour = WithGradient(quad.bottomColour, FractionToByte(topCut + keptHeight));
    }
    return true;
}
}  // namespace FontColour
