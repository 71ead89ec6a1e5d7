#pragma once

// The plain shapes of the math library. Segments are a start and an extent: the points
// start + s * delta for 0 <= s <= 1.

#include <cstdint>

#include "engine/math/vector.h"

namespace Math
{
// Two float ranges, the horizontal one first.
struct Rect2f
{
    float x0 = 0.0f;
    float x1 = 0.0f;
    float y0 = 0.0f;
    float y1 = 0.0f;

    friend constexpr bool operator==(const Rect2f&, const Rect2f&) = default;
};

// An integer rectangle, edges included.
struct IntRect
{
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t y0 = 0;
    int32_t y1 = 0;

    friend constexpr bool operator==(const IntRect&, const IntRect&) = default;
};

// An axis-aligned box.
struct AABBf
{
    Vector3f minimum;
    Vector3f maximum;
};

// The points p with Dot(normal, p) + d = 0.
struct Planef
{
    Vector3f normal;
    float d = 0.0f;
};

// A 2D oriented box on the ground: centre, two half extents along two unit axes.
struct OBB2f
{
    Vector2f centre;
    float extents[2] = {0.0f, 0.0f};
    Vector2f axes[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
};

struct Rayf
{
    Vector3f origin;
    Vector3f direction;
};

// A 3D segment, as the engine's collision queries take it.
struct Segmentf
{
    Vector3f start;
    Vector3f delta;
};

// A 2D segment on the ground.
struct Segment2f
{
    Vector2f start;
    Vector2f delta;

    constexpr Vector2f End() const { return start + delta; }
};

struct Spheref
{
    Vector3f centre;
    float radius = 0.0f;
};

struct Circlef
{
    Vector2f centre;
    float radius = 0.0f;
};
}  // namespace Math
