/*
 * Keeps one record for each producer of the computer player, in separate lists for entities,
 * squads and the player, and answers production questions from them. Update first brings the
 * records in step and runs their senders, then recounts what the player has and regathers what the
 * records offer. Counts and offers are therefore a snapshot of the last turn, while the producer
 * checks ask the record itself at the time of the call. Most queries choose a list by item kind
 * and then narrow it by validity, busy owner and squad. Limits and the list of waiting squads lie
 * outside that cycle and change only through their own methods.
 */
#include "game/gamemod/ai/aiproductionqueueregistry.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/game/src/gameobj/ai/gameai.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
using CountMap = AIProductionQueueRegistry::BlueprintMap;

// Used as the id list when there is no player: RefreshQueues then still purges its records but
// adds none.
const std::vector<uint32_t> kNoIDs;

// Blueprint ids count within their group type: the key holds both.
uint64_t KeyOf(const PropertyBagGroup& blueprint)
{
    // The type fills the high half and the id the low half: type 2 with id 5 gives
    // 0x0000000200000005. Entries thus sort by type first and by id within it.
    return (static_cast<uint64_t>(static_cast<uint32_t>(blueprint.GetType())) << 32) |
           blueprint.GetID();
}

// Gives the matching entry or, when there is none, the place where inserting the key keeps the map
// sorted. Callers must compare the key themselves.
CountMap::iterator LowerBound(CountMap& map, uint64_t key)
{
    return std::lower_bound(map.begin(), map.end(), key,
                            [](const auto& entry, uint64_t k) { return entry.first < k; });
}

// A null blueprint and a missing entry both give null, so each caller picks its own default: 0 for
// counts, kNoLimit for limits. The pointer leads into the vector and must not be kept across an
// insertion or a clear.
const uint32_t* Find(const CountMap& map, const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr)
    {
        return nullptr;
    }
    const uint64_t key = KeyOf(*blueprint);
    const auto at = std::lower_bound(map.begin(), map.end(), key,
                                     [](const auto& entry, uint64_t k) { return entry.first < k; });
    // The end test has to come first, as the end iterator must not be read.
    return at != map.end() && at->first == key ? &at->second : nullptr;
}

// The entry of the blueprint, made with 0 when missing.
uint32_t& Entry(CountMap& map, const PropertyBagGroup& blueprint)
{
    const uint64_t key = KeyOf(blueprint);
    auto at = LowerBound(map, key);
    // The search can land on a larger key: with keys 3 and 7 stored, 5 lands on 7, and the new
    // entry goes in before it.
    if (at == map.end() || at->first != key)
    {
        // Inserting may move the vector's storage, so the iterator is taken anew from the result.
        // For the same reason the returned reference holds only until the next insertion.
        at = map.insert(at, {key, 0u});
    }
    return at->second;
}

// Null is ignored here, so callers can pass on a blueprint without testing it.
void Raise(CountMap& map, const PropertyBagGroup* blueprint)
{
    if (blueprint != nullptr)
    {
        ++Entry(map, *blueprint);
    }
}

// Only completed upgrades count, once per holder: the same upgrade completed on three squads adds
// three.
void RaiseEach(CountMap& map, const UpgradeContainer& upgrades)
{
    for (const PropertyBagGroup* upgrade : upgrades.GetCompleted())
    {
        Raise(map, upgrade);
    }
}

// The squad the owner is or belongs to; null for none.
const Squad* SquadOf(const ConstOwnerPointer& owner)
{
    if (owner.GetKind() == OwnerPointer::OP_Squad)
    {
        return owner.GetSquad();
    }
    // Membership is resolved through the world by id, so without a world an entity is treated as
    // belonging to no squad.
    const Entity* entity = owner.GetEntity();
    return entity != nullptr && g_World != nullptr ? g_World->GetSquadFromID(entity->GetSquadID())
                                                   : nullptr;
}

