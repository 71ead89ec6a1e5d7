// The production task over a small match: which producer it takes when it starts, what it
// orders through the command path, when it waits or gives up, and how it finishes once its
// item has left the producer's queue.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiproductionqueue.h"
#include "game/gamemod/ai/aiproductionqueueregistry.h"
#include "game/gamemod/ai/aiproductiontask.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

struct SentCommands final : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        sent.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> sent;
};

// Every production check passes.
class AcceptingProxy final : public CommandProxy
{
public:
    using CommandProxy::CommandProxy;
    bool CanProduce(const ConstOwnerPointer&, int32_t, const PropertyBagGroup*,
                    ProductionReasonList&) const override
    {
        return true;
    }
};

// Two barracks of player A that train crews (three seconds a crewman) and one of its enemy.
class ProductionTaskTest : public ::testing::Test
{
protected:
    ProductionTaskTest() : m_proxy(m_sim.world.GetPlayerFromID(kPlayerA), m_commands)
    {
        m_crew = m_sim.SquadBlueprint("crew", {"squad_reinforce_ext"});
        m_member = m_sim.blueprints.Make("crewman", {"cost_ext"});
        m_sim.blueprints.SetValue(m_member, "cost_ext", "time", 3.0f);
        m_sim.blueprints.SetSquadLoadout(m_crew, {{1, 1, m_member}});
        const PropertyBagGroup* barracks = m_sim.blueprints.Make("barracks", {"spawner_ext"});
        auto spawner = std::make_unique<SpawnerExtInfo>();
        spawner->squadTable = {m_crew};
        const_cast<PropertyBagGroup*>(barracks)->AddBag(SpawnerExtInfo::kKey, std::move(spawner));
        m_first = m_sim.Spawn(barracks, kPlayerA, 10.0f, 10.0f);
        m_second = m_sim.Spawn(barracks, kPlayerA, 30.0f, 10.0f);
        m_sim.Spawn(barracks, kEnemy, 50.0f, 10.0f);
        // Orders go out at least a send interval after the match began.
        Step();
        m_registry.Update();
    }

    // One send interval of the match.
    void Step() { m_sim.world.SetTick(m_sim.world.GetTick() + AICommandSenderImp::kSendInterval); }
    std::unique_ptr<AIProductionTask> MakeTask(int32_t kind, const PropertyBagGroup* blueprint)
    {
        auto task = std::make_unique<AIProductionTask>(nullptr, blueprint, 10.0f, kind);
        task->UseRegistry(&m_registry);
        return task;
    }
    static ResourceAmount Plenty()
    {
        ResourceAmount amount;
        amount.requisition = amount.power = amount.popcap = amount.grakka = 10000.0f;
        return amount;
    }
    ProductionQueue& QueueOf(Entity* entity)
    {
        auto* queue = dynamic_cast<ProductionQueueExt*>(GetEntityProductionQueueExt(entity));
        EXPECT_NE(queue, nullptr);
        return *queue;
    }

    simtest::SimWorld m_sim;
    SentCommands m_commands;
    AcceptingProxy m_proxy;
    AIProductionQueueRegistry m_registry{nullptr, m_sim.world.GetPlayerFromID(kPlayerA), &m_proxy};
    const PropertyBagGroup* m_crew = nullptr;
    const PropertyBagGroup* m_member = nullptr;
    Entity* m_first = nullptr;
    Entity* m_second = nullptr;
};

TEST_F(ProductionTaskTest, StartsOnAFreeProducerAndOrdersThroughTheCommandPath)
{
    auto first = MakeTask(ProductionItem::PITEM_Spawn, m_crew);
    first->HostTryStart(Plenty());
    ASSERT_EQ(first->GetStatus(), AITask::TS_Running);
    ASSERT_NE(first->GetQueue(), nullptr);
    EXPECT_EQ(first->GetQueue()->GetOwnerPointer().GetID(), m_first->GetID());
    EXPECT_TRUE(first->HasResource(AITask::AI_ProductionQueue));
    EXPECT_FALSE(first->HasResource(AITask::AI_Squad));
    EXPECT_EQ(m_commands.sent.size(), 1u) << "the order goes out at once";
    EXPECT_EQ(first->GetCurrentState(), AIProductionTask::STATE_Production);

    // The next task takes the other barracks of the player, never the enemy's; a third finds
    // none free and waits, saying why.
    auto second = MakeTask(ProductionItem::PITEM_Spawn, m_crew);
    second->HostTryStart(Plenty());
    ASSERT_EQ(second->GetStatus(), AITask::TS_Running);
    EXPECT_EQ(second->GetQueue()->GetOwnerPointer().GetID(), m_second->GetID());
    auto third = MakeTask(ProductionItem::PITEM_Spawn, m_crew);
    third->HostTryStart(Plenty());
    EXPECT_EQ(third->GetStatus(), AITask::TS_Idle);
    EXPECT_EQ(third->GetError(), AIProductionTask::EC_NoFindProductionQueue);
    std::string details;
    third->AppendDebugDetails(details);
    EXPECT_EQ(details, "Warning: EC_NoFindProductionQueue");

    // A deleted task gives its producer back.
    const AIProductionQueue* producer = second->GetQueue();
    second.reset();
    EXPECT_FALSE(producer->IsHeld());
}

TEST_F(ProductionTaskTest, WaitsOrGivesUpWhenNoProducerFits)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        int32_t status;
    };
    const Case cases[] = {
        {"a kind beyond the five waits", 7, AITask::TS_Idle},
        {"a reinforcement no squad can take gives up", ProductionItem::PITEM_SquadReinforce,
         AITask::TS_Finished},
    };
    for (const Case& c : cases)
    {
        auto task = MakeTask(c.kind, m_crew);
        task->HostTryStart(Plenty());
        EXPECT_EQ(task->GetStatus(), c.status) << c.what;
        EXPECT_EQ(task->GetQueue(), nullptr) << c.what;
    }
    EXPECT_TRUE(m_commands.sent.empty());
}

TEST_F(ProductionTaskTest, FinishesOnceItsItemLeftTheQueue)
{
    auto task = MakeTask(ProductionItem::PITEM_Spawn, m_crew);
    task->HostTryStart(Plenty());
    ASSERT_EQ(task->GetStatus(), AITask::TS_Running);
    EXPECT_FALSE(task->IsCostSpent());
    // The world takes the order: the crew joins the barracks' queue.
    ProductionQueue& queue = QueueOf(m_first);
    const ProductionItem* item = queue.FindProductionItem(ProductionItem::PITEM_Spawn, m_crew);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(queue.Enqueue(item, nullptr, m_sim.world.GetPlayerFromID(kPlayerA), 0));
    Step();
    m_registry.Update();
    EXPECT_TRUE(task->IsCostSpent()) << "its item heads the queue";
    EXPECT_EQ(task->UpdateTask(), AITaskState::SR_Running);
    EXPECT_EQ(task->GetStatus(), AITask::TS_Running);
    // The item is done (here: taken off the queue): the task finishes and its producer is
    // free for the next one.
    queue.CancelAll();
    EXPECT_EQ(task->UpdateTask(), AITaskState::SR_Done);
    EXPECT_EQ(task->GetStatus(), AITask::TS_Finished);
    const AIProductionQueue* producer = task->GetQueue();
    task.reset();
    EXPECT_FALSE(producer->IsHeld());
}
}  // namespace
