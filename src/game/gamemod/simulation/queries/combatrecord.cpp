/*
 * Finds the combat record behind a squad's or an entity's controller and answers questions about
 * recent fighting and weapon set-up. The base class supplies neutral answers, so an extension
 * overrides only what it tracks. The free functions treat a missing record as no fighting and no
 * set-up needed.
 */
#include "game/gamemod/simulation/queries/combatrecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace
{
// A missing controller and an extension that is not a CombatRecord both end as null, so callers
// need a single test.
const CombatRecord* RecordOf(const ControllerBase* controller, int32_t id)
{
    return controller != nullptr ? ExtensionCast<const CombatRecord*>(controller->QI(id)) : nullptr;
}
}  // namespace

bool CombatRecord::GetLastInCombatTick(uint32_t&) const
{
    return false;
}

bool CombatRecord::IsSuppressed() const
{
    return false;
}

int32_t CombatRecord::GetBeAttackedTick() const
{
    // Tick 0 is a possible tick, so -1 marks the absence of an attack.
    return -1;
}

int32_t CombatRecord::GetDoAttackTick() const
{
    return -1;
}

bool CombatRecord::CanFireWithoutSetup() const
{
    return true;
}

const CombatRecord* CombatRecord::OfSquad(const Squad& squad)
{
    return RecordOf(squad.GetController(), SEXTID_CombatBehaviour);
}

const CombatRecord* CombatRecord::OfEntity(const Entity& entity)
{
    return RecordOf(entity.GetController(), EXTID_Combat);
}

bool WasInCombatRecently(uint32_t ticks, const Entity* entity)
{
    if (entity == nullptr)
    {
        return false;
    }
    const Squad* squad = GetEntitySquad(*entity);
    // The squad's record replaces the entity's: if the squad has none, the entity's own is not
    // tried and the answer is false.
    const CombatRecord* record =
        squad != nullptr ? CombatRecord::OfSquad(*squad) : CombatRecord::OfEntity(*entity);
    uint32_t last = 0;
    if (record == nullptr || !record->GetLastInCombatTick(last))
    {
        return false;
    }
    const uint32_t now = g_World != nullptr ? g_World->GetTick() : 0;
    // The first test keeps the unsigned subtraction from wrapping when `last` lies ahead of `now`.
    // With `ticks` 5 and `now` 100, a last tick of 95 counts, while 94 and 101 do not.
    return now >= last && now - last <= ticks;
}

bool CanEntityFireWithoutSetup(const Entity& entity)
{
    const CombatRecord* record = CombatRecord::OfEntity(entity);
    return record == nullptr || record->CanFireWithoutSetup();
}

bool CanSquadFireWithoutSetup(const Squad* squad)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return false;
    }
    // A squad in a hold always can; that comes with the holds.
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = g_World->GetEntityFromID(id);
        // Ids that no longer resolve to an entity are skipped, so a squad with no resolvable
        // member yields true.
        if (member != nullptr && !CanEntityFireWithoutSetup(*member))
        {
            return false;
        }
    }
    return true;
}
