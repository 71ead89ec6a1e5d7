#include "game/dirt/shorelinemask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The mask as rows of '#' (set) and '.' (clear), row 0 first.
std::string Picture(uint32_t width, uint32_t height, const std::vector<uint32_t>& words)
{
    const size_t wordsPerRow = (width + 31) / 32;
    std::string out;
    for (uint32_t z = 0; z < height; ++z)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            out += (words[z * wordsPerRow + x / 32] >> (x % 32) & 1u) != 0 ? '#' : '.';
        }
        out += '\n';
    }
    return out;
}

TEST(ShorelineMaskTest, MarksSamplesWithinThreeOfTheShore)
{
    // 10 x 2 samples, water at 1 over ground 0 in columns 0 and 1: columns 0 .. 4 see both a wet
    // and a dry sample; column 5 and beyond see only dry ones.
    constexpr uint32_t kWidth = 10;
    std::vector<float> ground(kWidth * 2, 0.0f);
    std::vector<float> water(kWidth * 2, 0.0f);
    for (uint32_t z = 0; z < 2; ++z)
    {
        water[z * kWidth + 0] = 1.0f;
        water[z * kWidth + 1] = 1.0f;
    }
    EXPECT_EQ(
        Picture(kWidth, 2, Dirt::ComputeShorelineMask(kWidth, 2, ground.data(), water.data())),
        "#####.....\n#####.....\n");

    // Ground level with the water is not under it: no shore at all.
    std::vector<float> level(kWidth * 2, 1.0f);
    EXPECT_EQ(Picture(kWidth, 2, Dirt::ComputeShorelineMask(kWidth, 2, level.data(), water.data())),
              "..........\n..........\n");
    // All under water: no shore either.
    std::vector<float> deep(kWidth * 2, 5.0f);
    EXPECT_EQ(Picture(kWidth, 2, Dirt::ComputeShorelineMask(kWidth, 2, ground.data(), deep.data())),
              "..........\n..........\n");
}

TEST(ShorelineMaskTest, WindowsReachAcrossRowsAndWords)
{
    // 40 x 9: one wet sample at (36, 8), the last row. The set bits are the 7 x 7 square around
    // it clipped to the grid, which spans the second word of each row.
    constexpr uint32_t kWidth = 40;
    constexpr uint32_t kHeight = 9;
    std::vector<float> ground(kWidth * kHeight, 0.0f);
    std::vector<float> water(kWidth * kHeight, 0.0f);
    water[8 * kWidth + 36] = 0.5f;
    const std::vector<uint32_t> words =
        Dirt::ComputeShorelineMask(kWidth, kHeight, ground.data(), water.data());
    ASSERT_EQ(words.size(), 2u * kHeight);
    for (uint32_t z = 0; z < kHeight; ++z)
    {
        const uint32_t expected = z >= 5 ? 0x7Fu << 1 : 0u;  // columns 33 .. 39
        EXPECT_EQ(words[z * 2], 0u) << z;
        EXPECT_EQ(words[z * 2 + 1], expected) << z;
    }
    EXPECT_TRUE(Dirt::ComputeShorelineMask(0, 0, nullptr, nullptr).empty());
}
}  // namespace
