// The command proxy: every order leaves stamped with its player and a sequence number, what it
// produces counts against the predicted resources and population until the simulation reports
// the order done, and an owner with an order in flight is busy.

#include "game/gamemodui/commandproxy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemodui/eventgeneratorcommandproxy.h"
#include "game/gamemodui/speecheventintake.h"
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

// Stores commands in sending order and keeps them alive, so a test can report the n-th one later,
// in whatever order it likes.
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
    Kind GetKind() const override { return kind; }
    const PropertyBagGroup* GetBlueprint() const override { return blueprint; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 10; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner&) const override
    {
        // The order is requisition, power, then the population value. From the fixture's 250 and
        // 20, two pending squads leave 50 and 10.
        return {100.0f, 5.0f, 0.0f, 0.0f};
    }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return {2, 0}; }
    const PropertyBagGroup* blueprint = nullptr;
    Kind kind = PITEM_Spawn;
};

class OneSquadBuilder final : public ProducibleListBuilder
{
public:
    // Installs itself as the global builder for as long as it lives, so the queue under test gets
    // its items from here.
    OneSquadBuilder() { ProducibleListBuilder::SetInstance(this); }
    ~OneSquadBuilder() override { ProducibleListBuilder::SetInstance(nullptr); }
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        // Other kinds add nothing to the list. Each call makes new items, and they take the
        // blueprint pointers as they stand at that moment.
        if (kind == ProductionItem::PITEM_Spawn || kind == ProductionItem::PITEM_Upgrade)
        {
            auto item = std::make_unique<SquadItem>();
            item->blueprint = kind == ProductionItem::PITEM_Spawn ? blueprint : upgrade;
            item->kind = kind;
            out.push_back(std::move(item));
        }
    }
    const PropertyBagGroup* blueprint = nullptr;
    const PropertyBagGroup* upgrade = nullptr;
};

// The barracks' queue; no other owner has one.
class OneQueueLookup final : public ProductionQueueLookup
{
public:
    OneQueueLookup() { ProductionQueueLookup::SetInstance(this); }
    ~OneQueueLookup() override { ProductionQueueLookup::SetInstance(nullptr); }
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override
    {
        // The null check covers the time before the fixture has made the queue. An owner other
        // than the barracks, such as the shed or the player, gets null and so has no queue.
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
        // Enough for two squads at 100 requisition with 50 left, so a third cannot be afforded.
        me->SetResources({250.0f, 20.0f, 0.0f, 0.0f});
        me->SetBasePopulationCap({30, 10});
        // Set before the queue is made, because Build copies these pointers into the items
        // whenever it is called.
        builder.blueprint = squadBlueprint;
        builder.upgrade = upgradeBlueprint;
        barracks = sim.Spawn(sim.blueprints.Make("barracks", {}), kComputer, 0.0f, 0.0f);
        lookup.queue = std::make_unique<ProductionQueue>(ConstOwnerPointer(barracks));
        proxy = std::make_unique<CommandProxy>(me, submitted);
    }
    // The simulation ran the n-th command sent.
    void Run(size_t index) { sim.world.NotifyCommandExecuted(*submitted.commands[index]); }
    // Puts the four reserved bytes together, lowest first: the player id fills the low 16 bits and
    // the sequence number the high 16. Player 1003 is 0x03EB, so with sequence 2 the bytes EB 03
    // 02 00 give 0x000203EB.
    static uint32_t Reserved(const WorldCommand& command)
    {
        const WorldCommand::Reserved& bytes = command.GetReserved();
        return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
               (uint32_t{bytes[3]} << 24);
    }

