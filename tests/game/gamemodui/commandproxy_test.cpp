// The command proxy: every order leaves stamped with its player and a sequence number, what it
// produces counts against the predicted resources and population until the simulation reports
// the order done, and an owner with an order in flight is busy.

#include "game/gamemodui/commandproxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
constexpr uint32_t kComputer = 1003;

class Submitted final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

// A squad of 100 requisition and 2 personnel, with a build time.
class SquadItem final : public ProductionItem
{
public:
    Kind GetKind() const override { return PITEM_Spawn; }
    const PropertyBagGroup* GetBlueprint() const override { return blueprint; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 10; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner&) const override
    {
        return {100.0f, 5.0f, 0.0f, 0.0f};
    }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return {2, 0}; }
    const PropertyBagGroup* blueprint = nullptr;
};

class OneSquadBuilder final : public ProducibleListBuilder
{
public:
    OneSquadBuilder() { ProducibleListBuilder::SetInstance(this); }
    ~OneSquadBuilder() override { ProducibleListBuilder::SetInstance(nullptr); }
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        if (kind == ProductionItem::PITEM_Spawn)
        {
            auto item = std::make_unique<SquadItem>();
            item->blueprint = blueprint;
            out.push_back(std::move(item));
        }
    }
    const PropertyBagGroup* blueprint = nullptr;
};

// The barracks' queue; no other owner has one.
class OneQueueLookup final : public ProductionQueueLookup
{
public:
    OneQueueLookup() { ProductionQueueLookup::SetInstance(this); }
    ~OneQueueLookup() override { ProductionQueueLookup::SetInstance(nullptr); }
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override
    {
        return queue != nullptr && owner == queue->GetOwner() ? queue.get() : nullptr;
    }
    std::unique_ptr<ProductionQueue> queue;
};

class CommandProxyTest : public ::testing::Test
{
protected:
    CommandProxyTest()
    {
        auto player = std::make_unique<ModPlayer>(kComputer);
        me = player.get();
        sim.world.AddPlayer(std::move(player));
        me->SetResources({250.0f, 20.0f, 0.0f, 0.0f});
        me->SetBasePopulationCap({30, 10});
        builder.blueprint = squadBlueprint;
        barracks = sim.Spawn(sim.blueprints.Make("barracks", {}), kComputer, 0.0f, 0.0f);
        lookup.queue = std::make_unique<ProductionQueue>(ConstOwnerPointer(barracks));
        proxy = std::make_unique<CommandProxy>(me, submitted);
    }
    // The simulation ran the n-th command sent.
    void Run(size_t index) { sim.world.NotifyCommandExecuted(*submitted.commands[index]); }
    static uint32_t Reserved(const WorldCommand& command)
    {
        const WorldCommand::Reserved& bytes = command.GetReserved();
        return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
               (uint32_t{bytes[3]} << 24);
    }

    simtest::SimWorld sim;
    OneSquadBuilder builder;
    OneQueueLookup lookup;
    ModPlayer* me = nullptr;
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make("rifles", {}, BGT_Squad);
    Entity* barracks = nullptr;
    Submitted submitted;
    std::unique_ptr<CommandProxy> proxy;
};

TEST_F(CommandProxyTest, PendingProductionsCountUntilTheSimulationRunsThem)
{
    const ResourceAmount start = proxy->GetPredictedResources();
    EXPECT_FLOAT_EQ(start.requisition, 250.0f);
    EXPECT_FLOAT_EQ(start.popcap, static_cast<float>(me->GetMaxPopulation().personnel))
        << "the third value is the personnel cap";
    const PopulationPair population = proxy->GetPredictedPopulation();
    struct Step
    {
        const char* name;
        int orders;  // build orders sent so far
        int run;     // of which the simulation ran
    };
    for (const Step& step : {Step{"one order", 1, 0}, Step{"two orders", 2, 0},
                             Step{"the first ran", 2, 1}, Step{"both ran", 2, 2}})
    {
        SCOPED_TRACE(step.name);
        while (static_cast<int>(submitted.commands.size()) < step.orders)
        {
            ASSERT_EQ(
                proxy->IssueBuildSquad(*barracks, ProductionItem::PITEM_Spawn, squadBlueprint), 0);
        }
        for (int i = 0; i < step.run; ++i)
        {
            Run(static_cast<size_t>(i));
        }
        const int pending = step.orders - step.run;
        const ResourceAmount predicted = proxy->GetPredictedResources();
        EXPECT_FLOAT_EQ(predicted.requisition, 250.0f - 100.0f * static_cast<float>(pending));
        EXPECT_FLOAT_EQ(predicted.power, 20.0f - 5.0f * static_cast<float>(pending));
        EXPECT_EQ(proxy->GetPredictedPopulation().personnel, population.personnel + 2 * pending)
            << "what is on its way takes room";
        EXPECT_EQ(proxy->IsOwnerBusy(ConstOwnerPointer(barracks)), pending > 0);
        EXPECT_EQ(proxy->GetTokensInFlight(), static_cast<size_t>(pending));
    }
    EXPECT_FALSE(proxy->IsOwnerBusy(ConstOwnerPointer(me)));
}

