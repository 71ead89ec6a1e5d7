/*
 * Carries an upgrade through production by passing each step on to an upgrade container. Queueing
 * registers the upgrade there, beginning starts it, completion finishes it and removal takes the
 * queued entry out again. The item stores no owner, so FindContainer looks the container up anew
 * at each step and yields null if the owner does not suit the item's kind. Time, cost and energy
 * also depend on whether the owner is re-equipping. The builders at the end turn the upgrades
 * listed by an entity, squad or race into items.
 */
#include "game/gamemod/simulation/production/upgradeproductionitem.h"

#include <optional>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/upgradelookups.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squadupgradeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/upgradeextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

namespace
{
// The player's upgrade-cost modifier of the build time.
constexpr uint32_t kTimeModifier = 2;

// Keeps the producing owner and its player side by side, since the owner type passed to
// GetUpgradeContainer decides whose container is wanted.
OwnerWithPlayer ToOwnerWithPlayer(const ProductionOwner& owner)
{
    OwnerWithPlayer result;
    result.owner = owner.owner;
    result.player = owner.player;
    return result;
}

void SendUpgradeEvent(int32_t code, const ProductionOwner& owner, const PropertyBagGroup* upgrade)
{
    // Without an event system the event is dropped and the upgrade's own state is unaffected.
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(UpgradeGameEvent(code, owner.player, owner.owner, upgrade));
    }
}

// Used both to accept an owner and to list its upgrades, so an entity without this data neither
// offers upgrades nor is accepted for them.
const UpgradeExtInfo* EntityUpgradeExt(const ConstOwnerPointer& owner)
{
    const Entity* entity = owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
    return entity != nullptr ? QueryOfGroupType<UpgradeExtInfo>(entity->GetBlueprint()) : nullptr;
}
}  // namespace

// Null when the blueprint holds no upgrade data; the methods below test for that before reading
// it.
const UpgradeBag* UpgradeProductionItem::Bag() const
{
    return QueryOfGroupType<UpgradeBag>(m_upgrade);
}

uint32_t UpgradeProductionItem::UpgradeID() const
{
    return m_upgrade != nullptr ? m_upgrade->GetID() : 0u;
}

// Ties the item's kind to one sort of owner. An entity must also carry upgrade data, while a squad
// is accepted without checking that its blueprint lists this upgrade.
bool UpgradeProductionItem::AcceptsOwner(const ProductionOwner& owner) const
{
    switch (m_kind)
    {
        case PITEM_Upgrade:
            return EntityUpgradeExt(owner.owner) != nullptr;
        case PITEM_SquadUpgrade:
            return owner.owner.GetKind() == OwnerPointer::OP_Squad &&
                   owner.owner.GetSquad() != nullptr;
        case PITEM_PlayerUpgrade:
            return owner.owner.GetKind() == OwnerPointer::OP_Player;
        default:
            return false;
    }
}

UpgradeContainer* UpgradeProductionItem::FindContainer(const ProductionOwner& owner) const
{
    const UpgradeBag* bag = Bag();
    // The upgrade's own data names whose container receives it, which need not be the producer's.
    // Null covers missing data, an unsuitable owner and a container that was not found.
    return bag != nullptr && AcceptsOwner(owner)
               ? GetUpgradeContainer(bag->ownerType, ToOwnerWithPlayer(owner))
               : nullptr;
}

// Asks the producer's own container, whatever owner type the upgrade names, so the answer can come
// from a different container than FindContainer returns. Player upgrades do not count as
// re-equipping.
bool UpgradeProductionItem::IsReequip(const ProductionOwner& owner) const
{
    if (m_kind == PITEM_PlayerUpgrade || !AcceptsOwner(owner))
    {
        return false;
    }
    const UpgradeContainer* own =
        GetUpgradeContainer(UpgradeBag::OT_Self, ToOwnerWithPlayer(owner));
    return own != nullptr && own->IsReequip(m_upgrade);
}

int32_t UpgradeProductionItem::GetBuildTime(const ProductionOwner& owner) const
{
    const UpgradeBag* bag = Bag();
    if (bag == nullptr)
    {
        return 0;
    }
    // Re-equipping changes the time for wargear alone. GetCost has no such condition, so another
    // kind of upgrade can have a re-equip price and still take the normal time.
    if (bag->multiplayerUsage == UpgradeBag::MU_Wargear && IsReequip(owner))
    {
        return bag->GetTimeForPlayer(owner.player, UpgradeID());
    }
    // The normal path: the base time goes through the player's upgrade modifiers as a float and is
    // turned into ticks once, at the end.
    const float ticks = BlueprintCostModifiers::Instance().ModifyPlayerUpgradeCost(
        kTimeModifier, owner.player, UpgradeID(), static_cast<float>(bag->time));
    return ClampToTicks(ticks);
}

