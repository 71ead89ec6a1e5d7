/*
 * Carries out player commands on the player's own subsystems: construction, production, abilities,
 * upgrades and slot items. Callers reach it through Instance(), which gives an installed
 * replacement or else a built-in default. The simpler methods fetch a container from the player,
 * do nothing when what they need is absent, and pass the work on. Upgrade production chooses
 * between queueing and producing at once, and targeted abilities copy one of two record forms into
 * matching target and direction arrays. A failed placement reaches the presentation by a deferred
 * call.
 */
#include "game/gamemod/mod/playercommandservices.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/upgradeproductionitem.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

namespace
{
// Not owned: an installed object must live until it is replaced or reset to null, since Instance()
// hands it out as it is.
PlayerCommandServices* g_services = nullptr;
// Kept apart from the installed services, so swapping the instance leaves the handler in place.
PlayerCommandServices::ComputerPlayerPingHandler g_pingHandler = nullptr;
}  // namespace

void PlayerCommandServices::ReportPlacementFailure(const ModPlayer& player,
                                                   const PropertyBagGroup& structure,
                                                   const Math::Vector3f& position)
{
    if (ModGameInterface::Instance() == nullptr)
    {
        return;
    }
    // Blueprints stay loaded for the match, so the call may keep one.
    AnimatorDispatch::Instance().IssueCall(
        [playerID = player.GetID(), &structure, position]
        {
            // The services are looked up when the call runs, not when it is queued, so a
            // replacement installed in between gets the feedback. The player travels as an ID and
            // the position as a copy; only the structure is held by reference.
            PlayerCommandServices& services = PlayerCommandServices::Instance();
            services.ShowPlacementFeedback(playerID, structure, position);
            services.CuePlacementFailure(playerID, structure, position);
        });
}

PlayerCommandServices& PlayerCommandServices::Instance()
{
    // Built on the first call, even when an installed object is returned, and kept to the end of
    // the program.
    static PlayerCommandServices s_default;
    return g_services != nullptr ? *g_services : s_default;
}

void PlayerCommandServices::SetInstance(PlayerCommandServices* services)
{
    g_services = services;
}

void PlayerCommandServices::SetComputerPlayerPingHandler(ComputerPlayerPingHandler handler)
{
    g_pingHandler = handler;
}

void PlayerCommandServices::NotifyComputerPlayerPing(uint32_t playerID,
                                                     const Math::Vector3f& position, int32_t kind)
{
    if (g_pingHandler != nullptr)
    {
        g_pingHandler(playerID, position, kind);
    }
}

void PlayerCommandServices::PlaceStructure(ModPlayer& player, int32_t kind,
                                           const PropertyBagGroup& structure,
                                           const StructurePlacementData& placement, bool instant,
                                           bool queued)
{
    // Only the Failed outcome is reported; any other result of the order ends here silently.
    if (OrderStructureConstruction(player, kind, structure, placement.position, placement.heading,
                                   placement.squad.Get(), instant, queued,
                                   placement.entity.Get()) == PlacementOutcome::Failed)
    {
        ReportPlacementFailure(player, structure, placement.position);
    }
}

void PlayerCommandServices::ProduceUpgrade(ModPlayer& player, const PropertyBagGroup& upgrade,
                                           bool instant, bool allowUnoffered)
{
    ProductionQueue* queue = player.GetProductionQueue();
    if (queue == nullptr)
    {
        return;
    }
    // Null means that the queue does not offer this upgrade. That rules out queueing, but not
    // production at once.
    const ProductionItem* offered =
        queue->FindProductionItem(ProductionItem::PITEM_PlayerUpgrade, &upgrade);
    if (!instant)
    {
        if (offered == nullptr)
        {
            dbTracef("MOD -- player %u: upgrade '%s' is not offered to the player's queue",
                     player.GetID(), upgrade.GetFilename().c_str());
            return;
        }
        // Without a world the entry is stamped with tick 0.
        const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
        // The queue gets its own item back, never one made here.
        queue->Enqueue(offered, nullptr, &player, now);
        return;
    }
    // The player's own queue: the player pays and receives it.
    const ProductionOwner owner = queue->GetControllingContext(&player);
    // An upgrade that is neither offered nor allowed unoffered falls through both branches without
    // effect.
    if (offered != nullptr)
    {
        InstantProduce(*offered, owner);
    }
    else if (allowUnoffered)
    {
        // The item is a temporary that is gone after this statement, so nothing may keep a pointer
        // to it.
        InstantProduce(PlayerUpgradeProductionItem(&upgrade), owner);
    }
}

