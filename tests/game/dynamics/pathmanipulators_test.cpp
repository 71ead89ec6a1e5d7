#include <gtest/gtest.h>

#include "game/gamemod/simulation/dynamics/fidgetmanipulator.h"
#include "game/gamemod/simulation/dynamics/pivotmanipulator.h"
#include "game/gamemod/simulation/dynamics/removestopsmanipulator.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"

namespace
{
SimPathPoint Point(float x, float z, uint32_t flags = 0)
{
    SimPathPoint p;
    p.position = {x, z};
    p.direction = {0.0f, 1.0f};
    p.flags = flags;
    return p;
}

// (0, 0) -> (0, 3) -> (4, 3): length 7.
void LPath(SimPath& path, uint32_t flags = 0)
{
    path.Append(Point(0.0f, 0.0f, flags));
    path.Append(Point(0.0f, 3.0f, flags));
    path.Append(Point(4.0f, 3.0f, flags));
}
}  // namespace

TEST(PathManipulators, LengthAndInsertingFromTheEnd)
{
    SimPath path;
    LPath(path, 0x2);
    EXPECT_FLOAT_EQ(SimPathManipulator::PathLength(path), 7.0f);
    struct Case
    {
        float distance;
        size_t index;
        float x, z;
    };
    const Case cases[] = {
        {1.0f, 2, 3.0f, 3.0f},  // on the last segment
        {5.0f, 1, 0.0f, 2.0f},  // past the corner
        {4.0f, 1, 0.0f, 3.0f},  // exactly the corner: on the segment before it
    };
    for (const Case& c : cases)
    {
        SimPath p;
        LPath(p, 0x2);
        ASSERT_EQ(SimPathManipulator::InsertPointAtDistanceFromEnd(p, c.distance), c.index);
        ASSERT_EQ(p.GetSize(), 4u);
        EXPECT_FLOAT_EQ(p[c.index].position.x, c.x) << c.distance;
        EXPECT_FLOAT_EQ(p[c.index].position.y, c.z) << c.distance;
        EXPECT_EQ(p[c.index].flags, 0x1u);
        EXPECT_FLOAT_EQ(SimPathManipulator::PathLength(p), 7.0f);
    }
    // Not longer than the distance: nothing.
    EXPECT_EQ(SimPathManipulator::InsertPointAtDistanceFromEnd(path, 7.0f), 0u);
    EXPECT_EQ(path.GetSize(), 3u);
}

TEST(PathManipulators, RemoveStopsFidgetAndPivotMarks)
{
    SPMData context;
    bool charging = false;
    RemoveStopsManipulator removeStops([&] { return charging; });
    for (const bool charge : {false, true})
    {
        charging = charge;
        SimPath path;
        LPath(path, 0x7);
        removeStops.Manipulate(path, context);
        EXPECT_EQ(path[0].flags, 0x2u);
        EXPECT_EQ(path[1].flags, 0x2u);
        EXPECT_EQ(path[2].flags, charge ? 0x2u : 0x7u);
    }
    context.style = RemoveStopsManipulator::kKeepStopsStyle;
    SimPath kept;
    LPath(kept, 0x7);
    removeStops.Manipulate(kept, context);
    EXPECT_EQ(kept[0].flags, 0x7u);

    // The last point (4, 3) lies to the right of the first heading north: parameter 1; one to the
    // left gives 0.
    FidgetManipulator fidget;
    EXPECT_TRUE(fidget.RunsFor(0x20));
    EXPECT_FALSE(fidget.RunsFor(0x2));
    SimPath path;
    LPath(path);
    path[2].direction = {1.0f, 0.0f};
    fidget.Manipulate(path, context);
    EXPECT_EQ(path[0].flags, FidgetManipulator::kFidgetFlags);
    EXPECT_EQ(path[0].extra, 1u);
    EXPECT_EQ(path[2].direction, path[0].direction);
    SimPath left;
    left.Append(Point(0.0f, 0.0f));
    left.Append(Point(-2.0f, 1.0f));
    fidget.Manipulate(left, context);
    EXPECT_EQ(left[0].extra, 0u);

    PivotManipulator pivot;
    SimPath pivoting;
    LPath(pivoting, 0x1);
    pivot.Manipulate(pivoting, context);
    EXPECT_EQ(pivoting[0].flags, 0x80009u);
    EXPECT_EQ(pivoting[1].flags, 0x1u);
}
