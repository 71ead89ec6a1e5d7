/*
 * Works out how many bytes texels take and writes small pieces of texel data, keeping no state
 * between calls. One size table covers plain types and one covers block types; each gives 0 for a
 * type that is not its own, and the level size follows whichever applies. The solid encoder builds
 * its bytes with the small put helpers, which write into a vector that is already large enough.
 * The halving filter stands apart and works on whole 32-bit pixels.
 */
#include "engine/prismel/texelcodec.h"

#include <algorithm>
#include <cstring>

namespace pm::texel
{
namespace
{
// Stores the low byte first whatever the host's byte order; `out` must already reach index at + 1.
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value & 0xFFu);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutFloat(std::vector<uint8_t>& out, size_t at, float value)
{
    // memcpy because `at` points into plain bytes, which may not be accessed as a float object;
    // the value keeps the host's byte order.
    std::memcpy(out.data() + at, &value, sizeof value);
}

uint8_t Channel(uint32_t colour, int shift)
{
    return static_cast<uint8_t>((colour >> shift) & 0xFFu);
}

// The colour block of S3TC: both end points the colour in 5:6:5, every index 0.
void PutColourBlock(std::vector<uint8_t>& out, size_t at, uint32_t colour)
{
    const uint32_t red = Channel(colour, 16);
    const uint32_t green = Channel(colour, 8);
    const uint32_t blue = Channel(colour, 0);
    // Rounded to the nearest 5- and 6-bit values.
    const uint16_t packed =
        static_cast<uint16_t>(((red * 31 + 127) / 255) << 11 | ((green * 63 + 127) / 255) << 5 |
                              ((blue * 31 + 127) / 255));
    // For 0xFFFF8000 red becomes 31, green 32 and blue 0, so packed is 0xFC00, stored as the bytes
    // 00 FC.
    PutU16(out, at, packed);
    // The four index bytes after the end points are not written here, so the caller has to have
    // zeroed them.
    PutU16(out, at + 2, packed);
}
}  // namespace

uint32_t TexelBytes(Texture::TexelType type)
{
    switch (type)
    {
        case Texture::kTexelColour32:
        case Texture::kTexelColour32Alpha:
        case Texture::kTexelFloat32:
            return 4;
        case Texture::kTexelGrey8:
            return 1;
        case Texture::kTexelVector4f:
            return 16;
        default:
            return 0;
    }
}

uint32_t BlockBytes(Texture::TexelType type)
{
    switch (type)
    {
        case Texture::kTexelDXT1:
            return 8;
        case Texture::kTexelDXT3:
        case Texture::kTexelDXT5:
            return 16;
        default:
            return 0;
    }
}

size_t LevelByteSize(Texture::TexelType type, int32_t width, int32_t height, int32_t depth)
{
    const size_t w = static_cast<size_t>(std::max(1, width));
    const size_t h = static_cast<size_t>(std::max(1, height));
    const size_t d = static_cast<size_t>(std::max(1, depth));
    const uint32_t blockBytes = BlockBytes(type);
    if (blockBytes != 0)
    {
        // Partial blocks count as whole ones: a 5 x 5 DXT1 level takes 2 * 2 * 8 = 32 bytes, and a
        // 1 x 1 level still takes 8. Depth is not grouped into blocks.
        return ((w + 3) / 4) * ((h + 3) / 4) * blockBytes * d;
    }
    return w * h * d * TexelBytes(type);
}

