// The entity idle and move states over the straight-line ground dynamics: the idle fallback,
// the move's waypoints, absorbed repeats, capabilities, path failures and their reasons, the
// refusal of goals outside the world, facing with a limited turn, the override slot and the
// sync-token layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "combatblueprints.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/dynamicsoverride.h"
#include "game/gamemod/simulation/states/stateevacuate.h"
#include "game/gamemod/simulation/states/stateidle.h"
#include "game/gamemod/simulation/states/statejump.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/shootingweapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::kPlayerA;

// A path block map of a few cells.
class TestBlockMap : public PathBlockMap
{
public:
    // Makes itself the current map for as long as it lives and clears the slot when it goes. A
    // test therefore declares it as a local ahead of the moves it should affect, and two must not
    // be alive together, as the first to go would clear the slot for both.
    TestBlockMap() { SetInstance(this); }
    ~TestBlockMap() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& cell) const override
    {
        // A cell that was not entered has no bits and no holder, so a test lists only its
        // obstacles and the rest of the world stays open.
        auto at = bits.find({cell.x, cell.y});
        return at != bits.end() ? at->second : 0;
    }
    // The mover is ignored: a holder entered for a cell stands in the way of whoever asks.
    Holder GetHolder(const PathCell& cell, const Entity& /*mover*/) const override
    {
        auto at = holders.find({cell.x, cell.y});
        return at != holders.end() ? at->second : H_None;
    }
    std::map<std::pair<int32_t, int32_t>, uint8_t> bits;
    std::map<std::pair<int32_t, int32_t>, Holder> holders;
};

// An override that counts what it hears.
class CountingOverride : public DynamicsOverride
{
public:
    using DynamicsOverride::DynamicsOverride;
    // Attach and detach are counted to show that they come once per real change of the slot; the
    // other two counters should rise by one per tick while the override is installed. None of the
    // four touches the entity, so an entity under this override stands still.
    void OnAttach() override { ++installed; }
    void OnDetach() override { ++removed; }
    void Advance() override { ++updates; }
    void ApplyToEntity() override { ++applied; }
    int installed = 0, removed = 0, updates = 0, applied = 0;
};

// Shared ground for the state tests: a world, a blueprint that can walk, and helpers that build
// orders and reach an entity's states. An order given through DoCommand takes effect at once, so
// tests read the state right after it and call Step only to let time pass.
class EntityStatesTest : public ::testing::Test
{
protected:
    EntityStatesTest()
    {
        // The play area is centred on the origin, so positions run from -128 to 128 on both axes.
        // The refused goals and the cell numbers used further down follow from this.
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        walker = sim.blueprints.Make("walker", {"moving_ext"});
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
    }
    Entity& NewWalker(float x = 0.0f, float z = 0.0f) { return *sim.Spawn(walker, kPlayerA, x, z); }
    // Fetches the state anew from the controller by its id. The cast is unchecked and the result
    // is dereferenced, so the entity must come from a blueprint with moving_ext.
    static StateMove& Move(Entity& entity)
    {
        return *static_cast<StateMove*>(entity.GetController()->QIState(ESID_Move));
    }
    static StraightLineDynamics& Dynamics(Entity& entity)
    {
        return *StraightLineDynamics::OfMover(*entity.GetController());
    }
    // Builds an order addressed to one entity with the whole move record packed in; the same
    // record serves CMD_Move and CMD_Face. Callers may pass `*Order(...)` straight on, since the
    // temporary lives until the end of that statement.
    static std::unique_ptr<WorldCommand> Order(const Entity& entity, uint32_t id,
                                               const MoveTarget& record, bool queued = false)
    {
        auto command = std::make_unique<WorldCommand>(
            id, queued ? WorldCommand::PT_Queued : WorldCommand::PT_Immediate, kPlayerA);
        command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
        EXPECT_TRUE(PackMoveTarget(*command, record));
        return command;
    }
    static MoveTarget To(float x, float z, float approach = 0.0f)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        // Starts from the fresh record of the target, so the fields a test does not set hold their
        // defaults, and two records made with the same arguments count as the same order.
        MoveTarget record = InitMoveTarget(target);
        record.approachDistance = approach;
        return record;
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* walker = nullptr;
};

// The blueprint has no bags at all, which shows that the idle state does not depend on one.
TEST_F(EntityStatesTest, EveryEntityFallsBackToTheIdleStateWhichTakesNoCommand)
{
    Entity& post = *sim.Spawn(sim.blueprints.Make("post", {}), kPlayerA, 1.0f, 1.0f);
    post.GetController()->RefreshStateProcessingRequired();
    Step(3);
    auto* idle = static_cast<StateIdle*>(post.GetController()->QIState(ESID_Idle));
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(post.GetController()->GetStateProcessor().GetCurrentState(), idle);
    EXPECT_STREQ(idle->GetName(), "StateIdle");
    EXPECT_FALSE(idle->EverAcceptsCommands());
    EXPECT_FALSE(idle->NeedsUpdate());
    // Null stands for entering without a command, which is how the fallback gets in. Real commands
    // are refused one by one below, so an order cannot end up in the idle state.
    EXPECT_TRUE(idle->AcceptsCommand(nullptr));
    for (uint32_t id : {CMD_DefaultAction, CMD_Stop, CMD_Move, CMD_Face, CMD_Evacuate})
    {
        const WorldCommand command(id, WorldCommand::PT_Immediate, kPlayerA);
        EXPECT_FALSE(idle->AcceptsCommand(&command)) << id;
        EXPECT_FALSE(idle->HandleCommand(command, false)) << id;  // the filter flag
    }
    std::string text;
    idle->AppendDebugString(text);
    EXPECT_EQ(text, "tickbegin(" + std::to_string(idle->GetBeginTick()) + ") filter(0)\n");
    // The begin entry without a command restarts it at the current tick.
    post.GetController()->GetStateProcessor().ChangeStateNow(idle, nullptr);
    EXPECT_EQ(idle->GetBeginTick(), static_cast<int32_t>(sim.world.GetTick()));
    // An exit request ends it at the next update.
    idle->RequestExit();
    EXPECT_TRUE(idle->Update());
    // Its token is the core part alone: no section of its own.
    CRCBlock own;
    idle->GetSyncToken(own);
    CRCBlock core;
    // The qualified name calls the base version directly. Equal CRCs then mean that the idle state
    // adds neither values nor a section around them.
    idle->BaseState::GetSyncToken(core);
    EXPECT_EQ(own.GetCRCValue(), core.GetCRCValue());
}

