// Population pairs: scaling, minimum, the exceeds order and the room check.

#include <gtest/gtest.h>

#include "game/gamemod/simulation/propertybags/resourceamount.h"

namespace
{
TEST(PopulationArithmetic, ScaleMinAndExceeds)
{
    PopulationPair pair{7, -5};
    ScalePopulation(pair, 0.5f);
    EXPECT_EQ(pair, (PopulationPair{3, -2}));  // truncated toward zero
    PopulationPair copy;
    ScaledPopulationCopy({10, 4}, copy, 1.5f);
    EXPECT_EQ(copy, (PopulationPair{15, 6}));
    EXPECT_EQ(MinPopulation({3, 9}, {5, 2}), (PopulationPair{3, 2}));
    EXPECT_EQ(AddPopulation({3, 9}, {5, 2}), (PopulationPair{8, 11}));
    EXPECT_TRUE(PopulationExceeds({4, 0}, {3, 9}));
    EXPECT_TRUE(PopulationExceeds({3, 10}, {3, 9}));
    EXPECT_FALSE(PopulationExceeds({3, 9}, {3, 9}));
}

TEST(PopulationArithmetic, RoomCheckReportsTheFirstNeededKindThatOverflows)
{
    struct Case
    {
        PopulationPair needed, current, cap;
        int32_t expected;
    };
    const Case cases[] = {
        {{0, 3}, {50, 9}, {40, 10}, CT_Vehicle},  // personnel over its cap, but not needed
        {{1, 3}, {50, 9}, {40, 10}, CT_Personnel},
        {{2, 1}, {38, 9}, {40, 10}, 2},  // exactly at both caps
        {{3, 0}, {38, 9}, {40, 10}, CT_Personnel},
        {{0, 0}, {99, 99}, {0, 0}, 2},
        {{1, 0}, {2147483647, 0}, {2147483647, 0}, CT_Personnel},  // no wrap into "fits"
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CheckPopulationRoomWith(c.current, c.cap, c.needed), c.expected)
            << c.needed.personnel << "," << c.needed.vehicle;
    }
}
}  // namespace
