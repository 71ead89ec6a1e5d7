// Construction: the structure's build step (builders, their falling efficiency and limit, the
// work carried over between steps, build time, self-construction, completion) and the
// engineer's construction state that adds work every step, with its exit rule and token.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "combatblueprints.h"
#include "countingaction.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "fakerecords.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/mineextinfo.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateconstruction.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Shared ground for the construction tests. Some drive the structure by hand, adding work with
// AddConstruction and taking it in with ApplyConstruction; others send a build order to an
// engineer and step the world, so that its construction state adds the work and the structure
// applies it at its own update. The barracks takes ten ticks and uses menu 2, which the engineer
// has, so the two fit together unless a test changes one of them.
class ConstructionTest : public ::testing::Test
{
protected:
    ConstructionTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        barracks = Structure("barracks", 10.0f);
        engineer = sim.blueprints.Make("engineer", {"engineer_ext", "moving_ext"});
        // The engineer may build from menus 0 and 2. A structure must share a menu with it before
        // it will accept the order.
        sim.blueprints.SetIndexList(engineer, "engineer_ext", "construction_menus", {0, 2});
        // Each further builder in a step works a quarter less than the one before: 1, 0.75, 0.5,
        // 0.25, then nothing.
        sim.blueprints.SetTuning("building_info", "build_decrease", 0.25f);
    }
    // `ticks` is the build time, stored in the cost bag and not in the construction bag. The
    // default menu is one the engineer has; pass another to get a structure it cannot build.
    const PropertyBagGroup* Structure(const char* name, float ticks, int32_t menu = 2)
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make(name, {"construction_ext", "cost_ext"});
        sim.blueprints.SetValue(blueprint, "cost_ext", "time", ticks);
        sim.blueprints.SetIndexList(blueprint, "construction_ext", "construction_menus", {menu});
        return blueprint;
    }
    // A placed structure whose construction has begun.
    Entity& Site(const PropertyBagGroup* blueprint, uint32_t owner = kPlayerA)
    {
        // Spawned two units from the engineers on each axis, so an ordered engineer starts to
        // build within a step or so. Beginning the construction here matters as well: a structure
        // that has not begun refuses engineers.
        Entity& site = *sim.Spawn(blueprint, owner, 20.0f, 20.0f);
        Ext(site).BeginConstruction();
        return site;
    }
    static ConstructionExt& Ext(Entity& entity) { return *GetEntityConstructionExt(entity); }
    Entity& Engineer(uint32_t owner = kPlayerA)
    {
        return *sim.Spawn(engineer, owner, 18.0f, 18.0f);
    }
    // The cast is unchecked and the pointer is not tested, so call this only for entities with the
    // engineer extension; others have no such state.
    static StateConstruction& State(Entity& entity)
    {
        return *static_cast<StateConstruction*>(entity.GetController()->QIState(ESID_Construction));
    }
    // The order is issued in the name of the builder's owner and addressed to the builder alone,
    // with the site as its target. Passing another `id` keeps all the rest the same, so a refusal
    // can be traced to the command itself.
    static std::unique_ptr<WorldCommand> BuildOrder(const Entity& builder, const Entity& site,
                                                    uint32_t id = CMD_BuildStructure)
    {
        auto command =
            std::make_unique<WorldCommand>(id, WorldCommand::PT_Immediate, builder.GetOwnerID());
        command->AddReceiver(WorldCommandReceiver::RT_Entity, builder.GetID());
        Target target;
        target.SetEntity(site);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, target));
        return command;
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

    simtest::SimWorld sim;
    // Both blueprints come from `sim`, which is declared first. A test that changes one must do so
    // before it spawns an entity that should show the change.
    const PropertyBagGroup* barracks = nullptr;
    const PropertyBagGroup* engineer = nullptr;
};

// Adds work from several engineers within one step and checks two results separately: how much
// work is waiting, and how many builders were counted. They can differ, since a fifth builder is
// still counted although it adds nothing.
TEST_F(ConstructionTest, EachFurtherBuilderOfAStepWorksLessAndTheLimitStopsCounting)
{
    // A limit of 3 with four builders counts three of them and adds 1 + 0.75 + 0.5 = 2.25. A limit
    // of 0 means no limit: all five are counted.
    struct Case
    {
        float maxEngineers;
        int builders;
        float added;
        size_t counted;
    };
    // build_decrease 0.25: 1 + 0.75 + 0.5 + 0.25, and a fifth adds nothing.
    const Case cases[] = {{6.0f, 1, 1.0f, 1},
                          {6.0f, 4, 2.5f, 4},
                          {6.0f, 5, 2.5f, 5},
                          {3.0f, 4, 2.25f, 3},
                          {0.0f, 5, 2.5f, 5}};
    for (const Case& c : cases)
    {
        const PropertyBagGroup* blueprint = Structure("site", 100.0f);
        sim.blueprints.SetValue(blueprint, "construction_ext", "max_engineers", c.maxEngineers);
        Entity& site = Site(blueprint);
        for (int i = 0; i < c.builders; ++i)
        {
            // A new engineer for every turn, because the falling share applies from one builder to
            // the next within the step.
            Entity& builder = Engineer();
            Ext(site).AddConstruction(&builder, 1.0f);
            Ext(site).AddConstruction(&builder, 0.0f);  // nothing for no amount
        }
        EXPECT_FLOAT_EQ(Ext(site).GetConstructionToApply(), c.added) << c.builders;
        EXPECT_EQ(Ext(site).GetCurrentBuilders().size(), c.counted) << c.builders;
        sim.world.DeleteEntity(site.GetID());
    }
}