// The path is three sides of a square: 4 along x, 4 along z and 4 back, 12 in all. Ending at (0,
// 4) proves the corners were walked in the order given.
TEST_F(EntityStatesTest, QueuedMovesAreWaypointsAndTheLastArrivalReachesTheTarget)
{
    Entity& entity = NewWalker();
    sim.world.DoCommand(*Order(entity, CMD_Move, To(4.0f, 0.0f)));
    sim.world.DoCommand(*Order(entity, CMD_Move, To(4.0f, 4.0f), true));
    sim.world.DoCommand(*Order(entity, CMD_Move, To(0.0f, 4.0f), true));
    StateMove& move = Move(entity);
    ASSERT_TRUE(move.IsActive());
    // The immediate order makes the first waypoint and the two queued ones are appended to the
    // running move, so they do not wait in the command queue.
    EXPECT_EQ(move.GetWaypoints().size(), 3u);
    EXPECT_EQ(move.GetMoveExitState(), StateMove::MES_Invalid);  // while it runs
    Step(60);
    EXPECT_FALSE(move.IsActive());
    // Two and not three: the count rises when the move goes on from a waypoint to the next, while
    // arriving at the last one ends the move.
    EXPECT_EQ(move.GetWaypointsVisited(), 2);
    EXPECT_EQ(move.GetMoveExitState(), StateMove::MES_ReachedTarget);
    EXPECT_FLOAT_EQ(entity.GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(entity.GetPosition().z, 4.0f);
    EXPECT_EQ(entity.GetController()->GetStateProcessor().GetCurrentState(),
              entity.GetController()->QIState(ESID_Idle));
}

// True from HandleCommand means that the running move has consumed the order. A repeat must be
// consumed, or clicking the same spot again would restart the path; an order that differs in a
// single field must get through.
TEST_F(EntityStatesTest, AnIdenticalMoveIsAbsorbedAndAnyDifferenceIsNot)
{
    Entity& entity = NewWalker();
    const MoveTarget order = To(20.0f, 0.0f, 0.5f);
    sim.world.DoCommand(*Order(entity, CMD_Move, order));
    Step(2);
    StateMove& move = Move(entity);
    EXPECT_TRUE(move.HandleCommand(*Order(entity, CMD_Move, order), false));
    MoveTarget other = order;
    // 1.0 against the 0.5 of the running order, with the same goal. The record is then copied
    // afresh, so that the next check differs in `avoid` alone.
    other.approachDistance = 1.0f;
    EXPECT_FALSE(move.HandleCommand(*Order(entity, CMD_Move, other), false));
    other = order;
    other.avoid = true;
    EXPECT_FALSE(move.HandleCommand(*Order(entity, CMD_Move, other), false));
    // Absorbed through the world: the path is not restarted and the walk goes on.
    const float before = entity.GetPosition().x;
    sim.world.DoCommand(*Order(entity, CMD_Move, order));
    EXPECT_EQ(Move(entity).GetCurrentState(), StateMove::STATE_MOVETO_TARGET);
    Step(1);
    EXPECT_GT(entity.GetPosition().x, before);
    // CMD_Evacuate marks the move stale; it is not consumed.
    EXPECT_FALSE(move.IsStale());
    EXPECT_FALSE(move.HandleCommand(
        WorldCommand(CMD_Evacuate, WorldCommand::PT_Immediate, kPlayerA), false));
    // False was returned above, so the evacuation order is still free for another state to take,
    // yet the move has noted it. The flag is read before and after to show that this command is
    // what set it.
    EXPECT_TRUE(move.IsStale());
}

TEST_F(EntityStatesTest, TheMovingCapabilityDecidesWhichOrdersAreTaken)
{
    Entity& entity = NewWalker();
    auto* moving = static_cast<MovingExt*>(entity.GetController()->QIDisabled(EXTID_Moving));
    ASSERT_NE(moving, nullptr);
    struct Case
    {
        int32_t capability;
        bool move, face, halt;
    };
    // The rows go from free to fixed: an immobile entity may still turn on the spot, one in hold
    // may not even do that, and a halt is taken in all three.
    const Case cases[] = {{MovingExt::CAP_Mobile, true, true, true},
                          {MovingExt::CAP_Immobile, false, true, true},
                          {MovingExt::CAP_InHold, false, false, true}};
    for (const Case& c : cases)
    {
        // Set on the same entity for each row, so the answer has to follow the present capability
        // and not the one the entity was spawned with.
        moving->SetCapability(c.capability);
        EXPECT_EQ(Move(entity).AcceptsCommand(Order(entity, CMD_Move, To(3.0f, 3.0f)).get()),
                  c.move)
            << c.capability;
        EXPECT_EQ(Move(entity).AcceptsCommand(Order(entity, CMD_Face, To(3.0f, 3.0f)).get()),
                  c.face)
            << c.capability;
        const WorldCommand halt(CMD_Halt, WorldCommand::PT_Immediate, kPlayerA);
        EXPECT_EQ(Move(entity).AcceptsCommand(&halt), c.halt) << c.capability;
    }
}

TEST_F(EntityStatesTest, GoalsThatAreNotFinitePointsInsideTheWorldAreRefused)
{
    Entity& entity = NewWalker(2.0f, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One goal far outside, one just half a unit past the edge at -128, and two that are not
    // finite. NaN needs its own care: each comparison with it is false, so a check written as
    // \"below the minimum or above the maximum\" would let it through.
    const MoveTarget goals[] = {To(200.0f, 0.0f), To(0.0f, -128.5f), To(nan, 0.0f),
                                To(0.0f, std::numeric_limits<float>::infinity())};
    for (const MoveTarget& goal : goals)
    {
        sim.world.DoCommand(*Order(entity, CMD_Move, goal));
        EXPECT_FALSE(Move(entity).IsActive());
        // Other code starting the move directly: "cannot path", the entity stays.
        EXPECT_EQ(Move(entity).StartMove(goal), BaseState::NO_TRANSITION);
        // StartMove does not go through the command check, so it has to refuse the goal itself and
        // leave a reason that its caller can read.
        EXPECT_EQ(Move(entity).GetMoveExitState(), StateMove::MES_CantPathToTargetTerrain);
        // A queued one is dropped, never walked.
        sim.world.DoCommand(*Order(entity, CMD_Move, To(3.0f, 2.0f)));
        ASSERT_TRUE(Move(entity).IsActive());
        // True although the goal is bad: the order counts as dealt with, so it does not remain in
        // the queue. The waypoint count staying at 1 shows that it was not added either.
        EXPECT_TRUE(Move(entity).HandleCommand(*Order(entity, CMD_Move, goal, true), true));
        EXPECT_EQ(Move(entity).GetWaypoints().size(), 1u);
        // Lets the good move finish before the next goal is tried. Had one of the bad goals been
        // walked, the final position would not be (3, 2).
        Step(10);
    }
    EXPECT_FLOAT_EQ(entity.GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(entity.GetPosition().z, 2.0f);
}

// Each case sends a walker to the centre of one cell along a row, and what is entered for that
// cell decides the outcome and its reason.
TEST_F(EntityStatesTest, APathFailureEndsTheMoveWithTheReasonAndGameEvent38)
{
    TestBlockMap map;
    // Cells are floor(x + 128), floor(z + 128).
    map.bits[{138, 128}] = 0x20;
    // Either of the bits 0x20 and 0x10 closes a goal cell for the walker. The goal at x 11.5 lies
    // in this cell, as floor(11.5 + 128) is 139.
    map.bits[{139, 128}] = 0x10;
    map.bits[{140, 128}] = 0x08;  // another movement class's bit: passable here
    map.holders[{141, 128}] = PathBlockMap::H_Building;
    map.holders[{142, 128}] = PathBlockMap::H_Entity;
    struct Case
    {
        float x;
        int32_t exitState;
    };
    // Going to 12.5 succeeds although the straight way crosses cells 138 and 139, which are closed
    // as goals. Under these dynamics the goal's own cell decides, not the cells on the way.
    const Case cases[] = {{10.5f, StateMove::MES_CantPathToTargetTerrain},
                          {11.5f, StateMove::MES_CantPathToTargetTerrain},
                          {12.5f, StateMove::MES_ReachedTarget},
                          {13.5f, StateMove::MES_CantPathToTargetBuilding},
                          {14.5f, StateMove::MES_CantPathToTargetEntity}};
    for (const Case& c : cases)
    {
        Entity& entity = NewWalker(9.0f, 0.5f);
        // The count covers the whole world since the test began, so it is taken before each order
        // and compared as a difference: one more after a failure, the same after an arrival.
        const size_t events = sim.events.Count(StateMove::kGameEventCantPath);
        sim.world.DoCommand(*Order(entity, CMD_Move, To(c.x, 0.5f)));
        Step(20);
        EXPECT_EQ(Move(entity).GetMoveExitState(), c.exitState) << c.x;
        const bool failed = c.exitState != StateMove::MES_ReachedTarget;
        EXPECT_EQ(sim.events.Count(StateMove::kGameEventCantPath), events + (failed ? 1u : 0u));
        // A failed move does not take a single step towards its goal: the walker is still at 9,
        // where it was spawned.
        EXPECT_FLOAT_EQ(entity.GetPosition().x, failed ? 9.0f : c.x) << c.x;
    }
}

// With the goal at 10 and an approach distance of 2, the move is over once x has reached 8. The
// entity stops where that tick's step put it and is not pulled back to the exact radius.
TEST_F(EntityStatesTest, TheMoveEndsWithinTheApproachDistance)
{
    Entity& entity = NewWalker();
    sim.world.DoCommand(*Order(entity, CMD_Move, To(10.0f, 0.0f, 2.0f)));
    Step(30);
    EXPECT_EQ(Move(entity).GetMoveExitState(), StateMove::MES_ReachedTarget);
    EXPECT_GE(entity.GetPosition().x, 8.0f);
    EXPECT_LT(entity.GetPosition().x, 8.5f + 0.01f);  // the step that crossed the radius
}

// The limited turn goes towards the target by the part of the angle the entity turns in the
// allowed time, whichever side the target lies on.
TEST_F(EntityStatesTest, ALimitedTurnGoesPartWayTowardsTheTargetOnEitherSide)
{
    // At pi radians per second, 0.25 s allows a turn of pi / 4, or 45 degrees. The target lies 90
    // degrees aside and would need 0.5 s, so half of the turn is made.
    sim.blueprints.SetTuning("pathfinding", "limited_turn_time", 0.25f);
    struct Case
    {
        const char* side;
        float x;
        float expectedX;  // heading after the turn: 45 degrees of the 90 towards the target
    };
    // The sine and cosine of 45 degrees, about 0.7071. A heading turned by that from +Z has this
    // size in both x and z, with the sign of x telling the side.
    const float half = std::sqrt(0.5f);
    const Case cases[] = {{"left (+x)", 5.0f, half}, {"right (-x)", -5.0f, -half}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        Entity& entity = NewWalker();
        // Set explicitly so that a target on the x axis lies exactly 90 degrees aside.
        entity.SetHeading({0.0f, 0.0f, 1.0f});
        Dynamics(entity).SetRotationRate(3.14159265f);  // 90 degrees need 0.5 s
        MoveTarget face = To(c.x, 0.0f);
        face.limitedTurn = true;
        sim.world.DoCommand(*Order(entity, CMD_Face, face));
        Step(10);
        // The limited turn ends the order as well: the state does not stay active for the
        // remaining 45 degrees.
        EXPECT_FALSE(Move(entity).IsActive());
        EXPECT_NEAR(entity.GetHeading().x, c.expectedX, 1e-4f);
        EXPECT_NEAR(entity.GetHeading().z, half, 1e-4f);
        // Without the limit the whole turn is made.
        entity.SetHeading({0.0f, 0.0f, 1.0f});
        // Both orders share one record, and the heading is put back first, so the limit is the one
        // thing that differs between the two turns.
        face.limitedTurn = false;
        sim.world.DoCommand(*Order(entity, CMD_Face, face));
        Step(10);
        EXPECT_NEAR(entity.GetHeading().x, c.x > 0.0f ? 1.0f : -1.0f, 1e-4f);
    }
}

TEST_F(EntityStatesTest, TheOverrideSlotCallsOnlyOnChangeAndMovesInPlaceOfTheDynamics)
{
    Entity& entity = NewWalker();
    StraightLineDynamics& dynamics = Dynamics(entity);
    // The dynamics are handed plain pointers to these locals and do not own them. The slot has to
    // be emptied before the test returns, because the world lives in the fixture and outlasts
    // them.
    CountingOverride first(entity);
    CountingOverride second(entity);
    dynamics.SetDynamicsOverride(&first);
    dynamics.SetDynamicsOverride(&first);  // already installed: nothing
    EXPECT_EQ(first.installed, 1);
    EXPECT_EQ(first.removed, 0);
    sim.world.DoCommand(*Order(entity, CMD_Move, To(5.0f, 0.0f)));
    Step(3);
    // One Advance and one ApplyToEntity per tick, three of each for the three steps.
    EXPECT_EQ(first.updates, 3);
    EXPECT_EQ(first.applied, 3);
    EXPECT_FLOAT_EQ(entity.GetPosition().x, 0.0f);  // the override holds the entity
    // Replacing one override by another tells both sides: the old one hears that it is removed and
    // the new one that it is installed, without a null in between.
    dynamics.SetDynamicsOverride(&second);
    EXPECT_EQ(first.removed, 1);
    EXPECT_EQ(second.installed, 1);
    dynamics.SetDynamicsOverride(nullptr);
    EXPECT_EQ(second.removed, 1);
    EXPECT_EQ(dynamics.GetInstalledOverride(), nullptr);
}

TEST_F(EntityStatesTest, ExitStatesHaveTheirNames)
{
    // The values are written as plain numbers to pin the numbering itself, not just the names. 7
    // and -1 lie on either side of the range and show that an unknown value still gets a printable
    // string.
    const std::pair<int32_t, const char*> names[] = {{0, "MES_ReachedTarget"},
                                                     {1, "MES_ExitRequested"},
                                                     {2, "MES_CantPathToTargetEntity"},
                                                     {3, "MES_CantPathToTargetTerrain"},
                                                     {4, "MES_CantPathToTargetBuilding"},
                                                     {5, "MES_NoTarget"},
                                                     {6, "MES_Invalid"},
                                                     {7, "<unknown>"},
                                                     {-1, "<unknown>"}};
    for (const auto& [value, name] : names)
    {
        EXPECT_STREQ(StateMove::GetMoveExitStateName(value), name);
    }
}

TEST_F(EntityStatesTest, AMoveOrderWithAFieldThatIsNotFiniteIsRefused)
{
    Entity& entity = NewWalker();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Starts with no target set, so that the check after the loop can show that five refused reads
    // left the caller's record alone.
    MoveTarget read = InitMoveTarget(Target());
    for (int field = 0; field < 5; ++field)
    {
        MoveTarget bad = To(3.0f, 4.0f);
        // Points into this pass's own record, so one field is spoiled at a time while the others
        // stay good. Even indexes get NaN and odd ones infinity: field 0 is a NaN approach
        // distance, field 1 an infinite speed multiplier.
        float* values[] = {&bad.approachDistance, &bad.speedMultiplier, &bad.suggestionDuration,
                           &bad.finalDirection.x, &bad.finalDirection.y};
        *values[field] = field % 2 == 0 ? nan : inf;
        const auto order = Order(entity, CMD_Move, bad);
        EXPECT_FALSE(ReadMoveOrder(*order, read)) << field;
        EXPECT_FALSE(Move(entity).AcceptsCommand(order.get())) << field;
    }
    EXPECT_FALSE(read.target.IsSet());  // untouched
    // A single target gives the fresh record of that target.
    auto single = std::make_unique<WorldCommand>(CMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    const MoveTarget fresh = To(3.0f, 4.0f);
    // A command may also carry a bare target without a move record. Reading it must work as if the
    // sender had packed a fresh record.
    ASSERT_TRUE(SingleTargetData(fresh.target).Write(*single));
    ASSERT_TRUE(ReadMoveOrder(*single, read));
    EXPECT_TRUE(read.target == fresh.target);
    // The defaults that a fresh record brings along. The same 5.0, 3 and 6 turn up in the sync
    // token of an ordinary move in the next test.
    EXPECT_FLOAT_EQ(read.suggestionDuration, 5.0f);
    EXPECT_EQ(read.moveType, -1);
    EXPECT_EQ(read.posture, 3);
    EXPECT_EQ(read.pace, 6);
}

// The move writes its own values first and the core part last, inside its section.
TEST_F(EntityStatesTest, TheMoveTokenHasItsValuesBeforeTheCorePart)
{
    Entity& entity = NewWalker();
    sim.world.DoCommand(*Order(entity, CMD_Move, To(6.0f, 0.0f)));
    sim.world.DoCommand(*Order(entity, CMD_Move, To(6.0f, 6.0f), true));
    const StateMove& move = Move(entity);
    // Looks labels up in the dictionary that the CRC entries use. The labels must match to the
    // letter, including the colon and space of \"Waypoint: \" and the odd spelling of \"IssHalt\".
    auto key = [](const char* label) { return keyedCRCEntry::s_dictionary.GetKey(label); };
    auto target = [&key](CRCBlock& block, const char* label, const Target& value)
    {
        PushCRCSection(block, key(label));
        value.GetSyncToken(block);
        PopCRCSection(block);
    };
    auto vector3 = [&key](CRCBlock& block, const char* label, const Math::Vector3f& v)
    {
        AddCRCValue(block, key(label), v.x);
        AddCRCValue(block, key(label), v.y);
        AddCRCValue(block, key(label), v.z);
    };
    auto vector2 = [&key](CRCBlock& block, const char* label, float x, float y)
    {
        AddCRCValue(block, key(label), x);
        AddCRCValue(block, key(label), y);
    };
    // Written out by hand in the expected order, because a CRC depends on the order of its input:
    // moving a value, a section or the core part would change the result even with equal contents.
    CRCBlock expected;
    PushCRCSection(expected, key("StateMove"));
    target(expected, "OriginalTarget", move.GetOriginalTarget());
    target(expected, "Target", move.GetTarget());
    target(expected, "JumpTarget", Target());
    vector3(expected, "origTargetPos", {6.0f, 0.0f, 0.0f});
    AddCRCValue(expected, key("AP"), 0.0f);
    AddCRCValue(expected, key("CheckFOW"), false);
    // Both the running goal and the queued one count, so 2 here, and a block of three floats
    // follows for each of them. No step has been made yet, which is why the visited count is 0.
    AddCRCValue(expected, key("NrWaypoints"), int32_t{2});
    AddCRCValue(expected, key("WaypointsVisited"), int32_t{0});
    vector3(expected, "Waypoint: ", {6.0f, 0.0f, 0.0f});
    vector3(expected, "Waypoint: ", {6.0f, 0.0f, 6.0f});
    // The stored value and the one reported differ while the move runs: the token carries
    // MES_NoTarget, while GetMoveExitState answers MES_Invalid until the move is over.
    AddCRCValue(expected, key("ExitState"), int32_t{StateMove::MES_NoTarget});
    AddCRCValue(expected, key("Fidgeting"), false);
    AddCRCValue(expected, key("FidgetRight"), true);
    vector2(expected, "FidgetDest", 0.0f, 0.0f);
    AddCRCValue(expected, key("IssHalt"), false);
    AddCRCValue(expected, key("Dest Post"), int32_t{3});
    AddCRCValue(expected, key("Des Pace"), int32_t{6});
    AddCRCValue(expected, key("Sugg Dur"), 5.0f);
    AddCRCValue(expected, key("Speed Mult"), 1.0f);
    AddCRCValue(expected, key("Highway Size"), int32_t{0});
    vector2(expected, "OptFinDir", 0.0f, 0.0f);
    // Called with the section still open, so the core part lands inside \"StateMove\" as its last
    // entry. After the pop it would be a sibling of the section and the CRC would differ.
    move.BaseState::GetSyncToken(expected);
    PopCRCSection(expected);
    CRCBlock actual;
    move.GetSyncToken(actual);
    EXPECT_EQ(actual.GetCRCValue(), expected.GetCRCValue());
}
}  // namespace

namespace
{
std::unique_ptr<WorldCommand> EvacuateOrder(const Entity& entity, uint32_t priority, float x,
                                            float z)
{
    auto command =
        std::make_unique<WorldCommand>(CMD_Evacuate, WorldCommand::PT_Immediate, kPlayerA);
    command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    Target target;
    target.SetPosition({x, 0.0f, z});
    // The priority travels as the command's flag beside the target. An evacuation order without
    // that pair is refused, so this packing is part of what makes the order valid.
    EXPECT_TRUE(PackCommandFlagTarget(*command, priority, target));
    return command;
}

// The counterpart of the fixture's Move: an unchecked cast of whatever the controller keeps under
// this id, so the entity must have an evacuation state.
StateEvacuate& Evacuate(Entity& entity)
{
    return *static_cast<StateEvacuate*>(entity.GetController()->QIState(ESID_Evacuate));
}

// One order is accepted first; each later one breaks a single condition: a target without the
// flag, a flag with an entity as target, and a good order to an entity that may not move.
TEST_F(EntityStatesTest, EvacuationTakesFlaggedPositionsOfMobileEntitiesOnly)
{
    Entity& entity = NewWalker();
    EXPECT_TRUE(Evacuate(entity).AcceptsCommand(EvacuateOrder(entity, 2, 3.0f, 0.0f).get()));
    auto single =
        std::make_unique<WorldCommand>(CMD_Evacuate, WorldCommand::PT_Immediate, kPlayerA);
    Target position;
    position.SetPosition({3.0f, 0.0f, 0.0f});
    ASSERT_TRUE(SingleTargetData(position).Write(*single));
    EXPECT_FALSE(Evacuate(entity).AcceptsCommand(single.get()));
    auto atEntity =
        std::make_unique<WorldCommand>(CMD_Evacuate, WorldCommand::PT_Immediate, kPlayerA);
    Target other;
    other.SetEntity(entity);
    ASSERT_TRUE(PackCommandFlagTarget(*atEntity, 1, other));
    EXPECT_FALSE(Evacuate(entity).AcceptsCommand(atEntity.get()));
    // Comes last because it changes the entity for good. The order checked after it is the same as
    // the one accepted at the start, so the capability alone explains the refusal.
    static_cast<MovingExt*>(entity.GetController()->QIDisabled(EXTID_Moving))
        ->SetCapability(MovingExt::CAP_Immobile);
    EXPECT_FALSE(Evacuate(entity).AcceptsCommand(EvacuateOrder(entity, 2, 3.0f, 0.0f).get()));
}

TEST_F(EntityStatesTest, ARequestIntoTheSameCellChangesNothingAndOneCellOverMovesAgain)
{
    // A long delay keeps the evacuation alive after its walk is over. New targets can then be
    // given to it while it waits, which is the situation under test.
    sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_evacuate", 20.0f);
    Entity& entity = NewWalker();
    sim.world.DoCommand(*EvacuateOrder(entity, 3, 2.2f, 0.5f));
    StateEvacuate& evacuate = Evacuate(entity);
    ASSERT_TRUE(evacuate.IsActive());
    EXPECT_EQ(evacuate.GetPriority(), 3);
    Step(10);
    ASSERT_EQ(evacuate.GetCurrentState(), StateEvacuate::STATE_DONE_EVACUATING);
    // floor(2.2 + 128) and floor(2.9 + 128) are both 130, and z stays in cell 128. Such a request
    // is dropped whole: the old target at 2.2 is kept and not nudged to 2.9.
    evacuate.SetEvacuationTarget({2.9f, 0.0f, 0.1f});  // the same cell
    EXPECT_FALSE(evacuate.HasNewTarget());
    EXPECT_FLOAT_EQ(evacuate.GetTarget().GetPosition().x, 2.2f);
    // 3.2 falls into cell 131, so now the target counts as new. The waiting state picks it up at
    // the next update and goes back to evacuating.
    evacuate.SetEvacuationTarget({3.2f, 0.0f, 0.5f});  // one cell over
    EXPECT_TRUE(evacuate.HasNewTarget());
    Step(1);
    EXPECT_EQ(evacuate.GetCurrentState(), StateEvacuate::STATE_EVACUATING);
    Step(5);
    EXPECT_FLOAT_EQ(entity.GetPosition().x, 3.2f);
}

TEST_F(EntityStatesTest, TheEvacuationEndsAsTheMoveEndsOrAfterTheTunedDelay)
{
    struct Case
    {
        float delay;
        bool waits;  // goes through STATE_DONE_EVACUATING
    };
    const Case cases[] = {{0.0f, false}, {5.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_evacuate", c.delay);
        Entity& entity = NewWalker(0.0f, 10.0f);
        sim.world.DoCommand(*EvacuateOrder(entity, 1, 1.0f, 10.0f));
        StateEvacuate& evacuate = Evacuate(entity);
        // Both loops in this test are capped at 20 steps, so a state that does not end makes the
        // checks fail and does not hang the run.
        int steps = 0;
        while (evacuate.GetCurrentState() == StateEvacuate::STATE_EVACUATING && steps < 20)
        {
            Step(1);
            ++steps;
        }
        EXPECT_FLOAT_EQ(entity.GetPosition().x, 1.0f);
        if (!c.waits)
        {
            // Without a delay the waiting state is skipped: the update that sees the walk finished
            // also ends the evacuation.
            EXPECT_FALSE(evacuate.IsActive());  // ended the moment the move finished
            continue;
        }
        ASSERT_EQ(evacuate.GetCurrentState(), StateEvacuate::STATE_DONE_EVACUATING);
        // GetTick is already one past the tick in which the walk ended, hence the -1; the delay of
        // 5.0 then adds five ticks. If the walk ended in tick 7, GetTick says 8 and the done tick
        // is 12.
        EXPECT_EQ(evacuate.GetDoneTick(), static_cast<int32_t>(sim.world.GetTick()) - 1 + 5);
        int waited = 0;
        while (evacuate.IsActive() && waited < 20)
        {
            Step(1);
            ++waited;
        }
        // Counting on from that example, the five steps run ticks 8 to 12, and the fifth is the
        // done tick.
        EXPECT_EQ(waited, 5);
    }
}

TEST_F(EntityStatesTest, LeavingTheEvacuationEndsAFidgetAndWithoutADelayTheDecisionDelay)
{
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"moving_ext", "posture_ext"});
    sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 5.0f);
    for (const float delay : {0.0f, 5.0f})
    {
        SCOPED_TRACE(delay);
        sim.blueprints.SetTuning("pathfinding", "time_to_delay_after_evacuate", delay);
        Entity& entity = *sim.Spawn(soldier, kPlayerA, 0.0f, 10.0f);
        auto& posture = *static_cast<PostureExt*>(entity.GetController()->QI(EXTID_Posture));
        sim.world.DoCommand(*EvacuateOrder(entity, 1, 1.0f, 10.0f));
        StateEvacuate& evacuate = Evacuate(entity);
        // A single step keeps the entity in the middle of its evacuation, so the exit below is an
        // early one and not the normal end.
        Step(1);
        ASSERT_TRUE(evacuate.IsActive());
        // Called away while it fidgets with a decision pending.
        posture.OnFidgetStart(false);
        posture.RaiseDecisionDelay(500);
        ASSERT_TRUE(posture.IsFidgeting());
        // The request is merely noted here; the state is left at the next update, which is why a
        // step has to follow before the posture is looked at.
        evacuate.RequestExit();
        Step(1);
        ASSERT_FALSE(evacuate.IsActive());
        EXPECT_FALSE(posture.IsFidgeting());
        // Compares two truths. With no tuned delay the pending decision delay must be back to 0;
        // with a delay of 5 it must still be there. The fidget ends in both cases.
        EXPECT_EQ(posture.GetDecisionDelay() == 0, delay <= 0.0f);
    }
}
}  // namespace

namespace
{
// A move to an entity that its owner's player can no longer see stops and waits for the
// dynamics to stand, then walks on to where the entity was last seen.
TEST_F(EntityStatesTest, AMoveToAnEntityThatTurnsInvisibleWaitsThenGoesToItsLastPlace)
{
    // This local hides the fixture's blueprint of the same name. NewWalker still uses the
    // blueprint, so the quarry is made from it as well.
    Entity& walker = NewWalker(0.0f, 0.0f);
    Entity& quarry = NewWalker(0.0f, 10.0f);
    Target target;
    target.SetEntity(quarry);
    sim.world.DoCommand(*Order(walker, CMD_Move, InitMoveTarget(target)));
    StateMove& move = Move(walker);
    Step(2);
    ASSERT_EQ(move.GetCurrentState(), StateMove::STATE_MOVETO_TARGET);
    // From here on the quarry counts as unseen, though it has not moved yet. The place to remember
    // is therefore (0, 10).
    sim.world.hidden.insert(quarry.GetID());
    Step(1);
    EXPECT_EQ(move.GetCurrentState(), StateMove::STATE_WAIT_TO_MOVE);
    // The jump to z 30 comes after the sight was lost. If the move still followed the entity, the
    // walker would head for 30 and not stop at 10.
    quarry.SetPosition({0.0f, 0.0f, 30.0f});  // moves away unseen
    Step(1);
    EXPECT_EQ(move.GetCurrentState(), StateMove::STATE_MOVETO_TARGET);
    Step(30);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(move.GetMoveExitState(), StateMove::MES_ReachedTarget);
    EXPECT_FLOAT_EQ(walker.GetPosition().z, 10.0f);
    // The jump branch stays dormant without jump data, though the walker can jump.
    EXPECT_NE(walker.GetController()->QIState(ESID_Jump), nullptr);
    EXPECT_FALSE(walker.GetController()->QIState(ESID_Jump)->IsActive());
}
}  // namespace

namespace
{
// Kept as the move's rule: an entity in no squad whose set-up weapon is deployed ends its own
// move at the next update with "no target" (it cannot fire without set-up).
TEST_F(EntityStatesTest, ADeployedSetUpWeaponEndsTheMoveWithNoTarget)
{
    const PropertyBagGroup* gun = sim.blueprints.Make("gun", {"moving_ext", "combat_ext"});
    sim.blueprints.SetValue(gun, "moving_ext", "speed_max", 5.0f);
    Entity& entity = *sim.Spawn(gun, kPlayerA, 0.0f, 0.0f);
    simtest::FakeWeapon& weapon =
        simtest::Install<simtest::FakeCombatWeapons>(*entity.GetController()).weapon;
    // A setup time above zero is what makes this a set-up weapon. It starts torn down so that the
    // move can begin at all, and the later switch to idle plays the part of deploying it.
    weapon.setup = 20;
    weapon.state = WeaponRecord::WS_TornDown;
    sim.world.DoCommand(*Order(entity, CMD_Move, To(0.0f, 20.0f)));
    Step(2);
    ASSERT_TRUE(Move(entity).IsActive());
    weapon.state = WeaponRecord::WS_Idle;  // deployed
    Step(1);
    EXPECT_FALSE(Move(entity).IsActive());
    EXPECT_EQ(Move(entity).GetMoveExitState(), StateMove::MES_NoTarget);
    // Remembers where the entity was when the move ended, so that three more ticks can show that
    // it does not drift on.
    const float stopped = entity.GetPosition().z;
    Step(3);
    EXPECT_FLOAT_EQ(entity.GetPosition().z, stopped);
}
}  // namespace

namespace
{
// A walking gun team: one hardpoint with a tripod weapon that takes 10 ticks to set up and 5
// to come down.
struct GunTeam
{
    // The weapon comes first, since the unit's blueprint names it on its one hardpoint. The times
    // are set through the callback while the weapon bag is being made, and the unit gets
    // moving_ext so that it has move and evacuation states.
    explicit GunTeam(simtest::SimWorld& sim)
    {
        tripod = weapons.Make("weapons\\tripod", 20.0f, 5, 30.0f,
                              [](WeaponBag& bag)
                              {
                                  bag.setupTime = 10;
                                  bag.teardownTime = 5;
                              });
        blueprint = simtest::MakeCombatUnit(sim.blueprints, "gun_team", 100.0f,
                                            {{simtest::TestWeaponBlueprints::Entry(tripod)}},
                                            nullptr, {"moving_ext"});
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 5.0f);
    }
    static ShootingWeapon& Tripod(const Entity& entity)
    {
        // The reference cast throws if the hardpoint holds another kind of weapon. The combat
        // extension, hardpoint 0 and its weapon are taken for granted, so the entity must be built
        // from this struct's blueprint.
        return dynamic_cast<ShootingWeapon&>(
            *CombatExt::Of(entity)->FindHardpoint(0)->GetCurrentWeapon());
    }

    simtest::TestWeaponBlueprints weapons;
    const PropertyBagGroup* tripod = nullptr;
    const PropertyBagGroup* blueprint = nullptr;
};

// The evacuee asks its deployed tripod to come down at every update and stays put until it is
// down; then it walks.
TEST_F(EntityStatesTest, AnEvacueeAsksItsDeployedSetUpWeaponDownAndWaitsForIt)
{
    GunTeam team(sim);
    Entity& entity = *sim.Spawn(team.blueprint, kPlayerA, 0.0f, 0.0f);
    ShootingWeapon& tripod = GunTeam::Tripod(entity);
    // Puts the tripod in its deployed state directly, without spending the 10 ticks of a normal
    // setup.
    tripod.ForceSetUp();
    sim.world.DoCommand(*EvacuateOrder(entity, 1, 0.0f, 10.0f));
    Step(2);
    EXPECT_EQ(Evacuate(entity).GetCurrentState(), StateEvacuate::STATE_EVACUATING);
    EXPECT_EQ(tripod.GetWeaponState(), WeaponRecord::WS_TearDown);
    // Works against the evacuation on purpose. The teardown request is back after one more step,
    // which shows that the state asks again and does not rely on its first request.
    tripod.RequestSetup();  // asked up again: the next update asks it down once more
    Step(1);
    EXPECT_EQ(tripod.GetTeardownRequest(), 1);
    EXPECT_FLOAT_EQ(entity.GetPosition().z, 0.0f);

    // Teardown takes 5 ticks, so 10 leave room, and the cap ends the loop if the weapon stays up.
    // The position is checked before each step: as long as the weapon is not down, the entity may
    // not have moved.
    for (int tick = 0; tick < 10 && tripod.GetWeaponState() != WeaponRecord::WS_TornDown; ++tick)
    {
        EXPECT_FLOAT_EQ(entity.GetPosition().z, 0.0f) << "still coming down";
        Step(1);
    }
    ASSERT_EQ(tripod.GetWeaponState(), WeaponRecord::WS_TornDown);
    Step(3);
    EXPECT_GT(entity.GetPosition().z, 0.0f);
}

// A squad member whose tripod is deployed goes on walking while its weapon could fire at the
// goal from where it stands, and ends the move with "no target" once the goal is out of its
// reach (the tripod reaches 30).
TEST_F(EntityStatesTest, ADeployedSquadMemberWalksOnOnlyWhileItsWeaponReachesTheGoal)
{
    GunTeam team(sim);
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("gun_squad");
    // One goal on either side of the tripod's reach of 30. The squad member starts at the origin,
    // so the goal's z is also its distance.
    for (const float goal : {20.0f, 40.0f})
    {
        SCOPED_TRACE(goal);
        Squad* squad = sim.SpawnSquad(squadBlueprint, team.blueprint, kPlayerA, 1, 0.0f, 0.0f);
        Entity& member = *sim.world.GetEntityFromID(squad->GetMemberIDs().front());
        // Deployed before the order is given, so the move meets a weapon that is already up. For
        // an entity without a squad that alone would end the move, whatever the distance.
        GunTeam::Tripod(member).ForceSetUp();
        sim.world.DoCommand(*Order(member, CMD_Move, To(0.0f, goal)));
        Step(3);
        // Three ticks do not bring the member near 20, so a move that is still active was allowed
        // to go on and has not simply arrived.
        const bool inReach = goal < 30.0f;
        EXPECT_EQ(Move(member).IsActive(), inReach);
        if (!inReach)
        {
            EXPECT_EQ(Move(member).GetMoveExitState(), StateMove::MES_NoTarget);
        }
    }
}
}  // namespace

