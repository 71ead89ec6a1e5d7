// Path queries over the sector map: the nearest cell of a sector, the cost and length of a
// route, reachability within a distance, the nearest passable point and the box rasteriser.

#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemapcells.h"
#include "sectortestworld.h"

namespace
{
// The world position of a cell's centre on a w x h map.
Math::Vector2f Centre(const SectorTestWorld& world, int32_t x, int32_t y)
{
    // The map is centred on the origin, so half its size is taken off. On a 12 x 12 map cell 4
    // gives 4.5 - 6 = -1.5. Converting before halving keeps the half of an odd size.
    return {static_cast<float>(x) + 0.5f - static_cast<float>(world.GetWidth()) * 0.5f,
            static_cast<float>(y) + 0.5f - static_cast<float>(world.GetHeight()) * 0.5f};
}

TEST(PathQueries, NearestCellInASectorTakesTheFirstOfEquallyNearCells)
{
    // A U of cover 1 around a rock at (4, 5): (3, 5), (5, 5) and (4, 6) are all one cell from
    // the rock; the first in rows from the lowest row and column wins.
    SectorTestWorld world(12, 12);
    // The three cells of row 6 join the two sides around the rock. Without them (3, 5) and (5, 5)
    // would not be connected, and the tie could not arise inside a single sector.
    for (const PathCell& c :
         {PathCell{3, 5}, PathCell{5, 5}, PathCell{3, 6}, PathCell{4, 6}, PathCell{5, 6}})
    {
        world.SetCover(c.x, c.y, 1);
    }
    world.SetTerrain(4, 5, SectorTestWorld::kBlocked);
    ASSERT_TRUE(world.Generate());
    const uint16_t id = world.Map().GetCell(3, 5);
    ASSERT_EQ(world.Map().GetCell(5, 5), id);
    const PreciseMapCells cells(&world.GetPreciseMap(), nullptr, nullptr);
    Math::Vector2f found;
    ASSERT_TRUE(PathQueries::FindNearestCellInSector(world.Map(), cells, Centre(world, 4, 5), id, 0,
                                                     1, found));
    EXPECT_EQ(found.x, Centre(world, 3, 5).x);
    EXPECT_EQ(found.y, Centre(world, 3, 5).y);
    // No cell of the sector has clearance 3; an unknown or building sector is refused.
    EXPECT_FALSE(PathQueries::FindNearestCellInSector(world.Map(), cells, Centre(world, 4, 5), id,
                                                      0, 3, found));
    EXPECT_FALSE(PathQueries::FindNearestCellInSector(world.Map(), cells, Centre(world, 4, 5),
                                                      60000, 0, 1, found));
    ASSERT_TRUE(world.Gen().AddBuilding(world.Building(4, 8, 8, 9, 9)));
    const uint16_t hut = world.Map().GetCell(8, 8);
    EXPECT_FALSE(PathQueries::IsSectorUsable(world.Map(), hut));
    // A clearance of 0 asks for no room at all, so this refusal comes from the sector being a
    // building and not from the clearance.
    EXPECT_FALSE(PathQueries::FindNearestCellInSector(world.Map(), cells, Centre(world, 8, 8), hut,
                                                      0, 0, found));
}

TEST(PathQueries, CostAndLengthOfARoute)
{
    SectorTestWorld world(48, 16);
    ASSERT_TRUE(world.Generate());
    const PathSectorMap& map = world.Map();
    const uint16_t a = map.GetCell(0, 8);
    const uint16_t b = map.GetCell(20, 8);
    const uint16_t c = map.GetCell(47, 8);
    ASSERT_TRUE(a != b && b != c);
    const PathSector& mid = *map.GetSector(b);
    const Math::Vector2f start = Centre(world, 0, 8);
    const Math::Vector2f end = Centre(world, 47, 8);
    const Math::Vector2f through = Centre(world, mid.centreX, mid.centreY);
    const auto distance = [](const Math::Vector2f& p, const Math::Vector2f& q)
    { return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y)); };

    // A route that begins and ends in the same sector counts as no distance, even with b in
    // between.
    EXPECT_EQ(PathQueries::HighPathLength({a}, start, map, end), 0.0f);
    EXPECT_EQ(PathQueries::HighPathLength({a, b, a}, start, map, end), 0.0f);
    // The end sectors contribute the points start and end, not their centres; a sector in between
    // is passed through at its centre.
    EXPECT_FLOAT_EQ(PathQueries::HighPathLength({a, c}, start, map, end), distance(start, end));
    EXPECT_FLOAT_EQ(PathQueries::HighPathLength({a, b, c}, start, map, end),
                    distance(start, through) + distance(through, end));

    // The number is the index in the route to count from: at 2 the last sector is reached and no
    // cost is left.
    EXPECT_EQ(PathQueries::EstimateHighPathCost({a, b, c}, map, 2), 0.0f);
    const PathSector& last = *map.GetSector(c);
    // One step is left, from b to c. The distance between their centres plus 10 is squared and
    // halved: centres 16 apart would give 26 x 26 x 0.5 = 338.
    const float d = 10.0f + std::hypot(static_cast<float>(last.centreX - mid.centreX),
                                       static_cast<float>(last.centreY - mid.centreY));
    EXPECT_FLOAT_EQ(PathQueries::EstimateHighPathCost({a, b, c}, map, 1), d * d * 0.5f);
}

