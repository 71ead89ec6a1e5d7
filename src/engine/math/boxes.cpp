/*
 * Converts boxes between centre-and-extents form, corner lists and minimum/maximum bounds.
 * PointListBounds is the shared step: oriented boxes are first expanded to eight corners each,
 * then reduced to bounds. Some functions take the maximum before the minimum; both have the same
 * type, so the compiler does not notice swapped arguments.
 */
#include "engine/math/boxes.h"

#include "engine/math/transform.h"

namespace Math
{
namespace
{
void Widen(Vector3f& minimum, Vector3f& maximum, const Vector3f& p)
{
    minimum = {p.x < minimum.x ? p.x : minimum.x, p.y < minimum.y ? p.y : minimum.y,
               p.z < minimum.z ? p.z : minimum.z};
    maximum = {p.x > maximum.x ? p.x : maximum.x, p.y > maximum.y ? p.y : maximum.y,
               p.z > maximum.z ? p.z : maximum.z};
}
}  // namespace

void ComputeOBBBounds(const OBBf& box, Vector3f& minimum, Vector3f& maximum)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    PointListBounds(corners, 8, minimum, maximum);
}

bool PointListBounds(const Vector3f* points, size_t count, Vector3f& minimum, Vector3f& maximum)
{
    if (count == 0)
    {
        return false;
    }
    // Starting from a real point rather than zero keeps the origin out: x values 2 and 5 give 2 to
    // 5, not 0 to 5.
    minimum = points[0];
    maximum = points[0];
    for (size_t i = 1; i < count; ++i)
    {
        Widen(minimum, maximum, points[i]);
    }
    return true;
}

void BoundsOfCornerSets(Vector3f& maximum, Vector3f& minimum, const Vector3f points[16])
{
    PointListBounds(points, 16, minimum, maximum);
}

Rayf TransformRay43(const Rayf& ray, const Matrix43f& transform)
{
    return {TransformPoint43(ray.origin, transform),
            Vector3RotateBy(ray.direction, transform.Get33())};
}

OBBf OBBFromCorners(const Vector3f& maximum, const Vector3f& minimum)
{
    OBBf box;
    // Corners (0, 0, 0) and (4, 2, 2) give the centre (2, 1, 1) and the half sizes 2, 1, 1. The
    // axes are not written here.
    box.centre = (maximum + minimum) * 0.5f;
    const Vector3f half = (maximum - minimum) * 0.5f;
    box.extents[0] = half.x;
    box.extents[1] = half.y;
    box.extents[2] = half.z;
    return box;
}

OBBf OBBUnionBounds(const OBBf& a, const OBBf& b)
{
    Vector3f corners[16];
    a.GetCorners(corners);
    // The second box fills places 8 to 15, behind the first box's eight corners.
    b.GetCorners(corners + 8);
    Vector3f minimum;
    Vector3f maximum;
    PointListBounds(corners, 16, minimum, maximum);
    return OBBFromCorners(maximum, minimum);
}

AABBf MakeBoxFromPoints(const Vector3f& minimum, const Vector3f& maximum)
{
    return {minimum, maximum};
}

void OBB2fCorners(const OBB2f& box, Vector2f corners[4])
{
    // Half-edge vectors; the corners below run round the outline. With world axes and extents 2
    // and 1 about the origin they are (-2, 1), (-2, -1), (2, -1), (2, 1).
    const Vector2f x = box.axes[0] * box.extents[0];
    const Vector2f y = box.axes[1] * box.extents[1];
    corners[0] = box.centre - x + y;
    corners[1] = box.centre - x - y;
    corners[2] = box.centre + x - y;
    corners[3] = box.centre + x + y;
}
}  // namespace Math