    // The declaration order matters. Members are destroyed from last to first, so the proxy goes
    // before the command path and the world it works with, and the queue goes before the builder
    // that supplied its items.
    simtest::SimWorld sim;
    OneSquadBuilder builder;
    OneQueueLookup lookup;
    ModPlayer* me = nullptr;
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make("rifles", {}, BGT_Squad);
    const PropertyBagGroup* upgradeBlueprint = sim.blueprints.Make("grenades", {}, BGT_Upgrade);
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
    // The steps build on each other: both numbers are totals since the start of the test, not
    // amounts to add.
    for (const Step& step : {Step{"one order", 1, 0}, Step{"two orders", 2, 0},
                             Step{"the first ran", 2, 1}, Step{"both ran", 2, 2}})
    {
        SCOPED_TRACE(step.name);
        // Sends only the orders still lacking, so the later steps with two orders send nothing
        // new.
        while (static_cast<int>(submitted.commands.size()) < step.orders)
        {
            ASSERT_EQ(
                proxy->IssueBuildSquad(*barracks, ProductionItem::PITEM_Spawn, squadBlueprint), 0);
        }
        // Starts from the first command each time, so the last step reports command 0 a second
        // time. A repeated report must change nothing.
        for (int i = 0; i < step.run; ++i)
        {
            Run(static_cast<size_t>(i));
        }
        // With two orders and one of them run, one is pending: 150 requisition, 15 power and 2
        // more personnel. Run only reports a command and charges nobody, which is why the
        // prediction climbs back to 250.
        const int pending = step.orders - step.run;
        const ResourceAmount predicted = proxy->GetPredictedResources();
        EXPECT_FLOAT_EQ(predicted.requisition, 250.0f - 100.0f * static_cast<float>(pending));
        EXPECT_FLOAT_EQ(predicted.power, 20.0f - 5.0f * static_cast<float>(pending));
        EXPECT_EQ(proxy->GetPredictedPopulation().personnel, population.personnel + 2 * pending)
            << "what is on its way takes room";
        EXPECT_EQ(proxy->IsOwnerBusy(ConstOwnerPointer(barracks)), pending > 0);
        EXPECT_EQ(proxy->GetTokensInFlight(), static_cast<size_t>(pending));
    }
    // The order keeps the barracks busy, not the player who pays for it.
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
    // The general reason comes first and the resource that is short follows; the comparison checks
    // that order too.
    EXPECT_EQ(std::vector<int32_t>(reasons.begin(), reasons.end()),
              (std::vector<int32_t>{PR_CannotAfford, PR_NeedRequisition}));
    reasons.clear();
    // The lookup knows the barracks' queue alone, so this building is refused for having none,
    // whatever the player can afford.
    Entity* shed = sim.Spawn(sim.blueprints.Make("shed", {}), kComputer, 5.0f, 0.0f);
    EXPECT_FALSE(proxy->CanProduce(ConstOwnerPointer(shed), ProductionItem::PITEM_Spawn,
                                   squadBlueprint, reasons))
        << "no production queue";
    EXPECT_EQ(proxy->IssueBuildSquad(*shed, ProductionItem::PITEM_Spawn, squadBlueprint), 0);
    EXPECT_FLOAT_EQ(proxy->GetPredictedResources().requisition, 50.0f)
        << "an order the owner's queue cannot take is sent but not counted";
    // Without a blueprint the order itself is refused, shown by a result other than 0.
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
    // The three kinds of order share one sequence, so their position in this list is also their
    // sequence number.
    const uint32_t codes[] = {PCMD_Upgrade, CMD_Ability, PCMD_ConstructStructure};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(submitted.commands[i]->GetCommandID(), codes[i]);
        // Numbering starts at 0 for a new proxy. The second command carries 1003 + 65536 = 66539.
        EXPECT_EQ(Reserved(*submitted.commands[i]), kComputer | (i << 16));
    }
    // Another player's command with the same sequence number is not this proxy's.
    WorldCommand foreign(PCMD_Upgrade, WorldCommand::PT_Immediate, simtest::kPlayerA);
    // Writes the other player's id into the low two bytes and sequence 0 into the high two. The
    // proxy has its own command 0 in flight, so it has to compare the player as well as the
    // number.
    foreign.SetReserved({static_cast<uint8_t>(simtest::kPlayerA & 0xFF),
                         static_cast<uint8_t>(simtest::kPlayerA >> 8), 0, 0});
    sim.world.NotifyCommandCancel(foreign);
    EXPECT_EQ(proxy->GetTokensInFlight(), 3u);
    sim.world.NotifyCommandCancel(*submitted.commands[2]);
    EXPECT_EQ(proxy->GetTokensInFlight(), 2u) << "a dropped command is done as well";
    // Command 0 was the upgrade owned by the player, so its report ends the player's busy state
    // while the barracks' ability is still in flight.
    sim.world.NotifyCommandExecuted(*submitted.commands[0]);
    EXPECT_FALSE(proxy->IsOwnerBusy(ConstOwnerPointer(me)));
    EXPECT_EQ(proxy->Send(nullptr), -1);
    // Numbers 0 to 2 are taken, so these 65533 sends use 3 to 65535 and the next one starts again
    // at 0.
    for (int i = 3; i < 65536; ++i)
    {
        proxy->Send(
            std::make_unique<WorldCommand>(CMD_Stop, WorldCommand::PT_Immediate, kComputer));
    }
    EXPECT_EQ(proxy->Send(
                  std::make_unique<WorldCommand>(CMD_Stop, WorldCommand::PT_Immediate, kComputer)),
              0)
        << "the sequence wraps";
    // Temporary ids count down from below -1, which keeps them apart from -1, the index that a
    // cancel order refuses. The counter is shared by the whole process, so the test compares two
    // neighbouring ids and expects no fixed start.
    const int32_t first = CommandProxy::TakeTemporaryItemId();
    EXPECT_LT(first, -1);
    EXPECT_EQ(CommandProxy::TakeTemporaryItemId(), first - 1);
}
TEST_F(CommandProxyTest, TwoUpgradesInFlightHaveTheirOwnTemporaryIds)
{
    ASSERT_EQ(proxy->IssueUpgrade(ConstOwnerPointer(barracks), upgradeBlueprint), 0);
    ASSERT_EQ(proxy->IssueUpgrade(ConstOwnerPointer(barracks), upgradeBlueprint), 0);
    // Nothing was put into the real queue, so both entries here are predictions made from the
    // orders in flight.
    CommandIssueProxy::PredictedQueue items;
    proxy->GetPredictedProductionQueue(ConstOwnerPointer(barracks), items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_LT(items[0].itemId, -1);
    EXPECT_EQ(items[1].itemId, items[0].itemId - 1) << "the first pair of a fresh process: -2, -3";
    for (const ProductionQueueEntry& item : items)
    {
        ASSERT_NE(item.item, nullptr);
        EXPECT_EQ(item.item->GetBlueprint(), upgradeBlueprint);
    }
    ProductionQueueEntry found;
    // A predicted entry can be found again by its temporary id, while 7, which no entry has, finds
    // nothing.
    EXPECT_TRUE(proxy->FindPredictedProductionItem(items[1].itemId, ConstOwnerPointer(barracks),
                                                   found));
    EXPECT_EQ(found.itemId, items[1].itemId);
    EXPECT_FALSE(proxy->FindPredictedProductionItem(7, ConstOwnerPointer(barracks), found));
    EXPECT_EQ(proxy->GetCurrentProductionBlueprint(ConstOwnerPointer(barracks)), upgradeBlueprint);
    // Reports the first upgrade, which ends its prediction. The report does not fill the real
    // queue, so just the second upgrade is left to see.
    Run(0);
    items.clear();
    proxy->GetPredictedProductionQueue(ConstOwnerPointer(barracks), items);
    EXPECT_EQ(items.size(), 1u) << "the first is the simulation's now";
}

TEST_F(CommandProxyTest, ACancelGivesTheCostBackInThePredictionAtOnce)
{
    const ProductionItem* item =
        lookup.queue->FindProductionItem(ProductionItem::PITEM_Spawn, squadBlueprint);
    ASSERT_NE(item, nullptr);
    // Queued directly and not through the proxy, so the item is a real one with the queue's own id
    // and no command is in flight yet.
    ASSERT_TRUE(lookup.queue->Enqueue(item, nullptr, me, 0));
    ASSERT_EQ(lookup.queue->GetQueued().size(), 1u);
    const int32_t id = lookup.queue->GetQueued()[0].itemId;
    // Both baselines are read after the item was queued, so whatever queuing it changed is already
    // in them.
    const float paid = proxy->GetPredictedResources().requisition;
    const int32_t population = proxy->GetPredictedPopulation().personnel;
    EXPECT_NE(proxy->IssueCancelEntityProduction(*barracks, -1), 0) << "no index, no order";
    ASSERT_EQ(proxy->IssueCancelEntityProduction(*barracks, id), 0);
    ASSERT_EQ(submitted.commands.size(), 1u);
    uint32_t flags = 0;
    ASSERT_TRUE(GetCommandFlagData(*submitted.commands[0], flags));
    // The cancel order carries the item's id as its flag value, which tells the simulation which
    // entry to drop.
    EXPECT_EQ(flags, static_cast<uint32_t>(id));
    // The whole price of 100 and both personnel come back in the prediction before the simulation
    // has reported anything.
    EXPECT_FLOAT_EQ(proxy->GetPredictedResources().requisition, paid + 100.0f);
    EXPECT_EQ(proxy->GetPredictedPopulation().personnel, population - 2);
    CommandIssueProxy::PredictedQueue items;
    proxy->GetPredictedProductionQueue(ConstOwnerPointer(barracks), items);
    EXPECT_TRUE(items.empty()) << "the cancelled item is gone from the predicted queue";
    // This only reports the command; the queue still holds the item. With the cancel no longer in
    // flight its refund leaves the prediction, which returns to the baseline.
    Run(0);
    EXPECT_FLOAT_EQ(proxy->GetPredictedResources().requisition, paid)
        << "once reported, the queue itself tells";
}

// An extension whose default command is fixed.
class FixedDefault final : public Extension
{
public:
    explicit FixedDefault(uint32_t code) : Extension(EXTF_None), m_code(code) {}
    int32_t GetExtensionID() const override { return 95; }
    // Gives the same code whatever the target is, so a test decides each squad's default action by
    // choosing the constructor argument.
    uint32_t DefaultCommand(const Entity*, const Math::Vector3f&) const override { return m_code; }
    const char* GetName() const override { return "FixedDefault"; }

private:
    uint32_t m_code;
};

class CommandProxySquadTest : public CommandProxyTest
{
protected:
    // A defaultCode of 0 adds no extension. The squad has one member, which is what lets
    // FirstMember read the front of the id list.
    Squad* MakeSquad(float x, float z, uint32_t defaultCode = 0)
    {
        Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("sbps/rifles"), infantry, kComputer, 1,
                                      x, z);
        // This check does not stop the function, so the condition below still has to test the
        // controller before using it.
        EXPECT_NE(squad->GetController(), nullptr);
        if (defaultCode != 0 && squad->GetController() != nullptr)
        {
            squad->GetController()->AddExtension(std::make_unique<FixedDefault>(defaultCode));
        }
        return squad;
    }
    // Selections are lists of entities, so a squad is selected through one of its members.
    const Entity* FirstMember(const Squad* squad) const
    {
        return sim.world.GetEntityFromID(squad->GetMemberIDs().front());
    }
    static std::vector<uint32_t> ReceiverIDs(const WorldCommand& command)
    {
        std::vector<uint32_t> ids;
        for (const WorldCommand::Receiver& receiver : command.GetReceivers())
        {
            ids.push_back(receiver.id);
        }
        return ids;
    }

    const PropertyBagGroup* infantry = sim.blueprints.Make("ebps/rifleman", {});
};

