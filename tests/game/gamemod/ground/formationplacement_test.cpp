// A squad laid out in its formation over the world's own maps: each member goes to a point it
// can reach from the destination (a spot on a rock gives way to the cell nearest to it), and a
// member sent onto a spot already taken stands beside it, off the placed member's footprint.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

Math::Vector2f Centre(int32_t x, int32_t y)
{
    return {static_cast<float>(x) - 19.5f, static_cast<float>(y) - 19.5f};
}

TEST(FormationPlacementOnMaps, MembersTakeReachableCellsOffTheFootprintsPlacedBefore)
{
    // 40 x 40 with a rock of 5 x 5 cells (18..22); the destination (20, 16) lies before it.
    GroundWorld ground(40, 40);
    ground.Block(18, 18, 22, 22);
    ground.Generate();
    ground.sim.world.UnLockRandom();
    const PropertyBagGroup* walker = ground.Mover(1, 3.0f);
    std::vector<Entity*> group;
    for (int32_t i = 0; i < 3; ++i)
    {
        group.push_back(ground.Unit(walker, Centre(4 + 2 * i, 5).x, Centre(4 + 2 * i, 5).y));
    }
    // One element: its anchor and one spot 4 ahead (+z), in the rock; the third member has no
    // spot of its own and is sent to the anchor's.
    FormationBag formation;
    formation.elementRows[0].push_back({0.0f, 0.0f});
    formation.elementRows[0].push_back({0.0f, 4.0f});
    FormationPlacement placement;
    const uint32_t before = ground.sim.world.GetRandomDrawCount();
    PlaceGroupByElements(group, formation, Centre(20, 16), {0.0f, 1.0f}, false, 0.0f, placement);
    EXPECT_EQ(ground.sim.world.GetRandomDrawCount() - before, 6u) << "two jitter draws each";
    ASSERT_EQ(placement.size(), 3u);
    std::vector<PathCell> cells;
    for (const auto& [id, point] : placement)
    {
        const PathCell cell = ground.maps.CellOf(point);
        EXPECT_GE(ground.maps.cells->GetClearance(0, cell), 1) << id;
        cells.push_back(cell);
    }
    const PathCell anchor = cells[0];
    EXPECT_TRUE(anchor == (PathCell{20, 16}));
    // The spot in the rock: the reachable cell nearest to it, at the rock's edge.
    EXPECT_EQ(cells[1].y, 17);
    EXPECT_LE(std::abs(cells[1].x - 20), 1);
    // The member sent to the anchor's spot stands next to it.
    EXPECT_FALSE(cells[2] == anchor);
    EXPECT_LE(std::max(std::abs(cells[2].x - anchor.x), std::abs(cells[2].y - anchor.y)), 1);
    EXPECT_FALSE(cells[2] == cells[1]);
}
}  // namespace
