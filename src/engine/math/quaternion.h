#pragma once

// A rotation as a quaternion {x, y, z, w}; w is the scalar part.

namespace Math
{
struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    friend constexpr bool operator==(const Quaternionf&, const Quaternionf&) = default;
};
}  // namespace Math
