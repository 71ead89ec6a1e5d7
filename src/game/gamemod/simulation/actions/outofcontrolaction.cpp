/*
 * Switches a target entity's controller into its out-of-control state at once and leaves no
 * running action behind. Execute repeats the target check itself, so it does not depend on the
 * caller having made it.
 */
#include "game/gamemod/simulation/actions/outofcontrolaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/stateids.h"

bool OutOfControlAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    if (entity == nullptr || IsEntityInvincibleToTeamWeapons(entity))
    {
        return false;
    }
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    const HealthExtInfo* health = blueprint != nullptr ? QueryHealthExtInfo(*blueprint) : nullptr;
    // An entity without a blueprint or health data is accepted; only health data with
    // unconsciousEnabled set turns it down.
    return health == nullptr || !health->unconsciousEnabled;
}

std::unique_ptr<Action> OutOfControlAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& target,
                                                    const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    // CheckTarget has already shown that the entity is not null, but the controller and its state
    // still need their own tests.
    EntityController* controller = target.GetEntity()->GetController();
    BaseState* state = controller != nullptr ? controller->QIState(ESID_OutOfControl) : nullptr;
    if (state != nullptr && !state->IsActive())
    {
        controller->GetStateProcessor().ChangeStateNow(state, nullptr);
    }
    // Null is the result on success too, so it does not tell a caller whether the state changed.
    return nullptr;
}
