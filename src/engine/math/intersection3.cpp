/*
 * Answers geometric questions about boxes, segments, rays, planes, spheres and triangles with free
 * functions that keep no state between calls. A test that yields a point or a parameter writes it
 * just before returning true, so a false result leaves the caller's variable untouched. The
 * oriented-box tests compare projections directly with the half extents, which holds only while
 * the box axes have unit length.
 */
#include "engine/math/intersection3.h"

#include <initializer_list>

#include "engine/math/clipstep.h"

namespace Math
{
// Works in A's frame: r holds B's axes and t the centre offset, both measured along A's axes. A
// single axis on which the centres lie further apart than the two projected radii proves the boxes
// apart. Aligned boxes of half extent 1 with centres 2 apart give 2 > 1 + 1, which is false, so
// they overlap.
bool OBBOverlap(const OBBf& a, const OBBf& b)
{
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            r[i][j] = Dot(a.axes[i], b.axes[j]);
            absR[i][j] = FabsF(r[i][j]);
        }
    }
    const Vector3f offset = b.centre - a.centre;
    const float t[3] = {Dot(offset, a.axes[0]), Dot(offset, a.axes[1]), Dot(offset, a.axes[2])};
    const float* ea = a.extents;
    const float* eb = b.extents;

    for (int i = 0; i < 3; ++i)
    {
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (FabsF(t[i]) > ea[i] + rb)
        {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j)
    {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        if (FabsF(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + eb[j])
        {
            return false;
        }
    }
    // Ai x Bj, with (i1, i2) the other two axes of A and (j1, j2) those of B.
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            // The cross product is not normalised, since its length scales both sides alike. For
            // exactly parallel axes both sides are 0, and 0 > 0 cannot separate the boxes.
            if (FabsF(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb)
            {
                return false;
            }
        }
    }
    return true;
}

bool SegmentIntersectsAABB(const Segmentf& segment, const AABBf& box, float& entry)
{
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float start = Component(segment.start, axis);
        const float delta = Component(segment.delta, axis);
        // Both faces narrow the same t0 and t1. start + t * delta <= maximum is rewritten as
        // -delta * t >= start - maximum, the form the minimum face already has.
        if (!Internal::ClipStep(delta, Component(box.minimum, axis) - start, t0, t1) ||
            !Internal::ClipStep(-delta, start - Component(box.maximum, axis), t0, t1))
        {
            return false;
        }
    }
    entry = t0;
    return true;
}

bool RayClipAABB(const Rayf& ray, const AABBf& box, Vector3f& entry, Vector3f& exit)
{
    float tEntry = kMaxFloat;
    float tExit = -kMaxFloat;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float direction = Component(ray.direction, axis);
        // A parallel ray never crosses these two faces and would divide by 0; the onFace test of
        // the other axes still checks this coordinate.
        if (direction == 0.0f)
        {
            continue;
        }
        for (const Vector3f* face : {&box.minimum, &box.maximum})
        {
            const float t = (Component(*face, axis) - Component(ray.origin, axis)) / direction;
            // The negated form skips NaN as well as faces behind the origin.
            if (!(t >= 0.0f))
            {
                continue;
            }
            const Vector3f p = ray.origin + ray.direction * t;
            bool onFace = true;
            for (int other = 0; other < 3 && onFace; ++other)
            {
                const float c = Component(p, other);
                onFace = other == axis ||
                         (c >= Component(box.minimum, other) && c <= Component(box.maximum, other));
            }
            if (onFace)
            {
                tEntry = t < tEntry ? t : tEntry;
                tExit = t > tExit ? t : tExit;
            }
        }
    }
    // Accepted distances are at least 0, so a negative tExit means that no face was hit.
    if (tExit < 0.0f)
    {
        return false;
    }
    const Vector3f& o = ray.origin;
    // From strictly inside, tEntry holds the exit distance too, so the origin has to serve as the
    // entry.
    const bool startsInside = o.x >= box.minimum.x && o.x <= box.maximum.x &&
                              o.y >= box.minimum.y && o.y <= box.maximum.y &&
                              o.z >= box.minimum.z && o.z <= box.maximum.z;
    // Rounding in origin + direction * t can put a point just outside the box.
    const auto clamped = [&box](const Vector3f& p)
    {
        Vector3f c = p;
        for (int axis = 0; axis < 3; ++axis)
        {
            SetComponent(c, axis,
                         ClampF(Component(p, axis), Component(box.minimum, axis),
                                Component(box.maximum, axis)));
        }
        return c;
    };
    entry = clamped(startsInside ? o : o + ray.direction * tEntry);
    exit = clamped(o + ray.direction * tExit);
    return true;
}

bool SegmentIntersectsPlane(const Segmentf& segment, const Planef& plane, Vector3f& point)
{
    const float slope = Dot(plane.normal, segment.delta);
    if (FabsF(slope) < 1e-6f)
    {
        return false;
    }
    // Solves normal . (start + t * delta) + d = 0. With normal (0, 1, 0), d = -2, start.y = 0 and
    // delta.y = 4, t is 2 / 4 = 0.5 and the crossing lies at y = 2.
    const float t = -(Dot(plane.normal, segment.start) + plane.d) / slope;
    if (t < 0.0f || t > 1.0f)
    {
        return false;
    }
    point = segment.start + segment.delta * t;
    return true;
}

bool RayIntersectsTriangle(const Rayf& ray, const Vector3f& p, const Vector3f& e1,
                           const Vector3f& e2, Vector3f& point)
{
    if (Dot(Normalized(Cross(e1, e2)), ray.direction) >= 0.0f)
    {
        return false;
    }
    const Vector3f pv = Cross(ray.direction, e2);
    // det equals -(e1 x e2) . direction, so it is positive for a front face and nears 0 as the ray
    // becomes parallel to the triangle. u and v are the hit's weights along e1 and e2; points on
    // an edge are kept.
    const float det = Dot(e1, pv);
    if (det > -1e-6f && det < 1e-6f)
    {
        return false;
    }
    const float inverse = 1.0f / det;
    const Vector3f tv = ray.origin - p;
    const float u = Dot(tv, pv) * inverse;
    if (u < 0.0f || u > 1.0f)
    {
        return false;
    }
    const Vector3f qv = Cross(tv, e1);
    const float v = Dot(ray.direction, qv) * inverse;
    if (v < 0.0f || u + v > 1.0f)
    {
        return false;
    }
    const float t = Dot(e2, qv) * inverse;
    if (t < 0.0f)
    {
        return false;
    }
    point = ray.origin + ray.direction * t;
    return true;
}

bool OBBIntersectsSphere(const OBBf& box, const Spheref& sphere)
{
    const Vector3f offset = sphere.centre - box.centre;
    float distanceSq = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = Dot(offset, box.axes[i]);
        // Only the part of the offset beyond the half extent adds distance. Half extents of 1 and
        // an offset of (2, 2, 0) give 1 + 1 = 2, which a radius of 1.5 (2.25 squared) reaches.
        const float excess = FabsF(d) - box.extents[i];
        if (excess > 0.0f)
        {
            distanceSq += excess * excess;
        }
    }
    return distanceSq <= sphere.radius * sphere.radius;
}
}  // namespace Math
