#include "game/gamemod/simulation/actions/tauntactionstate.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstatemelee.h"
#include "game/gamemod/simulation/states/stateids.h"

Squad* TauntActionState::TargetSquad(const Target& target)
{
    if (target.GetKind() == Target::TK_Squad)
    {
        return target.GetSquad();
    }
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    return entity != nullptr ? GetEntitySquad(*entity) : nullptr;
}

bool TauntActionState::Update()
{
    Squad* squad = TargetSquad(GetTarget());
    const Target::Kind ownerKind = GetOwner().GetKind();
    if (squad == nullptr || (ownerKind != Target::TK_Entity && ownerKind != Target::TK_Squad))
    {
        return false;
    }
    SquadController* controller = squad->GetController();
    const BaseState* current =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    if (current != nullptr && current->GetStateID() == SSID_Combat &&
        static_cast<const SquadStateCombat*>(current)->GetTarget() == GetOwner())
    {
        return true;
    }
    if (current != nullptr && current->GetStateID() == SSID_Melee &&
        static_cast<const SquadStateMelee*>(current)->GetTarget() == GetOwner())
    {
        return true;
    }
    if (g_World != nullptr)
    {
        WorldCommand command(SCMD_Attack, WorldCommand::PT_Immediate, squad->GetOwnerID());
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        if (SetCommandSingleTargetData(command, GetOwner()))
        {
            g_World->DoCommand(command);
        }
    }
    return true;
}

void TauntActionState::Stop()
{
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(TargetSquad(GetTarget())))
    {
        behaviour->SetExclusiveTarget(Target{});
    }
}
