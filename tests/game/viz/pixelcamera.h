#pragma once

// Cameras of the pixel tests: one at an eye looking at a target (y up) over a picture of a
// given size, and the pixel a world point lands on.

#include <cmath>
#include <cstdint>

#include "engine/math/camera.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

namespace pixeltest
{
// v over its length; a zero vector stays as it is.
inline Math::Vector3f Normalised(const Math::Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Math::Vector3f{v.x / length, v.y / length, v.z / length} : v;
}

// A camera at `eye` looking at `target`, y up, for a width x height picture, near distance 1.
inline Math::Camera LookAt(const Math::Vector3f& eye, const Math::Vector3f& target, int32_t width,
                           int32_t height, float farDistance)
{
    const Math::Vector3f z = Normalised(target - eye);
    const Math::Vector3f x = Normalised(Math::Cross({0.0f, 1.0f, 0.0f}, z));
    const Math::Vector3f y = Math::Cross(z, x);
    Math::Matrix4f transform;
    transform.SetRow3(0, x);
    transform.SetRow3(1, y);
    transform.SetRow3(2, z);
    transform.SetRow3(3, eye);
    Math::Camera camera;
    camera.SetAspect(static_cast<float>(height) / static_cast<float>(width));
    camera.SetNearFarDistances(1.0f, farDistance);
    camera.SetTransform(transform);
    return camera;
}

// The pixel of a world point in a width x height picture, or false when it lies off the
// picture or behind the camera.
inline bool Project(const Math::Camera& camera, const Math::Vector3f& world, int32_t width,
                    int32_t height, int32_t& x, int32_t& y)
{
    float scale = 0.0f;
    if (camera.ProjectToClip(world, scale).w <= 0.0f)
    {
        return false;
    }
    const Math::Vector2f screen = camera.WorldToScreen(world);
    x = static_cast<int32_t>(screen.x * static_cast<float>(width));
    y = static_cast<int32_t>(screen.y * static_cast<float>(height));
    return x >= 0 && x < width && y >= 0 && y < height;
}
}  // namespace pixeltest
