#include "game/gameengine/ui/fxterrainsurface.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/heightfield.h"

namespace
{
constexpr uint32_t kModeWater = 4;
constexpr float kFloorMargin = 5.0f;
// The segment is walked in steps of this many world units, then the crossing is bisected.
constexpr float kMarchStep = 0.5f;
constexpr int32_t kBisections = 16;
constexpr int32_t kMaxSteps = 100000;
}  // namespace

void FXTerrainSurface::Set(const HeightField* terrain, const CollisionSystem* collision)
{
    m_terrain = terrain;
    m_collision = collision;
}

uint32_t FXTerrainSurface::Mode(uint32_t flags)
{
    return ((flags & kFlagTerrainMode) != 0 ? 3u : 0u) |
           ((flags & kFlagWater) != 0 ? kModeWater : 0u);
}

float FXTerrainSurface::Height(float x, float z, uint32_t mode) const
{
    if (m_collision != nullptr)
    {
        return m_collision->QueryTerrainHeight(x, z, mode);
    }
    return m_terrain != nullptr ? m_terrain->GetInterpolatedHeight(x, z) : 0.0f;
}

Math::Vector3f FXTerrainSurface::Normal(float x, float z, uint32_t mode) const
{
    float height = 0.0f;
    Math::Vector3f normal{0.0f, 1.0f, 0.0f};
    if (m_collision != nullptr)
    {
        m_collision->QueryTerrainHeightNormal(x, z, mode, height, normal);
    }
    else if (m_terrain != nullptr)
    {
        m_terrain->GetInterpolatedHeightNormal(x, z, height, normal);
    }
    return normal;
}

bool FXTerrainSurface::IsPointBelow(const Math::Vector3f& point, uint32_t flags) const
{
    if (m_terrain == nullptr && m_collision == nullptr)
    {
        return false;
    }
    return Height(point.x, point.z, Mode(flags)) > point.y;
}

void FXTerrainSurface::GetSurfacePoint(const Math::Vector3f& point, FXContact& contact,
                                       uint32_t flags) const
{
    const float ground = Height(point.x, point.z, 3);
    contact.position = {point.x, ground, point.z};
    if ((flags & kFlagWater) != 0)
    {
        const float water = Height(point.x, point.z, 7);
        if (water > ground)
        {
            contact.position.y = water;
            contact.normal = {0.0f, 1.0f, 0.0f};
            contact.kind = FXContact::Water;
            return;
        }
    }
    contact.normal = Normal(point.x, point.z, 3);
    contact.kind = FXContact::Ground;
}

bool FXTerrainSurface::IntersectSegment(const Math::Segmentf& segment, FXContact& contact,
                                        uint32_t flags) const
{
    const uint32_t mode = Mode(flags);
    if (IsPointBelow(segment.start, flags))
    {
        contact.t = 0.0f;
        contact.position = segment.start;
        contact.normal = Normal(segment.start.x, segment.start.z, mode);
        contact.kind = FXContact::Ground;
        return true;
    }
    const float length = Math::Length(segment.delta);
    if (!(length > 0.0f) || (m_terrain == nullptr && m_collision == nullptr))
    {
        contact.t = 0.0f;
        return false;
    }
    const int32_t steps =
        std::min(kMaxSteps, std::max(1, static_cast<int32_t>(std::ceil(length / kMarchStep))));
    float before = 0.0f;
    for (int32_t step = 1; step <= steps; ++step)
    {
        const float after = static_cast<float>(step) / static_cast<float>(steps);
        if (IsPointBelow(segment.start + segment.delta * after, flags))
        {
            float low = before;
            float high = after;
            for (int32_t i = 0; i < kBisections; ++i)
            {
                const float middle = (low + high) / 2.0f;
                (IsPointBelow(segment.start + segment.delta * middle, flags) ? high : low) = middle;
            }
            contact.t = high;
            contact.position = segment.start + segment.delta * high;
            contact.normal = Normal(contact.position.x, contact.position.z, mode);
            contact.kind = FXContact::Ground;
            return true;
        }
        before = after;
    }
    contact.t = 0.0f;
    return false;
}

bool FXTerrainSurface::IsAboveFloor(const Math::AABBf& box) const
{
    if (m_terrain == nullptr)
    {
        return true;
    }
    float lowest = m_terrain->GetHeightAt(0, 0);
    for (int32_t row = 0; row < m_terrain->GetHeight(); ++row)
    {
        for (int32_t column = 0; column < m_terrain->GetWidth(); ++column)
        {
            lowest = std::min(lowest, m_terrain->GetHeightAt(column, row));
        }
    }
    return !(box.maximum.y < lowest - kFloorMargin);
}
