// Units out of control on open ground: the arc geometry, the run target's choice and cooldown,
// the random run's limits, and whole runs that end in the unit's death, also for a unit that
// could not start a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/state/basestate.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/outofcontrolaction.h"
#include "game/gamemod/simulation/actions/speechactions.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/ooctargetext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/extremedeathextinfo.h"
#include "game/gamemod/simulation/propertybags/ooctargetextinfo.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/states/stateoutofcontrol.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;
using simtest::kEnemy;
using simtest::kPlayerA;

// Checks the out-of-control behaviour from the bottom up: first the arc geometry and random draws
// as bare calls, then target choice and path building, then whole runs in a stepped world. The
// fixture builds blueprints and units. The run tests get a unit moving, send it out of control
// through the action, and read the result from its state, its flags and its markers. A unit must
// have speed before the action, otherwise it is marked for death instead of running. Positions on
// the ground are 2D vectors whose y holds the world's z.
constexpr float kPi = 3.14159265f;

// Takes over the bag and files it under the bag type's own key. The cast is needed because
// blueprints are handed out as const. The tests here add bags before spawning from the blueprint.
template <class Bag>
void AddBag(const PropertyBagGroup* blueprint, std::unique_ptr<Bag> bag)
{
    const_cast<PropertyBagGroup&>(*blueprint).AddBag(Bag::kKey, std::move(bag));
}

// GoogleTest builds a new fixture for each TEST_F, so markers, units and the name counter never
// carry over from one test to the next. The world is centred on the origin and spans -128 to 128
// on both axes.
class OutOfControlTest : public ::testing::Test
{
protected:
    OutOfControlTest() : ground(256, 256) { ground.Generate(); }

