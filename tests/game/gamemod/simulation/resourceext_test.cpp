// Resource points: what a point yields (its rate, no more than remains, nothing while it is
// built), depletion within 1 of the total, the players' choices, and its saved state.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Spawns resource points from blueprints filled in by hand and checks what they yield, when they
// count as depleted, which choices they keep and how they are saved. Asking for an amount and
// taking it are separate calls: a test asks with Yield, then passes the result to TakeResources,
// and only the second moves the point towards depletion. The saving test compares whole byte
// buffers, so any change to the saved state shows.
class ResourceExtTest : public ::testing::Test
{
protected:
    // A point holding `total` requisition and yielding `rate` a tick.
    Entity& Point(float total, float rate, std::vector<std::string> bags = {})
    {
        // The list is taken by value so that it can be extended here; a caller names only the
        // extra extensions, such as those for construction.
        bags.push_back("resource_ext");
        const PropertyBagGroup* blueprint = sim.blueprints.Make("point", bags);
        auto info = std::make_unique<ResourceExtInfo>();
        info->totalAmountOfResources.requisition = total;
        info->resourceChoicePerSecond.requisition = rate;
        // All multipliers are 1, so the yield a test expects is the plain rate.
        info->teamResourceMultipliers.fill(1.0f);
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(ResourceExtInfo::kKey, std::move(info));
        return *sim.Spawn(blueprint, kPlayerA, 10.0f, 10.0f);
    }
    static ResourceExt& Ext(Entity& entity) { return *GetEntityResourceExt(entity); }
    static float Yield(Entity& entity)
    {
        // Starts at zero because GetAvailable may leave the array untouched, as it does during
        // construction. Only the first slot, requisition, is read.
        ResourceExt::Amounts out{};
        Ext(entity).GetAvailable(out, 1);
        return out[0];
    }

    simtest::SimWorld sim;
};

