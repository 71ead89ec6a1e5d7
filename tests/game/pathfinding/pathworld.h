#pragma once

// A test world on the real pathfinding maps: a side x side precise map (five-layer-free: one
// pass type) generated from random one-cell obstacles of the given percentage, a sparse
// occupancy grid, a reservation map and the precise search object over them. Fixed seeds make
// every world the same on every machine. Optionally a few hard (static) and soft (unit)
// blockers stand in the sparse grid.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/pathfindinggrids.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/precisemap.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "game/gamemod/simulation/simbase/pathfinding/sparsegrid.h"

namespace pathtest
{
class PathWorld
{
public:
    PathWorld(int32_t side, int32_t percent, uint32_t seed, int32_t blockers = 0)
        : passable(side, side, true), sparse(side, side), random(seed)
    {
        std::uniform_int_distribution<int32_t> hundred(0, 99);
        for (int32_t y = 0; y < side; ++y)
        {
            for (int32_t x = 0; x < side; ++x)
            {
                passable.Set(x, y, hundred(random) >= percent);
            }
        }
        precise.SetLayerCount(1);
        precise.Generate({&passable}, side, side);
        reservation.Resize(side, side);
        reservation.Clear();
        std::uniform_int_distribution<int32_t> coordinate(8, side - 9);
        for (int32_t i = 0; i < blockers; ++i)
        {
            auto entry = std::make_unique<SparseGridEntry>(1u + 2u * static_cast<uint32_t>(i % 2));
            // Even ones are units (soft, priority 0 below the searches' 1), odd ones static.
            entry->entity = i % 2 == 0 ? &unit : nullptr;
            entry->priority = 0;
            sparse.Insert({coordinate(random), coordinate(random)}, *entry);
            entries.push_back(std::move(entry));
        }
        search.Init(&sparse, &reservation, &precise);
    }
    ~PathWorld()
    {
        for (std::unique_ptr<SparseGridEntry>& entry : entries)
        {
            sparse.Remove(*entry);
        }
    }
    PathWorld(const PathWorld&) = delete;
    PathWorld& operator=(const PathWorld&) = delete;

    const IPathCells& Cells() const { return *search.GetPathCells(); }
    // A random cell where a unit of the size stands.
    PathCell OpenCell(int32_t size)
    {
        std::uniform_int_distribution<int32_t> coordinate(0, precise.GetWidth() - 1);
        for (;;)
        {
            const PathCell cell{coordinate(random), coordinate(random)};
            if (precise.GetCell(0, cell.x, cell.y) >= size &&
                Cells().TestSparseCell(cell, size, 1, 2, 0) == IPathCells::kFree)
            {
                return cell;
            }
        }
    }

    GridPassable passable;
    PreciseMap precise;
    SparseGrid sparse;
    ReservationMap reservation;
    PathPrecise search;
    std::mt19937 random;
    Entity unit{1, nullptr};
    std::vector<std::unique_ptr<SparseGridEntry>> entries;
};
}  // namespace pathtest
