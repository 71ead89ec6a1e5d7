#pragma once

// The movement acceptance world: 40 units of footprint sizes 1, 3 and 5 cross a 256 x 256 map
// with buildings and rock fields to goals on the far side; three goals lie inside a closed box.
// Each tick it records the checksum of every unit's movement and counts units sharing a core
// cell; at the end it checks that every unit stands on a passable cell no other unit reserved,
// having arrived, or reports that it cannot reach its goal (exactly the boxed-in goals). Shared
// by the acceptance test (a debug build) and bench_movement (an optimised build), which both
// compare the checksum at a fixed tick with the one pinned below.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "groundworld.h"

namespace groundtest
{
constexpr int32_t kAcceptanceSide = 256;
constexpr int32_t kAcceptanceUnits = 40;
constexpr int32_t kAcceptanceMaxTicks = 1500;
// The checksum of every unit's movement after this many ticks, on every build and machine.
constexpr size_t kAcceptancePinnedTick = 300;
constexpr uint32_t kAcceptancePinnedChecksum = 0xF99D60A6u;

struct AcceptanceOutcome
{
    std::vector<uint32_t> checksums;  // one per tick, from the first
    std::vector<int32_t> results;
    int32_t overlaps = 0;
    std::vector<std::string> badEnds;
};

inline void BuildAcceptanceMap(GroundWorld& ground)
{
    // Buildings: solid blocks in the middle band.
    for (int32_t i = 0; i < 6; ++i)
    {
        const int32_t y = 20 + i * 38;
        ground.Block(110, y, 120, y + 12);
        ground.Block(140, y + 18, 146, y + 26);
    }
    // Rock fields: scattered single rocks and small clusters.
    for (int32_t y = 8; y < kAcceptanceSide - 8; y += 9)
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

inline AcceptanceOutcome RunAcceptanceCrossing()
{
    constexpr int32_t kSide = kAcceptanceSide;
    GroundWorld ground(kSide, kSide);
    BuildAcceptanceMap(ground);
    const PropertyBagGroup* blueprints[3] = {ground.Mover(1, 5.0f),
                                             ground.Mover(3, 4.0f, 2.0f, 4.0f),
                                             ground.Mover(5, 3.5f, 2.0f, 4.0f)};
    const int32_t sizes[3] = {1, 3, 5};
    std::vector<Entity*> units;
    std::vector<bool> boxed;
    for (int32_t i = 0; i < kAcceptanceUnits; ++i)
    {
        const float z = -115.5f + static_cast<float>(i) * 5.75f;
        units.push_back(ground.Unit(blueprints[i % 3], -110.5f, z));
        const bool inBox = i >= kAcceptanceUnits - 3;
        boxed.push_back(inBox);
        const float goalX = inBox ? 85.5f + static_cast<float>(i % 3) * 5.0f : 110.5f;
        const float goalZ = inBox ? 112.5f : z;
        GroundWorld::Ground(*units.back()).RequestMove(GroundWorld::At(goalX, goalZ));
    }
    AcceptanceOutcome outcome;
    std::vector<uint32_t> owner(static_cast<size_t>(kSide * kSide));
    for (int32_t tick = 0; tick < kAcceptanceMaxTicks; ++tick)
    {
        ground.Step();
        CRCBlock block;
        std::fill(owner.begin(), owner.end(), 0u);
        bool moving = false;
        for (int32_t i = 0; i < kAcceptanceUnits; ++i)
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
    for (int32_t i = 0; i < kAcceptanceUnits; ++i)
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
            outcome.badEnds.push_back(
                "unit " + std::to_string(i) + " size " + std::to_string(sizes[i % 3]) + " result " +
                std::to_string(result) + " at " + std::to_string(cell.x) + "," +
                std::to_string(cell.y) + " passable " + std::to_string(passable) + " unreserved " +
                std::to_string(unreserved));
        }
    }
    return outcome;
}

// The checksum after the pinned tick; 0 when the crossing ended before it.
inline uint32_t PinnedTickChecksum(const AcceptanceOutcome& outcome)
{
    return outcome.checksums.size() >= kAcceptancePinnedTick
               ? outcome.checksums[kAcceptancePinnedTick - 1]
               : 0u;
}
}  // namespace groundtest
