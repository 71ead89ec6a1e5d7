/*
 * Clears the stop bits from a path's points, sparing the last one unless the walker charges.
 */
#include "game/gamemod/simulation/dynamics/removestopsmanipulator.h"

#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"

void RemoveStopsManipulator::Manipulate(SimPath& path, const SPMData& context)
{
    if (path.GetSize() < 2 || (context.style & kKeepStopsStyle) != 0)
    {
        return;
    }
    // Asked once for the whole path; an empty callback counts as not charging.
    const bool charging = m_isCharging && m_isCharging();
    for (size_t i = 0; i < path.GetSize(); ++i)
    {
        if (i + 1 < path.GetSize() || charging)
        {
            path[i].flags &= ~kStopBits;
        }
    }
}
