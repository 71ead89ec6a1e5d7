/*
 * Turns a left press on the hovered, remotely detonated entity of the local player into a destroy
 * order. IsActive stores the id of a valid target, OnInput only records the click, and Update
 * takes that click and sends the order through the command proxy. Update acts on the stored id, so
 * IsActive has to run before it.
 */
#include "game/gamemodui/bindings/bindingremotedetonate.h"

#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"

namespace
{

// Whether the blueprint's health data makes the entity remotely detonated.
bool IsRemotelyDetonated(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // The group type is tested first, so the bag is looked up and cast only for blueprints that
    // can hold it.
    if (blueprint == nullptr || blueprint->GetType() != HealthExtInfo::kGroupType)
    {
        return false;
    }
    const auto* health = static_cast<const HealthExtInfo*>(
        blueprint->FindBag(HealthExtInfo::kKey, HealthExtInfo::kGroupType, false));
    return health != nullptr && health->remotelyDetonated;
}
}  // namespace

BindingRemoteDetonate::BindingRemoteDetonate(BindingHost* host, HoveredEntitySource hovered)
    : BindingHoveredEntityClick(host, std::move(hovered))
{
}

bool BindingRemoteDetonate::IsActive(const BindingUpdateContext& context)
{
    // Cleared before the checks, so an early return leaves no id from an earlier hover.
    SetEntityId(Entity::InvalidID);
    const World* world = context.GetWorld();
    const ModPlayer* player = context.GetLocalPlayer();
    const uint32_t hovered = HoveredEntity();
    if (world == nullptr || player == nullptr || hovered == Entity::InvalidID)
    {
        return false;
    }
    const Entity* entity = world->GetEntityFromID(hovered);
    if (entity == nullptr || entity->GetOwnerID() != player->GetID() ||
        !IsRemotelyDetonated(*entity))
    {
        return false;
    }
    SetEntityId(hovered);
    return true;
}

bool BindingRemoteDetonate::OnInput(const Plat::InputEvent* event)
{
    if (event == nullptr || event->type != Plat::InputEvent_KeyPress ||
        event->key != Plat::Key_MouseLeft)
    {
        return false;
    }
    // The order waits for Update because no world or proxy is at hand here.
    Click();
    return true;
}

void BindingRemoteDetonate::Update(const BindingUpdateContext& context)
{
    const World* world = context.GetWorld();
    CommandIssueProxy* proxy = context.GetProxy();
    // TakeClick stands first so that it runs even without a world or proxy; placed later,
    // short-circuiting could leave the click pending.
    if (!TakeClick() || world == nullptr || proxy == nullptr)
    {
        return;
    }
    // Looked up again by id, since the entity may be gone since IsActive stored it.
    const Entity* entity = world->GetEntityFromID(GetEntityId());
    if (entity != nullptr)
    {
        proxy->IssueDestroyEntities({entity});
    }
}