TEST_F(CommandProxySquadTest, AMixedDefaultActionSendsOneCommandPerCodeInFirstOccurrenceOrder)
{
    // Two squads share the move code with another code between them. This tells grouping by code
    // apart from merging neighbours only.
    const uint32_t codes[] = {SCMD_Move, SCMD_Attack, SCMD_Move, SCMD_Load};
    std::vector<const Squad*> squads;
    std::vector<const Entity*> selection;
    for (size_t i = 0; i < 4; ++i)
    {
        squads.push_back(MakeSquad(10.0f * static_cast<float>(i), 0.0f, codes[i]));
        selection.push_back(FirstMember(squads.back()));
    }
    Entity* enemy = sim.Spawn(infantry, simtest::kPlayerA, 40.0f, 40.0f);
    Target target;
    target.SetEntity(*enemy);
    ASSERT_EQ(proxy->IssueDefaultAction(selection, target, me, false), 0);
    ASSERT_EQ(submitted.commands.size(), 3u);
    // Squads 0 and 2 share the move code and travel together; the attack and load squads follow.
    // The groups come in the order their codes first appear.
    const std::vector<std::vector<uint32_t>> groups = {
        {squads[0]->GetID(), squads[2]->GetID()}, {squads[1]->GetID()}, {squads[3]->GetID()}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(submitted.commands[i]->GetCommandID(), uint32_t{CMD_DefaultAction})
            << "the default action travels as code 0";
        EXPECT_EQ(ReceiverIDs(*submitted.commands[i]), groups[i]) << i;
    }
    // Cleared so that the check for an empty list speaks about the next call alone. The units and
    // target stay the same; only the ordering player changes.
    submitted.commands.clear();
    EXPECT_NE(proxy->IssueDefaultAction(selection, target, sim.world.GetPlayerFromID(
                                                                simtest::kPlayerA),
                                        false),
              0)
        << "another player's units take no orders";
    EXPECT_TRUE(submitted.commands.empty());
}