// Work smaller than a tick is not lost: it waits until a whole tick has come together, and only
// whole ticks come off the time left.
TEST_F(ConstructionTest, WorkIsAppliedInWholeTicksAndTheFractionCarriesOver)
{
    Entity& site = Site(barracks);
    ConstructionExt& ext = Ext(site);
    EXPECT_EQ(ext.GetBuildTime(), 10);
    EXPECT_FLOAT_EQ(ext.GetConstructionLeft(), 10.0f);
    EXPECT_FLOAT_EQ(ext.GetProgress(), 0.0f);
    Entity& builder = Engineer();
    // With 0.4 a step the waiting work runs 0.4, 0.8, 1.2, 0.6, 1.0. The third step takes off one
    // tick and keeps 0.2, and the fifth takes off another, so 10 falls to 9 and then 8.
    const float expectedLeft[] = {10.0f, 10.0f, 9.0f, 9.0f, 8.0f};
    for (float left : expectedLeft)
    {
        ext.AddConstruction(&builder, 0.4f);
        EXPECT_FALSE(ext.ApplyConstruction());
        EXPECT_FLOAT_EQ(ext.GetConstructionLeft(), left);
    }
    // The step's builders move to the "last" list once their work is applied, so the engineer of
    // the fifth step is found there.
    EXPECT_EQ(ext.GetLastBuilders(), std::vector<uint32_t>{builder.GetID()});
    EXPECT_FLOAT_EQ(ext.GetProgress(), 0.2f);
    // Without an engineer nothing is added, unless the structure builds itself.
    ext.AddConstruction(nullptr, 5.0f);
    // Five steps of 0.4 make two whole ticks with nothing over, so a waiting amount of zero shows
    // that the 5 offered without an engineer was dropped.
    EXPECT_FLOAT_EQ(ext.GetConstructionToApply(), 0.0f);
}

// The threshold is the share of the work at which the structure starts to block. At 0 it blocks as
// soon as construction has begun; at 0.5 it needs five of its ten ticks.
TEST_F(ConstructionTest, AStructureBlocksMovementOnceBuiltPastItsThreshold)
{
    for (const float threshold : {0.0f, 0.5f})
    {
        SCOPED_TRACE(threshold);
        const PropertyBagGroup* wall = Structure("wall", 10.0f);
        sim.blueprints.SetValue(wall, "construction_ext", "crushability_threshold", threshold);
        Entity& site = Site(wall);
        EXPECT_EQ(Ext(site).IsImpassTypeFinalized(), threshold == 0.0f);
        Entity& builder = Engineer();
        // One tick is added and applied per turn, so after four turns the progress is 0.4, just
        // under the higher threshold.
        for (int i = 0; i < 4; ++i)
        {
            Ext(site).AddConstruction(&builder, 1.0f);
            Ext(site).ApplyConstruction();
        }
        EXPECT_EQ(Ext(site).IsImpassTypeFinalized(), threshold == 0.0f);  // 0.4 built
        // The fifth tick brings the progress to exactly 0.5, which already counts as reached.
        Ext(site).AddConstruction(&builder, 1.0f);
        Ext(site).ApplyConstruction();
        EXPECT_TRUE(Ext(site).IsImpassTypeFinalized());  // half built
    }
}

// The cost bag's time is cut to whole ticks, 7.9 giving 7, but a time above zero never falls below
// one tick, so 0.5 gives 1. Without a cost bag the build time is 0.
TEST_F(ConstructionTest, TheBuildTimeComesFromTheCostBag)
{
    const PropertyBagGroup* quick = Structure("quick", 0.5f);
    Entity& q = *sim.Spawn(quick, kPlayerA, 0.0f, 0.0f);
    EXPECT_EQ(Ext(q).GetBuildTime(), 1);
    const PropertyBagGroup* odd = Structure("odd", 7.9f);
    Entity& o = *sim.Spawn(odd, kPlayerA, 0.0f, 0.0f);
    EXPECT_EQ(Ext(o).GetBuildTime(), 7);
    const PropertyBagGroup* free = sim.blueprints.Make("free", {"construction_ext"});
    Entity& f = *sim.Spawn(free, kPlayerA, 0.0f, 0.0f);
    EXPECT_EQ(Ext(f).GetBuildTime(), 0);
    // No build time: beginning leaves nothing to do.
    Ext(f).BeginConstruction();
    // With nothing to build, the structure is not in progress and reports full progress, even
    // though there is no build time to divide by.
    EXPECT_FALSE(Ext(f).IsConstructionInProgress());
    EXPECT_FLOAT_EQ(Ext(f).GetProgress(), 1.0f);
}