TEST(PathQueries, ReachabilityAcrossARidgeGap)
{
    // A ridge at x = 30 with a gap of 5 cells; closed in the second map.
    struct Case
    {
        const char* what;
        int32_t gap;
        float maxDistance;
        int32_t goalX;
        bool reachable;
    };
    const float any = std::numeric_limits<float>::max();
    // The direct line from x = 5 to x = 55 is 50 long. Bending up to row 8 and back makes it about
    // 2 x 25.7 = 51.4, so a limit of 60 allows the route and 20 does not. The largest float serves
    // as no limit.
    const Case cases[] = {
        {"through the gap", 5, any, 55, true},
        {"through the gap, far enough", 5, 60.0f, 55, true},
        {"through the gap, too far", 5, 20.0f, 55, false},
        {"a closed gap", 0, any, 55, false},
        {"a goal on the ridge", 5, any, 30, false},
    };
    for (const Case& c : cases)
    {
        SectorTestWorld world(60, 20);
        for (int32_t y = 0; y < 20; ++y)
        {
            // A gap of 5 leaves rows 8 to 12 open, while a gap of 0 makes the range empty and
            // closes the ridge from edge to edge. Row 2, where the goals lie, is blocked at x = 30
            // either way.
            const bool open = y >= 8 && y < 8 + c.gap;
            world.SetTerrain(30, y, open ? 0 : SectorTestWorld::kBlocked);
        }
        ASSERT_TRUE(world.Generate());
        PathHigh high(world.Map(), world.GetPreciseMap());
        EXPECT_EQ(PathQueries::CanReachWithin(high, world.Map(), world.GetPreciseMap(),
                                              Centre(world, 5, 2), Centre(world, c.goalX, 2), 1, 0,
                                              c.maxDistance, 100),
                  c.reachable)
            << c.what;
    }
}

TEST(PathQueries, NearestPassablePointClampsPositionsOutsideTheWorld)
{
    SectorTestWorld world(30, 30);
    for (int32_t y = 10; y < 20; ++y)
    {
        for (int32_t x = 10; x < 20; ++x)
        {
            world.SetTerrain(x, y, SectorTestWorld::kBlocked);
        }
    }
    ASSERT_TRUE(world.Generate());
    PathPrecise precise;
    precise.Init(nullptr, nullptr, &world.GetPreciseMap());
    PathRequest request;
    request.params.size = 1;
    request.params.layer = 0;
    struct Case
    {
        const char* what;
        Math::Vector2f from;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The world runs from -15 up to but not including 15, so (15, 15) is already cell 30, one past
    // the last. NaN matches no cell at all and has to be caught before it is converted to one.
    const Case cases[] = {
        {"inside the rocks", {0.5f, 0.5f}},
        {"NaN", {nan, nan}},
        {"far away", {1e9f, -1e9f}},
        {"just past the edge", {15.0f, 15.0f}},
    };
    for (const Case& c : cases)
    {
        // (-99, -99) lies outside the world, so a point that was never written fails the range
        // check below. NaN fails it too, since comparisons with NaN are false.
        Math::Vector2f point{-99.0f, -99.0f};
        ASSERT_TRUE(PathQueries::FindNearestPassablePoint(precise, c.from, c.from, request, point))
            << c.what;
        EXPECT_TRUE(point.x > -15.0f && point.x < 15.0f && point.y > -15.0f && point.y < 15.0f)
            << c.what;
        const PathCell cell = GroundDynamicsUtils::WorldToCell(point.x, point.y, 15.0f, 15.0f);
        EXPECT_GE(world.GetPreciseMap().GetCell(0, cell.x, cell.y), 1) << c.what;
    }
}

TEST(PathQueries, ABoxSmallerThanACellVisitsNothing)
{
    struct Case
    {
        Math::Vector2f centre;
        float extent;
        int32_t cells;
    };
    // In each row the count equals the cells that the box covers whole. With 0.45 around the
    // origin it touches four cells but fills none, while 1.0 spans -1 to 1 and fills 2 x 2 = 4.
    const Case cases[] = {{{0.5f, 0.5f}, 0.4f, 0},
                          {{0.0f, 0.0f}, 0.45f, 0},
                          {{0.5f, 0.5f}, 0.5f, 1},
                          {{0.0f, 0.0f}, 1.0f, 4}};
    for (const Case& c : cases)
    {
        Math::OBB2f box;
        box.centre = c.centre;
        box.extents[0] = box.extents[1] = c.extent;
        int32_t visited = 0;
        // Each call reports one row with its first and last column, both included, hence the + 1.
        // Without a call the count stays 0.
        ForEachCellRowInBox(box, 8.0f, 8.0f, 16, 16,
                            [&](int32_t, int32_t first, int32_t last)
                            { visited += last - first + 1; });
        EXPECT_EQ(visited, c.cells) << c.extent;
    }
}
}  // namespace