namespace
{
// A unit whose moving bag lets it jump leaps the row of jumpable cells across its way, lands
// past it and walks on to its goal; without jumping it walks through them (the stand-in's
// land). The jump's landing is the last free cell within the post-obstacle distance.
TEST_F(EntityStatesTest, AJumperLeapsAnObstacleOnItsWayAndWalksOn)
{
    TestBlockMap map;
    for (int32_t x = 126; x <= 130; ++x)
    {
        // Cells 126 to 130 cover x from -2 to 3, across the walker's way along x 0. 32 is the same
        // bit as the 0x20 that closes a goal cell in the path failure test; here it lies on the
        // way and not at the goal.
        map.bits[{x, 133}] = 32;  // z from 5 to 6, may be jumped
    }
    for (const bool jumping : {true, false})
    {
        SCOPED_TRACE(jumping);
        const PropertyBagGroup* jumper = sim.blueprints.Make("jumper", {"moving_ext"});
        sim.blueprints.SetValue(jumper, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(jumper, "moving_ext", "rotation_rate", 3.0f);
        // The flag is set on a MovingExtInfo that is then handed to the group, which takes
        // ownership. This has to happen before the spawn, so that the entity is made from a
        // blueprint that already has it.
        auto info = std::make_unique<MovingExtInfo>();
        info->jumpingEnabled = jumping;
        // Make hands out groups as const, so the cast is needed to add a bag.
        const_cast<PropertyBagGroup&>(*jumper).AddBag(MovingExtInfo::kKey, std::move(info));
        Entity& entity = *sim.Spawn(jumper, kPlayerA, 0.0f, 0.0f);
        sim.world.DoCommand(*Order(entity, CMD_Move, To(0.0f, 20.0f)));
        Step(2);
        StateMove& move = Move(entity);
        const auto* jump = static_cast<StateJump*>(entity.GetController()->QIState(ESID_Jump));
        ASSERT_NE(jump, nullptr);
        // The state exists in both passes; what the blueprint's flag decides is whether it gets
        // used.
        EXPECT_EQ(jump->IsActive(), jumping);
        if (jumping)
        {
            EXPECT_EQ(move.GetCurrentState(), StateMove::STATE_JUMP);
            // Past the row by at most the post-obstacle distance (5 x 0.5).
            EXPECT_GT(jump->GetTargetPosition().z, 6.0f);
            // The row ends at z 6 and the post-obstacle distance is 5 x 0.5 = 2.5, so the landing
            // can be at 8.5 at most; 0.1 is left as slack.
            EXPECT_LT(jump->GetTargetPosition().z, 8.6f);
        }
        // Long enough for both ways, walking through or leaping and walking on. The move has to
        // survive its jump and report a normal arrival.
        Step(200);
        EXPECT_FALSE(move.IsActive());
        EXPECT_EQ(move.GetMoveExitState(), StateMove::MES_ReachedTarget);
        EXPECT_NEAR(entity.GetPosition().z, 20.0f, 0.5f);
    }
}
}  // namespace

namespace
{
// A move queued behind a facing order or a halt is not taken as a waypoint of that order (it
// would never be walked): it waits in the queue and is walked once the turn or the halt ends.
TEST_F(EntityStatesTest, AMoveQueuedBehindAFacingOrderOrAHaltIsWalkedAfterIt)
{
    struct Case
    {
        const char* name;
        uint32_t first;
        int32_t internalState;
    };
    const Case cases[] = {{"face", CMD_Face, StateMove::STATE_FACE_TARGET},
                          {"halt", CMD_Halt, StateMove::STATE_HALT}};
    float x = -40.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases use separate lanes, at x -20 and 0, so the first walker is not in the way of
        // the second.
        x += 20.0f;
        Entity& entity = NewWalker(x, 0.0f);
        entity.SetHeading({0.0f, 0.0f, 1.0f});
        if (c.first == CMD_Face)
        {
            // The entity faces +Z and the target lies towards -Z. At 3 radians per second half a
            // turn takes about 1.05 s, so the facing order is still busy when the move is queued.
            sim.world.DoCommand(*Order(entity, CMD_Face, To(x, -10.0f)));  // half a turn
        }
        else
        {
            // A halt needs something to stop, so the entity is first set walking for two ticks.
            // Its old waypoint may remain in the list, which is why the count is compared with an
            // earlier reading and not with zero.
            sim.world.DoCommand(*Order(entity, CMD_Move, To(x + 10.0f, 0.0f)));
            Step(2);
            WorldCommand halt(CMD_Halt, WorldCommand::PT_Immediate, kPlayerA);
            halt.AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
            sim.world.DoCommand(halt);
        }
        StateMove& move = Move(entity);
        ASSERT_TRUE(move.IsActive());
        ASSERT_EQ(move.GetCurrentState(), c.internalState);
        const size_t waypoints = move.GetWaypoints().size();
        const auto queued = Order(entity, CMD_Move, To(x + 3.0f, 5.0f), true);
        // Asked directly first: false leaves the order to the caller. Had it been taken, it would
        // count as consumed and would be lost when the turn or the halt ends.
        EXPECT_FALSE(move.HandleCommand(*queued, true)) << "not taken by the running order";
        sim.world.DoCommand(*queued);
        // After the world has handled the same order, state and waypoints are as before, so it
        // went into the queue and did not interrupt the running order.
        EXPECT_EQ(move.GetCurrentState(), c.internalState);
        EXPECT_EQ(move.GetWaypoints().size(), waypoints);
        Step(60);
        EXPECT_FALSE(move.IsActive());
        EXPECT_EQ(move.GetMoveExitState(), StateMove::MES_ReachedTarget);
        // The position shows that the queued goal was walked. The exit state alone could not tell
        // this arrival from the end of the earlier order.
        EXPECT_FLOAT_EQ(entity.GetPosition().x, x + 3.0f);
        EXPECT_FLOAT_EQ(entity.GetPosition().z, 5.0f);
    }
}
}  // namespace

