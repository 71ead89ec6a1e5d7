// The state creator registries, the squad move and weapon transition states, the squad command
// prioritiser and the default-state hook, over the stand-in dynamics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/states/statecreatorregistrations.h"
#include "game/gamemod/simulation/states/statecreators.h"

namespace
{
using simtest::kPlayerA;

// Drives squads through world commands and single simulation steps, then looks at which state
// runs, where the members stand and what checksum the world gives. Most tests build a world of
// their own, spawn squads of walkers, order them about with the command made here and call
// Simulate until the outcome can be read. The creator registry is shared by the whole process, so
// a test that changes it must put it back before it ends. The save tests run two equal matches
// side by side and compare them step by step.
std::unique_ptr<WorldCommand> MoveCommand(const Squad& squad, float x, float z)
{
    auto command = std::make_unique<WorldCommand>(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    command->AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    Target target;
    target.SetPosition({x, 0.0f, z});
    EXPECT_TRUE(SingleTargetData(target).Write(*command));
    return command;
}

// A match of two squads of walkers ordered about by commands; the checksum of every step.
std::vector<uint32_t> RunMatch(int steps)
{
    // Each call has its own world, so two calls can agree only if the same orders lead to the same
    // results.
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 4.0f);
    sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
    Squad* first = sim.SpawnSquad(sim.SquadBlueprint("a"), walker, kPlayerA, 3, 0.0f, 0.0f);
    Squad* second = sim.SpawnSquad(sim.SquadBlueprint("b"), walker, simtest::kEnemy, 2, 5.0f, 5.0f);
    std::vector<uint32_t> checksums;
    for (int i = 0; i < steps; ++i)
    {
        // Given before the first step, so the first checksum already belongs to a world with a
        // move under way.
        if (i == 0)
        {
            sim.world.DoCommand(*MoveCommand(*first, 10.0f, 0.0f));
        }
        // Five steps have been simulated by now. The second squad gets its first order and the
        // first squad a new destination, so both a fresh start and a change of target enter the
        // checksums.
        if (i == 5)
        {
            sim.world.DoCommand(*MoveCommand(*second, -5.0f, 8.0f));
            sim.world.DoCommand(*MoveCommand(*first, 10.0f, 6.0f));  // re-targets the running move
        }
        sim.world.Simulate();
        // A new block for each step keeps the checksums independent, so a difference points to the
        // step where it first appears.
        CRCBlock block;
        sim.world.GetSyncToken(block);
        checksums.push_back(block.GetCRCValue());
    }
    return checksums;
}

// Follows one creator through the counts 0, 2, 1 and 0. Registering twice must not list a creator
// twice, and a creator stays listed until its last registration is taken back.
TEST(StateCreatorRegistry, RegistrationsAreCountedPerCreator)
{
    const SquadStateCreator& move = GetSquadStateMoveCreator();
    // The counts below are absolute, so they hold only if earlier tests and worlds have taken back
    // their registrations. The assertion stops here if one is left over.
    ASSERT_EQ(StateCreatorRegistry::GetUseCount(move), 0);
    RegisterStateCreators();
    RegisterStateCreators();
    const std::span<const SquadStateCreator* const> list = GetSquadStateCreatorList();
    // Compares the whole list, so after two rounds both the order and the absence of duplicates
    // are checked.
    EXPECT_EQ(StateCreatorRegistry::GetSquadCreators(),
              std::vector<const SquadStateCreator*>(list.begin(), list.end()));
    EXPECT_EQ(StateCreatorRegistry::GetUseCount(move), 2);
    UnregisterStateCreators();
    EXPECT_EQ(StateCreatorRegistry::GetSquadCreators().size(), list.size());
    EXPECT_EQ(StateCreatorRegistry::GetUseCount(move), 1);
    UnregisterStateCreators();
    EXPECT_TRUE(StateCreatorRegistry::GetSquadCreators().empty());
    UnregisterStateCreators();  // one too many changes nothing
    EXPECT_EQ(StateCreatorRegistry::GetUseCount(move), 0);
}

TEST(StateCreatorRegistry, SingleRegistrationsAppendOnceAndCount)
{
    struct Case
    {
        void (*registration)();
        EntityStateID entity;
        SquadStateID squad;
    };
    // Marks a row as an entity state. Squad rows carry ESID_Count in the entity column instead,
    // which is never looked up because the squad branch is taken for them.
    constexpr auto kNone = static_cast<SquadStateID>(-1);
    const Case cases[] = {
        {&RegisterStateDeadCreator, ESID_Dead, kNone},
        {&RegisterStateKnockbackCreator, ESID_Knockback, kNone},
        {&RegisterStateGarrisonCreator, ESID_Garrison, kNone},
        {&RegisterStateMeleeCreator, ESID_Melee, kNone},
        {&RegisterStateMoveCreator, ESID_Move, kNone},
        {&RegisterStateOutOfControlCreator, ESID_OutOfControl, kNone},
        {&RegisterStateUnconsciousCreator, ESID_Unconscious, kNone},
        {&RegisterStateAbilityCreator, ESID_Ability, kNone},
        {&RegisterSquadStateCombatCreator, ESID_Count, SSID_Combat},
        {&RegisterSquadStateAbilityCreator, ESID_Count, SSID_Ability},
    };
    for (const Case& c : cases)
    {
        // Two calls must give a use count of 2 but a single list entry. Both are taken back at the
        // end of the row, since the next row expects to find its own creator alone in the list.
        c.registration();
        c.registration();
        if (c.squad != kNone)
        {
            const SquadStateCreator& creator = GetSquadStateCreator(c.squad);
            EXPECT_EQ(StateCreatorRegistry::GetUseCount(creator), 2) << creator.name;
            EXPECT_EQ(StateCreatorRegistry::GetSquadCreators(),
                      std::vector<const SquadStateCreator*>{&creator});
            StateCreatorRegistry::UnregisterStateCreator(creator);
            StateCreatorRegistry::UnregisterStateCreator(creator);
        }
        else
        {
            const EntityStateCreator& creator = GetEntityStateCreator(c.entity);
            EXPECT_EQ(StateCreatorRegistry::GetUseCount(creator), 2) << creator.name;
            EXPECT_EQ(StateCreatorRegistry::GetEntityCreators(),
                      std::vector<const EntityStateCreator*>{&creator});
            StateCreatorRegistry::UnregisterStateCreator(creator);
            StateCreatorRegistry::UnregisterStateCreator(creator);
        }
        EXPECT_TRUE(StateCreatorRegistry::GetEntityCreators().empty());
        EXPECT_TRUE(StateCreatorRegistry::GetSquadCreators().empty());
    }
}

TEST(SquadStates, EverySquadGetsTheRegisteredStates)
{
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("s"), kPlayerA);
    ASSERT_NE(squad, nullptr);
    const SquadController& controller = *squad->GetController();
    // An assertion and not an expectation, because the next line dereferences the state.
    ASSERT_NE(controller.QIState(SquadStateMove::kStateID), nullptr);
    EXPECT_STREQ(controller.QIState(SquadStateMove::kStateID)->GetName(), "SquadStateMove");
    ASSERT_NE(controller.QIState(SquadStateWeaponTransition::kStateID), nullptr);
    EXPECT_EQ(controller.QIState(SquadStateWeaponTransition::kStateID)->GetController(),
              &controller);
}

