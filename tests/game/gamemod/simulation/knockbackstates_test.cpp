// The edge cases of the throw, the unconscious state and the knockback action, each over a
// small world of code-built blueprints: the flight-time arithmetic (the 2-metre example, held
// heights), no slide without a flight, levitation skipped, a busy and a free start, a displaced
// flight, the crush control's bits, abandoned death throws, the domino threshold, the knock-back
// data refused or clamped; the revive ratio, the first-tick announcement and CMD_Unconscious
// during a throw; the knockback action's loading, its origins and its straight-up throw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/knockbackaction.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemod/simulation/states/stateunconscious.h"
#include "savebytes.h"
#include "support/contentcapture.h"

#include "../../squadmove/synclabels.h"
namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Wraps the body in a table called node and loads a KnockbackAction from inside it, as the action
// reads its keys from the table that is entered. The tree and the attributes end with this call,
// so only what Load stored in the action can be used afterwards. Parse and load failures are
// reported but do not stop the test.
std::unique_ptr<KnockbackAction> LoadAction(const std::string& body)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\nnode = { " + body + " }\n", tree, error))
        << error.message;
    AttributesInterface attributes(tree, "abilities\\throw");
    attributes.EnterTable("node");
    auto action = std::make_unique<KnockbackAction>();
    EXPECT_TRUE(action->Load(attributes));
    attributes.LeaveTable();
    return action;
}

// Fixture with four unit blueprints that share movement, health and knock-back bags. The ragdoll
// differs in how it dies, the hero in falling unconscious and reviving above half its health, the
// crusher in having a crush extension. Units have 100 hit points, so one hit of 100 or more brings
// them down. The play area is 128 by 128 around the origin, so test positions stay between -64 and
// 64.
class KnockbackStatesTest : public ::testing::Test
{
protected:
    KnockbackStatesTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        soldier = Blueprint("soldier", {}, [](HealthExtInfo&) {});
        ragdoll = Blueprint("ragdoll", {}, [](HealthExtInfo& i) { i.deathRagdoll = true; });
        hero = Blueprint("hero", {},
                         [](HealthExtInfo& i)
                         {
                             i.unconsciousEnabled = true;
                             i.healthRatioToRevive = 0.5f;
                         });
        crusher = Blueprint("crusher", {"crush_ext"}, [](HealthExtInfo&) {});
    }
    // Makes a blueprint with the shared bags plus the given ones. The hit points are written
    // twice, through the blueprint access and into the typed bag, because the health code reads
    // from both; they must agree. The configure callback runs after the default is set and before
    // the bag is handed over, so what it changes reaches the typed bag only.
    template <class Configure>
    const PropertyBagGroup* Blueprint(const std::string& name, std::vector<std::string> bags,
                                      Configure configure)
    {
        bags.insert(bags.end(), {"moving_ext", "health_ext", "knockback_ext"});
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags);
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        // Keeps the dead in the world, so a test can still ask a corpse for its state.
        sim.blueprints.SetValue(blueprint, "health_ext", "delete_when_dead", 0.0f);
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 100.0f;
        configure(*health);
        auto& group = const_cast<PropertyBagGroup&>(*blueprint);
        group.AddBag(HealthExtInfo::kKey, std::move(health));
        auto knockback = std::make_unique<KnockbackExtInfo>();
        // A short stand-up lets the 40 ticks stepped by several tests cover a whole throw. The
        // domino threshold of 1 is the limit that the domino test's strengths of 0.5, 1 and 2 are
        // chosen around.
        knockback->standUpTicks = 5;
        knockback->dominoStrengthThreshold = 1.0f;
        knockback->dominoKnockback.flightDistance = 2.0f;
        group.AddBag(KnockbackExtInfo::kKey, std::move(knockback));
        return blueprint;
    }
    Entity& Spawn(const PropertyBagGroup* blueprint, float x, float z, uint32_t owner = kPlayerA)
    {
        Entity& entity = *sim.Spawn(blueprint, owner, x, z);
        entity.GetController()->RefreshStateProcessingRequired();
        return entity;
    }
    // Gives the entity's knock-back state object whether or not it is the current state, so its
    // fields can be read after the throw has ended. StateOf tells which state is running. The
    // entity needs a knock-back state, as the result is not checked.
    static StateKnockback& Knockback(const Entity& entity)
    {
        return *static_cast<StateKnockback*>(entity.GetController()->QIState(ESID_Knockback));
    }
    static StateUnconscious& Unconscious(const Entity& entity)
    {
        return *static_cast<StateUnconscious*>(entity.GetController()->QIState(ESID_Unconscious));
    }
    static HealthExt& Health(const Entity& entity)
    {
        return *static_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    // A controller without a current state gives -1, so a comparison with a state ID fails cleanly
    // instead of reading through null.
    static int32_t StateOf(const Entity& entity)
    {
        const BaseState* state = entity.GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    }
    // Starts a throw directly on the entity's state, without going through a KnockbackAction and
    // its rolls. By default it flies low, skips levitation and carries no domino strength.
    // Levitation is given in ticks and its angle is always 0 here. The result tells whether the
    // throw was started.
    static bool Throw(Entity& entity, const Math::Vector3f& to, int32_t levitate = 0,
                      float height = 0.4f, float domino = 0.0f, StateKnockback::Flags flags = {})
    {
        return StateKnockback::StartKnockbackToPosition(to, &Knockback(entity), levitate, 0.0f,
                                                        height, 2, domino, flags);
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* ragdoll = nullptr;
    const PropertyBagGroup* hero = nullptr;
    const PropertyBagGroup* crusher = nullptr;
};

// A second has ten ticks and a part of a tick is dropped, so a flight of 0.99997 s lasts 9 ticks
// and not 10. The negative and the NaN height have to give the same 6 ticks as height 0, and a
// start, landing and height of 0 give no flight at all.
TEST_F(KnockbackStatesTest, FlightTicksFollowTheApexAndHoldBadHeights)
{
    struct Case
    {
        float y0, y1, height;
        int32_t ticks;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {2.0f, 0.0f, 1.0f, 9},                          // apex 4.45: T = 0.99997 s, truncated
        {2.0f, 0.0f, 0.0f, 6},                          // apex 2
        {2.0f, 0.0f, -1.0f, 6},                         // a negative height counts as 0
        {2.0f, 0.0f, nan, 6},   {0.0f, 0.0f, 0.0f, 0},  // no apex: no flight
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StateKnockback::ComputeFlyTicks(c.y0, c.y1, c.height), c.ticks) << c.height;
    }
    // No flight: speed 0, so no slide.
    const Entity& entity = Spawn(soldier, 0.0f, 0.0f);
    // Only computes the data; the entity is const and stays where it is, so the second computation
    // below starts from the same place. The two differ only in height, 0 against 1, which makes
    // the height the cause of the longer slide.
    const KnockbackData data = StateKnockback::ComputeKnockbackData(
        entity, {5.0f, 0.0f, 0.0f}, 0, 0.0f, 0.0f, 1, 0.0f, StateKnockback::Flags{});
    EXPECT_EQ(data.flyTicks, 0);
    EXPECT_EQ(data.slideTicks, 0);
    EXPECT_EQ(data.slideTarget.GetPosition().x, 5.0f);
    // A flight slides on beyond the landing point.
    const KnockbackData flying = StateKnockback::ComputeKnockbackData(
        entity, {5.0f, 0.0f, 0.0f}, 0, 0.0f, 1.0f, 1, 0.0f, StateKnockback::Flags{});
    EXPECT_GT(flying.flyTicks, 0);
    EXPECT_GT(flying.slideTarget.GetPosition().x, 5.0f);
}

