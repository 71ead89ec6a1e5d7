/*
 * Moves a frustum's far corners and apex into the world and derives its outward-facing planes from
 * them. Transform must place the points before it calls a builder, because both builders read
 * worldCorners; the orthographic flag chooses between pyramid and box. SetFromApexAndCorners takes
 * world points directly instead. All planes are stored through FrustumPlane::Set, which keeps the
 * corner indices matched to the normal.
 */
#include "engine/math/frustum.h"

#include "engine/math/transform.h"

namespace Math
{
namespace
{
// The four side planes of the pyramid from the apex along the unit edge directions; the factor
// 10 only conditions the cross products.
void BuildSidePlanes(Frustum& f, const Vector3f directions[4])
{
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f a = directions[i] * 10.0f;
        const Vector3f b = directions[(i + 1) % 4] * 10.0f;
        // The corner order makes the normal point outward: edges along (-1, 1, 1) and (1, 1, 1)
        // give a cross product along (0, 2, -2), up and out of the top side.
        const Vector3f normal = Normalized(Cross(a, b));
        f.planes[i].Set(normal, -Dot(normal, f.worldApex));
    }
}

// The plane with the given normal direction through the point, its normal turned so that the
// point `away` lies inside.
void SetPlaneFacingAway(FrustumPlane& plane, Vector3f normal, const Vector3f& through,
                        const Vector3f& away)
{
    normal = Normalized(normal);
    // A positive value means `away` lies on the outer side, so the normal is flipped.
    if (Dot(normal, away - through) > 0.0f)
    {
        normal = -normal;
    }
    plane.Set(normal, -Dot(normal, through));
}
}  // namespace

void FrustumPlane::Set(const Vector3f& planeNormal, float planeD)
{
    normal = planeNormal;
    d = planeD;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A normal along (0, 1, -1) gives maxIndex {0, 1, 0} and minIndex {1, 0, 1}. For a zero
        // component either choice gives the same distance with finite corners.
        const bool positive = Component(normal, axis) > 0.0f;
        maxIndex[axis] = positive ? 1 : 0;
        minIndex[axis] = positive ? 0 : 1;
    }
}

void Frustum::Transform(const Matrix4f& cameraToWorld)
{
    for (int i = 0; i < 4; ++i)
    {
        worldCorners[i] = TransformPoint4(cameraCorners[i], cameraToWorld);
    }
    worldApex = TransformPoint4(cameraApex, cameraToWorld);
    if (orthographic != 0)
    {
        BuildOrthoPlanes();
    }
    else
    {
        BuildPlanes();
    }
}

void Frustum::BuildPlanes()
{
    Vector3f directions[4];
    for (int i = 0; i < 4; ++i)
    {
        directions[i] = Normalized(worldCorners[i] - worldApex);
    }
    BuildSidePlanes(*this, directions);
    const Vector3f* c = worldCorners;
    const Vector3f farNormal = Normalized(Cross(c[3] - c[0], c[1] - c[0]));
    planes[kFar].Set(farNormal, -Dot(farNormal, c[0]));
}

void Frustum::BuildOrthoPlanes()
{
    const Vector3f* c = worldCorners;
    const Vector3f u = Normalized(c[0] - c[1]);
    const Vector3f v = Normalized(c[0] - c[3]);
    // u points left and v up as the camera sees them, so v cross u is the viewing direction, which
    // is also the outward far normal.
    const Vector3f w = Cross(v, u);
    SetPlaneFacingAway(planes[kTop], Cross(u, w), c[0], c[3]);
    SetPlaneFacingAway(planes[kRight], Cross(c[2] - c[1], w), c[1], c[0]);
    const Vector3f top = planes[kTop].normal;
    const Vector3f right = planes[kRight].normal;
    // The positive sign is right for the reversed normal: -Dot(-top, c[3]) equals Dot(top, c[3]).
    planes[kBottom].Set(-top, Dot(top, c[3]));
    planes[kLeft].Set(-right, Dot(right, c[0]));
    const Vector3f farNormal = Normalized(w);
    planes[kFar].Set(farNormal, -Dot(farNormal, c[0]));
}

void Frustum::SetFromApexAndCorners(const Vector3f& apex, const Vector3f corners[4],
                                    float farDistance)
{
    // A later Transform would replace these world points with ones made from the camera-space
    // points.
    orthographic = 0;
    worldApex = apex;
    Vector3f directions[4];
    Vector3f sum;
    for (int i = 0; i < 4; ++i)
    {
        worldCorners[i] = corners[i];
        directions[i] = Normalized(corners[i] - apex);
        sum = sum + directions[i];
    }
    BuildSidePlanes(*this, directions);
    // Unit directions weigh the four edges equally, however far away their corners are. The far
    // plane depends on farDistance alone, so the given corners need not lie on it.
    const Vector3f mean = Normalized(sum);
    planes[kFar].Set(mean, -Dot(mean, apex + mean * farDistance));
}
}  // namespace Math
