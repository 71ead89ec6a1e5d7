/*
 * Answers the height, contact and segment queries of effect particles by passing them to a height
 * mirror that it does not own. The water bit of the flags chooses between the mirror's ground
 * queries and those that include water. IntersectSegment builds on the point queries for a start
 * below the surface and casts a ray otherwise.
 */
#include "game/gameengine/ui/fxterrainsurface.h"

#include "game/dirt/heightmirror.h"

float FXTerrainSurface::SurfaceHeight(float x, float z, uint32_t flags, Math::Vector3f& normal,
                                      FXContact::Kind& kind) const
{
    kind = FXContact::Ground;
    if (m_mirror == nullptr)
    {
        normal = {0.0f, 1.0f, 0.0f};
        return 0.0f;
    }
    if ((flags & kFlagWater) == 0)
    {
        return m_mirror->GetHeightAndNormal(x, z, normal);
    }
    int32_t surface = FXContact::Ground;
    const float height = m_mirror->GetSurfaceHeight(x, z, normal, &surface);
    // Whatever is not water counts as ground, so callers see just these two kinds.
    kind = surface == FXContact::Water ? FXContact::Water : FXContact::Ground;
    return height;
}

bool FXTerrainSurface::IsPointBelow(const Math::Vector3f& point, uint32_t flags) const
{
    if (m_mirror == nullptr)
    {
        return false;
    }
    const float height = (flags & kFlagWater) != 0
                             ? m_mirror->GetSurfaceHeight(point.x, point.z, nullptr)
                             : m_mirror->GetHeight(point.x, point.z);
    // Strict: a point exactly on the surface is not below it.
    return height > point.y;
}

void FXTerrainSurface::GetSurfacePoint(const Math::Vector3f& point, FXContact& contact,
                                       uint32_t flags) const
{
    // SurfaceHeight fills the contact's normal and kind through its references while its result
    // becomes the y; t is left untouched.
    contact.position = {
        point.x, SurfaceHeight(point.x, point.z, flags, contact.normal, contact.kind), point.z};
}

bool FXTerrainSurface::IntersectSegment(const Math::Segmentf& segment, FXContact& contact,
                                        uint32_t flags) const
{
    contact.t = 0.0f;
    if (m_mirror == nullptr)
    {
        return false;
    }
    // Tested before the ray, so that a buried start, even of a zero-length segment, is a contact
    // with t still 0.
    if (IsPointBelow(segment.start, flags))
    {
        contact.position = segment.start;
        SurfaceHeight(segment.start.x, segment.start.z, flags, contact.normal, contact.kind);
        return true;
    }
    const float lengthSquared = Math::Dot(segment.delta, segment.delta);
    if (!(lengthSquared > 0.0f))
    {
        return false;
    }
    Math::Vector3f hit;
    Math::Vector3f normal;
    int32_t surface = FXContact::None;
    if (!m_mirror->IntersectRay(segment.start, segment.delta, hit, normal, &surface,
                                (flags & kFlagWater) != 0, lengthSquared))
    {
        return false;
    }
    const Math::Vector3f along = hit - segment.start;
    // The fraction of the segment covered: a hit 3 units along a delta of length 12 gives 0.25.
    // The test above keeps the divisor from being zero.
    contact.t = Math::Length(along) / Math::Length(segment.delta);
    contact.position = hit;
    contact.normal = normal;
    contact.kind = surface == FXContact::Water ? FXContact::Water : FXContact::Ground;
    return true;
}

bool FXTerrainSurface::IsAboveFloor(const Math::AABBf& box) const
{
    // With the lowest ground at 10 the limit is 5: a box top at 5 still passes, one at 4.9 does
    // not.
    return m_mirror == nullptr ||
           !(box.maximum.y < m_mirror->GetLowestGroundHeight() - kFloorMargin);
}
