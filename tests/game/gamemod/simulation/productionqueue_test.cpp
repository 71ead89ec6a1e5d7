#include "game/gamemod/simulation/production/productionqueue.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/valuecrcentry.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// An item that returns the given numbers unchanged, negative ones included, so any clamping seen
// in a test is done by the entry and not by the item.
class FakeItem : public ProductionItem
{
public:
    FakeItem(Kind kind, int32_t buildTime, int32_t delay)
        : m_kind(kind), m_buildTime(buildTime), m_delay(delay)
    {
    }
    Kind GetKind() const override { return m_kind; }
    int32_t GetBuildTime(const ProductionOwner& owner) const override
    {
        asked.push_back(owner);
        return m_buildTime;
    }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return m_delay; }
    // Mutable because GetBuildTime is const; the list shows how often the build time was asked for
    // and for which owner.
    mutable std::vector<ProductionOwner> asked;

private:
    Kind m_kind;
    int32_t m_buildTime;
    int32_t m_delay;
};

TEST(ProductionQueueEntryTest, EmptyAndNewEntries)
{
    const ProductionQueueEntry empty;
    EXPECT_EQ(empty.item, nullptr);
    EXPECT_EQ(empty.itemId, -1);
    EXPECT_FALSE(empty.HasStarted());
    EXPECT_EQ(empty.owner.owner.GetKind(), OwnerPointer::OP_None);
    EXPECT_EQ(empty.GetProgress(), 0.0f);

    simtest::SimWorld sim;
    Entity* producer = sim.Spawn(sim.blueprints.Make("hq", {}), simtest::kPlayerA, 0.0f, 0.0f);
    const ProductionOwner owner = ProductionOwner::Of(ConstOwnerPointer(producer));
    // Fatal on failure, since this player is dereferenced into an owner pointer at the end of the
    // test.
    ASSERT_NE(owner.player, nullptr);

    const FakeItem spawn(ProductionItem::PITEM_Spawn, 40, 6);
    const Math::Vector3f there{1.0f, 2.0f, 3.0f};
    const ProductionQueueEntry placed(3, &spawn, owner, &there);
    EXPECT_EQ(placed.item, &spawn);
    EXPECT_EQ(placed.itemId, 3);
    EXPECT_TRUE(placed.hasLocation);
    EXPECT_EQ(placed.location, there);
    EXPECT_EQ(placed.totalTime, 40.0f);
    EXPECT_EQ(placed.timeLeft, 40.0f);
    EXPECT_EQ(placed.postDelay, 6);
    EXPECT_FALSE(placed.HasStarted());
    // One query has to serve both totalTime and timeLeft; the fatal size check also guards the
    // index below.
    ASSERT_EQ(spawn.asked.size(), 1u);
    EXPECT_EQ(spawn.asked[0].player, owner.player);

    // With a build time of -5 the total keeps -5, while the time left starts at 0 and never below
    // it.
    const FakeItem negative(ProductionItem::PITEM_Upgrade, -5, 0);
    const ProductionQueueEntry unplaced(4, &negative, owner, nullptr);
    EXPECT_FALSE(unplaced.hasLocation);
    EXPECT_EQ(unplaced.location, Math::Vector3f());
    EXPECT_EQ(unplaced.totalTime, -5.0f);
    EXPECT_EQ(unplaced.timeLeft, 0.0f);

    // A player owner has no player beside it.
    EXPECT_EQ(ProductionOwner::Of(ConstOwnerPointer(owner.player)).player, nullptr);
}

TEST(ProductionQueueEntryTest, ProgressStaysWithinZeroAndOne)
{
    struct Case
    {
        float total;
        float left;
        float progress;
    };
    // A total of 0 gives 0 instead of a division by zero. With 2.5 of 10 left, progress is 1 -
    // 0.25 = 0.75. A time left of 15 would give -0.5 and is held at 0, and -1 would give 1.1 and
    // is held at 1.
    const Case cases[] = {{0.0f, 7.0f, 0.0f},  {10.0f, 10.0f, 0.0f}, {10.0f, 2.5f, 0.75f},
                          {10.0f, 0.0f, 1.0f}, {10.0f, 15.0f, 0.0f}, {10.0f, -1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        ProductionQueueEntry entry;
        entry.totalTime = c.total;
        entry.timeLeft = c.left;
        EXPECT_EQ(entry.GetProgress(), c.progress) << c.total << " " << c.left;
    }
}

// Must be declared before the queue under test: the queue then finds it during construction and is
// destroyed before the instance is cleared.
class RecordingBuilder : public ProducibleListBuilder
{
public:
    RecordingBuilder() { ProducibleListBuilder::SetInstance(this); }
    ~RecordingBuilder() override { ProducibleListBuilder::SetInstance(nullptr); }
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer& owner, ItemList& out) override
    {
        kinds.push_back(kind);
        owners.push_back(owner);
        // Exactly one item per call, so each kind's list has size 1; the build time of 1 reappears
        // as the item total in the sync token.
        out.push_back(std::make_unique<FakeItem>(kind, 1, 0));
    }
    std::vector<int32_t> kinds;
    std::vector<ConstOwnerPointer> owners;
};