    // A vehicle (no posture) at 5 m/s turning 1 rad/s, with its own out-of-control values.
    const PropertyBagGroup* Runner(int32_t minTicks = 0, float maxTurn = kPi / 2.0f)
    {
        // The counter gives each blueprint a name of its own, so a test can hold several runners
        // with different limits without one changing another.
        const PropertyBagGroup* blueprint =
            ground.Runaway("ebps\\runner" + std::to_string(m_next++));
        auto death = std::make_unique<ExtremeDeathExtInfo>();
        death->hasCustomOOCInfo = true;
        death->customOOCInfo.minDistance = 10.0f;
        death->customOOCInfo.maxDistance = 25.0f;
        death->customOOCInfo.maxTurnAngle = maxTurn;
        death->customOOCInfo.lowestSpeedFromTurnAllowed = 0.5f;
        death->minOOCTime = minTicks;
        // A recognisable kicker type, which the marker test looks up again to prove that the event
        // came from this blueprint's values.
        death->customOOCInfo.kicker.kickerType = Dictionary::Instance().GetKey("runaway_kicker");
        AddBag(blueprint, std::move(death));
        return blueprint;
    }
    // A target marker that out-of-control units may pick.
    Entity* Marker(float x, float z, int32_t retargetDelay = 0)
    {
        // Markers share the counter with runners; each gets its own blueprint because the retarget
        // delay is stored there and not on the entity.
        const std::string name = "ebps\\marker" + std::to_string(m_next++);
        const PropertyBagGroup* blueprint = ground.sim.blueprints.Make(name, {"ooc_target_ext"});
        auto info = std::make_unique<OOCTargetExtInfo>();
        info->retargetDelay = retargetDelay;
        AddBag(blueprint, std::move(info));
        return ground.sim.Spawn(blueprint, kEnemy, x, z);
    }
    Entity* Unit(const PropertyBagGroup* blueprint, float x, float z)
    {
        Entity* unit = ground.Unit(blueprint, x, z);
        unit->SetHeading({1.0f, 0.0f, 0.0f});
        return unit;
    }
    // Drives the unit toward +x until it has speed.
    void GetGoing(Entity* unit)
    {
        // The goal lies 40 m ahead, about 80 ticks at 5 m/s, so the unit is still under way after
        // the three steps below. The ASSERT macros return from this helper only: a failure marks
        // the test as failed, but the caller carries on.
        GroundDynamics& dynamics = GroundWorld::Ground(*unit);
        const Math::Vector3f p = unit->GetPosition();
        ASSERT_TRUE(dynamics.RequestMoveFull(GroundWorld::At(p.x + 40.0f, p.z), 0.0f, 1, 1.0f, 0,
                                             {0.0f, 0.0f}, -1, false));
        ground.Step(3);
        ASSERT_GT(dynamics.GetCurrentSpeed(), 0.0f);
    }
    static StateOutOfControl* StateOf(Entity* unit)
    {
        // The state belongs to the unit's controller, so the pointer must not be used after a step
        // that may delete the unit. The cast gives null if the lookup yields nothing or a state of
        // another type.
        return dynamic_cast<StateOutOfControl*>(
            unit->GetController()->QIState(StateOutOfControl::kStateID));
    }
    static void SendOutOfControl(Entity* unit)
    {
        Target target;
        // The unit is both the owner and the target of the action.
        target.SetEntity(*unit);
        OutOfControlAction action;
        ASSERT_TRUE(action.CheckTarget(ConstOwnerPointer(unit), target));
        action.Execute(ConstOwnerPointer(unit), target, DefaultActionExecuteContext());
    }
    // By id: the death state may delete the unit in the step that kills it.
    bool IsAlive(uint32_t id) const
    {
        const Entity* unit = ground.sim.world.GetEntityFromID(id);
        return unit != nullptr && unit->HasEntityFlag(Entity::EF_Alive);
    }
    // Steps until the unit is dead; the ticks it took (-1: still alive after `limit`), and
    // where it last stood alive.
    int32_t StepUntilDead(Entity* unit, int32_t limit = 300, Math::Vector3f* last = nullptr)
    {
        // The id is taken first because the unit pointer may dangle after any step. Inside the
        // loop the pointer is read only once IsAlive has confirmed the unit for that tick.
        const uint32_t id = unit->GetID();
        for (int32_t tick = 0; tick < limit; ++tick)
        {
            // The check comes before the step, so the result counts completed steps: 0 for a unit
            // already dead, 1 for one killed by the first step. `last` is therefore the position
            // before the fatal step, up to one tick's travel (0.5 m at 5 m/s) short of the end.
            if (!IsAlive(id))
            {
                return tick;
            }
            if (last != nullptr)
            {
                *last = unit->GetPosition();
            }
            ground.Step();
        }
        // Catches a death in the very last step, which the loop did not look at again. With a
        // limit of 3 and a death in the third step the result is 3, not -1.
        return IsAlive(id) ? -1 : limit;
    }
    // Dead: gone, or in the death state.
    bool IsInDeathState(uint32_t id) const
    {
        const Entity* unit = ground.sim.world.GetEntityFromID(id);
        const BaseState* state = unit != nullptr
                                     ? unit->GetController()->GetStateProcessor().GetCurrentState()
                                     : nullptr;
        // A unit already removed from the world counts as well, since the death state may have
        // deleted it before the test looks.
        return unit == nullptr || (state != nullptr && state->GetStateID() == ESID_Dead);
    }

    GroundWorld ground;

private:
    int32_t m_next = 0;
};

