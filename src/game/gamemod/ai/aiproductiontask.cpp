/*
 * Carries one order for an item against a single producer record. TryStart finds a producer and
 * acquires it into m_queue, entering the one state queues a produce command on that producer's
 * sender, and UpdateProduction polls the command until it is complete. Cost, population, validity
 * and the command path all read m_queue, and ReleaseResources gives the record back and clears it.
 * While m_queue is null no order can be queued, so TryStart has to succeed before the state does
 * anything.
 */
#include "game/gamemod/ai/aiproductiontask.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/debug/format.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiproductionqueue.h"
#include "game/gamemod/ai/aiproductionqueueregistry.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/production/productionitem.h"

namespace
{
constexpr int32_t kLastItemKind = ProductionItem::PITEM_PlayerUpgrade;

const char* ErrorName(int32_t error)
{
    return error == AIProductionTask::EC_NoFindProductionQueue ? "EC_NoFindProductionQueue"
                                                               : "EC_Unknown";
}

const char* BlueprintFile(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetFilename().c_str() : "";
}

// A free, valid record of one of the player's squads of that blueprint (of that squad, unless
// the id is invalid): the producer of a reinforcement.
AIProductionQueue* FindReinforcingQueue(const AIProductionQueueRegistry& registry,
                                        const PropertyBagGroup* blueprint, uint32_t squadId)
{
    // The first match in registry order wins. Held records are skipped, so a squad whose only
    // record is taken by another task gives the same null as a squad with no record.
    for (AIProductionQueue* queue : registry.GetSquadQueues().GetObjects())
    {
        if (queue == nullptr || queue->IsHeld() || !queue->IsValid())
        {
            continue;
        }
        const Squad* squad = queue->GetOwnerPointer().GetSquad();
        if (squad != nullptr && squad->GetBlueprint() == blueprint &&
            (squadId == Squad::InvalidID || squad->GetID() == squadId))
        {
            return queue;
        }
    }
    return nullptr;
}
}  // namespace

AIProductionTask::AIProductionTask(AIPlayer* owner, const PropertyBagGroup* blueprint,
                                   float priority, int32_t itemKind)
    : AITask(owner, priority),
      m_blueprint(blueprint),
      m_itemKind(itemKind),
      m_squadId(Squad::InvalidID)
{
    Record record;
    record.id = STATE_Production;
    // The callbacks capture this, so the record serves this task object alone. Enter queues the
    // order, and update then decides when the task is done.
    record.enter = [this](AITaskState&) { QueueProduce(); };
    record.update = [this](AITaskState&) { return UpdateProduction(); };
    constexpr std::string_view kName = "STATE_Production";
    std::copy(kName.begin(), kName.end(), record.name.begin());
    AddState(std::move(record));
}

// AIResource::Release asks its task for GetLastResult and perhaps CreateTaskInfo, so the record
// has to go back here, while this class's part of the object still exists.
AIProductionTask::~AIProductionTask()
{
    // A deleted task never keeps its producer from the other tasks.
    ReleaseResources();
}

PopulationPair AIProductionTask::GetProductionPopulation() const
{
    PopulationPair population;
    if (m_blueprint == nullptr || m_queue == nullptr)
    {
        return population;
    }
    if (m_itemKind == ProductionItem::PITEM_Spawn)
    {
        GetSquadPopulation(population, m_blueprint, nullptr);
    }
    else if (m_itemKind == ProductionItem::PITEM_SquadReinforce)
    {
        if (const Squad* squad = m_queue->GetOwnerPointer().GetSquad())
        {
            GetReinforcePopulation(squad, population);
        }
    }
    return population;
}

bool AIProductionTask::ConcernsSquad(uint32_t squadId) const
{
    // m_squadId starts as Squad::InvalidID too, so without this test a query for the invalid id
    // would match tasks that have no squad set.
    if (squadId == Squad::InvalidID)
    {
        return false;
    }
    if (m_squadId == squadId)
    {
        return true;
    }
    if (m_queue == nullptr)
    {
        return false;
    }
    const ConstOwnerPointer& owner = m_queue->GetOwnerPointer();
    if (owner.GetKind() == OwnerPointer::OP_Squad)
    {
        return owner.GetID() == squadId;
    }
    // An entity producer counts through its squad: a query for squad 7 matches when the producer
    // is an entity whose GetSquadID() is 7.
    const Entity* entity = owner.GetEntity();
    return entity != nullptr && entity->GetSquadID() == squadId;
}

void AIProductionTask::AppendDebugSummary(std::string& text) const
{
    text += m_itemKind == ProductionItem::PITEM_SquadReinforce
                ? db::Format("\n--REINFORCING: %s ", BlueprintFile(m_blueprint))
                : db::Format("\n--PBG: %s", BlueprintFile(m_blueprint));
}