TEST(ProductionQueueTest, ConstructionBuildsTheListsInKindOrderAndLogsTheAddState)
{
    simtest::SimWorld sim;
    Entity* producer = sim.Spawn(sim.blueprints.Make("hq", {}), simtest::kPlayerA, 0.0f, 0.0f);
    RecordingBuilder builder;
    ProductionQueue queue{ConstOwnerPointer(producer)};

    EXPECT_EQ(builder.kinds, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    for (const ConstOwnerPointer& owner : builder.owners)
    {
        EXPECT_EQ(owner, ConstOwnerPointer(producer));
    }
    EXPECT_EQ(queue.GetProducible(ProductionItem::PITEM_SquadReinforce).size(), 1u);
    EXPECT_TRUE(queue.GetQueued().empty());
    EXPECT_EQ(queue.CheckProducerAvailable(), PR_Allowed);

    CRCBlock block;
    queue.GetSyncToken(block);
    std::vector<std::string> lines;
    // The cast keeps only int32_t value entries; section marks and entries of other types are
    // passed over.
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        if (const auto* value = dynamic_cast<const valueCRCEntry<int32_t>*>(e))
        {
            lines.push_back(std::string(value->GetName()) + "=" +
                            std::to_string(value->GetValue()));
        }
    }
    // Before anything is enqueued the logged add result is 14, although the producer check above
    // already answers PR_Allowed.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Last Queue Add Time=0", "Last Queue Add Result=14"}));

    EXPECT_EQ(queue.TakeNextItemId(), 1);
    EXPECT_EQ(queue.TakeNextItemId(), 2);
}

TEST(ProductionQueueTest, ItemIdsWrapToZeroInsteadOfOverflowing)
{
    // INT_MAX goes to 0 because adding 1 would overflow a signed integer. Negative ids also
    // restart at 0, so -7 gives 0 and not -6.
    const int32_t cases[][2] = {{0, 1}, {5, 6}, {INT_MAX, 0}, {-7, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ProductionQueue::NextItemId(c[0]), c[1]) << c[0];
    }
}
// The token lists the producible items kind by kind, then the queue's counters and, nested,
// each entry with its time left as a share of its total.
TEST(ProductionQueueTest, TheSyncTokenListsTheItemsAndTheQueueInSections)
{
    simtest::SimWorld sim;
    Entity* producer = sim.Spawn(sim.blueprints.Make("hq", {}), simtest::kPlayerA, 0.0f, 0.0f);
    RecordingBuilder builder;
    ProductionQueue queue{ConstOwnerPointer(producer)};
    const Math::Vector3f there{1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(queue.Enqueue(queue.GetProducible(ProductionItem::PITEM_Spawn)[0].get(), &there,
                              nullptr, 9));

    CRCBlock block;
    queue.GetSyncToken(block);
    std::vector<std::string> lines;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        // The order of the casts matters: value entries are keyed entries too, so floats are
        // tested first to keep their value. Integer entries fall through to the last branch and
        // show their name alone.
        if (dynamic_cast<const popCRCEntry*>(e) != nullptr)
        {
            lines.push_back("-");
        }
        else if (const auto* push = dynamic_cast<const pushCRCEntry*>(e))
        {
            lines.push_back(std::string("+") + push->GetName());
        }
        else if (const auto* f = dynamic_cast<const valueCRCEntry<float>*>(e))
        {
            lines.push_back(std::string(f->GetName()) + "=" + std::to_string(f->GetValue()));
        }
        else if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
        {
            lines.push_back(keyed->GetName());
        }
    }
    std::vector<std::string> expected = {"+ProductionQueue", "+Producible Items"};
    // The nine lines are the same for every kind, as each list holds one item and the values that
    // differ are not printed. The two closing marks end the item and then its type.
    for (int kind = 0; kind < ProductionItem::kKindCount; ++kind)
    {
        for (const char* line : {"+Producible Item Type", "Type", "Producible Size",
                                 "+Producible Item", "Index", "Name", "ID", "-", "-"})
        {
            expected.push_back(line);
        }
    }
    // The first mark closes the producible items; the last four close the queue item, the inner
    // queue, the outer queue and the whole token. Time left is a share, so an untouched entry logs
    // 1 whatever its total, and the location takes three entries of the same name, one per axis.
    for (const char* line : {"-",
                             "+Queue",
                             "Queue Size",
                             "Last Queue Add Time",
                             "Last Queue Add Result",
                             "+Queue",
                             "+Queue Item",
                             "Index",
                             "Item Type",
                             "Item ID",
                             "Item Time Left=1.000000",
                             "Item Total=1.000000",
                             "Item Location=1.000000",
                             "Item Location=2.000000",
                             "Item Location=3.000000",
                             "Item Use Location",
                             "-",
                             "-",
                             "-",
                             "-"})
    {
        expected.push_back(line);
    }
    EXPECT_EQ(lines, expected);
}
}  // namespace
