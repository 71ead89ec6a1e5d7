#pragma once

// The task that orders one production item (a squad, an upgrade, a reinforcement) from one of
// the computer player's producers. It starts by taking a free producer record that can make
// the item (AIProductionQueueRegistry), and then has one state: it queues the order on the
// producer's command sender and waits until the order reports complete for the producer.
// Its cost is the item's cost for that producer (for the player until it has one).

#include <cstdint>
#include <string>

#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class AIProductionQueue;
class AIProductionQueueRegistry;
class PropertyBagGroup;

class AIProductionTask final : public AITask
{
public:
    static constexpr int32_t STATE_Production = 0;
    // Why the task could not start (its debug text shows it while the task never started).
    enum ProductionTaskError : int32_t
    {
        EC_Unknown = 0,
        EC_NoFindProductionQueue = 1,
    };

    // `itemKind` a ProductionItem::Kind (PITEM_*).
    AIProductionTask(AIPlayer* owner, const PropertyBagGroup* blueprint, float priority,
                     int32_t itemKind);
    ~AIProductionTask() override;

    // The registry the task takes its producer from: its AI player's unless one is given here
    // (a task that runs outside a host).
    void UseRegistry(AIProductionQueueRegistry* registry) { m_registry = registry; }

    // The squad the item is for (squad upgrades and reinforcements); Squad::InvalidID at first.
    void SetSquadID(uint32_t squadId) { m_squadId = squadId; }
    uint32_t GetSquadID() const { return m_squadId; }
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }
    int32_t GetItemKind() const { return m_itemKind; }
    const AIProductionQueue* GetQueue() const { return m_queue; }
    int32_t GetError() const { return m_error; }

    // The population of the item for the producer; (0, 0) without a blueprint or producer.
    PopulationPair GetProductionPopulation() const;
    // The task is for that squad: its own squad id, or its producer is that squad or one of
    // that squad's entities.
    bool ConcernsSquad(uint32_t squadId) const;

    // AITaskState
    int32_t GetInitialState() const override { return STATE_Production; }
    void AppendDebugSummary(std::string& text) const override;
    void AppendDebugDetails(std::string& text) const override;

    // AITask
    int32_t GetTaskType() const override { return TASK_Production; }
    const char* GetTypeName() const override { return "AIProductionTask"; }
    void ReleaseResources() override;
    bool UsesResource(const AIResource* resource) const override;
    bool HasResource(int32_t kind) const override;
    ResourceAmount GetCost() const override;
    // Kinds above 4 and kinds without a free producer wait (EC_NoFindProductionQueue); a
    // reinforcement no producer can make gives up. A producer it holds already is kept.
    int32_t TryStart(const ResourceAmount& available) override;
    bool IsStillValid() override;
    // The producer's queue has this item first.
    bool IsCostSpent() const override;

private:
    AIProductionQueueRegistry* GetRegistry() const;
    void QueueProduce();
    int32_t UpdateProduction();

    AIProductionQueueRegistry* m_registry = nullptr;
    AIProductionQueue* m_queue = nullptr;
    const PropertyBagGroup* m_blueprint;
    int32_t m_itemKind;
    uint32_t m_squadId;
    int32_t m_error = EC_Unknown;
};
