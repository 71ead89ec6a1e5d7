/*
 * Prepares a side-step path by marking its first point and copying that point's direction onto the
 * others; an empty path is left untouched.
 */
#include "game/gamemod/simulation/dynamics/fidgetmanipulator.h"

#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

void FidgetManipulator::Manipulate(SimPath& path, const SPMData&)
{
    if (path.IsEmpty())
    {
        return;
    }
    SimPathPoint& first = path[0];
    const SimPathPoint& last = path[path.GetSize() - 1];
    const Math::Vector2f dir = first.direction;
    // With direction (0, 1) and the last point offset by (2, 0), side is 1 * 2 - 0 = 2, so extra
    // becomes 1; a path of one point gives 0 and also 1.
    const float side =
        dir.y * (last.position.x - first.position.x) - dir.x * (last.position.y - first.position.y);
    first.flags |= kFidgetFlags;
    first.delay = 0.0f;
    first.extra = side >= 0.0f ? 1u : 0u;
    for (size_t i = 1; i < path.GetSize(); ++i)
    {
        path[i].direction = dir;
    }
}
