#pragma once

// The debug drawing of the simulation's own objects that follows the ground: points at the
// terrain's height and closed circles sampled on it, through the debug-render channels
// (engine/util/debugrender.h). Presentation only: nothing here changes the simulation. The
// game mod's developer drawing (game/gamemod/mod/terraindebugdraw.h) builds on these.

#include <cstdint>
#include <string_view>

#include "engine/math/colour.h"
#include "engine/math/vector.h"

namespace TerrainDebugDraw
{
constexpr const char* kTerrainLine = "TerrainLine";
constexpr float kLineLift = 0.3f;

// The point (x, z) at the terrain's height (every collision surface) plus the lift; the lift
// alone without a world.
Math::Vector3f TerrainPoint(float x, float z, float lift);
// A closed polygon of `count` corners on the circle (nothing below 3 corners).
void DebugDrawTerrainCircle(int32_t count, const Math::Vector3f& centre, float radius,
                            Math::Colour colour, std::string_view category);
}  // namespace TerrainDebugDraw