// Follows one order from start to finish: the state becomes active as the command arrives, the
// engineer works once the world steps, and it leaves by itself when the structure is done.
TEST_F(ConstructionTest, AnEngineerBuildsTheStructureToCompletionAndThenStops)
{
    Entity& site = Site(barracks);
    Entity& builder = Engineer();
    sim.world.DoCommand(*BuildOrder(builder, site));
    StateConstruction& state = State(builder);
    ASSERT_TRUE(state.IsActive());
    EXPECT_EQ(state.GetBuilding(), &site);
    // Five steps are too few for ten ticks of work from one engineer, so the structure is caught
    // half way, with the state still building.
    Step(5);
    EXPECT_TRUE(state.IsConstructing());
    EXPECT_LT(Ext(site).GetConstructionLeft(), 10.0f);
    // Fifteen steps in all leave room for the ten ticks of work and for the steps that pass before
    // the first of it is applied.
    Step(10);
    EXPECT_FALSE(Ext(site).HasConstructionLeft());
    EXPECT_FALSE(Ext(site).IsConstructionEnabled());
    // Each event must be sent exactly once, although the steps go on after completion.
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ConstructionBegun), 1u);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ConstructionComplete), 1u);
    EXPECT_FALSE(state.IsActive());
    // A finished structure takes no more engineers.
    EXPECT_FALSE(state.AcceptsCommand(BuildOrder(builder, site).get()));
    // A result of 0 means that the state offers no command for this target, so a finished
    // structure is not suggested for building either.
    EXPECT_EQ(state.DefaultCommand(&site, site.GetPosition()), 0u);
}

// The saved state is loaded back into the same controller while the order is under way. The bytes
// must match when saved again, and the engineer must go on working, not just remember its
// building.
TEST_F(ConstructionTest, AnEngineerSavedWhileBuildingGoesOnBuildingAfterTheLoad)
{
    Entity& site = Site(barracks);
    Entity& builder = Engineer();
    sim.world.DoCommand(*BuildOrder(builder, site));
    Step(5);
    StateConstruction& state = State(builder);
    ASSERT_TRUE(state.IsConstructing());
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*builder.GetController());
    ASSERT_TRUE(simtest::LoadBytes(*builder.GetController(), bytes));
    EXPECT_EQ(simtest::SaveBytes(*builder.GetController()), bytes);
    EXPECT_EQ(state.GetBuilding(), &site);
    EXPECT_TRUE(state.IsConstructing());
    // Read after the load, so the drop in the next step can only come from work done by the
    // restored state.
    const float left = Ext(site).GetConstructionLeft();
    Step(1);
    EXPECT_LT(Ext(site).GetConstructionLeft(), left) << "it builds on";
}

// An order is accepted when the command is the build command or the default action and the
// structure has the engineer's owner, shares a menu with it and has begun construction. Each
// refusal below breaks one of these.
TEST_F(ConstructionTest, WhoMayBuildWhat)
{
    Entity& site = Site(barracks);
    Entity& enemySite = Site(barracks, kEnemy);
    const PropertyBagGroup* tower = Structure("tower", 10.0f, 5);  // a menu it lacks
    Entity& towerSite = Site(tower);
    // Spawned directly and not through `Site`, so its construction has never begun. All else about
    // it would be acceptable.
    Entity& unbegun = *sim.Spawn(barracks, kPlayerA, 30.0f, 30.0f);
    Entity& builder = Engineer();
    StateConstruction& state = State(builder);
    EXPECT_TRUE(state.AcceptsCommand(BuildOrder(builder, site).get()));
    EXPECT_TRUE(state.AcceptsCommand(BuildOrder(builder, site, CMD_DefaultAction).get()));
    EXPECT_EQ(state.DefaultCommand(&site, site.GetPosition()), CMD_BuildStructure);
    // The target is a structure this engineer may build, so the move command itself is the reason
    // for the refusal.
    EXPECT_FALSE(state.AcceptsCommand(BuildOrder(builder, site, CMD_Move).get()));
    EXPECT_FALSE(state.AcceptsCommand(BuildOrder(builder, enemySite).get()));
    EXPECT_FALSE(state.AcceptsCommand(BuildOrder(builder, towerSite).get()));
    EXPECT_FALSE(state.AcceptsCommand(BuildOrder(builder, unbegun).get()));
    EXPECT_EQ(state.DefaultCommand(nullptr, site.GetPosition()), 0u);
    // Only engineers have the state.
    Entity& walker = *sim.Spawn(sim.blueprints.Make("walker", {"moving_ext"}), kPlayerA, 0, 0);
    // Asks the controller directly, because the fixture's `State` would dereference the null
    // pointer returned here.
    EXPECT_EQ(walker.GetController()->QIState(ESID_Construction), nullptr);
}

