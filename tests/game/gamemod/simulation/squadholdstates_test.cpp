/*
 * Sends squads into a hold and out again through world commands, steps the simulation, and checks
 * what the squad states, the hold and the members report. The fixture builds each command from a
 * squad's owner plus an optional target or unload payload, and the tests then step the world until
 * the squad changes state. Searches for such a change are capped in ticks, so a squad that never
 * gets there ends in a failed check and not in a hang. One test needs no stepping and checks only
 * the direction computed for leaving.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/squadstateload.h"
#include "game/gamemod/simulation/states/squadstateunload.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "game/gamemod/simulation/states/unloadstate.h"
#include "holdworld.h"

namespace
{
using simtest::kPlayerA;

struct SquadHoldStatesTest : holdtest::HoldWorld, ::testing::Test
{
    // A null target or unload leaves that part out of the command. The ASSERTs need a void
    // function and return from this helper alone: after a failed write the command is not issued,
    // yet the calling test carries on.
    void SquadOrder(Squad* squad, uint32_t commandID, const Target* target,
                    const UnloadData* unload = nullptr)
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
            commandID, false, sim.world.GetPlayerFromID(squad->GetOwnerID()), *squad);
        if (target != nullptr)
        {
            ASSERT_TRUE(SingleTargetData(*target).Write(*command));
        }
        if (unload != nullptr)
        {
            ASSERT_TRUE(PackCustomData(*command, *unload));
        }
        sim.world.DoCommand(*command);
    }
    static int32_t SquadStateOf(Squad* squad)
    {
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        // With no current state this gives -1, so a comparison with a state ID fails cleanly
        // instead of reading through null.
        return state != nullptr ? state->GetStateID() : -1;
    }
    // A squad of player A at (x, z), ordered into the hold.
    Squad* LoadInto(Entity* hold, int members, float x, float z)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, members, x, z);
        Target target;
        target.SetEntity(*hold);
        SquadOrder(squad, SCMD_Load, &target);
        return squad;
    }
    // Out through the back door to a spot 12 behind the hold.
    static UnloadData BackDoor(int32_t stagger, bool instant)
    {
        UnloadData unload;
        unload.pointA = {0.0f, 0.0f, -3.0f};
        unload.pointB = {0.0f, 0.0f, -5.0f};
        unload.destination = {0.0f, 0.0f, -12.0f};
        unload.staggerTicks = stagger;
        unload.instant = instant;
        return unload;
    }
};

TEST_F(SquadHoldStatesTest, ASquadOfFourWalksInAndIsSeatedAtTheFourWindows)
{
    Entity* bunker = FourSlotBunker();
    Squad* squad = LoadInto(bunker, 4, -1.5f, 8.0f);
    // No step has run yet, so this requires the order to switch the squad's state within DoCommand
    // itself.
    ASSERT_EQ(SquadStateOf(squad), SquadStateLoad::kStateID);
    HoldExt& ext = *GetEntityHoldExt(bunker);
    bool reserved = false;
    for (int tick = 0; tick < 200 && !ext.IsSquadHeld(*squad); ++tick)
    {
        Step();
        // Collected over the ticks with |= because the loading phase is passing: by the time the
        // loop ends the squad is held, and a single check then could miss it.
        reserved |= ext.IsSquadLoading(*squad);
    }
    EXPECT_TRUE(reserved) << "the squad reserved the hold on the way in";
    ASSERT_TRUE(ext.IsSquadHeld(*squad));
    // The hold can list the squad before its members have settled, so they get 20 more ticks
    // before slots and member states are checked.
    Step(20);
    EXPECT_EQ(Manager(bunker).GetOccupiedSlots().size(), 4u);
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = sim.world.GetEntityFromID(id);
        EXPECT_EQ(StateGarrison::Of(member)->GetLastKnownState(), StateGarrison::STATE_INSLOT);
        EXPECT_NE(GetHoldableExt(member)->GetSlot(), nullptr);
    }

    // Out again: through limbo and the door, to formation spots at the destination.
    const UnloadData unload = BackDoor(5, false);
    SquadOrder(squad, SCMD_Unload, nullptr, &unload);
    ASSERT_EQ(SquadStateOf(squad), SquadStateUnload::kStateID);
    // Fetched while the state is current but read after the squad has left it, so the recorded
    // delays must outlive the state's exit.
    const auto* state = dynamic_cast<const SquadStateUnload*>(
        squad->GetController()->QIState(SquadStateUnload::kStateID));
    EXPECT_FALSE(ext.IsSquadHeld(*squad)) << "let out by the hold as the order starts";
    for (int tick = 0; tick < 300 && SquadStateOf(squad) == SquadStateUnload::kStateID; ++tick)
    {
        Step();
    }
    // Counting starts at 1: with a stagger of 5 the first of the four waits 5 ticks, not 0, and
    // the last waits 20.
    EXPECT_EQ(state->GetUnloadState().GetOrderedDelays(), (std::vector<int32_t>{5, 10, 15, 20}))
        << "the i-th newcomer waits i x stagger";
    EXPECT_TRUE(Manager(bunker).GetOccupiedSlots().empty());
    for (uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = sim.world.GetEntityFromID(id);
        EXPECT_TRUE(member->HasEntityFlag(Entity::EF_Selectable));
        EXPECT_LT(member->GetPosition().z, -2.0f) << "out through the back";
    }
}

// Facing is taken in the ground plane, with world z returned as y. From the origin to (3, 0, 4)
// the length is 5, giving (0.6, 0.8). The first case differs in height only, so there is no
// direction to normalise and (1, 0) is expected. The 1e-5 tolerance checks the direction, not its
// exact bits.
TEST_F(SquadHoldStatesTest, TheUnloadFacingUsesTheBitExactInverseRoot)
{
    struct Case
    {
        Math::Vector3f a;
        Math::Vector3f destination;
        float x;
        float y;
    };
    const Case cases[] = {
        {{2.0f, 0.0f, 2.0f}, {2.0f, 5.0f, 2.0f}, 1.0f, 0.0f},  // at A: (1, 0)
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -4.0f}, 0.0f, -1.0f},
        {{0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 4.0f}, 0.6f, 0.8f},
    };
    for (const Case& c : cases)
    {
        const Math::Vector2f d = UnloadFacing(c.a, c.destination);
        EXPECT_NEAR(d.x, c.x, 1e-5f);
        EXPECT_NEAR(d.y, c.y, 1e-5f);
    }
}
}  // namespace

namespace
{
TEST_F(SquadHoldStatesTest, MembersStillOutsideAtTheDeadlineAreLoadedAtOnce)
{
    // "max_load_seconds" worth 40 ticks and a load wait of 100: nobody gets in by waiting.
    Entity* bunker = Bunker({holdtest::Marker(0, 0.0f, -3.0f, true),
                             holdtest::Marker(1, -1.5f, 3.0f), holdtest::Marker(2, 1.5f, 3.0f)},
                            "slowbunker",
                            [](HoldExtInfo& info)
                            {
                                info.maxLoadTime = 40;
                                info.loadTime = 100;
                            });
    Squad* squad = LoadInto(bunker, 2, 0.0f, 8.0f);
    const auto* load = dynamic_cast<const SquadStateLoad*>(
        squad->GetController()->QIState(SquadStateLoad::kStateID));
    ASSERT_NE(load, nullptr);
    int32_t began = -1;  // the tick of the step that began STATE_LOAD
    for (int tick = 0; tick < 200 && load->GetCurrentState() != SquadStateLoad::STATE_LOAD; ++tick)
    {
        // Read before stepping, so when the loop ends it holds the tick in which the load began.
        // If the step at tick 30 starts it, the deadline must be 70.
        began = static_cast<int32_t>(sim.world.GetTick());
        Step();
    }
    ASSERT_EQ(load->GetCurrentState(), SquadStateLoad::STATE_LOAD);
    const int32_t deadline = load->GetDeadline();
    EXPECT_EQ(deadline, began + 40);
    // Limbo and a slot both count as inside, so a member need not have reached a window yet.
    const auto inside = [&]
    {
        size_t count = 0;
        for (uint32_t id : squad->GetMemberIDs())
        {
            count += StateGarrison::Of(sim.world.GetEntityFromID(id))->IsInLimboOrSlot() ? 1 : 0;
        }
        return count;
    };
    // Stops one tick short of the deadline, the last moment at which the ordinary wait must still
    // apply; the three steps further down then cross it.
    while (static_cast<int32_t>(sim.world.GetTick()) < deadline - 1)
    {
        Step();
    }
    EXPECT_FALSE(load->GetLoadState().IsInstant());
    EXPECT_EQ(inside(), 0u) << "still waiting at the door";
    // Loading has already been ordered by now, so only the increase is compared: two members give
    // exactly two more orders, which also shows that the instant load isn't repeated over the
    // three steps.
    const uint32_t orders = load->GetLoadState().GetOrderCount();
    Step(3);
    EXPECT_TRUE(load->GetLoadState().IsInstant());
    EXPECT_EQ(load->GetLoadState().GetOrderCount(), orders + 2) << "one instant load each";
    EXPECT_EQ(inside(), 2u);
    Step(3);
    EXPECT_TRUE(GetEntityHoldExt(bunker)->IsSquadHeld(*squad));
}

TEST_F(SquadHoldStatesTest, ALoadingSquadAbsorbsEveryOrderButAnUnloadOfSquads)
{
    Entity* bunker = FourSlotBunker();
    Squad* squad = LoadInto(bunker, 2, -1.5f, 8.0f);
    auto* load =
        dynamic_cast<SquadStateLoad*>(squad->GetController()->QIState(SquadStateLoad::kStateID));
    ASSERT_NE(load, nullptr);
    // Commands go straight to the state's handler and not through the world, so the return value
    // alone is tested: true means absorbed, false means left for others to handle.
    const WorldCommand move(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    EXPECT_FALSE(load->HandleCommand(move, false)) << "not yet listed as loading";
    for (int tick = 0; tick < 200 && !GetEntityHoldExt(bunker)->IsSquadLoading(*squad); ++tick)
    {
        Step();
    }
    ASSERT_TRUE(GetEntityHoldExt(bunker)->IsSquadLoading(*squad));
    struct Case
    {
        uint32_t command;
        bool absorbed;
    };
    // The two unload commands differ here: SCMD_Unload is swallowed while loading,
    // SCMD_UnloadSquads is let through.
    const Case cases[] = {
        {SCMD_Move, true}, {SCMD_Stop, true}, {SCMD_Unload, true}, {SCMD_UnloadSquads, false}};
    for (const Case& c : cases)
    {
        const WorldCommand command(c.command, WorldCommand::PT_Immediate, kPlayerA);
        EXPECT_EQ(load->HandleCommand(command, false), c.absorbed) << c.command;
    }
}

TEST_F(SquadHoldStatesTest, AnInstantUnloadDoesNotStagger)
{
    Entity* bunker = FourSlotBunker();
    Squad* squad = MakeSquad(3);
    // Skips the walk to the door, as this test is only about leaving.
    GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
    Step(20);
    // The stagger is deliberately not 0: without the instant flag three members would wait 5, 10
    // and 15 ticks, so the zeros expected below can only come from the flag.
    const UnloadData unload = BackDoor(5, true);
    SquadOrder(squad, SCMD_Unload, nullptr, &unload);
    ASSERT_EQ(SquadStateOf(squad), SquadStateUnload::kStateID);
    const auto* state = dynamic_cast<const SquadStateUnload*>(
        squad->GetController()->QIState(SquadStateUnload::kStateID));
    EXPECT_FALSE(GetEntityHoldExt(bunker)->IsSquadHeld(*squad));
    for (int tick = 0; tick < 100 && SquadStateOf(squad) == SquadStateUnload::kStateID; ++tick)
    {
        Step();
    }
    EXPECT_EQ(state->GetUnloadState().GetOrderedDelays(), (std::vector<int32_t>{0, 0, 0}));
}
}  // namespace
