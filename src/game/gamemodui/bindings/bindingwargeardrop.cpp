/*
 * A click travels through three calls that share the entity id kept by the base class. IsActive
 * works out afresh which drop is under the pointer and stores its id, OnInput turns a button
 * release into a pending click, and Update spends that click and sends the grant command for the
 * stored id. OnInput also clears up whatever drag or order mode the world view was in when the
 * button came up.
 */
#include "game/gamemodui/bindings/bindingwargeardrop.h"

#include <utility>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/worldviewsm.h"

namespace
{
// A mask, not a single type: either bit is enough. A game type of 0x40 gives 0x40 & 0x60 = 0x40,
// so the availability check in Update runs.
constexpr int32_t kBastionTypes = 0x20 | 0x40;

}  // namespace

BindingWargearDrop::BindingWargearDrop(BindingHost* host, HoveredEntitySource hovered)
    : BindingHoveredEntityClick(host, std::move(hovered))
{
}

bool BindingWargearDrop::IsActive(const BindingUpdateContext& context)
{
    // Cleared before the checks, so that each early return leaves no id from an earlier frame
    // behind for Update.
    SetEntityId(Entity::InvalidID);
    const World* world = context.GetWorld();
    if (context.GetLocalPlayer() == nullptr || HUDQueries::IsWatchingReplay() || world == nullptr)
    {
        return false;
    }
    const uint32_t hovered = HoveredEntity();
    const Entity* entity = hovered != Entity::InvalidID ? world->GetEntityFromID(hovered) : nullptr;
    if (entity == nullptr || WargearDropExt::Of(*entity) == nullptr)
    {
        return false;
    }
    const BindingHost* host = GetHost();
    if (host != nullptr && host->GetTargetingBinding() != nullptr)
    {
        return false;
    }
    SetEntityId(hovered);
    return true;
}

bool BindingWargearDrop::OnInput(const Plat::InputEvent* event)
{
    if (event == nullptr || event->type != Plat::InputEvent_KeyRelease ||
        (event->key != Plat::Key_MouseLeft && event->key != Plat::Key_MouseRight))
    {
        return false;
    }
    Click();
    WorldViewSM* view = GetHost() != nullptr ? GetHost()->GetWorldView() : nullptr;
    if (view == nullptr)
    {
        return true;
    }
    // Read before EndDrag and SetMode change the view, because the return value depends on the
    // mode at the moment of release. A release during a drag selection returns false, though the
    // click is already registered.
    const int32_t mode = view->GetMode();
    view->GetBoxSelect().EndDrag();
    if (view->GetMode() == WorldViewSM::kModeOrder)
    {
        view->SetMode(WorldViewSM::kModeIdle);
    }
    return mode != WorldViewSM::kModeDragSelect;
}

void BindingWargearDrop::Update(const BindingUpdateContext& context)
{
    const World* world = context.GetWorld();
    const ModPlayer* player = context.GetLocalPlayer();
    CommandIssueProxy* proxy = context.GetProxy();
    // TakeClick stands first in the condition, so it is called on each Update, even when the
    // world, player or proxy is null.
    if (!TakeClick() || world == nullptr || player == nullptr || proxy == nullptr)
    {
        return;
    }
    // Looked up again by id, since the entity may have gone since IsActive stored it; the click
    // then has no effect.
    const Entity* entity = world->GetEntityFromID(GetEntityId());
    if (entity == nullptr)
    {
        return;
    }
    if ((HUDQueries::GetSetupGameType() & kBastionTypes) != 0)
    {
        const BastionManager* bastion = BastionManager::Instance();
        // Without a bastion manager this check is skipped and the command is still sent.
        if (bastion != nullptr && !bastion->IsWargearDropAvailable(GetEntityId(), *player))
        {
            return;
        }
    }
    proxy->SendPrepared(WorldDoCommandEntity(CMD_GrantWargear, false, player, *entity));
}
