/*
 * Takes a dying entity out of the fight first and looks up its death record second, so a kill id
 * without a record still leaves the entity disarmed. The record's actions then run with the dying
 * entity as their target.
 */
#include "game/gamemod/simulation/combat/extremedeath.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"

namespace
{
constexpr uint32_t kFirstRun = 3;
}  // namespace

void RunExtremeDeath(Entity& dying, int32_t killID, const ExtremeDeathExtInfo& info,
                     const Entity* killer)
{
    if (EntityController* controller = dying.GetController(); controller != nullptr)
    {
        if (dying.IsAliveAndSpawned())
        {
            controller->DisableExtensionExecute(EXTID_Combat);
        }
        // Unlike the extension above, the weapons go off even when the entity is no longer alive
        // and spawned.
        if (CombatExt* combat = CombatExt::Of(dying); combat != nullptr)
        {
            combat->SetWeaponsDisabled(true);
        }
    }
    // The sign is tested before the cast, because -1 as a size_t would be a huge index. With four
    // records, ids 0 to 3 pass and 4 returns.
    if (killID < 0 || static_cast<size_t>(killID) >= info.tableOfDeath.size())
    {
        return;
    }
    const ActionList& actions = info.tableOfDeath[static_cast<size_t>(killID)].actionsToRun;
    Target target;
    target.SetEntity(dying);
    if (killer != nullptr)
    {
        ExecuteActionList(ActionExecuteContext(), actions, ConstOwnerPointer(killer), target,
                          kFirstRun);
    }
    else
    {
        ExecuteActionListOnTarget(actions, target);
    }
}