TEST_F(KnockbackStatesTest, WhoCanBeKnockedBackByWhichForce)
{
    const PropertyBagGroup* rock = Blueprint("rock", {}, [](HealthExtInfo&) {});
    // A chance of 0 for kind 1 alone makes the rock immune to that force while it can still be
    // thrown by force 0.
    sim.blueprints.SetValue(rock, "knockback_ext", KnockbackExtInfo::GetChanceKey(1), 0.0f);
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("line"), soldier, kPlayerA, 1, 0.0f, 0.0f);
    Entity& plain = *sim.world.GetEntityFromID(squad->GetMemberIDs().front());
    // This unit is spawned through its squad and not through Spawn, so it needs the refresh that
    // Spawn would have done.
    plain.GetController()->RefreshStateProcessingRequired();
    Entity& immune = Spawn(rock, 6.0f, 0.0f);
    Entity& downed = Spawn(hero, -6.0f, 0.0f);
    Step(1);
    // Exactly the hero's 100 hit points. Its blueprint enables unconsciousness, so it goes down
    // instead of dying.
    Health(downed).ApplyDamage(100.0f, 0, nullptr, nullptr);
    ASSERT_TRUE(Health(downed).IsUnconscious());
    struct Case
    {
        const Entity* entity;
        int32_t force;
        bool knocked;
    };
    // Forces 0 and 4 are the ends of the accepted range, 5 and -1 lie just outside it. The rock
    // shows that immunity is per force, the downed hero that an unconscious unit is refused even a
    // force it has a chance for, and the last row that a null entity is answered with false.
    const Case cases[] = {
        {&plain, 0, true},  {&plain, 4, true},   {&plain, 5, false},  {&plain, -1, false},
        {&immune, 0, true}, {&immune, 1, false}, {&downed, 0, false}, {nullptr, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.entity != nullptr ? c.entity->GetID() : 0u) << " force " << c.force);
        EXPECT_EQ(CanEntityBeKnockedBack(c.entity, c.force), c.knocked);
    }
    // The world's boring-melee mode refuses every knock-back first.
    sim.rules.boringMelee = true;
    // The same unit and force were accepted in the table above, so only the rule can explain this
    // refusal.
    EXPECT_FALSE(CanEntityBeKnockedBack(&plain, 0));
    sim.rules.boringMelee = false;
    EXPECT_FALSE(IsAnySquadMemberInKnockback(squad));
    ASSERT_TRUE(Throw(plain, {5.0f, 0.0f, 0.0f}));
    Step(1);
    // The squad has one member, so the answer turns from false to true with that member's throw
    // alone. A null squad counts as having nobody in a knock-back.
    EXPECT_TRUE(IsAnySquadMemberInKnockback(squad));
    EXPECT_FALSE(IsAnySquadMemberInKnockback(nullptr));
}