TEST_F(CommandProxySquadTest, ASplitMoveSendsNothingToLooseEntities)
{
    const Squad* a = MakeSquad(0.0f, 0.0f);
    const Squad* b = MakeSquad(50.0f, 0.0f);
    Entity* loose = sim.Spawn(infantry, kComputer, 0.0f, 30.0f);
    // Two squads make the proxy split the move into one order for each. The custom data kind below
    // tells a split order from the unsplit one further down.
    ASSERT_EQ(proxy->IssueMove({FirstMember(a), FirstMember(b), loose}, {20.0f, 0.0f, 20.0f},
                               {0.0f, 0.0f, 1.0f}, me, false, false),
              0);
    ASSERT_EQ(submitted.commands.size(), 2u) << "one order per squad, none for the loose entity";
    for (const auto& command : submitted.commands)
    {
        EXPECT_EQ(command->GetCommandID(), uint32_t{SCMD_Move});
        EXPECT_EQ(command->GetReceiverCount(), 1u);
        EXPECT_EQ(command->GetCustomDataKind(), CustomDataKind::FlagDualTargetData);
    }
    submitted.commands.clear();
    // One squad is never split: the squad's order and the loose entity's.
    ASSERT_EQ(proxy->IssueMove({FirstMember(a), loose}, {20.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 1.0f},
                               me, false, false),
              0);
    ASSERT_EQ(submitted.commands.size(), 2u);
    EXPECT_EQ(submitted.commands[0]->GetCommandID(), uint32_t{SCMD_Move});
    EXPECT_EQ(submitted.commands[0]->GetCustomDataKind(), CustomDataKind::DualTargetData);
    // The loose entity gets the entity move code, whereas the squad's order uses the squad one.
    EXPECT_EQ(submitted.commands[1]->GetCommandID(), uint32_t{CMD_Move});
}

