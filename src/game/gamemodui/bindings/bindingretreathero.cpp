/*
 * Turns one key press into at most one retreat command: Execute walks the local player's squad
 * ids, resolves each through the world, asks SelectionKeys about it and stops at the first command
 * submitted.
 */
#include "game/gamemodui/bindings/bindingretreathero.h"

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"

BindingRetreatHero::BindingRetreatHero(BindingHost* host) : Binding(host)
{
    RefreshHotkeys();
}

void BindingRetreatHero::RefreshHotkeys()
{
    SetHotkey("retreat_hero");
}

bool BindingRetreatHero::IsActive(const BindingUpdateContext& /*context*/)
{
    return !GetCoreActionQueries().IsSurvivalGame();
}

void BindingRetreatHero::Execute(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    const World* world = context.GetWorld();
    if (player == nullptr || world == nullptr)
    {
        return;
    }
    for (const uint32_t id : player->GetSquads())
    {
        Squad* squad = world->GetSquadFromID(id);
        // An id may not resolve to a squad, so the null test has to come before the pointer is
        // turned into a reference.
        if (squad == nullptr || !SelectionKeys::SquadHoldsHero(world, *squad))
        {
            continue;
        }
        if (SelectionKeys::CanSquadRetreat(context, *squad))
        {
            CoreActions::SubmitSquadCommand(
                context, WorldDoCommandSquad(SelectionKeys::kRetreat, false, player, *squad));
            // Leaving here keeps one press to one squad; going on would send further hero squads
            // back too.
            return;
        }
    }
}