TEST(OutOfControlArcs, AnArcThroughAPointNeedsItOffTheLineAndWideEnough)
{
    struct Case
    {
        const char* what;
        Math::Vector2f target;
        float minRadius;
        bool reached;
        float radius;
        bool side;
    };
    // From the origin heading +x; (d.z, -d.x) is the side to -z.
    const Case cases[] = {
        {"straight ahead", {10.0f, 0.0f}, 1.0f, false, 0.0f, false},
        {"straight behind", {-10.0f, 0.0f}, 1.0f, false, 0.0f, false},
        {"the start itself", {0.0f, 0.0f}, 1.0f, false, 0.0f, false},
        {"a quarter circle to +z", {10.0f, 10.0f}, 1.0f, true, 10.0f, false},
        {"a quarter circle to -z", {10.0f, -10.0f}, 1.0f, true, 10.0f, true},
        {"tighter than the unit turns", {10.0f, 10.0f}, 10.5f, false, 0.0f, false},
        {"exactly as tight", {10.0f, 10.0f}, 10.0f, true, 10.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RunArc arc;
        // The circle touches the heading at the start, so its radius is the squared distance over
        // twice the sideways offset: for (10, 10) that is 200 / 20 = 10. A point on the heading's
        // line has no sideways offset and so no such circle. The arc's fields are read only when
        // the call succeeds.
        ASSERT_EQ(ArcThroughPoint(c.target, {1.0f, 0.0f}, {0.0f, 0.0f}, c.minRadius, arc),
                  c.reached);
        if (c.reached)
        {
            EXPECT_NEAR(arc.radius, c.radius, 1e-3f);
            EXPECT_NEAR(arc.angle, kPi / 2.0f, 1e-3f);
            EXPECT_EQ(arc.side, c.side);
        }
    }
}

TEST_F(OutOfControlTest, RangesWithTheLowEndAboveTheHighOneTakeOneDrawBetweenThem)
{
    // The random run's curvature for 1/c above 0.01, and the garrison's approach speed for a
    // tuning above 1: low + u (high - low), one draw each.
    struct Case
    {
        const char* what;
        float low;
        float high;
    };
    const Case cases[] = {{"curvature, c = 2", 0.5f, 0.01f}, {"approach speed 1.5", 1.5f, 1.0f}};
    SimManager& random = ground.sim.world;
    random.UnLockRandom();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 50; ++i)
        {
            // The count is compared around the call because simulation draws come from a shared
            // sequence, where an extra draw would shift the values that follow.
            const uint32_t before = random.GetRandomDrawCount();
            const float value = random.GetRandRange(c.low, c.high, FourLetterID(0x4F4F4350u));
            EXPECT_EQ(random.GetRandomDrawCount(), before + 1);
            // The bounds look swapped because `low` is the larger number here. For 0.5 and 0.01, a
            // draw of u = 0.5 gives 0.5 - 0.245 = 0.255.
            EXPECT_LE(value, c.low);
            EXPECT_GE(value, c.high);
        }
    }
}

TEST_F(OutOfControlTest, AnArcPathRunsOnItsCircleAndMarksItsEnds)
{
    SimPath path;
    ASSERT_TRUE(StateOutOfControl::ArcPath(path, 10.0f, 5.0f, kPi / 2.0f, false, {0.0f, 0.0f},
                                           {1.0f, 0.0f}, false));
    // One point per tick of 0.05 rad, then the end point at the full angle.
    ASSERT_EQ(path.GetSize(), 33u);
    EXPECT_EQ(path[0].flags, StateOutOfControl::kRunPointKind);
    EXPECT_EQ(path.Back().flags,
              StateOutOfControl::kRunPointKind | StateOutOfControl::kEndOfRunFlag);
    for (const SimPathPoint& point : path)
    {
        const float dx = point.position.x;
        const float dz = point.position.y - 10.0f;  // the centre lies at (0, 10)
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 10.0f, 1e-3f);
    }
    EXPECT_NEAR(path.Back().position.x, 10.0f, 1e-3f);
    EXPECT_NEAR(path.Back().position.y, 10.0f, 1e-3f);
    EXPECT_NEAR(path.Back().direction.y, 1.0f, 1e-3f) << "facing +z at the end";

    // Infantry start with a posture change; an arc that leaves the world at once fails and
    // leaves the path as it was.
    SimPath infantry;
    ASSERT_TRUE(StateOutOfControl::ArcPath(infantry, 10.0f, 5.0f, 1.0f, true, {0.0f, 0.0f},
                                           {1.0f, 0.0f}, true));
    EXPECT_EQ(infantry[0].flags, StateOutOfControl::kPostureChangeKind);
    EXPECT_EQ(infantry[0].extra, StateOutOfControl::kPostureChangeEntry);
    const size_t before = path.GetSize();
    // The start is 0.1 m from the world's edge at 128 and heads straight for it, so the first step
    // of 0.5 m already lies outside. The path still holds the earlier arc, which shows that a
    // failed call appends nothing.
    EXPECT_FALSE(StateOutOfControl::ArcPath(path, 10.0f, 5.0f, 1.0f, false, {127.9f, 0.0f},
                                            {1.0f, 0.0f}, false));
    EXPECT_EQ(path.GetSize(), before);
    EXPECT_FALSE(StateOutOfControl::ArcPath(path, 10.0f, 0.0f, 1.0f, false, {0.0f, 0.0f},
                                            {1.0f, 0.0f}, false))
        << "no speed, no step";
}

