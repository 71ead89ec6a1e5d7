/*
 * Takes production orders for one owner, charges for them, works off the front order update by
 * update and saves and loads the rest. The producible lists own the items and queue entries only
 * point into them, so the queue is emptied before the lists are rebuilt. An order is checked, paid
 * and appended; Update then starts it, runs its time and delay down and completes it, while
 * cancelling releases its population and refunds it. Loading has two phases: Restore parks the
 * entries read, and ResolveLoadedItems later ties them to items and players.
 */
#include "game/gamemod/simulation/production/productionqueue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/production/spawnproductionitem.h"
#include "game/gamemod/simulation/production/squadreinforceproductionitem.h"
#include "game/gamemod/simulation/production/upgradeproductionitem.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
ProducibleListBuilder g_defaultBuilder;
// Never null, because SetInstance turns null into the default builder; Instance can therefore
// return a reference.
ProducibleListBuilder* g_builder = &g_defaultBuilder;
}  // namespace

// For a player owner the player stays null here. Orders are charged to the player
// GetControllingContext finds, not to this one.
ProductionOwner ProductionOwner::Of(const ConstOwnerPointer& owner)
{
    ProductionOwner result;
    result.owner = owner;
    if (owner.GetKind() != OwnerPointer::OP_Player)
    {
        result.player = owner.GetOwningPlayer();
    }
    return result;
}

// The three upgrade kinds share one builder, which is told the kind. A value outside the enum
// matches no case and leaves the list as it was.
void ProducibleListBuilder::Build(ProductionItem::Kind kind, const ConstOwnerPointer& owner,
                                  ItemList& out)
{
    switch (kind)
    {
        case ProductionItem::PITEM_Upgrade:
        case ProductionItem::PITEM_SquadUpgrade:
        case ProductionItem::PITEM_PlayerUpgrade:
            BuildUpgradeItems(kind, owner, out);
            break;
        case ProductionItem::PITEM_Spawn:
            BuildSpawnItems(owner, out);
            break;
        case ProductionItem::PITEM_SquadReinforce:
            BuildReinforceItems(owner, out);
            break;
    }
}

ProducibleListBuilder& ProducibleListBuilder::Instance()
{
    return *g_builder;
}

// The pointer is kept but not owned: a builder set here must outlive its use, or be replaced by
// passing null.
void ProducibleListBuilder::SetInstance(ProducibleListBuilder* builder)
{
    g_builder = builder != nullptr ? builder : &g_defaultBuilder;
}

// The spawn list is built here without asking the owner's modifiers; only RebuildProducibleLists
// looks at them.
ProductionQueue::ProductionQueue(const ConstOwnerPointer& owner) : m_owner(owner)
{
    BuildLists(false);
}

const ProductionQueue::ItemList& ProductionQueue::GetProducible(ProductionItem::Kind kind) const
{
    return m_producible.at(static_cast<size_t>(kind));
}

int32_t ProductionQueue::NextItemId(int32_t last)
{
    // The sum is made unsigned because signed overflow is undefined. 41 gives 42 and -1 gives 0;
    // after 2147483647 the sum turns negative when cast back, and numbering starts again at 0.
    const auto next = static_cast<int32_t>(static_cast<uint32_t>(last) + 1u);
    return next < 0 ? 0 : next;
}

// Writes nested sections whose opens and closes must balance. The head opens two, the queue run
// closes the producible one and opens two more, and the tail closes the three that are left. The
// names in a run pair up with the values passed to Add, so a value added to one needs a name at
// the same place in the other.
void ProductionQueue::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_head{"ProductionQueue", "Producible Items"};
    static const CRCRun s_kind{"Producible Item Type", "Type", "Producible Size"};
    static const CRCRun s_emptyKind{"Producible Item Type", "Type", "Producible Size", ""};
    static const CRCRun s_item{"Producible Item", "Index"};
    static const Dictionary::Key s_name = keyedCRCEntry::s_dictionary.GetKey("Name");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    static const CRCRun s_queue{
        "", "Queue", "Queue Size", "Last Queue Add Time", "Last Queue Add Result", "Queue"};
    static const CRCRun s_entry{"Queue Item",
                                "Index",
                                "Item Type",
                                "Item ID",
                                "Item Time Left",
                                "Item Total",
                                "Item Location",
                                "Item Location",
                                "Item Location",
                                "Item Use Location",
                                ""};
    static const CRCRun s_tail{"", "", ""};
    const auto idOf = [](const ProductionItem* item)
    {
        // An entry or item without a blueprint counts as id 0.
        const PropertyBagGroup* blueprint = item != nullptr ? item->GetBlueprint() : nullptr;
        return blueprint != nullptr ? blueprint->GetID() : 0u;
    };
    s_head.Add(block, CRCOpen{}, CRCOpen{});
    for (int32_t kind = 0; kind < ProductionItem::kKindCount; ++kind)
    {
        const ItemList& list = m_producible[static_cast<size_t>(kind)];
        // An empty kind opens and closes its section in one run; a filled one is closed by the
        // PopCRCSection after its items.
        if (list.empty())
        {
            s_emptyKind.Add(block, CRCOpen{}, static_cast<uint32_t>(kind), uint32_t{0}, CRCClose{});
            continue;
        }
        s_kind.Add(block, CRCOpen{}, static_cast<uint32_t>(kind),
                   static_cast<uint32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
        {
            s_item.Add(block, CRCOpen{}, static_cast<uint32_t>(i));
            AddCRCValues(block, CRCField{s_name, CRCName{list[i]->GetSyncName()}},
                         CRCField{s_id, idOf(list[i].get())});
            PopCRCSection(block);
        }
        PopCRCSection(block);
    }
    s_queue.Add(block, CRCClose{}, CRCOpen{}, static_cast<uint32_t>(m_queued.size()),
                m_lastQueueAddTime, m_lastQueueAddResult, CRCOpen{});
    for (size_t i = 0; i < m_queued.size(); ++i)
    {
        const ProductionQueueEntry& entry = m_queued[i];
        // "Item ID" carries the blueprint's id, not the entry's itemId, and "Item Time Left"
        // carries a fraction: 30 of 120 ticks left gives 0.25. A total of 0 gives 0 and avoids the
        // division.
        s_entry.Add(block, CRCOpen{}, static_cast<uint32_t>(i),
                    entry.item != nullptr ? entry.item->GetKind() : 0, idOf(entry.item),
                    entry.totalTime != 0.0f ? entry.timeLeft / entry.totalTime : 0.0f,
                    entry.totalTime, entry.location.x, entry.location.y, entry.location.z,
                    entry.hasLocation, CRCClose{});
    }
    s_tail.Add(block, CRCClose{}, CRCClose{}, CRCClose{});
}

