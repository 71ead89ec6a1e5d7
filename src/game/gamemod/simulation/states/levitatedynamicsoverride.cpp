/*
 * Raises an entity straight up as a function of the current tick. Setup captures the position to
 * rise from, Advance works out the height for the tick, and ApplyToEntity writes it to the entity,
 * so Advance has to run first for the entity to move.
 */
#include "game/gamemod/simulation/states/levitatedynamicsoverride.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"

namespace
{
constexpr float kLoftHeight = 2.45f;
}  // namespace

void LevitateDynamicsOverride::Setup(int32_t startTick, int32_t endTick, float loft)
{
    // Read once here: a later move of the entity does not change the path, and ApplyToEntity
    // overwrites it.
    m_start = GetEntity() != nullptr ? GetEntity()->GetPosition() : Math::Vector3f{};
    m_current = m_start;
    m_startTick = startTick;
    m_endTick = endTick;
    m_loft = HoldLoft(loft, "LevitateDynamicsOverride");
}

void LevitateDynamicsOverride::Start(int32_t durationTicks, float loft)
{
    const int32_t now = Now();
    Setup(now, now + std::max(durationTicks, 0), loft);
}

bool LevitateDynamicsOverride::IsFinished() const
{
    return Now() >= m_endTick;
}

void LevitateDynamicsOverride::Advance()
{
    const float t = TimeFraction(Now(), m_startTick, m_endTick);
    // Loft 2 at half time gives 2 x 2.45 x 0.5 = 2.45 above the start.
    m_current = {m_start.x, m_start.y + m_loft * kLoftHeight * t, m_start.z};
}

void LevitateDynamicsOverride::ApplyToEntity()
{
    if (Entity* entity = GetEntity())
    {
        entity->SetPosition(m_current);
    }
}

void LevitateDynamicsOverride::GetSyncToken(CRCBlock& block) const
{
    OverrideSyncToken token(block, "LevitateDynamicsOverride");
    DynamicsOverride::GetSyncToken(block);
    token.Vector("m_vStartPosition", m_start);
    token.Vector("m_vCurrentPosition", m_current);
    token.Value("m_startTick", m_startTick);
    token.Value("m_endTick", m_endTick);
    token.Value("m_loft", m_loft);
}