TEST_F(OutOfControlTest, ARunTargetLiesAboveTheMinimumAndWithinTheMaximumAhead)
{
    Entity* runner = Unit(Runner(), 0.5f, 0.5f);
    const OutOfControlInfo& values = *GetOutOfControlInfo(runner);
    Marker(10.5f, 0.5f);                // exactly min_distance: refused
    Entity* far = Marker(25.5f, 0.5f);  // exactly max_distance: taken
    Marker(-12.5f, 0.5f);               // behind a vehicle: refused
    // The distances from the runner are exactly 10, exactly 25 and 13 behind, so the lower bound
    // is exclusive and the upper one inclusive. With a single acceptable candidate the random pick
    // cannot affect the result.
    Entity* picked =
        StateOutOfControl::FindRunTarget(*runner, {0.5f, 0.5f}, {1.0f, 0.0f}, values, false);
    EXPECT_EQ(picked, far);

    // A target chosen with a retarget delay of -1 is never chosen again.
    Entity* once = Marker(15.5f, 5.5f, -1);
    // Removing the first choice leaves the new marker as the only acceptable one. It lies 15 ahead
    // and 5 to the side, about 15.8 m away and so inside the 10 to 25 range.
    ground.sim.world.DeleteEntity(far->GetID());
    ground.Step();
    ASSERT_EQ(StateOutOfControl::FindRunTarget(*runner, {0.5f, 0.5f}, {1.0f, 0.0f}, values, false),
              once);
    // Marking is a call of its own: the search above only returned the marker, and this call is
    // what bars it from the next search.
    MarkOOCTargetChosen(*OOCTargetExt::Of(*once));
    EXPECT_EQ(OOCTargetExt::Of(*once)->GetGameTickToAllowTarget(), OOCTargetExt::kNever);
    EXPECT_EQ(StateOutOfControl::FindRunTarget(*runner, {0.5f, 0.5f}, {1.0f, 0.0f}, values, false),
              nullptr);
}

