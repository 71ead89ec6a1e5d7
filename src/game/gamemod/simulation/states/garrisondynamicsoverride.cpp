/*
 * Moves an entity along a two-leg path, to the start point and then to the end point, by setting
 * its position directly. Start or Reverse lays down the path and its tick window; ApplyToEntity
 * then takes one step at a time through MoveCloser. The end tick stops the movement but does not
 * finish the override, which IsFinished judges from the entity's condition and from whether the
 * override is still installed.
 */
#include "game/gamemod/simulation/states/garrisondynamicsoverride.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

namespace
{
float SquaredDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}
}  // namespace

void GarrisonDynamicsOverride::Start(const Math::Vector3f& start, const Math::Vector3f& end,
                                     int32_t durationTicks, float speedPerTick, bool teleport)
{
    m_start = start;
    m_end = end;
    m_startTick = Now();
    m_endTick = m_startTick + std::max(durationTicks, 0);
    m_speedPerTick = speedPerTick;
    m_reachedStart = teleport;
    if (teleport && GetEntity() != nullptr)
    {
        GetEntity()->SetPosition(start);
    }
}

void GarrisonDynamicsOverride::Reverse()
{
    // A walk from tick 100 to 130 reversed at tick 110 gives walked = 11 and a new end tick of
    // 121; reversed at 200, the min caps it at 31. The old start must go into m_end before m_start
    // is overwritten with the current position.
    const int32_t now = Now();
    const int32_t walked = std::min(now, m_endTick) - m_startTick + 1;
    m_end = m_start;
    m_start = GetEntity() != nullptr ? GetEntity()->GetPosition() : m_start;
    m_startTick = now;
    m_endTick = now + walked;
    m_reachedStart = true;
    if (GetEntity() != nullptr)
    {
        GetEntity()->SetPosition(m_start);
    }
}

float GarrisonDynamicsOverride::SpeedFor(const Entity& entity)
{
    return std::max(0.1f * GetEntityMaxSpeed(entity), kMinSpeedPerTick);
}

// Dereferences the entity unchecked, so callers must have ruled out null.
void GarrisonDynamicsOverride::MoveCloser(const Math::Vector3f& point) const
{
    Entity& entity = *GetEntity();
    const Math::Vector3f at = entity.GetPosition();
    const float distance = std::sqrt(SquaredDistance(at, point));
    // Snapping within one step prevents overshoot, and the second test keeps a zero distance out
    // of the division below. With speed 0.5 and distance 2, f is 0.25.
    if (distance <= m_speedPerTick || !(distance > 0.0f))
    {
        entity.SetPosition(point);
        return;
    }
    const float f = m_speedPerTick / distance;
    entity.SetPosition(
        {at.x + (point.x - at.x) * f, at.y + (point.y - at.y) * f, at.z + (point.z - at.z) * f});
}

void GarrisonDynamicsOverride::ApplyToEntity()
{
    if (GetEntity() == nullptr || Now() >= m_endTick)
    {
        return;
    }
    if (!m_reachedStart)
    {
        MoveCloser(m_start);
        // The position is read back after the step; within about 0.7 units counts as reached, and
        // the walk to the end then begins in this same tick.
        if (SquaredDistance(GetEntity()->GetPosition(), m_start) >= kReachedSquared)
        {
            return;
        }
        m_reachedStart = true;
    }
    MoveCloser(m_end);
}

bool GarrisonDynamicsOverride::IsFinished() const
{
    const Entity* entity = GetEntity();
    if (entity == nullptr)
    {
        return true;
    }
    if (const HealthRecord* health = HealthRecord::Of(*entity);
        health != nullptr && health->IsUnconscious())
    {
        return true;
    }
    return !(entity->HasEntityFlag(Entity::EF_Alive) && IsInstalled());
}

void GarrisonDynamicsOverride::GetSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "GarrisonDynamicsOverride");
    DynamicsOverride::GetSyncToken(block);
    token.Vector("m_vStartPosition", m_start);
    token.Vector("m_vEndPosition", m_end);
    token.Value("m_speedPerTick", m_speedPerTick);
    token.Value("m_startTick", m_startTick);
    token.Value("m_endTick", m_endTick);
}
