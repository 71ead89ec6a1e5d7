#pragma once

// The passability question the precise map asks of one pass type: may a unit of that pass type
// stand on cell (x, y) of the impass map? The game world answers it from its impass map.

#include <cstdint>

namespace pathmap
{
class IsPassable
{
public:
    virtual ~IsPassable() = default;
    virtual bool Passable(int32_t x, int32_t y) const = 0;
};
}  // namespace pathmap
