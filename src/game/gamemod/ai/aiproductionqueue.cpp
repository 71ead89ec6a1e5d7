/*
 * Presents one owner's production queue to the AI as a resource, and answers what the owner is
 * making, what it could make and at what cost. Member queries on the queue pass through IsValid()
 * first, so an owner that changed hands reads as having no queue. ValidateProduction() instead
 * asks the command proxy, whose reason codes CanProduceEventually() and CanProduceNow() then
 * judge. The free functions work from an owner, a queue or a request list and need no
 * AIProductionQueue. The queries here change no queue.
 */
#include "game/gamemod/ai/aiproductionqueue.h"

#include <algorithm>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
// Other owner kinds get resource id 0 in the constructor and never become valid.
bool IsProducerKind(const ConstOwnerPointer& owner)
{
    return owner.GetKind() == OwnerPointer::OP_Entity ||
           owner.GetKind() == OwnerPointer::OP_Squad || owner.GetKind() == OwnerPointer::OP_Player;
}
}  // namespace

// The player's id is copied at construction, and IsValid() later compares the owner's current
// player with it. The proxy is kept by address, so it must outlive this object.
AIProductionQueue::AIProductionQueue(const ConstOwnerPointer& owner, AIManagerBase* manager,
                                     AIPlayer* host, const Player* player, CommandProxy& proxy)
    : AIResource(IsProducerKind(owner) ? owner.GetID() : 0u, manager, host),
      m_owner(owner),
      m_playerID(player != nullptr ? player->GetID() : Player::InvalidID),
      m_proxy(&proxy),
      m_sender(owner, proxy)
{
}

AIProductionQueue::~AIProductionQueue() = default;

bool AIProductionQueue::IsValid() const
{
    if (!IsProducerKind(m_owner))
    {
        return false;
    }
    // Read anew on each call, so the resource turns invalid once the owner has no player or
    // belongs to a different one.
    const Player* player = m_owner.GetOwningPlayer();
    return player != nullptr && player->GetID() == m_playerID;
}

const ProductionQueue* AIProductionQueue::GetProductionData() const
{
    return GetOwnerProductionQueue(m_owner);
}

const PropertyBagGroup* AIProductionQueue::GetCurrentProduction() const
{
    const ProductionQueue* queue = IsValid() ? GetProductionData() : nullptr;
    // The front entry is the current production. Its item can be null, which reads the same as an
    // empty queue.
    if (queue == nullptr || queue->GetQueued().empty() ||
        queue->GetQueued().front().item == nullptr)
    {
        return nullptr;
    }
    return queue->GetQueued().front().item->GetBlueprint();
}

bool AIProductionQueue::ValidateProduction(int32_t kind, const PropertyBagGroup* blueprint,
                                           Reasons& reasons) const
{
    // For an unsuitable owner kind the proxy is not asked and reasons stays as passed in. Callers
    // need the returned bool as well, since an empty list satisfies both reason checks below.
    return IsProducerKind(m_owner) && m_proxy->CanProduce(m_owner, kind, blueprint, reasons);
}

int32_t AIProductionQueue::FindItemIndex(int32_t kind, const PropertyBagGroup* blueprint) const
{
    const ProductionQueue* queue = IsValid() ? GetProductionData() : nullptr;
    // The range test must precede the cast below, because kind arrives as a plain integer.
    if (queue == nullptr || kind < 0 || kind >= ProductionItem::kKindCount)
    {
        return kNoItem;
    }
    const ProductionQueue::ItemList& items =
        queue->GetProducible(static_cast<ProductionItem::Kind>(kind));
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Null entries are skipped but still take up an index: in a list of null, A, B, blueprint
        // B is found at 2.
        if (items[i] != nullptr && items[i]->GetBlueprint() == blueprint)
        {
            return static_cast<int32_t>(i);
        }
    }
    return kNoItem;
}

// Counts the requests whose blueprint is in this queue's producible lists, without looking at cost
// or limits. Two requests for the same blueprint count as two, and an invalid queue gives 0.
uint32_t AIProductionQueue::CountQueuedRequests(
    const std::vector<AIProductionRequest>& requests) const
{
    return static_cast<uint32_t>(
        std::count_if(requests.begin(), requests.end(),
                      [this](const AIProductionRequest& request)
                      { return FindItemIndex(request.kind, request.blueprint) != kNoItem; }));
}

