#include "game/gamemod/simulation/dynamics/speedclasses.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"

namespace
{
using namespace speedclass;

TEST(SpeedClassesTest, NamesParseIgnoringCase)
{
    EXPECT_EQ(ParseSpeedClass("VeryFast"), 5u);
    EXPECT_EQ(ParseSpeedClass("stopped"), 0u);
    EXPECT_EQ(ParseSpeedClass("sprint"), kNoClass);
    EXPECT_EQ(ParseSpeedClass(""), kNoClass);
    EXPECT_STREQ(GetSpeedClassName(2), "slow");
    EXPECT_STREQ(GetSpeedClassName(kNoClass), "");
}

TEST(SpeedClassesTest, NearestAllowedClass)
{
    struct Case
    {
        uint32_t posture;
        float speed;  // reference speed 4
        uint32_t speedClass;
    };
    const std::vector<Case> cases = {
        {0, 0.0f, 0}, {0, 0.01f, 1},  {0, 9.0f, 1},  {1, 0.0f, 0},
        {1, 0.1f, 2}, {1, 1.5f, 2},   {1, 4.0f, 3},  {2, 5.0f, 3},
        {2, 5.1f, 4}, {2, 100.0f, 5}, {2, -3.0f, 0}, {3, 4.0f, kNoClass},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FindSpeedClass(c.posture, nullptr, c.speed), c.speedClass)
            << c.posture << " " << c.speed;
    }
}

TEST(SpeedClassesTest, ModifiersMoveTheClassWithinThePosture)
{
    struct Case
    {
        uint32_t posture;
        uint32_t base;
        float modifier;
        uint32_t speedClass;
    };
    const std::vector<Case> cases = {
        {1, 3, 0.0f, 3},  {1, 3, 1.0f, 4}, {1, 3, -1.0f, 2},
        {1, 3, 2.0f, 5},  {1, 5, 1.0f, 5},  // past the top: the top class
        {0, 1, 2.0f, 1},                    // 3 is not allowed prone
        {0, 1, -1.0f, 1},                   // 0: the second allowed class
        {1, 2, -1.0f, 2},                   // 1 is not allowed crouched
        {1, 0, 2.0f, 0},                    // stopped stays stopped
        {2, 3, 0.9f, 3},  {2, 3, 1.9f, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AdjustSpeedClassBy(c.posture, c.base, c.modifier), c.speedClass)
            << c.posture << " " << c.base << " " << c.modifier;
    }
    EXPECT_FLOAT_EQ(GetPostureMoveSpeed(nullptr, 1), 4.0f);
    EXPECT_FLOAT_EQ(GetPostureMoveSpeed(nullptr, 0), 4.0f * 0.37f);
    EXPECT_FLOAT_EQ(GetSpeedClassRate(nullptr, 4), 4.0f * 1.5f * 0.035714287f);
}

TEST(SpeedClassesTest, PairNumbersAndTransitionIndices)
{
    EXPECT_EQ(GetPostureSpeedClassIndex(0, 0), 0u);
    EXPECT_EQ(GetPostureSpeedClassIndex(1, 0), 1u);
    EXPECT_EQ(GetPostureSpeedClassIndex(2, 1), 3u);
    EXPECT_EQ(GetPostureSpeedClassIndex(5, 2), 11u);
    EXPECT_EQ(GetPostureSpeedClassIndex(1, 1), kPairCount);  // veryslow is prone only
    EXPECT_EQ(GetPostureSpeedClassIndex(3, 3), kPairCount);
    EXPECT_EQ(PostureLocomotionTable::GetPostureTransitionIndex(2, 0, 2, 3), 7u * 12u + 9u);
    PostureLocomotionTable bag;
    bag.transitionSeconds[7 * 12 + 9] = 0.4f;
    EXPECT_EQ(bag.GetTransitionSeconds(2, 0, 2, 3), 0.4f);
    EXPECT_EQ(bag.GetTransitionSeconds(1, 1, 2, 3), 0.0f);
}
}  // namespace