TEST_F(KnockbackStatesTest, KnockbackDataIsRefusedWhenNotFiniteAndClampedIntoTheWorld)
{
    // Finite values out of range are repaired and the call still returns true. An x of 500 must
    // end below 64 and a z of -500 above -64, the edges of the play area, and the negative loft
    // becomes 0.
    KnockbackData data;
    data.flyTarget.SetPosition({500.0f, 0.0f, -500.0f});
    data.slideTarget.SetPosition({-900.0f, 0.0f, 3.0f});
    data.loft = -2.0f;
    ASSERT_TRUE(StateKnockback::SanitiseKnockbackData(data));
    EXPECT_LT(data.flyTarget.GetPosition().x, 64.0f);
    EXPECT_GT(data.flyTarget.GetPosition().z, -64.0f);
    EXPECT_GT(data.slideTarget.GetPosition().x, -64.0f);
    EXPECT_EQ(data.loft, 0.0f);
    // Puts a NaN into one field at a time, in data built anew for each round, so that every one of
    // the three fields has to be checked on its own for the test to pass.
    for (int field = 0; field < 3; ++field)
    {
        KnockbackData bad;
        bad.flyTarget.SetPosition({0.0f, 0.0f, 0.0f});
        const float nan = std::numeric_limits<float>::quiet_NaN();
        (field == 0 ? bad.loft : field == 1 ? bad.levitateAngle : bad.dominoStrength) = nan;
        EXPECT_FALSE(StateKnockback::SanitiseKnockbackData(bad)) << field;
    }
}

