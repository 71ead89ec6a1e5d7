#include "game/dirt/heightfielddata.h"

#include <bit>
#include <cstddef>

namespace Dirt
{
HeightFieldData HeightFieldData::Flat(uint32_t width, uint32_t height, float spacing, float level)
{
    HeightFieldData data;
    data.width = width;
    data.height = height;
    data.spacing = spacing;
    data.levelCount = LevelCountFor(width);
    const size_t count = static_cast<size_t>(width) * height;
    data.heights.assign(count, level);
    data.levels.assign(count, kNoLevel);
    return data;
}

uint32_t HeightFieldData::LevelCountFor(uint32_t width)
{
    // Whole numbers only: floor(log2 x) rounds up when x * x reaches 2^(2k + 1), which no
    // whole x meets exactly, so this is floor(log2(x) + 0.5) without a logarithm.
    if (width < 2)
    {
        return 0;
    }
    const uint64_t x = width - 1u;
    const uint32_t k = static_cast<uint32_t>(std::bit_width(x)) - 1u;
    return x * x >= (uint64_t{1} << (2 * k + 1)) ? k + 1 : k;
}

bool HeightFieldData::IsValidSize(uint32_t width, uint32_t height)
{
    return width >= kMinSamples && width <= kMaxSamples && height >= kMinSamples &&
           height <= kMaxSamples;
}

float HeightFieldData::GetHeightAt(uint32_t column, uint32_t row) const
{
    return heights[static_cast<size_t>(row) * width + column];
}

int32_t HeightFieldData::GetLevel(uint32_t column, uint32_t row) const
{
    const uint8_t level = levels[static_cast<size_t>(row) * width + column];
    return level == kNoLevel ? -1 : level;
}
}  // namespace Dirt