ResourceAmount UpgradeProductionItem::GetCost(const ProductionOwner& owner) const
{
    const UpgradeBag* bag = Bag();
    if (bag == nullptr)
    {
        return {};
    }
    return IsReequip(owner) ? bag->GetCurrentCostForOwner(UpgradeID(), owner.owner)
                            : bag->GetCostForOwner(UpgradeID(), owner.owner);
}

float UpgradeProductionItem::GetEnergyCost(const ProductionOwner& owner) const
{
    const UpgradeBag* bag = Bag();
    if (bag == nullptr)
    {
        return 0.0f;
    }
    // The flag decides whether a separate re-equip energy exists. With energy 50 and reequipEnergy
    // 20, re-equipping costs 20 if the flag is set and 50 if not.
    return IsReequip(owner) && bag->hasReequipCost ? bag->reequipEnergy : bag->energy;
}

PopulationPair UpgradeProductionItem::GetPopulationCost(const ProductionOwner& owner) const
{
    const UpgradeBag* bag = Bag();
    // Population comes from the upgrade's actions, for instance ones that add members; a player
    // upgrade is counted as needing none.
    return bag != nullptr && m_kind != PITEM_PlayerUpgrade
               ? bag->GatherActionPopulation(owner.player)
               : PopulationPair{};
}

// Passes when there is no upgrade data, as there is nothing to check. Such an item is still
// stopped by CanProduce, which finds no container for it.
bool UpgradeProductionItem::CheckRequirements(const ProductionOwner& owner, int32_t mask) const
{
    const UpgradeBag* bag = Bag();
    return bag == nullptr ||
           CheckPrerequisiteListForOwner(bag->requirements, m_upgrade, owner.owner, mask);
}

void UpgradeProductionItem::CollectUnmetRequirements(const ProductionOwner& owner,
                                                     RequirementVector& out, int32_t limit) const
{
    const UpgradeBag* bag = Bag();
    // Once production is unlocked for the player nothing is listed as unmet; CheckRequirements
    // makes no such exception itself. The leading :: below is needed to reach the free function,
    // because the plain name would find this method.
    if (bag != nullptr && !IsProductionUnlocked(owner.player, m_upgrade))
    {
        ::CollectUnmetRequirements(bag->requirements, m_upgrade, owner.owner, out, limit);
    }
}

const PropertyBagGroup* UpgradeProductionItem::GetActionQueryResult(
    const ProductionOwner& owner) const
{
    const UpgradeBag* bag = Bag();
    const PropertyBagGroup* item = nullptr;
    // Takes the first item the actions report for this owner, and null when they report none.
    return bag != nullptr && GatherFirstFromActionList(bag->actions, owner.owner, AQ_Item, &item)
               ? item
               : nullptr;
}

const UIInfoData* UpgradeProductionItem::GetUIInfo() const
{
    const UpgradeBag* bag = Bag();
    return bag != nullptr ? &bag->ui : nullptr;
}

// The instant flag is ignored, so instant orders meet the same test.
int32_t UpgradeProductionItem::CanProduce(const ProductionOwner& owner, bool) const
{
    UpgradeContainer* container = FindContainer(owner);
    if (container == nullptr)
    {
        return PR_NoValidOwner;
    }
    size_t queued = 0;
    // The count is written before it is read, because the condition is evaluated first. An empty
    // optional tells the container that no count was available, which differs from a count of 0.
    return container->CanApply(m_upgrade, CountQueuedUpgrades(owner.owner, m_upgrade, queued)
                                              ? std::optional<size_t>(queued)
                                              : std::nullopt);
}

void UpgradeProductionItem::OnQueued(const ProductionOwner& owner) const
{
    if (UpgradeContainer* container = FindContainer(owner))
    {
        // OnRemoved must undo this entry. The started event goes out here, at queueing; OnBegin
        // sends none.
        container->AddQueued(m_upgrade);
        SendUpgradeEvent(GameEventSys::GE_UpgradeStarted, owner, m_upgrade);
    }
}

void UpgradeProductionItem::OnRejected(const ProductionOwner& owner, int32_t reason) const
{
    // Reported through the squad notice whatever the item's kind, with reasons other than a full
    // queue merged into one refusal.
    SendSquadProductionNotice(owner, reason == PR_QueueFull ? SquadProductionEvent::SP_QueueFull
                                                            : SquadProductionEvent::SP_Refused);
}