// The filter and the squad are separate conditions and both must hold. QF_NotSquad together with a
// given squad lets nothing through, because an owner without a squad never equals that squad.
bool PassesFilter(const AIProductionQueue& queue, int32_t filter, const Squad* squad)
{
    const Squad* ownerSquad = SquadOf(queue.GetOwnerPointer());
    if ((filter == AIProductionQueueRegistry::QF_NotSquad && ownerSquad != nullptr) ||
        (filter == AIProductionQueueRegistry::QF_Squad && ownerSquad == nullptr))
    {
        return false;
    }
    return squad == nullptr || ownerSquad == squad;
}

// `accept` is asked only after the check has refused, with the refusals it wrote. Given
// CanProduceNow, a queue refused for reason 15 alone still counts as accepted; with null, any
// refusal rules the queue out.
bool Accepts(const AIProductionQueue& queue, int32_t kind, const PropertyBagGroup* blueprint,
             AIProductionQueueRegistry::AcceptReasons accept)
{
    AIProductionQueue::Reasons reasons;
    return queue.ValidateProduction(kind, blueprint, reasons) ||
           (accept != nullptr && accept(reasons));
}

bool Succeeds(const AIProductionQueue& queue, int32_t kind, const PropertyBagGroup* blueprint)
{
    return Accepts(queue, kind, blueprint, nullptr);
}

// Every valid queue's sender sends what it may.
void UpdateSenders(AIManager<AIProductionQueue>& queues)
{
    for (AIProductionQueue* queue : queues.GetObjects())
    {
        if (queue->IsValid())
        {
            queue->GetSender().Update();
        }
    }
}

// Squad::InvalidID means any owner, including one without a squad. With a real id, an entity
// matches through the squad it belongs to.
bool MatchesSquadFilter(const AIProductionQueue& queue, uint32_t squadID)
{
    if (squadID == Squad::InvalidID)
    {
        return true;
    }
    const Squad* squad = SquadOf(queue.GetOwnerPointer());
    return squad != nullptr && squad->GetID() == squadID;
}
}  // namespace

AIProductionQueueRegistry::AIProductionQueueRegistry(AIPlayer* host, const Player* player,
                                                     CommandProxy* proxy)
    : m_host(host), m_player(player), m_proxy(proxy)
{
    // The reserved sizes only save reallocations; the lists may grow past them.
    for (auto& list : m_producible)
    {
        list.reserve(20);
    }
    m_counts.reserve(64);
    m_limits.reserve(32);
    if (m_player != nullptr && m_proxy != nullptr)
    {
        // This is the only place that adds a player record, and Update does not purge that list.
        // Without a player or a proxy the list stays empty, which is why the queries test for
        // empty before taking the front.
        m_playerQueues.Add(new AIProductionQueue(ConstOwnerPointer(m_player), &m_playerQueues,
                                                 m_host, m_player, *m_proxy));
    }
}

void AIProductionQueueRegistry::Update()
{
    // The two refreshes run their own senders, so only the player's sender is run separately. The
    // offers must be gathered after the refreshes, or a producer added this turn would be missing
    // from them until the next one.
    UpdateEntityQueues();
    UpdateSquadQueues();
    UpdateSenders(m_playerQueues);
    RebuildCounts();
    RebuildProducible();
}

void AIProductionQueueRegistry::UpdateEntityQueues()
{
    RefreshQueues(m_entityQueues, m_player != nullptr ? m_player->GetEntities() : kNoIDs,
                  [](uint32_t id)
                  {
                      // The world needs no test here, because RefreshQueues returns before calling
                      // this when there is none.
                      const Entity* entity = g_World->GetEntityFromID(id);
                      return IsEntityAliveAndSpawned(entity) &&
                                     GetEntityProductionQueueExt(entity) != nullptr
                                 ? ConstOwnerPointer(entity)
                                 : ConstOwnerPointer();
                  });
}

void AIProductionQueueRegistry::UpdateSquadQueues()
{
    RefreshQueues(m_squadQueues, m_player != nullptr ? m_player->GetSquads() : kNoIDs,
                  [](uint32_t id)
                  {
                      const Squad* squad = g_World->GetSquadFromID(id);
                      return FindSquadProductionQueueExt(squad) != nullptr
                                 ? ConstOwnerPointer(squad)
                                 : ConstOwnerPointer();
                  });
}

