// Each AI command kind against a squad in the states the commands look at (move 1, combat 3,
// capture 4, ability 5, construction 6, retreat 10, attack-move 12): whether it counts as
// started and as complete, what it sends, and that a command for an owner it does not apply to
// never blocks a queue.

#include "game/gamemod/ai/aicommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "aitestsupport.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
// A squad state of any id that runs until it is replaced.
class StandInState final : public BaseState
{
public:
    explicit StandInState(int32_t id) : BaseState(id, "StandIn")
    {
        // One internal state whose handler answers its events with NO_TRANSITION, so it does not
        // end by its own doing and the squad stays in the state id the test has picked.
        AddInternalState(
            0, 0, IK_Plain, [](const Event&) { return NO_TRANSITION; }, "Run");
    }
};

// SSID_Idle is not among them, which is why the stop command counts as started in none of these.
// The test after the table covers the idle state.
constexpr int32_t kStates[] = {SSID_Move,         SSID_Combat,  SSID_Capture,   SSID_Ability,
                               SSID_Construction, SSID_Retreat, SSID_AttackMove};

class AICommandTest : public ::testing::Test
{
protected:
    // Runs after the in-class initializers further down, so the world, the squad and the
    // blueprints already exist when these entities are spawned.
    AICommandTest()
    {
        destination.SetPosition({60.0f, 0.0f, 60.0f});
        structure = w.sim.Spawn(structureBlueprint, simtest::kPlayerA, 30.0f, 30.0f);
        enemy = w.sim.Spawn(w.soldier, simtest::kEnemy, 40.0f, 40.0f);
        point = w.sim.Spawn(pointBlueprint, 0, 20.0f, 20.0f);
        structureTarget.SetEntity(*structure);
        enemyTarget.SetEntity(*enemy);
        // Fills in the first target and leaves the rest of the list as it was created.
        targets[0] = destination;
        holdtest::AddBag<AbilityBag>(ability).activation = AbilityBag::AA_Timed;
    }

    // The squad enters a state of that id, entered with an order that carries the target (and
    // the ability, for the ability state).
    void EnterState(int32_t id, const Target& target)
    {
        auto* state = new StandInState(id);
        SquadController* controller = squad->GetController();
        controller->AddState(state, true);
        // The order is an SCMD_Move for each state id, because it serves here only to carry the
        // target data into the state.
        std::unique_ptr<WorldCommand> order = WorldDoCommandSquad(SCMD_Move, false, w.Me(), *squad);
        // The ability state gets a list record with the ability's id and its targets; the other
        // states get a single target.
        if (id == SSID_Ability)
        {
            AbilityTargetListData data;
            data.abilityID = ability->GetID();
            data.targets[0] = target;
            ASSERT_TRUE(PackCustomData(*order, data, CustomDataKind::AbilityTargetListData));
        }
        else
        {
            ASSERT_TRUE(SetCommandSingleTargetData(*order, target));
        }
        controller->GetStateProcessor().ChangeStateNow(state, order.get());
        // If the change were refused, the cases would go on to test the state before it, so this
        // is asserted each time.
        ASSERT_EQ(controller->GetStateProcessor().GetCurrentState(), state);
    }

    // The squad gets an attack-move state, as a squad with a combat behaviour has.
    void GiveAttackMoveState()
    {
        // Adds the state without entering it: the squad becomes able to attack-move but stays in
        // its present state.
        squad->GetController()->AddState(new StandInState(SSID_AttackMove), true);
    }

    // Has to stay ahead of the members below: the squad and the blueprints are made from it by
    // initializers that run in order of declaration.
    aitest::CommandWorld w;
    Squad* squad = w.MakeSquad(2);
    const PropertyBagGroup* structureBlueprint = w.sim.blueprints.Make("depot", {});
    const PropertyBagGroup* pointBlueprint = w.sim.blueprints.Make("point", {});
    const PropertyBagGroup* ability = w.sim.blueprints.Make("flare", {}, BGT_Ability);
    Entity* structure = nullptr;
    Entity* enemy = nullptr;
    Entity* point = nullptr;
    Target destination;
    Target structureTarget;
    Target enemyTarget;
    AICommand::TargetList targets;
};

