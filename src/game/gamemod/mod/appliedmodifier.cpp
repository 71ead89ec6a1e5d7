/*
 * Builds the record of one applied modifier with a default validator on the same target, and
 * counts that validator's duration down each time it is asked.
 */
#include "game/gamemod/mod/appliedmodifier.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

ModifierApplier::Validate::Validate(const ConstTarget& target, float value,
                                    const Modifier* modifier, int32_t duration)
    : m_modifier(modifier),
      m_target(target),
      m_entity(target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr),
      m_duration(duration),
      m_value(value)
{
}

bool ModifierApplier::Validate::IsValid()
{
    if (m_duration != 0 && m_duration != -1)
    {
        // Duration 3 answers true, true, then false. The test reads the value before the
        // decrement, so the failing call leaves 0, which means no expiry: act on the first false
        // and don't ask again.
        if (m_duration-- == 1)
        {
            return false;
        }
    }
    return !m_checkTarget || IsConstTargetAlive(m_secondTarget);
}

AppliedModifier::AppliedModifier(const Target& target, const Modifier* modifier, uint32_t handle,
                                 int32_t duration)
    : m_modifier(modifier),
      m_handle(handle),
      m_validator(std::make_unique<ModifierApplier::Validate>(target, 0.0f, modifier, duration)),
      m_target(target),
      m_entity(target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr)
{
}
