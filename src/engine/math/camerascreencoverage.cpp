// Math::Camera::ScreenCoverage: the projected area of a box's silhouette, after Schmalstieg and
// Tobler's method for bounding boxes ("Fast projected area computation for 3D bounding boxes").

#include <cstdint>

#include "engine/math/camera.h"

namespace Math
{
namespace
{
// Per position code of the camera relative to the box (bit 0 x < -ex, bit 1 x > ex, bits 2 and
// 3 the same for y, bits 4 and 5 for z): the silhouette's corner count and the corners in
// order, indices of OBBf::GetCorners. A count of 0: inside the box, or a code that cannot occur.
struct Silhouette
{
    uint8_t count;
    uint8_t corners[7];
};

constexpr Silhouette kSilhouettes[43] = {
    {0, {}},                  // 0 inside
    {4, {6, 7, 4, 5}},        // 1
    {4, {2, 1, 0, 3}},        // 2
    {0, {}},                  // 3
    {4, {6, 2, 3, 7}},        // 4
    {6, {6, 2, 3, 7, 4, 5}},  // 5
    {6, {6, 2, 1, 0, 3, 7}},  // 6
    {0, {}},                  // 7
    {4, {1, 5, 4, 0}},        // 8
    {6, {7, 4, 0, 1, 5, 6}},  // 9
    {6, {1, 5, 4, 0, 3, 2}},  // 10
    {0, {}},                  // 11
    {0, {}},                  // 12
    {0, {}},                  // 13
    {0, {}},                  // 14
    {0, {}},                  // 15
    {4, {6, 5, 1, 2}},        // 16
    {6, {6, 7, 4, 5, 1, 2}},  // 17
    {6, {6, 5, 1, 0, 3, 2}},  // 18
    {0, {}},                  // 19
    {6, {6, 5, 1, 2, 3, 7}},  // 20
    {6, {1, 2, 3, 7, 4, 5}},  // 21
    {6, {6, 5, 1, 0, 3, 7}},  // 22
    {0, {}},                  // 23
    {6, {6, 5, 4, 0, 1, 2}},  // 24
    {6, {6, 7, 4, 0, 1, 2}},  // 25
    {6, {6, 5, 4, 0, 3, 2}},  // 26
    {0, {}},                  // 27
    {0, {}},                  // 28
    {0, {}},                  // 29
    {0, {}},                  // 30
    {0, {}},                  // 31
    {4, {7, 3, 0, 4}},        // 32
    {6, {7, 3, 0, 4, 5, 6}},  // 33
    {6, {2, 1, 0, 4, 7, 3}},  // 34
    {0, {}},                  // 35
    {6, {6, 2, 3, 0, 4, 7}},  // 36
    {6, {6, 2, 3, 0, 4, 5}},  // 37
    {6, {6, 2, 1, 0, 4, 7}},  // 38
    {0, {}},                  // 39
    {6, {1, 5, 4, 7, 3, 0}},  // 40
    {6, {6, 7, 3, 0, 1, 5}},  // 41
    {6, {2, 1, 5, 4, 7, 3}},  // 42
};

// The code of the camera position p relative to a box of half extents e, in the box's axes.
int PositionCode(const Vector3f& p, const float e[3])
{
    int code = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float c = Component(p, axis);
        if (c < -e[axis])
        {
            code |= 1 << (2 * axis);
        }
        else if (c > e[axis])
        {
            code |= 2 << (2 * axis);
        }
    }
    return code;
}
}  // namespace

float Camera::ScreenCoverage(const Camera& camera, const OBBf& box)
{
    const Vector3f offset = camera.GetPosition() - box.centre;
    const Vector3f local{Dot(offset, box.axes[0]), Dot(offset, box.axes[1]),
                         Dot(offset, box.axes[2])};
    const int code = PositionCode(local, box.extents);
    const Silhouette& silhouette = kSilhouettes[code];
    if (silhouette.count == 0)
    {
        return 1.0f;
    }
    Vector3f corners[8];
    box.GetCorners(corners);

    Vector2f points[6];
    bool clampedLeft = false;
    bool clampedRight = false;
    bool clampedBottom = false;
    bool clampedTop = false;
    const auto clampUnit = [](float v, bool& low, bool& high)
    {
        if (v < 0.0f)
        {
            low = true;
            return 0.0f;
        }
        if (v > 1.0f)
        {
            high = true;
            return 1.0f;
        }
        return v;
    };
    for (int i = 0; i < silhouette.count; ++i)
    {
        float s = 0.0f;
        const Vector4f clip = camera.ProjectToClip(corners[silhouette.corners[i]], s);
        points[i].x = clampUnit((clip.x * s + 1.0f) / 2.0f, clampedLeft, clampedRight);
        points[i].y = clampUnit((clip.y * s + 1.0f) / 2.0f, clampedBottom, clampedTop);
    }

    float area = 0.0f;
    for (int i = 0; i < silhouette.count; ++i)
    {
        const Vector2f& a = points[i];
        const Vector2f& b = points[(i + 1) % silhouette.count];
        area += (b.y + a.y) * (b.x - a.x) / 2.0f;
    }
    const bool spansScreen = (clampedLeft && clampedRight) || (clampedBottom && clampedTop);
    if (area >= 0.0f && area <= 1.0f && !(area == 0.0f && spansScreen))
    {
        return area;
    }
    return 1.0f;
}
}  // namespace Math
