/*
 * Latches at the first impassable cell: later visits neither query the functor nor replace the
 * remembered cell, which is caught by comparing the state around the base visit.
 */
#include "game/gamemod/simulation/simbase/pathfinding/linedrawcheckcanshoot.h"

#include "game/gamemod/simulation/simbase/pathfinding/ispassable.h"

void LineDrawCheckCanShoot::Visit(const PathCell& cell, float)
{
    if (!m_blocked)
    {
        m_blocked = !m_canShoot.IsCellPassable(cell);
    }
}

void LineDrawCheckCanShootExt::Visit(const PathCell& cell, float length)
{
    const bool before = IsBlocked();
    LineDrawCheckCanShoot::Visit(cell, length);
    if (!before && IsBlocked())
    {
        m_firstBlocked = cell;
    }
}
