/*
 * Checks the cell-level path search on small hand-drawn maps: where it ends, how much budget it
 * spends and what it leaves behind when it refuses. A shared helper owns the search, the path and
 * the result, so one call's output stays visible to the next and an untouched value can be told
 * from a rewritten one. The later tests take the steps around the search on their own: budgets,
 * turning corner cells into path points, and choosing a sector further along a route.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/pathfinding/testcells.h"

namespace
{
// A unit of size 1 on layer 0 with the basic cost and a one-cell footprint.
PathRequest Unit(int32_t size = 1)
{
    PathRequest request;
    request.params.size = size;
    request.params.clearedSize = size;
    request.params.layer = 0;
    request.footprint.extents[0] = 0.5f;
    request.footprint.extents[1] = 0.5f;
    return request;
}

// Takes map coordinates, where cell (3, 3) spans 3 to 4, and subtracts the map's offset to get a
// world position. The map's y goes into the world's z.
Target PositionTarget(const IPathCells& cells, float x, float y)
{
    Target target;
    target.SetPosition({x - cells.GetOffsetX(), 0.0f, y - cells.GetOffsetY()});
    return target;
}

Math::Vector2f World(const IPathCells& cells, float x, float y)
{
    return {x - cells.GetOffsetX(), y - cells.GetOffsetY()};
}

// Bundles one search with the path and result it writes, so repeated calls reuse them. The cells
// come in by reference and are read back through the search, so they have to outlive the helper.
struct Precise
{
    explicit Precise(const IPathCells& cells) { precise.Init(cells); }
    bool ToPosition(const PathCell& start, float gx, float gy, int32_t budget, int32_t wide = 0)
    {
        const IPathCells& cells = *precise.GetPathCells();
        const Target target = PositionTarget(cells, gx, gy);
        // Rounding down, not towards zero, keeps a goal at -0.5 in cell -1, outside the map,
        // instead of moving it into cell 0.
        const PathCell goal{static_cast<int32_t>(std::floor(gx)),
                            static_cast<int32_t>(std::floor(gy))};
        return precise.FindPathToTarget(
            Unit(), path, result, start, goal, target, 0.0f, false, budget, wide,
            World(cells, static_cast<float>(start.x) + 0.5f, static_cast<float>(start.y) + 0.5f),
            {1.0f, 0.0f});
    }
    PathPrecise precise;
    SimPath path;
    PathSearchResult result;
};

TEST(PathPrecise, StartAtTheGoalGivesTheStartAndTheExactGoal)
{
    const TestCells cells(8, 8);
    Precise search(cells);
    ASSERT_TRUE(search.ToPosition({3, 3}, 3.25f, 3.75f, 64));
    EXPECT_EQ(search.result.pathType, PathSearchResult::kComplete);
    EXPECT_EQ(search.result.numSearched, 1);
    EXPECT_FALSE(search.result.bFullSearch);
    ASSERT_EQ(search.path.GetSize(), 2u);
    EXPECT_EQ(search.path[0].position, World(cells, 3.5f, 3.5f));
    EXPECT_EQ(search.path[0].flags, 0x3u);
    EXPECT_EQ(search.path[1].position, World(cells, 3.25f, 3.75f));
    EXPECT_EQ(search.path[1].flags, 0x1u);
    EXPECT_EQ(search.path.GetCurrentWaypoint(), 0u);
}

TEST(PathPrecise, ABlockedGoalGivesAPartialPathToTheClosestCell)
{
    const TestCells cells = TestCells::FromRows({
        "........",
        ".....###",
        ".....#..",
        ".....###",
        "........",
    });
    Precise search(cells);
    // The goal's cell is free but walled in on three sides, with the map's edge closing the
    // fourth, so no route exists. (6, 0) and (6, 4) are as near to it as (4, 2), two cells off;
    // the expected end is the one straight ahead of the start.
    ASSERT_TRUE(search.ToPosition({0, 2}, 6.5f, 2.5f, 4096));
    EXPECT_EQ(search.result.pathType, PathSearchResult::kPartial);
    EXPECT_FALSE(search.result.bFullSearch);  // the open list ran dry first
    EXPECT_EQ(search.precise.GetCells().back(), (PathCell{4, 2}));
    EXPECT_EQ(search.path[search.path.GetSize() - 1].position, World(cells, 4.5f, 2.5f));
    // With a budget too small the same search says it used it all.
    ASSERT_TRUE(search.ToPosition({0, 2}, 6.5f, 2.5f, 3));
    EXPECT_EQ(search.result.pathType, PathSearchResult::kPartial);
    EXPECT_EQ(search.result.numSearched, 3);
    // This flag tells the two partial results apart: false means that no cells were left to try,
    // true that the budget stopped the search first.
    EXPECT_TRUE(search.result.bFullSearch);
}

TEST(PathPrecise, CellsOutsideTheMapAreRefusedBeforeAnySearch)
{
    const TestCells cells(16, 16);
    Precise search(cells);
    ASSERT_TRUE(search.ToPosition({1, 1}, 10.5f, 10.5f, 64));
    const size_t written = search.path.GetSize();
    // Valid cells run from 0 to 15, so 16 is the first one outside. The extreme values would
    // overflow in arithmetic such as a step to a neighbour, so they must be refused before any.
    const std::vector<PathCell> refused = {{-1, 1},
                                           {16, 1},
                                           {1, 16},
                                           {std::numeric_limits<int32_t>::min(), 0},
                                           {0, std::numeric_limits<int32_t>::max()}};
    for (const PathCell& cell : refused)
    {
        // The 7 is planted so that finding kNoPath afterwards proves the refusal wrote the result
        // and did not leave an old one.
        search.result.pathType = 7;
        EXPECT_FALSE(search.ToPosition(cell, 3.5f, 3.5f, 64)) << cell.x << "," << cell.y;
        EXPECT_EQ(search.result.pathType, PathSearchResult::kNoPath);
        EXPECT_EQ(search.result.numSearched, 0);
        EXPECT_TRUE(search.precise.GetCells().empty());
        EXPECT_EQ(search.path.GetSize(), written);  // the last path is left alone
        // A goal outside the map is refused the same way.
        const Target target;
        EXPECT_FALSE(search.precise.FindPathToTarget(Unit(), search.path, search.result, {1, 1},
                                                     cell, target, 0.0f, false, 64, 0, {}, {}));
        EXPECT_EQ(search.result.numSearched, 0);
        // One planted value serves the four calls below, which shows that none of them writes its
        // output cell when it refuses.
        PathCell found{-5, -5};
        EXPECT_FALSE(search.precise.FindNearestCell(Unit(), {1, 1}, cell, found, cell, cell, 64));
        EXPECT_FALSE(
            search.precise.FindNearestReservedCell(9, Unit(), cell, {1, 1}, 64, nullptr, found));
        EXPECT_FALSE(search.precise.FindBoundedCell(cell, {1, 1}, 9, Unit(), found, nullptr, 1));
        EXPECT_FALSE(search.precise.FindBoundedCell({1, 1}, cell, 9, Unit(), found, nullptr, 1));
        EXPECT_EQ(found, (PathCell{-5, -5}));
    }
}

TEST(PathPrecise, WithoutAPreciseMapNothingIsSearchedOrWritten)
{
    TestCells cells(8, 8);
    cells.SetHasPreciseMap(false);
    Precise search(cells);
    search.result.pathType = 7;
    EXPECT_FALSE(search.ToPosition({1, 1}, 5.5f, 5.5f, 64));
    // Here the planted 7 survives: without a precise map the search returns before it touches the
    // result, unlike the refusal of cells outside the map, which sets kNoPath.
    EXPECT_EQ(search.result.pathType, 7);
    PathCell found;
    EXPECT_FALSE(search.precise.FindNearestCell(Unit(), {1, 1}, {1, 1}, found, {1, 1}, {1, 1}, 64));
    PathPrecise uninitialised;
    EXPECT_FALSE(uninitialised.FindNearestCell(Unit(), {1, 1}, {1, 1}, found, {1, 1}, {1, 1}, 64));
}

TEST(PathPrecise, TheWideEngineKeepsToTheWideCorridor)
{
    // The straight row is narrow (clearance 1), the row beside it wide: each narrow step costs
    // the wide search (7 - 1) x 0.1 more.
    const TestCells cells = TestCells::FromRows({
        "..........",
        ".11111111.",
    });
    // The rows are given from the highest y down, so the last string is y = 0 and holds the eight
    // narrow cells. Walking through them adds 8 x 0.6 = 4.8 to the wide search, which makes the
    // detour over y = 1 cheaper.
    Precise search(cells);
    ASSERT_TRUE(search.ToPosition({0, 0}, 9.5f, 0.5f, 4096));
    EXPECT_EQ(search.precise.GetCells(), (std::vector<PathCell>{{0, 0}, {9, 0}}));
    ASSERT_TRUE(search.ToPosition({0, 0}, 9.5f, 0.5f, 4096, 7));
    EXPECT_EQ(search.result.pathType, PathSearchResult::kComplete);
    const std::vector<PathCell>& corners = search.precise.GetCells();
    ASSERT_GE(corners.size(), 4u);
    // Both ends are skipped, since the start and the goal lie on the narrow row themselves.
    for (size_t i = 1; i + 1 < corners.size(); ++i)
    {
        EXPECT_EQ(corners[i].y, 1) << i;
    }
    // A wide clearance below the unit's size asks for the unit's size.
    ASSERT_TRUE(search.ToPosition({0, 0}, 9.5f, 0.5f, 4096, 1));
    EXPECT_EQ(search.precise.GetCells(), (std::vector<PathCell>{{0, 0}, {9, 0}}));
}

TEST(PathPrecise, NearestReservedAndBoundedCells)
{
    TestCells cells = TestCells::FromRows({
        "........",
        "........",
        "..xx....",
        "..x#....",
        "........",
    });
    cells.SetReserved(4, 1, 77);
    Precise search(cells);
    PathCell found;
    // From a blocked cell the nearest free cell towards the east.
    ASSERT_TRUE(search.precise.FindNearestCell(Unit(), {7, 1}, {3, 1}, found, {3, 1}, {3, 1}, 64));
    // This search is given no entity id, so it hands out (4, 1) although entity 77 holds it. It
    // also takes the goal before the start, the other way round from the reserved-cell search
    // below.
    EXPECT_EQ(found, (PathCell{4, 1}));
    // The reserved-cell search skips the cell that another entity holds, not the caller's own.
    ASSERT_TRUE(
        search.precise.FindNearestReservedCell(5, Unit(), {3, 1}, {7, 1}, 64, nullptr, found));
    EXPECT_NE(found, (PathCell{4, 1}));
    ASSERT_TRUE(
        search.precise.FindNearestReservedCell(77, Unit(), {3, 1}, {7, 1}, 64, nullptr, found));
    EXPECT_EQ(found, (PathCell{4, 1}));
    // Only marked cells count in the area engine.
    CellMarkGrid marking;
    marking.SetCentre(6, 3);
    marking.EnsureSize();
    marking.Clear();
    marking.MarkSquare(1, {6, 3});
    ASSERT_TRUE(
        search.precise.FindNearestReservedCell(5, Unit(), {3, 1}, {7, 1}, 64, &marking, found));
    EXPECT_EQ(found, (PathCell{6, 3}));
    // Bounded: the goal itself when reachable, else the closest acceptable cell.
    ASSERT_TRUE(search.precise.FindBoundedCell({0, 0}, {6, 4}, 5, Unit(), found, nullptr, 4.0f));
    EXPECT_EQ(found, (PathCell{6, 4}));
    ASSERT_TRUE(search.precise.FindBoundedCell({0, 0}, {3, 1}, 5, Unit(), found, nullptr, 4.0f));
    EXPECT_NE(found, (PathCell{3, 1}));
    // (3, 1) is blocked and several free cells lie close to it, so a result up to two steps away
    // is accepted instead of one named cell.
    EXPECT_LE(std::abs(found.x - 3) + std::abs(found.y - 1), 2);
}

// The budget is the shorter side times the square root of 2, plus the longer side, all times the
// factor, cut to a whole number and held between 16 and 100. NaN ends at the floor and infinity at
// the cap, which a bare conversion to an integer could not promise, since C++ leaves that
// undefined.
TEST(PathPrecise, BoundedBudgets)
{
    const struct
    {
        PathCell start;
        PathCell goal;
        float factor;
        int32_t budget;
    } cases[] = {
        {{0, 0}, {3, 0}, 1.0f, 16},       // short: the floor
        {{0, 0}, {10, 10}, 2.0f, 48},     // trunc((14.142135 + 10) x 2)
        {{0, 0}, {30, 10}, 2.0f, 88},     // trunc((14.142135 + 30) x 2)
        {{0, 0}, {200, 0}, 1.0f, 100},    // long: the cap
        {{0, 0}, {5, 5}, -3.0f, 16},      // a negative factor
        {{0, 0}, {5, 5}, NAN, 16},        // not a number
        {{0, 0}, {5, 5}, INFINITY, 100},  // infinite
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PathPrecise::BoundedBudget(c.start, c.goal, c.factor), c.budget)
            << c.goal.x << "," << c.goal.y << " x " << c.factor;
    }
}

// The melee engines run with a quarter of the caller's budget, rounded down: below 4 nothing.
TEST(PathPrecise, MeleeBudgets)
{
    const struct
    {
        int32_t caller;
        int32_t melee;
    } cases[] = {{0, 0}, {1, 0}, {3, 0}, {4, 1}, {7, 1}, {64, 16}, {4096, 1024}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(PathPrecise::MeleeBudget(c.caller), c.melee) << c.caller;
    }
}

TEST(PathPrecise, CornerCellsBecomePathPoints)
{
    const TestCells cells(10, 10);  // offsets 5: cell (x, y) centres at (x - 4.5, y - 4.5)
    // Corners are cells, while goal and last are world positions. The exact goal is kept if it
    // falls into the last corner's cell: (-0.2, -0.3) plus 5 lies in cell (4, 4). (3, 3) lies in
    // cell (8, 8), so that path ends at the centre of (4, 4), which is (-0.5, -0.5).
    struct Case
    {
        const char* name;
        std::vector<PathCell> corners;
        Math::Vector2f goal;
        bool sectorEnd;
        // In these rows 0x2 sits on the first point alone, and the last point carries 0x10 in
        // place of 0x1 when the path ends in a sector. A lone start cell is both first and last,
        // hence 0x12.
        std::vector<uint32_t> flags;
        Math::Vector2f last;
    };
    const Case cases[] = {
        {"to the goal's cell",
         {{0, 0}, {4, 0}, {4, 4}},
         {-0.2f, -0.3f},
         false,
         {3, 1, 1},
         {-0.2f, -0.3f}},
        {"goal elsewhere",
         {{0, 0}, {4, 0}, {4, 4}},
         {3.0f, 3.0f},
         false,
         {3, 1, 1},
         {-0.5f, -0.5f}},
        {"into a sector",
         {{0, 0}, {4, 0}, {4, 4}},
         {-0.5f, -0.5f},
         true,
         {3, 1, 0x10},
         {-0.5f, -0.5f}},
        {"one cell into a sector",
         {{0, 0}, {0, 0}},
         {-4.5f, -4.5f},
         true,
         {3, 0x10},
         {-4.5f, -4.5f}},
        {"a lone start cell into a sector", {{0, 0}}, {3.0f, 3.0f}, true, {0x12}, {-4.5f, -4.5f}},
        // Two equal corners: a leg of length 0, whose point faces the start direction.
        {"equal corners",
         {{0, 0}, {2, 0}, {2, 0}, {2, 2}},
         {3.0f, 3.0f},
         false,
         {3, 1, 1, 1},
         {-2.5f, -2.5f}},
        {"a corner on the start", {{0, 0}, {0, 0}}, {3.0f, 3.0f}, false, {3, 1}, {-4.5f, -4.5f}},
        {"the goal on the start", {{0, 0}, {0, 0}}, {-4.5f, -4.5f}, false, {3, 1}, {-4.5f, -4.5f}},
    };
    for (const Case& c : cases)
    {
        SimPath path;
        // The path is handed over with an old waypoint of 3, so the check for 0 shows that the
        // conversion resets it.
        path.SetCurrentWaypoint(3);
        ConvertCellsToPath(path, c.corners, c.goal, {-4.5f, -4.5f}, {0.0f, 2.0f}, c.sectorEnd,
                           cells);
        EXPECT_EQ(path.GetCurrentWaypoint(), 0u) << c.name;
        std::vector<uint32_t> flags;
        for (const SimPathPoint& point : path)
        {
            flags.push_back(point.flags);
            EXPECT_NEAR(Math::Length(point.direction), 1.0f, 1e-6f) << c.name;
            EXPECT_EQ(point.delay, 0.0f);
            EXPECT_EQ(point.extra, 0u);
        }
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(path[path.GetSize() - 1].position, c.last) << c.name;
        EXPECT_EQ(path[0].direction, (Math::Vector2f{0.0f, 1.0f})) << c.name;
        for (size_t i = 1; i < path.GetSize(); ++i)
        {
            // A point on the same spot as the one before has no leg to face along. Dividing by its
            // length of 0 would give NaN and fail the unit length check above, so the start
            // direction stands in.
            if (path[i].position == path[i - 1].position)
            {
                EXPECT_EQ(path[i].direction, path[0].direction) << c.name << " " << i;
            }
        }
    }
    // A later point faces along its leg.
    SimPath path;
    ConvertCellsToPath(path, {{0, 0}, {4, 0}}, {3.0f, 3.0f}, {-4.5f, -4.5f}, {1.0f, 0.0f}, false,
                       cells);
    EXPECT_EQ(path[1].direction, (Math::Vector2f{1.0f, 0.0f}));
}

TEST(PathPrecise, LookAheadAlongTheHighPath)
{
    const TestCells cells(100, 100);
    // Sector s has its reference cell at (10 s, 0): 10 apart.
    const auto reference = [](uint16_t sector) { return PathCell{10 * sector, 0}; };
    // Index 0 is sector 2 at x = 20, so sectors 3, 4, 5 and 6 lie 10, 20, 30 and 40 away from it.
    // The look-ahead moves on while the distance is greater than that of the sector it stands on:
    // 25 passes 3 and 4 and stops at 5, while exactly 10 stays at 3.
    const std::vector<uint16_t> route = {2, 3, 4, 5, 6};
    const struct
    {
        size_t current;
        float distance;
        uint16_t expected;
    } cases[] = {
        {3, 1000.0f, 6},                   // two sectors left: the next whatever the distance
        {3, 0.0f, 6},    {4, 50.0f, 6},    // the last one: itself
        {0, 0.0f, 3},                      // no look-ahead: the next
        {0, -5.0f, 3},   {0, 10.0f, 3},    // reached at the next
        {0, 15.0f, 4},                     // 15 > 10, not > 20
        {0, 25.0f, 5},   {0, 1000.0f, 6},  // the end of the list
        {5, 10.0f, 0},                     // past the end: no sector
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(LookAheadSector({&route, c.current}, c.distance, cells, reference), c.expected)
            << c.current << " " << c.distance;
    }
    EXPECT_EQ(LookAheadSector({nullptr, 0}, 1.0f, cells, reference), 0);
    // The search runs from the current index to the end, the current sector included: index 2 is
    // sector 4 itself. An index past the end, as in the last check, finds nothing.
    EXPECT_TRUE(FindSectorInHighPath({&route, 2}, 4));
    EXPECT_TRUE(FindSectorInHighPath({&route, 2}, 6));
    EXPECT_FALSE(FindSectorInHighPath({&route, 2}, 3));  // already behind
    EXPECT_FALSE(FindSectorInHighPath({&route, 9}, 6));
}
}  // namespace