TEST(SquadStates, SquadsOrderedToMoveWalkToTheirDestinationSpots)
{
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 4.0f);
    sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("s"), walker, kPlayerA, 3, 0.0f, 0.0f, 2.0f);
    SquadController& controller = *squad->GetController();

    sim.world.DoCommand(*MoveCommand(*squad, 20.0f, 10.0f));
    // The command alone starts the move; no simulation step has run yet.
    ASSERT_NE(controller.IsStateActive(SquadStateMove::kStateID), nullptr);
    int steps = 0;
    // The bound ends the loop if the squad never arrives. In that case steps is 200 and the check
    // below fails instead of the test hanging.
    while (controller.IsStateActive(SquadStateMove::kStateID) != nullptr && steps < 200)
    {
        sim.world.Simulate();
        ++steps;
    }
    EXPECT_LT(steps, 200);
    EXPECT_GT(steps, 10);  // walked, not teleported
    // The leader stands on the destination, the other two on the ring of radius 2.5 around it,
    // ahead along the heading from the squad's centre (2, 0) and behind.
    const float hx = 18.0f / std::sqrt(18.0f * 18.0f + 100.0f);
    // The way from (2, 0) to (20, 10) is (18, 10), about 20.59 long, so the heading is roughly
    // (0.874, 0.486). Times 2.5 that is (2.185, 1.214), which puts the other two near (22.185,
    // 11.214) and (17.815, 8.786).
    const float hz = 10.0f / std::sqrt(18.0f * 18.0f + 100.0f);
    const std::vector<std::pair<float, float>> spots = {{20.0f, 10.0f},
                                                        {20.0f + 2.5f * hx, 10.0f + 2.5f * hz},
                                                        {20.0f - 2.5f * hx, 10.0f - 2.5f * hz}};
    for (size_t i = 0; i < 3; ++i)
    {
        const Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs()[i]);
        EXPECT_NEAR(member->GetPosition().x, spots[i].first, 1e-3f) << i;
        EXPECT_NEAR(member->GetPosition().z, spots[i].second, 1e-3f) << i;
    }

    // A squad with a member that cannot move is not mobile: it takes no move.
    const PropertyBagGroup* post = sim.blueprints.Make("post", {});
    // The post is made without moving_ext. The earlier move has already ended, so an active move
    // state after the next command could only come from that command.
    squad->AddEntity(*sim.Spawn(post, kPlayerA, 0.0f, -2.0f));
    sim.world.DoCommand(*MoveCommand(*squad, 0.0f, 0.0f));
    EXPECT_EQ(controller.IsStateActive(SquadStateMove::kStateID), nullptr);
}

