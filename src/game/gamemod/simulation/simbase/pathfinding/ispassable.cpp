#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"

namespace pathmap
{
bool IsPassable::IsRectPassable(const PathCell& first, const PathCell& last) const
{
    // Wide counters: a last corner at the largest coordinate ends the loop too.
    for (int64_t y = first.y; y <= last.y; ++y)
    {
        for (int64_t x = first.x; x <= last.x; ++x)
        {
            if (!Passable(static_cast<int32_t>(x), static_cast<int32_t>(y)))
            {
                return false;
            }
        }
    }
    return true;
}

bool IsPassable::IsAreaPassable(const PathCell& from, const PathCell& to) const
{
    return from.x >= to.x || from.y >= to.y || IsRectPassable(from, {to.x - 1, to.y - 1});
}
}  // namespace pathmap
