/*
 * Holds what is needed to reverse a timed resistance: Update reports when the time is up, and Stop
 * does the reversal.
 */
#include "game/gamemod/simulation/actions/damageresistancecommandstate.h"

#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/damageresistanceaction.h"

DamageResistanceCommandState::DamageResistanceCommandState(const Target& owner,
                                                           const Target& target, float amount,
                                                           const PropertyBagGroup* damageType,
                                                           uint32_t endTick)
    : ActionCommand(owner, target), m_amount(amount), m_damageType(damageType), m_endTick(endTick)
{
}

void DamageResistanceCommandState::Stop()
{
    // Adding the negated amount cancels the first addition: 0.25 is followed by -0.25.
    AddDamageResistanceToTarget(m_damageType, GetTarget(), -m_amount);
}

bool DamageResistanceCommandState::Update()
{
    // With an end tick of 1080, tick 1079 still returns true and 1080 returns false; a missing
    // world also ends it.
    return g_World != nullptr && g_World->GetTick() < m_endTick;
}