// Runs every command at once, as a world without lag would report it.
class RunAtOnce final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        if (proxy != nullptr && command != nullptr && run)
        {
            // The report comes from inside DoCommand, before the sending call has returned. The
            // proxy must have recorded the command by then, or this report would find nothing to
            // clear and the command would stay in flight.
            proxy->OnCommandDone(*command);
        }
        // Kept whether or not it was reported, so that a test can take it and report it later.
        last = std::move(command);
    }
    CommandProxy* proxy = nullptr;
    bool run = true;
    std::unique_ptr<WorldCommand> last;
};

TEST_F(CommandProxyTest, TheSequenceWrapsWithoutMixingUpCommandsInFlight)
{
    RunAtOnce world;
    CommandProxy wrapping(me, world);
    // Proxy and command path need each other: the proxy takes the path in its constructor, and the
    // path learns of the proxy here, before the first send.
    world.proxy = &wrapping;
    // Uses up sequence numbers 0 to 65533. Each command is reported at once, so none is left in
    // flight when the run ends.
    for (int i = 0; i < 65534; ++i)
    {
        wrapping.Send(
            std::make_unique<WorldCommand>(CMD_Stop, WorldCommand::PT_Immediate, kComputer));
    }
    ASSERT_EQ(wrapping.GetTokensInFlight(), 0u);
    world.run = false;
    std::vector<std::unique_ptr<WorldCommand>> inFlight;
    for (int i = 0; i < 3; ++i)  // sequences 65534, 65535 and 0
    {
        ASSERT_EQ(wrapping.IssueBuildSquad(*barracks, ProductionItem::PITEM_Spawn, squadBlueprint),
                  0);
        // Moved out at once, because the next DoCommand replaces last.
        inFlight.push_back(std::move(world.last));
    }
    EXPECT_EQ(Reserved(*inFlight[2]) >> 16, 0u);
    // 250 minus three times 100. Issuing does not stop at what the player can afford, and the
    // prediction may go below zero.
    EXPECT_FLOAT_EQ(wrapping.GetPredictedResources().requisition, -50.0f);
    const struct
    {
        size_t done;
        size_t left;
    } steps[] = {{2, 2}, {0, 1}, {2, 1}, {1, 0}};  // the wrapped one first, then one reported twice
    for (const auto& step : steps)
    {
        wrapping.OnCommandDone(*inFlight[step.done]);
        EXPECT_EQ(wrapping.GetTokensInFlight(), step.left);
        EXPECT_FLOAT_EQ(wrapping.GetPredictedResources().requisition,
                        250.0f - 100.0f * static_cast<float>(step.left));
    }
}