std::vector<uint8_t> EncodeSolid(Texture::TexelType type, uint32_t colour)
{
    const uint8_t alpha = Channel(colour, 24);
    std::vector<uint8_t> out;
    switch (type)
    {
        case Texture::kTexelColour32:
        case Texture::kTexelColour32Alpha:
            // Lowest byte first, so 0x80402010 is stored as 10 20 40 80.
            out = {Channel(colour, 0), Channel(colour, 8), Channel(colour, 16), alpha};
            break;
        case Texture::kTexelGrey8:
            out = {Channel(colour, 8)};
            break;
        case Texture::kTexelFloat32:
            out.assign(4, 0);
            PutFloat(out, 0, static_cast<float>(Channel(colour, 16)) / 255.0f);
            break;
        case Texture::kTexelVector4f:
            out.assign(16, 0);
            PutFloat(out, 0, static_cast<float>(Channel(colour, 16)) / 255.0f);
            PutFloat(out, 4, static_cast<float>(Channel(colour, 8)) / 255.0f);
            PutFloat(out, 8, static_cast<float>(Channel(colour, 0)) / 255.0f);
            PutFloat(out, 12, static_cast<float>(alpha) / 255.0f);
            break;
        case Texture::kTexelDXT1:
            out.assign(8, 0);
            // A DXT1 block has no alpha bytes, so alpha is cut to on or off: 127 gives the
            // transparent block, 128 the coloured one.
            if (alpha < 128)
            {
                // Equal end points select the three-colour mode, whose index 3 is transparent.
                std::fill(out.begin() + 4, out.end(), uint8_t{0xFF});
            }
            else
            {
                PutColourBlock(out, 0, colour);
            }
            break;
        case Texture::kTexelDXT3:
        {
            out.assign(16, 0);
            // Scales alpha to 4 bits, rounded: 128 gives 8, and the byte 0x88 then holds two
            // texels' alpha.
            const uint8_t nibble = static_cast<uint8_t>((alpha * 15 + 127) / 255);
            std::fill(out.begin(), out.begin() + 8, static_cast<uint8_t>(nibble << 4 | nibble));
            PutColourBlock(out, 8, colour);
            break;
        }
        case Texture::kTexelDXT5:
            out.assign(16, 0);
            // With both alpha end points equal, the zeroed 3-bit indices in bytes 2 to 7 all pick
            // this alpha.
            out[0] = alpha;
            out[1] = alpha;
            PutColourBlock(out, 8, colour);
            break;
        default:
            break;
    }
    return out;
}

std::vector<uint32_t> HalveColour32(const std::vector<uint32_t>& pixels, int32_t width,
                                    int32_t height)
{
    // Sides halve rounding down but stay at least 1: a width of 5 gives 2, built from source
    // columns 0 to 3.
    const int32_t halfWidth = std::max(1, width / 2);
    const int32_t halfHeight = std::max(1, height / 2);
    std::vector<uint32_t> out(static_cast<size_t>(halfWidth) * static_cast<size_t>(halfHeight));
    for (int32_t y = 0; y < halfHeight; ++y)
    {
        for (int32_t x = 0; x < halfWidth; ++x)
        {
            uint32_t sums[4] = {0, 0, 0, 0};
            uint32_t count = 0;
            for (int32_t dy = 0; dy < 2; ++dy)
            {
                for (int32_t dx = 0; dx < 2; ++dx)
                {
                    const int32_t sx = x * 2 + dx;
                    const int32_t sy = y * 2 + dy;
                    // Happens when a side is 1 and has no second row or column. The square's first
                    // texel is always inside, so count never stays 0 and the division below is
                    // valid.
                    if (sx >= width || sy >= height)
                    {
                        continue;
                    }
                    const uint32_t pixel =
                        pixels[static_cast<size_t>(sy) * static_cast<size_t>(width) +
                               static_cast<size_t>(sx)];
                    for (int channel = 0; channel < 4; ++channel)
                    {
                        sums[channel] += (pixel >> (channel * 8)) & 0xFFu;
                    }
                    ++count;
                }
            }
            uint32_t result = 0;
            for (int channel = 0; channel < 4; ++channel)
            {
                // Adding half the count rounds to nearest: 0, 0, 255, 255 sum to 510, and (510 +
                // 2) / 4 is 128. The average cannot pass 255, so no channel spills into the next.
                result |= ((sums[channel] + count / 2) / count) << (channel * 8);
            }
            out[static_cast<size_t>(y) * static_cast<size_t>(halfWidth) + static_cast<size_t>(x)] =
                result;
        }
    }
    return out;
}
}  // namespace pm::texel
