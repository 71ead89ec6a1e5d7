#pragma once

// Overlap, clipping and hit tests of 3D shapes.

#include <xmmintrin.h>

#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Math
{
// Separating-axis test of two oriented boxes (the three axes of each and their nine cross
// products, no epsilon); boxes that touch overlap.
bool OBBOverlap(const OBBf& a, const OBBf& b);
// Liang-Barsky clipping of a segment against a box: the entry parameter in [0, 1] on a hit, 0
// when the segment starts inside.
bool SegmentIntersectsAABB(const Segmentf& segment, const AABBf& box, float& entry);
// The points where the ray (t >= 0) enters and leaves the box, clamped into it; a ray that
// starts inside enters at its origin. False when it hits no face.
bool RayClipAABB(const Rayf& ray, const AABBf& box, Vector3f& entry, Vector3f& exit);
// The point where the segment crosses the plane; false when |n . delta| < 1e-6 or the crossing
// lies outside the segment.
bool SegmentIntersectsPlane(const Segmentf& segment, const Planef& plane, Vector3f& point);
// The point where the ray (origin + t * direction, t >= 0) meets the front of the triangle
// (p, p + e1, p + e2), whose front faces against the ray when normalise(e1 x e2) . direction < 0.
// False for the back side, a determinant within +-1e-6, or a miss.
bool RayIntersectsTriangle(const Rayf& ray, const Vector3f& p, const Vector3f& e1,
                           const Vector3f& e2, Vector3f& point);
// The squared distance from a point, x, y and z in lanes 0-2, to the box's closest point (0
// inside it): per axis the gap low - c below the box, c - high above it, else nothing (also for
// a NaN coordinate), squared, and the squares of x, y and z summed in that order. The axes go
// side by side, each gap kept by mask with no branch: area queries ask this of every
// candidate, on whichever side of the centre it lies.
inline float PointLanesAABBDistanceSq(__m128 point, const AABBf& box)
{
    // The box's six floats read as two overlapping groups of four: minimum.x to maximum.x, and
    // minimum.z to maximum.z, turned so that the maximum stands in lanes 0-2.
    static_assert(sizeof(AABBf) == 6 * sizeof(float));
    const float* corners = &box.minimum.x;
    const __m128 low = _mm_loadu_ps(corners);
    const __m128 upper = _mm_loadu_ps(corners + 2);
    const __m128 high = _mm_shuffle_ps(upper, upper, _MM_SHUFFLE(3, 3, 2, 1));
    const __m128 below = _mm_cmplt_ps(point, low);
    const __m128 above = _mm_andnot_ps(below, _mm_cmpgt_ps(point, high));
    const __m128 gap = _mm_or_ps(_mm_and_ps(below, _mm_sub_ps(low, point)),
                                 _mm_and_ps(above, _mm_sub_ps(point, high)));
    const __m128 squares = _mm_mul_ps(gap, gap);
    const __m128 xy =
        _mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 2, 2, 2))));
}
inline __m128 PointLanes(const Vector3f& point)
{
    return _mm_setr_ps(point.x, point.y, point.z, 0.0f);
}
// The squared distance from the point to the box's closest point (0 inside it).
inline float PointAABBDistanceSq(const Vector3f& point, const AABBf& box)
{
    return PointLanesAABBDistanceSq(PointLanes(point), box);
}
// The squared distance from the centre to the box is at most the squared radius.
inline bool SphereIntersectsAABB(const Spheref& sphere, const AABBf& box)
{
    return PointAABBDistanceSq(sphere.centre, box) <= sphere.radius * sphere.radius;
}
// One sphere against many boxes: SphereIntersectsAABB's answers, with the centre's lanes and
// the squared radius worked out once.
class SphereAABBTest
{
public:
    explicit SphereAABBTest(const Spheref& sphere)
        : m_centre(PointLanes(sphere.centre)), m_radiusSq(sphere.radius * sphere.radius)
    {
    }
    bool Hits(const AABBf& box) const
    {
        return PointLanesAABBDistanceSq(m_centre, box) <= m_radiusSq;
    }

private:
    __m128 m_centre;
    float m_radiusSq;
};
bool OBBIntersectsSphere(const OBBf& box, const Spheref& sphere);
}  // namespace Math
