/*
 * Ends a charge range override by writing the no-override value to the melee extensions of the
 * target's entities.
 */
#include "game/gamemod/simulation/actions/setchargerangeaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/meleeext.h"

void SetChargeRangeAction::Stop()
{
    // The target is resolved again, so squad members are those found now.
    for (Entity* entity : GetTargetEntities(GetTarget()))
    {
        if (auto* melee = ExtensionCast<MeleeExt*>(entity->GetController()->QI(EXTID_Melee)))
        {
            melee->SetChargeRangeOverride(MeleeExt::kNoRangeOverride);
        }
    }
}