TEST_F(KnockbackStatesTest, LevitationIsSkippedWithoutTicksAndBusyStatesGetTheCommandLater)
{
    Entity& plain = Spawn(soldier, 0.0f, 0.0f);
    Entity& levitating = Spawn(soldier, 10.0f, 0.0f);
    Step(1);
    // The sub-state is read straight after the start, with no tick between. A throw with 0
    // levitation ticks must therefore be in flight already, while the one with 5 is still
    // levitating.
    ASSERT_TRUE(Throw(plain, {5.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(Throw(levitating, {15.0f, 0.0f, 0.0f}, 5));
    EXPECT_EQ(Knockback(plain).GetCurrentState(), StateKnockback::STATE_KNOCKBACK);
    EXPECT_EQ(Knockback(levitating).GetCurrentState(), StateKnockback::STATE_LEVITATE);

    // A busy current state: the command takes the world's path and still starts the throw.
    Entity& busy = Spawn(soldier, -10.0f, 0.0f);
    Step(1);
    BaseState* current = busy.GetController()->GetStateProcessor().GetCurrentState();
    ASSERT_NE(current, nullptr);
    // The flag is set by hand on whatever state the unit is in and taken back right after the
    // throw. As no tick passes before the check below, the command has to be carried out within
    // the call.
    current->SetBusy(true);
    ASSERT_TRUE(Throw(busy, {-15.0f, 0.0f, 0.0f}));
    current->SetBusy(false);
    EXPECT_EQ(StateOf(busy), ESID_Knockback);

    // Both stand up again in the end.
    Step(40);
    // Forty ticks cover levitation, flight, slide and the 5 ticks of standing up. Idle alone would
    // not be enough: an override left installed would keep the unit from moving by its own
    // dynamics.
    for (const Entity* entity : {&plain, &levitating, &busy})
    {
        EXPECT_EQ(StateOf(*entity), ESID_Idle);
        // Its own dynamics move it again.
        EXPECT_EQ(StraightLineDynamics::OfMover(*entity->GetController())->GetInstalledOverride(),
                  nullptr);
    }
    // The tolerance leaves room for the slide, which carries the unit on past its landing point at
    // 15.
    EXPECT_NEAR(levitating.GetPosition().x, 15.0f, 2.0f);
}

TEST_F(KnockbackStatesTest, ADisplacedFlightShiftsBothTargets)
{
    Entity& entity = Spawn(soldier, 0.0f, 0.0f);
    Step(1);
    StateKnockback::Flags flags;
    flags.keepTargets = true;
    ASSERT_TRUE(Throw(entity, {6.0f, 0.0f, 0.0f}, 0, 1.0f, 0.0f, flags));
    Step(1);
    StateKnockback& state = Knockback(entity);
    // Copies, not references, because the call below changes the state's own targets.
    const Math::Vector3f fly = state.GetFlyTarget();
    const Math::Vector3f slide = state.GetSlideTarget();
    DynamicsOverride* installed =
        StraightLineDynamics::OfMover(*entity.GetController())->GetInstalledOverride();
    ASSERT_NE(installed, nullptr);
    // Calls the hook directly, as if the flying unit had been pushed by 1 in x and 2 in z. Both
    // targets must move by the same amount; if only the landing point did, the slide would head
    // back towards the old line.
    state.OnOverrideDisplaced(*installed, entity.GetPosition(), {1.0f, 0.0f, 2.0f});
    EXPECT_FLOAT_EQ(state.GetFlyTarget().x, fly.x + 1.0f);
    EXPECT_FLOAT_EQ(state.GetFlyTarget().z, fly.z + 2.0f);
    EXPECT_FLOAT_EQ(state.GetSlideTarget().x, slide.x + 1.0f);
    EXPECT_FLOAT_EQ(state.GetSlideTarget().z, slide.z + 2.0f);
}

// A throw must survive a save made in mid-air. The second unit starts elsewhere with no throw of
// its own, so whatever its flight needs has to come from the saved bytes and the position it is
// given.
TEST_F(KnockbackStatesTest, AThrowSavedInFlightLoadsIntoAnotherUnitThatFliesTheSamePath)
{
    Entity& thrown = Spawn(soldier, 0.0f, 0.0f);
    Entity& copy = Spawn(soldier, 40.0f, 20.0f);
    Step(1);
    ASSERT_TRUE(Throw(thrown, {6.0f, 0.0f, 0.0f}, 0, 1.0f));
    Step(3);
    ASSERT_EQ(StateOf(thrown), ESID_Knockback);
    // The copy takes the thrown unit's place and saved controller between two steps, as a
    // loaded game does: its flight goes on where the other's does, and ends with it.
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*thrown.GetController());
    // The position is set on the entity itself, beside the controller's bytes, before they are
    // loaded. Both units then stand in the same place, and any later difference comes from the
    // restored state.
    copy.SetPosition(thrown.GetPosition());
    ASSERT_TRUE(simtest::LoadBytes(*copy.GetController(), bytes));
    // Saving again straight after the load must give the same bytes; a value that was written but
    // not taken back would show here before the flight is even compared.
    EXPECT_EQ(simtest::SaveBytes(*copy.GetController()), bytes);
    int flown = 0;
    // Compared with exact equality on each axis, since a small difference in a restored time or
    // target would grow over the ticks. The limit of 60 ends the loop if the throw never does.
    for (; flown < 60 && StateOf(thrown) == ESID_Knockback; ++flown)
    {
        Step(1);
        ASSERT_EQ(StateOf(copy), StateOf(thrown)) << flown;
        ASSERT_EQ(copy.GetPosition().x, thrown.GetPosition().x) << flown;
        ASSERT_EQ(copy.GetPosition().y, thrown.GetPosition().y) << flown;
        ASSERT_EQ(copy.GetPosition().z, thrown.GetPosition().z) << flown;
    }
    // At least three more ticks must have been compared, or the save would have been made too
    // close to the end to prove anything.
    EXPECT_GT(flown, 2);
    EXPECT_NE(StateOf(thrown), ESID_Knockback) << "the throw ends";
}

TEST_F(KnockbackStatesTest, CrushControlSetsItsBitsAndReleasesThem)
{
    struct Case
    {
        int32_t passType;
        bool keepTargets;
        float height;  // 0: no flight, no slide
        uint32_t bits;
    };
    // With a height of 1 there is a slide, so the crush mode is given back after it; with a height
    // of 0 there is none and it is given back after the flight. Without an overriding pass type,
    // or with kept targets, the state takes no control and leaves the bits at 0.
    const Case cases[] = {
        {7, false, 1.0f,
         StateKnockback::CC_Controlling | StateKnockback::CC_EnabledByState |
             StateKnockback::CC_RestoreAfterSlide},
        {7, false, 0.0f,
         StateKnockback::CC_Controlling | StateKnockback::CC_EnabledByState |
             StateKnockback::CC_RestoreAfterFlight},
        {-1, false, 1.0f, 0u},  // no overriding pass type
        {7, true, 1.0f, 0u},    // targets kept
    };
    float x = -40.0f;
    for (const Case& c : cases)
    {
        Entity& entity = Spawn(crusher, x, 0.0f);
        x += 15.0f;
        EntityController& controller = *entity.GetController();
        // Switched off before the throw, so the state has to enable the extension itself. That is
        // what the enabled-by-state bit records, and why the extension must be gone again at the
        // end.
        controller.SetEnabledExtension(EXTID_Crush, false);
        Step(1);
        StateKnockback::Flags flags;
        flags.overridingPassType = c.passType;
        flags.keepTargets = c.keepTargets;
        ASSERT_TRUE(
            Throw(entity, {entity.GetPosition().x + 5.0f, 0.0f, 0.0f}, 0, c.height, 0.0f, flags));
        // Read before any tick runs, so the bits have to be set by the start of the throw and not
        // by its first update.
        EXPECT_EQ(Knockback(entity).GetCrushControl(), c.bits) << c.passType << c.height;
        if (c.bits != 0)
        {
            EXPECT_NE(controller.QI(EXTID_Crush), nullptr);
        }
        Step(40);
        // Clearing the bits and disabling the extension belong together. A bit left set would make
        // the state go on acting on an extension it had already given back. The two rows that
        // never took control must end with the extension disabled as well.
        EXPECT_EQ(Knockback(entity).GetCrushControl(), 0u);
        EXPECT_EQ(controller.QI(EXTID_Crush), nullptr) << "disabled again";
    }
}

// The pass type given to a throw is the ID of a passability group, and the crush level follows
// from that group's keys. The grinder has medium_crushing and gives Crush_Medium; the walker has
// land only and gives Crush_Off.
TEST_F(KnockbackStatesTest, TheCrushModeWhileThrownIsTheOverridingPassTypesLevel)
{
    testsupport::BlueprintFolder folder;
    folder.Write("passability/grinder.attr",
                 "passability_bag = { land = true, medium_crushing = true }\n");
    folder.Write("passability/walker.attr", "passability_bag = { land = true }\n");
    // The groups have to be loaded before the loop, which looks both up by name to get their IDs.
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    struct Case
    {
        const char* passType;
        int32_t mode;
    };
    float x = -40.0f;
    for (const Case& c : {Case{"passability\\grinder", CrushExt::Crush_Medium},
                          Case{"passability\\walker", CrushExt::Crush_Off}})
    {
        Entity& entity = Spawn(crusher, x, 0.0f);
        x += 15.0f;
        Step(1);
        StateKnockback::Flags flags;
        flags.overridingPassType = static_cast<int32_t>(groups.GetGroup(c.passType)->GetID());
        ASSERT_TRUE(
            Throw(entity, {entity.GetPosition().x + 5.0f, 0.0f, 0.0f}, 0, 1.0f, 0.0f, flags));
        Step(1);  // in flight
        EXPECT_EQ(CrushExt::Of(entity)->GetCrushMode(), c.mode) << c.passType;
        Step(40);
        EXPECT_EQ(CrushExt::Of(entity)->GetCrushMode(), CrushExt::Crush_Off)
            << "back to the blueprint's";
    }
}

// A unit killed in mid-flight keeps flying and its death is put off until the throw is over.
// Whether the throw is abandoned depends on how far the body gets from its landing point; in both
// cases it has to end as a finished corpse.
TEST_F(KnockbackStatesTest, DeathThrowsAbandonFarFromTheirLanding)
{
    struct Case
    {
        float height;
        bool abandoned;
    };
    // A loft of 20 takes the body more than 20 above its landing point within the window.
    float z = -40.0f;
    for (const Case& c : {Case{0.4f, false}, Case{20.0f, true}})
    {
        Entity& entity = Spawn(ragdoll, 0.0f, z);
        z += 20.0f;
        Step(1);
        ASSERT_TRUE(Throw(entity, {6.0f, 0.0f, entity.GetPosition().z}, 0, c.height));
        Step(1);
        // Killed one tick into the throw, so the death command meets a running flight and is
        // deferred instead of starting the dead state at once.
        sim.world.KillEntity(entity, 0, false);
        Step(3);
        StateKnockback& state = Knockback(entity);
        EXPECT_TRUE(state.IsInDeathThrow()) << c.height;
        EXPECT_TRUE(state.IsDeathDeferred()) << c.height;
        EXPECT_EQ(state.IsThrowAbandoned(), c.abandoned) << c.height;
        // Long enough for the throw with height 20 to come down too, after which the deferred
        // death has to be carried out.
        Step(200);
        EXPECT_EQ(StateOf(entity), ESID_Dead) << c.height;
        // The throw's override went with the state: the corpse is finished, not held waiting.
        EXPECT_EQ(StraightLineDynamics::OfMover(*entity.GetController())->GetInstalledOverride(),
                  nullptr)
            << c.height;
        EXPECT_EQ(entity.GetController()->GetStateProcessor().GetCurrentState()->GetCurrentState(),
                  StateDead::STATE_DEAD)
            << c.height;
    }
}

TEST_F(KnockbackStatesTest, DeathThrowsAbandonOnAnAltitudeJumpOrAFarDropBelowThePeak)
{
    // Bodies thrown 12 m east from x = 0, each over its own strip of ground: flat; a trench 20
    // deep across x 5 .. 7 (the altitude jumps by more than 5 in one tick); a valley from x 5
    // down to its bottom at x 8 and up again to x 12, 11 deep (the altitude climbs, then falls
    // more than 10 below its peak, never more than 5 in a tick) or 7.7 deep (it falls less).
    struct Case
    {
        const char* what;
        float z;
        float trench;
        float valley;
        bool abandoned;
    };
    const Case cases[] = {
        {"flat ground", -40.0f, 0.0f, 0.0f, false},
        {"a trench", -20.0f, 20.0f, 0.0f, true},
        {"a deep valley", 0.0f, 0.0f, 11.0f, true},
        {"a shallow valley", 20.0f, 0.0f, 7.7f, false},
    };
    // Gives the ground height for a grid of 129 by 129 points, where column 64 is x = 0 and row 64
    // is z = 0. Each case shapes only the strip within 5 of its own z. The strips lie 20 apart and
    // so never overlap, which lets one terrain serve all four throws.
    const auto ground = [&cases](uint32_t column, uint32_t row)
    {
        const float x = static_cast<float>(column) - 64.0f;
        const float z = static_cast<float>(row) - 64.0f;
        float height = 0.0f;
        for (const Case& c : cases)
        {
            if (std::fabs(z - c.z) > 5.0f)
            {
                continue;
            }
            if (x >= 5.0f && x <= 7.0f)
            {
                height -= c.trench;
            }
            if (x > 5.0f && x < 12.0f)
            {
                // Falls evenly over the 3 units from x 5 to 8 and rises over the 4 from 8 to 12.
                // At a depth of 11 the ground lies at -3.67 for x = 6, -11 for x = 8 and -5.5 for
                // x = 10, so no single unit of x changes it by more than 5, and only the drop from
                // the peak altitude can end the throw.
                height -= c.valley * (x <= 8.0f ? (x - 5.0f) / 3.0f : (12.0f - x) / 4.0f);
            }
        }
        return height;
    };
    // Altitude is measured over this ground, so it has to be in place before a body is spawned or
    // thrown.
    sim.UseTerrain(corvanetest::MakeTerrain(129, 129, ground));
    for (const Case& c : cases)
    {
        Entity& entity = Spawn(ragdoll, 0.0f, c.z);
        Step(1);
        ASSERT_TRUE(Throw(entity, {12.0f, 0.0f, c.z}, 0, 0.4f)) << c.what;
        Step(1);
        sim.world.KillEntity(entity, 0, false);
        StateKnockback& state = Knockback(entity);
        bool abandonedInFlight = false;
        for (int i = 0; i < 30 && state.GetCurrentState() == StateKnockback::STATE_KNOCKBACK; ++i)
        {
            Step(1);
            // Keeps the last reading made in flight and ignores the one from the tick on which the
            // flight ends, so that landing itself cannot count as abandoning. The first pass
            // records in any case, so there is always one reading taken after the kill.
            if (state.GetCurrentState() == StateKnockback::STATE_KNOCKBACK || i == 0)
            {
                abandonedInFlight = state.IsThrowAbandoned();
            }
        }
        EXPECT_TRUE(state.IsInDeathThrow()) << c.what;
        EXPECT_EQ(abandonedInFlight, c.abandoned) << c.what;
    }
}

// The labels name the values the state adds to its sync token, and their order is part of what is
// checked. Adding, moving or renaming a write in the state has to be matched here.
TEST_F(KnockbackStatesTest, TheKnockbackStateWritesItsSyncTokenLabelsInOrder)
{
    Entity& entity = Spawn(soldier, 0.0f, 0.0f);
    Step(1);
    ASSERT_TRUE(Throw(entity, {6.0f, 0.0f, 0.0f}));
    Step(1);
    const std::string labels = squadmovetest::JoinedLabels(Knockback(entity));
    // Position 0 means that nothing is written ahead of the state's own label and its base
    // state's.
    EXPECT_EQ(labels.find(" StateKnockback BaseState "), 0u) << labels;
    EXPECT_TRUE(squadmovetest::HasInOrder(labels, {"StateKnockback",
                                                   "BaseState",
                                                   "m_knockbackStartTimeTicks",
                                                   "m_passType",
                                                   "m_inDeathThrow",
                                                   "m_abandonedThrowForFullRagdoll",
                                                   "m_lastActualAltitude",
                                                   "m_peakAltitude",
                                                   "m_levitateDuration",
                                                   "m_levitateAngle",
                                                   "m_flyTargetPosition",
                                                   "m_flyDuration",
                                                   "m_loft",
                                                   "m_slideTargetPosition",
                                                   "m_slideDuration",
                                                   "m_dominoStrength",
                                                   "m_StateEndTime",
                                                   "m_deferredDeathCommand",
                                                   "m_overridingPassType",
                                                   "m_controllingCrushMode",
                                                   "KnockbackDynamicsOverride",
                                                   "SlideDynamicsOverride"}))
        << labels;
    EXPECT_EQ(labels.substr(labels.size() - 2), "/ ") << labels;
}

// The victim stands at x = 3, halfway along a throw from 0 to 6, so the thrown unit passes over
// its place. Its threshold is 1: strengths of 0.5 and exactly 1 leave it standing, and only 2
// knocks it over.
TEST_F(KnockbackStatesTest, DominoesNeedStrengthAboveTheVictimsThreshold)
{
    struct Case
    {
        float strength;
        bool knocked;
    };
    float z = -40.0f;
    for (const Case& c : {Case{0.5f, false}, Case{1.0f, false}, Case{2.0f, true}})
    {
        Entity& thrower = Spawn(soldier, 0.0f, z);
        Entity& victim = Spawn(soldier, 3.0f, z, kEnemy);
        z += 20.0f;
        Step(1);
        ASSERT_TRUE(Throw(thrower, {6.0f, 0.0f, thrower.GetPosition().z}, 0, 0.4f, c.strength));
        bool knocked = false;
        for (int i = 0; i < 20; ++i)
        {
            Step(1);
            // Remembered over the 20 ticks, because a victim knocked over early may be on its feet
            // again by the last one.
            knocked |= StateOf(victim) == ESID_Knockback;
        }
        EXPECT_EQ(knocked, c.knocked) << c.strength;
    }
}

// Follows two heroes, one healed before its unconscious state has had a tick and one healed later,
// and compares the revive events of both at the end. The hero's ratio of 0.5 over 100 hit points
// puts the limit at 50.
TEST_F(KnockbackStatesTest, UnconsciousHeroRevivesStrictlyAboveTheRatioAndAnnouncesEarlyRevivals)
{
    Entity& early = Spawn(hero, 0.0f, 0.0f);
    Entity& late = Spawn(hero, 10.0f, 0.0f);
    Step(1);
    for (Entity* entity : {&early, &late})
    {
        // Five times the hit points, to show that even a large excess of damage leaves such a unit
        // unconscious and still flagged alive.
        Health(*entity).ApplyDamage(500.0f, 0, nullptr, nullptr);
        ASSERT_TRUE(IsEntityUnconscious(entity));
        EXPECT_EQ(StateOf(*entity), ESID_Unconscious);
        EXPECT_TRUE(entity->HasEntityFlag(Entity::EF_Alive));
    }
    // Healed before its first tick: announced.
    Health(early).SetHealth(80.0f);
    Step(1);
    EXPECT_FALSE(IsEntityUnconscious(&early));

    // At the ratio it stays down; above it, it rises, unannounced.
    Step(3);
    // 50 of 100 is exactly the ratio of 0.5 and must not be enough; 51 below is the first whole
    // value above it.
    Health(late).SetHealth(50.0f);
    Step(2);
    EXPECT_TRUE(IsEntityUnconscious(&late));
    EXPECT_EQ(StateOf(late), ESID_Unconscious);
    Health(late).SetHealth(51.0f);
    Step(2);
    EXPECT_FALSE(IsEntityUnconscious(&late));
    EXPECT_NE(StateOf(late), ESID_Unconscious);

    // Collects only the revive events, as entity and value, in the order they were raised. A value
    // of 1 marks the announced revival and 0 the unannounced one, so the comparison also fails if
    // a hero raises its event twice or not at all.
    std::vector<std::pair<uint32_t, uint32_t>> revivals;
    for (const auto& event : sim.events.events)
    {
        if (event.id == StateUnconscious::kReviveEvent)
        {
            revivals.emplace_back(event.entityID, event.value);
        }
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{early.GetID(), 1u},
                                                                 {late.GetID(), 0u}};
    EXPECT_EQ(revivals, expected);
}

// When a member of this blueprint falls unconscious, its squad is sent into its move state. A
// squad of one has nobody left to gather, so it must get no such order.
TEST_F(KnockbackStatesTest, OnlyASquadOfTwoOrMoreGathersRoundItsUnconsciousMember)
{
    const PropertyBagGroup* gatherer = Blueprint("gatherer", {},
                                                 [](HealthExtInfo& i)
                                                 {
                                                     i.unconsciousEnabled = true;
                                                     i.causeSquadToHunker = true;
                                                 });
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    for (const int members : {1, 2})
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, gatherer, kPlayerA, members,
                                      members == 1 ? -30.0f : 30.0f, 0.0f);
        ASSERT_NE(squad, nullptr);
        Step(1);
        Entity& down = *GetSquadMembers(squad, false).front();
        Health(down).ApplyDamage(500.0f, 0, nullptr, nullptr);
        ASSERT_EQ(StateOf(down), ESID_Unconscious);
        // Read straight after the damage with no tick between, so the squad has to be ordered as
        // part of the member's going down. A squad without a current state counts as not moving.
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        const bool moving = state != nullptr && state->GetStateID() == SSID_Move;
        EXPECT_EQ(moving, members == 2) << members;
    }
}

