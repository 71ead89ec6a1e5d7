// Ranked results and ratings: the streak and report-type rules, the display rating, the
// ranked report's writes and leaderboards, and the results a match leaves pending.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"

namespace
{
TEST(StatLoggingRankedTest, StreaksTurnOnTheFirstMatchOfTheOtherResult)
{
    struct Case
    {
        int32_t streak;
        bool won;
        int32_t next;
    };
    const Case cases[] = {
        {-3, true, 1}, {4, false, -1}, {4, true, 5}, {-3, false, -4}, {0, true, 1}, {0, false, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StatLogging::NextStreak(c.streak, c.won), c.next) << c.streak << " " << c.won;
    }
}

RatingParameters Parameters(uint32_t minimum, uint32_t maximum, uint32_t start)
{
    RatingParameters parameters;
    parameters.MinimumRating = minimum;
    parameters.MaximumRating = maximum;
    parameters.StartingRating = start;
    return parameters;
}

TEST(StatLoggingRankedTest, TheDisplayRatingFollowsTheRealRating)
{
    struct Case
    {
        const char* what;
        RatingParameters parameters;
        DisplayRatingInput input;
        int32_t resultKind;
        float expected;
        uint32_t oldDisplay;  // after the update
        uint32_t newDisplay;
        uint32_t bonusPool;
    };
    const RatingParameters range = Parameters(100, 3000, 1200);
    const Case cases[] = {
        {"unset parameters change nothing",
         Parameters(100, RatingParameters::kUnset, 1200),
         {1000, 1100, 900, 900, 1.0f, 1.0f, 0, 0},
         0,
         0.0f,
         900,
         900,
         0},
        {"no rating clears the old display rating",
         range,
         {1000, 0, 900, 900, 1.0f, 1.0f, 0, 0},
         0,
         0.0f,
         0,
         900,
         0},
        {"a new player is shown below the real rating",
         range,
         {1200, 1250, 0, 0, 0.5f, 0.5f, 0, 0},
         5,
         0.5f,
         0,
         700,
         0},
        {"a new player never below the minimum",
         range,
         {0, 300, 0, 0, 0.0f, 0.0f, 0, 0},
         5,
         0.5f,
         0,
         100,
         0},
        {"nor above the real rating", range, {0, 50, 0, 0, 0.0f, 0.0f, 0, 0}, 5, 0.5f, 0, 50, 0},
        {"a gain from the higher base, doubled from the pool",
         range,
         {1500, 1520, 1400, 1400, 1.0f, 1.0f, 0, 15},
         5,
         0.5f,
         1500,
         1535,
         0},
        {"a loss never below the minimum",
         range,
         {1500, 1000, 1200, 1200, 1.0f, 1.0f, 0, 0},
         3,
         0.5f,
         1500,
         1000,
         0},
        {"a top player's win gains by the expected score",
         range,
         {3000, 3000, 3000, 3000, 1.0f, 1.0f, 0, 0},
         5,
         0.25f,
         3000,
         3006,
         0},
        {"a bottom player's loss",
         range,
         {100, 100, 160, 160, 1.0f, 1.0f, 0, 0},
         3,
         0.25f,
         160,
         131,
         0},
        {"an equal rating elsewhere moves nothing",
         range,
         {1500, 1500, 1600, 1600, 1.0f, 1.0f, 0, 0},
         5,
         0.0f,
         1600,
         1600,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DisplayRatingInput input = c.input;
        UpdatePlayerDisplayRating(c.parameters, input, c.resultKind, c.expected);
        EXPECT_EQ(input.oldDisplayRating, c.oldDisplay);
        EXPECT_EQ(input.newDisplayRating, c.newDisplay);
        EXPECT_EQ(input.bonusPool, c.bonusPool);
    }
}
}  // namespace