// Counterpart of OnQueued for an order that leaves the queue: it finds the container the same way,
// drops the queued entry and reports the cancellation.
void UpgradeProductionItem::OnRemoved(const ProductionOwner& owner) const
{
    if (UpgradeContainer* container = FindContainer(owner))
    {
        container->RemoveQueued(m_upgrade);
        SendUpgradeEvent(GameEventSys::GE_UpgradeCancelled, owner, m_upgrade);
    }
}

int32_t UpgradeProductionItem::CanBegin(const ProductionOwner& owner, bool) const
{
    const UpgradeContainer* container = FindContainer(owner);
    // A missing container and one that refuses to start give the same code, so the caller cannot
    // tell them apart.
    return container != nullptr && container->CanStart(m_upgrade) ? PR_Allowed : PR_NoValidOwner;
}

// Reports no result: if the container can no longer be found, the start is skipped silently.
void UpgradeProductionItem::OnBegin(const ProductionOwner& owner) const
{
    if (UpgradeContainer* container = FindContainer(owner))
    {
        container->StartWhileConstructing(m_upgrade);
    }
}

int32_t UpgradeProductionItem::Complete(const ProductionOwner& owner, const Math::Vector3f*,
                                        bool instant) const
{
    UpgradeContainer* container = FindContainer(owner);
    if (container == nullptr)
    {
        return PR_NoValidOwner;
    }
    // The container does the actual work, and no check is repeated here, so CanBegin has to come
    // first. PR_Allowed means that a container was found and told to complete.
    container->Complete(owner.player, m_upgrade, instant);
    return PR_Allowed;
}

// Appends to the list without clearing it. A kind that does not match the owner adds nothing, and
// null entries in the blueprint lists are skipped.
void BuildUpgradeItems(ProductionItem::Kind kind, const ConstOwnerPointer& owner,
                       std::vector<std::unique_ptr<ProductionItem>>& out)
{
    if (kind == ProductionItem::PITEM_Upgrade)
    {
        if (const UpgradeExtInfo* info = EntityUpgradeExt(owner))
        {
            // Slots are walked in blueprint order and duplicates are kept, so an upgrade listed in
            // two slots yields two items.
            for (const UpgradeExtInfo::SlotKind& slot : info->slotKinds)
            {
                for (const PropertyBagGroup* upgrade : slot.upgrades)
                {
                    if (upgrade != nullptr)
                    {
                        out.push_back(std::make_unique<UpgradeProductionItem>(upgrade));
                    }
                }
            }
        }
    }
    else if (kind == ProductionItem::PITEM_PlayerUpgrade)
    {
        GatherPlayerUpgradeItems(out, owner);
    }
    else if (kind == ProductionItem::PITEM_SquadUpgrade &&
             owner.GetKind() == OwnerPointer::OP_Squad)
    {
        const Squad* squad = owner.GetSquad();
        // Unlike AcceptsOwner, which takes any squad, this needs the blueprint's upgrade list, so
        // a squad without one is offered nothing.
        const auto* info = squad != nullptr
                               ? QueryOfGroupType<SquadUpgradeExtInfo>(squad->GetBlueprint())
                               : nullptr;
        if (info != nullptr)
        {
            for (const PropertyBagGroup* upgrade : info->upgrades)
            {
                if (upgrade != nullptr)
                {
                    out.push_back(std::make_unique<SquadUpgradeProductionItem>(upgrade));
                }
            }
        }
    }
}

// A player has no blueprint list of its own here; the upgrades come from the player's race.
void GatherPlayerUpgradeItems(std::vector<std::unique_ptr<ProductionItem>>& out,
                              const ConstOwnerPointer& owner)
{
    const Player* player = owner.GetKind() == OwnerPointer::OP_Player ? owner.GetPlayer() : nullptr;
    const PropertyBagGroup* race =
        player != nullptr ? ModMatchRules::Instance().GetPlayerRace(player->GetID()) : nullptr;
    // An owner that is no player leaves the race null, and the query must then give null too, so
    // the one test below ends the whole chain.
    const RaceBag* bag = QueryOfGroupType<RaceBag>(race);
    if (bag == nullptr)
    {
        return;
    }
    for (const PropertyBagGroup* upgrade : bag->upgrades)
    {
        if (upgrade != nullptr)
        {
            out.push_back(std::make_unique<PlayerUpgradeProductionItem>(upgrade));
        }
    }
}