TEST(SquadStates, TwoRunsGiveIdenticalChecksumStreams)
{
    // Sixty steps reach well past the second set of orders at index 5, so the comparison covers
    // the changed targets too.
    const std::vector<uint32_t> first = RunMatch(60);
    EXPECT_EQ(first, RunMatch(60));
    // The orders reach the checksum: the squads are somewhere else than at the start.
    EXPECT_NE(first.front(), first.back());
}

TEST(SquadStates, AMoveWithoutATargetIsNotTakenAndAStopHaltsTheMembers)
{
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 2.0f);
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("s"), walker, kPlayerA, 2, 0.0f, 0.0f);
    SquadController& controller = *squad->GetController();

    // Has a receiver but no target data, unlike the result of MoveCommand. The squad has had no
    // other order, so its current state must still be null afterwards.
    WorldCommand bare(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    bare.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    sim.world.DoCommand(bare);
    EXPECT_EQ(controller.GetStateProcessor().GetCurrentState(), nullptr);

    // The destination is far away, so that the squad is still walking when the stop comes three
    // steps later.
    sim.world.DoCommand(*MoveCommand(*squad, 50.0f, 0.0f));
    sim.world.Simulate();
    sim.world.Simulate();
    sim.world.Simulate();
    WorldCommand stop(SCMD_Stop, WorldCommand::PT_Immediate, kPlayerA);
    stop.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    sim.world.DoCommand(stop);
    const Entity* member = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    // Read after the stop command but before the next step. That x is above 0 proves the member
    // had walked; otherwise the exact comparison below would also hold for one that never moved.
    const float x = member->GetPosition().x;
    EXPECT_GT(x, 0.0f);
    sim.world.Simulate();
    EXPECT_EQ(member->GetPosition().x, x);
    EXPECT_NE(member->GetController()->GetDynamics()->GetMoveResult(), EntityDynamics::MR_Moving);
}

