// The entity-level path query services over the world's own maps: the nearest point an entity
// can stand on (its own pass type and footprint, never in its own way, reservations no bar), and
// the footprint queries of structure placement and the right of way (the entities standing on a
// building's cells, filtered or collected).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/math/matrix.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

// 40 x 40 with a rock of 5 x 5 cells (18..22) in the middle.
class PathQueryServicesTest : public ::testing::Test
{
protected:
    PathQueryServicesTest() : ground(40, 40)
    {
        ground.Block(18, 18, 22, 22);
        ground.Generate();
        small = ground.Mover(1, 5.0f);
        wide = ground.Mover(3, 5.0f);
    }
    static Math::Vector2f Centre(int32_t x, int32_t y)
    {
        return {static_cast<float>(x) - 19.5f, static_cast<float>(y) - 19.5f};
    }
    static Math::Matrix43f At(const Math::Vector2f& p)
    {
        Math::Matrix43f transform;
        transform.SetIdentityWithTranslation({p.x, 0.0f, p.y});
        return transform;
    }

    GroundWorld ground;
    const PropertyBagGroup* small = nullptr;
    const PropertyBagGroup* wide = nullptr;
};

TEST_F(PathQueryServicesTest, TheNearestPointAnEntityCanStandOnTable)
{
    Entity* searcher = ground.Unit(small, Centre(5, 5).x, Centre(5, 5).y);
    Entity* wideSearcher = ground.Unit(wide, Centre(5, 35).x, Centre(5, 35).y);
    ground.Unit(small, Centre(30, 10).x, Centre(30, 10).y);  // stands on (30, 10)
    ground.maps.reservation->Set({12, 30}, 777);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        const Entity* entity;
        Math::Vector2f from;
        PathCell expected;  // {-1, -1}: any cell within maxOffset of the start's
        int32_t maxOffset;
    };
    const Case cases[] = {
        {"a free cell", searcher, Centre(30, 30), {30, 30}, 0},
        {"its own cell: never in its own way", searcher, Centre(5, 5), {5, 5}, 0},
        {"a reserved cell is no bar", searcher, Centre(12, 30), {12, 30}, 0},
        {"a barred cell: the rock's edge", searcher, Centre(20, 20), {-1, -1}, 3},
        {"another unit's cell", searcher, Centre(30, 10), {-1, -1}, 1},
        {"beside the rock for size 1", searcher, Centre(23, 20), {23, 20}, 0},
        {"beside the rock the footprint of 3 does not fit",
         wideSearcher,
         Centre(23, 20),
         {24, 20},
         0},
        {"NaN clamps into the world", searcher, {nan, nan}, {20, 20}, -1},
        {"far away clamps into the world", searcher, {1e9f, -1e9f}, {39, 0}, -1},
    };
    for (const Case& c : cases)
    {
        Math::Vector2f point{-99.0f, -99.0f};
        ASSERT_TRUE(
            GroundDynamicsUtils::FindNearestPassablePointForEntity(*c.entity, c.from, point))
            << c.name;
        const PathCell cell = ground.maps.CellOf(point);
        const int32_t size = GroundDynamicsUtils::GetEntityPathSize(c.entity);
        EXPECT_GE(ground.maps.cells->GetClearance(0, cell), size) << c.name;
        EXPECT_NEAR(point.x, Centre(cell.x, cell.y).x, 1e-5f) << c.name << ": a cell's centre";
        if (c.maxOffset < 0)
        {
            // Near the clamped start's cell (the world's middle lies in the rock).
            EXPECT_LE(std::max(std::abs(cell.x - c.expected.x), std::abs(cell.y - c.expected.y)), 3)
                << c.name;
            continue;
        }
        if (c.expected.x >= 0)
        {
            EXPECT_TRUE(cell == c.expected) << c.name << ": " << cell.x << ", " << cell.y;
            continue;
        }
        const PathCell start = ground.maps.CellOf(c.from);
        EXPECT_FALSE(cell == start) << c.name;
        EXPECT_LE(std::abs(cell.x - start.x), c.maxOffset) << c.name;
        EXPECT_LE(std::abs(cell.y - start.y), c.maxOffset) << c.name;
    }
    // An entity that neither walks nor flies has no pass type: nothing is found.
    const PropertyBagGroup* crate = ground.sim.blueprints.Make("crate", {});
    Entity* still = ground.sim.Spawn(crate, simtest::kPlayerA, 0.0f, 0.0f);
    Math::Vector2f point;
    EXPECT_FALSE(
        GroundDynamicsUtils::FindNearestPassablePointForEntity(*still, {0.0f, 0.0f}, point));
    EXPECT_FALSE(GroundDynamicsUtils::FindNearestPassablePoint({0.0f, 0.0f}, {0.0f, 0.0f}, -1, 1,
                                                               nullptr, point));
}

TEST_F(PathQueryServicesTest, TheEntitiesStandingOnAFootprintAreFilteredAndCollectedOnce)
{
    Entity* near = ground.Unit(small, Centre(8, 8).x, Centre(8, 8).y);
    Entity* wideNear = ground.Unit(wide, Centre(11, 8).x, Centre(11, 8).y);
    Entity* away = ground.Unit(small, Centre(30, 30).x, Centre(30, 30).y);
    const auto any = [](const Entity&) { return true; };
    const auto allBut = [near, wideNear](const Entity& entity)
    { return &entity != near && &entity != wideNear; };
    struct Case
    {
        const char* name;
        Math::Vector2f centre;
        Math::Vector2f halfExtents;
        bool anyFree;
        bool othersFree;
    };
    const Case cases[] = {
        {"over both", Centre(10, 8), {2.0f, 1.0f}, false, true},
        {"over open ground", Centre(4, 30), {2.0f, 2.0f}, true, true},
        {"reaching out of the world", Centre(1, 1), {3.0f, 3.0f}, false, false},
    };
    const SparseGrid& occupancy = *ground.maps.occupancy;
    for (const Case& c : cases)
    {
        EXPECT_EQ(
            PathQueries::IsFootprintFreeOfEntities(c.halfExtents, occupancy, At(c.centre), any),
            c.anyFree)
            << c.name;
        EXPECT_EQ(
            PathQueries::IsFootprintFreeOfEntities(c.halfExtents, occupancy, At(c.centre), allBut),
            c.othersFree)
            << c.name;
    }
    // A building of 5 cells across over (10, 8): the two near units, each once (the wide one
    // covers several of its cells); the one far away is not collected.
    const PropertyBagGroup* building = ground.Mover(5, 0.0f);
    std::vector<Entity*> standing;
    PathQueries::CollectFootprintEntities(*building, occupancy, At(Centre(10, 8)), standing);
    ASSERT_EQ(standing.size(), 2u);
    EXPECT_NE(std::find(standing.begin(), standing.end(), near), standing.end());
    EXPECT_NE(std::find(standing.begin(), standing.end(), wideNear), standing.end());
    EXPECT_EQ(std::find(standing.begin(), standing.end(), away), standing.end());
    standing.clear();
    PathQueries::CollectFootprintEntities(*building, occupancy, At(Centre(4, 30)), standing);
    EXPECT_TRUE(standing.empty());
}
}  // namespace
