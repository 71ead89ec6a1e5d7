// A match of squads in formation on a 256 x 256 map: a ridge across the middle with two gaps,
// rocks, and two cover bands on either side of it. Two players, four squads of 4 to 8 members,
// ordered through WorldDoCommandSquad: two cross the ridge in formation (SCMD_Move) and
// leapfrog from band to band; a melee squad with the right of way runs past a friendly squad
// standing in its way, through the gap the enemy squad walks through, and charges a standing
// enemy squad (SCMD_Melee). The movers end on their destination spots, never on a blocked cell;
// two runs and a run whose controllers were saved and loaded again give the same checksum
// stream and the same draws of every tag.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "squadmatch.h"
#include "support/tracecapture.h"

namespace
{
using namespace squadmatch;

MatchRun Play()
{
    SquadMatch match;
    MatchRun run;
    for (int tick = 0; tick < kTicks; ++tick)
    {
        run.checksums.push_back(match.Step());
    }
    match.Finish(run);
    return run;
}

// The first run, played once for both tests.
const MatchRun& FirstRun()
{
    static const MatchRun s_run = Play();
    return s_run;
}

TEST(SquadMatchWorldTest, SquadsCrossTheRidgeLeapfrogChargeAndSpreadOverTheirSpots)
{
    const MatchRun& run = FirstRun();
    ASSERT_TRUE(run.ready);
    EXPECT_GT(run.leapfrogs, 0u);
    EXPECT_GT(run.coverSpotsTaken, 0u);
    EXPECT_TRUE(run.charged);
    ASSERT_EQ(run.moverPositions.size(), run.moverGoals.size());
    for (size_t k = 0; k < run.moverPositions.size(); ++k)
    {
        const Math::Vector2f& p = run.moverPositions[k];
        // Within the squad's spread around its goal: the formation of 8 is 8 units deep.
        EXPECT_LT(Math::Length(p - run.moverGoals[k]), 10.0f) << k;
        EXPECT_FALSE(Ground::IsBlocked(GroundDynamicsUtils::WorldToCell(p.x, p.y))) << k;
    }
}

TEST(SquadMatchWorldTest, TwoRunsAndAResumedRunGiveTheSameChecksumsAndDraws)
{
    const MatchRun& first = FirstRun();
    const MatchRun second = Play();
    EXPECT_EQ(first.checksums, second.checksums);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_EQ(first.controlCRC, second.controlCRC);
    EXPECT_EQ(first.controlCount, second.controlCount);

    // The controllers saved mid-match and read back over themselves go on the same way.
    SquadMatch resumed;
    MatchRun run;
    for (int tick = 0; tick < kSaveTick; ++tick)
    {
        ASSERT_EQ(resumed.Step(), first.checksums[static_cast<size_t>(tick)]) << tick;
    }
    testsupport::TraceCapture traces;
    const ControllerBase* refused = resumed.SaveAndLoadControllers();
    ASSERT_EQ(refused, nullptr) << (traces.Lines().empty() ? "" : traces.Lines().back());
    for (int tick = kSaveTick; tick < kTicks; ++tick)
    {
        EXPECT_EQ(resumed.Step(), first.checksums[static_cast<size_t>(tick)]) << tick;
    }
    resumed.Finish(run);
    EXPECT_EQ(run.draws, first.draws);
    EXPECT_EQ(run.controlCRC, first.controlCRC);
}
}  // namespace
