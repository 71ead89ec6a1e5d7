/*
 * Keeps a copy of one turn plan entry's values and weighs a turn angle against them; the entity is
 * looked up afresh in each query, so the extra conditions of kinds 4 and 6 follow its present
 * state.
 */
#include "game/gamemod/simulation/dynamics/turnspecimp.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/queries/combatrecord.h"

TurnSpecImp::TurnSpecImp(const TurnPlan::Entry& entry, const Entity& entity)
    : m_kind(entry.kind),
      m_value1(entry.value1),
      m_value2(entry.value2),
      m_angleThreshold(entry.angleThreshold),
      m_entity(&entity)
{
}

TurnSpecImp::~TurnSpecImp() = default;

bool TurnSpecImp::ShouldTurn(float angle, bool flag) const
{
    if (m_kind == 4 || m_kind == 6)
    {
        const Entity* entity = m_entity.Get();
        const auto* moving =
            entity != nullptr && entity->GetController() != nullptr
                ? static_cast<const MovingExt*>(entity->GetController()->QI(EXTID_Moving))
                : nullptr;
        // Only a moving extension that exists can refuse; without one the combat test below still
        // runs.
        if (moving != nullptr && !moving->IsReversePermitted())
        {
            return false;
        }
        // Tested before the flag, so recent combat outranks both the flag and the angle threshold.
        if (WasInCombatRecently(kRecentCombatTicks, entity))
        {
            return true;
        }
        if (flag)
        {
            return false;
        }
    }
    return angle <= m_angleThreshold;
}
