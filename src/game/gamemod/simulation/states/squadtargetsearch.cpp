#include "game/gamemod/simulation/states/squadtargetsearch.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/combathelpers.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/modsquadcontroller.h"
#include "game/gamemod/simulation/movementqueries.h"
#include "game/gamemod/simulation/playervisibility.h"

Target FindSquadTarget(const Squad& squad, int32_t mode, const Squad* near)
{
    Target found;
    const auto* controller = dynamic_cast<const ModSquadController*>(squad.GetController());
    const SquadCombatStanceExt* stance = GetSquadCombatStance(&squad);
    if (controller == nullptr || g_World == nullptr || mode == kMelee ||
        (stance != nullptr && stance->IsCeaseFire()))
    {
        return found;
    }
    const Player* owner = g_World->GetPlayerFromID(squad.GetOwnerID());
    Entity* first = nullptr;
    for (uint32_t id : controller->GetCloseEnemies().GetIDs())
    {
        Entity* enemy = g_World->GetEntityFromID(id);
        if (enemy == nullptr || !enemy->IsAliveAndSpawned())
        {
            continue;
        }
        Target candidate;
        candidate.SetEntity(*enemy);
        const Squad* enemySquad = GetEntitySquad(*enemy);
        if (!CanSquadTargetWithAttack(&squad, candidate, true, false, true) ||
            (enemySquad != nullptr &&
             !IsSquadVisibleToPlayer(owner, enemySquad, false, true, false)))
        {
            continue;
        }
        if (mode == kNearSquad && near != nullptr && enemySquad == near)
        {
            first = enemy;
            break;
        }
        if (first == nullptr)
        {
            first = enemy;
            if (mode != kNearSquad || near == nullptr)
            {
                break;
            }
        }
    }
    if (first != nullptr)
    {
        if (const Squad* enemySquad = GetEntitySquad(*first))
        {
            found.SetSquad(*enemySquad);
        }
        else
        {
            found.SetEntity(*first);
        }
    }
    return found;
}
