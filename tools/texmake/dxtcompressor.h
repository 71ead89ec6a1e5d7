#pragma once

// S3TC (DXT1, DXT3, DXT5) compression of 32-bit pictures, block by block. A block whose 16
// texels share one colour that 5:6:5 holds exactly is written with both end points that
// colour, so every decoder gives the colour back unchanged; other blocks go through stb_dxt.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/renderanim/image.h"

class DXTCompressor
{
public:
    enum class Kind
    {
        DXT1,  // 8 bytes a block, no alpha
        DXT3,  // 16 bytes: 4-bit alpha, then a colour block
        DXT5,  // 16 bytes: interpolated alpha, then a colour block
    };

    static size_t BlockBytes(Kind kind) { return kind == Kind::DXT1 ? 8 : 16; }
    // Blocks of 4 x 4 texels, (width + 3) / 4 a row, rows from the top; the edges of a picture
    // whose sides are not multiples of 4 are padded with the nearest texel.
    static std::vector<uint8_t> Compress(Kind kind, const Image_RGBA32& image);
    // One block from 16 texels, rows from the top.
    static void CompressBlock(Kind kind, const Math::Colour texels[16], uint8_t* out);
};