std::string ProductionQueue::GetDebugString() const
{
    // Indexed by kind, so the order must stay that of ProductionItem::Kind.
    static constexpr const char* kKindNames[ProductionItem::kKindCount] = {
        "PITEM_Upgrade", "PITEM_Spawn", "PITEM_SquadUpgrade", "PITEM_SquadReinforce",
        "PITEM_PlayerUpgrade"};
    const auto nameOf = [](const ProductionItem* item)
    {
        const std::string_view name = item != nullptr ? item->GetName() : std::string_view();
        return name.empty() ? std::string("<null>") : std::string(name);
    };
    std::string text = "PRODUCIBLE ITEMS:\n";
    char line[512];
    for (int32_t kind = 0; kind < ProductionItem::kKindCount; ++kind)
    {
        text += std::string(" ProductionItemType: ") + kKindNames[kind] + "\n";
        for (const auto& item : m_producible[static_cast<size_t>(kind)])
        {
            text += "  item: " + nameOf(item.get()) + "\n";
        }
    }
    text += "\nQUEUED ITEMS:\n";
    for (const ProductionQueueEntry& entry : m_queued)
    {
        // snprintf cuts a line at 511 characters plus the terminator, so a very long item name
        // costs the end of the line but does not overrun the buffer.
        std::snprintf(line, sizeof(line),
                      " q-item: %s progress(%.1f) ID(%d) time(left:%.1f, total:%.1f, post:%d), "
                      "location(use: %s, <%.1f,%.1f,%.1f>)\n",
                      nameOf(entry.item).c_str(), static_cast<double>(entry.GetProgress()),
                      entry.itemId, static_cast<double>(entry.timeLeft),
                      static_cast<double>(entry.totalTime), entry.postDelay,
                      entry.hasLocation ? "yes" : "no", static_cast<double>(entry.location.x),
                      static_cast<double>(entry.location.y), static_cast<double>(entry.location.z));
        text += line;
    }
    std::snprintf(line, sizeof(line), "\nPRODUCTION INFO:\nLast Queued: %d\n", m_lastQueueAddTime);
    return text + line;
}

// Clearing a list destroys its items, and queue entries hold plain pointers to them. Callers must
// therefore have emptied m_queued first, as RebuildProducibleLists and ResolveLoadedItems do.
void ProductionQueue::BuildLists(bool withholdSpawnList)
{
    for (int32_t kind = 0; kind < ProductionItem::kKindCount; ++kind)
    {
        ItemList& list = m_producible[static_cast<size_t>(kind)];
        list.clear();
        // The list was cleared above, so a withheld spawn list is empty and not left over from the
        // last build.
        if (kind == ProductionItem::PITEM_Spawn && withholdSpawnList)
        {
            continue;
        }
        ProducibleListBuilder::Instance().Build(static_cast<ProductionItem::Kind>(kind), m_owner,
                                                list);
    }
}

// Pairs the owner with the player who pays for an order. That player may be null, which
// CheckEnqueueFor and GetEnqueueResultFor answer with a refusal.
ProductionOwner ProductionQueue::GetControllingContext(const Player* issuer) const
{
    ProductionOwner context;
    context.owner = m_owner;
    context.player = ResolveControllingPlayer(m_owner, issuer);
    return context;
}

bool ProductionQueue::CheckEnqueue(ProductionItem::Kind kind, const PropertyBagGroup* blueprint,
                                   const Player* issuer, ProductionReasonList& reasons) const
{
    // The blueprint goes along with the item because the item may be null while the player's
    // availability of the blueprint can still add a reason.
    return CheckEnqueueFor(FindProductionItem(kind, blueprint), blueprint, issuer, reasons);
}

bool ProductionQueue::CheckEnqueueItem(const ProductionItem* item, const Player* issuer,
                                       ProductionReasonList& reasons) const
{
    return CheckEnqueueFor(item, item != nullptr ? item->GetBlueprint() : nullptr, issuer, reasons);
}

