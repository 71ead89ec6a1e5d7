#pragma once

// The waypoint paths of the running match as the simulation reads them: the session hands over
// the engine world's paths when a match starts and takes them back when it stops; tests install
// their own. Null (no paths) outside a match. Simulation thread.

class WaypointInterface;

const WaypointInterface* GetWorldWaypoints();
void SetWorldWaypoints(const WaypointInterface* waypoints);