// Calls the states directly instead of going through commands, the way a parent state would use
// them, so the test itself has to start and end the move.
TEST(SquadStates, StartAndTheWeaponTransitionAsSubStates)
{
    simtest::SimWorld sim;
    sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 2.0f);
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("s"), walker, kPlayerA, 1, 0.0f, 0.0f);
    SquadController& controller = *squad->GetController();

    auto* move = static_cast<SquadStateMove*>(controller.QIState(SquadStateMove::kStateID));
    Target target;
    target.SetPosition({3.0f, 0.0f, 0.0f});
    // The first radius comes back as the outer one and the second as the inner one. Two different
    // numbers make a mix-up visible.
    EXPECT_EQ(move->StartMoveRadii(target, 1.5f, 4.0f, 0), SquadStateMove::STATE_MOVE);
    EXPECT_EQ(move->GetOuterRadius(), 1.5f);
    EXPECT_EQ(move->GetInnerRadius(), 4.0f);
    EXPECT_FALSE(move->GetUseDestForm());
    EXPECT_TRUE(move->IsActive());
    CRCBlock one;
    move->GetSyncToken(one);
    // Restarts the active move towards the same target but by distance instead of radii. The token
    // must change, which shows that the parameters of a move are part of the checksum and not just
    // its target.
    move->StartMoveDistance(target, 0.0f, 0);
    CRCBlock two;
    move->GetSyncToken(two);
    EXPECT_NE(one.GetCRCValue(), two.GetCRCValue());
    // The move was started by hand, so it is also ended by hand before the other state is tried.
    move->Exit();

    auto* transition = static_cast<SquadStateWeaponTransition*>(
        controller.QIState(SquadStateWeaponTransition::kStateID));
    // No member carries a weapon that needs setting up: there is nothing to do either way.
    EXPECT_EQ(transition->SelectWeaponTransition(SquadStateWeaponTransition::MODE_FromAttack),
              BaseState::NO_TRANSITION);
    EXPECT_EQ(transition->SelectWeaponTransition(SquadStateWeaponTransition::MODE_ToAttack),
              BaseState::NO_TRANSITION);
    EXPECT_FALSE(transition->IsActive());
    // A transition that was never started has nothing left to wait for, so its update reports true
    // at once.
    EXPECT_TRUE(transition->Update());
}

// A squad idle state for the default-state hook: counts how often it was entered.
class TestIdleState : public ModSquadState
{
public:
    // Passes 0 as the state's id, the same number the test later hands to QIState to find it. The
    // one internal state also has the number 0.
    explicit TestIdleState(SquadController& controller) : ModSquadState(controller, 0, "Idle")
    {
        AddInternalState(
            0, 0, IK_Plain,
            [this](const Event& event)
            {
                // Only the enter event is counted. Returning NO_TRANSITION for every event keeps
                // the state where it is, so a second entry could only come from outside.
                entered += event.type == SEV_Enter ? 1 : 0;
                return NO_TRANSITION;
            },
            "Idle");
    }
    // Has the form a SquadStateCreator expects, so its address can be put into the creator the
    // test registers.
    static std::unique_ptr<BaseState> Create(SquadController& controller)
    {
        return std::make_unique<TestIdleState>(controller);
    }
    // It may serve as the idle state.
    bool AcceptsCommand(const WorldCommand* command) const override { return command == nullptr; }
    int entered = 0;
};

