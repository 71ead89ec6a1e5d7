/*
 * Writes the retreat permission of a squad's combat behaviour and returns a state whose destructor
 * has it refreshed. The target check, the change and the restoration all go through BehaviourOf,
 * so they agree on which squad a target means.
 */
#include "game/gamemod/simulation/actions/setretreatdisabledaction.h"

#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"

namespace
{
// An entity target is converted to its squad; kinds other than entity and squad give null before
// any conversion.
SquadCombatBehaviourExt* BehaviourOf(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    if (kind != Target::TK_Entity && kind != Target::TK_Squad)
    {
        return nullptr;
    }
    return GetSquadCombatBehaviourExt(ConvertTarget(TKD_Squad, target).GetSquad());
}
}  // namespace

bool SetRetreatDisabledAction::Load(AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "enabled", false, enabled);
    return true;
}

bool SetRetreatDisabledAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return BehaviourOf(target) != nullptr;
}

std::unique_ptr<Action> SetRetreatDisabledAction::Execute(const ConstOwnerPointer& owner,
                                                          const Target& target,
                                                          const ActionExecuteContext&) const
{
    SquadCombatBehaviourExt* behaviour = BehaviourOf(target);
    // Both tests come before the change, so a refused call leaves the permission alone and no
    // state is needed to restore it.
    if (!IsOwnerValid(owner) || behaviour == nullptr)
    {
        return nullptr;
    }
    // The flag is inverted: enabled true passes false, and the default of false allows retreat
    // outright.
    behaviour->SetCanRetreat(!enabled);
    return std::make_unique<SetRetreatDisabledActionState>(OwnerAsTarget(owner), target);
}

SetRetreatDisabledActionState::~SetRetreatDisabledActionState()
{
    // The squad that was changed, which need not be the owner's.
    if (SquadCombatBehaviourExt* behaviour = BehaviourOf(GetTarget()))
    {
        // The state holds no earlier value; the extension works out the permission itself.
        behaviour->RefreshCanRetreat();
    }
}
