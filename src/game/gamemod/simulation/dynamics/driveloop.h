#pragma once

// The drive loop over a unit's driver chain and the path helpers its modules share. A pass that
// changes nothing answers "blocked"; after kPassLimit passes the loop gives up with "path
// finished" (traced in debug builds, so that an oscillating unit shows). Float arithmetic only.

#include <cstdint>

#include "engine/math/vector.h"

class SimPath;
struct DriveState;
struct DriverModuleChain;
struct SimPathPoint;

namespace DriveLoop
{
constexpr int32_t kPassLimit = 2048;
// Flag bits of path points the modules read
constexpr uint32_t kStopBits = 0x1 | 0x4;
constexpr uint32_t kHeldPoint = 0x8;
constexpr uint32_t kLocomotionStart = 0x10000;
constexpr uint32_t kGaitChange = 0x20000;
constexpr uint32_t kFidgetPoint = 0x40000;
constexpr uint32_t kPivotPoint = 0x80000;

// The drive step: 2, 3, 4 or the first result other than 1 a module gave.
int32_t RunDriverModules(DriveState& state, const DriverModuleChain& chain);
// The unit stands on the current point (and, at a stop point, faces its direction).
bool IsAtCurrentPathPoint(const DriveState& state);
// The index moves on; true when it is then at or past the last point.
bool AdvancePathIndex(SimPath& path);
// The point after the current one, or the last.
const SimPathPoint& NextPathPoint(const SimPath& path);
// On the current point when it is a stop point, or on the previous one when that has bit 0x1.
bool IsAtStopPoint(const DriveState& state);
// The direction of the first point at which the distance walked along the path reaches
// `distance` (the last point's when the path ends first).
Math::Vector2f LookAheadDirection(const DriveState& state, float distance);
// The speed at which the segment to the point takes as long as turning to its direction.
float CornerSpeed(const Math::Vector2f& refPosition, const SimPathPoint& point,
                  const Math::Vector2f& refDirection, float speed, float rotationRate);
// Moves the unit to the target when the target's cell lets its footprint stand there (clearance
// and occupancy by the state's switches; a step within its own cell is always allowed).
bool TryMoveTo(DriveState& state, const Math::Vector2f& target);
// Turns the heading in place towards the direction at the rotation rate (the stop-point turn of
// the steering modules).
void TurnInPlace(DriveState& state, const Math::Vector2f& direction);
// The pivot at the current point: tells the entity of a turn above 3 degrees (its angle in
// degrees and its time at the rotation rate) and moves the index on.
void PivotAtPoint(DriveState& state);
// The angle between two unit vectors (the dot clamped to -1..1).
float AngleBetween(const Math::Vector2f& a, const Math::Vector2f& b);
// The vector turned towards the target by at most `angle`.
Math::Vector2f RotateTowards(const Math::Vector2f& target, const Math::Vector2f& current,
                             float angle);
}  // namespace DriveLoop