void AIProductionTask::AppendDebugDetails(std::string& text) const
{
    // A start that succeeds does not reset m_error, so the state test is what keeps an old failure
    // out of the text of a running task.
    if (m_blueprint != nullptr && GetCurrentState() == STATE_START)
    {
        text += db::Format("Warning: %s", ErrorName(m_error));
    }
}

void AIProductionTask::ReleaseResources()
{
    if (m_queue != nullptr)
    {
        m_queue->Release();
        m_queue = nullptr;
    }
}

bool AIProductionTask::UsesResource(const AIResource* resource) const
{
    return resource != nullptr && resource == m_queue;
}

bool AIProductionTask::HasResource(int32_t kind) const
{
    return kind == AI_ProductionQueue && m_queue != nullptr;
}

ResourceAmount AIProductionTask::GetCost() const
{
    if (m_queue != nullptr)
    {
        return GetProductionCost(m_itemKind, m_queue->GetOwnerPointer(), m_blueprint);
    }
    const ModPlayer* player = GetAIPlayer() != nullptr ? GetAIPlayer()->GetPlayer() : nullptr;
    return GetProductionCost(m_itemKind, ConstOwnerPointer(player), m_blueprint);
}

int32_t AIProductionTask::TryStart(const ResourceAmount& /*available*/)
{
    if (m_itemKind < 0 || m_itemKind > kLastItemKind)
    {
        m_error = EC_NoFindProductionQueue;
        return SC_NotNow;
    }
    // A pending task that could not afford its item last turn still holds its producer.
    if (m_queue != nullptr && m_queue->IsValid())
    {
        return SC_Ready;
    }
    // Reached with no producer or with one that is no longer valid. The invalid one is given back
    // before m_queue is overwritten, or it would stay held by this task.
    ReleaseResources();
    const AIProductionQueueRegistry* registry = GetRegistry();
    AIProductionQueue* queue = nullptr;
    if (registry != nullptr)
    {
        switch (m_itemKind)
        {
            case ProductionItem::PITEM_SquadUpgrade:
                queue = registry->FindSquadProducer(m_itemKind, m_blueprint, m_squadId);
                break;
            case ProductionItem::PITEM_SquadReinforce:
                queue = FindReinforcingQueue(*registry, m_blueprint, m_squadId);
                // A miss here returns at once and leaves m_error alone, while the other kinds go
                // on to the shared test below and wait with EC_NoFindProductionQueue.
                if (queue == nullptr)
                {
                    return SC_GiveUp;
                }
                break;
            case ProductionItem::PITEM_PlayerUpgrade:
                queue = registry->GetPlayerProducer(m_itemKind, m_blueprint);
                break;
            default:
                // Passes Squad::InvalidID and not m_squadId, so SetSquadID has no effect on the
                // search for these kinds.
                queue = registry->FindEntityProducer(m_itemKind, m_blueprint, Squad::InvalidID);
                break;
        }
    }
    // Acquire overwrites the record's task without checking for one, so a held producer must be
    // refused here or two tasks would point to the same record.
    if (queue == nullptr || queue->IsHeld())
    {
        m_error = EC_NoFindProductionQueue;
        return SC_NotNow;
    }
    queue->Acquire(this);
    m_queue = queue;
    return SC_Ready;
}

bool AIProductionTask::IsStillValid()
{
    return m_queue != nullptr && m_queue->IsValid();
}

bool AIProductionTask::IsCostSpent() const
{
    return m_queue != nullptr &&
           IsFirstInProductionQueue(m_queue->GetProductionData(), m_itemKind, m_blueprint);
}

AIProductionQueueRegistry* AIProductionTask::GetRegistry() const
{
    if (m_registry != nullptr)
    {
        return m_registry;
    }
    return GetAIPlayer() != nullptr ? GetAIPlayer()->GetProductionQueueRegistry() : nullptr;
}

void AIProductionTask::QueueProduce()
{
    if (m_queue != nullptr)
    {
        m_queue->GetSender().AddCommand(
            std::make_unique<AICommand_Produce>(m_itemKind, m_blueprint));
    }
}

int32_t AIProductionTask::UpdateProduction()
{
    if (m_queue == nullptr)
    {
        return STATE_DONE;
    }
    // The sender's last command is taken to be this task's order and is not compared with
    // m_blueprint. With none there, the order is queued again: for example, one update queues it,
    // the next finds it incomplete and stays, and a later one finds it complete and returns
    // STATE_DONE.
    AICommand* command = m_queue->GetSender().GetLastCommand();
    if (command == nullptr)
    {
        QueueProduce();
        return STATE_STAY;
    }
    const ConstOwnerPointer& owner = m_queue->GetOwnerPointer();
    switch (owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
        case OwnerPointer::OP_Squad:
        case OwnerPointer::OP_Player:
            return command->IsComplete(owner) ? STATE_DONE : STATE_STAY;
        // An owner of another kind is not asked about completion, so the task ends here instead of
        // waiting.
        default:
            return STATE_DONE;
    }
}