// Commands handed to a stepping worker, which reports each one done as the world's command
// observer would, while the owner's thread keeps sending and reading predictions.
class WorkerWorld final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        // Runs on the sending thread, while Run takes from the same queue on the worker; the mutex
        // guards both the queue and the stop flag.
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(command));
        wake.notify_one();
    }
    void Run(CommandProxy& proxy)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (true)
        {
            // The condition is tested before the first wait and after each wake, so a command
            // queued before the worker got here is not missed and a wake without cause does no
            // harm.
            wake.wait(lock, [this] { return !queue.empty() || stop; });
            // Reached with an empty queue only after Stop, so the worker handles everything still
            // queued before it returns.
            if (queue.empty())
            {
                return;
            }
            std::unique_ptr<WorldCommand> command = std::move(queue.front());
            queue.pop_front();
            // The lock is released during the report, so the sender can queue more commands
            // meanwhile. It also means this mutex is never held while calling into the proxy.
            lock.unlock();
            proxy.OnCommandDone(*command);
            done.fetch_add(1);
            lock.lock();
        }
    }
    void Stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the mutex, so the worker cannot test the old value and then go to sleep
        // after the notification has passed.
        stop = true;
        wake.notify_one();
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::unique_ptr<WorldCommand>> queue;
    bool stop = false;
    std::atomic<int> done{0};
};

TEST_F(CommandProxyTest, ReportsFromASteppingWorkerDoNotRaceThePredictions)
{
    const ProductionItem* item =
        lookup.queue->FindProductionItem(ProductionItem::PITEM_Spawn, squadBlueprint);
    // A real queued item gives the cancel orders an id they can name throughout the test.
    ASSERT_TRUE(lookup.queue->Enqueue(item, nullptr, me, 0));
    const int32_t queuedId = lookup.queue->GetQueued()[0].itemId;
    WorkerWorld world;
    CommandProxy stressed(me, world);
    // Read after the item was queued, and before the worker runs, so it is the value to return to
    // once nothing is in flight.
    const float start = stressed.GetPredictedResources().requisition;
    std::thread worker([&world, &stressed] { world.Run(stressed); });
    constexpr int kRounds = 2000;
    for (int i = 0; i < kRounds; ++i)
    {
        // In the prediction the build takes 100, the cancel gives 100 back and the ability costs
        // nothing, so a whole round adds up to zero.
        stressed.IssueBuildSquad(*barracks, ProductionItem::PITEM_Spawn, squadBlueprint);
        stressed.IssueCancelEntityProduction(*barracks, queuedId);
        stressed.IssueAbility(ConstOwnerPointer(barracks), squadBlueprint, false);
        const ResourceAmount predicted = stressed.GetPredictedResources();
        // Reports arrive in sending order, so the commands still in flight are the newest ones.
        // Their builds and cancels pair off, and the prediction strays from start by one order's
        // 100 at most.
        EXPECT_LE(predicted.requisition, start + 100.0f);
        EXPECT_GE(predicted.requisition, start - 100.0f);
        CommandIssueProxy::PredictedQueue items;
        stressed.GetPredictedProductionQueue(ConstOwnerPointer(barracks), items);
        // The results of this call and the next are dropped: they are here to read the proxy's
        // state while the worker changes it.
        stressed.GetPredictedPopulation();
        stressed.IsOwnerBusy(ConstOwnerPointer(barracks));
    }
    // Stop comes before join, or the worker would wait for ever. The join must come before the
    // checks, which count all 3 * 2000 = 6000 reports, and before the locals the worker refers to
    // are destroyed.
    world.Stop();
    worker.join();
    EXPECT_EQ(world.done.load(), 3 * kRounds);
    EXPECT_EQ(stressed.GetTokensInFlight(), 0u);
    EXPECT_FLOAT_EQ(stressed.GetPredictedResources().requisition, start);
}