TEST_F(ResourceExtTest, APointYieldsItsRateUntilDepleted)
{
    struct Case
    {
        float total;
        float taken;
        float rate;
        float yield;
        bool depletedAfter;
    };
    const Case cases[] = {
        {200.0f, 100.0f, 2.5f, 2.5f, false},
        {200.0f, 198.8f, 2.5f, 1.2f, true},  // what is left, then within 1 of the total
        {200.0f, 197.0f, 2.5f, 2.5f, true},  // 199.5 taken: within 1
        {200.0f, 0.0f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        Entity& point = Point(c.total, c.rate);
        Ext(point).TakeResources({c.taken, 0.0f, 0.0f, 0.0f});
        const float yield = Yield(point);
        // Compared with a tolerance because 200 - 198.8 is not exactly 1.2 in float.
        EXPECT_NEAR(yield, c.yield, 1e-4f) << c.taken;
        Ext(point).TakeResources({yield, 0.0f, 0.0f, 0.0f});
        EXPECT_EQ(Ext(point).IsDepleted(0), c.depletedAfter) << c.taken;
        // The latest amount, not the running total: 2.5 in the first case, where 102.5 has been
        // taken by now.
        EXPECT_FLOAT_EQ(Ext(point).GetLast()[0], yield);
        sim.world.DeleteEntity(point.GetID());
    }
}

TEST_F(ResourceExtTest, NothingRemainsBelowZeroAndAPointUnderConstructionYieldsNothing)
{
    // Taken beyond the total (a modifier lowered it): nothing remains, the yield is 0, not
    // negative.
    Entity& drained = Point(50.0f, 2.5f);
    // 50 - 80 would be -30; both the yield and the remaining amount are held at 0, and
    // GetRemaining still reports success.
    Ext(drained).TakeResources({80.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Yield(drained), 0.0f);
    ResourceAmount remaining;
    EXPECT_TRUE(Ext(drained).GetRemaining(remaining));
    EXPECT_EQ(remaining.requisition, 0.0f);

    Entity& site = Point(100.0f, 2.0f, {"construction_ext", "cost_ext"});
    sim.blueprints.SetValue(site.GetBlueprint(), "cost_ext", "time", 10.0f);
    GetEntityConstructionExt(site)->BeginConstruction();
    ResourceExt::Amounts out{};
    // A marker value tells "not written" apart from "written as 0", which Yield could not, since
    // its array starts at zero.
    out[0] = 7.0f;
    Ext(site).GetAvailable(out, 1);
    EXPECT_EQ(out[0], 7.0f) << "nothing written while under construction";
    GetEntityConstructionExt(site)->CompleteNow();
    EXPECT_EQ(Yield(site), 2.0f);
}

TEST_F(ResourceExtTest, ChoicesPerPlayerAndTheSwallowedCommand)
{
    Entity& point = Point(100.0f, 1.0f);
    // Sends one choice command and returns whether the point handled it. Without flag data the
    // value is dropped, so the 3 below never reaches the command.
    const auto choose = [&](uint32_t player, bool flagData, uint32_t value)
    {
        WorldCommand command(CMD_ChooseResource, WorldCommand::PT_Immediate, player);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, point.GetID());
        if (flagData)
        {
            SetCommandFlagData(command, value);
        }
        return Ext(point).PerformCommand(command);
    };
    EXPECT_TRUE(choose(kPlayerA, true, 1));
    EXPECT_TRUE(choose(kPlayerA, true, 2));  // replaces
    EXPECT_TRUE(choose(kEnemy, true, 0));    // appends
    EXPECT_TRUE(choose(kEnemy, false, 3));   // swallowed, no change
    using Choice = std::pair<uint32_t, int32_t>;
    // One entry per player, in the order of their first choice: A's 1 is overwritten in place by
    // 2, and the enemy's 0 is a real choice that gets its own entry.
    EXPECT_EQ(Ext(point).GetChoices(), (std::vector<Choice>{{kPlayerA, 2}, {kEnemy, 0}}));
    WorldCommand other(CMD_RallyPoint, WorldCommand::PT_Immediate, kPlayerA);
    EXPECT_FALSE(Ext(point).PerformCommand(other));
}

TEST_F(ResourceExtTest, SavedStateComesBackByteForByteAndBadChunksChangeNothing)
{
    Entity& point = Point(200.0f, 2.5f);
    Ext(point).SetChoice(kPlayerA, 1);
    // Leaves 0.5 of the requisition and takes 3 from a slot that holds nothing, so the saved state
    // has two slots in use with different amounts.
    Ext(point).TakeResources({199.5f, 3.0f, 0.0f, 0.0f});
    const auto save = [](const ResourceExt& ext)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        ext.SaveExt(out);
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    };
    // Takes the bytes by value, so the stream reads from a copy that lives until the call ends. An
    // exception from the reader counts as a failed load, just like a false result.
    const auto load = [](ResourceExt& ext, std::vector<uint8_t> bytes, uint32_t version)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky in(stream);
        try
        {
            return ext.LoadExt(in, version);
        }
        catch (const fs::Chunky::Exception&)
        {
            return false;
        }
    };
    const std::vector<uint8_t> bytes = save(Ext(point));
    Entity& copy = Point(200.0f, 2.5f);
    ASSERT_TRUE(load(Ext(copy), bytes, Ext(point).GetSaveVersion()));
    EXPECT_EQ(save(Ext(copy)), bytes);
    EXPECT_TRUE(Ext(copy).IsDepleted(0));
    EXPECT_TRUE(Ext(copy).IsDepleted(1));  // nothing held, 3 taken
    // Nothing is held and nothing was taken here, and that does not count as depleted, although 0
    // is within 1 of 0.
    EXPECT_FALSE(Ext(copy).IsDepleted(2));
    // Depleted and still yielding: the last 0.5 can be had after the point is within 1 of its
    // total.
    EXPECT_EQ(Yield(copy), 0.5f);
    CRCBlock a;
    Ext(point).GetSyncToken(a);
    CRCBlock b;
    Ext(copy).GetSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());

    // One point takes all the bad loads in turn, so anything a failed attempt leaves behind is
    // still there for the comparison at the end.
    Entity& fresh = Point(200.0f, 2.5f);
    const std::vector<uint8_t> before = save(Ext(fresh));
    // Cuts at 0, 3, 6 and so on, always short of the full length, so the empty buffer is tried too
    // and no attempt sees complete data.
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
    {
        EXPECT_FALSE(load(Ext(fresh), {bytes.begin(), bytes.begin() + static_cast<long>(cut)},
                          Ext(point).GetSaveVersion()))
            << cut;
    }
    // The bytes are complete this time, so only the version number can be the reason for the
    // refusal.
    EXPECT_FALSE(load(Ext(fresh), bytes, 9)) << "an unknown version";
    EXPECT_EQ(save(Ext(fresh)), before);
}
}  // namespace