template <typename ProducerOf>
void AIProductionQueueRegistry::RefreshQueues(AIManager<AIProductionQueue>& queues,
                                              const std::vector<uint32_t>& ids,
                                              ProducerOf producerOf)
{
    // Purging comes before the early return, so it happens even when no record can be added.
    queues.Purge();
    if (g_World == nullptr || m_proxy == nullptr)
    {
        return;
    }
    for (const uint32_t id : ids)
    {
        const ConstOwnerPointer owner = producerOf(id);
        // A record that outlived the purge is found by its producer's id and left in place, so its
        // sender carries on instead of starting anew. The test also keeps an id listed twice from
        // getting two records.
        if (owner.GetKind() != OwnerPointer::OP_None && queues.FindById(id) == nullptr)
        {
            queues.Add(new AIProductionQueue(owner, &queues, m_host, m_player, *m_proxy));
        }
    }
    // Runs after the additions, so new records get their first sender update in the same turn.
    UpdateSenders(queues);
}

void AIProductionQueueRegistry::RebuildCounts()
{
    // Cleared before the guard, so without a player or a world every count reads as 0 rather than
    // as an old value.
    m_counts.clear();
    if (m_player == nullptr || g_World == nullptr)
    {
        return;
    }
    for (const uint32_t id : m_player->GetSquads())
    {
        const Squad* squad = g_World->GetSquadFromID(id);
        // One living member is enough for the squad to count. Squads and entities are counted
        // under their own blueprints: a squad adds one however many members it has, and each
        // living entity of the player adds one more to its entity blueprint.
        if (!IsAnySquadMemberAliveAndSpawned(squad))
        {
            continue;
        }
        Raise(m_counts, squad->GetBlueprint());
        if (const SquadUpgradeExt* upgrades = FindSquadUpgradeExt(squad))
        {
            RaiseEach(m_counts, upgrades->GetUpgrades());
        }
    }
    for (const uint32_t id : m_player->GetEntities())
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        if (!IsEntityAliveAndSpawned(entity))
        {
            continue;
        }
        Raise(m_counts, entity->GetBlueprint());
        if (const UpgradeExt* upgrades = UpgradeExt::Of(*entity))
        {
            RaiseEach(m_counts, upgrades->GetUpgrades());
        }
    }
    // The player's own list has no const accessor; it is only read here.
    if (const auto* player = dynamic_cast<const ModPlayer*>(m_player))
    {
        RaiseEach(m_counts, const_cast<ModPlayer*>(player)->GetUpgrades());
    }
}

void AIProductionQueueRegistry::RebuildProducible()
{
    for (auto& list : m_producible)
    {
        list.clear();
    }
    for (const AIManager<AIProductionQueue>* registry :
         {&m_entityQueues, &m_squadQueues, &m_playerQueues})
    {
        for (const AIProductionQueue* queue : registry->GetObjects())
        {
            // Validity is tested before the production data is asked for; a record without data
            // offers nothing and is skipped.
            const ProductionQueue* data = queue->IsValid() ? queue->GetProductionData() : nullptr;
            if (data == nullptr)
            {
                continue;
            }
            for (int32_t kind = 0; kind < kKindCount; ++kind)
            {
                auto& list = m_producible[static_cast<size_t>(kind)];
                for (const auto& item :
                     data->GetProducible(static_cast<ProductionItem::Kind>(kind)))
                {
                    const PropertyBagGroup* blueprint =
                        item != nullptr ? item->GetBlueprint() : nullptr;
                    // Keeps each blueprint once per kind, in order of first appearance: entity
                    // producers, then squads, then the player. An empty item is entered as a null
                    // blueprint, so readers of the list must allow for null.
                    if (std::find(list.begin(), list.end(), blueprint) == list.end())
                    {
                        list.push_back(blueprint);
                    }
                }
            }
        }
    }
}