// Covers three squads: one with the test's idle state, one with no state that can serve as idle,
// and one with the game's own. A squad gets its states from the creators registered when it is
// made, so the registry is changed only around each creation.
TEST(SquadStates, ASquadWithoutARunningStateFallsBackToItsIdleState)
{
    // The test's idle state in place of the game's, for the squads made meanwhile.
    const SquadStateCreator& gameIdle = GetSquadStateCreator(SSID_Idle);
    const SquadStateCreator idle{"TestIdleState", &TestIdleState::Create};
    {
        simtest::SimWorld sim;
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        StateCreatorRegistry::UnregisterStateCreator(gameIdle);
        StateCreatorRegistry::RegisterStateCreator(idle);
        const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 8.0f);
        Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("s"), walker, kPlayerA, 1, 0.0f, 0.0f);
        // The squad has its states by now, so the registry can be restored before the simulation
        // goes on. Left as it was, later squads would get the test's state.
        StateCreatorRegistry::UnregisterStateCreator(idle);
        StateCreatorRegistry::RegisterStateCreator(gameIdle);
        SquadController& controller = *squad->GetController();
        sim.world.DoCommand(*MoveCommand(*squad, 4.0f, 0.0f));
        for (int i = 0; i < 20; ++i)
        {
            sim.world.Simulate();
        }
        auto* state = static_cast<TestIdleState*>(controller.QIState(0));
        EXPECT_EQ(controller.GetStateProcessor().GetCurrentState(), state);
        // Exactly one entry means that the squad fell back once, after the move, and that the idle
        // state is not entered anew in each step while it runs.
        EXPECT_EQ(state->entered, 1);
    }
    // Without an idle state (neither idle nor hunker-down) the squad simply has none running.
    simtest::SimWorld sim;
    const SquadStateCreator& hunker = GetSquadStateCreator(SSID_HunkerDown);
    // Both have to go, because a squad lacking one of them could still fall back to the other.
    StateCreatorRegistry::UnregisterStateCreator(gameIdle);
    StateCreatorRegistry::UnregisterStateCreator(hunker);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("s"), kPlayerA);
    StateCreatorRegistry::RegisterStateCreator(gameIdle);
    StateCreatorRegistry::RegisterStateCreator(hunker);
    // This squad gets no order that would start a state, so the controller is told to work out
    // again whether it needs state processing before the step runs.
    squad->GetController()->RefreshStateProcessingRequired();
    sim.world.Simulate();
    EXPECT_EQ(squad->GetController()->GetStateProcessor().GetCurrentState(), nullptr);
    // With the game's idle state, that is what runs.
    Squad* plain = sim.world.CreateSquad(sim.SquadBlueprint("s"), kPlayerA);
    plain->GetController()->RefreshStateProcessingRequired();
    sim.world.Simulate();
    EXPECT_EQ(plain->GetController()->GetStateProcessor().GetCurrentState(),
              plain->GetController()->QIState(SSID_Idle));
}

// Two squads of walkers with health, construction and combat behaviour, ordered about.
struct SaveMatch
{
    // Sets health, construction and berserk to particular values and leaves both squads on the
    // move, so that the saves are taken from a match in progress and not from one at rest. Two
    // objects built this way must start out equal.
    SaveMatch()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* walker =
            sim.blueprints.Make("walker", {"moving_ext", "health_ext", "construction_ext"});
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 3.0f);
        sim.blueprints.SetValue(walker, "health_ext", "hitpoints", 80.0f);
        const PropertyBagGroup* squadBlueprint =
            sim.SquadBlueprint("s", {"squad_combat_behaviour_ext"});
        sim.blueprints.SetValue(squadBlueprint, "squad_combat_behaviour_ext",
                                "melee_leash_distance", 12.0f);
        squads = {sim.SpawnSquad(squadBlueprint, walker, kPlayerA, 3, 0.0f, 0.0f),
                  sim.SpawnSquad(squadBlueprint, walker, simtest::kEnemy, 2, 9.0f, 9.0f)};
        Entity* first = sim.world.GetEntityFromID(squads[0]->GetMemberIDs()[0]);
        static_cast<HealthExt*>(first->GetController()->QI(EXTID_Health))->SetHealth(33.0f);
        static_cast<ConstructionExt*>(first->GetController()->QI(EXTID_Construction))
            ->SetConstructionLeft(0.25f);
        static_cast<SquadCombatBehaviourExt*>(
            squads[1]->GetController()->QI(SEXTID_CombatBehaviour))
            ->SetBerserk(true);
        sim.world.DoCommand(*MoveCommand(*squads[0], 30.0f, 0.0f));
        sim.world.DoCommand(*MoveCommand(*squads[1], -10.0f, 20.0f));
    }
    // Every controller, entities then squads, in id order.
    std::vector<ControllerBase*> Controllers() const
    {
        std::vector<ControllerBase*> controllers;
        std::vector<uint32_t> entities;
        for (const Squad* squad : squads)
        {
            entities.insert(entities.end(), squad->GetMemberIDs().begin(),
                            squad->GetMemberIDs().end());
        }
        // Sorting makes the order depend on the ids alone. With the squads appended in a fixed
        // order, index i means the same controller on each call as long as the members stay the
        // same.
        std::sort(entities.begin(), entities.end());
        controllers.reserve(entities.size() + squads.size());
        for (uint32_t id : entities)
        {
            controllers.push_back(sim.world.GetEntityFromID(id)->GetController());
        }
        for (const Squad* squad : squads)
        {
            controllers.push_back(squad->GetController());
        }
        return controllers;
    }
    // Advances the match by one step and returns the checksum of the world after it, so two
    // matches can be compared call by call.
    uint32_t Step()
    {
        // Two matches live side by side: the one that steps is the world its states reach.
        g_World = &sim.world;
        sim.world.Simulate();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }

    simtest::SimWorld sim;
    // Plain pointers to squads made in the world of sim; nothing here deletes them.
    std::vector<Squad*> squads;
};