// Gathers reasons instead of stopping at the first, and their order matters, since
// GetEnqueueResultFor reports the front one. It returns early only where the later checks would
// have no player or item to work with, or where the blueprint is locked or removed for the player.
// True means that the list stayed empty.
bool ProductionQueue::CheckEnqueueFor(const ProductionItem* item, const PropertyBagGroup* blueprint,
                                      const Player* issuer, ProductionReasonList& reasons) const
{
    reasons.clear();
    // No return yet: the player, the producer and the availability may still add reasons of their
    // own. The item is not used before the second null test further down.
    if (item == nullptr)
    {
        reasons.push_back(PR_NotProducible);
    }
    const ProductionOwner controlling = GetControllingContext(issuer);
    // The checks below use the player's id, so without a player the check has to end here. A squad
    // with an unconscious member ends it in the same way.
    if (controlling.player == nullptr || (m_owner.GetKind() == OwnerPointer::OP_Squad &&
                                          IsAnySquadMemberUnconscious(m_owner.GetSquad())))
    {
        reasons.push_back(PR_NoValidOwner);
        return false;
    }
    const int32_t producer = CheckProducerAvailable();
    if (producer != PR_Allowed)
    {
        reasons.push_back(producer);
    }
    const int32_t availability =
        ModMatchRules::Instance().GetProductionAvailability(controlling.player->GetID(), blueprint);
    if (availability == PA_Locked)
    {
        reasons.push_back(PR_NotAvailable);
        return false;
    }
    if (availability == PA_Removed)
    {
        reasons.push_back(PR_NotProducible);
        return false;
    }
    if (item == nullptr)
    {
        return false;
    }
    // Only an order with a build time takes a place in the queue, so one produced at once is not
    // refused for a full queue.
    if (item->GetBuildTime(controlling) > 0 && m_queued.size() >= kMaxQueued)
    {
        reasons.push_back(PR_QueueFull);
    }
    const int32_t own = item->CanProduce(controlling, false);
    if (own != PR_Allowed)
    {
        reasons.push_back(own);
    }
    // An unlocked blueprint skips the two requirement checks, but CanProduce above and the cost,
    // population and count checks below still apply.
    if (availability != PA_Unlocked)
    {
        if (!item->CheckRequirements(controlling, ProductionItem::RR_Display))
        {
            reasons.push_back(PR_DisplayRequirements);
        }
        if (!item->CheckRequirements(controlling, ProductionItem::RR_Usage))
        {
            reasons.push_back(PR_UsageRequirements);
        }
    }
    const BlueprintCostModifiers& players = BlueprintCostModifiers::Instance();
    const ResourceAmount cost = item->GetCost(controlling);
    ResourceAmount resources;
    // When the player's resources are not known, the cost is not held against the order.
    if (players.GetPlayerResources(controlling.player, resources))
    {
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            // Only the first short resource is named, as a pair of codes: if kind 1 is the first
            // one short, the list gets 3 and then 5.
            if (cost[kind] > resources[kind])
            {
                reasons.push_back(PR_CannotAfford);
                reasons.push_back(PR_NeedRequisition + static_cast<int32_t>(kind));
                break;
            }
        }
    }
    const float energy = item->GetEnergyCost(controlling);
    if (energy > 0.0f)
    {
        const SquadEnergyExt* pool = m_owner.GetKind() == OwnerPointer::OP_Squad
                                         ? GetSquadEnergyExt(m_owner.GetSquad())
                                         : nullptr;
        // An owner without an energy pool counts as having 0, so any positive energy cost is
        // refused. A cost of 50 against 30 adds PR_CannotAfford alone, without a resource code
        // after it.
        if ((pool != nullptr ? pool->GetCurrentEnergy() : 0.0f) < energy)
        {
            reasons.push_back(PR_CannotAfford);
        }
    }
    // The population cap is looked at only when nothing else stands against the order, so it is
    // never listed behind another reason.
    if (reasons.empty())
    {
        if (FindPopulationOverflow(controlling.player, item->GetPopulationCost(controlling)) >= 0)
        {
            reasons.push_back(PR_PopulationCap);
        }
    }
    // The cast turns the "no limit" value -1 into 4294967295, which no real count reaches. A limit
    // of 2 refuses the third order, and a limit of 0 refuses the first.
    const auto limit = static_cast<uint32_t>(item->GetMaxCount(controlling));
    if (static_cast<uint32_t>(CountQueued(item->GetKind(), item->GetBlueprint())) >= limit)
    {
        reasons.push_back(PR_MaxCount);
    }
    return reasons.empty();
}

int32_t ProductionQueue::GetEnqueueResult(ProductionItem::Kind kind,
                                          const PropertyBagGroup* blueprint,
                                          const Player* issuer) const
{
    return GetEnqueueResultFor(FindProductionItem(kind, blueprint), blueprint, issuer);
}

int32_t ProductionQueue::GetEnqueueResultFor(const ProductionItem* item,
                                             const PropertyBagGroup* blueprint,
                                             const Player* issuer) const
{
    // Nobody to pay for it: answered as an order that cannot be afforded, before any check.
    if (GetControllingContext(issuer).player == nullptr)
    {
        return PR_CannotAfford;
    }
    ProductionReasonList reasons;
    // A single code is answered, the first reason gathered. For a resource shortage that is
    // PR_CannotAfford and not the resource code behind it.
    return CheckEnqueueFor(item, blueprint, issuer, reasons) ? PR_Allowed : reasons.front();
}

// A sign of -1 charges and 1 gives back: a cost of 100 changes the player's resources by -100 or
// by 100. The cost is asked for anew at each call, so a charge and its refund agree only while the
// item's cost stays the same.
void ProductionQueue::Pay(const ProductionItem& item, const ProductionOwner& controlling,
                          float sign) const
{
    const ResourceAmount cost = item.GetCost(controlling);
    if (controlling.player != nullptr && cost.Sum() != 0.0f)
    {
        ResourceAmount change;
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            change[kind] = sign * cost[kind];
        }
        ModMatchRules::Instance().AddResources(controlling.player->GetID(), change);
    }
    // Energy comes from the squad and not from the player, so it is settled even when there is no
    // player. Owners of other kinds have no pool and are passed over.
    const float energy = item.GetEnergyCost(controlling);
    if (energy != 0.0f && m_owner.GetKind() == OwnerPointer::OP_Squad)
    {
        if (SquadEnergyExt* pool = FindSquadEnergyExt(m_owner.GetSquad()))
        {
            pool->AddEnergy(sign * energy);
        }
    }
}

