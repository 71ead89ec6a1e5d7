/*
 * Computes a thrown entity's flight as a closed formula of the tick, so no position depends on the
 * one before it. Setup fixes the end points, ticks and curve constants; Advance then samples
 * PositionAt for the current and a later tick, and ApplyToEntity writes the current sample to the
 * entity. MoveBy can displace the whole flight midway, after which Advance goes on from the
 * shifted end points.
 */
#include "game/gamemod/simulation/states/knockbackdynamicsoverride.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/states/dynamicsoverridelistener.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

namespace
{
constexpr float kLoftHeight = 2.45f;
constexpr int32_t kLookAheadTicks = 2;
}  // namespace

void KnockbackDynamicsOverride::Setup(const Math::Vector3f& start, const Math::Vector3f& end,
                                      int32_t startTick, int32_t endTick, float loft)
{
    m_start = start;
    m_end = end;
    m_startTick = startTick;
    m_endTick = endTick;
    m_loft = HoldLoft(loft, "KnockbackDynamicsOverride");
    m_peak = m_loft * kLoftHeight + std::max(start.y, end.y);
    // Both radicands are 0 or more for any loft of 0 or more; held there all the same.
    m_shift = Numbrel::Sqrt(std::max(m_peak - start.y, 0.0f));
    // With start and end at height 0 and loft 1, the peak is 2.45, the shift 1.565 and the scale
    // 3.13, so the top comes at t = shift / scale = 0.5. Equal heights with loft 0 give a scale of
    // 0 and a level path.
    m_scale = Numbrel::Sqrt(std::max(m_peak - end.y, 0.0f)) + m_shift;
    m_current = start;
    m_next = start;
}

Math::Vector3f KnockbackDynamicsOverride::PositionAt(float t) const
{
    // The arc runs from -shift at t = 0 to sqrt(peak - end height) at t = 1, so subtracting its
    // square gives the start and end heights.
    const float arc = m_scale * t - m_shift;
    return {m_start.x + (m_end.x - m_start.x) * t, m_peak - arc * arc,
            m_start.z + (m_end.z - m_start.z) * t};
}

bool KnockbackDynamicsOverride::IsFinished() const
{
    return Now() >= m_endTick;
}

void KnockbackDynamicsOverride::Advance()
{
    const int32_t now = Now();
    m_current = PositionAt(TimeFraction(now, m_startTick, m_endTick));
    // Two ticks ahead while the flight goes on past the next tick; the current tick after.
    const int32_t ahead = now + 1 < m_endTick ? now + kLookAheadTicks : now;
    // For an end tick of 20, tick 18 samples tick 20 and tick 19 samples itself, so looking ahead
    // never passes the end.
    m_next = PositionAt(TimeFraction(ahead, m_startTick, m_endTick));
}

bool KnockbackDynamicsOverride::MoveBy(const Math::Vector3f& position)
{
    // The ground shift only: the height curve stays.
    const Math::Vector3f offset{position.x - m_current.x, 0.0f, position.z - m_current.z};
    // Start and end must shift too, or the next Advance would put the entity back on the old path.
    // A push from x 4 to x 6 adds 2 to all four points.
    for (Math::Vector3f* point : {&m_start, &m_end, &m_current, &m_next})
    {
        *point = {point->x + offset.x, point->y, point->z + offset.z};
    }
    if (m_listener != nullptr)
    {
        m_listener->OnOverrideDisplaced(*this, position, offset);
    }
    ApplyToEntity();
    return true;
}

void KnockbackDynamicsOverride::Start(const Math::Vector3f& start, const Math::Vector3f& end,
                                      int32_t durationTicks, float loft)
{
    const int32_t now = Now();
    Setup(start, end, now, now + std::max(durationTicks, 0), loft);
}

float KnockbackDynamicsOverride::GetProgress() const
{
    return TimeFraction(Now(), m_startTick, m_endTick);
}

void KnockbackDynamicsOverride::ApplyToEntity()
{
    if (Entity* entity = GetEntity())
    {
        entity->SetPosition(m_current);
    }
}

void KnockbackDynamicsOverride::GetSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "KnockbackDynamicsOverride");
    DynamicsOverride::GetSyncToken(block);
    token.Vector("m_vStartPosition", m_start);
    token.Vector("m_vEndPosition", m_end);
    token.Vector("m_vCurrentPosition", m_current);
    token.Vector("m_vNextPosition", m_next);
    token.Value("m_startTick", m_startTick);
    token.Value("m_endTick", m_endTick);
    token.Value("m_loft", m_loft);
    token.Value("m_parabolaShiftParam", m_shift);
    token.Value("m_parabolaScaleParam", m_scale);
    token.Value("m_parabolaPeak", m_peak);
}
