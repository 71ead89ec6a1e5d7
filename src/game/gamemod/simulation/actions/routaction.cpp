/*
 * Sends a suppressed hostile squad into retreat and supplies the squad command helper that
 * RetreatAction uses too. Execute runs CheckTarget itself, suppression included, so a squad that
 * no longer qualifies gets no order.
 */
#include "game/gamemod/simulation/actions/routaction.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"

bool IssueSquadFlagCommand(const Squad* squad, uint32_t commandID, uint32_t flags)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return false;
    }
    // The command is issued under the squad's own player, not the player behind the action, who in
    // RoutAction is that squad's enemy.
    WorldCommand command(commandID, WorldCommand::PT_Immediate, squad->GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    SetCommandFlagData(command, flags);
    g_World->DoCommand(command);
    return true;
}

bool RoutAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    const Squad* squad = target.GetKind() == Target::TK_Squad ? target.GetSquad() : nullptr;
    if (squad == nullptr || g_World == nullptr)
    {
        return false;
    }
    // A squad without this extension skips the suppression test and is judged on hostility alone.
    if (const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        if (behaviour->GetSuppressionState() != SquadCombatBehaviourExt::SS_Suppressed)
        {
            return false;
        }
    }
    return IsSquadHostileToPlayer(owner.GetOwningPlayer(), squad);
}

std::unique_ptr<Action> RoutAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionExecuteContext&) const
{
    if (CheckTarget(owner, target))
    {
        IssueSquadFlagCommand(target.GetSquad(), SCMD_Retreat, 1);
    }
    return nullptr;
}