// Whatever was finished or lost since the last update is not reflected yet.
uint32_t AIProductionQueueRegistry::GetCount(const PropertyBagGroup* blueprint) const
{
    const uint32_t* count = Find(m_counts, blueprint);
    return count != nullptr ? *count : 0u;
}

// kNoLimit is the largest 32-bit value, so a caller can compare a count with the result directly,
// without a special case.
uint32_t AIProductionQueueRegistry::GetLimit(const PropertyBagGroup* blueprint) const
{
    const uint32_t* limit = Find(m_limits, blueprint);
    return limit != nullptr ? *limit : kNoLimit;
}

// Replaces an earlier limit for the same blueprint. A limit of 0 makes CanProduce refuse it even
// when the player has none.
void AIProductionQueueRegistry::SetLimit(const PropertyBagGroup& blueprint, uint32_t limit)
{
    Entry(m_limits, blueprint) = limit;
}

// Each kind is served by just one list, so callers never have to search across lists. They must
// handle null for an unknown kind.
const AIManager<AIProductionQueue>* AIProductionQueueRegistry::QueuesFor(int32_t kind) const
{
    switch (kind)
    {
        case ProductionItem::PITEM_Upgrade:
        case ProductionItem::PITEM_Spawn:
            return &m_entityQueues;
        case ProductionItem::PITEM_SquadUpgrade:
        case ProductionItem::PITEM_SquadReinforce:
            return &m_squadQueues;
        case ProductionItem::PITEM_PlayerUpgrade:
            return &m_playerQueues;
        default:
            return nullptr;
    }
}

// Without a proxy no owner counts as busy.
bool AIProductionQueueRegistry::IsOwnerBusy(const AIProductionQueue& queue) const
{
    return m_proxy != nullptr && m_proxy->IsOwnerBusy(queue.GetOwnerPointer());
}

bool AIProductionQueueRegistry::CanProduce(int32_t kind, const PropertyBagGroup* blueprint,
                                           bool now, int32_t filter, const Squad* squad,
                                           AcceptReasons accept) const
{
    // With a limit of 2, one owned passes and two are refused. The count covers living squads and
    // entities and completed upgrades, so an item still in production does not use up the limit.
    if (blueprint == nullptr || GetCount(blueprint) >= GetLimit(blueprint))
    {
        return false;
    }
    // The player belongs to no squad, so QF_Squad refuses at once, and the `squad` argument plays
    // no part for this kind.
    if (kind == ProductionItem::PITEM_PlayerUpgrade)
    {
        const AIProductionQueue* queue =
            m_playerQueues.GetObjects().empty() ? nullptr : m_playerQueues.GetObjects().front();
        if (queue == nullptr || filter == QF_Squad ||
            (now && queue->IsValid() && IsOwnerBusy(*queue)))
        {
            return false;
        }
        return Accepts(*queue, kind, blueprint, accept);
    }
    const AIManager<AIProductionQueue>* queues = QueuesFor(kind);
    if (queues == nullptr)
    {
        return false;
    }
    // Stops at the first queue that passes. Validity comes first and the production check last, so
    // the check runs only for queues that the other tests let through.
    return std::any_of(queues->GetObjects().begin(), queues->GetObjects().end(),
                       [&](const AIProductionQueue* queue)
                       {
                           return queue->IsValid() && !(now && IsOwnerBusy(*queue)) &&
                                  PassesFilter(*queue, filter, squad) &&
                                  Accepts(*queue, kind, blueprint, accept);
                       });
}

// Counts offers only: a queue that is busy, or whose production check would refuse at the moment,
// is included.
uint32_t AIProductionQueueRegistry::GetNumCanProduce(int32_t kind,
                                                     const PropertyBagGroup* blueprint) const
{
    const AIManager<AIProductionQueue>* queues = QueuesFor(kind);
    if (queues == nullptr || blueprint == nullptr)
    {
        return 0;
    }
    return static_cast<uint32_t>(std::count_if(
        queues->GetObjects().begin(), queues->GetObjects().end(),
        [&](const AIProductionQueue* queue)
        {
            return queue->IsValid() &&
                   queue->FindItemIndex(kind, blueprint) != AIProductionQueue::kNoItem;
        }));
}