// While a throw is running, the knock-back state takes CMD_Unconscious and the unconscious state
// refuses it, so the unit does not lie down in mid-air. After the landing the unconscious state
// accepts the same command. The command built here is only offered to both states and never
// executed.
TEST_F(KnockbackStatesTest, CommandUnconsciousDuringAThrowGoesToTheKnockbackState)
{
    Entity& entity = Spawn(hero, 0.0f, 0.0f);
    Step(1);
    ASSERT_TRUE(Throw(entity, {6.0f, 0.0f, 0.0f}, 0, 1.0f));
    WorldCommand command(CMD_Unconscious, WorldCommand::PT_Immediate, kPlayerA);
    command.AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    EXPECT_TRUE(Knockback(entity).AcceptsCommand(&command));
    EXPECT_FALSE(Unconscious(entity).AcceptsCommand(&command));
    // Knocked out in the air, it lands and lies down.
    Health(entity).ApplyDamage(500.0f, 0, nullptr, nullptr);
    EXPECT_EQ(StateOf(entity), ESID_Knockback);
    Step(40);
    EXPECT_EQ(StateOf(entity), ESID_Unconscious);
    EXPECT_TRUE(Unconscious(entity).AcceptsCommand(&command));
}

TEST_F(KnockbackStatesTest, KnockbackActionLoadsItsTypesAndFixesAShortLoft)
{
    // Has to exist before the first load, as it collects the loading errors that are counted
    // below.
    testsupport::ContentCapture content;
    // A flight distance without a loft gets a loft of 0.1, so that the unit leaves the ground. A
    // loft of 2 is kept as given, and a loft of 0 stays 0 when no distance is set.
    EXPECT_FLOAT_EQ(LoadAction("flight_distance = 3")->settings.flightLoft, 0.1f);
    EXPECT_FLOAT_EQ(LoadAction("flight_distance = 3, flight_loft = 2")->settings.flightLoft, 2.0f);
    EXPECT_EQ(LoadAction("flight_loft = 0")->settings.flightLoft, 0.0f);
    EXPECT_EQ(LoadAction("knockback_type = \"Weapon_Knockback\"")->settings.type,
              KnockbackSettings::KT_Weapon);
    // An unknown type name does not make the load fail, which LoadAction checks. It leaves the
    // type invalid and reports the name once.
    EXPECT_EQ(LoadAction("knockback_type = \"heavy\"")->settings.type,
              KnockbackSettings::KT_Invalid);
    EXPECT_EQ(content.Count("Loading error knockback type, bad type name heavy"), 1u);
    // Shows the units of the keys: a scatter of 20 is a percentage and becomes 0.2, an angle of 90
    // degrees becomes half of pi in radians, and half a second of levitation becomes 5 ticks.
    const auto scattered =
        LoadAction("scatter_flight = 20, scatter_angle = 90, levitate = { duration = 0.5 }");
    EXPECT_FLOAT_EQ(scattered->settings.scatterFlight, 0.2f);
    EXPECT_NEAR(scattered->settings.scatterAngle, 1.5707963f, 1e-6f);
    EXPECT_EQ(scattered->settings.levitateTicks, 5);
    EXPECT_EQ(MakeDefaultKnockbackSettings().flightDistance, 2.0f);
    EXPECT_FLOAT_EQ(MakeDefaultKnockbackSettings().flightLoft, 0.4f);
}

