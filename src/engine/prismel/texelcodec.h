#pragma once

// Sizes and small encoders of the device's texel types (see Texture): bytes per texel or per
// 4 x 4 block, the bytes of one solid-coloured texel or block, and the box filter that makes the
// next mip level of a 32-bit colour picture.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/prismel/texture.h"

namespace pm::texel
{
// Bytes of one texel of an uncompressed type; 0 for S3TC and unknown types.
uint32_t TexelBytes(Texture::TexelType type);
// Bytes of one 4 x 4 block of an S3TC type (8 for DXT1, 16 for DXT3/5); 0 for the others.
uint32_t BlockBytes(Texture::TexelType type);
// Bytes of a level of the sizes (each at least 1): whole blocks for S3TC.
size_t LevelByteSize(Texture::TexelType type, int32_t width, int32_t height, int32_t depth);
// One texel (or block) of the type holding the 0xAARRGGBB colour: 32-bit colour as it is, grey
// its green, one float its red over 255, four floats red, green, blue, alpha over 255, S3TC a
// block of that one colour (DXT1: transparent black below alpha 128). Empty for unknown types.
std::vector<uint8_t> EncodeSolid(Texture::TexelType type, uint32_t colour);
// Halves a picture of 0xAARRGGBB pixels (each side at least 1), averaging each 2 x 2 square
// (rounded) channel by channel; an odd last row or column averages the texels there are.
std::vector<uint32_t> HalveColour32(const std::vector<uint32_t>& pixels, int32_t width,
                                    int32_t height);
}  // namespace pm::texel
