/*
 * Clamps positions to the world, tests them against it and turns them into cell indices. The
 * world's size is asked for in each call and not kept, so the answers follow the current world.
 */
#include "game/gamemod/simulation/dynamics/worldbounds.h"

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace
{
constexpr float kFarOutside = 1073741824.0f;  // 2^30

// Truncation toward zero that stays defined for any float.
int32_t TruncateToCell(float value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is caught here
    // and never reaches the cast, which is undefined for values an int32_t cannot hold.
    if (!(value > -kFarOutside))
    {
        return -(1 << 30);
    }
    if (!(value < kFarOutside))
    {
        return 1 << 30;
    }
    return static_cast<int32_t>(value);
}

void ClampToWorld(float& x, float& z)
{
    const float w = GroundDynamicsUtils::GetWorldHalfWidth();
    const float l = GroundDynamicsUtils::GetWorldHalfLength();
    if (x < 0.5f - w)
    {
        x = 0.5f - w;
    }
    if (z < 0.5f - l)
    {
        z = 0.5f - l;
    }
    // The upper bounds come last and win in a world of size 0: x = 0 is first raised to 0.5, then
    // lowered to -0.5.
    if (x > w - 0.5f)
    {
        x = w - 0.5f;
    }
    if (z > l - 0.5f)
    {
        z = l - 0.5f;
    }
}
}  // namespace

void ClampPositionToWorld(Math::Vector3f& position)
{
    ClampToWorld(position.x, position.z);
}

void ClampPositionToWorld2D(Math::Vector2f& point)
{
    ClampToWorld(point.x, point.y);
}

bool IsPointInsideWorld3D(const Math::Vector3f& position)
{
    return GroundDynamicsUtils::IsPointInsideWorld2D({position.x, position.z});
}

void WorldPositionToPreciseCell(const Math::Vector2f& point, int32_t& cellX, int32_t& cellY)
{
    const auto width = static_cast<float>(GroundDynamicsUtils::GetGridWidth());
    const auto height = static_cast<float>(GroundDynamicsUtils::GetGridHeight());
    // With a width of 100, x = 12.7 gives cell 62. Truncation also puts x = -50.5, just outside,
    // into cell 0.
    cellX = TruncateToCell(width * 0.5f + point.x);
    cellY = TruncateToCell(height * 0.5f + point.y);
}