uint32_t AIProductionQueueRegistry::GetNumRequestsForProducer(
    int32_t kind, const PropertyBagGroup* blueprint,
    const std::vector<AIProductionRequest>& requests) const
{
    const AIManager<AIProductionQueue>* queues = QueuesFor(kind);
    // Starting from the largest value lets the minimum work without a special case. Two offering
    // queues that could serve 3 and 1 of the requests give 1.
    uint32_t fewest = kNoRequests;
    if (queues == nullptr || blueprint == nullptr)
    {
        return fewest;
    }
    for (const AIProductionQueue* queue : queues->GetObjects())
    {
        if (queue->IsValid() && queue->FindItemIndex(kind, blueprint) != AIProductionQueue::kNoItem)
        {
            fewest = std::min(fewest, queue->CountQueuedRequests(requests));
        }
    }
    return fewest;
}

AIProductionQueue* AIProductionQueueRegistry::GetPlayerProducer(
    int32_t kind, const PropertyBagGroup* blueprint) const
{
    // The list holds one record at most, so the front is the player's.
    AIProductionQueue* queue =
        m_playerQueues.GetObjects().empty() ? nullptr : m_playerQueues.GetObjects().front();
    if (queue == nullptr || (queue->IsValid() && IsOwnerBusy(*queue)) ||
        !Succeeds(*queue, kind, blueprint))
    {
        return nullptr;
    }
    return queue;
}

AIProductionQueue* AIProductionQueueRegistry::FindEntityProducer(int32_t kind,
                                                                 const PropertyBagGroup* blueprint,
                                                                 uint32_t squadID) const
{
    std::vector<std::pair<float, AIProductionQueue*>> candidates;
    for (AIProductionQueue* queue : m_entityQueues.GetAvailable())
    {
        if (!queue->IsValid() || IsOwnerBusy(*queue) || !MatchesSquadFilter(*queue, squadID) ||
            !Succeeds(*queue, kind, blueprint))
        {
            continue;
        }
        // Position matters only for spawning; for other kinds the first queue that passes is
        // returned without looking at the threat map.
        if (kind != ProductionItem::PITEM_Spawn)
        {
            return queue;
        }
        candidates.emplace_back(ThreatKey(*queue), queue);
    }
    // A producer standing where the threat map's combined value is positive first; equal keys
    // keep list order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // With keys 0, 2, 2 in list order the second queue wins: the larger key goes first and the
    // stable sort keeps the tie in order.
    return candidates.empty() ? nullptr : candidates.front().second;
}

float AIProductionQueueRegistry::ThreatKey(const AIProductionQueue& queue) const
{
    const Entity* entity = queue.GetOwnerPointer().GetEntity();
    const AIThreatMap* map = m_host != nullptr ? m_host->GetThreatMap() : nullptr;
    // Without a map, or for an owner that cannot be placed on it this way, the key is the same as
    // for a cell that is not positive, so such a producer stays a candidate.
    if (map == nullptr || entity == nullptr || QueryEntityExt0(entity) == nullptr)
    {
        return 0.0f;
    }
    // Only the sign counts: combined values of 0.1 and 50 both give 2, so a higher value wins no
    // preference.
    return map->GetCombinedThreat(entity->GetPosition()) > 0.0f ? 2.0f : 0.0f;
}

