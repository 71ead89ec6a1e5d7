/*
 * Turns the jump pass type of the target's moving extensions on in Execute and off again in Stop,
 * both through one static helper. The action does not record which entities were switched: Stop
 * resolves the target again and works on the entities it finds then.
 */
#include "game/gamemod/simulation/actions/enableobstaclejumpingactioninfo.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"

void EnableObstacleJumpingActionInfo::SetObstacleJumping(const Target& target, bool enabled)
{
    for (Entity* entity : GetTargetEntities(target))
    {
        const EntityController* controller = entity->GetController();
        // An entity without a controller, or whose controller has no moving extension, is passed
        // over, and the rest of the squad is still switched.
        if (auto* moving = controller != nullptr
                               ? ExtensionCast<MovingExt*>(controller->QI(EXTID_Moving))
                               : nullptr)
        {
            moving->SetJumpPassType(enabled);
        }
    }
}

std::unique_ptr<Action> EnableObstacleJumpingActionInfo::Execute(const ConstOwnerPointer& owner,
                                                                 const Target& target,
                                                                 const ActionExecuteContext&) const
{
    SetObstacleJumping(target, true);
    return std::make_unique<EnableObstacleJumpingAction>(OwnerAsTarget(owner), target);
}

void EnableObstacleJumpingAction::Stop()
{
    if (GetTarget().IsSet())
    {
        EnableObstacleJumpingActionInfo::SetObstacleJumping(GetTarget(), false);
    }
}
