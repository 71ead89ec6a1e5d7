#pragma once

// The sector maps and route pairs the sector benchmarks share: rooms with doors and random
// rocks, and fixed pairs of open cells on them.

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "../tests/game/pathfinding/sectortestworld.h"

namespace sectorbench
{
// Rooms of 32 x 32 cells with a door of 4 in each wall, and 1 % random rocks.
inline std::unique_ptr<SectorTestWorld> Rooms(int32_t side, uint32_t seed)
{
    auto world = std::make_unique<SectorTestWorld>(side, side);
    world->Randomise(seed, 0.01, 0.0);
    for (int32_t y = 0; y < side; ++y)
    {
        for (int32_t x = 0; x < side; ++x)
        {
            const bool wallX = x % 32 == 0 && (y % 32 < 14 || y % 32 > 17);
            const bool wallY = y % 32 == 0 && (x % 32 < 14 || x % 32 > 17);
            if (wallX || wallY)
            {
                world->SetTerrain(x, y, SectorTestWorld::kBlocked);
            }
        }
    }
    return world;
}

// Pairs of open cells; with `minDistance` only pairs at least that far apart (in cells).
inline std::vector<std::pair<PathCell, PathCell>> OpenPairs(const SectorTestWorld& world,
                                                            uint32_t seed, size_t count,
                                                            int32_t minDistance)
{
    const int32_t side = world.GetWidth();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> coordinate(2, side - 3);
    std::vector<std::pair<PathCell, PathCell>> pairs;
    while (pairs.size() < count)
    {
        const PathCell a{coordinate(random), coordinate(random)};
        const PathCell b{coordinate(random), coordinate(random)};
        const int64_t dx = b.x - a.x;
        const int64_t dy = b.y - a.y;
        if (world.GetPreciseMap().GetCell(0, a.x, a.y) > 0 &&
            world.GetPreciseMap().GetCell(0, b.x, b.y) > 0 &&
            dx * dx + dy * dy >= int64_t{minDistance} * minDistance)
        {
            pairs.emplace_back(a, b);
        }
    }
    return pairs;
}

}  // namespace sectorbench