// An engineer that leaves early is taken off the last builders and reported lost. What decides is
// the structure's progress and not the time left, which shows where rounding makes the two
// disagree.
TEST_F(ConstructionTest, LeavingBeforeTheEndTakesTheEngineerOffTheBuildersButNotAtFullProgress)
{
    // 2^25 ticks with one left rounds the progress to exactly 1.
    const PropertyBagGroup* huge = Structure("huge", 33554432.0f);
    struct Case
    {
        const PropertyBagGroup* blueprint;
        float left;
        bool removed;
    };
    // With one tick left of 33554432 the exact progress is 1 minus 2^-25. A float cannot hold that
    // and rounds it to 1, so the engineer counts as finished although work remains. A `left` of 0
    // leaves the structure as it is.
    const Case cases[] = {{barracks, 0.0f, true}, {huge, 1.0f, false}};
    for (const Case& c : cases)
    {
        Entity& site = Site(c.blueprint);
        Entity& builder = Engineer();
        sim.world.DoCommand(*BuildOrder(builder, site));
        // Enough steps for the engineer's work to be applied, so that it stands in the last
        // builders before it is asked to leave.
        Step(3);
        ASSERT_EQ(Ext(site).GetLastBuilders(), std::vector<uint32_t>{builder.GetID()});
        if (c.left > 0.0f)
        {
            Ext(site).SetConstructionLeft(c.left);
        }
        // The event log keeps growing over both cases, so the test compares with the count just
        // before the exit.
        const size_t lost = sim.events.Count(GameEventSys::GE_BuilderLost);
        State(builder).RequestExit();
        // The request only marks the state; the exit itself happens in the next step.
        Step(1);
        EXPECT_FALSE(State(builder).IsActive());
        EXPECT_EQ(Ext(site).GetLastBuilders().empty(), c.removed);
        EXPECT_EQ(sim.events.Count(GameEventSys::GE_BuilderLost), lost + (c.removed ? 1 : 0));
    }
}

// An armed engineer lowers its rifle as it takes the order and builds nothing while any weapon
// on its hardpoints still reports itself enabled; it builds from the first update at which none
// does, and raises the rifle again as it leaves.
TEST_F(ConstructionTest, AnEngineerWaitsForItsWeaponsToComeDownAndRaisesThemAsItLeaves)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 20.0f);
    const PropertyBagGroup* armed = simtest::MakeCombatUnit(
        sim.blueprints, "armed_engineer", 60.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}},
        nullptr, {"engineer_ext", "moving_ext"});
    // This is a blueprint of its own and does not share the fixture engineer's menus, so it needs
    // them too before it may build the barracks.
    sim.blueprints.SetIndexList(armed, "engineer_ext", "construction_menus", {0, 2});
    Entity& site = Site(barracks);
    Entity& builder = *sim.Spawn(armed, kPlayerA, 18.0f, 18.0f);
    // A borrowed pointer into the builder's first hardpoint. The test uses it both to read the
    // weapon's state and to force it.
    Weapon* weapon = CombatExt::Of(builder)->FindHardpoint(0)->GetCurrentWeapon();
    ASSERT_NE(weapon, nullptr);
    ASSERT_TRUE(weapon->IsEnabled());

    // Taking the order is enough to lower the weapon: it is checked below before the world has
    // made a single step.
    sim.world.DoCommand(*BuildOrder(builder, site));
    StateConstruction& state = State(builder);
    ASSERT_TRUE(state.IsActive());
    EXPECT_FALSE(weapon->IsEnabled()) << "lowered as the state begins";
    weapon->SetEnabled(true);  // still up, as a weapon that has not come down yet
    // Four steps pass with the weapon still enabled. The state stays active but neither starts to
    // build nor joins the builders.
    Step(4);
    EXPECT_TRUE(state.IsActive());
    EXPECT_FALSE(state.IsConstructing());
    EXPECT_EQ(Ext(site).GetConstructionLeft(), 10.0f) << "no work while the rifle is up";
    EXPECT_TRUE(Ext(site).GetLastBuilders().empty());

    weapon->SetEnabled(false);
    // One step is enough to start building, since the state looks at its weapons again on every
    // update.
    Step(1);
    EXPECT_TRUE(state.IsConstructing());
    Step(1);  // the structure takes the work in at its own update
    EXPECT_LT(Ext(site).GetConstructionLeft(), 10.0f);
    EXPECT_EQ(Ext(site).GetLastBuilders(), std::vector<uint32_t>{builder.GetID()});

    state.RequestExit();
    Step(1);
    EXPECT_FALSE(state.IsActive());
    EXPECT_TRUE(weapon->IsEnabled()) << "raised again as it leaves";
}

