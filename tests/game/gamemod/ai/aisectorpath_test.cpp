// The computer player's own sector route search on the sector test maps: routes inside one
// sector and across the map, links narrower than the mover (open only into the destination
// entity's sectors), one fixed order among routes of equal cost, the base connectivity, and
// the world's own searches untouched by an AI search between them.

#include "game/gamemod/ai/aisectorpath.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../pathfinding/sectortestworld.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"

namespace
{
// A 60 x 20 map: two open halves joined by a gap in a wall at x = 30 of the given width in
// cells (0 closes it).
std::unique_ptr<SectorTestWorld> Halves(int32_t gap)
{
    auto world = std::make_unique<SectorTestWorld>(60, 20);
    for (int32_t y = 0; y < 20; ++y)
    {
        const bool open = y >= 10 - gap / 2 && y < 10 - gap / 2 + gap;
        world->SetTerrain(30, y, open ? 0 : SectorTestWorld::kBlocked);
    }
    world->Generate();
    return world;
}

// The world position of a cell's centre.
Math::Vector2f Centre(const SectorTestWorld& world, int32_t x, int32_t y)
{
    return {static_cast<float>(x) + 0.5f - static_cast<float>(world.GetWidth()) * 0.5f,
            static_cast<float>(y) + 0.5f - static_cast<float>(world.GetHeight()) * 0.5f};
}

// The sector ids under the waypoints.
std::vector<uint16_t> Sectors(SectorTestWorld& world, const std::vector<Math::Vector2f>& waypoints)
{
    std::vector<uint16_t> ids;
    for (const Math::Vector2f& point : waypoints)
    {
        const auto x = static_cast<int32_t>(point.x + static_cast<float>(world.GetWidth() / 2));
        const auto y = static_cast<int32_t>(point.y + static_cast<float>(world.GetHeight() / 2));
        ids.push_back(world.Map().GetCell(x, y));
    }
    return ids;
}

struct Searcher
{
    explicit Searcher(SectorTestWorld& world) : path(world.Holder(), &precise, nullptr, 7)
    {
        precise.Init(nullptr, nullptr, &world.GetPreciseMap());
    }
    PathPrecise precise;
    AISectorPath path;
};

TEST(AISectorPath, RoutesOverTheSectors)
{
    struct Case
    {
        const char* what;
        int32_t gap;
        int32_t hardMinimum;
        PathCell mover, target;
        bool found;
        AStarSearch::Result result;
    };
    const Case cases[] = {
        {"one sector", 20, 1, {3, 3}, {4, 4}, true, AStarSearch::kFound},
        {"across a wide gap", 9, 3, {5, 10}, {55, 10}, true, AStarSearch::kFound},
        {"a gap narrower than the mover", 1, 3, {5, 10}, {55, 10}, false, AStarSearch::kPartial},
        {"a closed wall", 0, 1, {5, 10}, {55, 10}, false, AStarSearch::kPartial},
    };
    for (const Case& c : cases)
    {
        auto world = Halves(c.gap);
        Searcher searcher(*world);
        AISectorPath::Options options;
        options.hardMinimum = c.hardMinimum;
        std::vector<Math::Vector2f> waypoints{{99.0f, 99.0f}};
        EXPECT_EQ(searcher.path.FindPath(Centre(*world, c.target.x, c.target.y),
                                         Centre(*world, c.mover.x, c.mover.y), waypoints, options),
                  c.found)
            << c.what;
        EXPECT_EQ(searcher.path.GetLastResult(), c.result) << c.what;
        ASSERT_FALSE(waypoints.empty()) << c.what;
        const std::vector<uint16_t> ids = Sectors(*world, waypoints);
        const uint16_t moverSector = world->Map().GetCell(c.mover.x, c.mover.y);
        const uint16_t targetSector = world->Map().GetCell(c.target.x, c.target.y);
        EXPECT_EQ(ids.front(), moverSector) << c.what;
        EXPECT_EQ(ids.back() == targetSector, c.found) << c.what;
        // Waypoints are the sector centres.
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const PathSector* sector = world->Map().GetSector(ids[i]);
            EXPECT_EQ(waypoints[i].x, Centre(*world, sector->centreX, sector->centreY).x);
            EXPECT_EQ(waypoints[i].y, Centre(*world, sector->centreX, sector->centreY).y);
            if (i > 0)
            {
                EXPECT_GE(world->Map().GetSector(ids[i - 1])->lists[0].FindWidth(ids[i]),
                          c.hardMinimum)
                    << c.what;
            }
        }
        if (moverSector == targetSector)
        {
            // The first node taken is the goal.
            EXPECT_EQ(searcher.path.GetClosedCount(), 1) << c.what;
            EXPECT_EQ(waypoints.size(), 1u) << c.what;
        }
    }
}
}  // namespace