TEST_F(AICommandTest, EachKindStartsInItsOwnStateAndCompletesByItsOwnTest)
{
    // Created before the table, because the capture case passes its address to each command it
    // makes.
    AICapturePoint capturePoint(nullptr, *point, nullptr, &w.proxy);
    Target pointTarget;
    pointTarget.SetEntity(*point);
    struct Case
    {
        const char* name;
        // A factory and not a finished command, since a command can remember what it has seen.
        // Each state is thus tested with a new one.
        std::function<std::unique_ptr<AICommand>()> make;
        Target stateTarget;
        // The state in which it counts as started (-1 none, 0 every one); complete in it, and
        // complete in the others.
        int32_t startedIn;
        bool completeWhenStarted;
        bool completeOtherwise;
    };
    const Case cases[] = {
        {"move", [&] { return std::make_unique<AICommand_SquadMove>(destination, false, 1.0f); },
         destination, SSID_Move, false, false},
        {"attack-move",
         [&] { return std::make_unique<AICommand_SquadMove>(destination, true, 1.0f); },
         destination, SSID_AttackMove, false, false},
        {"attack a position: done once seen fighting there",
         [&] { return std::make_unique<AICommand_SquadAttack>(destination); }, destination,
         SSID_Combat, true, false},
        {"attack an entity: not done while it fights it",
         [&] { return std::make_unique<AICommand_SquadAttack>(enemyTarget); }, enemyTarget,
         SSID_Combat, false, false},
        {"capture a point the squad cannot take: done",
         [&] { return std::make_unique<AICommand_SquadCapture>(&capturePoint); }, pointTarget,
         SSID_Capture, true, true},
        {"construct: not done while constructing",
         [&]
         {
             // The site is where the fixture's structure stands, x 30 and z 30, and that structure
             // is the target carried by the state in this case.
             return std::make_unique<AICommand_SquadConstruct>(structureBlueprint,
                                                               Math::Vector3f{30.0f, 0.0f, 30.0f},
                                                               Math::Vector3f{0.0f, 0.0f, 1.0f});
         },
         structureTarget, SSID_Construction, false, false},
        {"help construct a finished structure: done",
         [&]
         { return std::make_unique<AICommand_SquadHelpConstruct>(ConstEntityPointer(structure)); },
         structureTarget, SSID_Construction, true, true},
        {"ability on targets: not done while using it",
         [&] { return std::make_unique<AICommand_SquadAbilityTargeted>(ability, targets); },
         destination, SSID_Ability, false, false},
        {"ability the squad may use and has not: waits",
         [&] { return std::make_unique<AICommand_SquadAbility>(ability); }, destination, -1, false,
         false},
        {"toggle off an ability that does not run",
         [&] { return std::make_unique<AICommand_SquadAbilityToggleOff>(ability); }, destination, 0,
         true, true},
        {"retreat: not done while retreating",
         [&] { return std::make_unique<AICommand_SquadRetreat>(); }, destination, SSID_Retreat,
         false, false},
        {"stop: no state here is idle", [&] { return std::make_unique<AICommand_SquadStop>(); },
         destination, -1, false, false},
        {"load into a hold it is not in",
         [&] { return std::make_unique<AICommand_SquadLoad>(structureTarget); }, structureTarget,
         -1, false, false},
        {"unload a squad in no hold", [&] { return std::make_unique<AICommand_SquadUnload>(); },
         destination, 0, true, true},
    };
    const ConstOwnerPointer owner(squad);
    for (const Case& c : cases)
    {
        // The 14 cases against 7 states make 98 pairs. They share one squad, whose state is
        // replaced at each step.
        for (int32_t state : kStates)
        {
            SCOPED_TRACE(std::string(c.name) + ", state " + std::to_string(state));
            EnterState(state, c.stateTarget);
            // Made after the squad is already in the state and never executed, so the answers rest
            // on the squad's state and target and not on an order this command has sent.
            const std::unique_ptr<AICommand> command = c.make();
            // With startedIn 0 each state matches. With -1 none does, so such a case is checked as
            // not started throughout.
            const bool started = c.startedIn == 0 || c.startedIn == state;
            // Asked before IsComplete, because a command can remember from this call that it was
            // seen running. The stop command in the next test depends on that.
            EXPECT_EQ(command->HasStarted(owner), started);
            EXPECT_EQ(command->IsComplete(owner),
                      started ? c.completeWhenStarted : c.completeOtherwise);
        }
    }
}

