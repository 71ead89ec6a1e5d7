// The high-level search over path sectors.

#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"

#include <gtest/gtest.h>

#include <vector>

#include "sectortestworld.h"

namespace
{

// Runs one search per table row in a world of its own. FindPath also returns true for a partial
// route, so the caller has to read pathType: 1 when the goal is reached, 4 when the route ends
// short of it, 0 when nothing is found.
TEST(PathHigh, RoutesOverTheSectors)
{
    struct Case
    {
        const char* what;
        int32_t gap;
        int32_t footprint;
        PathCell start, goal;
        bool found;
        int32_t pathType;
    };
    // The gap is the opening in the wall between the halves. A footprint of 3 passes a gap of 9
    // but not one of 1, which then ends like a closed wall: with a partial route.
    const Case cases[] = {
        {"one sector", 20, 1, {3, 3}, {4, 4}, true, 1},
        {"across a wide gap", 9, 3, {5, 10}, {55, 10}, true, 1},
        {"a gap narrower than the unit", 1, 3, {5, 10}, {55, 10}, true, 4},
        {"a closed wall", 0, 1, {5, 10}, {55, 10}, true, 4},
        {"a goal at x = width", 9, 1, {5, 10}, {60, 10}, false, 0},
        {"a start below 0", 9, 1, {5, -1}, {5, 10}, false, 0},
    };
    for (const Case& c : cases)
    {
        auto world = SectorTestWorld::Halves(c.gap);
        PathHigh high(world->Map(), world->GetPreciseMap());
        PathHigh::Request request;
        request.start = c.start;
        request.goal = c.goal;
        request.footprint = c.footprint;
        std::vector<uint16_t> route;
        PathHigh::Result result;
        EXPECT_EQ(high.FindPath(request, route, result, nullptr), c.found) << c.what;
        EXPECT_EQ(result.pathType, c.pathType) << c.what;
        if (!c.found)
        {
            EXPECT_TRUE(route.empty()) << c.what;
            continue;
        }
        // An assertion that ends the test, because front() and back() below need at least one
        // element.
        ASSERT_FALSE(route.empty()) << c.what;
        EXPECT_EQ(route.front(), world->Map().GetCell(c.start.x, c.start.y)) << c.what;
        // Each step crosses a link of the pass type.
        for (size_t i = 1; i < route.size(); ++i)
        {
            // FindWidth gives a value below 0 for sectors without a link. A route within one
            // sector has no step, so the loop does not run.
            EXPECT_GE(world->Map().GetSector(route[i - 1])->lists[0].FindWidth(route[i]), 0);
        }
        const bool reached = route.back() == world->Map().GetCell(c.goal.x, c.goal.y);
        EXPECT_EQ(reached, c.pathType == 1) << c.what;
        if (c.pathType == 4)
        {
            // Partial: it ends on the start's side of the wall.
            const PathSector* last = world->Map().GetSector(route.back());
            EXPECT_LT(last->x, 30) << c.what;
        }
    }
}

TEST(PathHigh, TheGoalCellInTheLastSector)
{
    auto world = SectorTestWorld::Halves(9);
    PathHigh high(world->Map(), world->GetPreciseMap());
    PathHigh::Request request;
    request.start = {5, 10};
    request.goal = {55, 10};
    std::vector<uint16_t> route;
    PathHigh::Result result;
    // Starts outside the map, so the check below fails unless FindPath fills it in.
    PathCell goalCell{-1, -1};
    ASSERT_TRUE(high.FindPath(request, route, result, &goalCell));
    EXPECT_EQ(goalCell, request.goal);  // the goal cell itself fits

    // Start and goal in one sector, the goal cell too tight for the unit: the nearest cell
    // of the sector where it fits.
    SectorTestWorld room(20, 20);
    // Set before Generate, which builds the maps from the terrain. The block next to the goal (10,
    // 11) leaves too little clearance there for a footprint of 3.
    room.SetTerrain(10, 12, SectorTestWorld::kBlocked);
    ASSERT_TRUE(room.Generate());
    PathHigh inRoom(room.Map(), room.GetPreciseMap());
    request.goal = {10, 11};
    request.footprint = 3;
    ASSERT_LT(room.GetPreciseMap().GetCell(0, 10, 11), 3);
    const uint16_t sector = room.Map().GetCell(10, 11);
    const PathSector* own = room.Map().GetSector(sector);
    // The sector's centre cell serves as the start, which puts start and goal in one sector; the
    // assertion on GetCell confirms it.
    request.start = {own->centreX, own->centreY};
    route.clear();
    ASSERT_EQ(room.Map().GetCell(request.start.x, request.start.y), sector);
    ASSERT_TRUE(inRoom.FindPath(request, route, result, &goalCell));
    ASSERT_EQ(route.size(), 1u);
    // The replacement cell must differ from the goal, have room for the unit and stay in the
    // route's only sector.
    EXPECT_NE(goalCell, request.goal);
    EXPECT_GE(room.GetPreciseMap().GetCell(0, goalCell.x, goalCell.y), 3);
    EXPECT_EQ(room.Map().GetCell(goalCell.x, goalCell.y), route.front());
}

TEST(PathHigh, ATargetWithARangeNeverAcceptsTheGoalSectorItself)
{
    auto world = SectorTestWorld::Halves(20);  // open
    const SectorBuilding hut = world->Building(8, 50, 8, 52, 10);
    ASSERT_TRUE(world->Gen().AddBuilding(hut));
    PathHigh high(world->Map(), world->GetPreciseMap());
    PathHigh::Request request;
    request.start = {5, 10};
    request.goal = {51, 9};
    // Must be the id the building was added under, 8; the goal (51, 9) lies on that building.
    request.targetEntity = 8;
    request.range = 4.0f;
    std::vector<uint16_t> route;
    PathHigh::Result result;
    ASSERT_TRUE(high.FindPath(request, route, result, nullptr));
    EXPECT_EQ(result.pathType, 1);
    const uint16_t goalSector = world->Map().GetCell(51, 9);
    EXPECT_NE(route.back(), goalSector);
    // IsSectorGoal takes only a sector and judges it by the request of the last search, so these
    // calls have to come before the next FindPath.
    EXPECT_FALSE(high.IsSectorGoal(goalSector));
    // Within range: a neighbour of the building's sector.
    EXPECT_TRUE(high.IsSectorGoal(route.back()));
    // With a range below 1 the sector of the target entity is the goal.
    request.range = 0.0f;
    // Emptied so that nothing from the first search can satisfy the check on the last sector.
    route.clear();
    ASSERT_TRUE(high.FindPath(request, route, result, nullptr));
    EXPECT_TRUE(world->Map().GetSector(route.back())->HasBuilding(8));
}
}  // namespace