// Notes in the entry what is reserved for it, personnel in value0 and vehicles in value1. The
// amounts are added and not set, because an entry may pass here more than once: two passes at 3
// personnel leave 6, and ReleasePopulation then gives back 6.
void ProductionQueue::ReservePopulation(ProductionQueueEntry& entry)
{
    if (entry.item == nullptr || entry.owner.player == nullptr)
    {
        return;
    }
    const PopulationPair population = entry.item->GetPopulationCost(entry.owner);
    entry.value0 += population.personnel;
    entry.value1 += population.vehicle;
    ModMatchRules::Instance().ReservePopulation(entry.owner.player->GetID(), population);
}

// Works from the amounts noted in the entry, not from the item's present cost, so exactly what was
// reserved is returned even if the cost has changed since.
void ProductionQueue::ReleasePopulation(ProductionQueueEntry& entry)
{
    if (entry.value0 == 0 && entry.value1 == 0)
    {
        return;
    }
    if (entry.owner.player != nullptr)
    {
        ModMatchRules::Instance().ReservePopulation(entry.owner.player->GetID(),
                                                    {-entry.value0, -entry.value1});
    }
    // Zeroing the amounts turns a second release of the same entry into a no-op.
    entry.value0 = 0;
    entry.value1 = 0;
}

bool ProductionQueue::Enqueue(const ProductionItem* item, const Math::Vector3f* useLocation,
                              const Player* issuer, int32_t now)
{
    // Set before the checks, so a refused attempt moves this time too.
    m_lastQueueAddTime = now;
    const int32_t result =
        GetEnqueueResultFor(item, item != nullptr ? item->GetBlueprint() : nullptr, issuer);
    if (result != PR_Allowed)
    {
        m_lastQueueAddResult = result;
        if (item != nullptr)
        {
            // A refused item is told about the owner with its own player, not about the player who
            // issued the order.
            item->OnRejected(ProductionOwner::Of(m_owner), result);
        }
        return false;
    }
    const ProductionOwner owner = GetControllingContext(issuer);
    // The item can be used without a null test from here on, because a null item never gets
    // PR_Allowed. Payment comes before production, so each way of failing below has to refund.
    Pay(*item, owner, -1.0f);
    if (item->GetBuildTime(owner) <= 0)
    {
        // Produced at once: it never becomes an entry. What it failed to make is given back.
        const bool done = InstantProduce(*item, owner);
        if (!done)
        {
            Pay(*item, owner, 1.0f);
        }
        return done;
    }
    m_queued.emplace_back(TakeNextItemId(), item, owner, useLocation);
    // Called once the entry is in the queue. What the item takes here is given back by OnRemoved
    // when the order is cancelled.
    item->OnQueued(owner);
    m_lastQueueAddResult = PR_Allowed;
    return true;
}

// An id that is not in the queue is ignored. Otherwise the order leaves the queue, its reserved
// population is released, the item gives back what it held and the cost is refunded.
void ProductionQueue::CancelItem(int32_t itemId)
{
    const auto at = std::find_if(m_queued.begin(), m_queued.end(),
                                 [itemId](const ProductionQueueEntry& entry)
                                 { return entry.itemId == itemId; });
    if (at == m_queued.end())
    {
        return;
    }
    // Copied before the erase, which would leave the iterator invalid. Erasing first also means
    // that OnRemoved meets a queue without this order.
    ProductionQueueEntry entry = *at;
    m_queued.erase(at);
    ReleasePopulation(entry);
    // The refund is the item's cost now, which may differ from what was paid.
    if (entry.item != nullptr)
    {
        entry.item->OnRemoved(entry.owner);
        Pay(*entry.item, entry.owner, 1.0f);
    }
}

void ProductionQueue::CancelAll()
{
    // The front is looked up again in each round because CancelItem erases from the vector. Its id
    // always finds an entry, so each round removes at least one and the loop ends.
    while (!m_queued.empty())
    {
        CancelItem(m_queued.front().itemId);
    }
}

// How many ticks one update takes off the build time. It starts at 1, the entity's modifier is
// applied first and the player's works on that result. At a rate of 2, an order of 10 ticks runs
// out in 5 updates.
float ProductionQueue::GetProductionRate(const ProductionOwner& owner)
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    float rate = 1.0f;
    if (const Entity* entity = owner.owner.GetEntity())
    {
        rate = modifiers.ModifyEntityValue(rate, entity, kProductionSpeedModifier);
    }
    return modifiers.ModifyPlayerValue(rate, owner.player, kProductionSpeedPlayerModifier);
}

// Item hooks may change the queue, so Update asks by id whether its order is still in front before
// it touches the entry again.
bool ProductionQueue::IsHead(int32_t itemId) const
{
    return !m_queued.empty() && m_queued.front().itemId == itemId;
}

