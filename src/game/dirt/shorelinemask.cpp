#include "game/dirt/shorelinemask.h"

#include <algorithm>
#include <utility>

namespace Dirt
{
namespace
{
constexpr uint32_t kReach = 3;  // samples on each side of the centre

// The first and one past the last index of the window around `centre` inside 0 .. count - 1.
std::pair<uint32_t, uint32_t> Window(uint32_t centre, uint32_t count)
{
    return {centre >= kReach ? centre - kReach : 0, std::min(centre + kReach + 1, count)};
}
}  // namespace

std::vector<uint32_t> ComputeShorelineMask(uint32_t width, uint32_t height, const float* ground,
                                           const float* water)
{
    const size_t wordsPerRow = (static_cast<size_t>(width) + 31) / 32;
    std::vector<uint32_t> words(wordsPerRow * height, 0);
    const size_t samples = static_cast<size_t>(width) * height;
    if (samples == 0)
    {
        return words;
    }
    // Per sample, how many samples of its row's window are under water (at most 7).
    std::vector<uint8_t> rowCounts(samples, 0);
    for (uint32_t z = 0; z < height; ++z)
    {
        const size_t row = static_cast<size_t>(z) * width;
        for (uint32_t x = 0; x < width; ++x)
        {
            if (ground[row + x] < water[row + x])
            {
                const auto [first, last] = Window(x, width);
                for (uint32_t i = first; i < last; ++i)
                {
                    ++rowCounts[row + i];
                }
            }
        }
    }
    for (uint32_t z = 0; z < height; ++z)
    {
        const auto [firstRow, lastRow] = Window(z, height);
        for (uint32_t x = 0; x < width; ++x)
        {
            const auto [firstColumn, lastColumn] = Window(x, width);
            const uint32_t inside = (lastRow - firstRow) * (lastColumn - firstColumn);
            uint32_t wet = 0;
            for (uint32_t r = firstRow; r < lastRow; ++r)
            {
                wet += rowCounts[static_cast<size_t>(r) * width + x];
            }
            if (wet > 0 && wet < inside)
            {
                words[z * wordsPerRow + x / 32] |= 1u << (x % 32);
            }
        }
    }
    return words;
}
}  // namespace Dirt
