/*
 * Reads a range and pushes it into the melee extensions of the target's entities when the action
 * runs. A running action comes back only if at least one entity took the range, and stopping that
 * action clears the override again.
 */
#include "game/gamemod/simulation/actions/setchargerangeactioninfo.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/setchargerangeaction.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/meleeext.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

bool SetChargeRangeActionInfo::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "range", 0.0f, 1000.0f, 10.0f, range);
    return true;
}

std::unique_ptr<Action> SetChargeRangeActionInfo::Execute(const ConstOwnerPointer& owner,
                                                          const Target& target,
                                                          const ActionExecuteContext&) const
{
    // Tested before any entity is touched, because an override set without a running action would
    // have nothing to clear it.
    if (OwnerAsTarget(owner).GetKind() == Target::TK_None)
    {
        return nullptr;
    }
    bool took = false;
    for (Entity* entity : GetTargetEntities(target))
    {
        auto* melee = IsEntityAliveAndSpawned(entity)
                          ? ExtensionCast<MeleeExt*>(entity->GetController()->QI(EXTID_Melee))
                          : nullptr;
        if (melee != nullptr)
        {
            melee->SetChargeRangeOverride(range);
            took = true;
        }
    }
    // One action covers the whole target: if a single member of a squad of four took the range, it
    // is still returned.
    return took ? std::make_unique<SetChargeRangeAction>(OwnerAsTarget(owner), target) : nullptr;
}
