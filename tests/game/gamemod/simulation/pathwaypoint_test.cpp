#include "game/gamemod/simulation/simbase/pathfinding/pathwaypoint.h"

#include <gtest/gtest.h>

namespace
{
TEST(PathWayPointTest, MakeTakesTheSecondPairFirst)
{
    PathWayPoint point;
    const PathWayPoint& made = MakePathWayPoint({3, 4}, {1, 2}, 0.5f, point, 0x10008u, 7);
    EXPECT_EQ(&made, &point);
    EXPECT_EQ(point.first, (PathWayPoint::Pair{1, 2}));
    EXPECT_EQ(point.second, (PathWayPoint::Pair{3, 4}));
    EXPECT_EQ(point.flags, 0x10008u);
    EXPECT_EQ(point.value, 0.5f);
    EXPECT_EQ(point.extra, 7);

    // A copy of a path's way point built from its own fields is the same way point.
    PathWayPoint copy;
    MakePathWayPoint(point.second, point.first, point.value, copy, point.flags, point.extra);
    EXPECT_EQ(copy, point);
}
}  // namespace
