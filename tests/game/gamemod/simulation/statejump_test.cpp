/*
 * Runs jump orders through a small simulated world and checks what the jump state does with them,
 * from the order to the landing. A blueprint that can move is spawned, a jump command is issued
 * either by the state's own helper or as a hand-packed world command, and the world is ticked
 * until the jump state is no longer active. Results are read from the entity's position, the
 * state's internal phase, the requests queued for the animator and counters behind action lists.
 * The animator queue is a process-wide singleton, so tests that read it clear it first and the
 * fixture empties it at the end.
 */
#include "game/gamemod/simulation/states/statejump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "countingaction.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/jumpextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Spawns one mover at the origin and prepares a jump description that the tests copy or adjust
// before issuing it. The tests' arithmetic rests on these values: forward speed 2, height 5,
// anticipation 2 and breakdown 3.
struct JumpTest : ::testing::Test
{
    JumpTest()
    {
        // The area has to hold the landing points used below, while the point at 900, 900 must
        // fall outside it for the test without a landing point.
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        jumper = sim.blueprints.Make("jumper", {"moving_ext"});
        sim.blueprints.SetValue(jumper, "moving_ext", "speed_max", 4.0f);
        entity = sim.Spawn(jumper, simtest::kPlayerA, 0.0f, 0.0f);
        info.maxForwardSpeed = 2.0f;
        info.jumpHeight = 5.0f;
        info.anticipationTime = 2;
        info.breakdownTime = 3;
    }
    // The dispatch outlives the fixture, so requests left in it would show up in the next test
    // that flushes it.
    ~JumpTest() override { AnimatorDispatch::Instance().Clear(); }
    // The state object can be fetched whether or not a jump is running, which is why CanJumpTo can
    // be asked before any order. The result is dereferenced unchecked, so this is for the
    // fixture's mover; a blueprint without moving_ext gives null, as the rock in the first test
    // shows.
    StateJump& Jump() const
    {
        return *static_cast<StateJump*>(entity->GetController()->QIState(ESID_Jump));
    }
    bool Jumping() const { return entity->GetController()->IsStateActive(ESID_Jump) != nullptr; }
    // Steps until the jump ends (at most `limit` ticks); the ticks it took.
    int RunJump(int limit = 60)
    {
        // Zero comes back when no jump is active at the call, and the limit when the jump is still
        // going. A caller that needs to know it really ended has to check Jumping() afterwards.
        int ticks = 0;
        while (Jumping() && ticks < limit)
        {
            sim.world.Simulate();
            ++ticks;
        }
        return ticks;
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* jumper = nullptr;
    Entity* entity = nullptr;
    JumpInfo info;
};

// A jump of zero length is refused by both the query and the order, yet one of 0.01 is accepted,
// so the refusal covers no more than a tiny distance around the entity.
TEST_F(JumpTest, AJumpToOnesOwnPositionIsRefused)
{
    EXPECT_FALSE(Jump().CanJumpTo(entity->GetPosition2D()));
    EXPECT_FALSE(StateJump::IssueJumpCommand(*entity, info, entity->GetPosition()));
    EXPECT_TRUE(Jump().CanJumpTo({0.01f, 0.0f}));
    Entity* rock = sim.Spawn(sim.blueprints.Make("rock", {}), simtest::kPlayerA, 5.0f, 5.0f);
    EXPECT_EQ(rock->GetController()->QIState(ESID_Jump), nullptr) << "only movers jump";
}

// Follows an ordinary jump of 10 along x through all its phases, sampling the height after each
// tick to prove that it left the ground.
TEST_F(JumpTest, AJumpFliesToTheLandingPointAndWaitsTheBreakdown)
{
    ASSERT_TRUE(StateJump::IssueJumpCommand(*entity, info, {10.0f, 0.0f, 0.0f}));
    sim.world.Simulate();
    ASSERT_TRUE(Jumping());
    EXPECT_FLOAT_EQ(Jump().GetTargetPosition().x, 10.0f);
    float highest = 0.0f;
    int ticks = 0;
    // The cap of 60 turns a jump that never ends into a failed expectation instead of a hanging
    // test.
    while (Jumping() && ticks < 60)
    {
        sim.world.Simulate();
        highest = std::max(highest, entity->GetPosition().y);
        ++ticks;
    }
    EXPECT_FALSE(Jumping());
    EXPECT_NEAR(entity->GetPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(entity->GetPosition().y, 0.0f, 1e-4f);
    // A tenth of a full-length (50 m) jump: a fifth of the height, at a fifth of the speed.
    EXPECT_NEAR(highest, 1.0f, 0.05f) << "it flew an arc";
    // Facing, anticipation (2 + 1), flight (10 / 0.4 + 1 = 26), breakdown (3 + 1).
    EXPECT_GE(ticks, 26 + 3 + 3);
}

// An unreachable target does not make the order fail. The command is taken and the state goes
// straight to its breakdown phase, so the entity still spends that time without leaving its place.
TEST_F(JumpTest, WithoutALandingPointTheJumpBreaksDownInPlace)
{
    ASSERT_TRUE(StateJump::IssueJumpCommand(*entity, info, {900.0f, 0.0f, 900.0f}));
    sim.world.Simulate();
    ASSERT_TRUE(Jumping());
    EXPECT_EQ(Jump().GetCurrentState(), StateJump::STATE_BREAKDOWN);
    RunJump();
    EXPECT_FALSE(Jumping());
    // Exact comparison is right here, because the position must not have been written with
    // anything but its starting value.
    EXPECT_EQ(entity->GetPosition().x, 0.0f);
    EXPECT_EQ(entity->GetPosition().z, 0.0f);
}

TEST_F(JumpTest, ATeleportNeverFliesAndPlacesTheEntityAtTheLandingPoint)
{
    info.teleport = true;
    info.anticipationTime = 0;
    // Drops whatever spawning queued, so that the sink below holds requests from this jump alone.
    AnimatorDispatch::Instance().Clear();
    ASSERT_TRUE(StateJump::IssueJumpCommand(*entity, info, {0.0f, 0.0f, 12.0f}));
    // No tick is run before this, so the jump must already be active when IssueJumpCommand
    // returns. Otherwise the loop would end at once and the position check would fail.
    RunJump();
    EXPECT_NEAR(entity->GetPosition().z, 12.0f, 1e-4f);
    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    for (const std::string& request : sink.Describe())
    {
        EXPECT_EQ(request.find("fly"), std::string::npos) << request;
    }
}

// In flight the jump override holds the dynamics, so no second jump is taken; the animator
// hears the flight's length, and the leap machine goes off when the anticipation ends.
TEST_F(JumpTest, InFlightTheJumpRefusesAnotherAndTellsItsDistance)
{
    ASSERT_TRUE(StateJump::IssueJumpCommand(*entity, info, {10.0f, 0.0f, 0.0f}));
    // Cleared after the order, so the anticipation request looked for below has to come from the
    // ticks that follow.
    AnimatorDispatch::Instance().Clear();
    for (int tick = 0; tick < 20 && Jump().GetCurrentState() != StateJump::STATE_JUMPING; ++tick)
    {
        sim.world.Simulate();
    }
    ASSERT_EQ(Jump().GetCurrentState(), StateJump::STATE_JUMPING);
    // This same target is accepted at the end of the test, after the landing, so the refusal here
    // comes from the flight and not from the point.
    EXPECT_FALSE(Jump().CanJumpTo({-10.0f, 0.0f}));
    EXPECT_FALSE(StateJump::IssueJumpCommand(*entity, info, {-10.0f, 0.0f, 0.0f}));
    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    const std::vector<std::string> requests = sink.Describe();
    const std::string id = std::to_string(entity->GetID());
    const auto has = [&](const std::string& request)
    { return std::find(requests.begin(), requests.end(), id + " " + request) != requests.end(); };
    EXPECT_TRUE(has("variable jump_distance=10")) << ::testing::PrintToString(requests);
    EXPECT_TRUE(has("state melee_leap:Antic@0"));
    // The searches for the two later requests begin at the anticipation's entry, so an earlier
    // "off" does not count. A missing "off" yields end(), which cannot be less than the other
    // iterator, and the test fails.
    const auto antic =
        std::find(requests.begin(), requests.end(), id + " state melee_leap:Antic@0");
    const auto off = std::find(antic, requests.end(), id + " state melee_leap:off@0");
    const auto fly = std::find(antic, requests.end(), id + " state melee_leap:fly@0");
    EXPECT_LT(off, fly) << "the anticipation's exit finishes it before the flight";

    // Landed, the dynamics are free again.
    RunJump();
    ASSERT_FALSE(Jumping());
    EXPECT_TRUE(Jump().CanJumpTo({-10.0f, 0.0f}));
}

// Takes a snapshot in mid-flight, lets the jump finish, then loads the snapshot and expects the
// jump to become active again and reach the same landing point.
TEST_F(JumpTest, AJumpSavedInFlightResumesAfterTheLoad)
{
    info.anticipationTime = 0;
    ASSERT_TRUE(StateJump::IssueJumpCommand(*entity, info, {14.0f, 0.0f, 0.0f}));
    // Four ticks are well short of the landing: by the scaling in the flight test, 14 of 50 gives
    // 0.56 a tick and so about 25 ticks in the air.
    for (int i = 0; i < 4; ++i)
    {
        sim.world.Simulate();
    }
    ASSERT_TRUE(Jumping());
    ASSERT_EQ(Jump().GetCurrentState(), StateJump::STATE_JUMPING);
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*entity->GetController());
    ASSERT_FALSE(bytes.empty());
    // Read before the jump is run out, while the state still describes this flight; the entity has
    // to be put back here before the load.
    const Math::Vector3f start = Jump().GetJumpStartPosition();
    // Ending the jump first makes sure that the state found active after the load was started by
    // the load.
    RunJump();
    ASSERT_FALSE(Jumping());
    entity->SetPosition(start);  // where a saved game puts an entity in flight
    ASSERT_TRUE(simtest::LoadBytes(*entity->GetController(), bytes));
    ASSERT_TRUE(Jumping()) << "the jump goes on after the load";
    EXPECT_FLOAT_EQ(Jump().GetTargetPosition().x, 14.0f);
    RunJump();
    EXPECT_NEAR(entity->GetPosition().x, 14.0f, 1e-4f);
}

// The jump bag's actions run on the entity as it takes off and as it lands (the special landing
// list when the jump asks for it, the ordinary one for a teleport's arrival too); a melee leap
// runs its "melee_ext" leap lists instead, the target list on the entity the command targets.
TEST_F(JumpTest, TheJumpAndLeapActionsRunAtTakeOffAndLanding)
{
    // The bags below keep the addresses of the actions, and the actions count into these objects,
    // so all of them must stay alive as long as the world is ticked.
    simtest::TickCounts start;
    simtest::TickCounts land;
    simtest::TickCounts special;
    simtest::TickCounts leapStart;
    simtest::TickCounts leapLand;
    simtest::TickCounts leapTarget;
    simtest::CountingActionInfo startAction(start);
    simtest::CountingActionInfo landAction(land);
    simtest::CountingActionInfo specialAction(special);
    simtest::CountingActionInfo leapStartAction(leapStart);
    simtest::CountingActionInfo leapLandAction(leapLand);
    simtest::CountingActionInfo leapTargetAction(leapTarget);
    const PropertyBagGroup* leaper = sim.blueprints.Make("leaper", {"moving_ext"});
    auto jumpBag = std::make_unique<JumpExtInfo>();
    jumpBag->onStartActions = {&startAction};
    jumpBag->onCompletionActions = {&landAction};
    jumpBag->specialOnCompletionActions = {&specialAction};
    // Make hands out a const blueprint. The cast lets the test attach its bag before any entity is
    // spawned from it.
    const_cast<PropertyBagGroup*>(leaper)->AddBag(JumpExtInfo::kKey, std::move(jumpBag));
    auto meleeBag = std::make_unique<MeleeExtInfo>();
    meleeBag->leapOnStartActions = {&leapStartAction};
    meleeBag->leapOnCompletionActions = {&leapLandAction};
    meleeBag->leapOnCompletionTargetActions = {&leapTargetAction};
    const_cast<PropertyBagGroup*>(leaper)->AddBag(MeleeExtInfo::kKey, std::move(meleeBag));
    Entity* foe = sim.Spawn(sim.blueprints.Make("foe", {}), simtest::kEnemy, 0.0f, 20.0f);

    struct Case
    {
        const char* name;
        bool teleport;
        bool special;
        bool leap;
        bool atFoe;
        // Expected run counts, in the order of the vector that is built from the counters at the
        // end of each case.
        std::vector<int> runs;  // start, land, special, leap start, leap land, leap target
    };
    // The lists replace one another and do not add up: a special landing gives land 0 and special
    // 1, and a leap leaves all three jump counters at 0. The leap at a plain position runs no
    // target list, as there is no entity to run it on.
    const Case cases[] = {
        {"a jump", false, false, false, false, {1, 1, 0, 0, 0, 0}},
        {"a special landing", false, true, false, false, {1, 0, 1, 0, 0, 0}},
        {"a teleport", true, false, false, false, {1, 1, 0, 0, 0, 0}},
        {"a leap", false, false, true, false, {0, 0, 0, 1, 1, 0}},
        {"a leap at a foe", false, false, true, true, {0, 0, 0, 1, 1, 1}},
    };
    // Raised by 24 before each use, so the five jumpers start at x = -48, -24, 0, 24 and 48. Each
    // has its own lane, and those that have landed stay clear of the next landing point.
    float x = -72.0f;
    for (const Case& c : cases)
    {
        for (simtest::TickCounts* counts :
             {&start, &land, &special, &leapStart, &leapLand, &leapTarget})
        {
            *counts = {};
        }
        x += 24.0f;
        Entity* jumperEntity = sim.Spawn(leaper, simtest::kPlayerA, x, 0.0f);
        // Packed by hand because IssueJumpCommand takes a JumpInfo and a position, while the leap
        // flag and an entity target belong to the JumpData around it.
        JumpData data;
        if (c.atFoe)
        {
            // The foe is moved into the lane of this case, so both kinds of target give the same
            // landing point and one position check serves all cases.
            foe->SetPosition({x, 0.0f, 20.0f});
            data.target.SetEntity(*foe);
        }
        else
        {
            data.target.SetPosition({x, 0.0f, 20.0f});
        }
        data.jumpInfo = info;
        data.jumpInfo.teleport = c.teleport;
        data.jumpInfo.useSpecialOnCompletionActions = c.special;
        data.useMeleeLeapActions = c.leap;
        WorldCommand command(CMD_Jump, WorldCommand::PT_Immediate, simtest::kPlayerA);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, jumperEntity->GetID());
        ASSERT_TRUE(PackCustomData(command, data)) << c.name;
        sim.world.DoCommand(command);
        sim.world.Simulate();
        // Without this check a command that was not taken would skip the loop and show up later as
        // a wrong position, which is harder to trace.
        ASSERT_NE(jumperEntity->GetController()->IsStateActive(ESID_Jump), nullptr) << c.name;
        for (int tick = 0;
             tick < 80 && jumperEntity->GetController()->IsStateActive(ESID_Jump) != nullptr;
             ++tick)
        {
            sim.world.Simulate();
        }
        EXPECT_NEAR(jumperEntity->GetPosition().z, 20.0f, 1e-3f) << c.name;
        EXPECT_EQ((std::vector<int>{start.runs, land.runs, special.runs, leapStart.runs,
                                    leapLand.runs, leapTarget.runs}),
                  c.runs)
            << c.name;
    }
}
}  // namespace
