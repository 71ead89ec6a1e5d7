// The production queue's enqueue checks, alone and together, what an order pays and gets
// back, the population an entry reserves once, and an order without build time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/gamemod/simulation/modmatchrules.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
class PricedItem : public ProductionItem
{
public:
    Kind GetKind() const override { return PITEM_Spawn; }
    const PropertyBagGroup* GetBlueprint() const override { return blueprint; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return buildTime; }
    int32_t GetPostProductionDelay(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner&) const override { return cost; }
    PopulationPair GetPopulationCost(const ProductionOwner&) const override { return population; }
    int32_t GetMaxCount(const ProductionOwner&) const override { return maxCount; }
    int32_t CanProduce(const ProductionOwner&, bool) const override { return own; }
    int32_t Complete(const ProductionOwner&, const Math::Vector3f*, bool) const override
    {
        ++completed;
        return PR_Allowed;
    }

    const PropertyBagGroup* blueprint = nullptr;
    int32_t buildTime = 3;
    ResourceAmount cost{50.0f, 0.0f, 0.0f, 0.0f};
    PopulationPair population{2, 0};
    int32_t maxCount = -1;
    int32_t own = PR_Allowed;
    mutable int32_t completed = 0;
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
            item = made.get();
            out.push_back(std::move(made));
        }
    }
    PricedItem* item = nullptr;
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
    ResourceAmount resources{100.0f, 10.0f, 0.0f, 0.0f};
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
    mutable float paid = 0.0f;
    mutable int32_t reserved = 0;
    mutable int32_t reservations = 0;
};

class ProductionEnqueueTest : public ::testing::Test
{
protected:
    ProductionQueue& Queue(uint32_t owner = simtest::kPlayerA)
    {
        Entity* producer = sim.Spawn(sim.blueprints.Make("hq", {}), owner, 0.0f, 0.0f);
        queue = std::make_unique<ProductionQueue>(ConstOwnerPointer(producer));
        builder.item->blueprint = squad;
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

TEST_F(ProductionEnqueueTest, WithoutAControllingPlayerBothAnswersAreInvalidOwner)
{
    ProductionQueue& made = Queue(Player::InvalidID);
    EXPECT_EQ(Check(builder.item), Reasons{PR_NoValidOwner});
    EXPECT_EQ(made.GetEnqueueResult(ProductionItem::PITEM_Spawn, squad, nullptr), PR_NoValidOwner);
    EXPECT_EQ(Check(nullptr), (Reasons{PR_NotProducible, PR_NoValidOwner}));
    // A refused order charges nothing and changes nothing but the last result.
    EXPECT_FALSE(made.Enqueue(builder.item, nullptr, nullptr, 7));
    EXPECT_EQ(made.GetLastQueueAddResult(), PR_NoValidOwner);
    EXPECT_EQ(made.GetLastQueueAddTime(), 7);
    EXPECT_TRUE(made.GetQueued().empty());
    EXPECT_EQ(ledger.paid, 0.0f);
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
}  // namespace
