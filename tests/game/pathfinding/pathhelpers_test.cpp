/*
 * Checks the small helpers for a unit that follows a path: whether it stands at a point where it
 * stops or turns, whether it may step to a position, and the box and length made from points. The
 * first two work on a PathDriveState, which holds the path, the current index, the position and
 * the switches that relax the ground test. The tables change only those inputs and compare the
 * answer, and for a step also the position left behind.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathhelpers.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/pathfinding/testcells.h"

namespace
{
SimPathPoint Point(float x, float y, uint32_t flags)
{
    SimPathPoint point;
    point.position = {x, y};
    point.flags = flags;
    return point;
}

TEST(PathHelpers, TurnWaypoints)
{
    struct Case
    {
        uint32_t current;
        Math::Vector2f position;
        bool expected;
    };
    PathDriveState state;
    // Flag 1 marks a stop and 4 a turn; 2 counts as neither. Standing on the previous point counts
    // only if that one stops, so index 3 at (2, 0) is false.
    state.path = {Point(0, 0, 0), Point(1, 0, 1), Point(2, 0, 4), Point(3, 0, 2)};
    // A NaN position matches no point, so index 1 gives false although that point stops.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, {0, 0}, false},  // on the first point, which neither stops nor turns
        {0, {5, 5}, false},  // at index 0 nothing before is read
        {1, {1, 0}, true},   // stops here
        {2, {2, 0}, true},   // turns here
        {2, {1, 0}, true},   // the previous point stops
        {3, {2, 0}, false},  // the previous point only turns
        {3, {3, 0}, false},  // bit 1 is neither
        {1, {nan, 0}, false}, {9, {3, 0}, false},  // past the end: nothing read
    };
    for (const Case& c : cases)
    {
        state.current = c.current;
        state.position = c.position;
        EXPECT_EQ(IsAtTurnWaypoint(state), c.expected) << c.current << " " << c.position.x;
    }
}

TEST(PathHelpers, MoveStepsFollowTheGroundTest)
{
    TestCells cells = TestCells::FromRows({"#u.."});  // cells centre at x - 1.5, y 0
    struct Case
    {
        bool ignoreClearance;
        bool passAll;
        bool ignoreOccupants;
        float x;
        bool moved;
    };
    // Each switch lifts one rule. ignoreClearance opens the blocked cell at -1.5 but not the
    // occupied one at -0.5; ignoreOccupants opens the latter. passAll opens the blocked cell too,
    // but still refuses 2.5 and -2.5, which lie off the map.
    const Case cases[] = {
        {false, false, false, 0.5f, true},   {false, false, false, -1.5f, false},
        {false, false, false, -0.5f, false}, {false, false, true, -0.5f, true},
        {true, false, false, -1.5f, true},   {true, false, false, -0.5f, false},
        {false, true, false, -1.5f, true},   {false, true, false, 2.5f, false},
        {false, true, false, -2.5f, false},
    };
    for (const Case& c : cases)
    {
        PathDriveState state;
        state.params.layer = 0;
        state.params.size = 1;
        state.ignoreClearance = c.ignoreClearance;
        state.passAll = c.passAll;
        state.ignoreOccupants = c.ignoreOccupants;
        // A place no case moves to, so a refused step shows by x still being 9.
        state.position = {9.0f, 9.0f};
        EXPECT_EQ(TryMoveToPosition(state, {c.x, 0.0f}, cells), c.moved) << c.x;
        EXPECT_FLOAT_EQ(state.position.x, c.moved ? c.x : 9.0f);
    }
}

TEST(PathHelpers, BoxesAndLengths)
{
    // The extents are half of a minus b: (0 - 4) / 2 = -2 and (0 - 2) / 2 = -1.
    const Math::OBB2f box = MakeBoxFromPoints({0.0f, 0.0f}, {4.0f, 2.0f});
    EXPECT_FLOAT_EQ(box.centre.x, 2.0f);
    EXPECT_FLOAT_EQ(box.centre.y, 1.0f);
    EXPECT_FLOAT_EQ(box.extents[0], -2.0f);  // a left of b: negative, as given
    EXPECT_FLOAT_EQ(box.extents[1], -1.0f);
    EXPECT_FLOAT_EQ(GetPathLength({}), 0.0f);
    EXPECT_FLOAT_EQ(GetPathLength({Point(1, 1, 0)}), 0.0f);
    // The segments are 5 (a 3-4-5 triangle) and 2, so 7 in all.
    EXPECT_FLOAT_EQ(GetPathLength({Point(0, 0, 0), Point(3, 4, 0), Point(3, 6, 0)}), 7.0f);
}
}  // namespace
