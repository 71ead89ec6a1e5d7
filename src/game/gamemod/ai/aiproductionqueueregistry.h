#pragma once

// The computer player's view of what it can produce and of what it has: a production queue
// record for every producer of its player (its producing entities, its producing squads and
// the player itself), kept in step each thinking turn; how many of each blueprint the player
// has; the blueprints its producers offer per item kind; and the limits its scripts set. It
// answers which producer should make a blueprint and whether one can.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aimanager.h"
#include "game/gamemod/ai/aiproductionqueue.h"

class AIPlayer;
class CommandProxy;
class Player;
class PropertyBagGroup;
class Squad;

class AIProductionQueueRegistry
{
public:
    static constexpr int32_t kKindCount = 5;
    static constexpr uint32_t kNoLimit = 4294967295u;
    static constexpr uint32_t kNoRequests = 4294967295u;
    // The share of its loadout a squad producer must have.
    static constexpr float kMinSquadFill = 0.6f;
    // Sorted by blueprint (group type and id), searched by binary search.
    using BlueprintMap = std::vector<std::pair<uint64_t, uint32_t>>;

    // Which queues CanProduce looks at.
    enum QueueFilter : int32_t
    {
        QF_All = 0,
        QF_NotSquad = 1,  // owners that belong to no squad
        QF_Squad = 2,     // owners that are or belong to a squad
    };
    // Accepts the refusals of a production check that failed.
    using AcceptReasons = bool (*)(const AIProductionQueue::Reasons&);

    // `player` the host's player (null: no player queue). A queue for the player is made.
    AIProductionQueueRegistry(AIPlayer* host, const Player* player, CommandProxy* proxy);
    AIProductionQueueRegistry(const AIProductionQueueRegistry&) = delete;
    AIProductionQueueRegistry& operator=(const AIProductionQueueRegistry&) = delete;

    // Once per thinking turn: the queues purged and made for new producers, every valid
    // queue's sender run, the counts and the producible lists rebuilt.
    void Update();

    // How many of the blueprint the player has (squads, entities, their upgrades and the
    // player's own), as of the last update.
    uint32_t GetCount(const PropertyBagGroup* blueprint) const;
    // A script's limit for the blueprint; kNoLimit when none.
    uint32_t GetLimit(const PropertyBagGroup* blueprint) const;
    void SetLimit(const PropertyBagGroup& blueprint, uint32_t limit);
    void ClearLimits() { m_limits.clear(); }

    // Some queue of the kind's producers, by the filter and (when given) of that squad, can make
    // the blueprint, or refuses only for reasons `accept` takes; false at the limit. With `now`
    // producers with a command in flight are passed over.
    bool CanProduce(int32_t kind, const PropertyBagGroup* blueprint, bool now, int32_t filter,
                    const Squad* squad, AcceptReasons accept) const;
    // The valid queues of the kind whose owner offers the blueprint.
    uint32_t GetNumCanProduce(int32_t kind, const PropertyBagGroup* blueprint) const;
    // Over those queues, the fewest of `requests` one of them could serve; kNoRequests when no
    // queue offers it.
    uint32_t GetNumRequestsForProducer(int32_t kind, const PropertyBagGroup* blueprint,
                                       const std::vector<AIProductionRequest>& requests) const;
    // The player's queue when it can make the blueprint and is not busy; else null.
    AIProductionQueue* GetPlayerProducer(int32_t kind, const PropertyBagGroup* blueprint) const;
    // The first free, valid, idle entity queue (of that squad id, unless Squad::InvalidID)
    // that can make the blueprint; for squads (kind 1) one standing where the threat map's
    // combined value is positive comes first.
    AIProductionQueue* FindEntityProducer(int32_t kind, const PropertyBagGroup* blueprint,
                                          uint32_t squadID) const;
    // The first free, valid, idle squad queue (of that squad id, unless Squad::InvalidID)
    // whose squad is at least 60 % full, not suppressed, and can make the blueprint.
    AIProductionQueue* FindSquadProducer(int32_t kind, const PropertyBagGroup* blueprint,
                                         uint32_t squadID) const;

    // Squads waiting for reinforcement, in the order they began to wait (each once).
    void AddReinforcementSquad(const Squad& squad);
    void RemoveReinforcementSquad(const Squad& squad);
    // The squad queue of the first waiting squad of the blueprint (and of that id, unless
    // Squad::InvalidID) that is valid and not held; null when none.
    AIProductionQueue* FindReinforceQueue(const PropertyBagGroup* blueprint,
                                          uint32_t squadID) const;
    // What filling every waiting squad's loadout would cost the player, and that cost for the
    // waiting squad at an index (zero past the end or without a loadout).
    ResourceAmount GetTotalReinforcementCost() const;
    ResourceAmount GetReinforcementCostAt(size_t index) const;
    const std::vector<uint32_t>& GetReinforcementSquads() const { return m_reinforcementSquads; }

    const AIManager<AIProductionQueue>& GetEntityQueues() const { return m_entityQueues; }
    const AIManager<AIProductionQueue>& GetSquadQueues() const { return m_squadQueues; }
    const AIManager<AIProductionQueue>& GetPlayerQueues() const { return m_playerQueues; }
    // The distinct blueprints the producers offer for the kind (empty past the kinds).
    const std::vector<const PropertyBagGroup*>& GetProducible(int32_t kind) const;
    // The rating of the squads ordered but not built yet (the scripts fill it).
    AIClassRating& GetInTaskRating() { return m_inTaskRating; }

private:
    // The queue registry of the kind's producers; null for a kind outside 0..4.
    const AIManager<AIProductionQueue>* QueuesFor(int32_t kind) const;
    bool IsOwnerBusy(const AIProductionQueue& queue) const;
    // 2 for a producer on a cell of the threat map whose combined value is positive, else 0.
    float ThreatKey(const AIProductionQueue& queue) const;
    void UpdateEntityQueues();
    void UpdateSquadQueues();
    // Purges the queues, adds one for each id whose producer (`producerOf`: its owner pointer,
    // none when it produces nothing) has none, then lets every valid queue send.
    template <typename ProducerOf>
    void RefreshQueues(AIManager<AIProductionQueue>& queues, const std::vector<uint32_t>& ids,
                       ProducerOf producerOf);
    void RebuildCounts();
    void RebuildProducible();

    AIPlayer* m_host;
    const Player* m_player;
    CommandProxy* m_proxy;
    AIManager<AIProductionQueue> m_entityQueues;
    AIManager<AIProductionQueue> m_squadQueues;
    AIManager<AIProductionQueue> m_playerQueues;
    std::array<std::vector<const PropertyBagGroup*>, kKindCount> m_producible;
    BlueprintMap m_counts;
    BlueprintMap m_limits;
    std::vector<uint32_t> m_reinforcementSquads;  // squad ids
    AIClassRating m_inTaskRating;
};