// One match simply plays on. The other is saved after 12 steps, disturbed, and loaded again in
// place, and must then give the same checksums as the first for 20 more steps.
TEST(ControllerSave, SaveLoadSaveIsByteIdenticalAndPlayGoesOnAsIfUninterrupted)
{
    SaveMatch played;
    SaveMatch reloaded;
    for (int i = 0; i < 12; ++i)
    {
        // If the matches already differed here, a later difference would say nothing about saving,
        // so the test stops at once.
        ASSERT_EQ(played.Step(), reloaded.Step());
    }
    std::vector<std::vector<uint8_t>> saved;
    for (ControllerBase* controller : reloaded.Controllers())
    {
        saved.push_back(simtest::SaveBytes(*controller));
        ASSERT_FALSE(saved.back().empty());
    }
    // Disturb what the saves hold, then read them back over it.
    Entity* first = reloaded.sim.world.GetEntityFromID(reloaded.squads[0]->GetMemberIDs()[0]);
    // Health goes to 1, construction left to 0, berserk to false and the leash from 12 to 1. A
    // value the load failed to restore would show up in the second save or in the steps that
    // follow.
    static_cast<HealthExt*>(first->GetController()->QI(EXTID_Health))->SetHealth(1.0f);
    static_cast<ConstructionExt*>(first->GetController()->QI(EXTID_Construction))
        ->SetConstructionLeft(0.0f);
    auto* behaviour = static_cast<SquadCombatBehaviourExt*>(
        reloaded.squads[1]->GetController()->QI(SEXTID_CombatBehaviour));
    behaviour->SetBerserk(false);
    behaviour->SetMeleeLeashDistance(1.0f);
    const std::vector<ControllerBase*> controllers = reloaded.Controllers();
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        // Loads over the live controller, then saves it again: equal bytes mean that what was read
        // is what gets written. A failed load ends the test, since the later steps would have
        // nothing to prove.
        ASSERT_TRUE(simtest::LoadBytes(*controllers[i], saved[i])) << i;
        EXPECT_EQ(simtest::SaveBytes(*controllers[i]), saved[i]) << i;
    }
    // As the world's reader does once every controller is read.
    for (ControllerBase* controller : controllers)
    {
        // Sent in a loop of its own, so that no controller hears of the loaded game before the
        // last one has been read.
        controller->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    }
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(played.Step(), reloaded.Step()) << i;
    }
}

TEST(ControllerSave, ATruncatedSaveIsRefused)
{
    SaveMatch match;
    ControllerBase* controller = match.Controllers().front();
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*controller);
    // Cuts the save once in the middle and once just before its final byte, so a loss of a single
    // byte at the end must be noticed as well.
    for (size_t cut : {bytes.size() / 2, bytes.size() - 1})
    {
        EXPECT_FALSE(simtest::LoadBytes(
            *controller,
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut))))
            << cut;
    }
    // The same controller has refused two loads by now. The complete bytes must still be accepted,
    // so a refusal may not leave it unable to load.
    EXPECT_TRUE(simtest::LoadBytes(*controller, bytes));
}
}  // namespace
