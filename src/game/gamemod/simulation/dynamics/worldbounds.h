#pragma once

// The bounds of the current world (g_World) as the game's world answers them: its terrain is W
// wide along x and L long along z, centred on the origin, and the precise map lays cells of one
// world unit over it. Without a world W and L are 0.

#include <cstdint>

#include "engine/math/vector.h"

// x into [0.5 - W/2, W/2 - 0.5] and z into [0.5 - L/2, L/2 - 0.5], the lower bounds first (x,
// then z), then the upper ones; y untouched.
void ClampPositionToWorld(Math::Vector3f& position);
// The same on a point whose second component is the world z.
void ClampPositionToWorld2D(Math::Vector2f& point);
// Whether (x, z) lies in the world: -W/2 <= x < W/2 and -L/2 <= z < L/2.
bool IsPointInsideWorld3D(const Math::Vector3f& position);
// The precise cell under a point (second component the world z): W x 0.5 + x and H x 0.5 + z
// truncated toward zero, W and H the precise map's size in cells. The cell may lie outside the
// map; values beyond +-2^30 (and NaN) give cells far outside.
void WorldPositionToPreciseCell(const Math::Vector2f& point, int32_t& cellX, int32_t& cellY);