TEST_F(AICommandTest, CommandsThatWaitForTheSquadToMoveOnCompleteOnceItHas)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<AICommand>()> make;
        int32_t state;
        Target stateTarget;
    };
    const Case cases[] = {
        {"attack an entity", [&] { return std::make_unique<AICommand_SquadAttack>(enemyTarget); },
         SSID_Combat, enemyTarget},
        {"construct",
         [&]
         {
             return std::make_unique<AICommand_SquadConstruct>(structureBlueprint,
                                                               Math::Vector3f{30.0f, 0.0f, 30.0f},
                                                               Math::Vector3f{0.0f, 0.0f, 1.0f});
         },
         SSID_Construction, structureTarget},
        {"ability on targets",
         [&] { return std::make_unique<AICommand_SquadAbilityTargeted>(ability, targets); },
         SSID_Ability, destination},
        {"retreat", [&] { return std::make_unique<AICommand_SquadRetreat>(); }, SSID_Retreat,
         destination},
    };
    const ConstOwnerPointer owner(squad);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One command object lives through both states. The table above has these same kinds as
        // not complete in a foreign state; here they are complete in one, because they were seen
        // running first. That memory tells "finished" from "not yet begun".
        const std::unique_ptr<AICommand> command = c.make();
        EnterState(c.state, c.stateTarget);
        ASSERT_TRUE(command->HasStarted(owner));
        EXPECT_FALSE(command->IsComplete(owner));
        EnterState(SSID_Idle, destination);
        EXPECT_TRUE(command->IsComplete(owner)) << "the squad moved on";
    }
    AICommand_SquadStop stop;
    EnterState(SSID_Idle, destination);
    // The command notes the idle state during this call. The squad then moves off and the stop
    // still counts as complete, whereas a stop that never saw the squad idle is not complete in
    // SSID_Move.
    EXPECT_TRUE(stop.HasStarted(owner));
    EnterState(SSID_Move, destination);
    EXPECT_TRUE(stop.IsComplete(owner)) << "seen idle once";
    AICommand_SquadMove move(destination, false, 1.0f);
    // Aims at the first member's own position, so the distance is 0 and within the limit of 1. The
    // other move aims at (60, 0, 60). The squad is in SSID_Move for both, so the distance decides
    // and not the state.
    Target near;
    near.SetPosition(w.Member(squad, 0)->GetPosition());
    AICommand_SquadMove arrived(near, false, 1.0f);
    EXPECT_FALSE(move.IsComplete(owner));
    EXPECT_TRUE(arrived.IsComplete(owner)) << "the leader is within the arrival distance";
}

