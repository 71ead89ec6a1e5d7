// The blip store: ids, creation defaults, expiry by the ping type's cycle time, removal's
// slot filling, the two placements and the squad followers' moves and ends.

#include "game/gamemodui/eventcues/uiblipmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemodui/uitargetfixture.h"

namespace
{
// Uses a store that reads lifetimes from m_tuning and a mirror world that supplies the squads,
// entities and visuals for followers.
class UIBlipManagerTest : public ::testing::Test
{
protected:
    UIBlipManagerTest()
    {
        // Three types get a cycle time, among them the first and the last of the 46. The others
        // keep their default of 0, which the tests use for blips that end at the first update.
        m_tuning.pings[0].repeatTime = 2.0f;
        m_tuning.pings[8].repeatTime = 5.0f;
        m_tuning.pings[45].repeatTime = 1.0f;
    }

    // Gives the ids in slot order, not sorted, so a test can see which blip moved into a freed
    // slot.
    std::vector<int32_t> IDs() const
    {
        std::vector<int32_t> ids;
        for (const UIBlip& blip : m_store.CopyBlips())
        {
            ids.push_back(blip.id);
        }
        return ids;
    }

    ModTuning::UIInfo m_tuning;
    // Takes the address of m_tuning, which therefore has to be declared first.
    UIBlipManager m_store{&m_tuning};
    uitargettest::Mirror m_mirror;
};

TEST_F(UIBlipManagerTest, IdsCountUpFrom65535AndNewBlipsAreUnplacedAndTimed)
{
    EXPECT_EQ(m_store.AddBlip(0), 65535);
    EXPECT_EQ(m_store.AddBlip(8), 65536);
    EXPECT_EQ(m_store.AddBlip(0), 65537);

    struct Case
    {
        int32_t pingType;
        float lifetime;
    };
    // Type 1 has a record without a cycle time, while 46 and -1 have no record at all. All three
    // are accepted and get lifetime 0.
    const Case cases[] = {{0, 2.0f}, {8, 5.0f}, {45, 1.0f}, {1, 0.0f}, {46, 0.0f}, {-1, 0.0f}};
    for (const Case& c : cases)
    {
        const int32_t id = m_store.AddBlip(c.pingType);
        const std::optional<UIBlip> blip = m_store.FindBlip(id);
        ASSERT_TRUE(blip.has_value()) << c.pingType;
        EXPECT_EQ(blip->pingType, c.pingType);
        EXPECT_EQ(blip->flags, static_cast<uint32_t>(UIBlip::kTimed));
        EXPECT_EQ(blip->lifetime, c.lifetime) << c.pingType;
        EXPECT_EQ(blip->age, 0.0f);
        EXPECT_EQ(blip->position, Math::Vector3f{});
        EXPECT_TRUE(blip->squadIDs.empty());
    }
    // Removal does not hand an id out again.
    m_store.RemoveBlip(65535);
    // Three blips and then six cases used 65535 to 65543, so the next id must be above 65543
    // although 65535 is free again.
    EXPECT_GT(m_store.AddBlip(0), 65537 + 6);
}

TEST_F(UIBlipManagerTest, AgeEqualToTheLifetimeExpires)
{
    // Steps of 0.5 s sum exactly: 0.5, 1.0, 1.5 survive, 2.0 (the lifetime) expires.
    struct Step
    {
        float seconds;
        bool alive;
        float age;
    };
    // Halves are exact in binary floating point, which is why the ages can be compared for
    // equality.
    const Step steps[] = {
        {0.5f, true, 0.5f}, {0.5f, true, 1.0f}, {0.5f, true, 1.5f}, {0.5f, false, 2.0f}};
    const int32_t id = m_store.AddBlip(0);
    const int32_t unknownType = m_store.AddBlip(46);
    // Its five seconds are longer than the two that pass here, so it shows that expiry is decided
    // per blip.
    const int32_t longer = m_store.AddBlip(8);
    for (const Step& step : steps)
    {
        m_store.Update(m_mirror.world, step.seconds);
        const std::optional<UIBlip> blip = m_store.FindBlip(id);
        EXPECT_EQ(blip.has_value(), step.alive) << step.age;
        if (blip)
        {
            EXPECT_EQ(blip->age, step.age);
        }
        // A ping type without a record lives until the first update.
        EXPECT_FALSE(m_store.FindBlip(unknownType).has_value());
        EXPECT_TRUE(m_store.FindBlip(longer).has_value());
    }
    // An update of no time still ends a blip of lifetime 0.
    const int32_t zero = m_store.AddBlip(1);
    // The age stays 0, and 0 has reached the lifetime of 0.
    m_store.Update(m_mirror.world, 0.0f);
    EXPECT_FALSE(m_store.FindBlip(zero).has_value());
}

TEST_F(UIBlipManagerTest, RemovalFillsTheSlotWithTheLastBlip)
{
    struct Case
    {
        size_t removed;  // index into the three ids; 3: an unknown id
        std::vector<size_t> after;
    };
    // Removing index 0 of 0, 1, 2 moves 2 into the gap and gives 2, 1. Removing the last one moves
    // nothing.
    const Case cases[] = {
        {0, {2, 1}},
        {1, {0, 2}},
        {2, {0, 1}},
        {3, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        // A new store for each case keeps the slots independent of earlier removals and leaves
        // m_store empty for the part below.
        UIBlipManager store(&m_tuning);
        const std::vector<int32_t> ids = {store.AddBlip(0), store.AddBlip(0), store.AddBlip(0)};
        // Ids start at 65535, so 12345 was never given out.
        store.RemoveBlip(c.removed < 3 ? ids[c.removed] : 12345);
        std::vector<int32_t> expected;
        for (size_t index : c.after)
        {
            expected.push_back(ids[index]);
        }
        std::vector<int32_t> got;
        for (const UIBlip& blip : store.CopyBlips())
        {
            got.push_back(blip.id);
        }
        EXPECT_EQ(got, expected) << c.removed;
    }

    // Expired blips go the same way within one update: the first and the third of four expire,
    // the last moves into the first slot.
    const int32_t a = m_store.AddBlip(1);
    const int32_t b = m_store.AddBlip(8);
    const int32_t c = m_store.AddBlip(1);
    const int32_t d = m_store.AddBlip(8);
    // Type 1 has lifetime 0 and type 8 has 5 s, so a and c expire. Removing a turns a, b, c, d
    // into d, b, c; removing c leaves d, b.
    m_store.Update(m_mirror.world, 0.1f);
    EXPECT_EQ(IDs(), (std::vector<int32_t>{d, b}));
    EXPECT_FALSE(m_store.FindBlip(a) || m_store.FindBlip(c));
}

TEST_F(UIBlipManagerTest, UnknownIdsChangeNothing)
{
    const int32_t id = m_store.AddBlip(0);
    const UISquad* squad = m_mirror.AddSquad(7, {m_mirror.AddEntity(70, {1, 2, 3})});
    EXPECT_FALSE(m_store.SetBlipPosition(id + 1, {1, 1, 1}));
    EXPECT_FALSE(m_store.AttachBlipToSquad(id - 1, squad));
    m_store.RemoveBlip(id + 1);
    ASSERT_EQ(m_store.GetBlipCount(), 1u);
    // Flags still at their creation value show that neither failed placement touched the existing
    // blip.
    EXPECT_EQ(m_store.FindBlip(id)->flags, static_cast<uint32_t>(UIBlip::kTimed));
    EXPECT_FALSE(m_store.FindBlip(id + 1).has_value());
}

TEST_F(UIBlipManagerTest, EachPlacementReplacesThePrevious)
{
    UIEntity* a = m_mirror.AddEntity(70, {2, 0, 4});
    UIEntity* b = m_mirror.AddEntity(71, {4, 0, 8});
    const UISquad* squad = m_mirror.AddSquad(7, {a, b});
    const int32_t id = m_store.AddBlip(0);

    ASSERT_TRUE(m_store.SetBlipPosition(id, {10, 1, 20}));
    UIBlip blip = *m_store.FindBlip(id);
    EXPECT_EQ(blip.flags, static_cast<uint32_t>(UIBlip::kTimed | UIBlip::kAtPosition));
    EXPECT_EQ(blip.position, (Math::Vector3f{10, 1, 20}));

    ASSERT_TRUE(m_store.AttachBlipToSquad(id, squad));
    blip = *m_store.FindBlip(id);
    // The position flag is gone: a blip is either at a fixed place or with a squad, not both.
    EXPECT_EQ(blip.flags, static_cast<uint32_t>(UIBlip::kTimed | UIBlip::kFollowsSquad));
    EXPECT_EQ(blip.squadIDs, std::vector<uint32_t>{7});
    // The mean of the two members at (2, 0, 4) and (4, 0, 8), set at once without waiting for an
    // update.
    EXPECT_EQ(blip.position, (Math::Vector3f{3, 0, 6}));

    // A null squad leaves it unplaced at the origin; it still ages out.
    ASSERT_TRUE(m_store.AttachBlipToSquad(id, nullptr));
    blip = *m_store.FindBlip(id);
    EXPECT_EQ(blip.flags, static_cast<uint32_t>(UIBlip::kTimed));
    EXPECT_TRUE(blip.squadIDs.empty());
    // The squad's position is dropped along with its id instead of being kept as a last known
    // place.
    EXPECT_EQ(blip.position, Math::Vector3f{});
    m_store.Update(m_mirror.world, 1.0f);
    EXPECT_TRUE(m_store.FindBlip(id).has_value());
    m_store.Update(m_mirror.world, 1.0f);
    EXPECT_FALSE(m_store.FindBlip(id).has_value());
}

TEST_F(UIBlipManagerTest, SquadFollowersMoveWithTheVisualsAndEndWithTheSquad)
{
    UIEntity* a = m_mirror.AddEntity(70, {2, 0, 4});
    UIEntity* b = m_mirror.AddEntity(71, {4, 0, 8});
    // The false leaves this entity without a visual, so it belongs to the squad but must not pull
    // the mean towards the origin.
    UIEntity* hidden = m_mirror.AddEntity(72, {0, 0, 0}, false);
    const UISquad* squad = m_mirror.AddSquad(7, {a, b, hidden});
    const UISquad* bare = m_mirror.AddSquad(8, {m_mirror.AddEntity(80, {0, 0, 0}, false)});
    const int32_t follower = m_store.AddBlip(8);
    const int32_t onBare = m_store.AddBlip(8);
    const int32_t fixed = m_store.AddBlip(8);
    ASSERT_TRUE(m_store.AttachBlipToSquad(follower, squad));
    ASSERT_TRUE(m_store.AttachBlipToSquad(onBare, bare));
    ASSERT_TRUE(m_store.SetBlipPosition(onBare, {5, 5, 5}));
    ASSERT_TRUE(m_store.AttachBlipToSquad(onBare, bare));
    ASSERT_TRUE(m_store.SetBlipPosition(fixed, {9, 9, 9}));
    // Read back after the last attachment, so the later check is about the update alone and not
    // about where attaching puts the blip.
    const Math::Vector3f bareStart = m_store.FindBlip(onBare)->position;

    // Only members with a visual count; a squad without any keeps the blip where it was.
    Math::Matrix43f moved;
    // With b's visual at (6, 2, 4) and a still at (2, 0, 4) the mean is (4, 1, 4). Counting the
    // hidden member would divide by three instead.
    moved.SetIdentityWithTranslation({6, 2, 4});
    m_mirror.VisualOf(b)->SetTransform(moved);
    m_store.Update(m_mirror.world, 0.5f);
    EXPECT_EQ(m_store.FindBlip(follower)->position, (Math::Vector3f{4, 1, 4}));
    EXPECT_EQ(m_store.FindBlip(onBare)->position, bareStart);

    // The squad disbands: its blip goes at the next update with time left; the others stay.
    ASSERT_TRUE(m_mirror.world.GetLookup().RemoveSquad(7));
    // The follower is one second old out of five, so its end comes from the missing squad and not
    // from its age.
    m_store.Update(m_mirror.world, 0.5f);
    EXPECT_FALSE(m_store.FindBlip(follower).has_value());
    // Its squad still exists, and having no visuals is no reason to end the blip.
    EXPECT_TRUE(m_store.FindBlip(onBare).has_value());
    EXPECT_EQ(m_store.FindBlip(fixed)->position, (Math::Vector3f{9, 9, 9}));
}

// Three threads add, place and remove blips while this one updates. The test takes no lock itself
// and so relies on the store's own synchronisation.
TEST_F(UIBlipManagerTest, ProducersOnOtherThreadsWhileTheUIThreadUpdates)
{
    constexpr int kPerThread = 500;
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t)
    {
        producers.emplace_back(
            [this]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    const int32_t id = m_store.AddBlip(8);
                    m_store.SetBlipPosition(id, {1, 2, 3});
                    // Every second blip is removed by its own producer, so each thread leaves 250
                    // of its 500.
                    if (i % 2 == 0)
                    {
                        m_store.RemoveBlip(id);
                    }
                }
            });
    }
    for (int i = 0; i < 200; ++i)
    {
        // The 200 updates add up to 0.2 s, far below the 5 s of type 8. No blip expires, which
        // makes the final count exact.
        m_store.Update(m_mirror.world, 0.001f);
    }
    for (std::thread& producer : producers)
    {
        producer.join();
    }
    // Counted after the joins, when no producer can change the store: 3 * 500 / 2 = 750.
    EXPECT_EQ(m_store.GetBlipCount(), static_cast<size_t>(3 * kPerThread / 2));
    std::vector<int32_t> ids = IDs();
    std::sort(ids.begin(), ids.end());
    // Sorting puts equal ids side by side, so finding no equal neighbours means that no id among
    // the remaining blips was given out twice.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}
}  // namespace
