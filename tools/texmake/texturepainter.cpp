/*
 * Paints a description's steps into an RGBA image and builds mip chains from finished images.
 * Paint allocates the picture and runs Apply once per step, in list order, so later steps cover
 * earlier ones. Apply visits every texel and replaces those its step covers, alpha included,
 * without blending with what was there. MakeMipChain is separate and is called by the encoder when
 * a DDS asks for mips.
 */
#include "texturepainter.h"

#include <algorithm>
#include <cmath>

namespace
{
// The casts keep the low byte after each shift: 0x80FF4020 gives alpha 0x80, red 0xFF, green 0x40
// and blue 0x20.
Math::Colour Unpack(uint32_t argb)
{
    Math::Colour colour;
    colour.blue = static_cast<uint8_t>(argb);
    colour.green = static_cast<uint8_t>(argb >> 8);
    colour.red = static_cast<uint8_t>(argb >> 16);
    colour.alpha = static_cast<uint8_t>(argb >> 24);
    return colour;
}

// The channel at position `i` of `count` from `from` to `to`, rounded.
uint8_t Blend(uint8_t from, uint8_t to, int32_t i, int32_t count)
{
    // A single texel has no span, and dividing by it would be a division by zero.
    if (count <= 1)
    {
        return from;
    }
    const int32_t span = count - 1;
    // Adding half the span rounds to nearest. From 0 to 255 at i = 1 of 4, the span is 3 and (0 +
    // 255 + 1) / 3 gives 85. Both ends come out exact.
    return static_cast<uint8_t>((from * (span - i) + to * i + span / 2) / span);
}

// Maps -1..1 to 0..255. Zero becomes 127.5 and rounds to 128, so a flat normal is stored as (128,
// 128, 255).
uint8_t EncodeUnit(float component)
{
    const float scaled = (component * 0.5f + 0.5f) * 255.0f;
    return static_cast<uint8_t>(std::clamp(std::lround(scaled), 0L, 255L));
}

// The normal of a dome of `radius` whose height is `strength` times its radius, at (dx, dy)
// from its centre (image axes: y grows downwards; the normal's y points up the picture).
Math::Colour DomeNormal(float dx, float dy, float radius, float strength)
{
    float nx = 0.0f;
    float ny = 0.0f;
    // Zero or less at or beyond the rim, where the normal stays flat.
    const float inside = radius * radius - dx * dx - dy * dy;
    if (inside > 0.0f)
    {
        // h = strength * sqrt(r^2 - d^2); the slope is bounded at the rim.
        const float root = std::max(std::sqrt(inside), radius * 0.05f);
        const float slopeX = -strength * dx / root;
        const float slopeY = -strength * dy / root;
        // The normal leans against the slope, hence the minus in x; in y the flip from image axes
        // cancels it. With radius 2, strength 1 and dx = 1, dy = 0, nx is about 0.577 and the
        // colour is (191, 128, 238).
        nx = -slopeX;
        ny = slopeY;
    }
    const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
    Math::Colour colour;
    colour.red = EncodeUnit(nx / length);
    colour.green = EncodeUnit(ny / length);
    colour.blue = EncodeUnit(1.0f / length);
    colour.alpha = 255;
    return colour;
}
}  // namespace

std::unique_ptr<Image_RGBA32> TexturePainter::Paint(const TextureDescription& description)
{
    auto image = std::make_unique<Image_RGBA32>();
    image->Allocate(static_cast<uint32_t>(description.width),
                    static_cast<uint32_t>(description.height), true);
    for (const PaintStep& step : description.steps)
    {
        Apply(step, *image);
    }
    return image;
}

