#pragma once

// One height field of the terrain: width x height f32 heights, row after row (index column +
// row x width), and one level byte per sample for the level-of-detail generator (255: no
// level). The terrain's base heights are one; each chunk with water holds one more with its
// water surface, indexed from the chunk's lower corner.

#include <cstdint>
#include <vector>

namespace Dirt
{
struct HeightFieldData
{
    // Sizes a height field may have (those of the core's height field).
    static constexpr uint32_t kMinSamples = 2;
    static constexpr uint32_t kMaxSamples = 8193;
    static constexpr uint8_t kNoLevel = 255;

    // A field at `level` with every level byte cleared; the sizes must lie within the limits.
    static HeightFieldData Flat(uint32_t width, uint32_t height, float spacing, float level = 0.0f);
    // round(log2(width - 1)): 9 for 513 samples, 8 for 257.
    static uint32_t LevelCountFor(uint32_t width);
    static bool IsValidSize(uint32_t width, uint32_t height);

    // The sample's height; (column, row) must lie inside the field.
    float GetHeightAt(uint32_t column, uint32_t row) const;
    // The level byte, 255 read as -1.
    int32_t GetLevel(uint32_t column, uint32_t row) const;

    bool operator==(const HeightFieldData&) const = default;

    uint32_t width = 0;
    uint32_t height = 0;
    float spacing = 1.0f;
    uint32_t levelCount = 0;
    std::vector<float> heights;
    std::vector<uint8_t> levels;
};
}  // namespace Dirt
