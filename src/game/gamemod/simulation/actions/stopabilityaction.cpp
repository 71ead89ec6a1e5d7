/*
 * Stops one ability on the action's target. Load resolves the blueprint, PostLoadValidate clears
 * it when it has no ability bag, and Execute looks the ability up in the target's container. A
 * null abilityToStop means there is nothing to do, and Execute then returns at once.
 */
#include "game/gamemod/simulation/actions/stopabilityaction.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
}  // namespace

bool StopAbilityAction::Load(AttributesInterface& attributes)
{
    abilityToStop = prop::GetPropertyBagGroup(attributes, "ability_to_stop", BGT_Ability);
    return true;
}

bool StopAbilityAction::PostLoadValidate(const PropertyBagGroup& group)
{
    if (abilityToStop != nullptr && RequireAbilityBag(*abilityToStop) == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(),
                              "ability_to_stop in stop_ability_action is invalid.");
        // Clearing the pointer makes Execute do nothing for this action, while the group itself
        // still passes validation.
        abilityToStop = nullptr;
    }
    return true;
}

std::unique_ptr<Action> StopAbilityAction::Execute(const ConstOwnerPointer&, const Target& target,
                                                   const ActionExecuteContext&) const
{
    if (abilityToStop == nullptr)
    {
        return nullptr;
    }
    // The target, not the owner, decides whose ability is stopped. Without a container, or when
    // the container does not hold the ability, nothing happens.
    AbilityContainer* container = GetOwnerAbilityContainer(*abilityToStop, TargetAsOwner(target));
    if (Ability* ability = container != nullptr ? container->FindAbility(abilityToStop) : nullptr)
    {
        ability->Stop(true, false);
    }
    return nullptr;
}