// With this setting the engineer only has to begin. After the first step the structure builds
// itself and the engineer is free again.
TEST_F(ConstructionTest, AStructureThatSwitchesToSelfConstructionFinishesWithoutItsEngineer)
{
    // Changes the fixture's own barracks blueprint, so it has to be set before the site is spawned
    // from it.
    sim.blueprints.SetValue(barracks, "construction_ext",
                            "switch_to_self_construction_after_construction_start", 1.0f);
    Entity& site = Site(barracks);
    Entity& builder = Engineer();
    sim.world.DoCommand(*BuildOrder(builder, site));
    Step(1);
    EXPECT_FALSE(State(builder).IsActive());
    EXPECT_TRUE(Ext(site).IsSelfConstructing());
    // Ten ticks of work at one tick per step, with one step to spare.
    Step(11);  // one tick a step
    EXPECT_FALSE(Ext(site).HasConstructionLeft());
    // Self-construction ends together with the work, so a finished structure does not go on trying
    // to build itself.
    EXPECT_FALSE(Ext(site).IsSelfConstructing());
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ConstructionComplete), 1u);
}

// Rebuilds the token by hand and compares the checksums. The entries go in one after another, so
// changing their order, their names or the values in them gives a different result; a change to
// the state's token needs the same change here.
TEST_F(ConstructionTest, TheConstructionStatesTokenFollowsItsSection)
{
    Entity& site = Site(barracks);
    Entity& builder = Engineer();
    sim.world.DoCommand(*BuildOrder(builder, site));
    // One step is needed for the engineer to start building, because the expected token holds
    // "Constructing" as true.
    Step(1);
    StateConstruction& state = State(builder);
    CRCBlock own;
    state.GetSyncToken(own);
    auto key = [](const char* text) { return keyedCRCEntry::s_dictionary.GetKey(text); };
    CRCBlock expected;
    PushCRCSection(expected, key("StateConstruction"));
    // The qualified call adds only the base class's part; an ordinary call would run the whole
    // token of the construction state.
    state.BaseState::GetSyncToken(expected);
    // A new, empty updater stands in for the engineer's own, since this engineer has no
    // construction actions running.
    ActionUpdater().AddSyncCRCEntries(expected);
    AddCRCValue(expected, key("Building ID"), site.GetID());
    AddCRCValue(expected, key("Building BP ID"), barracks->GetID());
    AddCRCValue(expected, key("Speed Mult"), 1.0f);
    AddCRCValue(expected, key("Constructing"), true);
    PopCRCSection(expected);
    EXPECT_EQ(own.GetCRCValue(), expected.GetCRCValue());
}
}  // namespace

