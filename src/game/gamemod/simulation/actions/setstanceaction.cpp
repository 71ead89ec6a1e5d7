/*
 * Load turns the flag into a stance value once, and Execute hands that value to the combat stance
 * extension of the target's squad. The change is made at once and nothing is left running, so
 * Execute returns null on success as well.
 */
#include "game/gamemod/simulation/actions/setstanceaction.h"

#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/tauntactionstate.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"

bool SetStanceAction::Load(AttributesInterface& attributes)
{
    bool ranged = true;
    prop::GetBoolWithDefault(attributes, "ranged_stance", true, ranged);
    stance = ranged ? SquadCombatStanceExt::RS_Range : SquadCombatStanceExt::RS_Melee;
    return true;
}

bool SetStanceAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return target.GetKind() == Target::TK_Entity || target.GetKind() == Target::TK_Squad;
}

std::unique_ptr<Action> SetStanceAction::Execute(const ConstOwnerPointer& owner,
                                                 const Target& target,
                                                 const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    // A target whose squad yields no stance extension is passed over without a report.
    if (SquadCombatStanceExt* ext = GetSquadCombatStance(TauntActionState::TargetSquad(target)))
    {
        ext->SetRangeStance(stance);
    }
    return nullptr;
}
