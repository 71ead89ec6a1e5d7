#pragma once

// Reading and writing DDS texture files, the subset described in docs/formats/textures.md:
// flat pictures and cube maps (all six faces) of DXT1, DXT3, DXT5 or 32-bit A8R8G8B8 /
// X8R8G8B8 texels, with one level or a mip chain. Level bytes are in the layout of the device's
// textures (Texture): face after face, level after level, rows of texels or 4 x 4 blocks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/prismel/texture.h"

namespace pm
{
struct DDSData
{
    // Dimension 2 or 0 (cube), depth 1; the mip flag is set when the file holds the whole chain.
    Texture::Format format;
    int32_t levelCount = 1;  // levels held for each face (a chain may stop early)
    std::vector<uint8_t> bytes;
};

// The byte offset and count of a level of a face in DDSData::bytes.
struct DDSLevelSpan
{
    size_t offset = 0;
    size_t size = 0;
};
DDSLevelSpan GetDDSLevelSpan(const DDSData& data, int32_t face, int32_t level);

// Null for a file outside the subset, a truncated one, sides above Texture::kMaxSide or more
// levels than the chain has. Bytes after the last level are ignored.
std::optional<DDSData> ReadDDS(const uint8_t* bytes, size_t size);
// The file's bytes; empty when the data is outside the subset or its byte count does not match
// its format and level count.
std::vector<uint8_t> WriteDDS(const DDSData& data);
}  // namespace pm
