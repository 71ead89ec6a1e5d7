#pragma once

// The pathfinding's question of how fast ground can be crossed: a factor on a unit's speed for
// each cell of the pathfinding grid. The movement dynamics hold one by shared reference.

#include <cstdint>

namespace pathmap
{
class GetSpeedMultiplier
{
public:
    virtual ~GetSpeedMultiplier();

    virtual float GetCellMultiplier(int32_t cellX, int32_t cellZ) const = 0;
};
}  // namespace pathmap
