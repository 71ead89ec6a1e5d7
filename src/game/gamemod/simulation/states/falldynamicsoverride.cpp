/*
 * Computes a straight vertical drop in fixed ticks of 0.1 s. Start fixes the end point and the
 * duration, Advance moves the stored position one tick further, and ApplyToEntity writes that
 * position to the entity, so advancing alone moves nothing in the world. GetCourse and
 * ResumeCourse carry the whole state across a save.
 */
#include "game/gamemod/simulation/states/falldynamicsoverride.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

namespace
{
constexpr float kTickSeconds = 0.1f;
}  // namespace

void FallDynamicsOverride::Start(const Math::Vector3f& position)
{
    m_start = position;
    m_current = position;
    const float ground = g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(
                                                  position.x, position.z, 3)
                                            : position.y;
    // Terrain above the start is cut to the start height, which keeps the square root below from
    // getting a negative value. The drop is then 0 ticks long and finished at once.
    m_end = {position.x, std::min(ground, position.y), position.z};
    m_gravity = BlueprintAccess::Instance().GetTuningValue("world", "knockback_gravity", 9.8f);
    // Written as a negation so that NaN is replaced as well as zero and negative values.
    if (!(m_gravity > 0.0f))
    {
        m_gravity = 9.8f;
    }
    // The ticks the drop takes: g (n t)^2 / 2 >= height.
    const float seconds = Numbrel::Sqrt(2.0f * (position.y - m_end.y) / m_gravity);
    // A drop of 10 at gravity 9.8 takes about 1.43 s, rounded up to 15 ticks.
    m_duration = static_cast<int32_t>(Numbrel::Ceil(seconds / kTickSeconds));
    m_elapsed = 0;
}

bool FallDynamicsOverride::Course::IsPossible() const
{
    return elapsed >= 0 && elapsed <= duration && gravity > 0.0f;
}

FallDynamicsOverride::Course FallDynamicsOverride::GetCourse() const
{
    return Course{m_start, m_end, m_current, m_elapsed, m_duration, m_gravity};
}

void FallDynamicsOverride::ResumeCourse(const Course& course)
{
    m_start = course.start;
    m_end = course.end;
    m_current = course.current;
    m_elapsed = course.elapsed;
    m_duration = course.duration;
    m_gravity = course.gravity;
}

bool FallDynamicsOverride::IsFinished() const
{
    return m_elapsed >= m_duration || !IsInstalled();
}

void FallDynamicsOverride::Advance()
{
    if (m_elapsed >= m_duration)
    {
        return;
    }
    ++m_elapsed;
    const float time = static_cast<float>(m_elapsed) * kTickSeconds;
    // Height is worked out from the start each tick, so rounding does not accumulate. The last
    // tick usually overshoots: after 1.5 s the fall above would be 11.025, and the maximum holds
    // it at the end height.
    m_current.y = std::max(m_end.y, m_start.y - m_gravity * time * time / 2.0f);
}

void FallDynamicsOverride::ApplyToEntity()
{
    if (Entity* entity = GetEntity())
    {
        entity->SetPosition(m_current);
    }
}

void FallDynamicsOverride::GetSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "FallDynamicsOverride");
    DynamicsOverride::GetSyncToken(block);
    token.Vector("m_vStart", m_start);
    token.Vector("m_vEnd", m_end);
    token.Vector("m_vCurrent", m_current);
    token.Value("m_iElapse", m_elapsed);
    token.Value("m_iDuration", m_duration);
}
