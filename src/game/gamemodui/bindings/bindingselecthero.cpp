/*
 * Rebuilds the selection from the player's squads that hold a hero, then uses the time since the
 * last press to decide on a camera move.
 */
#include "game/gamemodui/bindings/bindingselecthero.h"

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uiworld.h"

BindingSelectHero::BindingSelectHero(BindingHost* host) : Binding(host)
{
    RefreshHotkeys();
}

void BindingSelectHero::RefreshHotkeys()
{
    SetHotkey("select_hero");
}

void BindingSelectHero::Execute(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    const World* world = context.GetWorld();
    const UIWorld* uiWorld = context.GetUIWorld();
    const SelectionKeyQueries& queries = GetSelectionKeyQueries();
    NewSelectionCL* selection = queries.GetSelection();
    if (player == nullptr || world == nullptr || uiWorld == nullptr || selection == nullptr)
    {
        return;
    }
    selection->ClearSelection();
    for (const uint32_t id : player->GetSquads())
    {
        const Squad* squad = world->GetSquadFromID(id);
        if (squad != nullptr && SelectionKeys::SquadHoldsHero(world, *squad))
        {
            selection->AddSquad(uiWorld->FindUISquad(id));
        }
    }
    Math::Vector3f centre;
    // The timer is read first so that the count restarts on every press that gets this far, even
    // when no centre can be found. Presses 0.2 seconds apart move the camera, presses 0.5 seconds
    // apart do not. With nothing selected, GetSelectionCentre decides whether there is a place to
    // go.
    if (TakeSecondsSinceLastPress() < kDoubleTapSeconds && selection->GetSelectionCentre(centre))
    {
        queries.MoveCamera(centre);
    }
}

float BindingSelectHero::TakeSecondsSinceLastPress()
{
    return m_doubleTapTimer.GetDeltaTime();
}
