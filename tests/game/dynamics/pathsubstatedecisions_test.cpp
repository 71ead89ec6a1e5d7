/*
 * Checks the functions that choose a unit's next sub-state, and the debug line laid over terrain.
 * The decisions take the path and follow results, return a sub-state or kNoChange, and update the
 * FollowerState they are given. Where a new plan is due they call the planner and pass on its
 * answer, so the tests check both the result and whether the planner was asked.
 */
#include "game/gamemod/simulation/dynamics/pathsubstatedecisions.h"

#include <gtest/gtest.h>

#include "game/gamemod/simulation/dynamics/terraindebugline.h"

using namespace PathSubStateDecisions;

namespace
{
// A planner that answers "following" and records the sub-state it was asked for.
struct RecordingPlanner
{
    // Stays -1 until the callback runs, which is how the tests see that no plan was requested.
    int32_t asked = -1;
    Replan Callback()
    {
        // The callback keeps a pointer to this planner, so the planner must outlive it.
        return [this](int32_t subState)
        {
            asked = subState;
            return static_cast<int32_t>(SS_FollowingPath);
        };
    }
};
}  // namespace

TEST(PathSubStateDecisions, FollowingAndWaitBlockedTables)
{
    struct Case
    {
        bool blockedState;  // WaitBlocked instead of FollowingPath
        int32_t pathResult, followResult;
        int32_t expected;
    };
    // The path result is weighed before the follow result: a repath wins over moving, and the next
    // sector wins over blocked. A follow result outside the known ones, such as 7, changes
    // nothing.
    const Case cases[] = {
        {false, kPathRepath, kFollowMoving, SS_WaitingForPath},
        {false, kPathNextSector, kFollowBlocked, SS_NextSector},
        {false, 0, kFollowFinished, SS_ReachedGoal},
        {false, 0, kFollowBlocked, SS_WaitBlocked},
        {false, 0, kFollowMoving, SS_FollowingPath},
        {false, 0, 0, kNoChange},
        {true, kPathRepath, kFollowMoving, SS_WaitingForPath},
        {true, 0, kFollowFinished, SS_ReachedGoal},
        {true, 0, kFollowBlocked, SS_WaitBlocked},
        {true, 0, kFollowMoving, SS_FollowingPath},
        {true, 0, 7, kNoChange},
    };
    for (const Case& c : cases)
    {
        // Starting values are all non-zero, so a field that was reset can be told from one left
        // alone. The wait ends at 200, after the current tick 100, so WaitBlocked has no reason to
        // ask the planner.
        FollowerState follower;
        follower.stepCount = 5;
        follower.distance = 3.0f;
        follower.speed = 2.0f;
        follower.waitEnd = 200;
        RecordingPlanner planner;
        const int32_t got =
            c.blockedState
                ? WaitBlocked(100, c.pathResult, c.followResult, follower, planner.Callback())
                : FollowingPath(100, true, c.pathResult, c.followResult, follower);
        SCOPED_TRACE(testing::Message()
                     << c.blockedState << " " << c.pathResult << " " << c.followResult);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(planner.asked, -1);
        // Both functions zero the step count when they answer blocked, and keep it otherwise.
        const bool blockedNow = c.expected == SS_WaitBlocked && c.pathResult == 0;
        EXPECT_EQ(follower.stepCount, blockedNow ? 0 : 5);
        if (!c.blockedState)
        {
            // A finished path stops the unit; a new block waits four ticks.
            const bool finished = c.followResult == kFollowFinished && c.pathResult == 0;
            EXPECT_EQ(follower.speed, finished ? 0.0f : 2.0f);
            EXPECT_EQ(follower.distance, finished ? 0.0f : 3.0f);
            EXPECT_EQ(follower.waitEnd, blockedNow ? 104u : 200u);
        }
    }
    // No steps left: stay. The wait over: the block is cleared and the planner decides.
    FollowerState follower;
    // Without steps even a repath, which gives SS_WaitingForPath in the table, is ignored.
    EXPECT_EQ(FollowingPath(0, false, kPathRepath, kFollowMoving, follower), kNoChange);
    follower.blocked = true;
    // The wait is over once the tick equals waitEnd, not one later. That outranks the blocked
    // follow result, which would otherwise keep the unit waiting.
    follower.waitEnd = 10;
    RecordingPlanner planner;
    EXPECT_EQ(WaitBlocked(10, 0, kFollowBlocked, follower, planner.Callback()), SS_FollowingPath);
    EXPECT_EQ(planner.asked, SS_WaitBlocked);
    EXPECT_FALSE(follower.blocked);
    // The replan is counted in the same field that WaitingForPath consults before it plans again.
    EXPECT_EQ(follower.attempts, 1);
}

