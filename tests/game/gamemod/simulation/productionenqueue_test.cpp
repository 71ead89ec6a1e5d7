// The production queue's enqueue checks, alone and together, what an order pays and gets
// back, the population an entry reserves once, and an order without build time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
class PricedItem : public ProductionItem
{
public:
    Kind GetKind() const override { return PITEM_Spawn; }
    const PropertyBagGroup* GetBlueprint() const override { return blueprint; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return buildTime; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return post; }
    ResourceAmount GetCost(const ProductionOwner&) const override { return cost; }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return population; }
    int32_t GetMaxCount(const ProductionOwner&) const override { return maxCount; }
    int32_t CanProduce(const ProductionOwner&, bool) const override { return own; }
    bool CheckRequirements(const ProductionOwner&, int32_t mask) const override
    {
        return (mask & unmet) == 0;
    }
    int32_t Complete(const ProductionOwner&, const Math::Vector3f*, bool) const override
    {
        ++completed;
        if (onComplete)
        {
            onComplete();
        }
        if (codes.empty())
        {
            return PR_Allowed;
        }
        const int32_t code = codes.front();
        codes.erase(codes.begin());
        return code;
    }
    void OnCompleteFailed(const ProductionOwner&, bool first, int32_t code) const override
    {
        failures.emplace_back(first, code);
    }
    void OnRemoved(const ProductionOwner&) const override { ++removed; }

    const PropertyBagGroup* blueprint = nullptr;
    int32_t buildTime = 3;
    int32_t post = 0;
    ResourceAmount cost{50.0f, 0.0f, 0.0f, 0.0f};
    PopulationPair population{2, 0};
    int32_t maxCount = -1;
    int32_t own = PR_Allowed;
    int32_t unmet = 0;  // the requirement reasons that fail
    mutable int32_t completed = 0;
    mutable int32_t removed = 0;
    std::function<void()> onComplete;    // what the completion's own actions do
    mutable std::vector<int32_t> codes;  // what the next completions answer; then 15
    mutable std::vector<std::pair<bool, int32_t>> failures;
};

// One priced item in the spawn list.
class PricedBuilder : public ProducibleListBuilder
{
public:
    PricedBuilder() { ProducibleListBuilder::SetInstance(this); }
    ~PricedBuilder() override { ProducibleListBuilder::SetInstance(nullptr); }
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        if (kind == ProductionItem::PITEM_Spawn)
        {
            auto made = std::make_unique<PricedItem>();
            made->blueprint = blueprint;
            item = made.get();
            out.push_back(std::move(made));
        }
    }
    PricedItem* item = nullptr;
    const PropertyBagGroup* blueprint = nullptr;  // of the items built from now on
};

// A player with 100 requisition, 10 power and room for 4 more personnel.
class Players : public BlueprintCostModifiers
{
public:
    Players() { BlueprintCostModifiers::Install(this); }
    ~Players() override { BlueprintCostModifiers::Install(nullptr); }
    bool GetPlayerResources(const Player*, ResourceAmount& out) const override
    {
        out = resources;
        return true;
    }
    bool GetPlayerPopulation(const Player*, PopulationPair& current,
                             PopulationPair& maximum) const override
    {
        current = {6, 0};
        maximum = {10, 10};
        return true;
    }
    float ModifyEntityValue(float value, const Entity*, uint32_t index) const override
    {
        return index == ProductionQueue::kProductionSpeedModifier ? value * entitySpeed : value;
    }
    float ModifyPlayerValue(float value, const Player*, uint32_t index) const override
    {
        return index == ProductionQueue::kProductionSpeedPlayerModifier ? value * playerSpeed
                                                                        : value;
    }
    bool HasReducedBuildTimeCheat(const Player*) const override { return fastBuild; }
    bool IsEntityModifierEnabled(const Entity*, uint32_t index, bool allowZero) const override
    {
        return index == ProductionQueue::kSpawnerEnableModifier ? spawnerEnabled : allowZero;
    }
    bool spawnerEnabled = true;
    ResourceAmount resources{100.0f, 10.0f, 0.0f, 0.0f};
    float entitySpeed = 1.0f;
    float playerSpeed = 1.0f;
    bool fastBuild = false;
};