// Works on the front order only: start checks while its time is untouched, then the build time,
// then the delay after it, then completion. It answers 0 when time was taken off or a requirement
// stopped the order, 1 when an update of the delay or a retry was counted, and 2 otherwise, also
// when the order lost its place at the head on the way.
int32_t ProductionQueue::Update()
{
    if (m_queued.empty())
    {
        return 2;
    }
    ProductionQueueEntry& head = m_queued.front();
    if (head.item == nullptr)
    {
        m_queued.erase(m_queued.begin());
        return 2;
    }
    // Id and owner are copied because the hooks below may erase the entry and leave `head`
    // dangling. The item itself belongs to the producible list, not to the entry.
    const int32_t id = head.itemId;
    const ProductionItem& item = *head.item;
    const ProductionOwner owner = head.owner;
    // Equal times mean that no time has been taken off yet. An order of 100 ticks at a rate of 1
    // stands at 99 after its first update and skips this block from then on.
    if (head.timeLeft == head.totalTime)
    {
        // The two masks differ in effect: unmet usage requirements cancel the order with a refund,
        // while unmet production requirements only hold it at the head until a later update.
        if (!item.CheckRequirements(owner, ProductionItem::RR_Usage))
        {
            CancelItem(id);
            return 0;
        }
        if (!item.CheckRequirements(owner, ProductionItem::RR_Produce))
        {
            return 0;
        }
        // A refusal to begin also cancels with a refund, but is answered with 2.
        if (item.CanBegin(owner, false) != PR_Allowed)
        {
            CancelItem(id);
            return 2;
        }
        // The start steps run in every update that finds the time not yet moved: an order
        // whose time stands still reserves its population again each time, and gives all of it
        // back when it leaves the queue.
        ReservePopulation(head);
        item.OnBegin(owner);
        // OnBegin may have removed the order; nothing of the entry may be used then.
        if (!IsHead(id))
        {
            return 2;
        }
    }
    item.OnProgress(owner);
    if (!IsHead(id))
    {
        return 2;
    }
    // Fetched anew, because the hooks may have changed the vector and moved its entries even
    // though the same order is still in front.
    ProductionQueueEntry& running = m_queued.front();
    int32_t result = 2;
    if (running.timeLeft > 0.0f)
    {
        if (BlueprintCostModifiers::Instance().HasReducedBuildTimeCheat(owner.player))
        {
            // Only the build time is cut short; a delay after the build is still waited out.
            running.timeLeft = 0.0f;
        }
        else
        {
            const float rate = GetProductionRate(owner);
            // The last step may overshoot: 0.5 left at a rate of 1.5 gives -1.0, which counts as
            // run out just like 0.
            running.timeLeft -= rate;
            if (rate != 0.0f)
            {
                result = 0;
            }
        }
    }
    else
    {
        // The time is out: one of the updates it waits before completing (negative while a
        // completion is retried; held at the bottom of the range).
        running.postDelay = std::max(running.postDelay, INT32_MIN + 1) - 1;
        result = 1;
    }
    // An order without a delay completes in the same update that uses up its time. With a delay of
    // 3, the next three updates count it to 2, 1 and 0, and the third of them completes the order.
    if (running.timeLeft > 0.0f || running.postDelay > 0)
    {
        return result;
    }
    // The location is copied so that the pointer given to Complete stays valid if the queue
    // changes during the call.
    const Math::Vector3f location = running.location;
    const bool hasLocation = running.hasLocation;
    // The count is exactly 0 at the first attempt and -1, -2 and so on at the retries, so no
    // separate flag is needed.
    const bool first = running.postDelay == 0;
    const int32_t code = item.Complete(owner, hasLocation ? &location : nullptr, false);
    // Completing may have changed the queue (the owner dying): only what is still the head is
    // touched.
    if (!IsHead(id))
    {
        return 2;
    }
    if (code == PR_Allowed)
    {
        // The amounts to release are stored in the entry, so this has to come before the erase.
        // Nothing is refunded, as the order was delivered.
        ReleasePopulation(m_queued.front());
        m_queued.erase(m_queued.begin());
        return result;
    }
    // Not made: the entry stays at the head with its time run out and tries again in the next
    // update, unless the item no longer applies (11), which cancels it with a refund.
    item.OnCompleteFailed(owner, first, code);
    if (code == PR_LimitReached)
    {
        CancelItem(id);
    }
    return result;
}

// Counts the orders of one kind and blueprint, the running one included. CheckEnqueueFor holds the
// result against the item's limit.
size_t ProductionQueue::CountQueued(ProductionItem::Kind kind,
                                    const PropertyBagGroup* blueprint) const
{
    return static_cast<size_t>(std::count_if(m_queued.begin(), m_queued.end(),
                                             [&](const ProductionQueueEntry& entry)
                                             {
                                                 return entry.item != nullptr &&
                                                        entry.item->GetKind() == kind &&
                                                        entry.item->GetBlueprint() == blueprint;
                                             }));
}

// Cancels everything first, since the entries point to items the rebuild destroys; the orders are
// refunded while their items still exist.
void ProductionQueue::RebuildProducibleLists()
{
    CancelAll();
    const Entity* entity = m_owner.GetEntity();
    // An owner without an entity gets no spawn list here. The outcome is kept in a member because
    // Save writes it and a load may build the lists from it.
    m_spawnListWithheld =
        entity == nullptr || !BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
                                 entity, kSpawnerEnableModifier, true);
    BuildLists(m_spawnListWithheld);
}

// Returns the first item of the kind with this blueprint, or null for a kind out of range, a null
// blueprint or no match. The list keeps ownership, so the pointer is good only until the lists are
// rebuilt.
const ProductionItem* ProductionQueue::FindProductionItem(ProductionItem::Kind kind,
                                                          const PropertyBagGroup* blueprint) const
{
    if (kind < 0 || kind >= ProductionItem::kKindCount || blueprint == nullptr)
    {
        return nullptr;
    }
    for (const auto& item : m_producible[static_cast<size_t>(kind)])
    {
        if (item->GetBlueprint() == blueprint)
        {
            return item.get();
        }
    }
    return nullptr;
}

