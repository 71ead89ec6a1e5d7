#include "game/gamemod/simulation/actions/tauntactioninfo.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/actions/tauntactionstate.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/stateids.h"

bool TauntActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    const Squad* squad = TauntActionState::TargetSquad(target);
    return squad == nullptr || CanSquadAttackTarget(OwnerAsTarget(owner), squad, true, false);
}

std::unique_ptr<Action> TauntActionInfo::Execute(const ConstOwnerPointer& owner,
                                                 const Target& target,
                                                 const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    const Target taunter = OwnerAsTarget(owner);
    auto state = std::make_unique<TauntActionState>(taunter, target);
    if (Squad* squad = TauntActionState::TargetSquad(target))
    {
        if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
        {
            behaviour->SetExclusiveTarget(taunter);
        }
        SquadController* controller = squad->GetController();
        BaseState* current =
            controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
        if (current != nullptr && current->GetStateID() == SSID_Combat)
        {
            static_cast<SquadStateCombat*>(current)->StopAttack();
        }
    }
    return state;
}
