// The movement acceptance world: 40 units of footprint sizes 1, 3 and 5 cross a 256 x 256 map
// with buildings and rock fields to goals on the far side; three goals lie inside a closed box.
// At every tick no two units share a core cell; at the end every unit stands on a passable cell
// no other unit reserved, having arrived, or reports that it cannot reach its goal, and exactly
// the boxed-in goals are unreachable. Two runs give the same checksum stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

constexpr int32_t kSide = 256;
constexpr int32_t kUnits = 40;
constexpr int32_t kMaxTicks = 1500;

struct Outcome
{
    std::vector<uint32_t> checksums;
    std::vector<int32_t> results;
    int32_t overlaps = 0;
    int32_t badEnds = 0;
};

void BuildMap(GroundWorld& ground)
{
    // Buildings: solid blocks in the middle band.
    for (int32_t i = 0; i < 6; ++i)
    {
        const int32_t y = 20 + i * 38;
        ground.Block(110, y, 120, y + 12);
        ground.Block(140, y + 18, 146, y + 26);
    }
    // Rock fields: scattered single rocks and small clusters.
    for (int32_t y = 8; y < kSide - 8; y += 9)
    {
        for (int32_t x = 70 + (y % 5); x < 190; x += 17)
        {
            ground.Block(x, y, x + (y % 3), y + 1);
        }
    }
    // A closed box on the far side.
    ground.Block(205, 230, 232, 230);
    ground.Block(205, 250, 232, 250);
    ground.Block(205, 230, 205, 250);
    ground.Block(232, 230, 232, 250);
    ground.Generate();
}

Outcome RunCrossing()
{
    GroundWorld ground(kSide, kSide);
    BuildMap(ground);
    const PropertyBagGroup* blueprints[3] = {ground.Mover(1, 5.0f),
                                             ground.Mover(3, 4.0f, 2.0f, 4.0f),
                                             ground.Mover(5, 3.5f, 2.0f, 4.0f)};
    const int32_t sizes[3] = {1, 3, 5};
    std::vector<Entity*> units;
    std::vector<bool> boxed;
    for (int32_t i = 0; i < kUnits; ++i)
    {
        const float z = -115.5f + static_cast<float>(i) * 5.75f;
        units.push_back(ground.Unit(blueprints[i % 3], -110.5f, z));
        const bool inBox = i >= kUnits - 3;
        boxed.push_back(inBox);
        const float goalX = inBox ? 85.5f + static_cast<float>(i % 3) * 5.0f : 110.5f;
        const float goalZ = inBox ? 112.5f : z;
        GroundWorld::Ground(*units.back()).RequestMove(GroundWorld::At(goalX, goalZ));
    }
    Outcome outcome;
    std::vector<uint32_t> owner(static_cast<size_t>(kSide * kSide));
    for (int32_t tick = 0; tick < kMaxTicks; ++tick)
    {
        ground.Step();
        CRCBlock block;
        std::fill(owner.begin(), owner.end(), 0u);
        bool moving = false;
        for (int32_t i = 0; i < kUnits; ++i)
        {
            const GroundDynamics& dynamics = GroundWorld::Ground(*units[i]);
            dynamics.GetSyncToken(block);
            moving = moving || dynamics.GetMoveResult() == EntityDynamics::MR_Moving;
            const PathCell centre = ground.CellOf(*units[i]);
            const int32_t half = sizes[i % 3] / 2;
            for (int32_t y = centre.y - half; y <= centre.y + half; ++y)
            {
                for (int32_t x = centre.x - half; x <= centre.x + half; ++x)
                {
                    if (x < 0 || y < 0 || x >= kSide || y >= kSide)
                    {
                        ++outcome.overlaps;
                        continue;
                    }
                    uint32_t& cell = owner[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)];
                    if (cell != 0)
                    {
                        ++outcome.overlaps;
                    }
                    cell = units[i]->GetID();
                }
            }
        }
        outcome.checksums.push_back(block.GetCRCValue());
        if (!moving)
        {
            break;
        }
    }
    for (int32_t i = 0; i < kUnits; ++i)
    {
        const GroundDynamics& dynamics = GroundWorld::Ground(*units[i]);
        const int32_t result = dynamics.GetMoveResult();
        outcome.results.push_back(result);
        const PathCell cell = ground.CellOf(*units[i]);
        const bool passable = ground.maps.cells->GetClearance(0, cell) >= sizes[i % 3];
        const uint32_t reservedBy = ground.maps.reservation->Get(cell);
        const bool unreserved = reservedBy == 0 || reservedBy == units[i]->GetID();
        const bool expected = boxed[i] ? result == EntityDynamics::MR_CannotReach
                                       : result == EntityDynamics::MR_Arrived;
        if (!passable || !unreserved || !expected)
        {
            ++outcome.badEnds;
            ADD_FAILURE() << "unit " << i << " size " << sizes[i % 3] << " result " << result
                          << " at " << cell.x << "," << cell.y << " passable " << passable
                          << " unreserved " << unreserved;
        }
    }
    return outcome;
}

TEST(MovementAcceptanceTest, FortyUnitsCrossTheMapWithoutSharingACell)
{
    const Outcome first = RunCrossing();
    EXPECT_EQ(first.overlaps, 0);
    EXPECT_EQ(first.badEnds, 0);
    EXPECT_LT(first.checksums.size(), static_cast<size_t>(kMaxTicks));
    const Outcome second = RunCrossing();
    EXPECT_EQ(first.checksums, second.checksums);
    EXPECT_EQ(first.results, second.results);
}
}  // namespace