void TexturePainter::Apply(const PaintStep& step, Image_RGBA32& image)
{
    const int32_t width = static_cast<int32_t>(image.GetWidth());
    const int32_t height = static_cast<int32_t>(image.GetHeight());
    Math::Colour* pixels = image.GetPixels();
    const Math::Colour colour = Unpack(step.colour);
    const Math::Colour colour2 = Unpack(step.colour2);
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            Math::Colour& texel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                         static_cast<size_t>(x)];
            switch (step.kind)
            {
                case PaintStep::Kind::Fill:
                    texel = colour;
                    break;
                case PaintStep::Kind::Rect:
                    // Subtracting the origin clips a rect that starts outside: x = -2 with width 5
                    // paints columns 0 to 2.
                    if (x >= step.x && x - step.x < step.width && y >= step.y &&
                        y - step.y < step.height)
                    {
                        texel = colour;
                    }
                    break;
                case PaintStep::Kind::Border:
                    // The smallest of the four distances is that to the nearest edge, 0 on the
                    // outermost ring.
                    if (std::min({x, y, width - 1 - x, height - 1 - y}) < step.size)
                    {
                        texel = colour;
                    }
                    break;
                case PaintStep::Kind::Checker:
                    texel = (x / step.size + y / step.size) % 2 == 0 ? colour : colour2;
                    break;
                case PaintStep::Kind::Stripes:
                {
                    const int32_t along = step.rows ? y : x;
                    // Adding the period keeps the remainder from going negative, given an offset
                    // below the period. With period 8, size 3 and offset 6, columns 6, 7 and 0 are
                    // painted, so a stripe wraps round.
                    if ((along - step.x + step.period) % step.period < step.size)
                    {
                        texel = colour;
                    }
                    break;
                }
                case PaintStep::Kind::Gradient:
                {
                    const int32_t i = step.rows ? y : x;
                    const int32_t count = step.rows ? height : width;
                    texel.blue = Blend(colour.blue, colour2.blue, i, count);
                    texel.green = Blend(colour.green, colour2.green, i, count);
                    texel.red = Blend(colour.red, colour2.red, i, count);
                    texel.alpha = Blend(colour.alpha, colour2.alpha, i, count);
                    break;
                }
                case PaintStep::Kind::Disc:
                {
                    // Measured from the texel's centre: a disc at (2, 2) with radius 1 covers the
                    // four texels around that corner.
                    const float dx = static_cast<float>(x) + 0.5f - step.centreX;
                    const float dy = static_cast<float>(y) + 0.5f - step.centreY;
                    if (dx * dx + dy * dy <= step.radius * step.radius)
                    {
                        texel = colour;
                    }
                    break;
                }
                case PaintStep::Kind::Domes:
                {
                    const float half = static_cast<float>(step.size) * 0.5f;
                    // The remainder restarts in every cell; for size 4 the distances from the
                    // centre are -1.5, -0.5, 0.5 and 1.5.
                    const float dx = static_cast<float>(x % step.size) + 0.5f - half;
                    const float dy = static_cast<float>(y % step.size) + 0.5f - half;
                    texel = DomeNormal(dx, dy, step.radius, step.strength);
                    break;
                }
            }
        }
    }
}

std::vector<std::unique_ptr<Image_RGBA32>> TexturePainter::MakeMipChain(const Image_RGBA32& top)
{
    std::vector<std::unique_ptr<Image_RGBA32>> chain;
    // The chain owns all its images, so the top level is a copy and the caller's picture is
    // untouched.
    auto first = std::make_unique<Image_RGBA32>();
    first->Allocate(top.GetWidth(), top.GetHeight(), true);
    first->Blt(top, 0, 0, 0, 0, 0, 0);
    chain.push_back(std::move(first));
    while (chain.back()->GetWidth() > 1 || chain.back()->GetHeight() > 1)
    {
        const Image_RGBA32& above = *chain.back();
        auto next = std::make_unique<Image_RGBA32>();
        // Rounding up holds a finished side at 1 while the other still shrinks: 16 x 4 goes to 8 x
        // 2, 4 x 1, 2 x 1 and 1 x 1.
        next->Allocate((above.GetWidth() + 1) / 2, (above.GetHeight() + 1) / 2, true);
        templateGenerateMipMip(*next, above);
        chain.push_back(std::move(next));
    }
    return chain;
}