TEST_F(OutOfControlTest, ARandomRunKeepsItsTurnAndItsCurvatureWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        float maxTurn;
        float rotationRate;  // radians per second
    };
    // A slow turner (0.1 rad/s: radius 25, so curvature between 0.04 and 0.01) never reaches
    // the cap of 3 radians.
    const Case cases[] = {{"a tight cap", 0.2f, 1.0f},
                          {"a quarter turn", kPi / 2.0f, 1.0f},
                          {"a slow turner under a wide cap", 3.0f, 0.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int run = 0; run < 8; ++run)
        {
            // A new blueprint for each run, because the rotation rate is written into it below,
            // before the unit is spawned.
            const PropertyBagGroup* blueprint = Runner(0, c.maxTurn);
            ground.sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate",
                                           c.rotationRate);
            Entity* runner = Unit(blueprint, 0.5f, 0.5f + static_cast<float>(run));
            SimPath path;
            ASSERT_TRUE(StateOutOfControl::PickRandomRun(*runner, path));
            ASSERT_GE(path.GetSize(), 2u);
            const Math::Vector2f first = path[0].direction;
            const Math::Vector2f last = path.Back().direction;
            // Measures the turn as the angle between the first and last directions. Acos covers 0
            // to pi, which is enough since the widest cap here is 3 radians. The clamp keeps
            // rounding from pushing the dot product outside Acos's domain.
            const float turned =
                Numbrel::Acos(std::clamp(first.x * last.x + first.y * last.y, -1.0f, 1.0f));
            EXPECT_LE(turned, c.maxTurn + 1e-3f);
            // The radius from the step between points: 0.1 s x 5 m/s over the angle of a step.
            const float step = Numbrel::Acos(std::clamp(
                first.x * path[1].direction.x + first.y * path[1].direction.y, -1.0f, 1.0f));
            ASSERT_GT(step, 0.0f);
            const float radius = 0.5f / step;
            // c = max(5 / rate x 0.5, 10 / pi), at least 3.18...; the curvature lies between
            // 1/c and 0.01.
            EXPECT_GE(radius, std::max(2.5f / c.rotationRate, 10.0f / kPi) - 0.1f);
            // A curvature of 0.01 means a radius of 100. The step is then only 0.005 rad, where
            // Acos is sensitive to rounding, so the bound is left loose.
            EXPECT_LE(radius, 130.0f);
            // Uncapped, the run is "min_distance" plus a draw between the two distances: at least
            // twice the minimum, at most their sum; a cap only shortens it.
            float length = 0.0f;
            for (size_t i = 1; i < path.GetSize(); ++i)
            {
                const float dx = path[i].position.x - path[i - 1].position.x;
                const float dz = path[i].position.y - path[i - 1].position.y;
                // Sums the chords between points, which come out slightly shorter than the arc
                // itself; the lower bound below allows 0.05 m for that.
                length += std::sqrt(dx * dx + dz * dz);
            }
            EXPECT_LE(length, 35.0f + 0.01f);
            // Only a run that stopped clearly short of the cap has its full length. The slow
            // turner always does: at most 35 m on a radius of at least 25 is 1.4 rad, well under
            // 3.
            if (turned < c.maxTurn - 1e-2f)
            {
                EXPECT_GE(length, 20.0f - 0.05f) << "twice min_distance";
            }
            ground.sim.world.DeleteEntity(runner->GetID());
        }
    }
}

// The kicker events heard: the entity named and the kicker type.
struct KickerListener : GameEventSys::Listener
{
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        // The listener is offered game events of any kind, so the cast picks out the kickers. Ids
        // and keys are copied out, so nothing in the list refers back to an event or an entity.
        if (const auto* kicker = dynamic_cast<const KickerGameEvent*>(&event))
        {
            heard.emplace_back(kicker->target.GetObjectID(), kicker->message.kickerType);
        }
    }
    std::vector<std::pair<uint32_t, Dictionary::Key>> heard;
};

