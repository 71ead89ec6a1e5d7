/*
 * Moves an oriented box and tests it against rays and spheres, working along the box's own axes.
 */
#include "engine/math/obb.h"

#include "engine/math/intersection3.h"
#include "engine/math/transform.h"

namespace Math
{
void OBBf::GetCorners(Vector3f corners[8]) const
{
    const Vector3f x = axes[0] * extents[0];
    const Vector3f y = axes[1] * extents[1];
    const Vector3f z = axes[2] * extents[2];
    corners[0] = centre + x + y + z;
    corners[1] = centre + x + y - z;
    corners[2] = centre + x - y - z;
    corners[3] = centre + x - y + z;
    corners[4] = centre - x + y + z;
    corners[5] = centre - x + y - z;
    corners[6] = centre - x - y - z;
    corners[7] = centre - x - y + z;
}

// The transform must not scale: scale would end up in the axes, which the tests take as unit
// vectors, while the extents stay as they are.
void OBBf::Transform(const Matrix43f& transform)
{
    const Matrix33f r = transform.Get33();
    for (Vector3f& axis : axes)
    {
        axis = Vector3RotateBy(axis, r);
    }
    centre = TransformPoint43(centre, transform);
}

// Intersects the ray's ranges inside the three slabs. With the centre 5 ahead, h = 1 and f = 1,
// the range is 4 to 6 and the hit lies at 4; from the centre itself it is -1 to 1 and the hit lies
// at 1.
bool OBBf::IntersectRay(const Rayf& ray, Vector3f& hit) const
{
    float tmin = -kMaxFloat;
    float tmax = kMaxFloat;
    const Vector3f toCentre = centre - ray.origin;
    for (int i = 0; i < 3; ++i)
    {
        const float e = Dot(axes[i], toCentre);
        const float f = Dot(axes[i], ray.direction);
        const float h = extents[i];
        if (FabsF(f) > 1e-6f)
        {
            float t1 = (e + h) / f;
            float t2 = (e - h) / f;
            if (t1 > t2)
            {
                const float swap = t1;
                t1 = t2;
                t2 = swap;
            }
            tmin = t1 > tmin ? t1 : tmin;
            tmax = t2 < tmax ? t2 : tmax;
            if (tmin > tmax || tmax < 0.0f)
            {
                return false;
            }
        }
        else if (FabsF(e) > h)
        {
            // A ray parallel to the slab has no crossing to divide for, so it misses if its origin
            // lies outside.
            return false;
        }
    }
    hit = ray.origin + ray.direction * (tmin > 0.0f ? tmin : tmax);
    return true;
}

bool OBBf::IntersectsSphere(const Spheref& sphere) const
{
    return OBBIntersectsSphere(*this, sphere);
}
}  // namespace Math
