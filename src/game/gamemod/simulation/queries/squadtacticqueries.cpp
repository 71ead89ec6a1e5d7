/*
 * Tells whether a squad's move has stalled and whether it has any member able to attack. Each
 * squad question walks the members through AnySquadMember and stops at the first that passes the
 * entity test.
 */
#include "game/gamemod/simulation/queries/squadtacticqueries.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
bool IsEntityStalledInMove(const Entity* entity)
{
    const EntityController* controller = entity->GetController();
    if (controller == nullptr || controller->IsStateActive(kEntityStateMove) == nullptr)
    {
        return false;
    }
    const EntityDynamics* dynamics = controller->GetDynamics();
    // An entity without dynamics is not counted as stalled.
    return dynamics != nullptr && !dynamics->IsMoving();
}
}  // namespace

bool IsSquadStuckInMovement(const Squad* squad)
{
    // The living, spawned member and the stalled one need not be the same, because the second walk
    // also includes members that are not spawned.
    return IsAnySquadMemberAliveAndSpawned(squad) &&
           AnySquadMember(squad, false,
                          [](const Entity* member) { return IsEntityStalledInMove(member); });
}

bool CanEntityAttackAtAll(const Entity* entity)
{
    // The first test also rejects null, so the later ones only see a real entity.
    return IsEntityAliveAndSpawned(entity) && !IsEntityUnconscious(entity) &&
           (EntityHasRangedWeapon(entity) || EntityHasMeleeWeapon(entity));
}

bool SquadCanAttackAtAll(const Squad* squad)
{
    return AnySquadMember(squad, true,
                          [](const Entity* member) { return CanEntityAttackAtAll(member); });
}
