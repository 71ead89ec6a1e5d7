/*
 * Holds one borrowed pointer without locking; the setter replaces it and frees nothing.
 */
#include "game/gamemod/simulation/dynamics/worldwaypoints.h"

namespace
{
const WaypointInterface* s_waypoints = nullptr;
}  // namespace

const WaypointInterface* GetWorldWaypoints()
{
    return s_waypoints;
}

void SetWorldWaypoints(const WaypointInterface* waypoints)
{
    s_waypoints = waypoints;
}
