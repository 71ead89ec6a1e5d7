#pragma once

// The perspective camera of rendershot's 3D scenes, shared with their picture tests: where it
// stands, the point it looks at, its vertical field of view and depth range, and where a world
// point lands in the picture. The world is left-handed, y up; the camera's right = up x
// forward, as the engine's look-at builds it.

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/math/vector.h"
#include "rendershot/rendershotscene.h"

namespace rendershot
{
// The camera's frame: right, up and forward unit vectors.
struct CameraFrame
{
    Math::Vector3f right, up, forward;
};

struct SceneCamera
{
    Math::Vector3f eye;
    Math::Vector3f target;
    float fieldOfViewDegrees;
    float nearDepth;
    float farDepth;

    CameraFrame Frame() const
    {
        const Math::Vector3f forward = Math::Normalized(target - eye);
        const Math::Vector3f right = Math::Normalized(Math::Cross({0.0f, 1.0f, 0.0f}, forward));
        return {right, Math::Cross(forward, right), forward};
    }
    // The projection's scale of view x and y (over the view depth) to clip space.
    float ScaleY() const
    {
        return 1.0f / std::tan(fieldOfViewDegrees * 0.5f * 3.14159265f / 180.0f);
    }
    float ScaleX() const
    {
        return ScaleY() * static_cast<float>(kHeight) / static_cast<float>(kWidth);
    }
    // Where a world point lands in the picture, in pixels from its top left (x, y), and its
    // depth along the view.
    Math::Vector3f Project(const Math::Vector3f& point) const
    {
        const CameraFrame frame = Frame();
        const Math::Vector3f d = point - eye;
        const float depth = Math::Dot(d, frame.forward);
        const float x = ScaleX() * Math::Dot(d, frame.right) / depth;
        const float y = ScaleY() * Math::Dot(d, frame.up) / depth;
        return {0.5f * static_cast<float>(kWidth) * (1.0f + x),
                0.5f * static_cast<float>(kHeight) * (1.0f - y), depth};
    }
    // The pixel a world point lands in (column, row).
    std::array<int32_t, 2> PixelOf(const Math::Vector3f& point) const
    {
        const Math::Vector3f p = Project(point);
        return {static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.y))};
    }
};
}  // namespace rendershot