void PlayerCommandServices::CancelProduction(ModPlayer& player, uint32_t itemID)
{
    if (ProductionQueue* queue = player.GetProductionQueue())
    {
        queue->CancelItem(static_cast<int32_t>(itemID));
    }
}

void PlayerCommandServices::UseAbility(ModPlayer& player, const PropertyBagGroup& ability,
                                       bool cheat)
{
    AbilityTargets targets;
    // The player is the target, in slot 0; the other slots keep their default state.
    targets[0].SetPlayer(player);
    player.GetAbilities().ActivateAbility(&ability, targets, cheat, &player);
}

void PlayerCommandServices::UseAbilityOnTargets(ModPlayer& player, const PropertyBagGroup& ability,
                                                const AbilityCommandData* single,
                                                const AbilityTargetListData* list, bool cheat,
                                                bool skipAvailability)
{
    // The two arrays run in step: directions[i] belongs to targets[i].
    AbilityTargets targets;
    AbilityTargets directions;
    bool withDirections = false;
    // A single record wins when both forms are given.
    if (single != nullptr)
    {
        targets[0] = single->target;
        directions[0] = single->direction;
        withDirections = directions[0].GetKind() != Target::TK_None;
    }
    else if (list != nullptr)
    {
        // Stops at the shorter of the record's list and the container's array, so neither is
        // indexed past its end.
        for (size_t i = 0; i < AbilityTargetListData::kMaxTargets && i < targets.size(); ++i)
        {
            targets[i] = list->targets[i];
            directions[i] = list->directions[i];
            // One direction in any slot is enough for the directed call. With directions none,
            // set, none the flag ends up true, and the empty ones go along as they are.
            withDirections = withDirections || directions[i].GetKind() != Target::TK_None;
        }
    }
    else
    {
        return;
    }
    if (!skipAvailability)
    {
        UseReasonList reasons;
        const OwnerWithPlayer owner{ConstOwnerPointer(&player), &player};
        // The reasons for a refusal are collected because the call asks for a list; here they are
        // dropped and a trace line is written.
        if (!CanUseAbility(owner, &ability, targets.data(), true, cheat, false, reasons))
        {
            dbTracef("MOD -- player %u cannot use ability '%s' on its targets", player.GetID(),
                     ability.GetFilename().c_str());
            return;
        }
    }
    AbilityContainer& container = player.GetAbilities();
    if (withDirections)
    {
        container.ActivateAbilityWithDirections(&ability, targets, directions, cheat, &player);
    }
    else
    {
        container.ActivateAbility(&ability, targets, cheat, &player);
    }
}

void PlayerCommandServices::RemoveUpgrade(ModPlayer& player, uint32_t upgradeID)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // A missing manager and an unknown ID both end as a null upgrade, so one test covers them.
    if (const PropertyBagGroup* upgrade =
            groups != nullptr ? groups->GetGroup(BGT_Upgrade, upgradeID) : nullptr)
    {
        player.GetUpgrades().RemoveUpgrade(upgrade);
    }
}

void PlayerCommandServices::RemoveSlotItem(ModPlayer& player, const PropertyBagGroup& item)
{
    SlotItemContainer& items = player.GetSlotItems();
    size_t index = 0;
    // FindItem() gives the slot through index, which is used only when an item was found.
    if (items.FindItem(&item, index) != nullptr)
    {
        items.RemoveItemAt(index);
    }
}