TEST(PathSubStateDecisions, WaitingForPathAndArrival)
{
    struct WaitCase
    {
        WaitingInput input;
        int32_t attempts;
        int32_t expected;
        bool replans;
    };
    // The three flags are a direction target, a goal in the unit's own cell, and a wait that has
    // run out. With two attempts behind it, a unit whose wait has run out keeps waiting instead of
    // planning again.
    const WaitCase waits[] = {
        {{SS_WaitingForPath, true, false, false}, 1, SS_FollowingPath, true},    // a direction
        {{SS_WaitingForPath, false, true, false}, 1, SS_FollowingPath, true},    // own cell
        {{SS_WaitingForPath, false, false, true}, 0, SS_FollowingPath, true},    // waited
        {{SS_WaitingForPath, false, false, true}, 2, SS_WaitingForPath, false},  // tried
        {{SS_WaitingForPath, false, false, false}, 0, SS_WaitingForPath, false},
        {{SS_Stop, false, false, false}, 0, kNoChange, false},
    };
    for (const WaitCase& c : waits)
    {
        FollowerState follower;
        follower.attempts = c.attempts;
        RecordingPlanner planner;
        EXPECT_EQ(WaitingForPath(c.input, follower, planner.Callback()), c.expected);
        EXPECT_EQ(planner.asked != -1, c.replans);
        // The waiting mark is set only when the unit really stays waiting; a replan or another
        // sub-state leaves it off.
        EXPECT_EQ(follower.waiting, c.expected == SS_WaitingForPath && !c.replans);
    }

    struct ArrivalCase
    {
        ArrivalInput input;
        int32_t expected;
        bool clears;
    };
    // Each row gives the mode, the distance to the goal, the arrival distance, whether the unit is
    // held, the hold distance, and whether the goal is a position. In the held row 2 lies beyond
    // the arrival distance 1 but within the hold distance 3, so the unit stops. Mode 2 stops even
    // at 50.
    const ArrivalCase arrivals[] = {
        {{0, 0.5f, 1.0f, false, 0.0f, true}, SS_Stop, false},
        {{1, 2.0f, 1.0f, false, 0.0f, true}, SS_WaitingForPath, true},
        {{0, 2.0f, 1.0f, true, 3.0f, true}, SS_Stop, false},  // held: the hold distance
        {{2, 50.0f, 1.0f, false, 0.0f, true}, SS_Stop, false},
        {{3, 0.5f, 1.0f, false, 0.0f, true}, SS_Stop, false},
        {{4, 0.5f, 2.0f, false, 0.0f, true}, SS_CantReach, false},   // arrival beyond 1
        {{5, 0.5f, 1.0f, false, 0.0f, false}, SS_CantReach, false},  // not a position
        {{6, 0.0f, 1.0f, false, 0.0f, true}, kNoChange, false},
    };
    for (const ArrivalCase& c : arrivals)
    {
        // Starts as the opposite of the expected value, so the check fails unless ArrivalCheck
        // writes it, for false as well as true.
        bool clears = !c.clears;
        EXPECT_EQ(ArrivalCheck(c.input, clears), c.expected) << c.input.movementMode;
        EXPECT_EQ(clears, c.clears) << c.input.movementMode;
    }
    EXPECT_EQ(AfterPathResult(3), kNoChange);
}

TEST(TerrainDebugLine, FlatRunsKeepOnlyTheirEnds)
{
    TerrainDebugLine line;
    int32_t drawn = 0;
    uint32_t lastColour = 0;
    const TerrainDebugLine::LineSink sink =
        [&](const Math::Vector3f&, const Math::Vector3f&, uint32_t colour)
    {
        lastColour = colour;
        ++drawn;
    };
    line.Set({0.0f, 0.0f}, {10.0f, 0.0f}, 0xFF00FF00u);
    // Draw builds the points itself when needed, with no Build call before it. Ground at 2 gives
    // points at 2.1, so the line floats 0.1 above it.
    line.Draw(sink, [](float, float) { return 2.0f; });
    ASSERT_EQ(line.GetPoints().size(), 2u);  // start and end over flat ground
    EXPECT_FLOAT_EQ(line.GetPoints()[0].y, 2.1f);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(lastColour, 0xFF00FF00u);

    // A step up at x = 5: the flat run's last point before it, then the step.
    line.Set({0.0f, 0.0f}, {10.0f, 0.0f}, 0xFF00FF00u);
    // Setting the line again drops the old points. Of the samples, 0 and 4.5 bound the low run, 5
    // and 10 the high one, hence four points.
    line.Build([](float x, float) { return x < 5.0f ? 0.0f : 1.0f; });
    const std::vector<Math::Vector3f>& points = line.GetPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_FLOAT_EQ(points[1].x, 4.5f);
    EXPECT_FLOAT_EQ(points[2].x, 5.0f);
    EXPECT_FLOAT_EQ(points[3].x, 10.0f);

    // A line never set (its ends at the largest float) has no points and draws nothing.
    TerrainDebugLine unset;
    drawn = 0;
    unset.Draw(sink, [](float, float) { return 0.0f; });
    EXPECT_EQ(drawn, 0);
    // An empty result still counts as built.
    EXPECT_TRUE(unset.IsBuilt());
    EXPECT_TRUE(unset.GetPoints().empty());
}
