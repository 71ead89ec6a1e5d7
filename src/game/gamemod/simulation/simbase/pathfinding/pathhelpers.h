#pragma once

// Small helpers of the precise searches and of the drive modules that follow their paths:
// - IsAtTurnWaypoint: the unit stands exactly on the current waypoint and that point stops or
//   turns (flag bits 0 or 2), or it stands exactly on the previous waypoint, which stops (bit 0);
//   the path before its start, or past its end, is never read;
// - TryMoveToPosition: the step onto p is taken when the ground test passes: outside the map it
//   fails; with pass-all it passes; otherwise the clearance test (unless ignore-clearance) and
//   the free-cell test of the sparse grid (unless ignore-occupants) must pass;
// - MakeBoxFromPoints: the axis box spanning two points, half extents signed as given;
// - GetPathLength: the sum of the 2D distances between consecutive points.

#include <cstdint>
#include <vector>

#include "engine/math/shapes.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class IPathCells;

// What the drive modules' step tests read of a unit following a path.
struct PathDriveState
{
    std::vector<SimPathPoint> path;
    uint32_t current = 0;
    PathingParams params;
    bool ignoreClearance = false;
    bool passAll = false;
    bool ignoreOccupants = false;
    Math::Vector2f position;
};

bool IsAtTurnWaypoint(const PathDriveState& state);
// On success the state's position becomes p; otherwise the state is unchanged.
bool TryMoveToPosition(PathDriveState& state, const Math::Vector2f& p, const IPathCells& cells);

Math::OBB2f MakeBoxFromPoints(const Math::Vector2f& a, const Math::Vector2f& b);
float GetPathLength(const std::vector<SimPathPoint>& path);