namespace
{
// A fidget order: taken when a spot beside the soldier is free, which becomes the target and
// the only waypoint of a fidget walk; "FidgetRight" then names the other side than the one
// taken. With both sides walled off the order is refused and started directly it does not run.
TEST_F(EntityStatesTest, AFidgetWalksToTheFreeSpotBesideTheSoldierOrIsRefused)
{
    // The soldiers may fidget and the posts may not, as can_fidget is set on one blueprint only.
    // The posts serve as walls by standing on the spots a soldier would step to.
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"posture_ext", "moving_ext"});
    sim.blueprints.SetValue(soldier, "posture_ext", "can_fidget", 1.0f);
    sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 4.0f);
    sim.blueprints.SetTuning("sim_animator_info", "fidget_distance_stand", 2.0f);
    const PropertyBagGroup* post = sim.blueprints.Make("stiff", {"posture_ext", "moving_ext"});
    sim.blueprints.SetValue(post, "moving_ext", "speed_max", 4.0f);
    const PropertyBagGroup* line = sim.SquadBlueprint("line");
    sim.world.UnLockRandom();
    struct Case
    {
        const char* name;
        bool wallLeft, wallRight;
    };
    const Case cases[] = {{"both free", false, false},
                          {"left walled", true, false},
                          {"right walled", false, true},
                          {"both walled", true, true}};
    // The half keeps all four soldiers, at x -40.5, -20.5, -0.5 and 19.5, on cell centres. The
    // spot 2 aside is then a centre as well, so the spot and the goal walked are equal here; the
    // soldier after the loop shows them apart.
    float x = -60.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        x += 20.0f;
        // Facing +Z, the right-hand spot lies 2 along +X.
        for (int z = -3; z <= 3; ++z)
        {
            if (c.wallLeft)
            {
                // Seven posts from z -2.5 to 3.5 form the wall, so the spots just before and
                // behind the sideways one are taken too.
                sim.Spawn(post, kPlayerA, x - 2.0f, static_cast<float>(z) + 0.5f);
            }
            if (c.wallRight)
            {
                sim.Spawn(post, kPlayerA, x + 2.0f, static_cast<float>(z) + 0.5f);
            }
        }
        Squad* squad = sim.SpawnSquad(line, soldier, kPlayerA, 1, x, 0.5f);
        Entity& entity = *sim.world.GetEntityFromID(squad->GetMemberIDs().front());
        entity.SetHeading({0.0f, 0.0f, 1.0f});
        WorldCommand fidget(CMD_Fidget, WorldCommand::PT_Immediate, kPlayerA);
        fidget.AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
        StateMove& move = Move(entity);
        if (c.wallLeft && c.wallRight)
        {
            // Three ways in are tried: asking, ordering through the world, and starting the state
            // directly. The last one skips the check, so Begin itself must give up without leaving
            // a fidget flag or a waypoint behind.
            EXPECT_FALSE(move.AcceptsCommand(&fidget));
            sim.world.DoCommand(fidget);
            EXPECT_FALSE(move.IsActive());
            EXPECT_EQ(move.Begin(&fidget), BaseState::NO_TRANSITION);
            EXPECT_FALSE(move.IsFidgeting());
            EXPECT_TRUE(move.GetWaypoints().empty());
            EXPECT_FLOAT_EQ(entity.GetPosition().x, x);
            continue;
        }
        EXPECT_TRUE(move.AcceptsCommand(&fidget));
        sim.world.DoCommand(fidget);
        ASSERT_TRUE(move.IsActive());
        EXPECT_EQ(move.GetCurrentState(), StateMove::STATE_MOVETO_TARGET);
        EXPECT_TRUE(move.IsFidgeting());
        const Math::Vector2f dest = move.GetFidgetDest();
        // With both sides free either one is right, so the side is read from the destination and
        // not expected. With one wall, the check below demands the other side.
        const bool right = dest.x > x;
        EXPECT_FLOAT_EQ(dest.x, right ? x + 2.0f : x - 2.0f);
        EXPECT_FLOAT_EQ(dest.y, 0.5f);
        if (c.wallLeft || c.wallRight)
        {
            // With the left walled `right` must be true and with the right walled it must be
            // false; in both cases that equals wallLeft.
            EXPECT_EQ(right, c.wallLeft);
        }
        EXPECT_EQ(move.IsFidgetRight(), !right);
        ASSERT_EQ(move.GetWaypoints().size(), 1u);
        EXPECT_FLOAT_EQ(move.GetWaypoints().front().x, dest.x);
        // The destination is a 2D vector on the ground, so its y holds the world's z.
        EXPECT_FLOAT_EQ(move.GetWaypoints().front().z, dest.y);
        EXPECT_FLOAT_EQ(move.GetTarget().GetPosition().x, dest.x);
        EXPECT_FLOAT_EQ(move.GetTarget().GetPosition().z, dest.y);
        Step(20);
        EXPECT_FALSE(move.IsActive());
        EXPECT_EQ(move.GetMoveExitState(), StateMove::MES_ReachedTarget);
        EXPECT_FLOAT_EQ(entity.GetPosition().x, dest.x);
        EXPECT_FLOAT_EQ(entity.GetPosition().z, dest.y);
    }
    // A soldier off his cell's centre: the spot found is 2 aside of him, the goal walked is the
    // centre of the pathfinding cell that spot lies in.
    Squad* squad = sim.SpawnSquad(line, soldier, kPlayerA, 1, 40.2f, 0.8f);
    Entity& entity = *sim.world.GetEntityFromID(squad->GetMemberIDs().front());
    entity.SetHeading({0.0f, 0.0f, 1.0f});
    WorldCommand fidget(CMD_Fidget, WorldCommand::PT_Immediate, kPlayerA);
    fidget.AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    StateMove& move = Move(entity);
    sim.world.DoCommand(fidget);
    ASSERT_TRUE(move.IsActive());
    // The destination keeps the raw spot, exactly 2 aside and at the soldier's own z of 0.8. Only
    // the waypoint is moved to a cell centre.
    const Math::Vector2f dest = move.GetFidgetDest();
    EXPECT_NEAR(std::abs(dest.x - 40.2f), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(dest.y, 0.8f);
    ASSERT_EQ(move.GetWaypoints().size(), 1u);
    // 40.2 + 2 is 42.2, in the cell from 42 to 43 with its centre at 42.5; 40.2 - 2 is 38.2, with
    // the centre at 38.5. In the same way z goes from 0.8 to 0.5. Either side is accepted here
    // too.
    EXPECT_FLOAT_EQ(move.GetWaypoints().front().x, dest.x > 40.2f ? 42.5f : 38.5f);
    EXPECT_FLOAT_EQ(move.GetWaypoints().front().z, 0.5f);
}
}  // namespace
