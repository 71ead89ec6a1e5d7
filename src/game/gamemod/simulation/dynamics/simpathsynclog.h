#pragma once

#include <cstdint>
#include <vector>

class CRCBlock;
class SimPath;

// The path as the sync-check log holds one: "SimPath" with "currentWaypoint", "path size" and
// per point "WP %5d" with "position", "direction", "flags", "delay" and "userData".
void AddSimPathToSyncLog(CRCBlock& block, const SimPath& path);

// A high-level path of sector waypoints: "SimPath" with "currentWaypoint", "path size" and
// "WaypointCount" (both the waypoint count, 32-bit), then one 16-bit "WP" per waypoint in order.
void AddHighPathToSyncLog(CRCBlock& block, const std::vector<uint16_t>& waypoints,
                          uint32_t currentWaypoint);
