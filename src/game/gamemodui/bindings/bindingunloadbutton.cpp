/*
 * Decides when a hold can be emptied and turns a press into unload orders through the command
 * proxy. IsActive asks about the Bastion hero first, then the selected entity, then the selected
 * squads, while Execute puts an entity with a hold before the hero. Each press follows one of
 * these routes only. Afterwards KeepSelected hands a squad id to the selection, which selects that
 * squad once it is ready.
 */
#include "game/gamemodui/bindings/bindingunloadbutton.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uigroupconversions.h"

namespace
{
// The selected squads without those riding in the holds of other selected squads: the
// selection's squads include the passengers of its transports, which the player did not pick.
std::vector<const Squad*> WithoutPassengers(const std::vector<const Squad*>& squads,
                                            const World* world)
{
    // Two passes are needed because a passenger may be listed before its transport. With squads 9
    // and 7, where 7 carries 9, the first pass collects 9 and the second keeps only 7. The entries
    // must not be null.
    std::vector<uint32_t> passengers;
    for (const Squad* squad : squads)
    {
        for (const uint32_t memberID : squad->GetMemberIDs())
        {
            if (const HoldExt* hold = GetEntityHoldExt(GetLiveEntityById(memberID, world)))
            {
                const std::vector<uint32_t> held = hold->GetHeldSquadIDs();
                passengers.insert(passengers.end(), held.begin(), held.end());
            }
        }
    }
    std::vector<const Squad*> own;
    for (const Squad* squad : squads)
    {
        if (std::find(passengers.begin(), passengers.end(), squad->GetID()) == passengers.end())
        {
            own.push_back(squad);
        }
    }
    return own;
}
}  // namespace

BindingUnloadButton::BindingUnloadButton(int32_t slot, BindingHost* host, const char* format)
    : BindingCommandButton(slot, host, format)
{
}

const char* BindingUnloadButton::GetHotkeyName() const
{
    return "unload";
}

bool BindingUnloadButton::IsActive(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    const World* world = context.GetWorld();
    if (IsBastionGameType())
    {
        // When a local hero is found, being in a hold is the whole answer and the selection is not
        // looked at. Without one the checks below apply.
        if (const Squad* hero = FindLocalBastionHeroSquad(context))
        {
            return IsSquadInHold(hero);
        }
    }
    if (const Entity* entity = context.GetSelectedEntity())
    {
        if (const HoldExt* hold = GetEntityHoldExt(entity))
        {
            const std::vector<uint32_t> held = hold->GetHeldSquadIDs();
            // An empty hold ends the question here; the selected squads are not tried.
            if (held.empty())
            {
                return false;
            }
            const Squad* first = GetSquadById(held.front(), world);
            // The first member of the first held squad stands for all the occupants. If that squad
            // is missing or empty, or the member is not alive, leader is null and the button stays
            // hidden.
            const Entity* leader = first != nullptr && first->GetMemberCount() != 0
                                       ? GetLiveEntityById(first->GetMemberIDs().front(), world)
                                       : nullptr;
            // The interface's question is no part of the simulation's control-flow log.
            const ScopedControlLogDisabler unlogged;
            if (leader == nullptr || !IsEntityVisibleToPlayer(player, leader, true, false))
            {
                return false;
            }
            // A hostile hold does not return at once: control goes on to the selected squads,
            // which may still make the button active.
            if (!IsEntityHostileToPlayer(entity, player))
            {
                return true;
            }
        }
    }
    for (const Squad* squad : context.GetSelectedSquads())
    {
        for (const uint32_t memberID : squad->GetMemberIDs())
        {
            // One live member with a hold that is not hostile is enough, so the search stops at
            // the first match.
            const Entity* member = GetLiveEntityById(memberID, world);
            if (member != nullptr && GetEntityHoldExt(member) != nullptr &&
                !IsEntityHostileToPlayer(member, player))
            {
                return true;
            }
        }
    }
    return false;
}

bool BindingUnloadButton::Bind()
{
    // The tooltip and the clip are touched only after the setup has succeeded.
    if (!SetupButton(kIcon))
    {
        return false;
    }
    SendTooltip(2, kTooltipTitle, 0, kTooltipExtra);
    ShowPart(GetCastingClip(), false);
    return true;
}

void BindingUnloadButton::Execute(const BindingUpdateContext& context)
{
    CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr)
    {
        return;
    }
    const SquadGroupTemp& selected = context.GetSelectedSquads();
    const Entity* entity = context.GetSelectedEntity();
    // An entity with a hold takes the press entirely; the return keeps the hero and squad routes
    // from issuing a second order.
    if (entity != nullptr && GetEntityHoldExt(entity) != nullptr)
    {
        proxy->IssueEntityUnloadSquads(*entity, nullptr, nullptr);
        // The reselected squad comes from the active squads, not from the selected ones, hence the
        // separate empty test before index 0 is read.
        if (selected.size() == 1 && !context.GetActiveSquads().empty())
        {
            KeepSelected(context.GetActiveSquads()[0]->GetID());
        }
        return;
    }
    if (IsBastionGameType())
    {
        if (const Squad* hero = FindLocalBastionHeroSquad(context))
        {
            const SquadHoldableExt* holdable = GetSquadHoldableExt(hero);
            // While the hero is loading or unloading, hold stays null and no order goes out. The
            // press still ends here and keeps the hero selected.
            const Entity* hold =
                holdable != nullptr &&
                        holdable->GetHoldableState() != SquadHoldableExt::HS_Loading &&
                        holdable->GetHoldableState() != SquadHoldableExt::HS_Unloading
                    ? holdable->GetHoldEntity()
                    : nullptr;
            if (hold != nullptr)
            {
                proxy->IssueEntityUnloadSquads(*hold, nullptr, nullptr);
            }
            KeepSelected(hero->GetID());
            return;
        }
    }
    if (!selected.empty())
    {
        const std::vector<const Squad*> squads(selected.begin(), selected.end());
        // The order covers all selected squads, passengers included; the filter below only decides
        // what stays selected. One transport with its passenger leaves one squad, which is kept.
        // Two transports leave two, and no reselection is requested.
        proxy->IssueUnloadSquads(squads, nullptr, nullptr);
        const std::vector<const Squad*> own = WithoutPassengers(squads, context.GetWorld());
        if (own.size() == 1)
        {
            KeepSelected(own.front()->GetID());
        }
    }
}

NewSelectionCL* BindingUnloadButton::GetSelection() const
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetSelection() : nullptr;
}

void BindingUnloadButton::KeepSelected(uint32_t squadID) const
{
    // Without an interface there is no selection, and the request is dropped while the unload
    // order stands.
    if (NewSelectionCL* selection = GetSelection())
    {
        selection->SelectSquadWhenReady(squadID);
    }
}
