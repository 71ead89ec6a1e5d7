/*
 * Orders the target's squad to retreat through the command helper shared with RoutAction, with
 * flag data 0 where RoutAction passes 1; no action stays running.
 */
#include "game/gamemod/simulation/actions/retreataction.h"

#include "game/gamemod/simulation/actions/routaction.h"
#include "game/gamemod/simulation/actions/tauntactionstate.h"
#include "game/gamemod/simulation/modcommandids.h"

std::unique_ptr<Action> RetreatAction::Execute(const ConstOwnerPointer&, const Target& target,
                                               const ActionExecuteContext&) const
{
    IssueSquadFlagCommand(TauntActionState::TargetSquad(target), SCMD_Retreat, 0);
    return nullptr;
}
