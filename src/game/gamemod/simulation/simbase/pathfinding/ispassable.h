#pragma once

// A passability question over the cells of the precise grid: the precise map asks it of each
// pass type (may a unit of that pass type stand on the cell? the game world answers from its
// impass map), the placement and line-of-fire tests ask it of the can-build and can-shoot maps.
// IsRectPassable walks the inclusive rectangle first..last (rows first.y <= r <= last.y, columns
// first.x <= c <= last.x, row by row) and is false at the first cell that is not passable; a
// rectangle whose last corner lies left of or above its first is passable. A one-cell rectangle
// answers as IsCellPassable of that cell. IsAreaPassable asks the same of the half-open
// rectangle from..to (rows from.y <= r < to.y, columns from.x <= c < to.x).

#include <cstdint>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace pathmap
{
class IsPassable
{
public:
    virtual ~IsPassable() = default;
    virtual bool IsRectPassable(const PathCell& first, const PathCell& last) const;
    bool IsAreaPassable(const PathCell& from, const PathCell& to) const;
    virtual bool Passable(int32_t x, int32_t y) const = 0;

    bool IsCellPassable(const PathCell& cell) const { return Passable(cell.x, cell.y); }
};
}  // namespace pathmap