TEST_F(OutOfControlTest, AVehicleRunsAtATargetMarkerAndDiesAtTheEndOfItsRun)
{
    Entity* runner = Unit(Runner(), -30.5f, 0.5f);
    GetGoing(runner);
    // Placed where an arc is possible: 12 ahead and 8 to the side is 14.4 m away. The radius is
    // 208 / 16 = 13 and the turn about 1.18 rad, under the quarter-turn cap, so the run is some 15
    // m or 31 ticks long. The delay of 50 makes a choice visible in the marker's tick.
    Entity* marker = Marker(runner->GetPosition().x + 12.0f, runner->GetPosition().z + 8.0f, 50);
    KickerListener kickers;
    ground.sim.eventSys.AddListener(&kickers);
    SendOutOfControl(runner);
    // Listening ends right after the action, so exactly the start's events are counted, and the
    // world keeps no pointer to this local object.
    ground.sim.eventSys.RemoveListener(&kickers);
    ASSERT_EQ(kickers.heard.size(), 1u) << "the start shows the unit's kicker";
    EXPECT_EQ(kickers.heard[0].first, runner->GetID());
    EXPECT_EQ(kickers.heard[0].second, Dictionary::Instance().GetKey("runaway_kicker"));
    StateOutOfControl* state = StateOf(runner);
    ASSERT_TRUE(state->IsActive());
    EXPECT_FALSE(state->IsForceDeath());
    EXPECT_GT(OOCTargetExt::Of(*marker)->GetGameTickToAllowTarget(), 0) << "the marker was picked";
    EXPECT_FALSE(runner->HasEntityFlag(Entity::EF_Selectable));

    // Orders are swallowed while it runs.
    WorldCommand order(CMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    // The order points back the other way, so obeying it would pull the unit out of its run and
    // away from the marker that the end position is compared with.
    order.AddReceiver(WorldCommandReceiver::RT_Entity, runner->GetID());
    ASSERT_TRUE(PackMoveTarget(order, InitMoveTarget(GroundWorld::At(-40.0f, -40.0f))));
    ground.sim.world.DoCommand(order);
    EXPECT_TRUE(state->IsActive());

    const uint32_t id = runner->GetID();
    Math::Vector3f last;
    // More than one tick rules out the forced death, which comes with the first update after the
    // action.
    EXPECT_GT(StepUntilDead(runner, 300, &last), 1);
    EXPECT_FALSE(IsAlive(id));
    EXPECT_TRUE(IsInDeathState(id)) << "the death state takes over";
    const float dx = last.x - marker->GetPosition().x;
    const float dz = last.z - marker->GetPosition().z;
    EXPECT_LT(std::sqrt(dx * dx + dz * dz), 2.0f) << "the run ends at the marker";
}

TEST_F(OutOfControlTest, ATargetStraightAheadFallsBackToARandomRun)
{
    // The only candidate lies on the runner's heading: no arc reaches it (sin below 0.0001), so
    // the random run is taken and the candidate is not marked.
    Entity* runner = Unit(Runner(), -30.5f, 0.5f);
    GetGoing(runner);
    const Math::Vector3f p = runner->GetPosition();
    const Math::Vector3f h = runner->GetHeading();
    // Placed along the actual heading, not along +x, so that no sideways offset is left even if
    // the unit turned slightly while getting going. At 15 m it passes the distance limits and is
    // rejected only by the arc.
    Entity* ahead = Marker(p.x + h.x * 15.0f, p.z + h.z * 15.0f, 50);
    ground.sim.world.UnLockRandom();
    RandomDrawTally draws;
    // The tally is attached for the action alone, so draws made by the steps before it are not
    // counted. It is detached again below because it is a local object.
    SetRandomDrawTally(ground.sim.world, &draws);
    SendOutOfControl(runner);
    SetRandomDrawTally(ground.sim.world, nullptr);
    StateOutOfControl* state = StateOf(runner);
    ASSERT_TRUE(state->IsActive());
    EXPECT_FALSE(state->IsForceDeath()) << "the random run was built";
    EXPECT_EQ(OOCTargetExt::Of(*ahead)->GetGameTickToAllowTarget(), 0) << "not picked";
    // The candidate costs its two draws although no arc reaches it: the fallback comes after the
    // pick and does not take those draws back.
    EXPECT_EQ(draws, (RandomDrawTally{{FourLetterID("OOCT").GetValue(), 1u},
                                      {FourLetterID("OOCI").GetValue(), 1u},
                                      {FourLetterID("OOCP").GetValue(), 3u}}))
        << "the candidate's chance, the pick, then curvature, length and side";
}

TEST_F(OutOfControlTest, AUnitThatCannotRunDiesOnItsNextUpdate)
{
    // A vehicle standing still cannot be sent careering: it is marked for death.
    Entity* standing = Unit(Runner(), 0.5f, 0.5f);
    SendOutOfControl(standing);
    StateOutOfControl* state = StateOf(standing);
    // The action itself does not kill: the state becomes active with its run already done, and the
    // death follows in the step below.
    ASSERT_TRUE(state->IsActive());
    EXPECT_TRUE(state->IsForceDeath());
    EXPECT_EQ(state->RunStatus(), StateOutOfControl::RS_Done);
    const uint32_t id = standing->GetID();
    ground.Step();
    EXPECT_FALSE(IsAlive(id)) << "dies at the next update";
    EXPECT_TRUE(IsInDeathState(id));
}

TEST_F(OutOfControlTest, TheMinimumRunTimeSendsTheUnitOnAnotherRun)
{
    // min_ooc_time 0: the first run's end kills; a minimum of 200 ticks runs again first.
    Entity* quick = Unit(Runner(0), -30.5f, -20.5f);
    Entity* slow = Unit(Runner(200), -30.5f, 20.5f);
    GetGoing(quick);
    GetGoing(slow);
    SendOutOfControl(quick);
    SendOutOfControl(slow);
    // A run of at most 35 m takes about 70 ticks at 0.5 m per tick, so a limit of 120 leaves room
    // for the end of a single run but is well below the other unit's minimum of 200.
    const int32_t quickTicks = StepUntilDead(quick, 120);
    ASSERT_GT(quickTicks, 0) << "one arc of at most 35 m at 5 m/s";
    // Brings the total to 150 ticks since the action. That is past the end of any first run, so
    // the slow unit must be on a later one, yet short of its 200 ticks, so some of the minimum is
    // left.
    ground.Step(150 - quickTicks);
    ASSERT_TRUE(IsAlive(slow->GetID())) << "runs again while the minimum has not passed";
    EXPECT_TRUE(StateOf(slow)->IsActive());
    EXPECT_GT(StateOf(slow)->GetMinTicksLeft(), 0);
    EXPECT_GT(StepUntilDead(slow, 400), 0) << "and dies at the end of a later run";
}

TEST(OutOfControlRuns, TwoRunsGiveTheSameChecksumsAndTheStateSavesByteForByte)
{
    // Each call builds its own world, so nothing but the code can make two runs agree. EXPECT is
    // used throughout because the ASSERT macros cannot return from a function that yields a value.
    const auto run = [](std::vector<uint8_t>* saved)
    {
        GroundWorld world(128, 128);
        world.Generate();
        const PropertyBagGroup* blueprint = world.Runaway("ebps\\runner");
        auto death = std::make_unique<ExtremeDeathExtInfo>();
        death->hasCustomOOCInfo = true;
        death->minOOCTime = 30;
        AddBag(blueprint, std::move(death));
        Entity* unit = world.Unit(blueprint, -20.5f, 0.5f);
        unit->SetHeading({1.0f, 0.0f, 0.0f});
        EXPECT_TRUE(GroundWorld::Ground(*unit).RequestMoveFull(
            GroundWorld::At(20.5f, 0.5f), 0.0f, 1, 1.0f, 0, {0.0f, 0.0f}, -1, false));
        world.Step(3);
        Target target;
        target.SetEntity(*unit);
        OutOfControlAction().Execute(ConstOwnerPointer(unit), target,
                                     DefaultActionExecuteContext());
        std::vector<uint32_t> checksums;
        for (int tick = 0; tick < 60; ++tick)
        {
            world.Step();
            CRCBlock block;
            world.sim.world.GetSyncToken(block);
            // One value per tick, so a difference in the lists shows the first tick at which the
            // runs part.
            checksums.push_back(block.GetCRCValue());
            // Six steps into the run, with a minimum of 30 ticks, the state still has a countdown
            // worth saving. Only the first run saves, so equal checksums also show that saving
            // does not disturb the simulation.
            if (tick == 5 && saved != nullptr)
            {
                auto* state = dynamic_cast<StateOutOfControl*>(
                    unit->GetController()->QIState(StateOutOfControl::kStateID));
                *saved = state->SaveMembers();
                // Restores into a second state object on the same controller, leaving the running
                // one untouched.
                StateOutOfControl copy(*unit->GetController());
                EXPECT_TRUE(copy.RestoreMembers(*saved));
                EXPECT_EQ(copy.GetMinTicksLeft(), state->GetMinTicksLeft());
                EXPECT_EQ(copy.IsForceDeath(), state->IsForceDeath());
                // Data one byte short must be refused, not read past its end or accepted in part.
                std::vector<uint8_t> shorter(saved->begin(), saved->end() - 1);
                EXPECT_FALSE(copy.RestoreMembers(shorter));
            }
        }
        return checksums;
    };
    std::vector<uint8_t> saved;
    EXPECT_EQ(run(&saved), run(nullptr));
    // Guards against the save step having been skipped, in which case the checks inside it would
    // never have run.
    EXPECT_FALSE(saved.empty());
}
}  // namespace