// The second phase of loading, after Restore. It rebuilds the lists, then finds item and player
// for each parked entry and appends it in saved order, so the order that was in front stays in
// front.
void ProductionQueue::ResolveLoadedItems()
{
    // The loaded queue holds nothing yet, so the rebuild gives nothing back.
    m_queued.clear();
    // A save that recorded whether the spawn list was withheld gets its lists built the same way;
    // otherwise the owner's present modifiers decide.
    if (m_loadedSpawnListState)
    {
        BuildLists(m_spawnListWithheld);
    }
    else
    {
        RebuildProducibleLists();
    }
    // The recorded state serves one load only; a later call goes by the modifiers again.
    m_loadedSpawnListState = false;
    for (LoadedEntry& loaded : m_loaded)
    {
        const ProductionItem* item = FindLoadedItem(loaded);
        if (item == nullptr)
        {
            continue;  // no longer offered
        }
        loaded.entry.item = item;
        // The save holds only a player id, so the owner context is worked out again here.
        loaded.entry.owner = ResolveLoadedPlayer(loaded.playerID);
        if (loaded.holdsItemPopulation && loaded.entry.owner.player != nullptr)
        {
            // Given back once, when it leaves the queue; it is not reserved again.
            const PopulationPair population = item->GetPopulationCost(loaded.entry.owner);
            // Such a save tells that population was reserved but not how much, so the item's
            // present cost stands in for the amount.
            loaded.entry.value0 = population.personnel;
            loaded.entry.value1 = population.vehicle;
        }
        m_queued.push_back(loaded.entry);
    }
    m_loaded.clear();
}

// Compares by type and id when the entry has a blueprint type of 0 or more, and by file name
// otherwise; an entry with neither finds nothing. The kind is used as an index without a test
// because both readers refuse one out of range.
const ProductionItem* ProductionQueue::FindLoadedItem(const LoadedEntry& loaded) const
{
    for (const auto& item : m_producible[static_cast<size_t>(loaded.kind)])
    {
        const PropertyBagGroup* blueprint = item->GetBlueprint();
        if (blueprint != nullptr &&
            (loaded.blueprintType >= 0 ? blueprint->GetType() == loaded.blueprintType &&
                                             blueprint->GetID() == loaded.blueprintID
                                       : !loaded.blueprintName.empty() &&
                                             blueprint->GetFilename() == loaded.blueprintName))
        {
            return item.get();
        }
    }
    return nullptr;
}

// An invalid or unknown id, or no world, leaves the player null. GetControllingContext then falls
// back to the owner's own player, if it has one.
ProductionOwner ProductionQueue::ResolveLoadedPlayer(uint32_t playerID) const
{
    const Player* player = nullptr;
    if (playerID != Player::InvalidID && g_World != nullptr)
    {
        player = g_World->GetPlayerFromID(playerID);
    }
    return GetControllingContext(player);
}

namespace
{
// The byte sizes below have to follow what Save writes field by field: Read tells the two layouts
// of this version apart by the size of "PQUD" and passes the entry sizes on when it reads the
// counts.
constexpr uint32_t kQueueVersion = 2000;
constexpr uint32_t kOldQueueVersion = 1;
constexpr uint32_t kMaxSavedEntries = 1024;
constexpr uint32_t kMaxNameLength = 260;
// "PQUD": the last entry id.
constexpr uint32_t kCountersBytes = 4;
// An entry of "PQUC": kind, blueprint reference, id, two times, the location flag and point,
// owner kind and id, player id.
constexpr uint64_t kSavedEntryBytes = 4 + kSavedGroupRefBytes + 4 + 8 + 1 + 12 + 5 + 4;
// The earlier layout of the same version: "PQUD" also held the last order's tick and result
// and whether the spawn list was withheld; each entry also its post count, its reservation and
// whether it had started.
constexpr uint32_t kEarlierCountersBytes = kCountersBytes + 4 + 4 + 1;
// 13 bytes more per entry: 4 for the post count, 8 for the two reserved amounts and 1 for the
// started flag.
constexpr uint64_t kEarlierSavedEntryBytes = kSavedEntryBytes + 4 + 8 + 1;
// "PQUR", after "PQUC": what a resumed game needs to go on as the uninterrupted one (the last
// order's tick and result, whether the spawn list was withheld, and per entry its post count
// and reservation).
constexpr uint32_t kResumeVersion = 1;
constexpr uint64_t kResumeEntryBytes = 4 + 8;
// An entry of the older "PRQD": kind, an empty name (its length), id, two times, delay, state,
// the location flag and point.
constexpr uint64_t kOldSavedEntryBytes = 41;
// The old entry states: one that had begun, one that had completed and waited out its delay.
constexpr int32_t kOldRunningState = 1;
// ReadOld drops entries in this state and takes the running state as a sign of reserved
// population; it tests for no other state.
constexpr int32_t kOldCompletedState = 2;
}  // namespace