namespace
{
// The refund depends on progress only once some work has been done and only if the blueprint asks
// for it. In all cases but the finished one the loss of the unfinished structure is reported, even
// when nothing is paid.
TEST_F(ConstructionTest, AnUnfinishedStructureRefundsByProgress)
{
    // In `refunded`, 0 means that no payment is made but the event is still sent, and -1 means
    // neither of the two.
    struct Case
    {
        float usePercentage;
        float percentage;
        int appliedTicks;  // of 10
        float refunded;    // of 200 requisition
    };
    // First row: at progress 0.4 the unbuilt share is 0.6, times the percentage 0.5 gives 0.3, and
    // 0.3 of 200 is 60. The second row has the same settings but no work done, so the full 200
    // comes back and the percentage is not applied.
    const Case cases[] = {
        {1.0f, 0.5f, 4, 60.0f},   // 30 % at progress 0.4 with 0.5
        {1.0f, 0.5f, 0, 200.0f},  // no work yet: all of it
        {0.0f, 0.5f, 4, 200.0f},  // no percentage: all of it at any progress
        {1.0f, 0.0f, 0, 0.0f},    // a percentage of 0 gives nothing
        {1.0f, 1.0f, 10, -1.0f},  // finished: no refund at all
    };
    for (const Case& c : cases)
    {
        const PropertyBagGroup* blueprint = Structure("site", 10.0f);
        sim.blueprints.SetValue(blueprint, "cost_ext", "time_cost/cost/requisition", 200.0f);
        sim.blueprints.SetValue(blueprint, "construction_ext", "use_refund_percentage",
                                c.usePercentage);
        sim.blueprints.SetValue(blueprint, "construction_ext", "cancel_refund_percentage",
                                c.percentage);
        Entity& site = Site(blueprint);
        Entity& builder = Engineer();
        for (int i = 0; i < c.appliedTicks; ++i)
        {
            // A single builder adds a full tick each turn, so the turns equal the ticks built. Ten
            // of them complete the structure.
            Ext(site).AddConstruction(&builder, 1.0f);
            Ext(site).ApplyConstruction();
        }
        // Payments and events pile up over the cases, and building may have sent some as well, so
        // both logs are emptied just before the refund.
        sim.rules.paid.clear();
        sim.events.events.clear();
        Ext(site).RefundUnfinished();
        if (c.refunded < 0.0f)
        {
            EXPECT_TRUE(sim.rules.paid.empty());
            EXPECT_EQ(sim.events.Count(GameEventSys::GE_UnfinishedDestroyed), 0u);
        }
        else if (c.refunded == 0.0f)
        {
            // A refund of nothing makes no payment entry at all, not an entry with a zero amount.
            EXPECT_TRUE(sim.rules.paid.empty());
        }
        else
        {
            ASSERT_EQ(sim.rules.paid.size(), 1u) << c.appliedTicks;
            EXPECT_EQ(sim.rules.paid[0].first, kPlayerA);
            EXPECT_NEAR(sim.rules.paid[0].second.requisition, c.refunded, 1e-3f);
        }
        if (c.refunded >= 0.0f)
        {
            EXPECT_EQ(sim.events.Count(GameEventSys::GE_UnfinishedDestroyed), 1u);
        }
        sim.world.DeleteEntity(site.GetID());
        sim.world.DeleteEntity(builder.GetID());
    }
}

// Returns a copy of the saved bytes, as the stream and its buffer end with this function.
std::vector<uint8_t> SaveConstruction(const ConstructionExt& ext)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    fs::Chunky out(stream);
    ext.SaveExt(out);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Takes the bytes by value, because the stream attaches to a buffer that is not const and that
// must stay alive while the extension reads from it.
bool LoadConstruction(ConstructionExt& ext, std::vector<uint8_t> bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky in(stream);
    // Damaged data can show up in two ways, as a false answer or as an exception from the chunk
    // reader. Both count as a refusal here.
    try
    {
        return ext.LoadExt(in, ext.GetSaveVersion());
    }
    catch (const fs::Chunky::Exception&)
    {
        return false;
    }
}

// Brings a structure to the middle of a step, with carried work, fresh work, two different builder
// lists and both squads set, then checks that loading it into another structure restores all of
// this.
TEST_F(ConstructionTest, AHalfBuiltStructureSavesItsWorkBuildersAndSquads)
{
    Entity& site = Site(barracks);
    Entity& first = Engineer();
    Entity& second = Engineer();
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("crew");
    Squad* crew = sim.SpawnSquad(squadBlueprint, engineer, kPlayerA, 1, 30.0f, 30.0f);
    Ext(site).SetBuilderSquad(crew);
    Ext(site).SetOnConstructionSquad(crew);
    // This 0.7 is less than a tick, so the step applies nothing and the whole amount is carried
    // into the next.
    Ext(site).AddConstruction(&first, 0.7f);
    Ext(site).ApplyConstruction();
    Ext(site).AddConstruction(&first, 0.7f);
    Ext(site).AddConstruction(&second, 0.7f);
    Ext(site).ApplyConstruction();  // 0.7 + 0.7 + 0.525: one tick, 0.925 carried
    // Added but not applied, so the second engineer alone is in the current list while the last
    // list still holds both. A load that mixed up the two lists would be noticed.
    Ext(site).AddConstruction(&second, 0.1f);
    const auto save = SaveConstruction;
    const auto load = LoadConstruction;
    const std::vector<uint8_t> bytes = save(Ext(site));
    // This copy is spawned without beginning construction, so the enabled construction checked at
    // the end must have come from the saved bytes.
    Entity& copy = *sim.Spawn(barracks, kPlayerA, 40.0f, 40.0f);
    const std::vector<uint8_t> fresh = save(Ext(copy));
    // Tries every fifth length and always stays short of the whole. The same copy takes all the
    // refused loads, so a change made by any one of them would show in the comparison afterwards.
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += 5)
    {
        EXPECT_FALSE(load(Ext(copy), {bytes.begin(), bytes.begin() + static_cast<long>(cut)}))
            << cut;
    }
    EXPECT_EQ(save(Ext(copy)), fresh) << "a refused load changes nothing";
    ASSERT_TRUE(load(Ext(copy), bytes));
    // Saving the copy gives the same bytes again, which also covers saved values that have no
    // getter checked below.
    EXPECT_EQ(save(Ext(copy)), bytes);
    EXPECT_EQ(Ext(copy).GetConstructionLeft(), Ext(site).GetConstructionLeft());
    EXPECT_FLOAT_EQ(Ext(copy).GetConstructionToApply(), Ext(site).GetConstructionToApply());
    EXPECT_EQ(Ext(copy).GetLastBuilders(), Ext(site).GetLastBuilders());
    EXPECT_EQ(Ext(copy).GetCurrentBuilders(), Ext(site).GetCurrentBuilders());
    EXPECT_EQ(Ext(copy).GetBuilderSquad(), crew);
    EXPECT_EQ(Ext(copy).GetOnConstructionSquad(), crew);
    EXPECT_TRUE(Ext(copy).IsConstructionEnabled());
}