// Records what the queue pays and reserves.
class Ledger : public ModMatchRules
{
public:
    Ledger() { ModMatchRules::SetInstance(this); }
    ~Ledger() override { ModMatchRules::SetInstance(nullptr); }
    void AddResources(uint32_t, const ResourceAmount& amount) const override
    {
        paid -= amount.requisition;
    }
    void ReservePopulation(uint32_t, const PopulationPair& amount) const override
    {
        reserved += amount.personnel;
        ++reservations;
    }
    int32_t GetProductionAvailability(uint32_t, const PropertyBagGroup*) const override
    {
        return availability;
    }
    int32_t availability = 3;
    mutable float paid = 0.0f;
    mutable int32_t reserved = 0;
    mutable int32_t reservations = 0;
};

class ProductionEnqueueTest : public ::testing::Test
{
protected:
    ProductionQueue& Queue(uint32_t owner = simtest::kPlayerA, bool controlOverride = false)
    {
        const std::string name = controlOverride ? "hq_override" : "hq";
        Entity* producer =
            sim.Spawn(sim.blueprints.Make(
                          name, controlOverride ? std::vector<std::string>{"control_override_ext"}
                                                : std::vector<std::string>{}),
                      owner, 0.0f, 0.0f);
        queue = std::make_unique<ProductionQueue>(ConstOwnerPointer(producer));
        builder.item->blueprint = squad;
        builder.blueprint = squad;
        return *queue;
    }
    using Reasons = std::vector<int32_t>;
    Reasons Check(const ProductionItem* item)
    {
        ProductionReasonList reasons;
        queue->CheckEnqueueItem(item, nullptr, reasons);
        return Reasons(reasons.begin(), reasons.end());
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* squad = sim.blueprints.Make("line", {});
    PricedBuilder builder;
    Players players;
    Ledger ledger;
    std::unique_ptr<ProductionQueue> queue;
};

TEST_F(ProductionEnqueueTest, TheChecksReportEachReasonInTheirOrder)
{
    struct Case
    {
        const char* name;
        int32_t queued;  // orders placed first
        ResourceAmount cost;
        PopulationPair population;
        int32_t maxCount;
        int32_t own;
        Reasons expected;
    };
    const ResourceAmount cheap{50.0f, 0.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {"allowed", 0, cheap, {2, 0}, -1, PR_Allowed, {}},
        {"queue full", 5, cheap, {2, 0}, -1, PR_Allowed, {PR_QueueFull}},
        {"the item refuses", 0, cheap, {2, 0}, -1, PR_LimitReached, {PR_LimitReached}},
        {"short of requisition", 0, {150.0f, 0.0f, 0.0f, 0.0f}, {2, 0}, -1, PR_Allowed, {3, 4}},
        {"short of power first found",
         0,
         {50.0f, 20.0f, 0.0f, 0.0f},
         {2, 0},
         -1,
         PR_Allowed,
         {3, 5}},
        {"population cap", 0, cheap, {5, 0}, -1, PR_Allowed, {PR_PopulationCap}},
        // The population is checked only when nothing else failed.
        {"short and over the cap", 0, {150.0f, 0.0f, 0.0f, 0.0f}, {5, 0}, -1, PR_Allowed, {3, 4}},
        {"maximum count", 1, cheap, {2, 0}, 1, PR_Allowed, {PR_MaxCount}},
        {"no maximum", 4, cheap, {2, 0}, -1, PR_Allowed, {}},
        {"several",
         5,
         {150.0f, 0.0f, 0.0f, 0.0f},
         {2, 0},
         3,
         PR_LimitReached,
         {PR_QueueFull, PR_LimitReached, 3, 4, PR_MaxCount}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProductionQueue& made = Queue();
        PricedItem& item = *builder.item;
        for (int32_t i = 0; i < c.queued; ++i)
        {
            ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
        }
        item.cost = c.cost;
        item.population = c.population;
        item.maxCount = c.maxCount;
        item.own = c.own;
        EXPECT_EQ(Check(&item), c.expected);
        EXPECT_EQ(made.GetEnqueueResult(ProductionItem::PITEM_Spawn, squad, nullptr),
                  c.expected.empty() ? PR_Allowed : c.expected.front());
    }
}

// The player's availability of the blueprint: locked and removed stop the checks, unlocked
// skips the requirements, which otherwise report display before usage.
TEST_F(ProductionEnqueueTest, AvailabilityAndRequirements)
{
    struct Case
    {
        const char* name;
        int32_t availability;
        int32_t unmet;
        ResourceAmount cost;
        Reasons expected;
    };
    const ResourceAmount cheap{50.0f, 0.0f, 0.0f, 0.0f};
    const ResourceAmount dear{150.0f, 0.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {"default, requirements met", 3, 0, cheap, {}},
        {"usage unmet", 3, ProductionItem::RR_Usage, cheap, {PR_UsageRequirements}},
        {"both unmet",
         3,
         ProductionItem::RR_Usage | ProductionItem::RR_Display,
         cheap,
         {PR_DisplayRequirements, PR_UsageRequirements}},
        {"unlocked skips them",
         1,
         ProductionItem::RR_Usage | ProductionItem::RR_Display,
         cheap,
         {}},
        {"locked stops", 0, ProductionItem::RR_Usage, dear, {PR_NotAvailable}},
        {"removed stops", 2, 0, dear, {PR_NotProducible}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Queue();
        ledger.availability = c.availability;
        builder.item->unmet = c.unmet;
        builder.item->cost = c.cost;
        EXPECT_EQ(Check(builder.item), c.expected);
    }

    // A blueprint this queue does not offer: the player's availability of it is still asked
    // before the checks stop for the missing item.
    const PropertyBagGroup* other = sim.blueprints.Make("other", {});
    const std::pair<int32_t, Reasons> missing[] = {
        {3, {PR_NotProducible}},
        {0, {PR_NotProducible, PR_NotAvailable}},
        {2, {PR_NotProducible, PR_NotProducible}},
    };
    for (const auto& [availability, expected] : missing)
    {
        ledger.availability = availability;
        ProductionReasonList reasons;
        EXPECT_FALSE(queue->CheckEnqueue(ProductionItem::PITEM_Spawn, other, nullptr, reasons));
        EXPECT_EQ(Reasons(reasons.begin(), reasons.end()), expected) << availability;
    }
}

// An order whose usage requirements fail by the time it would begin is cancelled with a
// refund; one short of produce requirements waits at the head.
TEST_F(ProductionEnqueueTest, RequirementsAtTheStartOfAnOrder)
{
    ProductionQueue& made = Queue();
    PricedItem& item = *builder.item;
    ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
    item.unmet = ProductionItem::RR_Produce;
    EXPECT_EQ(made.Update(), 0);
    ASSERT_EQ(made.GetQueued().size(), 1u);
    EXPECT_EQ(made.GetQueued()[0].timeLeft, 3.0f) << "waits unchanged";
    item.unmet = ProductionItem::RR_Usage;
    EXPECT_EQ(made.Update(), 0);
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_EQ(ledger.paid, 0.0f) << "refunded";
}

// A completion that fails stays at the head and is tried again each update, the first failure
// told apart; one the item no longer applies to (11) is cancelled with a refund.
TEST_F(ProductionEnqueueTest, FailedCompletionsRetryOrCancel)
{
    ProductionQueue& made = Queue();
    PricedItem& item = *builder.item;
    item.buildTime = 1;
    item.codes = {PR_NoValidOwner, PR_NoValidOwner};
    ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
    EXPECT_EQ(made.Update(), 0) << "its time ran out in this update";
    EXPECT_EQ(made.Update(), 1);
    ASSERT_EQ(made.GetQueued().size(), 1u);
    EXPECT_EQ(made.Update(), 1);
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_EQ(item.completed, 3);
    EXPECT_EQ(item.failures, (std::vector<std::pair<bool, int32_t>>{{true, PR_NoValidOwner},
                                                                    {false, PR_NoValidOwner}}));
    EXPECT_EQ(ledger.paid, 50.0f);
    EXPECT_EQ(ledger.reserved, 0) << "released once made";

    item.codes = {PR_LimitReached};
    ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
    EXPECT_EQ(made.Update(), 0);
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_EQ(ledger.paid, 50.0f) << "the second order refunded";
}

// Without a controlling player the checks report an invalid owner (14), while the enqueue
// result, which runs no check then, answers that nobody can afford it (3).
TEST_F(ProductionEnqueueTest, WithoutAControllingPlayerTheChecksSayInvalidOwnerTheResultThree)
{
    ProductionQueue& made = Queue(Player::InvalidID);
    EXPECT_EQ(Check(builder.item), Reasons{PR_NoValidOwner});
    EXPECT_EQ(made.GetEnqueueResult(ProductionItem::PITEM_Spawn, squad, nullptr), PR_CannotAfford);
    EXPECT_EQ(Check(nullptr), (Reasons{PR_NotProducible, PR_NoValidOwner}));
    // A refused order charges nothing and changes nothing but the last result.
    EXPECT_FALSE(made.Enqueue(builder.item, nullptr, nullptr, 7));
    EXPECT_EQ(made.GetLastQueueAddResult(), PR_CannotAfford);
    EXPECT_EQ(made.GetLastQueueAddTime(), 7);
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_EQ(ledger.paid, 0.0f);
}

// Who controls an order: for an owned producer the commanding player when one is given, else
// the owner; for an ownerless one only with "control_override_ext", and then only the commanding
// player. Without a controlling player the order is refused (3); with one, its entry is that
// player's.
TEST_F(ProductionEnqueueTest, TheControllingPlayerOfAnOrder)
{
    const Player* owner = sim.world.GetPlayerFromID(simtest::kPlayerA);
    const Player* commander = sim.world.GetPlayerFromID(simtest::kEnemy);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(commander, nullptr);
    constexpr uint32_t kNone = Player::InvalidID;
    struct Case
    {
        const char* what;
        uint32_t producerOwner;
        bool controlOverride;
        const Player* commanding;
        const Player* controlling;
    };
    const Case cases[] = {
        {"owned, commanded", simtest::kPlayerA, false, commander, commander},
        {"owned, not commanded", simtest::kPlayerA, false, nullptr, owner},
        {"owned with the override, commanded", simtest::kPlayerA, true, commander, commander},
        {"owned with the override, not commanded", simtest::kPlayerA, true, nullptr, owner},
        {"ownerless, commanded", kNone, false, commander, nullptr},
        {"ownerless, not commanded", kNone, false, nullptr, nullptr},
        {"ownerless with the override, commanded", kNone, true, commander, commander},
        {"ownerless with the override, not commanded", kNone, true, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        ProductionQueue& made = Queue(c.producerOwner, c.controlOverride);
        EXPECT_EQ(made.GetControllingContext(c.commanding).player, c.controlling) << c.what;
        EXPECT_EQ(made.GetEnqueueResult(ProductionItem::PITEM_Spawn, squad, c.commanding),
                  c.controlling != nullptr ? PR_Allowed : PR_CannotAfford)
            << c.what;
        EXPECT_EQ(made.Enqueue(builder.item, nullptr, c.commanding, 0), c.controlling != nullptr)
            << c.what;
        if (!made.GetQueued().empty())
        {
            EXPECT_EQ(made.GetQueued()[0].owner.player, c.controlling) << c.what;
        }
    }
    // No owner at all has no controlling player; a player's own queue is the player's unless
    // a commanding player is named.
    EXPECT_EQ(ResolveControllingPlayer(ConstOwnerPointer(), commander), nullptr);
    EXPECT_EQ(ResolveControllingPlayer(ConstOwnerPointer(owner), nullptr), owner);
}

TEST_F(ProductionEnqueueTest, OrdersPayReserveOnceAndRefundAtTheCurrentCost)
{
    ProductionQueue& made = Queue();
    PricedItem& item = *builder.item;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
    }
    EXPECT_FLOAT_EQ(ledger.paid, 150.0f);
    EXPECT_EQ(ledger.reservations, 0);  // nothing before an entry starts

    // The head starts once and reserves once, however many steps it runs.
    made.Update();
    made.Update();
    EXPECT_EQ(ledger.reservations, 1);
    EXPECT_EQ(ledger.reserved, 2);
    made.Update();
    EXPECT_EQ(item.completed, 1);
    EXPECT_EQ(ledger.reserved, 0);  // released on completion
    EXPECT_EQ(made.GetQueued().size(), 2u);

    // The third order is cancelled after its price went up: the new price comes back.
    item.cost = {80.0f, 0.0f, 0.0f, 0.0f};
    made.CancelItem(made.GetQueued().back().itemId);
    EXPECT_FLOAT_EQ(ledger.paid, 70.0f);
    // The second, started, gives back its population too.
    made.Update();
    EXPECT_EQ(ledger.reserved, 2);
    made.CancelAll();
    EXPECT_EQ(ledger.reserved, 0);
    EXPECT_FLOAT_EQ(ledger.paid, -10.0f);
}

TEST_F(ProductionEnqueueTest, AnOrderWithoutBuildTimeIsProducedAtOnce)
{
    ProductionQueue& made = Queue();
    PricedItem& item = *builder.item;
    item.buildTime = 0;
    EXPECT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
    EXPECT_EQ(item.completed, 1);
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_FLOAT_EQ(ledger.paid, 50.0f);
    EXPECT_EQ(made.GetLastItemId(), 0);  // no id taken
}
// The head loses the owner entity's production speed times its player's each update; the
// player's fast-build cheat finishes it in one. A speed of 0 holds the order where it stands,
// its population reserved once.
TEST_F(ProductionEnqueueTest, ProductionSpeedAndFastBuild)
{
    struct Case
    {
        const char* name;
        float entitySpeed;
        float playerSpeed;
        bool fastBuild;
        int32_t updates;  // until the order of 3 ticks is made
    };
    const Case cases[] = {
        {"plain", 1.0f, 1.0f, false, 3},
        {"the entity builds at half speed", 0.5f, 1.0f, false, 6},
        {"the player builds three times as fast", 1.0f, 3.0f, false, 1},
        {"both: 0.5 x 1.5", 0.5f, 1.5f, false, 4},
        {"fast-build", 0.5f, 0.5f, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProductionQueue& made = Queue();
        PricedItem& item = *builder.item;
        players.entitySpeed = c.entitySpeed;
        players.playerSpeed = c.playerSpeed;
        players.fastBuild = c.fastBuild;
        ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
        int32_t updates = 0;
        while (!made.GetQueued().empty() && updates < 20)
        {
            made.Update();
            ++updates;
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(item.completed, 1);
        item.completed = 0;
    }

    players.fastBuild = false;
    players.entitySpeed = 1.0f;
    players.playerSpeed = 0.0f;
    ledger.reservations = 0;
    ProductionQueue& stalled = Queue();
    ASSERT_TRUE(stalled.Enqueue(builder.item, nullptr, nullptr, 0));
    for (int i = 0; i < 4; ++i)
    {
        stalled.Update();
    }
    ASSERT_EQ(stalled.GetQueued().size(), 1u);
    EXPECT_EQ(stalled.GetQueued()[0].timeLeft, 3.0f);
    EXPECT_EQ(ledger.reservations, 4) << "begun again in each update that did not advance it";
    EXPECT_EQ(ledger.reserved, 8);
    EXPECT_EQ(stalled.GetQueued()[0].value0, 8);
    players.playerSpeed = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        stalled.Update();
    }
    EXPECT_TRUE(stalled.GetQueued().empty());
    EXPECT_EQ(ledger.reservations, 6) << "once more as it began to advance, once given back";
    EXPECT_EQ(ledger.reserved, 0) << "all of it given back once made";
}
// What each update answers: 0 while the time advances, 1 while the order waits its post count
// after the time ran out, and the completion comes after that wait; under the fast-build cheat
// the time runs out without advancing (2).
TEST_F(ProductionEnqueueTest, ThePostCountWaitsBeforeTheCompletion)
{
    struct Case
    {
        const char* name;
        int32_t post;
        bool fastBuild;
        std::vector<int32_t> results;  // one per update, the last one completes
    };
    const Case cases[] = {
        {"no post count", 0, false, {0, 0, 0}},
        {"a post count of 2", 2, false, {0, 0, 0, 1, 1}},
        {"fast-build", 0, true, {2}},
        {"fast-build still waits the post count", 2, true, {2, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProductionQueue& made = Queue();
        PricedItem& item = *builder.item;
        item.post = c.post;
        players.fastBuild = c.fastBuild;
        ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
        std::vector<int32_t> results;
        for (size_t i = 0; i < c.results.size(); ++i)
        {
            EXPECT_EQ(item.completed, 0) << "update " << i;
            results.push_back(made.Update());
        }
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(item.completed, 1);
        EXPECT_TRUE(made.GetQueued().empty());
        EXPECT_EQ(made.Update(), 2) << "empty";
        item.completed = 0;
    }
}

// Built at first in full; a rebuild (after a change of hands) offers the entity's squads only
// while its spawner_enable_modifier holds.
TEST_F(ProductionEnqueueTest, ARebuildOffersSquadsOnlyWhileTheSpawnerIsEnabled)
{
    players.spawnerEnabled = false;
    ProductionQueue& made = Queue();
    EXPECT_EQ(made.GetProducible(ProductionItem::PITEM_Spawn).size(), 1u);
    ASSERT_TRUE(made.Enqueue(builder.item, nullptr, nullptr, 0));
    made.RebuildProducibleLists();
    EXPECT_TRUE(made.GetProducible(ProductionItem::PITEM_Spawn).empty());
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_EQ(ledger.paid, 0.0f) << "refunded";
    players.spawnerEnabled = true;
    made.RebuildProducibleLists();
    EXPECT_EQ(made.GetProducible(ProductionItem::PITEM_Spawn).size(), 1u);
}
// An order that a commanding player placed for an ownerless producer stays that player's
// after a load, with its time, post count and reserved population; a damaged chunk is refused
// with the queue unchanged.
TEST_F(ProductionEnqueueTest, ALoadedOrderKeepsItsPlayerTimeAndReservation)
{
    ProductionQueue& made = Queue(Player::InvalidID, true);
    const Player* commander = sim.world.GetPlayerFromID(simtest::kEnemy);
    ASSERT_NE(commander, nullptr);
    builder.item->post = 4;
    ASSERT_TRUE(made.Enqueue(builder.item, nullptr, commander, 5));
    made.Update();
    ASSERT_EQ(made.GetQueued()[0].owner.player, commander);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        fs::Chunky out(stream);
        made.Save(out);
    }
    const std::vector<uint8_t> bytes(stream.GetBuffer(),
                                     stream.GetBuffer() + stream.GetBufferLength());
    const auto load = [&](ProductionQueue& into, std::vector<uint8_t> data)
    {
        fs::RamStream in;
        EXPECT_TRUE(in.Attach(data.data(), data.size()));
        fs::Chunky chunky(in);
        try
        {
            into.Load(chunky);
            return true;
        }
        catch (const fs::Chunky::Exception&)
        {
            return false;
        }
    };
    ProductionQueue copy{made.GetOwner()};
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += 3)
    {
        EXPECT_FALSE(load(copy, {bytes.begin(), bytes.begin() + static_cast<long>(cut)})) << cut;
    }
    ASSERT_TRUE(load(copy, bytes));
    copy.ResolveLoadedItems();
    ASSERT_EQ(copy.GetQueued().size(), 1u);
    const ProductionQueueEntry& was = made.GetQueued()[0];
    const ProductionQueueEntry& is = copy.GetQueued()[0];
    EXPECT_EQ(is.owner.player, commander);
    EXPECT_EQ(is.timeLeft, was.timeLeft);
    EXPECT_EQ(is.totalTime, was.totalTime);
    EXPECT_TRUE(is.HasStarted());
    EXPECT_EQ(is.postDelay, 4);
    EXPECT_EQ(is.value0, 2);
    EXPECT_EQ(copy.GetLastQueueAddTime(), 5);
    EXPECT_EQ(copy.GetLastItemId(), made.GetLastItemId());
}
// Saves of other layouts: one with only the entries (no "PQUR") loads its post counts as 0, the
// queue keeping its own last tick and result, and a started order holds its item's population;
// the earlier layout of "PQUE" 2000, which kept the last order's tick and result and each
// entry's post count, reservation and start in the entries, loads all of them; counters of any
// other size are refused.
TEST_F(ProductionEnqueueTest, SavedQueuesOfOtherLayoutsLoad)
{
    enum Layout
    {
        kEntriesOnly,
        kEarlier,
        kBadCounters,
    };
    const auto write = [this](Layout layout)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(0));
        {
            fs::Chunky out(stream);
            out.WriteFolderChunk("PQUE", 2000);
            out.WriteDataChunk("PQUD", 2000);
            fs::ByteStreamAdapter& data = out.GetAdapter();
            data.WriteInt32(7);  // last id
            if (layout != kEntriesOnly)
            {
                data.WriteInt32(40);  // last order tick
                data.WriteInt32(PR_QueueFull);
                data.WriteBool(false);  // spawn list withheld
            }
            if (layout == kBadCounters)
            {
                data.WriteInt32(0);
            }
            out.PopChunk();
            out.WriteDataChunk("PQUC", 2000);
            data.WriteUInt32(1);
            data.WriteInt32(ProductionItem::PITEM_Spawn);
            data.WriteInt32(squad->GetType());
            data.WriteUInt32(squad->GetID());
            data.WriteInt32(7);
            data.WriteFloat(0.0f);  // time out
            data.WriteFloat(3.0f);
            data.WriteBool(false);
            for (int axis = 0; axis < 3; ++axis)
            {
                data.WriteFloat(0.0f);
            }
            data.WriteUInt8(static_cast<uint8_t>(queue->GetOwner().GetKind()));
            data.WriteUInt32(queue->GetOwner().GetID());
            data.WriteUInt32(Player::InvalidID);
            if (layout != kEntriesOnly)
            {
                data.WriteInt32(2);  // post count
                data.WriteInt32(4);  // reservation
                data.WriteInt32(0);
                data.WriteBool(true);
            }
            out.PopChunk();
            out.PopChunk();
        }
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    };
    const auto load = [](ProductionQueue& into, std::vector<uint8_t> bytes)
    {
        fs::RamStream in;
        EXPECT_TRUE(in.Attach(bytes.data(), bytes.size()));
        fs::Chunky reader(in);
        try
        {
            into.Load(reader);
            return true;
        }
        catch (const fs::Chunky::Exception&)
        {
            return false;
        }
    };
    struct Case
    {
        const char* what;
        Layout layout;
        int32_t postDelay;
        int32_t reserved;
        int32_t lastTick;
        int32_t lastResult;
    };
    const Case cases[] = {
        {"entries only", kEntriesOnly, 0, 2, 0, PR_NoValidOwner},
        {"earlier layout", kEarlier, 2, 4, 40, PR_QueueFull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProductionQueue& made = Queue();
        ASSERT_TRUE(load(made, write(c.layout)));
        made.ResolveLoadedItems();
        ASSERT_EQ(made.GetQueued().size(), 1u);
        EXPECT_EQ(made.GetQueued()[0].postDelay, c.postDelay);
        EXPECT_EQ(made.GetQueued()[0].value0, c.reserved);
        EXPECT_EQ(made.GetLastQueueAddTime(), c.lastTick);
        EXPECT_EQ(made.GetLastQueueAddResult(), c.lastResult);
        EXPECT_EQ(made.GetLastItemId(), 7);
        ledger.reserved = c.reserved;  // the player's saved reservation holds the entry's share
        const int32_t completed = builder.item->completed;
        // Time out: it waits out a saved post count, or completes at once and gives back its
        // share.
        made.Update();
        EXPECT_EQ(builder.item->completed - completed, c.postDelay > 1 ? 0 : 1);
        if (c.postDelay == 0)
        {
            EXPECT_EQ(ledger.reserved, 0);
        }
    }
    ProductionQueue& other = Queue();
    EXPECT_FALSE(load(other, write(kBadCounters)));
}

// A running order of an older save ("PRDQ" 1, which kept no reservation of its own) holds its
// share of the player's saved reservation: it is not reserved again, and it gives it back once,
// whether it completes or is cancelled.
TEST_F(ProductionEnqueueTest, ARunningOrderOfAnOlderSaveGivesItsPopulationBackOnce)
{
    const auto oldSave = [this]()
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(0));
        {
            fs::Chunky out(stream);
            out.WriteFolderChunk("PRDQ", 1);
            out.WriteDataChunk("PRQD", 1);
            fs::ByteStreamAdapter& data = out.GetAdapter();
            data.WriteInt32(2);  // last id
            data.WriteInt32(0);  // last order tick
            data.WriteInt32(PR_Allowed);
            data.WriteUInt32(2);
            for (int32_t id = 1; id <= 2; ++id)  // a running order, then a new one
            {
                data.WriteInt32(ProductionItem::PITEM_Spawn);
                data.WriteString(std::string_view(squad->GetFilename()));
                data.WriteInt32(id);
                data.WriteFloat(id == 1 ? 1.0f : 3.0f);
                data.WriteFloat(3.0f);
                data.WriteInt32(0);
                data.WriteInt32(id == 1 ? 1 : 0);
                data.WriteBool(false);
                for (int axis = 0; axis < 3; ++axis)
                {
                    data.WriteFloat(0.0f);
                }
            }
            out.PopChunk();
            out.PopChunk();
        }
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    };
    for (const bool cancel : {false, true})
    {
        ProductionQueue& made = Queue();
        std::vector<uint8_t> bytes = oldSave();
        fs::RamStream in;
        ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
        fs::Chunky reader(in);
        made.Load(reader);
        made.ResolveLoadedItems();
        ASSERT_EQ(made.GetQueued().size(), 2u);
        EXPECT_EQ(made.GetQueued()[0].value0, 2) << "the item's population";
        EXPECT_EQ(made.GetQueued()[1].value0, 0);
        ledger.reserved = 2;  // the player's saved reservation holds the running order's share
        ledger.reservations = 0;
        if (cancel)
        {
            made.CancelItem(1);
        }
        else
        {
            made.Update();
            EXPECT_EQ(builder.item->completed, 1);
        }
        EXPECT_EQ(ledger.reserved, 0) << (cancel ? "cancelled" : "completed");
        EXPECT_EQ(ledger.reservations, 1) << "given back once, not reserved again";
        made.Update();  // the new order starts and reserves its own
        EXPECT_EQ(ledger.reserved, 2);
        made.CancelAll();
        EXPECT_EQ(ledger.reserved, 0);
    }
}
// When the completion's own actions empty the queue (the owner dies and its orders are
// cancelled), the update answers 2 and leaves the entry alone: no second release, no retry.
TEST_F(ProductionEnqueueTest, TheOwnerDyingDuringTheCompletionEndsTheUpdate)
{
    ProductionQueue& made = Queue();
    PricedItem& item = *builder.item;
    item.buildTime = 1;
    item.codes = {PR_NoValidOwner};  // as a completion whose owner is gone answers
    item.onComplete = [&made] { made.CancelAll(); };
    ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
    ASSERT_TRUE(made.Enqueue(&item, nullptr, nullptr, 0));
    EXPECT_EQ(made.Update(), 2);
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_EQ(item.completed, 1);
    EXPECT_TRUE(item.failures.empty()) << "no completion failure reported";
    EXPECT_EQ(item.removed, 2);
    EXPECT_EQ(ledger.paid, 0.0f) << "both orders refunded once";
    EXPECT_EQ(ledger.reserved, 0);
    EXPECT_EQ(made.Update(), 2);
}

// An order without build time that cannot be produced at once is given its payment back; the
// queue's id and last result stay as they were.
TEST_F(ProductionEnqueueTest, AnInstantOrderThatFailsIsRefunded)
{
    ProductionQueue& made = Queue();
    PricedItem& item = *builder.item;
    item.buildTime = 0;
    item.codes = {PR_NoValidOwner};
    EXPECT_FALSE(made.Enqueue(&item, nullptr, nullptr, 3));
    EXPECT_EQ(item.completed, 1);
    EXPECT_EQ(item.failures, (std::vector<std::pair<bool, int32_t>>{{true, PR_NoValidOwner}}));
    EXPECT_EQ(item.removed, 1);
    EXPECT_EQ(ledger.paid, 0.0f) << "paid, then given back";
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_EQ(made.GetLastItemId(), 0);
    EXPECT_EQ(made.GetLastQueueAddResult(), PR_NoValidOwner) << "as at creation";
    EXPECT_EQ(made.GetLastQueueAddTime(), 3);
}
}  // namespace
