// The short stable sort gives exactly std::stable_sort's order: equal keys keep their order.
#include "engine/util/stablesort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
TEST(StableSortShortTest, MatchesStdStableSortWithEqualKeys)
{
    // Lists of every short length, keys drawn from a narrow range so that many are equal; the
    // second member records the original position.
    uint32_t seed = 12345u;
    const auto draw = [&seed](uint32_t range)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % range;
    };
    const auto byKey = [](const std::pair<uint32_t, int>& a, const std::pair<uint32_t, int>& b)
    { return a.first < b.first; };
    for (int length = 0; length <= 40; ++length)
    {
        for (uint32_t range : {1u, 3u, 1000u})
        {
            std::vector<std::pair<uint32_t, int>> items;
            for (int i = 0; i < length; ++i)
            {
                items.emplace_back(draw(range), i);
            }
            std::vector<std::pair<uint32_t, int>> expected = items;
            std::stable_sort(expected.begin(), expected.end(), byKey);
            StableSortShort(items.begin(), items.end(), byKey);
            EXPECT_EQ(items, expected) << "length " << length << ", keys below " << range;
        }
    }
}
}  // namespace
