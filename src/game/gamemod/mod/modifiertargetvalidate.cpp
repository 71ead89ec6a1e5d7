/*
 * Tells whether an applied modifier may stay in force. The constructor settles what is watched;
 * IsValid then tests that first, the countdown next and the second target last. Since IsValid uses
 * up one unit of a limited duration, it is to be called once per update and not as a harmless
 * query.
 */
#include "game/gamemod/mod/modifiertargetvalidate.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

ModifierTargetValidate::ModifierTargetValidate(const ConstTarget& target, const Modifier* modifier,
                                               int32_t duration)
    : Validate(target, 0.0f, modifier, duration)
{
    if (modifier == nullptr || modifier->GetApplicationType() != Modifier::AT_Squad ||
        target.GetKind() != Target::TK_Entity)
    {
        return;
    }
    // Cleared first, so that an entity without a squad does not stay behind as the target.
    m_target.Reset();
    if (const Squad* squad = GetEntitySquad(*target.GetEntity()))
    {
        m_target.SetSquad(*squad);
    }
}

void ModifierTargetValidate::SetSecondTarget(const ConstTarget& target)
{
    m_secondTarget = target;
    m_checkTarget = true;
}

bool ModifierTargetValidate::IsValid()
{
    if (const Entity* entity = m_entity.Get())
    {
        if (!entity->HasEntityFlag(Entity::EF_Alive))
        {
            return false;
        }
    }
    else
    {
        switch (m_target.GetKind())
        {
            case Target::TK_Entity:
                return false;
            case Target::TK_Squad:
                if (!IsAnySquadMemberAlive(m_target.GetSquad()))
                {
                    return false;
                }
                break;
            default:
                if (!IsConstTargetAlive(m_target))
                {
                    return false;
                }
                break;
        }
    }
    // The count is compared before it is lowered: 3 passes at 3 and at 2 and fails at 1. That
    // failure has to be final for the caller, since it leaves 0, which means no limit.
    if (m_duration != 0 && m_duration != -1 && m_duration-- == 1)
    {
        return false;
    }
    return !m_checkTarget || IsConstTargetAlive(m_secondTarget);
}

std::unique_ptr<ModifierApplier::Validate> CreateModifierTargetValidate(
    const AppliedModifier& record, int32_t duration)
{
    return std::make_unique<ModifierTargetValidate>(record.GetTarget(), record.GetModifier(),
                                                    duration);
}