AIProductionQueue* AIProductionQueueRegistry::FindSquadProducer(int32_t kind,
                                                                const PropertyBagGroup* blueprint,
                                                                uint32_t squadID) const
{
    for (AIProductionQueue* queue : m_squadQueues.GetAvailable())
    {
        const Squad* squad = queue->GetOwnerPointer().GetSquad();
        // The null test must stay ahead of the fill and suppression calls, which take the squad. A
        // fill of exactly 0.6 passes, 0.5 does not.
        if (IsOwnerBusy(*queue) || !queue->IsValid() || squad == nullptr ||
            !MatchesSquadFilter(*queue, squadID) || GetSquadLoadoutFill(squad) < kMinSquadFill ||
            IsSquadSuppressed(squad) || !Succeeds(*queue, kind, blueprint))
        {
            continue;
        }
        return queue;
    }
    return nullptr;
}

const std::vector<const PropertyBagGroup*>& AIProductionQueueRegistry::GetProducible(
    int32_t kind) const
{
    // Static because a reference is returned and has to outlive the call. The real lists are
    // refilled on each update, so iterators into them must not be kept across one.
    static const std::vector<const PropertyBagGroup*> kNone;
    return kind >= 0 && kind < kKindCount ? m_producible[static_cast<size_t>(kind)] : kNone;
}

void AIProductionQueueRegistry::AddReinforcementSquad(const Squad& squad)
{
    // A squad that is already waiting keeps its place instead of moving to the end.
    if (std::find(m_reinforcementSquads.begin(), m_reinforcementSquads.end(), squad.GetID()) ==
        m_reinforcementSquads.end())
    {
        m_reinforcementSquads.push_back(squad.GetID());
    }
}

void AIProductionQueueRegistry::RemoveReinforcementSquad(const Squad& squad)
{
    // The others keep their order, and removing a squad that is not waiting changes nothing.
    m_reinforcementSquads.erase(
        std::remove(m_reinforcementSquads.begin(), m_reinforcementSquads.end(), squad.GetID()),
        m_reinforcementSquads.end());
}

AIProductionQueue* AIProductionQueueRegistry::FindReinforceQueue(const PropertyBagGroup* blueprint,
                                                                 uint32_t squadID) const
{
    for (const uint32_t id : m_reinforcementSquads)
    {
        // The list holds ids, not pointers, and Update does not prune it, so an id may no longer
        // lead to a squad; it is then passed over.
        const Squad* squad = g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr;
        if (squad == nullptr || squad->GetBlueprint() != blueprint ||
            (squadID != Squad::InvalidID && id != squadID))
        {
            continue;
        }
        AIProductionQueue* queue = m_squadQueues.FindById(id);
        // A held queue does not end the search: the next waiting squad of the same blueprint may
        // still serve. Fill and suppression are not tested here, unlike in FindSquadProducer.
        if (queue != nullptr && queue->IsValid() && !queue->IsHeld())
        {
            return queue;
        }
    }
    return nullptr;
}

ResourceAmount AIProductionQueueRegistry::GetReinforcementCostAt(size_t index) const
{
    const Squad* squad = index < m_reinforcementSquads.size() && g_World != nullptr
                             ? g_World->GetSquadFromID(m_reinforcementSquads[index])
                             : nullptr;
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    const auto* loadout = controller != nullptr
                              ? dynamic_cast<const SquadLoadoutExt*>(controller->QI(SEXTID_Loadout))
                              : nullptr;
    if (loadout == nullptr)
    {
        return {};
    }
    // A limit of 6 with 4 members leaves 2 missing; 7 members give 0 instead of a negative cost.
    // The member count is cast so that the subtraction is signed and cannot wrap around.
    const int32_t missing = std::max(
        0, loadout->GetTotalLoadoutLimit() - static_cast<int32_t>(squad->GetMemberCount()));
    // The reinforcement cost is multiplied by the missing members, so a full squad costs nothing.
    return Scale(GetSquadReinforceCost(squad->GetBlueprint(), m_player, squad),
                 static_cast<float>(missing));
}

// Worked out afresh on each call from the squads' present member counts. A waiting squad that no
// longer exists adds zero.
ResourceAmount AIProductionQueueRegistry::GetTotalReinforcementCost() const
{
    ResourceAmount total;
    for (size_t i = 0; i < m_reinforcementSquads.size(); ++i)
    {
        total += GetReinforcementCostAt(i);
    }
    return total;
}
