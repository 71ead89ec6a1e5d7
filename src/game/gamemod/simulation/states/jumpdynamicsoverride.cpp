/*
 * Computes a jump's flight from a distance-scaled speed and height. Start fixes the duration and
 * peak once, Advance moves the tick count on and works out the current point, and ApplyToEntity
 * copies that point to the entity. Until the first Advance the point is the start itself.
 */
#include "game/gamemod/simulation/states/jumpdynamicsoverride.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

void JumpDynamicsOverride::Start(const Math::Vector3f& start, const Math::Vector3f& end,
                                 const JumpInfo& info, int32_t crushMode)
{
    m_info = info;
    m_crushMode = crushMode;
    m_start = start;
    m_current = start;
    m_end = end;
    m_elapsed = 0;
    const float dx = start.x - end.x;
    const float dz = start.z - end.z;
    const float d = std::sqrt(dz * dz + dx * dx);
    const float full = info.jumpDistanceMax != 0.0f ? info.jumpDistanceMax : kDefaultFullLength;
    // Not clamped, so a jump longer than the full length extrapolates speed and height. For d = 30
    // and full = 50, f is 0.6; speeds 1 to 2 give 1.6 per tick, and 30 / 1.6 + 1 = 19.75 becomes
    // 19 ticks.
    const float f = d / full;
    const float speed = (info.maxForwardSpeed - info.minForwardSpeed) * f + info.minForwardSpeed;
    const float ticks = d / speed + 1.0f;
    // The checks come before the cast because converting a float that is not finite or does not
    // fit an int32_t is undefined.
    m_duration =
        speed > 0.0f && std::isfinite(ticks) && ticks < 2.0e9f ? static_cast<int32_t>(ticks) : 1;
    // With heights 5 to 10, f = 0.6 and a height difference of 4, the peak is 8 + 2 = 10.
    m_peak = (info.jumpHeight - info.jumpMinHeight) * f + info.jumpMinHeight +
             std::fabs(start.y - end.y) * 0.5f;
    m_aggression = info.aggression;
}

float JumpDynamicsOverride::GetProgress() const
{
    // Before Start both counts are 0, so this gives 1 and avoids dividing by zero.
    return m_elapsed < m_duration ? static_cast<float>(m_elapsed) / static_cast<float>(m_duration)
                                  : 1.0f;
}

bool JumpDynamicsOverride::IsFinished() const
{
    return m_elapsed >= m_duration || !IsInstalled();
}

void JumpDynamicsOverride::Advance()
{
    if (m_elapsed > m_duration)
    {
        return;
    }
    ++m_elapsed;
    const float t = GetProgress();
    // Interpolated from the start anew each tick, so neither the clamping nor the lift below
    // accumulates.
    m_current = m_start + (m_end - m_start) * t;
    if (const Entity* entity = GetEntity())
    {
        GroundDynamicsUtils::ClampPositionInsideWorldCells(
            m_current, GroundDynamicsUtils::GetEntityPathSize(entity) / 2);
    }
    const float a = m_aggression;
    // For a = 0.5 and t = 0.5, u is 0.375, s is -0.25 and the lift is 0.9375 of the peak. At t =
    // 1, u is 1 for any aggression, so the lift ends at zero.
    const float u = (a * t + (1.0f - a)) * t;
    const float s = (u - 0.5f) * 2.0f;
    m_current.y += (1.0f - s * s) * m_peak;
}

void JumpDynamicsOverride::ApplyToEntity()
{
    if (Entity* entity = GetEntity())
    {
        entity->SetPosition(m_current);
    }
}

// Static, so it needs no running jump; the crush mode is passed in separately from the jump
// information.
void JumpDynamicsOverride::GetInfoSyncToken(CRCBlock& block, const JumpInfo& info,
                                            int32_t crushMode)
{
    OverrideSyncToken token(block, "JumpDynamicsOverride::JumpInfo");
    token.Value("m_MaxJumpDistance", info.jumpDistanceMax);
    token.Value("m_jumpHeight", info.jumpHeight);
    token.Value("m_minJumpHeight", info.jumpMinHeight);
    token.Value("m_maxForwardSpeed", info.maxForwardSpeed);
    token.Value("m_minForwardSpeed", info.minForwardSpeed);
    token.Value("m_jumpAggression", info.aggression);
    token.Value("m_AnticipationTime", info.anticipationTime);
    token.Value("m_BreakdownTime", info.breakdownTime);
    token.Value("m_numberOfJumpers", info.numberOfJumpers);
    token.Value("m_bTeleport", info.teleport);
    token.Value("m_useSpecialOnCompletionActions", info.useSpecialOnCompletionActions);
    token.Value("m_skipFacing", info.skipFacing);
    token.Value("m_jumpPassType", static_cast<uint32_t>(info.jumpPassTypeID));
    token.Value("m_crushMode", crushMode);
}

void JumpDynamicsOverride::GetSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "JumpDynamicsOverride");
    DynamicsOverride::GetSyncToken(block);
    token.Vector("m_vStart", m_start);
    token.Vector("m_vEnd", m_end);
    token.Vector("m_vCurrent", m_current);
    token.Value("m_iElapse", m_elapsed);
    token.Value("m_iDuration", m_duration);
    token.Value("m_fPeak", m_peak);
    token.Value("m_fJumpAggression", m_aggression);
    GetInfoSyncToken(block, m_info, m_crushMode);
}
