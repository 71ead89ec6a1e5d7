/*
 * Rebuilds the selection from what is on screen: Execute takes a snapshot of the visible visuals,
 * clears the selection, then adds back those whose owner has the local player's id.
 */
#include "game/gamemodui/bindings/bindingselectall.h"

#include <vector>

#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uiplayer.h"

BindingSelectAll::BindingSelectAll(BindingHost* host) : Binding(host)
{
    RefreshHotkeys();
}

void BindingSelectAll::RefreshHotkeys()
{
    SetHotkey("select_all");
}

void BindingSelectAll::Execute(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    NewSelectionCL* selection = GetSelectionKeyQueries().GetSelection();
    if (player == nullptr || selection == nullptr)
    {
        return;
    }
    // Copied first: changing the selection may refresh the on-screen list.
    const std::vector<const Visual*> onScreen =
        GetSelectionKeyQueries().GetOnScreenVisuals(*selection);
    selection->ClearSelection();
    for (const Visual* visual : onScreen)
    {
        const UIEntity* entity = GetUIEntityOfVisual(visual);
        // The owner is tested before its id is read; units with no owner are passed over like
        // those of other players.
        if (entity == nullptr || entity->GetOwner() == nullptr ||
            entity->GetOwner()->GetID() != player->GetID())
        {
            continue;
        }
        if (entity->GetSquad() != nullptr)
        {
            // Reached once for each visible member: three men of one squad on screen make three
            // calls with the same squad.
            selection->AddSquad(entity->GetSquad());
        }
        else
        {
            selection->AddEntity(entity);
        }
    }
    if (selection->IsAdvancedSubSelection())
    {
        // Built after the loop above, so it holds the finished selection, including what came in
        // through whole squads.
        std::vector<Visual*> all;
        for (const Visual* visual : selection->GetSelection())
        {
            all.push_back(const_cast<Visual*>(visual));
        }
        selection->SubSelect(NewSelectionCL::Visuals(all));
    }
}