// Covers where a knock-back is taken to come from, in the order of owner, context position and the
// target itself, and then starts real throws and counts their random draws.
TEST_F(KnockbackStatesTest, KnockbackActionOriginsAndTheStraightUpThrow)
{
    Entity& target = Spawn(soldier, 0.0f, 0.0f);
    Entity& executer = Spawn(soldier, 0.0f, -5.0f);
    Step(1);
    Target aim;
    aim.SetEntity(target);
    const ConstOwnerPointer owner(&executer);
    KnockbackSettings towards;
    // The unit is thrown away from the origin, so to bring it towards the executer the origin is
    // mirrored through the target: the executer at z = -5 and the target at 0 give z = 5. Without
    // the flag the executer's own place is used.
    towards.knockTowardsExecuter = true;
    const Math::Vector3f mirrored =
        KnockbackAction::FindOrigin(owner, aim, DefaultActionExecuteContext(), towards);
    EXPECT_FLOAT_EQ(mirrored.z, 5.0f) << "mirrored 5 in front of the target";
    const Math::Vector3f plain =
        KnockbackAction::FindOrigin(owner, aim, DefaultActionExecuteContext(), KnockbackSettings{});
    EXPECT_FLOAT_EQ(plain.z, -5.0f);

    // Without an owner the context's position target is the origin; a context whose second
    // target has no position has none, and the knock-back starts from the target itself.
    target.SetPosition({1.0f, 0.0f, 2.0f});
    Target spot;
    spot.SetPosition({3.0f, 0.0f, 7.0f});
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(kPlayerA));
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    struct OriginCase
    {
        const Target* second;
        float x;
        float z;
    };
    for (const OriginCase& c : std::vector<OriginCase>{
             {&spot, 3.0f, 7.0f}, {&player, 1.0f, 2.0f}, {&direction, 1.0f, 2.0f}})
    {
        // A player and a direction are targets without a position, so both must give the target's
        // own (1, 2), while the spot gives (3, 7).
        const ActionExecuteContext context(nullptr, Target(), *c.second);
        const Math::Vector3f origin =
            KnockbackAction::FindOrigin(ConstOwnerPointer(), aim, context, KnockbackSettings{});
        EXPECT_FLOAT_EQ(origin.x, c.x) << static_cast<int>(c.second->GetKind());
        EXPECT_FLOAT_EQ(origin.z, c.z) << static_cast<int>(c.second->GetKind());
    }
    // Put back at the centre, since the straight-up throw below expects its landing point at 0, 0.
    target.SetPosition({0.0f, 0.0f, 0.0f});

    EXPECT_TRUE(CanBeKnockedBack(target, KnockbackSettings::KT_Weapon));
    sim.rules.boringMelee = true;
    EXPECT_FALSE(CanBeKnockedBack(target, KnockbackSettings::KT_Weapon))
        << "no knock-back starts in boring melee";
    sim.rules.boringMelee = false;

    // ExecuteOnTarget has no executer to knock towards: nothing happens.
    auto action = LoadAction("flight_distance = 4, specials = { knock_towards_executer = true }");
    // The settings ask for a throw towards an executer and this call has none, so it returns null
    // and leaves the unit's state alone.
    EXPECT_EQ(action->ExecuteOnTarget(aim), nullptr);
    EXPECT_NE(StateOf(target), ESID_Knockback);

    // From the target's own place: straight up by the flight distance.
    const auto up = LoadAction("flight_distance = 4, flight_loft = 1");
    sim.world.UnLockRandom();
    const uint32_t before = sim.world.GetRandomDrawCount();
    // Origin and target coincide, so there is no direction to throw along and the landing point
    // keeps the unit's x and z. The draws are made all the same, which keeps the random stream
    // independent of the geometry.
    ASSERT_TRUE(KnockbackAction::StartKnockback(target, up->settings, target.GetPosition()));
    EXPECT_EQ(StateOf(target), ESID_Knockback);
    EXPECT_EQ(sim.world.GetRandomDrawCount() - before, 4u) << "roll, angle, distance, ragdoll";
    EXPECT_FLOAT_EQ(Knockback(target).GetFlyTarget().x, 0.0f);
    EXPECT_FLOAT_EQ(Knockback(target).GetFlyTarget().z, 0.0f);

    // A levitating throw draws its angle (0) first.
    Entity& lifted = Spawn(soldier, 20.0f, 0.0f);
    Step(1);
    auto levitate = LoadAction("flight_distance = 4, levitate = { duration = 1 }");
    const uint32_t start = sim.world.GetRandomDrawCount();
    // Thrown from 4 to its west, in the ordinary way. The fifth draw comes from levitation alone,
    // as the settings otherwise differ only in leaving out the loft.
    ASSERT_TRUE(KnockbackAction::StartKnockback(lifted, levitate->settings, {16.0f, 0.0f, 0.0f}));
    EXPECT_EQ(sim.world.GetRandomDrawCount() - start, 5u);
    sim.world.LockRandom();
}
}  // namespace
