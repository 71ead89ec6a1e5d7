#pragma once

// Where a UI script's world steps aim while a match runs (UIDriver::WorldProjection): a point
// of the match's ground, (x, its height, z), as the session's camera shows it, in fractions of
// the window, the space the pointer events and the world view's picks use. The height is the
// presentation's copy of the ground (the terrain animator's height mirror), which the main
// thread may read while a step runs on a worker; without one it is the world's terrain,
// read only when no step job is in flight. Main thread.

#include <memory>

#include "engine/math/vector.h"

namespace Math
{
class Camera;
}
class GameObj;
class UIDriver;

// The window fractions of a world point; false when it lies no farther ahead than the camera's
// near distance or outside the window.
bool ProjectWorldPointToWindow(const Math::Camera& camera, const Math::Vector3f& point, float& x,
                               float& y);

// The session's ground point (x, z) through its current camera; false while it has no camera
// or no ground to read.
bool ProjectMatchGroundPoint(const GameObj& session, float x, float z, float& sx, float& sy);

// Gives the driver the projection over `session` while a match with a camera runs (`inGame`,
// the session's presentation started), and the in-game interface's minimap with it; takes
// both away otherwise.
void UpdateUIWorldProjection(UIDriver& driver, const std::unique_ptr<GameObj>& session,
                             bool inGame);
