#pragma once

// Pixel checks of the ground's pictures at projected world points: the mean colour of the
// square round a point's pixel, and the pixels of that square that differ between two frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/math/camera.h"
#include "engine/math/vector.h"
#include "terrainshot/groundscene.h"

namespace picturetest
{
struct Colour
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    float Brightness() const { return r + g + b; }
    float DistanceTo(const Colour& other) const
    {
        return std::fabs(r - other.r) + std::fabs(g - other.g) + std::fabs(b - other.b);
    }
};

// The mean colour of the (2 radius + 1) square of pixels around a point's pixel.
inline Colour MeanAround(const terrainshot::Frame& frame, const Math::Camera& camera,
                         const Math::Vector3f& point, int32_t radius = 3)
{
    const Math::Vector3f p = terrainshot::Project(camera, point);
    const auto cx = static_cast<int32_t>(std::floor(p.x));
    const auto cy = static_cast<int32_t>(std::floor(p.y));
    EXPECT_GT(p.z, 0.0f);
    EXPECT_TRUE(cx - radius >= 0 && cy - radius >= 0 && cx + radius < frame.width &&
                cy + radius < frame.height)
        << "(" << point.x << ", " << point.y << ", " << point.z << ") lands at " << cx << ", "
        << cy;
    Colour sum;
    int32_t count = 0;
    for (int32_t y = std::max(cy - radius, 0); y <= std::min(cy + radius, frame.height - 1); ++y)
    {
        for (int32_t x = std::max(cx - radius, 0); x <= std::min(cx + radius, frame.width - 1); ++x)
        {
            const uint32_t pixel = frame.At(x, y);
            sum.r += static_cast<float>((pixel >> 16) & 0xFF);
            sum.g += static_cast<float>((pixel >> 8) & 0xFF);
            sum.b += static_cast<float>(pixel & 0xFF);
            ++count;
        }
    }
    const float n = static_cast<float>(std::max(count, 1));
    return {sum.r / n, sum.g / n, sum.b / n};
}

// Pixels of a square around a point's pixel that differ between two frames.
inline int32_t ChangedAround(const terrainshot::Frame& a, const terrainshot::Frame& b,
                             const Math::Camera& camera, const Math::Vector3f& point,
                             int32_t radius)
{
    const Math::Vector3f p = terrainshot::Project(camera, point);
    const auto cx = static_cast<int32_t>(std::floor(p.x));
    const auto cy = static_cast<int32_t>(std::floor(p.y));
    int32_t changed = 0;
    for (int32_t y = std::max(cy - radius, 0); y <= std::min(cy + radius, a.height - 1); ++y)
    {
        for (int32_t x = std::max(cx - radius, 0); x <= std::min(cx + radius, a.width - 1); ++x)
        {
            changed += a.At(x, y) != b.At(x, y) ? 1 : 0;
        }
    }
    return changed;
}
}  // namespace picturetest
