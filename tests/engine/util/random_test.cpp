/*
 * Fixes the exact numbers the generator gives, so that a seed and an index keep leading to the
 * same draws; any change to the mixing or to the mapping onto a range shows up here. Each call
 * moves the index on by one whatever its arguments, which is what makes it possible to save an
 * index and replay from it.
 */
#include "engine/util/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// The raw 32-bit draw: the full int32 range maps a draw x to INT32_MIN + x.
uint32_t Raw(Random& random)
{
    // A draw of 0 arrives as INT32_MIN, 0x80000000; flipping the top bit below brings it back to
    // 0.
    const int32_t value =
        random.GetRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return static_cast<uint32_t>(value) ^ 0x80000000u;
}

TEST(RandomTest, FollowsTheSplitMix64Sequence)
{
    // Published first SplitMix64 output of state 0: 0xE220A8397B1DCDAF.
    Random zero(0);
    // The draw is the upper half of the 64-bit output.
    EXPECT_EQ(Raw(zero), 0xE220A839u);

    Random random(4);
    const std::vector<uint32_t> expected = {0x6E73E372, 0xE474C66A, 0xDBEF19FC,
                                            0x7DE4EB0C, 0x65033A18, 0x96332C60};
    for (uint32_t value : expected)
    {
        EXPECT_EQ(Raw(random), value);
    }
    EXPECT_EQ(random.GetIndex(), 6u);

    random.SetSeed(4);
    EXPECT_EQ(random.GetIndex(), 0u);
    std::vector<uint32_t> max100;
    for (int i = 0; i < 6; ++i)
    {
        max100.push_back(random.GetMax(100));
    }
    // Each is the draw scaled down to the range: 0x6E73E372 is about 0.431 of 2^32, which gives 43
    // of 100.
    EXPECT_EQ(max100, (std::vector<uint32_t>{43, 89, 85, 49, 39, 58}));

    random.SetSeed(4);
    std::vector<int32_t> range;
    for (int i = 0; i < 6; ++i)
    {
        range.push_back(random.GetRange(-5, 5));
    }
    // Both ends count, so there are 11 values: 0.431 * 11 is 4.7, cut to 4, and -5 + 4 is -1.
    EXPECT_EQ(range, (std::vector<int32_t>{-1, 4, 4, 0, -1, 1}));

    random.SetSeed(4);
    for (uint32_t bits : {0x3EDCE7C7u, 0x3F6474C7u, 0x3F5BEF1Au})
    {
        // Compared bit by bit, so that even a change in rounding is noticed.
        EXPECT_EQ(std::bit_cast<uint32_t>(random.GetUnitInclusive()), bits);
    }

    Random far(12345);
    // Jumps straight to draw 1000 without making the ones before it.
    far.SetIndex(1000);
    EXPECT_EQ(Raw(far), 0xBB4169AFu);
}

TEST(RandomTest, IndexJumpsAndEveryCallDrawsOnce)
{
    Random random(77);
    random.GetMax(10);
    random.GetMax(10);
    const uint32_t saved = random.GetIndex();
    const uint32_t third = random.GetMax(1000);
    const int32_t fourth = random.GetRange(0, 9);
    // Going back to the saved index must repeat the third and fourth draws.
    random.SetIndex(saved);
    EXPECT_EQ(random.GetMax(1000), third);
    EXPECT_EQ(random.GetRange(0, 9), fourth);
    EXPECT_EQ(random.GetSeed(), 77u);

    // Degenerate arguments still use up one draw.
    const uint32_t before = random.GetIndex();
    EXPECT_EQ(random.GetMax(0), 0u);
    EXPECT_EQ(random.GetRange(5, 5), 5);
    // With the bounds reversed the first one is returned.
    EXPECT_EQ(random.GetRange(7, 3), 7);
    EXPECT_EQ(random.GetIndex(), before + 3);
}

TEST(RandomTest, StaysInsideItsBounds)
{
    Random random(4);
    std::vector<int> hits(8, 0);
    for (int i = 0; i < 4000; ++i)
    {
        // Each pass makes three draws, so the slots are filled from every third one.
        const int32_t slot = random.GetRange(0, 7);
        ASSERT_GE(slot, 0);
        ASSERT_LE(slot, 7);
        ++hits[static_cast<size_t>(slot)];
        const float unit = random.GetUnitInclusive();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
        ASSERT_LT(random.GetMax(3), 3u);
    }
    for (int count : hits)
    {
        // 4000 / 8 is 500. The seed is fixed, so the counts are the same on every run.
        EXPECT_GT(count, 350);  // each of the eight slots drawn about 500 times
    }
}
}  // namespace