TEST_F(AICommandTest, ACommandForAnOwnerItDoesNotApplyToNeverBlocks)
{
    const ConstOwnerPointer player(w.Me());
    // Default-made, so it refers to no owner at all.
    const ConstOwnerPointer gone;
    const ConstOwnerPointer squadOwner(squad);
    // An empty list, used below as the facing of a player ability that does have targets.
    AICommand::TargetList empty;
    std::vector<std::unique_ptr<AICommand>> squadCommands;
    squadCommands.push_back(std::make_unique<AICommand_SquadMove>(destination, true, 1.0f));
    squadCommands.push_back(std::make_unique<AICommand_SquadAttack>(enemyTarget));
    squadCommands.push_back(std::make_unique<AICommand_SquadStop>());
    squadCommands.push_back(std::make_unique<AICommand_SquadRetreat>());
    squadCommands.push_back(std::make_unique<AICommand_SquadLoad>(structureTarget));
    for (const auto& command : squadCommands)
    {
        SCOPED_TRACE(command->GetName());
        // Started and complete at once lets a queue go on to its next command, where a false
        // answer would leave it waiting for something that cannot happen.
        for (const ConstOwnerPointer& owner : {player, gone})
        {
            EXPECT_TRUE(command->HasStarted(owner));
            EXPECT_TRUE(command->IsComplete(owner));
        }
    }
    // The case owns its command through a unique_ptr, which cannot be copied, so the loop below
    // has to take the cases by reference.
    struct Case
    {
        const char* name;
        std::unique_ptr<AICommand> command;
        ConstOwnerPointer owner;
    };
    // The first three pair a command with a kind of owner it does not apply to. In the last the
    // owner fits, but the facing list is empty.
    Case cases[] = {
        {"a player upgrade for a squad",
         std::make_unique<AICommand_Produce>(ProductionItem::PITEM_PlayerUpgrade, ability),
         squadOwner},
        {"a spawn for a player",
         std::make_unique<AICommand_Produce>(ProductionItem::PITEM_Spawn, ability), player},
        {"a player ability for a squad", std::make_unique<AICommand_PlayerAbility>(ability),
         squadOwner},
        {"a player ability facing nothing",
         std::make_unique<AICommand_PlayerAbility>(ability, targets, empty), player},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        w.submitted.commands.clear();
        // Executed before the questions are asked: a command that has sent nothing must still
        // report itself started and complete, or it would wait for an order that was never given.
        c.command->Execute(w.proxy, c.owner);
        EXPECT_TRUE(w.submitted.commands.empty()) << "nothing sent";
        EXPECT_TRUE(c.command->HasStarted(c.owner));
        EXPECT_TRUE(c.command->IsComplete(c.owner));
    }
}

TEST_F(AICommandTest, ExecuteSendsTheOrderOfItsKindThroughTheProxy)
{
    // Without this the attack-move case would send SCMD_Move, the fallback that has its own test
    // further down.
    GiveAttackMoveState();
    AICapturePoint capturePoint(nullptr, *point, nullptr, &w.proxy);
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<AICommand>()> make;
        ConstOwnerPointer owner;
        // Compared as a whole, so an extra order or a wrong sequence fails as well. An empty list
        // demands that nothing is sent, as for a squad that is in no hold.
        std::vector<uint32_t> codes;
    };
    const ConstOwnerPointer squadOwner(squad);
    const ConstOwnerPointer player(w.Me());
    const Case cases[] = {
        {"move",
         [&] { return std::make_unique<AICommand_SquadMove>(destination, false, 2.0f); },
         squadOwner,
         {SCMD_Move}},
        {"attack-move",
         [&] { return std::make_unique<AICommand_SquadMove>(destination, true, 2.0f); },
         squadOwner,
         {SCMD_AttackMove}},
        {"attack",
         [&] { return std::make_unique<AICommand_SquadAttack>(enemyTarget); },
         squadOwner,
         {SCMD_Attack}},
        {"capture",
         [&] { return std::make_unique<AICommand_SquadCapture>(&capturePoint); },
         squadOwner,
         {SCMD_Capture}},
        {"help construct",
         [&]
         { return std::make_unique<AICommand_SquadHelpConstruct>(ConstEntityPointer(structure)); },
         squadOwner,
         {SCMD_BuildStructure}},
        {"construct",
         [&]
         {
             // Ordered for a squad but sent as a player command, PCMD_ConstructStructure; the
             // other orders expected for the squad owner are squad commands.
             return std::make_unique<AICommand_SquadConstruct>(structureBlueprint,
                                                               Math::Vector3f{30.0f, 0.0f, 30.0f},
                                                               Math::Vector3f{0.0f, 0.0f, 1.0f});
         },
         squadOwner,
         {PCMD_ConstructStructure}},
        {"ability",
         [&] { return std::make_unique<AICommand_SquadAbility>(ability); },
         squadOwner,
         {SCMD_Ability}},
        {"ability on targets",
         [&] { return std::make_unique<AICommand_SquadAbilityTargeted>(ability, targets); },
         squadOwner,
         {SCMD_Ability}},
        {"load",
         [&] { return std::make_unique<AICommand_SquadLoad>(structureTarget); },
         squadOwner,
         {SCMD_Load}},
        {"retreat",
         [&] { return std::make_unique<AICommand_SquadRetreat>(destination); },
         squadOwner,
         {SCMD_Retreat}},
        {"stop", [&] { return std::make_unique<AICommand_SquadStop>(); }, squadOwner, {SCMD_Stop}},
        {"player ability",
         [&] { return std::make_unique<AICommand_PlayerAbility>(ability); },
         player,
         {PCMD_Ability}},
        {"player upgrade",
         [&] {
             // The ability blueprint serves as the upgrade here; the expected PCMD_Upgrade follows
             // from the item type.
             return std::make_unique<AICommand_Produce>(ProductionItem::PITEM_PlayerUpgrade,
                                                        ability);
         },
         player,
         {PCMD_Upgrade}},
        {"unload from no hold",
         [&] { return std::make_unique<AICommand_SquadUnload>(); },
         squadOwner,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the orders of the previous case, so the codes compared below belong to this one
        // alone.
        w.submitted.commands.clear();
        const std::unique_ptr<AICommand> command = c.make();
        command->Execute(w.proxy, c.owner);
        EXPECT_EQ(w.submitted.Codes(), c.codes);
        for (const auto& sent : w.submitted.commands)
        {
            // Orders for the squad must carry its player's id too, not just those given for the
            // player.
            EXPECT_EQ(sent->GetPlayerID(), simtest::kPlayerA);
        }
    }
}