TEST_F(CommandProxyTest, CanProduceSeesWhatIsAlreadyOnItsWay)
{
    ProductionReasonList reasons;
    EXPECT_TRUE(proxy->CanProduce(ConstOwnerPointer(barracks), ProductionItem::PITEM_Spawn,
                                  squadBlueprint, reasons));
    EXPECT_TRUE(reasons.empty());
    proxy->IssueBuildSquad(*barracks, ProductionItem::PITEM_Spawn, squadBlueprint);
    proxy->IssueBuildSquad(*barracks, ProductionItem::PITEM_Spawn, squadBlueprint);
    ASSERT_FLOAT_EQ(proxy->GetPredictedResources().requisition, 50.0f);
    EXPECT_FALSE(proxy->CanProduce(ConstOwnerPointer(barracks), ProductionItem::PITEM_Spawn,
                                   squadBlueprint, reasons))
        << "the player still has 250, but 200 are spoken for";
    EXPECT_EQ(std::vector<int32_t>(reasons.begin(), reasons.end()),
              (std::vector<int32_t>{PR_CannotAfford, PR_NeedRequisition}));
    reasons.clear();
    Entity* shed = sim.Spawn(sim.blueprints.Make("shed", {}), kComputer, 5.0f, 0.0f);
    EXPECT_FALSE(proxy->CanProduce(ConstOwnerPointer(shed), ProductionItem::PITEM_Spawn,
                                   squadBlueprint, reasons))
        << "no production queue";
    EXPECT_EQ(proxy->IssueBuildSquad(*shed, ProductionItem::PITEM_Spawn, squadBlueprint), 0);
    EXPECT_FLOAT_EQ(proxy->GetPredictedResources().requisition, 50.0f)
        << "an order the owner's queue cannot take is sent but not counted";
    EXPECT_NE(proxy->IssueBuildSquad(*shed, ProductionItem::PITEM_Spawn, nullptr), 0);
}

TEST_F(CommandProxyTest, EveryOrderIsStampedWithItsPlayerAndAWrappingSequence)
{
    proxy->IssueUpgrade(ConstOwnerPointer(me), squadBlueprint);
    proxy->IssueAbility(ConstOwnerPointer(barracks), squadBlueprint, false);
    proxy->IssueConstructStructure(sim.blueprints.Make("bunker", {}), {1.0f, 0.0f, 1.0f},
                                   {2.0f, 0.0f, 1.0f}, nullptr, 0, false);
    ASSERT_EQ(submitted.commands.size(), 3u);
    EXPECT_TRUE(proxy->IsOwnerBusy(ConstOwnerPointer(me))) << "its upgrade is in flight";
    const uint32_t codes[] = {PCMD_Upgrade, CMD_Ability, PCMD_ConstructStructure};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(submitted.commands[i]->GetCommandID(), codes[i]);
        EXPECT_EQ(Reserved(*submitted.commands[i]), kComputer | (i << 16));
    }
    // Another player's command with the same sequence number is not this proxy's.
    WorldCommand foreign(PCMD_Upgrade, WorldCommand::PT_Immediate, simtest::kPlayerA);
    foreign.SetReserved({static_cast<uint8_t>(simtest::kPlayerA & 0xFF),
                         static_cast<uint8_t>(simtest::kPlayerA >> 8), 0, 0});
    sim.world.NotifyCommandCancel(foreign);
    EXPECT_EQ(proxy->GetTokensInFlight(), 3u);
    sim.world.NotifyCommandCancel(*submitted.commands[2]);
    EXPECT_EQ(proxy->GetTokensInFlight(), 2u) << "a dropped command is done as well";
    sim.world.NotifyCommandExecuted(*submitted.commands[0]);
    EXPECT_FALSE(proxy->IsOwnerBusy(ConstOwnerPointer(me)));
    EXPECT_EQ(proxy->Send(nullptr), -1);
    for (int i = 3; i < 65536; ++i)
    {
        proxy->Send(
            std::make_unique<WorldCommand>(CMD_Stop, WorldCommand::PT_Immediate, kComputer));
    }
    EXPECT_EQ(proxy->Send(
                  std::make_unique<WorldCommand>(CMD_Stop, WorldCommand::PT_Immediate, kComputer)),
              0)
        << "the sequence wraps";
    const int32_t first = CommandProxy::TakeTemporaryItemId();
    EXPECT_LT(first, -1);
    EXPECT_EQ(CommandProxy::TakeTemporaryItemId(), first - 1);
}
}  // namespace