// Saved construction data with a value that is not finite: work waiting that is not a number or
// infinite, or an infinite time left, is refused and the structure keeps what it had; a time
// left that is not a number reads as none.
TEST_F(ConstructionTest, SavedConstructionDataThatIsNotFiniteIsRefusedAndChangesNothing)
{
    Entity& site = Site(barracks);
    Ext(site).AddConstruction(&Engineer(), 0.4f);
    Ext(site).ApplyConstruction();  // 0.4 waiting
    const std::vector<uint8_t> bytes = SaveConstruction(Ext(site));
    // The data chunk's values follow its header (24 bytes and the name) from 4 before the id.
    const std::vector<uint8_t> id = {'C', 'N', 'S', 'T'};
    // Finds the chunk by its id, so the test does not depend on what is written before it. The
    // search gives the position of the id, and the chunk starts 4 bytes earlier.
    const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
    ASSERT_NE(at, bytes.end());
    const size_t chunk = static_cast<size_t>(at - bytes.begin()) - 4;
    uint32_t nameLength = 0;
    // The name's length sits 20 bytes into the header. The values start after the 24 header bytes
    // and the name, whose length is not fixed. Copying avoids reading from an address that may not
    // be aligned.
    std::memcpy(&nameLength, &bytes[chunk + 20], 4);
    const size_t values = chunk + 24 + nameLength;
    const size_t kLeft = 0;
    // The sum is 11: the time left takes the first 4 bytes, and 7 bytes of other fields follow it.
    // When the saved layout changes, this offset has to change with it.
    const size_t kToApply = 4 + 1 + 1 + 4 + 1;  // after the flags, the tie and self-construction
    float saved = 0.0f;
    std::memcpy(&saved, &bytes[values + kToApply], 4);
    // Guards the offsets. If the float found here is not the waiting work, the cases below would
    // damage some other field and prove nothing.
    ASSERT_FLOAT_EQ(saved, Ext(site).GetConstructionToApply()) << "the layout read here";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The two fields treat a value that is not a number differently: as waiting work it is
    // refused, as time left it is accepted and read as 0. Infinity is refused in both, with either
    // sign.
    const struct
    {
        const char* name;
        size_t offset;
        float value;
        bool accepted;
    } cases[] = {{"work NaN", kToApply, nan, false},   {"work +inf", kToApply, inf, false},
                 {"work -inf", kToApply, -inf, false}, {"left +inf", kLeft, inf, false},
                 {"left -inf", kLeft, -inf, false},    {"left NaN", kLeft, nan, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so the accepted load cannot influence another case.
        Entity& copy = *sim.Spawn(barracks, kPlayerA, 40.0f, 40.0f);
        const std::vector<uint8_t> fresh = SaveConstruction(Ext(copy));
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(&damaged[values + c.offset], &c.value, 4);
        EXPECT_EQ(LoadConstruction(Ext(copy), damaged), c.accepted);
        if (!c.accepted)
        {
            EXPECT_EQ(SaveConstruction(Ext(copy)), fresh) << "a refused load changes nothing";
            continue;
        }
        EXPECT_EQ(Ext(copy).GetConstructionLeft(), 0.0f);
        EXPECT_FALSE(Ext(copy).HasConstructionLeft());
        // Only the time left was overwritten, so the waiting work must arrive exactly as it was
        // saved.
        EXPECT_FLOAT_EQ(Ext(copy).GetConstructionToApply(), saved);
    }
}
}  // namespace

namespace
{
// A structure with sight does not see while it is built, and sees once it is finished.
TEST_F(ConstructionTest, AStructureSeesOnlyOnceFinished)
{
    // Built without the `Structure` helper, because the blueprint also needs the sight extension.
    const PropertyBagGroup* tower =
        sim.blueprints.Make("tower", {"construction_ext", "cost_ext", "sight_ext"});
    sim.blueprints.SetValue(tower, "cost_ext", "time", 10.0f);
    Entity& site = *sim.Spawn(tower, kPlayerA, 20.0f, 20.0f);
    EntityController& controller = *site.GetController();
    ASSERT_NE(controller.QIDisabled(EXTID_Sight), nullptr);
    // Sight is on after the spawn and goes off only when construction begins, so it is the
    // beginning that switches it off and the completion that switches it back on.
    EXPECT_TRUE(controller.IsEnabledExtension(EXTID_Sight));
    Ext(site).BeginConstruction();
    EXPECT_FALSE(controller.IsEnabledExtension(EXTID_Sight));
    Ext(site).CompleteNow();
    EXPECT_TRUE(controller.IsEnabledExtension(EXTID_Sight));
}
}  // namespace

