#pragma once

// Vectors of 32-bit floats. Points and directions are row vectors; +Y is up and the ground is
// the X-Z plane, whose 2D positions and headings are (x, z) pairs stored as Vector2f.

#include <bit>
#include <cstdint>

#include "engine/math/scalar.h"

namespace Math
{
struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr bool operator==(const Vector2f&, const Vector2f&) = default;
};

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend constexpr bool operator==(const Vector3f&, const Vector3f&) = default;
};

struct Vector4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    friend constexpr bool operator==(const Vector4f&, const Vector4f&) = default;
};

// 2D arithmetic
constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2f operator-(const Vector2f& a)
{
    return {-a.x, -a.y};
}
constexpr Vector2f operator*(const Vector2f& a, float s)
{
    return {a.x * s, a.y * s};
}
constexpr float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
// The z of the 3D cross product: positive when b lies counter-clockwise of a.
constexpr float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}
constexpr float LengthSq(const Vector2f& a)
{
    return Dot(a, a);
}
inline float Length(const Vector2f& a)
{
    return SqrtF(LengthSq(a));
}

// 3D arithmetic
constexpr Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3f operator-(const Vector3f& a)
{
    return {-a.x, -a.y, -a.z};
}
constexpr Vector3f operator*(const Vector3f& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
constexpr float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float LengthSq(const Vector3f& a)
{
    return Dot(a, a);
}
inline float Length(const Vector3f& a)
{
    return SqrtF(LengthSq(a));
}
// a divided by its length; the caller makes sure the length is not 0.
inline Vector3f Normalized(const Vector3f& a)
{
    const float length = Length(a);
    return {a.x / length, a.y / length, a.z / length};
}
// a scaled by the inverse square root estimate of its squared length with two Newton steps
// (within some 1e-5 of Normalized); a zero or non-finite length gives a back.
inline Vector3f NormalizedFast(const Vector3f& a)
{
    const float lengthSq = LengthSq(a);
    if (!(lengthSq > 0.0f))
    {
        return a;
    }
    float y = std::bit_cast<float>(0x5f3759dfu - (std::bit_cast<uint32_t>(lengthSq) >> 1));
    y = y * (1.5f - 0.5f * lengthSq * y * y);
    y = y * (1.5f - 0.5f * lengthSq * y * y);
    return {a.x * y, a.y * y, a.z * y};
}
constexpr Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

// Component access by axis index 0, 1, 2 (x, y, z); used where formulas run over the axes.
constexpr float Component(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
constexpr void SetComponent(Vector3f& v, int axis, float value)
{
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value;
}
}  // namespace Math