// Writes one folder with three data chunks: the last id, the entries, then what is needed to
// resume. Read takes them in this same order, so chunks and fields must change in both places
// together. Pointers are saved as ids: items by kind and blueprint, players by player id.
void ProductionQueue::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("PQUE", kQueueVersion);
    chunky.WriteDataChunk("PQUD", kQueueVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_lastItemId);
    chunky.PopChunk();
    chunky.WriteDataChunk("PQUC", kQueueVersion);
    const auto write = [&out, this](int32_t kind, int32_t blueprintType, uint32_t blueprintID,
                                    uint32_t playerID, const ProductionQueueEntry& entry)
    {
        out.WriteInt32(kind);
        out.WriteInt32(blueprintType);
        // Without a blueprint the type is negative and the id is written as 0, whatever was passed
        // in.
        out.WriteUInt32(blueprintType >= 0 ? blueprintID : 0u);
        out.WriteInt32(entry.itemId);
        out.WriteFloat(entry.timeLeft);
        out.WriteFloat(entry.totalTime);
        out.WriteBool(entry.hasLocation);
        WriteSavedPoint(out, entry.location);
        // Owner kind and id are those of the queue, repeated in each record.
        out.WriteUInt8(static_cast<uint8_t>(m_owner.GetKind()));
        out.WriteUInt32(m_owner.GetID());
        out.WriteUInt32(playerID);
    };
    // Entries loaded and not yet attached to their items are saved as they were read.
    const bool loaded = m_queued.empty() && !m_loaded.empty();
    out.WriteUInt32(static_cast<uint32_t>(loaded ? m_loaded.size() : m_queued.size()));
    if (loaded)
    {
        for (const LoadedEntry& entry : m_loaded)
        {
            write(entry.kind, entry.blueprintType, entry.blueprintID, entry.playerID, entry.entry);
        }
    }
    for (const ProductionQueueEntry& entry : m_queued)  // empty while entries wait
    {
        const PropertyBagGroup* blueprint =
            entry.item != nullptr ? entry.item->GetBlueprint() : nullptr;
        // Kind and blueprint type become -1 where the entry has no item or no blueprint, and a
        // missing player becomes the invalid id.
        write(entry.item != nullptr ? entry.item->GetKind() : -1,
              blueprint != nullptr ? blueprint->GetType() : -1,
              blueprint != nullptr ? blueprint->GetID() : 0u,
              entry.owner.player != nullptr ? entry.owner.player->GetID() : Player::InvalidID,
              entry);
    }
    chunky.PopChunk();
    chunky.WriteDataChunk("PQUR", kResumeVersion);
    out.WriteInt32(m_lastQueueAddTime);
    out.WriteInt32(m_lastQueueAddResult);
    out.WriteBool(m_spawnListWithheld);
    // The same count and the same order as in "PQUC": the records carry no ids, so Read pairs them
    // with the entries by position and refuses a different count.
    out.WriteUInt32(static_cast<uint32_t>(loaded ? m_loaded.size() : m_queued.size()));
    const auto writeResume = [&out](const ProductionQueueEntry& entry)
    {
        out.WriteInt32(entry.postDelay);
        out.WriteInt32(entry.value0);
        out.WriteInt32(entry.value1);
    };
    if (loaded)
    {
        for (const LoadedEntry& entry : m_loaded)
        {
            writeResume(entry.entry);
        }
    }
    for (const ProductionQueueEntry& entry : m_queued)
    {
        writeResume(entry);
    }
    chunky.PopChunk();
    // The first pop closes "PQUR", this one the enclosing "PQUE" folder.
    chunky.PopChunk();
}

