/*
 * Sends one retreat command to the local player's squads that may retreat, whatever is selected.
 * Execute walks the player's squad ids, gathers the eligible squads in a temporary group and
 * submits them together.
 */
#include "game/gamemodui/bindings/bindingretreatall.h"

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"

BindingRetreatAll::BindingRetreatAll(BindingHost* host) : Binding(host)
{
    // A virtual call in a constructor runs this class's version, so the key is set from the start.
    RefreshHotkeys();
}

void BindingRetreatAll::RefreshHotkeys()
{
    SetHotkey("retreat_all");
}

bool BindingRetreatAll::IsActive(const BindingUpdateContext& /*context*/)
{
    return !GetCoreActionQueries().IsSurvivalGame();
}

void BindingRetreatAll::Execute(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    const World* world = context.GetWorld();
    if (player == nullptr || world == nullptr)
    {
        return;
    }
    SquadGroupTemp squads;
    for (const uint32_t id : player->GetSquads())
    {
        // An id may no longer resolve to a squad, so null is skipped.
        Squad* squad = world->GetSquadFromID(id);
        if (squad != nullptr && SelectionKeys::CanSquadRetreat(context, *squad))
        {
            squads.push_back(squad);
        }
    }
    // With no eligible squad, no empty command is submitted.
    if (!squads.empty())
    {
        CoreActions::SubmitSquadCommand(
            context, WorldDoCommandSquads(SelectionKeys::kRetreat, false, player, squads));
    }
}