// A single code outside the accepted set is enough to fail: 4 and 15 together pass, 4 and 11 do
// not. An empty list passes.
bool CanProduceEventually(const AIProductionQueue::Reasons& reasons)
{
    return std::all_of(reasons.begin(), reasons.end(),
                       [](int32_t reason)
                       { return (reason >= 3 && reason <= 10) || reason == 12 || reason == 15; });
}

bool CanProduceNow(const AIProductionQueue::Reasons& reasons)
{
    // Stricter than the check above: 15 alone passes, 15 with 4 does not. Whatever passes here
    // also passes CanProduceEventually().
    return std::all_of(reasons.begin(), reasons.end(), [](int32_t reason) { return reason == 15; });
}

ResourceAmount GetProductionCost(int32_t kind, const ConstOwnerPointer& owner,
                                 const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr)
    {
        return {};
    }
    // The three upgrade kinds share one price source, while the squad kinds are priced for the
    // owning player. Reinforcement also depends on the owner's own squad. Any other kind gives a
    // default amount, as a null blueprint does.
    switch (kind)
    {
        case ProductionItem::PITEM_Upgrade:
        case ProductionItem::PITEM_SquadUpgrade:
        case ProductionItem::PITEM_PlayerUpgrade:
            return RequireUpgradeBag(*blueprint)->GetCostForOwner(blueprint->GetID(), owner);
        case ProductionItem::PITEM_Spawn:
            return GetSquadLoadoutCost(blueprint, nullptr, owner.GetOwningPlayer());
        case ProductionItem::PITEM_SquadReinforce:
            return GetSquadReinforceCost(blueprint, owner.GetOwningPlayer(), owner.GetSquad());
        default:
            return {};
    }
}

bool IsProductionItemUnavailable(const ConstOwnerPointer& owner, int32_t kind,
                                 const PropertyBagGroup* blueprint)
{
    const Player* player = owner.GetOwningPlayer();
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    // Without a player still in the game, a queue and a kind in range, the item counts as
    // unavailable. The range test also guards the cast below.
    if (player == nullptr || player->IsOutOfGame() || queue == nullptr || kind < 0 ||
        kind >= ProductionItem::kKindCount)
    {
        return true;
    }
    const auto itemKind = static_cast<ProductionItem::Kind>(kind);
    const ProductionItem* item = queue->FindProductionItem(itemKind, blueprint);
    if (item == nullptr)
    {
        return true;
    }
    const int32_t maximum = item->GetMaxCount(queue->GetControllingContext(nullptr));
    // A negative maximum means no limit. Otherwise the queued ones use it up: with a maximum of 3,
    // two queued leave 1 and the item is available, three leave 0 and it is not. Subtracting in 64
    // bits keeps the result signed and free of overflow.
    return maximum >= 0 && static_cast<int64_t>(maximum) -
                                   static_cast<int64_t>(queue->CountQueued(itemKind, blueprint)) <=
                               0;
}

bool IsFirstInProductionQueue(const ProductionQueue* queue, int32_t kind,
                              const PropertyBagGroup* blueprint)
{
    if (queue == nullptr || queue->GetQueued().empty())
    {
        return false;
    }
    const ProductionItem* item = queue->GetQueued().front().item;
    // Only the front entry is compared, so a match further back gives false. An out-of-range kind
    // needs no test here because it is compared, not cast.
    return item != nullptr && item->GetKind() == kind && item->GetBlueprint() == blueprint;
}

// Adds to the rating without clearing it, so a caller can sum several lists or kinds into one.
// Repeated requests are added once each.
void SumQueuedSquadRatings(const std::vector<AIProductionRequest>& requests, int32_t kind,
                           AIClassRating& rating)
{
    for (const AIProductionRequest& request : requests)
    {
        // The type test ensures that FromSquadBlueprint() receives squad blueprints only, whatever
        // kind the caller asks for.
        if (request.kind == kind && request.blueprint != nullptr &&
            request.blueprint->GetType() == BGT_Squad)
        {
            rating.Add(AIClassRating::FromSquadBlueprint(*request.blueprint));
        }
    }
}
