/*
 * Reads one number and, when it is exactly 0, clears the posture suggestion of the whole squad
 * behind the target; Execute does its work at once and returns no running state.
 */
#include "game/gamemod/simulation/actions/suppressionaction.h"

#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"

bool SuppressionAction::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "suppression", 0.0f, 1.0f, 0.0f, suppression);
    return true;
}

bool SuppressionAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    const Target::Kind kind = target.GetKind();
    return kind == Target::TK_Entity || kind == Target::TK_Squad;
}

std::unique_ptr<Action> SuppressionAction::Execute(const ConstOwnerPointer& owner,
                                                   const Target& target,
                                                   const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    // An entity target is turned into its squad here, so one targeted member affects all the
    // members.
    const Squad* squad = ConvertTarget(TKD_Squad, target).GetSquad();
    // The comparison is exact: 0.01 already does nothing, while an omitted attribute loads as 0
    // and clears.
    if (squad == nullptr || GetSquadCombatBehaviourExt(squad) == nullptr || suppression != 0.0f)
    {
        return nullptr;
    }
    ClearGroupPostureSuggestion(GetSquadMembers(squad, false));
    return nullptr;
}