namespace
{
// The engineer's "in_construction_actions" start once, as it begins to build, run while it
// builds and stop when it leaves.
TEST_F(ConstructionTest, TheEngineersConstructionActionsRunWhileItBuilds)
{
    simtest::TickCounts counts;
    simtest::CountingActionInfo action(counts);
    auto info = std::make_unique<EngineerExtInfo>();
    info->inConstructionActions.push_back(&action);
    // The bag has to be on the blueprint before the engineer is spawned, so that the engineer
    // finds its action there when it starts to build.
    const_cast<PropertyBagGroup&>(*engineer).AddBag(EngineerExtInfo::kKey, std::move(info));
    // A hundred ticks of work cannot be finished in the few steps below, so it is the stop command
    // that ends the state and not the completion.
    Entity& site = Site(Structure("long_site", 100.0f));
    Entity& builder = Engineer();
    sim.world.DoCommand(*BuildOrder(builder, site));
    Step(5);
    ASSERT_TRUE(State(builder).IsConstructing());
    EXPECT_EQ(counts.runs, 1);
    // One fewer than the five steps is allowed, because the actions start only when building does.
    EXPECT_GE(counts.updates, 4);
    EXPECT_EQ(counts.stops, 0);
    // The helper is reused for the stop command; the building target it also packs is not what the
    // test is about.
    sim.world.DoCommand(*BuildOrder(builder, site, CMD_Stop));
    Step(2);
    EXPECT_FALSE(State(builder).IsActive());
    EXPECT_EQ(counts.stops, 1);
    // Still one, so leaving did not start the actions a second time.
    EXPECT_EQ(counts.runs, 1);
}
}  // namespace

namespace
{
// The blueprint's state machine shows the construction state from the placement on and the
// finished state once construction completes.
TEST_F(ConstructionTest, TheStateMachineShowsConstructionThenTheFinishedState)
{
    simtest::RecordingAnimator animator;
    const PropertyBagGroup* tent = Structure("tent", 10.0f);
    // The names of the state machine and of its two states come from the blueprint. The bag is
    // added before the site is spawned, since the first state is already shown at the placement.
    auto info = std::make_unique<ConstructionExtInfo>();
    info->stateMachineName = dca::GetKey("scaffold");
    info->constructionState = dca::GetKey("rising");
    info->constructionDoneState = dca::GetKey("standing");
    const_cast<PropertyBagGroup&>(*tent).AddBag(ConstructionExtInfo::kKey, std::move(info));
    Entity& site = Site(tent);
    animator.Take();
    // The recorded states add up over the test. One entry here and two after completion show that
    // each state is set once.
    EXPECT_EQ(animator.states, (std::vector<std::string>{"scaffold:rising@0.000000"}));
    Ext(site).CompleteNow();
    // Take fetches what the animator has received since, so it must be called again before the
    // list is read.
    animator.Take();
    EXPECT_EQ(animator.states,
              (std::vector<std::string>{"scaffold:rising@0.000000", "scaffold:standing@0.000000"}));
}

// A finished mine keeps its weapons off and its combat asleep: its charge is not a gun. Any other
// armed structure takes up its weapons.
TEST_F(ConstructionTest, AFinishedMineKeepsItsWeaponsOff)
{
    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* charge = weapons.Make("weapons\\charge", 10.0f, 5, 3.0f);
    // The same structure and weapon are tried with and without the mine extension, so any
    // difference at the end comes from being a mine.
    for (const bool mine : {false, true})
    {
        SCOPED_TRACE(mine ? "a mine" : "a turret");
        std::vector<std::string> bags = {"construction_ext", "cost_ext"};
        if (mine)
        {
            bags.push_back("mine_ext");
        }
        const PropertyBagGroup* blueprint = simtest::MakeCombatUnit(
            sim.blueprints, mine ? "mine" : "turret", 50.0f,
            {{simtest::TestWeaponBlueprints::Entry(charge)}}, nullptr, bags);
        sim.blueprints.SetValue(blueprint, "cost_ext", "time", 10.0f);
        if (mine)
        {
            // A mine gets both the extension's name in its list and the mine bag itself, again
            // before the spawn.
            const_cast<PropertyBagGroup&>(*blueprint)
                .AddBag(MineExtInfo::kKey, std::make_unique<MineExtInfo>());
        }
        Entity& site = Site(blueprint);
        // Makes sure that the two cases really differ, since otherwise the comparison after
        // completion would say nothing about mines.
        ASSERT_EQ(site.GetController()->QI(EXTID_Mine) != nullptr, mine);
        // While under construction both kinds have their weapons off. Completion turns them on for
        // the turret and leaves the mine as it was.
        ASSERT_TRUE(CombatExt::Of(site)->AreWeaponsDisabled());
        Ext(site).CompleteNow();
        EXPECT_EQ(CombatExt::Of(site)->AreWeaponsDisabled(), mine);
        if (mine)
        {
            // Disabled weapons alone are not enough: the mine's combat extension must also no
            // longer take part in the updates.
            EXPECT_FALSE(site.GetController()->IsExtensionExecuteEnabled(EXTID_Combat));
        }
    }
}
}  // namespace
