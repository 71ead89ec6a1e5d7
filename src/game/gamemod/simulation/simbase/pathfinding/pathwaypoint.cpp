/*
 * Fills a way point owned by the caller and returns the same object, so the call can stand inside
 * an expression.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathwaypoint.h"

PathWayPoint& MakePathWayPoint(const PathWayPoint::Pair& second, const PathWayPoint::Pair& first,
                               float value, PathWayPoint& out, uint32_t flags, int32_t extra)
{
    out.first = first;
    out.second = second;
    out.flags = flags;
    out.value = value;
    out.extra = extra;
    return out;
}
