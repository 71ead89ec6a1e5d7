/*
 * Cuts a picture into blocks of 4 x 4 texels and encodes each on its own, with no state kept
 * between blocks. Compress gathers the texels and CompressBlock lets stb_dxt encode them, then
 * overwrites the parts that can be given exactly or that stb does not write.
 * STB_DXT_IMPLEMENTATION puts the function bodies of stb_dxt into this source, so no other source
 * of the same program may define it as well.
 */
#include "dxtcompressor.h"

#include <algorithm>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#pragma GCC diagnostic ignored "-Wcast-align"
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace
{
// The 5:6:5 value of a colour when it holds the colour exactly (each channel is the expansion
// of its top bits), else -1.
int32_t Exact565(const Math::Colour& colour)
{
    const uint32_t r = colour.red >> 3;
    const uint32_t g = colour.green >> 2;
    const uint32_t b = colour.blue >> 3;
    // Decoders widen a channel by repeating its top bits. 255 gives r = 31 and 248 | 7 = 255,
    // which is exact; 200 gives r = 25 and 200 | 6 = 206, so the colour is refused.
    if (((r << 3) | (r >> 2)) != colour.red || ((g << 2) | (g >> 4)) != colour.green ||
        ((b << 3) | (b >> 2)) != colour.blue)
    {
        return -1;
    }
    return static_cast<int32_t>((r << 11) | (g << 5) | b);
}

bool SameColour(const Math::Colour texels[16])
{
    for (int i = 1; i < 16; ++i)
    {
        // Alpha is left out: it is stored apart from the colour block, or not at all in DXT1.
        if (texels[i].red != texels[0].red || texels[i].green != texels[0].green ||
            texels[i].blue != texels[0].blue)
        {
            return false;
        }
    }
    return true;
}

bool SameAlpha(const Math::Colour texels[16])
{
    for (int i = 1; i < 16; ++i)
    {
        if (texels[i].alpha != texels[0].alpha)
        {
            return false;
        }
    }
    return true;
}

// Both end points `value`, every index 0.
void WriteSolidColourBlock(uint16_t value, uint8_t* out)
{
    // Low byte first: pure red, 0xF800, is written as 00 F8 00 F8. Equal end points select DXT1's
    // mode with a transparent index 3, but index 0 is the first end point in either mode.
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = out[0];
    out[3] = out[1];
    std::memset(out + 4, 0, 4);
}

// The explicit 4-bit alpha of DXT3, texel 0 in the low nibble of the first byte.
void WriteExplicitAlpha(const Math::Colour texels[16], uint8_t* out)
{
    for (int i = 0; i < 8; ++i)
    {
        // Rounds to the nearest of 16 levels that lie 17 apart: 100 gives 108 / 17 = 6, read back
        // as 102, and 255 gives 15, so the value always fits the nibble.
        const uint32_t low = (texels[2 * i].alpha + 8u) / 17u;
        const uint32_t high = (texels[2 * i + 1].alpha + 8u) / 17u;
        out[i] = static_cast<uint8_t>(low | (high << 4));
    }
}
}  // namespace

void DXTCompressor::CompressBlock(Kind kind, const Math::Colour texels[16], uint8_t* out)
{
    unsigned char rgba[64];
    for (int i = 0; i < 16; ++i)
    {
        rgba[4 * i] = texels[i].red;
        rgba[4 * i + 1] = texels[i].green;
        rgba[4 * i + 2] = texels[i].blue;
        // DXT1 is written as opaque, whatever alpha the picture holds.
        rgba[4 * i + 3] = kind == Kind::DXT1 ? 255 : texels[i].alpha;
    }
    uint8_t* colourBlock = kind == Kind::DXT1 ? out : out + 8;
    if (kind == Kind::DXT5)
    {
        // stb writes the alpha block and the colour block together.
        stb_compress_dxt_block(out, rgba, 1, STB_DXT_HIGHQUAL);
        if (SameAlpha(texels))
        {
            // Index 0 stands for the first end point, so a single alpha comes back unchanged; the
            // six zeroed bytes are the 16 indices of 3 bits.
            out[0] = texels[0].alpha;
            out[1] = texels[0].alpha;
            std::memset(out + 2, 0, 6);
        }
    }
    else
    {
        stb_compress_dxt_block(colourBlock, rgba, 0, STB_DXT_HIGHQUAL);
        if (kind == Kind::DXT3)
        {
            WriteExplicitAlpha(texels, out);
        }
    }
    // Done after stb, whose colour block it replaces; the alpha half of DXT3 and DXT5 stays as
    // written.
    const int32_t exact = SameColour(texels) ? Exact565(texels[0]) : -1;
    if (exact >= 0)
    {
        WriteSolidColourBlock(static_cast<uint16_t>(exact), colourBlock);
    }
}

std::vector<uint8_t> DXTCompressor::Compress(Kind kind, const Image_RGBA32& image)
{
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    // Rounded up: a width of 5 gives 8 / 4 = 2 blocks.
    const uint32_t blocksWide = std::max(1u, (width + 3) / 4);
    const uint32_t blocksHigh = std::max(1u, (height + 3) / 4);
    std::vector<uint8_t> blocks(size_t{blocksWide} * blocksHigh * BlockBytes(kind));
    const Math::Colour* pixels = image.GetPixels();
    Math::Colour texels[16];
    uint8_t* out = blocks.data();
    for (uint32_t by = 0; by < blocksHigh; ++by)
    {
        for (uint32_t bx = 0; bx < blocksWide; ++bx)
        {
            for (uint32_t i = 0; i < 16; ++i)
            {
                // i % 4 is the column and i / 4 the row in the block. With a width of 5, block 1
                // asks for columns 4 to 7 and gets column 4 each time.
                const uint32_t x = std::min(bx * 4 + i % 4, width - 1);
                const uint32_t y = std::min(by * 4 + i / 4, height - 1);
                texels[i] = pixels[size_t{y} * width + x];
            }
            CompressBlock(kind, texels, out);
            out += BlockBytes(kind);
        }
    }
    return blocks;
}
