#pragma once

class CRCBlock;
class SimPath;

// The path as the sync-check log holds one: "SimPath" with "currentWaypoint", "path size" and
// per point "WP %5d" with "position", "direction", "flags", "delay" and "userData".
void AddSimPathToSyncLog(CRCBlock& block, const SimPath& path);
