#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"

namespace pathmap
{
bool IsPassable::IsAreaPassable(const PathCell& from, const PathCell& to) const
{
    for (int32_t y = from.y; y < to.y; ++y)
    {
        for (int32_t x = from.x; x < to.x; ++x)
        {
            if (!Passable(x, y))
            {
                return false;
            }
        }
    }
    return true;
}
}  // namespace pathmap