// A squad without an attack-move state would refuse the order at every send: it is walked
// there instead, and the walk is what counts as started.
TEST_F(AICommandTest, ASquadThatCannotAttackMoveIsWalkedThere)
{
    // GiveAttackMoveState is not called in this test, so the squad lacks the state that the
    // attack-move needs.
    AICommand_SquadMove move(destination, true, 2.0f);
    move.Execute(w.proxy, ConstOwnerPointer(squad));
    EXPECT_EQ(w.submitted.Codes(), std::vector<uint32_t>{SCMD_Move});
    // The order has only been collected so far and the squad has entered no state for it, so
    // sending alone does not count as a start.
    EXPECT_FALSE(move.HasStarted(ConstOwnerPointer(squad)));
    EnterState(SSID_Move, destination);
    EXPECT_TRUE(move.HasStarted(ConstOwnerPointer(squad)));
}

TEST_F(AICommandTest, AnAttackMoveFacesItsDestinationOnlyWhenThatIsAPosition)
{
    // Needed so that the order goes out as an attack-move and not as the plain walk tested above.
    GiveAttackMoveState();
    // Runs once with a position and once with an entity; the target's kind is the sole difference
    // between the two orders.
    for (const Target& target : {destination, enemyTarget})
    {
        w.submitted.commands.clear();
        AICommand_SquadMove move(target, true, 3.0f);
        move.Execute(w.proxy, ConstOwnerPointer(squad));
        // An ASSERT and not an EXPECT, because the lines below index the first command.
        ASSERT_EQ(w.submitted.commands.size(), 1u);
        MoveTargetFacingData data;
        ASSERT_TRUE(UnpackCustomData(*w.submitted.commands[0], data));
        EXPECT_EQ(data.target.GetKind(), target.GetKind());
        // The third constructor argument reaches the order as its approach distance, for both
        // kinds of target.
        EXPECT_FLOAT_EQ(data.approachDistance, 3.0f);
        // For the position at (60, 0, 60) the order has to carry a direction to face; for the
        // enemy entity the facing stays TK_None.
        EXPECT_EQ(data.facing.GetKind(),
                  target.GetKind() == Target::TK_Position ? Target::TK_Direction : Target::TK_None);
    }
}
}  // namespace
