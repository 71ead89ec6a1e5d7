/*
 * Clips a ray's line to a ground rectangle, one slab per axis, and passes triangle tests on to
 * RayIntersectsTriangle with the arguments regrouped.
 */
#include "engine/math/rayclip.h"

#include "engine/math/intersection3.h"
#include "engine/math/scalar.h"

namespace Math
{
namespace
{
// Narrows [enter, exit] to the parameters where the line lies in one slab; false when it
// never does.
bool ClipSlab(float offset, float direction, float half, float& enter, float& exit)
{
    // A line parallel to the slab lies wholly inside or outside it, so the range stays as it is.
    if (direction == 0.0f)
    {
        return FabsF(offset) <= half;
    }
    float near = (-half - offset) / direction;
    float far = (half - offset) / direction;
    if (near > far)
    {
        const float swap = near;
        near = far;
        far = swap;
    }
    if (near > enter)
    {
        enter = near;
    }
    if (far < exit)
    {
        exit = far;
    }
    return enter <= exit;
}
}  // namespace

bool ClipRayToRect(const Vector2f& start, const Vector2f& direction, const Rect2f& rect,
                   int32_t& count, Vector2f points[2])
{
    count = 0;
    const float centreX = (rect.x0 + rect.x1) * 0.5f;
    const float centreZ = (rect.y0 + rect.y1) * 0.5f;
    const float halfX = (rect.x1 - rect.x0) * 0.5f;
    const float halfZ = (rect.y1 - rect.y0) * 0.5f;
    // The range begins as the whole line, and the second slab narrows what the first one left. For
    // x0 = 0, x1 = 10, start.x = -5 and direction.x = 1, the x slab gives 5 to 15, hence the
    // points x = 0 and x = 10.
    float enter = -kMaxFloat;
    float exit = kMaxFloat;
    if (!ClipSlab(start.x - centreX, direction.x, halfX, enter, exit) ||
        !ClipSlab(start.y - centreZ, direction.y, halfZ, enter, exit))
    {
        return false;
    }
    const auto at = [&](float t) -> Vector2f {
        return {start.x + t * direction.x, start.y + t * direction.y};
    };
    if (enter > 0.0f)
    {
        points[count++] = at(enter);
    }
    // exit may be negative, so a lone point can lie behind the start.
    points[count++] = at(exit);
    return true;
}

Vector3f TriangleUnitNormal(const Vector3f& u, const Vector3f& w)
{
    return Normalized(Cross(u, w));
}

bool IntersectRayTriangle(const Vector3f& p, const Vector3f& u, const Vector3f& w,
                          const Vector3f& origin, const Vector3f& direction, Vector3f& hit)
{
    return RayIntersectsTriangle({origin, direction}, p, u, w, hit);
}
}  // namespace Math
