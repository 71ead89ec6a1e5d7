/*
 * Adds the pivot flags to a path's first point, keeping the flags it already has.
 */
#include "game/gamemod/simulation/dynamics/pivotmanipulator.h"

#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

void PivotManipulator::Manipulate(SimPath& path, const SPMData&)
{
    if (!path.IsEmpty())
    {
        path[0].flags |= kPivotFlags;
    }
}