// Fills a SavedQueue and leaves the queue itself unchanged, so an exception thrown half way costs
// the present state nothing. The name of the next folder decides between this format and the older
// one.
ProductionQueue::SavedQueue ProductionQueue::Read(fs::Chunky& chunky) const
{
    if (NextIsFolderChunk(chunky, "PRDQ"))
    {
        return ReadOld(chunky);
    }
    if (chunky.ReadFolderChunk("PQUE", kQueueVersion).GetVersion() != kQueueVersion ||
        chunky.ReadDataChunk("PQUD", kQueueVersion).GetVersion() != kQueueVersion)
    {
        throw fs::Chunky::Exception("PQUE: unknown version");
    }
    // The two layouts of version 2000 differ in the counters' size.
    const uint32_t countersBytes = chunky.GetCurrentChunk()->GetSize();
    // The counters take 13 bytes in the earlier layout (4 + 4 + 4 + 1) and 4 in the other; any
    // other size is refused.
    const bool earlier = countersBytes == kEarlierCountersBytes;
    if (!earlier && countersBytes != kCountersBytes)
    {
        throw fs::Chunky::Exception("PQUD: unknown layout");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Without "PQUR" the last order's tick and result stay the queue's own.
    SavedQueue saved;
    saved.lastQueueAddTime = m_lastQueueAddTime;
    saved.lastQueueAddResult = m_lastQueueAddResult;
    saved.lastItemId = in.ReadInt32();
    if (earlier)
    {
        saved.lastQueueAddTime = in.ReadInt32();
        saved.lastQueueAddResult = in.ReadInt32();
        saved.hasSpawnListState = true;
        saved.spawnListWithheld = in.ReadBool();
    }
    chunky.PopChunk();
    if (chunky.ReadDataChunk("PQUC", kQueueVersion).GetVersion() != kQueueVersion)
    {
        throw fs::Chunky::Exception("PQUC: unknown version");
    }
    // The entry size depends on the layout, so the one matching the counters read above has to be
    // passed.
    const uint32_t count =
        ReadSavedCount(chunky, earlier ? kEarlierSavedEntryBytes : kSavedEntryBytes,
                       kMaxSavedEntries, "PQUC: queued items");
    for (uint32_t i = 0; i < count; ++i)
    {
        LoadedEntry entry;
        const int32_t kind = in.ReadInt32();
        entry.blueprintType = in.ReadInt32();
        entry.blueprintID = in.ReadUInt32();
        entry.entry.itemId = in.ReadInt32();
        entry.entry.timeLeft = in.ReadFloat();
        entry.entry.totalTime = in.ReadFloat();
        entry.entry.hasLocation = in.ReadBool();
        entry.entry.location = ReadSavedPoint(in);
        const uint8_t ownerKind = in.ReadUInt8();
        const uint32_t ownerID = in.ReadUInt32();
        entry.playerID = in.ReadUInt32();
        // An order without build time never becomes an entry, so a total of 0 or less marks a
        // damaged record. The time left is tested for being finite only, because a last step that
        // overshoots may leave it negative.
        bool damaged = kind < 0 || kind >= ProductionItem::kKindCount ||
                       !std::isfinite(entry.entry.timeLeft) ||
                       !std::isfinite(entry.entry.totalTime) || !(entry.entry.totalTime > 0.0f) ||
                       !IsFinitePoint(entry.entry.location);
        if (earlier)
        {
            // Read in the order the fields were written and before any test, so that the stream
            // stays in step.
            entry.entry.postDelay = in.ReadInt32();
            entry.entry.value0 = in.ReadInt32();
            entry.entry.value1 = in.ReadInt32();
            const bool started = in.ReadBool();
            // Population was reserved only as an order started.
            damaged = damaged || entry.entry.value0 < 0 || entry.entry.value1 < 0 ||
                      (!started && (entry.entry.value0 != 0 || entry.entry.value1 != 0));
        }
        else
        {
            // Without "PQUR", a started order's share of the player's saved reservation is its
            // own again, so that it is given back when the order leaves.
            entry.holdsItemPopulation = entry.entry.HasStarted();
        }
        if (damaged)
        {
            throw fs::Chunky::Exception("PQUC: a damaged queued item");
        }
        // Every entry is the queue's own owner's; the record only names it.
        (void)ownerID;
        // The byte is unsigned, so testing the upper end is enough.
        if (ownerKind > OwnerPointer::OP_Player)
        {
            throw fs::Chunky::Exception("PQUC: a queued item of an unknown owner kind");
        }
        // The cast is good only because a kind out of range has already thrown.
        entry.kind = static_cast<ProductionItem::Kind>(kind);
        saved.entries.push_back(std::move(entry));
    }
    chunky.PopChunk();
    if (!earlier && OpenOptionalDataChunk(chunky, "PQUR", kResumeVersion))
    {
        saved.lastQueueAddTime = in.ReadInt32();
        saved.lastQueueAddResult = in.ReadInt32();
        saved.hasSpawnListState = true;
        saved.spawnListWithheld = in.ReadBool();
        // The count has to equal the number of entries just read, since the records below are
        // matched to them one by one.
        if (ReadSavedCount(chunky, kResumeEntryBytes, kMaxSavedEntries, "PQUR: queued items") !=
            saved.entries.size())
        {
            throw fs::Chunky::Exception("PQUR: not one record per queued item");
        }
        for (LoadedEntry& entry : saved.entries)
        {
            entry.entry.postDelay = in.ReadInt32();
            entry.entry.value0 = in.ReadInt32();
            entry.entry.value1 = in.ReadInt32();
            if (entry.entry.value0 < 0 || entry.entry.value1 < 0)
            {
                throw fs::Chunky::Exception("PQUR: a negative reservation");
            }
            // The exact amounts are known now, which overrides the guess made from HasStarted
            // above. Left set, the flag would make ResolveLoadedItems replace them with the item's
            // present cost.
            entry.holdsItemPopulation = false;
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
    return saved;
}

// Reads the older format, in which one data chunk holds counters and entries together and
// blueprints are stored by name. It records no spawn list state and no reserved amounts. Like
// Read, it throws on a damaged record before anything reaches the queue.
ProductionQueue::SavedQueue ProductionQueue::ReadOld(fs::Chunky& chunky)
{
    if (chunky.ReadFolderChunk("PRDQ", kOldQueueVersion).GetVersion() != kOldQueueVersion ||
        chunky.ReadDataChunk("PRQD", kOldQueueVersion).GetVersion() != kOldQueueVersion)
    {
        throw fs::Chunky::Exception("PRDQ: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    SavedQueue saved;
    saved.lastItemId = in.ReadInt32();
    saved.lastQueueAddTime = in.ReadInt32();
    saved.lastQueueAddResult = in.ReadInt32();
    // 41 bytes are the least an entry can take: 4 for the kind, 4 for the length of an empty name,
    // 4 for the id, 8 for two times, 4 each for delay and state, 1 for the flag and 12 for the
    // point. A name adds to that.
    const uint32_t count =
        ReadSavedCount(chunky, kOldSavedEntryBytes, kMaxSavedEntries, "PRDQ: queued items");
    for (uint32_t i = 0; i < count; ++i)
    {
        LoadedEntry entry;
        const int32_t kind = in.ReadInt32();
        std::string name;
        in.ReadString(name, kMaxNameLength);
        entry.entry.itemId = in.ReadInt32();
        entry.entry.timeLeft = in.ReadFloat();
        entry.entry.totalTime = in.ReadFloat();
        entry.entry.postDelay = in.ReadInt32();
        const int32_t state = in.ReadInt32();
        entry.entry.hasLocation = in.ReadBool();
        entry.entry.location = ReadSavedPoint(in);
        // Tested before the state is looked at, so a damaged record is refused even if its order
        // would be dropped as completed.
        if (kind < 0 || kind >= ProductionItem::kKindCount ||
            !std::isfinite(entry.entry.timeLeft) || !std::isfinite(entry.entry.totalTime) ||
            entry.entry.postDelay < 0 || !IsFinitePoint(entry.entry.location))
        {
            throw fs::Chunky::Exception("PRDQ: a damaged queued item");
        }
        // Such a save completed an order before waiting out its delay: one already made has
        // nothing left to do.
        if (state == kOldCompletedState)
        {
            continue;
        }
        entry.kind = static_cast<ProductionItem::Kind>(kind);
        entry.blueprintName = std::move(name);
        // Only an order that had begun held population. ResolveLoadedItems fills in the amounts
        // from the item's cost.
        entry.holdsItemPopulation = state == kOldRunningState;
        saved.entries.push_back(std::move(entry));
    }
    chunky.PopChunk();
    chunky.PopChunk();
    return saved;
}

// The first phase of loading. The entries wait in m_loaded, without items, until
// ResolveLoadedItems attaches them; Update does not see them before that, and Save writes them
// back as they were read.
void ProductionQueue::Restore(SavedQueue&& saved)
{
    m_lastItemId = saved.lastItemId;
    m_lastQueueAddTime = saved.lastQueueAddTime;
    m_lastQueueAddResult = saved.lastQueueAddResult;
    m_loadedSpawnListState = saved.hasSpawnListState;
    m_spawnListWithheld = saved.spawnListWithheld;
    m_loaded = std::move(saved.entries);
    // Orders queued before the load are dropped without refund or release, since the loaded state
    // takes their place.
    m_queued.clear();
}

void ProductionQueue::Load(fs::Chunky& chunky)
{
    // Read has to finish before Restore starts, so a save that throws leaves the queue as it was.
    Restore(Read(chunky));
}