TEST(CommandGameEventTest, EachCodeClassRaisesItsEvent)
{
    struct Case
    {
        uint32_t code;
        uint32_t receiverType;
        // The default action has one code for entities, squads and players, so there the receiver
        // type picks the event. The last three rows have codes that belong to no class and raise
        // nothing, even with a valid receiver.
        int32_t event;  // 0: none
    } cases[] = {
        {CMD_Move, WorldCommandReceiver::RT_Entity, kGameEventEntityOrder},
        {CMD_Falling, WorldCommandReceiver::RT_Entity, kGameEventEntityOrder},
        {SCMD_Move, WorldCommandReceiver::RT_Squad, kGameEventSquadOrder},
        {SCMD_Worship, WorldCommandReceiver::RT_Squad, kGameEventSquadOrder},
        {PCMD_ConstructStructure, WorldCommandReceiver::RT_Player, kGameEventPlayerOrder},
        {PCMD_CheatBastionSelfInvulnerability, WorldCommandReceiver::RT_Player,
         kGameEventPlayerOrder},
        {CMD_DefaultAction, WorldCommandReceiver::RT_Entity, kGameEventEntityOrder},
        {CMD_DefaultAction, WorldCommandReceiver::RT_Squad, kGameEventSquadOrder},
        {CMD_DefaultAction, WorldCommandReceiver::RT_Player, kGameEventPlayerOrder},
        {41, WorldCommandReceiver::RT_Squad, 0},  // the squad default action's own number
        {77, WorldCommandReceiver::RT_Squad, 0},
        {100, WorldCommandReceiver::RT_Player, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        WorldCommand command(c.code, WorldCommand::PT_Immediate, kComputer);
        // Each row uses receiver id 77, so the checks below can tell which id field it was written
        // to.
        command.AddReceiver(c.receiverType, 77);
        Target where;
        where.SetPosition({1.0f, 0.0f, 2.0f});
        ASSERT_TRUE(PackCommandFlagTarget(command, 15, where));
        QueuedGameEvent event;
        ASSERT_EQ(MakeCommandGameEvent(command, kComputer, event), c.event != 0);
        // Without an event there is nothing to compare, so the fields are left unread.
        if (c.event == 0)
        {
            continue;
        }
        EXPECT_EQ(event.code, c.event);
        EXPECT_EQ(event.playerID, kComputer);
        EXPECT_EQ(event.kind, static_cast<int32_t>(c.code));
        EXPECT_EQ(event.target.GetKind(), Target::TK_Position);
        // The receiver's id goes into the field that fits the event: entity, squad or, for a
        // player order, neither. The packed flag 15 reaches value for squad orders only.
        EXPECT_EQ(event.entityID, c.event == kGameEventEntityOrder ? 77u : 0u);
        EXPECT_EQ(event.squadID, c.event == kGameEventSquadOrder ? 77u : 0u);
        EXPECT_EQ(event.value, c.event == kGameEventSquadOrder ? 15 : 0);
    }
}

TEST(CommandProxyFailureTest, TheLastKnownReasonChoosesTheMessage)
{
    Submitted submitted;
    // Choosing the message depends on the reasons alone, so the proxy needs no player here and the
    // reports get an empty owner.
    CommandProxy proxy(nullptr, submitted);
    struct Case
    {
        std::vector<int32_t> reasons;
        bool ability;
        uint32_t message;
        bool raceResource;
        // An empty list gives message 0 and category 4. A later reason wins: {4} alone gives
        // 9109821, but {4, 10} gives 43005. The numbers mean different things in the two lists: 3
        // has a message for an ability and none for production.
        int32_t category;
    } cases[] = {
        {{}, false, 0, false, 4},
        {{4}, false, 9109821, false, 0},
        {{4, 10}, false, 43005, false, 0},
        {{8, 7}, false, 0, true, 3},
        {{3, 99}, false, 0, false, 4},
        {{3}, true, 9110145, false, 4},
        {{5, 9}, true, 9109823, false, 0},
        {{8}, true, 0, true, 3},
        {{17, 14}, true, 9110146, false, 2},
    };
    for (const Case& c : cases)
    {
        CommandProxy::FailureReport report;
        // The two reports take different list types, so the reasons are copied into the one that
        // fits the row.
        if (c.ability)
        {
            UseReasonList reasons;
            for (const int32_t reason : c.reasons)
            {
                reasons.push_back(reason);
            }
            report = proxy.ReportAbilityFailure(ConstOwnerPointer(), reasons);
        }
        else
        {
            ProductionReasonList reasons;
            for (const int32_t reason : c.reasons)
            {
                reasons.push_back(reason);
            }
            report = proxy.ReportProductionFailure(ConstOwnerPointer(), reasons);
        }
        EXPECT_EQ(report.message, c.message);
        EXPECT_EQ(report.raceResourceName, c.raceResource);
        EXPECT_EQ(report.category, c.category);
    }
}
}  // namespace
