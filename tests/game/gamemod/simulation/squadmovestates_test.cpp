// The squad stop, idle, hunker-down, move, weapon transition, capture and retreat states, the
// game's parallel processor and its stand-in sub-states, in tables of their edge cases; and the
// order of the labels in each state's sync token.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/tracehandlers.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/crc/synccheck.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/squadcaptureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/commonmovetostate.h"
#include "game/gamemod/simulation/states/delaystate.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/squadstatecapture.h"
#include "game/gamemod/simulation/states/squadstatehunkerdown.h"
#include "game/gamemod/simulation/states/squadstateidle.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstateretreat.h"
#include "game/gamemod/simulation/states/squadstatestop.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/states/statecapture.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"
#include "support/probeactions.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// A weapon that needs setting up and follows its set-up mode: mode 1 sets it up, mode 0
// starts its tear-down, which the test finishes.
class SetupWeapon : public simtest::FakeWeapon
{
public:
    // Starts torn down, so a test that needs a team with its weapon already set up has to write
    // WS_Idle into state itself before it gives the order.
    SetupWeapon()
    {
        setup = 10;
        teardown = 10;
        state = WS_TornDown;
    }
    // Both answers read the public flags at the moment of the call, so a test may change them
    // after the weapon has been installed, as the idle set-up test does for its three cases.
    bool IsAlwaysSetup() const override { return always; }
    bool AllowsAutomaticSetup() const override { return automatic; }
    bool always = false;
    bool automatic = false;
};

// Stands in for a member's combat extension under EXTID_Combat and is its own weapons record, with
// one weapon on one hardpoint. It keeps a log of set-up requests, so a test can check both what a
// squad state asked for and at which tick.
class SetupCombat : public EntityExtension, public CombatWeaponsRecord
{
public:
    explicit SetupCombat(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    int32_t GetExtensionID() const override { return EXTID_Combat; }
    const char* GetName() const override { return "SetupCombat"; }
    size_t GetHardpointRecordCount() const override { return 1; }
    // The record and GetCurrentWeapon() point to the weapon held inside this extension, so a test
    // that writes weapon.state changes what the states read next.
    Hardpoint GetHardpointRecord(size_t /*index*/) const override { return {0, &weapon}; }
    const WeaponRecord* GetCurrentWeapon() const override { return &weapon; }
    float GetMaxWeaponRange() const override { return 30.0f; }
    // Mode 1 jumps straight to WS_Idle with no set-up time. Any other mode goes to WS_TearDown and
    // stays there until a test writes WS_TornDown, which lets a test hold a team in the middle of
    // packing for as long as it likes.
    void SetSetupWeaponsMode(int32_t mode, int32_t /*flag*/) override
    {
        // The two logs grow together: modes[i] and modeTicks[i] belong to the same call.
        modes.push_back(mode);
        modeTicks.push_back(g_World->GetTick());
        weapon.state = mode == 1 ? WeaponRecord::WS_Idle : WeaponRecord::WS_TearDown;
    }
    SetupWeapon weapon;
    std::vector<int32_t> modes;
    std::vector<uint32_t> modeTicks;
};

// The cell under (20.5, 22.5) is impassable.
class BlockedCell : public PathBlockMap
{
public:
    // Registers itself as the map in use for as long as the object lives. The destructor leaves no
    // map registered, so the blocked cell affects just the test that declares it.
    BlockedCell() { SetInstance(this); }
    ~BlockedCell() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& cell) const override
    {
        // The numbers fit the fixture's 256 by 256 play area centred on the origin with cells of
        // one unit: 20.5 + 128 = 148.5 gives cell 148, and 22.5 + 128 = 150.5 gives cell 150.
        // Another play area would need other numbers here.
        return cell.x == 148 && cell.y == 150 ? 0x20 : 0;
    }
    Holder GetHolder(const PathCell& /*cell*/, const Entity& /*mover*/) const override
    {
        return H_None;
    }
};

// Holds a simulated world and the helpers that the tests share: spawn a squad, build an order,
// hand it to the world, step, and compare the running state with the squad's state objects. The
// capture and retreat fixtures build on it and swap in their own blueprints or rules.
class SquadStatesTest : public ::testing::Test
{
protected:
    SquadStatesTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        walker = sim.blueprints.Make("walker", {"moving_ext"});
        // Step counts in the tests, such as 80 steps to finish a turn or 200 to finish a retreat,
        // rest on this speed and rotation rate. Changing either value can move a state change to
        // another step.
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_capture_strategic_point_ext"});
    }
    // A derived fixture may have registered match rules that are its own member, and those are
    // already destroyed when this body runs. sim still exists here, so the instance is pointed
    // back to its rules before the world is torn down.
    ~SquadStatesTest() override { ModMatchRules::SetInstance(&sim.rules); }

    // Spawns the members in a row along x, 2 units apart: four from x = 0 stand at 0, 2, 4 and 6.
    // It uses whatever squadBlueprint holds at the time, so a test that needs other extensions
    // must replace the blueprint before the call.
    Squad& NewSquad(uint32_t owner = kPlayerA, int count = 4, float x = 0.0f, float z = 0.0f)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, walker, owner, count, x, z, 2.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            // The members are refreshed before the squad itself. Tests that install or change
            // extensions after the spawn and need the squad to notice repeat the squad's call
            // themselves.
            sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return *squad;
    }
    // Index 0 is the member the tests treat as the leader. The index must lie below the member
    // count and the member must still be in the world, because the lookup is dereferenced
    // directly.
    Entity& Member(const Squad& squad, size_t index) const
    {
        return *sim.world.GetEntityFromID(squad.GetMemberIDs()[index]);
    }
    static SquadController& Controller(Squad& squad) { return *squad.GetController(); }
    template <typename State>
    static State& StateOf(Squad& squad)
    {
        // Finds the state by its ID whether or not it is running, so a test can hold a reference
        // first and compare its address with Running() later. The cast is unchecked: State must be
        // the class that is registered under its own kStateID.
        return *static_cast<State*>(squad.GetController()->QIState(State::kStateID));
    }
    static const BaseState* Running(Squad& squad)
    {
        return squad.GetController()->GetStateProcessor().GetCurrentState();
    }
    // Builds an order addressed to the squad but without a payload, and does not carry it out.
    // Callers add the data they need, or leave it out on purpose, and then pass it to DoCommand()
    // or ask a state about it.
    static std::unique_ptr<WorldCommand> Order(const Squad& squad, uint32_t id,
                                               uint32_t player = kPlayerA, bool queued = false)
    {
        auto command = std::make_unique<WorldCommand>(
            id, queued ? WorldCommand::PT_Queued : WorldCommand::PT_Immediate, player);
        command->AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
        return command;
    }
    static Target At(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    static std::unique_ptr<WorldCommand> Move(const Squad& squad, float x, float z,
                                              bool queued = false)
    {
        auto command = Order(squad, SCMD_Move, kPlayerA, queued);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, At(x, z)));
        return command;
    }
    // One pass is one world tick, so the counts given to Step() are ticks and can be compared with
    // the tick limits of the states.
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    SetupCombat& GiveSetupWeapon(Entity& member)
    {
        return simtest::Install<SetupCombat>(*member.GetController());
    }

    simtest::SimWorld sim;
    // Neither pointer is owned here. Both are looked at when a squad is spawned, so replacing one
    // affects later squads and not those already in the world.
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

// ---- the move state ----

TEST_F(SquadStatesTest, AMoveOfPayloadKind18GivesTheRadiiOfItsDistance)
{
    struct Case
    {
        float distance, outer, inner;
        bool destinationFormation;
    };
    const Case cases[] = {
        {0.5f, 30.0f, 20.0f, true},  // below 1: the fallback radii, in formation at the end
        {12.0f, 12.0f, 5.0f, false},
        {5.0f, 5.0f, 0.0f, false},
        {1.0f, 1.0f, 0.0f, false},  // exactly 1 takes the given radii
    };
    Squad& squad = NewSquad();
    // One squad takes the orders in turn, so the table also checks that a new order overwrites
    // what the last one left. The first row turns the destination formation on, and the second
    // passes only if the flag is cleared again.
    for (const Case& c : cases)
    {
        auto command = Order(squad, SCMD_Move);
        MoveTargetDistanceData data;
        data.target = At(40.0f, 40.0f);
        data.approachDistance = c.distance;
        ASSERT_TRUE(PackCustomData(*command, data));
        sim.world.DoCommand(*command);
        const SquadStateMove& move = StateOf<SquadStateMove>(squad);
        ASSERT_EQ(Running(squad), &move) << c.distance;
        EXPECT_EQ(move.GetOuterRadius(), c.outer) << c.distance;
        EXPECT_EQ(move.GetInnerRadius(), c.inner) << c.distance;
        EXPECT_EQ(move.GetUseDestForm(), c.destinationFormation) << c.distance;
    }
    // The reissued order is a queued kind-18 move to the destination at distance 0.
    const std::unique_ptr<WorldCommand> again = StateOf<SquadStateMove>(squad).ReissueCommand();
    // The last row ordered a distance of 1, yet the reissued order must carry 0: the distance is
    // not copied from the order that started the move.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetCustomDataType(), 18);
    EXPECT_EQ(again->GetProcessType(), WorldCommand::PT_Queued);
    MoveTargetDistanceData read;
    ASSERT_TRUE(UnpackCustomData(*again, read));
    EXPECT_EQ(read.approachDistance, 0.0f);
    EXPECT_EQ(read.target.GetPosition().x, 40.0f);
}

TEST_F(SquadStatesTest, WhoMayOrderAMoveAndWithWhichPayload)
{
    Squad& squad = NewSquad();
    const SquadStateMove& move = StateOf<SquadStateMove>(squad);
    auto withTarget = [&squad](uint32_t player, const Target& target)
    {
        auto command = Order(squad, SCMD_Move, player);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, target));
        return command;
    };
    Target self;
    self.SetSquad(squad);
    // One coordinate that is not a number is enough to spoil the position; z is an ordinary 0.
    Target nan = At(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    auto wrongKind = Order(squad, SCMD_Move);
    // Flag data in a move order gives a payload that is present but of the wrong kind, which is a
    // different case from an order whose target is empty.
    ASSERT_TRUE(SetCommandFlagData(*wrongKind, 3));
    struct Case
    {
        const char* what;
        std::unique_ptr<WorldCommand> command;
        uint32_t gameType;
        bool accepted;
    };
    // The three rows for another player carry the same order and differ in the game type alone:
    // 0x10 refuses it, 2 and 8 accept it. The remaining rows come from the owner, so their result
    // depends on the target or the payload.
    Case cases[] = {
        {"owner", withTarget(kPlayerA, At(5.0f, 5.0f)), 0, true},
        {"not the owner, skirmish", withTarget(kEnemy, At(5.0f, 5.0f)), 0x10, false},
        {"not the owner, campaign", withTarget(kEnemy, At(5.0f, 5.0f)), 2, true},
        {"not the owner, multiplayer campaign", withTarget(kEnemy, At(5.0f, 5.0f)), 8, true},
        {"itself", withTarget(kPlayerA, self), 0, false},
        {"no target", withTarget(kPlayerA, Target()), 0, false},
        {"not finite", withTarget(kPlayerA, nan), 0, false},
        {"payload of another kind", std::move(wrongKind), 0, false},
    };
    for (Case& c : cases)
    {
        // The rules are read when the question is asked, so the game type has to be set before
        // each call. AcceptsCommand() merely answers: no move has started when the loop ends.
        sim.rules.gameType = c.gameType;
        EXPECT_EQ(move.AcceptsCommand(c.command.get()), c.accepted) << c.what;
    }
    // Back to game type 0, under which an order from the enemy player is refused. Left at the type
    // of another row, the last order below could be accepted and replace the destination.
    sim.rules.gameType = 0;
    // Refused through the world, the squad keeps its current order.
    sim.world.DoCommand(*Move(squad, 30.0f, 0.0f));
    ASSERT_EQ(Running(squad), &move);
    // Index 7 is the last row, the payload of another kind. A row inserted before it shifts the
    // index and would send a different order.
    sim.world.DoCommand(*cases[7].command);
    sim.world.DoCommand(*withTarget(kEnemy, At(-30.0f, 0.0f)));
    EXPECT_EQ(Running(squad), &move);
    // The running state alone would not show that the enemy's order was dropped, since that order
    // is a move too. The destination does: it stays at 30 and not at -30.
    EXPECT_EQ(move.GetDestination().GetPosition().x, 30.0f);
}

// A squad sitting in a hold takes no move order; one loading into or unloading from it does.
TEST_F(SquadStatesTest, AHeldSquadTakesNoMoveOrderUnlessItIsLoadingOrUnloading)
{
    // Replaced before either squad is spawned, so that the squad has the extension the test looks
    // up below.
    squadBlueprint = sim.SquadBlueprint("holdable", {"squad_holdable_ext"});
    Squad& squad = NewSquad();
    const Squad& house = NewSquad(kPlayerA, 1, 20.0f, 0.0f);
    SquadHoldableExt* holdable = GetSquadHoldableExtMutable(&squad);
    ASSERT_NE(holdable, nullptr);
    const SquadStateMove& move = StateOf<SquadStateMove>(squad);
    auto order = Order(squad, SCMD_Move);
    ASSERT_TRUE(SetCommandSingleTargetData(*order, At(5.0f, 5.0f)));
    const struct
    {
        int32_t state;
        bool accepted;
    } cases[] = {{SquadHoldableExt::HS_Held, false},
                 {SquadHoldableExt::HS_Loading, true},
                 {SquadHoldableExt::HS_Unloading, true}};
    for (const auto& c : cases)
    {
        // The hold is named by the entity ID of the other squad's one member. The order is the
        // same object in the three cases, so the answer changes with the hold state alone.
        holdable->SetHold(house.GetMemberIDs()[0], c.state);
        EXPECT_EQ(move.AcceptsCommand(order.get()), c.accepted) << c.state;
    }
}

TEST_F(SquadStatesTest, BadSquadOrdersAreRefusedWithATraceAndTheOrderStays)
{
    std::string traced;
    // Lines are appended and not replaced, because one refused order may trace several lines and
    // the expected text may be in any of them. The string is cleared before each order, so no case
    // can pass on the text of an earlier one.
    const int handler = dbTrace::AddHandler([&traced](const char* line) { traced += line; });
    Squad& squad = NewSquad();
    sim.world.DoCommand(*Move(squad, 30.0f, 0.0f));
    const SquadStateMove& move = StateOf<SquadStateMove>(squad);
    ASSERT_EQ(Running(squad), &move);
    struct Case
    {
        const char* what;
        std::unique_ptr<WorldCommand> command;
        const char* trace;
    };
    auto unknownSquad =
        std::make_unique<WorldCommand>(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    // No squad here has the ID 4242. The payload is a good position, so the receiver is the one
    // thing wrong with this order.
    unknownSquad->AddReceiver(WorldCommandReceiver::RT_Squad, 4242);
    EXPECT_TRUE(SetCommandSingleTargetData(*unknownSquad, At(0.0f, 0.0f)));
    auto wrongKind = Order(squad, SCMD_Move);
    EXPECT_TRUE(SetCommandFlagData(*wrongKind, 1));
    auto unknownPoint = Order(squad, SCMD_Capture);
    Entity& gone = *sim.Spawn(walker, kPlayerA, 5.0f, 5.0f);
    Target target;
    // The target has to be taken while the entity exists, and the entity deleted afterwards. The
    // order then names something the world no longer knows, which cannot be had by building a
    // target from nothing.
    target.SetEntity(gone);
    sim.world.DeleteEntity(gone.GetID());
    EXPECT_TRUE(SetCommandSingleTargetData(*unknownPoint, target));
    // The expected texts are pieces of the trace lines and must change along with them. The last
    // one contains the number of the capture command, 47, so it also fails if that command is
    // renumbered.
    Case cases[] = {
        {"unknown squad", std::move(unknownSquad), "the world does not know"},
        {"payload of another kind", std::move(wrongKind), "refuses"},
        {"unknown point", std::move(unknownPoint), "refuses command 47"},
    };
    for (Case& c : cases)
    {
        traced.clear();
        sim.world.DoCommand(*c.command);
        EXPECT_NE(traced.find(c.trace), std::string::npos) << c.what << ": " << traced;
        EXPECT_EQ(Running(squad), &move) << c.what;
        EXPECT_EQ(move.GetDestination().GetPosition().x, 30.0f) << c.what;
    }
    dbTrace::RemoveHandler(handler);
}

TEST_F(SquadStatesTest, AFaceOnlyOrderStaysAtTheLeaderAndTurnsTheSquad)
{
    Squad& squad = NewSquad();
    Entity& leader = Member(squad, 0);
    // A copy and not a reference, since the checks after the 80 steps need the place where the
    // leader stood before the order.
    const Math::Vector3f start = leader.GetPosition();
    auto face = Order(squad, SCMD_Face);
    ASSERT_TRUE(SetCommandSingleTargetData(*face, At(0.0f, -50.0f)));
    sim.world.DoCommand(*face);
    const SquadStateMove& move = StateOf<SquadStateMove>(squad);
    ASSERT_EQ(Running(squad), &move);
    EXPECT_EQ(move.GetDestination().GetPosition().x, start.x);
    EXPECT_EQ(move.GetDestination().GetPosition().z, start.z);
    EXPECT_TRUE(move.GetUseFacing());
    EXPECT_TRUE(move.GetIgnoreLeaderDestForm() == true);  // face-only: the flag of the order
    // The facing point lies 10 units from the leader towards the order's point.
    const Math::Vector3f squadCentre{3.0f, 0.0f, 0.0f};
    // The direction runs from the squad's centre to the ordered point, but is laid off from the
    // leader. From (3, 0) to (0, -50) it is (-3, -50) with length about 50.09, so the facing point
    // lies about -0.60 in x and -9.98 in z from the leader. Starting from the leader would give no
    // x offset at all.
    const float length = std::sqrt(3.0f * 3.0f + 50.0f * 50.0f);
    EXPECT_NEAR(move.GetFacingPos().x, start.x + 10.0f * (0.0f - squadCentre.x) / length, 1e-4f);
    EXPECT_NEAR(move.GetFacingPos().z, start.z + 10.0f * -50.0f / length, 1e-4f);
    Step(80);
    EXPECT_EQ(Running(squad), &StateOf<SquadStateIdle>(squad));
    // The leader ends where it stood (within its spot's tolerance), facing the point.
    EXPECT_NEAR(leader.GetPosition().x, start.x, 0.3f);
    EXPECT_NEAR(leader.GetPosition().z, start.z, 0.3f);
    // A unit heading straight down the z axis has z = -1, so this bound allows a small turn error
    // but not the heading of a member that merely stopped turning half way.
    EXPECT_LT(leader.GetHeading().z, -0.9f);
}

TEST_F(SquadStatesTest, AHeavyWeaponTeamPacksUpBeforeItMoves)
{
    Squad& squad = NewSquad(kPlayerA, 2);
    SetupCombat& weapon = GiveSetupWeapon(Member(squad, 0));
    weapon.weapon.state = WeaponRecord::WS_Idle;  // set up
    const Math::Vector3f start = Member(squad, 0).GetPosition();
    sim.world.DoCommand(*Move(squad, 50.0f, 0.0f));
    const SquadStateMove& move = StateOf<SquadStateMove>(squad);
    ASSERT_EQ(move.GetCurrentState(), SquadStateMove::STATE_WEAPONTRANSITION);
    // The request arrives within DoCommand(), before any step: the move state enters its weapon
    // transition as part of starting.
    EXPECT_EQ(weapon.modes, std::vector<int32_t>{0});  // held torn down
    Step(5);
    EXPECT_EQ(move.GetCurrentState(), SquadStateMove::STATE_WEAPONTRANSITION);
    EXPECT_EQ(Member(squad, 0).GetPosition().x, start.x);  // nobody walks while it packs
    // The fake weapon does not finish packing by itself. This write ends the tear-down, and the
    // two steps after it give the move state time to notice and go on to STATE_MOVE.
    weapon.weapon.state = WeaponRecord::WS_TornDown;
    Step(2);
    EXPECT_EQ(move.GetCurrentState(), SquadStateMove::STATE_MOVE);
    Step(5);
    EXPECT_GT(Member(squad, 0).GetPosition().x, start.x);
}

TEST_F(SquadStatesTest, WaitTicksHoldTheMoveUnlessTheSquadIsAlerted)
{
    const PropertyBagGroup* hazard = sim.blueprints.Make("hazard", {"hazard_ext"});
    struct Case
    {
        bool hazardNear;
        int startsOnUpdate;  // the update at which the move is planned
    };
    // The two squads start 200 units apart, so the hazard at x = 120 is about 22 units from the
    // second and about 220 from the first, which stays in the world. The same wait of 20 ticks
    // therefore runs out in one case and is skipped in the other.
    for (const Case& c : {Case{false, 20}, Case{true, 0}})
    {
        Squad& squad = NewSquad(kPlayerA, 2, c.hazardNear ? 100.0f : -100.0f, 0.0f);
        if (c.hazardNear)
        {
            sim.Spawn(hazard, kEnemy, 120.0f, 10.0f);
        }
        auto command = Order(squad, SCMD_Move);
        // The flag of this payload is the number of ticks to wait, and the target is the
        // destination.
        ASSERT_TRUE(PackCommandFlagTarget(*command, 20, At(0.0f, 50.0f)));
        sim.world.DoCommand(*command);
        const SquadStateMove& move = StateOf<SquadStateMove>(squad);
        int updates = 0;
        // The count stays 0 when the wait is already over as DoCommand() returns, which is what
        // the alerted squad must show. The limit of 50 keeps a wait that does not end from hanging
        // the test; the check on the state then fails.
        while (move.GetCurrentState() == SquadStateMove::STATE_WAIT && updates < 50)
        {
            Step();
            ++updates;
        }
        EXPECT_EQ(move.GetCurrentState(), SquadStateMove::STATE_MOVE) << c.hazardNear;
        EXPECT_EQ(updates, c.startsOnUpdate) << c.hazardNear;
        EXPECT_EQ(move.GetWaitTicks(), 0u);
    }
}

TEST_F(SquadStatesTest, AQueuedMoveTakesOverTenUnitsOut)
{
    Squad& squad = NewSquad();
    sim.world.DoCommand(*Move(squad, 0.0f, 60.0f));
    sim.world.DoCommand(*Move(squad, 40.0f, 60.0f, true));
    const SquadStateMove& move = StateOf<SquadStateMove>(squad);
    // The flag is set as soon as the second order is queued, while the squad is still on its way
    // to the first point.
    EXPECT_TRUE(move.GetExitOnLeaderFinish());
    const Entity& leader = Member(squad, 0);
    float handedOverAt = -1.0f;
    for (int i = 0; i < 200 && handedOverAt < 0.0f; ++i)
    {
        // The handover happens inside the step, so the distance that decided it is the one from
        // before the step. Measured afterwards, the leader would already have moved on.
        const float before = 60.0f - leader.GetPosition().z;
        Step();
        // The two destinations share z = 60 and differ in x, so x = 40 shows that the queued order
        // has taken over.
        if (move.GetDestination().GetPosition().x == 40.0f)
        {
            handedOverAt = before;
        }
    }
    // The leader was within 10 units of the first destination, not yet there.
    EXPECT_LE(handedOverAt, 10.0f);
    // Also catches a queued order that never took over: handedOverAt then still holds -1, which
    // passes the upper bound but not this one.
    EXPECT_GT(handedOverAt, 9.0f);
    EXPECT_EQ(Running(squad), &move);
}

TEST_F(SquadStatesTest, AnInvalidDestinationIsPlannedAgainOnceAtItsLastPosition)
{
    Squad& squad = NewSquad();
    Entity& marker = *sim.Spawn(walker, kPlayerA, 60.0f, 60.0f);
    auto command = Order(squad, SCMD_Move);
    Target target;
    target.SetEntity(marker);
    ASSERT_TRUE(SetCommandSingleTargetData(*command, target));
    sim.world.DoCommand(*command);
    const SquadStateMove& move = StateOf<SquadStateMove>(squad);
    ASSERT_EQ(Running(squad), &move);
    Step(3);
    // Taken after the squad is under way, so the checks below count just the plans caused by the
    // loss of the marker.
    const uint32_t plans = move.GetPlanCount();
    sim.world.DeleteEntity(marker.GetID());
    Step();
    EXPECT_EQ(move.GetDestination().GetKind(), Target::TK_Position);
    EXPECT_EQ(move.GetDestination().GetPosition().x, 60.0f);
    // Exactly one more plan: the lost entity is replaced by a fixed position, and that target
    // stays valid, so the next five updates have no reason to plan again.
    EXPECT_EQ(move.GetPlanCount(), plans + 1);
    Step(5);
    EXPECT_EQ(move.GetPlanCount(), plans + 1);  // not at every update
}

// ---- stop, idle, hunker-down and the delay ----

TEST_F(SquadStatesTest, StopThenMoveInOneFrameCarriesOutTheMove)
{
    Squad& squad = NewSquad();
    sim.world.DoCommand(*Move(squad, 40.0f, 0.0f));
    // The members need a few ticks to get moving; without them the check below that nobody moves
    // would hold even if the stop did nothing.
    Step(4);
    sim.world.DoCommand(*Order(squad, SCMD_Stop));
    ASSERT_EQ(Running(squad), &StateOf<SquadStateStop>(squad));
    // The members' stop went out at once.
    for (size_t i = 0; i < 4; ++i)
    {
        // No step has run since the stop order, so the members must have been told to stop as the
        // state was entered and not at its first update.
        EXPECT_NE(Member(squad, i).GetController()->GetDynamics()->GetMoveResult(),
                  EntityDynamics::MR_Moving)
            << i;
    }
    // A second stop is absorbed; a move is not.
    SquadStateStop& stop = StateOf<SquadStateStop>(squad);
    // True means that the state has dealt with the order itself and the controller need not start
    // anything. False leaves the order to the controller, which is why the move below replaces the
    // stop in the same frame.
    EXPECT_TRUE(stop.HandleCommand(*Order(squad, SCMD_Stop), false));
    EXPECT_FALSE(stop.HandleCommand(*Move(squad, 0.0f, 40.0f), false));
    sim.world.DoCommand(*Move(squad, 0.0f, 40.0f));
    EXPECT_EQ(Running(squad), &StateOf<SquadStateMove>(squad));
    // A stop alone ends at its first update: the squad idles.
    sim.world.DoCommand(*Order(squad, SCMD_Stop));
    Step();
    EXPECT_EQ(Running(squad), &StateOf<SquadStateIdle>(squad));
}

TEST_F(SquadStatesTest, TheMoveTypesOnMoveActionsRunWhileTheSquadMoves)
{
    testsupport::RegisterProbeActions();
    // The probe record is shared between tests, so it is emptied before the counts below are
    // taken.
    testsupport::Probes() = {};
    testsupport::BlueprintFolder folder;
    // A lifetime of -1 leaves the probe running until something stops it, so each stop counted
    // below comes from the end of a move. The folder has to be loaded before the group can be
    // looked up.
    folder.Write("move_type_bag/dash.attr",
                 "move_type_bag = { actions_performed_on_move = { "
                 "<actions\\test\\probe> { tag = \"dash\", lifetime = -1 } } }\n");
    ASSERT_TRUE(folder.Load());
    // The file is written with a forward slash and the .attr ending, while the group is looked up
    // with a backslash and without the ending.
    const uint32_t dash =
        PropertyBagGroupManager::Instance()->GetGroup("move_type_bag\\dash")->GetID();

    Squad& squad = NewSquad();
    SquadMoveTypeExt& moveType = *SquadMoveTypeExt::OfSquad(&squad);
    moveType.SetBaseMoveType(dash);
    EXPECT_FALSE(moveType.IsMoving());
    sim.world.DoCommand(*Move(squad, 40.0f, 0.0f));
    Step(2);
    EXPECT_TRUE(moveType.IsMoving());
    // Two updates have passed but the actions ran once: they start with the move and not with each
    // of its updates.
    EXPECT_EQ(testsupport::Probes().Times("dash", "execute").size(), 1u);
    // A second move ends the first and starts the actions once more.
    sim.world.DoCommand(*Move(squad, 0.0f, 40.0f));
    Step(2);
    EXPECT_EQ(testsupport::Probes().Times("dash", "execute").size(), 2u);
    // One stop against two executes shows that the first run was ended before, or as, the second
    // began, so the actions do not pile up when one move follows another.
    EXPECT_EQ(testsupport::Probes().Times("dash", "stop").size(), 1u);
    sim.world.DoCommand(*Order(squad, SCMD_Stop));
    Step();
    EXPECT_FALSE(moveType.IsMoving()) << "the move's end clears the mark";
    EXPECT_EQ(testsupport::Probes().Times("dash", "stop").size(), 2u)
        << "and stops the move type's actions";
}

class IdleReports : public GameEventSys::Listener
{
public:
    // The listener is handed game events of other kinds too, so the cast picks out the idle
    // reports and lets the others pass. Two squads reporting at one tick would leave two entries.
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        if (const auto* idle = dynamic_cast<const SquadIdleGameEvent*>(&event))
        {
            ticks.push_back(idle->ticksIdle);
        }
    }
    std::vector<int32_t> ticks;
};

TEST_F(SquadStatesTest, AnIdleSquadReportsAt511And1023TicksIdle)
{
    IdleReports reports;
    sim.eventSys.AddListener(&reports);
    Squad& squad = NewSquad(kPlayerA, 1);
    // Spawned beside the owned squad and idle for just as long. If it reported, 511 and 1023 would
    // each turn up twice in the list.
    Squad& unowned = NewSquad(Player::InvalidID, 1, 30.0f, 0.0f);  // no owner: no report
    Step(1100);
    // Comparing the whole list checks the number of reports as well as their ticks: 1100 steps go
    // past the second report, and nothing else may appear between or after the two.
    EXPECT_EQ(reports.ticks, (std::vector<int32_t>{511, 1023}));
    EXPECT_EQ(Running(squad), &StateOf<SquadStateIdle>(squad));
    EXPECT_EQ(Running(unowned), &StateOf<SquadStateIdle>(unowned));
    // The listener lives on this test's stack, so it is taken out of the event system before it
    // goes.
    sim.eventSys.RemoveListener(&reports);
}

TEST_F(SquadStatesTest, AnIdleHeavyWeaponSetsUpAsItsBlueprintAllows)
{
    struct Case
    {
        bool always, automatic;
        // Counted in ticks since the idle state began. An empty list means no request in the whole
        // run; one entry means that the request is not repeated at later updates.
        std::vector<uint32_t> setUpAtTicksIdle;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {1}},    // at its first idle update
        {false, true, {101}},  // only after more than 100 ticks of idling
    };
    for (const Case& c : cases)
    {
        Squad& squad = NewSquad(kPlayerA, 1);
        SetupCombat& weapon = GiveSetupWeapon(Member(squad, 0));
        weapon.weapon.always = c.always;
        weapon.weapon.automatic = c.automatic;
        Step(150);
        // Read after 150 steps and still the tick at which idling began, since the squad has not
        // left the idle state in between. The log holds world ticks, so this is taken off to get
        // ticks of idling.
        const uint32_t start = StateOf<SquadStateIdle>(squad).GetTickStart();
        std::vector<uint32_t> idleTicks;
        for (uint32_t tick : weapon.modeTicks)
        {
            idleTicks.push_back(tick - start);
        }
        EXPECT_EQ(idleTicks, c.setUpAtTicksIdle) << c.always << c.automatic;
        EXPECT_EQ(Running(squad), &StateOf<SquadStateIdle>(squad));
    }
}

TEST_F(SquadStatesTest, HunkerDownTakesOnlyItsCommandAndASquadThatMustHunker)
{
    Squad& squad = NewSquad(kPlayerA, 1);
    const SquadStateHunkerDown& hunker = StateOf<SquadStateHunkerDown>(squad);
    EXPECT_FALSE(hunker.AcceptsCommand(Order(squad, SCMD_Move).get()));
    EXPECT_FALSE(hunker.AcceptsCommand(Order(squad, SCMD_HunkerDown).get()));  // nobody is down
    // Without an order the state answers whether the squad has to hunker at all. Nobody is
    // unconscious here, so the answer is no; the next test gets a yes to the same question.
    EXPECT_FALSE(hunker.AcceptsCommand(nullptr));
    EXPECT_STREQ(SquadStateHunkerDown::kMedkitAbility,
                 "Ability/campaign/playable/race_ordovar/ODV_Medkit");
}

TEST_F(SquadStatesTest, AHunkeringSquadWithoutTheMedkitBlueprintWarnsOnceAndGoesOn)
{
    const PropertyBagGroup* soldier = sim.blueprints.Make("soldier", {"moving_ext", "health_ext"});
    sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 5.0f);
    sim.blueprints.SetValue(soldier, "health_ext", "cause_squad_to_hunker", 1.0f);
    // Spawned directly because NewSquad() would use the walker blueprint, which has no health
    // extension and so nothing that makes a squad hunker.
    Squad& squad = *sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 2, 0.0f, 0.0f, 2.0f);
    // This member keeps the fake's own setting, which the test relies on to mean unconscious,
    // while the other is set conscious. One member down is enough to make the squad hunker.
    auto& down = simtest::Install<simtest::FakeHealth>(*Member(squad, 0).GetController());
    simtest::Install<simtest::FakeHealth>(*Member(squad, 1).GetController()).unconscious = false;
    // The health extensions were installed after the spawn, so the squad has to look again at
    // whether it needs processing. No order follows: it goes into the hunker state on its own at
    // the next step.
    squad.GetController()->RefreshStateProcessingRequired();
    const SquadStateHunkerDown& hunker = StateOf<SquadStateHunkerDown>(squad);
    EXPECT_TRUE(hunker.AcceptsCommand(nullptr));
    EXPECT_TRUE(hunker.AcceptsCommand(Order(squad, SCMD_HunkerDown).get()));
    Step();
    ASSERT_EQ(Running(squad), &hunker);
    // Hunkering runs the idle state inside itself, so idle is active here although the running
    // state is the hunker state.
    EXPECT_EQ(hunker.GetActiveSubstate(), &StateOf<SquadStateIdle>(squad));
    // The countdown (the tuning's 3 seconds) runs out: the medkit blueprint is missing.
    Step(40);
    EXPECT_TRUE(hunker.HasWarnedMissingMedkit());
    EXPECT_EQ(sim.world.GetStepCommandCount(), 0u);  // no ability order
    // A second stretch as long as the first: the missing blueprint must not end the state, which
    // depends on the unconscious member alone.
    Step(40);
    EXPECT_EQ(Running(squad), &hunker);  // it goes on hunkering
    // Once nobody is unconscious, the squad idles.
    down.unconscious = false;
    Step(2);
    EXPECT_EQ(Running(squad), &StateOf<SquadStateIdle>(squad));
}

TEST_F(SquadStatesTest, TheDelayHoldsEachNewcomerForItsDrawnTicks)
{
    Squad& squad = NewSquad(kPlayerA, 3);
    std::vector<Entity*> members = {&Member(squad, 0), &Member(squad, 1), &Member(squad, 2)};
    DelayState delay;
    delay.Enter();
    sim.world.UnLockRandom();  // as the simulation controller does around a step
    // With a maximum of 0 nobody is held and nothing is drawn.
    const uint32_t draws = sim.world.GetRandomDrawCount();
    for (const Entity* member : members)
    {
        EXPECT_FALSE(delay.HasWorkFor(*member));
    }
    delay.SetMaxDelay(6);
    for (const Entity* member : members)
    {
        EXPECT_TRUE(delay.HasWorkFor(*member));
    }
    // Released before it was ever held. It is no longer claimed and, not being handed to Update(),
    // costs no draw.
    delay.ReleaseEntity(members[2]->GetID());
    EXPECT_FALSE(delay.HasWorkFor(*members[2]));
    // The group is set before the update, as the two members are its newcomers. Their draws come
    // in the order of the list; random numbers drawn in another order would send simulations
    // apart.
    delay.SetCurrentGroup({members[0]->GetID(), members[1]->GetID()});
    delay.Update({members[0], members[1]});
    EXPECT_EQ(sim.world.GetRandomDrawCount(), draws + 2);  // one draw per newcomer, in order
    const int32_t first = delay.GetTicksLeft(members[0]->GetID());
    // With a maximum of 6 the drawn value lies between 0 and 5, so the maximum itself is not
    // reached.
    ASSERT_GE(first, 0);
    ASSERT_LT(first, 6);
    // Each further update takes one tick off. With 2 drawn, the member is held at 2 and at 1 and
    // let go at 0. With 0 drawn, the loop does not run and the member is free at once.
    for (int32_t i = 0; i < first; ++i)
    {
        EXPECT_TRUE(delay.HasWorkFor(*members[0]));
        delay.Update({members[0]});
    }
    EXPECT_FALSE(delay.HasWorkFor(*members[0]));  // its ticks ran out
    // 0 means that the record is there and has run out, -1 below means that there is no record.
    // Entering again therefore makes members 0 and 1 newcomers once more.
    EXPECT_EQ(delay.GetTicksLeft(members[0]->GetID()), 0);
    // Entering again forgets the records, not the released.
    delay.Enter();
    EXPECT_EQ(delay.GetTicksLeft(members[0]->GetID()), -1);
    EXPECT_FALSE(delay.HasWorkFor(*members[2]));
}

// ---- the common move-to sub-state ----

TEST_F(SquadStatesTest, TheMoveToRadiiKeepTheWholePartOfTheInnerRadius)
{
    struct Case
    {
        float r, inner;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fraction is cut and not rounded, so 7.9 gives 7. Negative values and a value that is not
    // a number give 0. 1e20 gives 4294967040, the largest float below 2 to the power of 32, so an
    // oversized radius is held at the top and does not wrap.
    const Case cases[] = {
        {2.5f, 2.0f},  {7.9f, 7.0f}, {0.0f, 0.0f},
        {-3.5f, 0.0f}, {nan, 0.0f},  {1e20f, 4294967040.0f},
    };
    for (const Case& c : cases)
    {
        CommonMoveToState moveTo;
        moveTo.SetInnerRadius(c.r);
        EXPECT_EQ(moveTo.GetInnerRadius(), c.inner) << c.r;
        moveTo.SetRadii(c.r);
        EXPECT_EQ(moveTo.GetInnerRadius(), c.inner) << c.r;
    }
    CommonMoveToState moveTo;
    moveTo.SetRadii(2.5f);
    // The outer radius keeps its fraction and its square is stored with it, 2.5 * 2.5 = 6.25,
    // while the inner radius from the same call is 2.
    EXPECT_EQ(moveTo.GetOuterRadius(), 2.5f);
    EXPECT_EQ(moveTo.GetOuterRadiusSqr(), 6.25f);
}

TEST_F(SquadStatesTest, TheMoveToClaimTest)
{
    Squad& squad = NewSquad(kPlayerA, 2);
    Entity& member = Member(squad, 0);
    Entity& immobile = Member(squad, 1);
    // A member with capability 1 is refused even with reissue set, so this check comes before the
    // reissue rule.
    static_cast<MovingExt*>(immobile.GetController()->QI(EXTID_Moving))->SetCapability(1);
    // The member's last move ended with "cannot path (terrain)" towards a blocked cell.
    BlockedCell blocked;
    const Target outside = At(20.5f, 22.5f);
    auto& move = *static_cast<StateMove*>(member.GetController()->QIState(ESID_Move));
    auto order = std::make_unique<WorldCommand>(CMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    order->AddReceiver(WorldCommandReceiver::RT_Entity, member.GetID());
    ASSERT_TRUE(PackMoveTarget(*order, InitMoveTarget(outside)));
    sim.world.DoCommand(*order);
    // The member has to try and fail first: the claim test below looks at how its last move ended,
    // so without these steps there would be no failure to compare with.
    Step(3);
    ASSERT_EQ(move.GetMoveExitState(), StateMove::MES_CantPathToTargetTerrain);
    struct Case
    {
        const char* what;
        const Entity* entity;
        Target target;
        bool reissue;
        float innerRadius;
        bool claimed;
    };
    // The refusal holds for the very order that failed. Row two repeats its point and distance and
    // is turned down; rows three and four change one of them and are claimed, since the old
    // failure says nothing about the new order. Reissue in row one skips the comparison.
    const Case cases[] = {
        {"reissue claims always", &member, outside, true, 0.0f, true},
        {"same point and distance, cannot path", &member, outside, false, 0.0f, false},
        {"another point", &member, At(5.0f, 5.0f), false, 0.0f, true},
        {"another approach distance", &member, outside, false, 3.0f, true},
        {"capability 1, reissue", &immobile, At(5.0f, 5.0f), true, 0.0f, false},
        {"no target", &member, Target(), true, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, so no target, flag or radius carries over from the row before.
        CommonMoveToState moveTo;
        moveTo.SetTarget(c.target);
        moveTo.SetReissue(c.reissue);
        moveTo.SetInnerRadius(c.innerRadius);
        EXPECT_EQ(moveTo.HasWorkFor(*c.entity), c.claimed) << c.what;
    }
}

// ---- member helpers ----

TEST_F(SquadStatesTest, NewcomersAndStaleMoves)
{
    Squad& squad = NewSquad(kPlayerA, 3);
    const uint32_t fresh = Member(squad, 0).GetID();
    const uint32_t mover = Member(squad, 1).GetID();
    const uint32_t idler = Member(squad, 2).GetID();
    auto order = std::make_unique<WorldCommand>(CMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    order->AddReceiver(WorldCommandReceiver::RT_Entity, mover);
    ASSERT_TRUE(PackMoveTarget(*order, InitMoveTarget(At(50.0f, 0.0f))));
    sim.world.DoCommand(*order);
    Step();
    ASSERT_EQ(GetEntityStateID(Member(squad, 1)), ESID_Move);
    ASSERT_EQ(GetEntityStateID(Member(squad, 2)), ESID_Idle);
    const std::vector<uint32_t> current = {fresh, mover, idler};
    const std::vector<uint32_t> previous = {mover, idler};
    struct Case
    {
        int32_t stateID;
        bool reissue, stale;
        std::vector<uint32_t> expected;
    };
    // The member that is missing from the previous list is returned in every row. With reissue off
    // that is all. With it on, a member of both lists is returned too if it is in a state other
    // than the one asked for, or if its move is marked stale. So asking for ESID_Idle swaps the
    // mover for the idler.
    const Case cases[] = {
        {ESID_Move, false, false, {fresh}},              // exactly the newcomers
        {ESID_Move, true, false, {fresh, idler}},        // back: in another state
        {ESID_Move, true, true, {fresh, mover, idler}},  // back: its move is stale
        {ESID_Idle, true, false, {fresh, mover}},        // back: in another state
    };
    for (const Case& c : cases)
    {
        // The third row leaves the mark on the mover, and the fourth would then start with it. It
        // is cleared before the row decides whether to set it.
        static_cast<StateMove*>(Member(squad, 1).GetController()->QIState(ESID_Move))
            ->SetStale(false);
        if (c.stale)
        {
            MarkMovesStale(squad.GetMemberIDs());  // only the one in its move state
        }
        EXPECT_EQ(FilterNewcomers(current, previous, c.stateID, c.reissue), c.expected)
            << c.stateID << c.reissue << c.stale;
    }
    // This member was in the list given to MarkMovesStale() but not in its move state, so it must
    // come out unmarked.
    EXPECT_FALSE(
        static_cast<StateMove*>(Member(squad, 0).GetController()->QIState(ESID_Move))->IsStale());
}

TEST_F(SquadStatesTest, AMovingSquadIsSavedAndLoadedAndATruncatedSaveIsRefused)
{
    Squad& squad = NewSquad(kPlayerA, 2);
    sim.world.DoCommand(*Move(squad, 40.0f, 40.0f));
    Step(3);
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*squad.GetController());
    ASSERT_FALSE(bytes.empty());
    // The save goes into a second squad of the same size, 20 units away, so whatever matches
    // afterwards must have come from the bytes and not have been there already.
    Squad& other = NewSquad(kPlayerA, 2, 20.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*other.GetController(), bytes));
    // Saving again must give the same bytes: a field that is written but not read back, or altered
    // while loading, shows up here.
    EXPECT_EQ(simtest::SaveBytes(*other.GetController()), bytes);
    // The loaded move state takes its destination from the saved order again and goes on.
    const SquadStateMove& loaded = StateOf<SquadStateMove>(other);
    ASSERT_EQ(Running(other), &loaded);
    EXPECT_EQ(loaded.GetDestination().GetPosition().x, 40.0f);
    const float before = Member(other, 0).GetPosition().z;
    Step(10);
    EXPECT_GT(Member(other, 0).GetPosition().z, before);
    // The save is cut in half, so the record ends before its data does and loading must report
    // failure.
    EXPECT_FALSE(simtest::LoadBytes(
        *other.GetController(),
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2))));
}

// ---- the parallel processor ----

TEST_F(SquadStatesTest, TheProcessorHandsItsOptionsToTheCoreInReverseOrder)
{
    Squad& squad = NewSquad(kPlayerA, 1);
    // The first option is read back as FinishesTogether() and the second as KeepsFinished(). One
    // processor sets the first alone and another the second alone, so options that were swapped on
    // the way to the core would fail.
    const ModSquadParallelStateProcessor moveLike(false, false, Controller(squad));
    const ModSquadParallelStateProcessor captureLike(true, false, Controller(squad));
    const ModSquadParallelStateProcessor keeping(false, true, Controller(squad));
    EXPECT_FALSE(moveLike.FinishesTogether());
    EXPECT_FALSE(moveLike.KeepsFinished());
    EXPECT_TRUE(captureLike.FinishesTogether());
    EXPECT_FALSE(captureLike.KeepsFinished());
    EXPECT_TRUE(keeping.KeepsFinished());
    EXPECT_FALSE(keeping.FinishesTogether());
    // The processor already holds three states before a squad state has added any of its own.
    EXPECT_EQ(moveLike.GetStateCount(), 3u);
    // Out of our control: not alive and spawned, or unconscious, or in one of the states.
    OutOfOurControlState outOfControl;
    Entity& member = Member(squad, 0);
    EXPECT_FALSE(outOfControl.HasWorkFor(member));
    // Clearing this flag is enough to put the member out of the squad's control. The finished
    // state claims it as well, while the state that waits for the finish does not.
    member.ClearEntityFlag(Entity::EF_Alive);
    EXPECT_TRUE(outOfControl.HasWorkFor(member));
    EXPECT_TRUE(FinishedState().HasWorkFor(member));
    EXPECT_FALSE(WaitForFinishState().HasWorkFor(member));
}

// ---- capture ----

class SquadCaptureTest : public SquadStatesTest
{
protected:
    SquadCaptureTest()
    {
        pointBlueprint = sim.blueprints.Make("point", {"strategic_point_ext"});
        sim.blueprints.SetValue(pointBlueprint, "strategic_point_ext", "capture_time", 10.0f);
    }
    // The radius is written into the blueprint that the points share, before the point is spawned.
    // Points spawned straight from pointBlueprint use whatever radius was written last.
    Entity& NewPoint(float secureRadius = 5.0f, uint32_t owner = Player::InvalidID)
    {
        sim.blueprints.SetValue(pointBlueprint, "strategic_point_ext", "secure_radius",
                                secureRadius);
        return *sim.Spawn(pointBlueprint, owner, 0.0f, 30.0f);
    }
    static std::unique_ptr<WorldCommand> Capture(const Squad& squad, const Entity& point)
    {
        // The order is given in the name of the squad's own owner, so the helper works for a squad
        // of either player.
        auto command = Order(squad, SCMD_Capture, squad.GetOwnerID());
        Target target;
        target.SetEntity(point);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, target));
        return command;
    }
    const PropertyBagGroup* pointBlueprint = nullptr;
};

TEST_F(SquadCaptureTest, ASecureRadiusOf1Point5MovesWithinTheLowerBound)
{
    struct Case
    {
        float secure, outer;
    };
    // The numbers fit a radius one unit inside the secure radius and no smaller than 1: 6 gives 5,
    // while 1.5 would give 0.5 and is raised to 1. The inner radius is 1 in both cases.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{6.0f, 5.0f}})
    {
        Squad& squad = NewSquad();
        Entity& point = NewPoint(c.secure);
        sim.world.DoCommand(*Capture(squad, point));
        const SquadStateCapture& capture = StateOf<SquadStateCapture>(squad);
        ASSERT_EQ(Running(squad), &capture) << c.secure;
        EXPECT_EQ(capture.GetCurrentState(), SquadStateCapture::STATE_MOVE);
        EXPECT_EQ(capture.GetCaptureRadius(), c.secure);
        const SquadStateMove& move = StateOf<SquadStateMove>(squad);
        // The walk to the point is done by the squad's own move state, running inside the capture
        // state. It is active although Running() gives the capture state.
        EXPECT_TRUE(move.IsActive());
        EXPECT_EQ(move.GetOuterRadius(), c.outer) << c.secure;
        EXPECT_EQ(move.GetInnerRadius(), 1.0f) << c.secure;
        EXPECT_FALSE(move.GetUseDestForm());
    }
}

TEST_F(SquadCaptureTest, TheSamePointIsAbsorbedAndAnotherReplacesIt)
{
    Squad& squad = NewSquad();
    Entity& point = NewPoint();
    Entity& other = *sim.Spawn(pointBlueprint, Player::InvalidID, 40.0f, 0.0f);
    sim.world.DoCommand(*Capture(squad, point));
    SquadStateCapture& capture = StateOf<SquadStateCapture>(squad);
    // Ordering the same point again is taken by the running state, so a repeated order does not
    // start the capture over. Another point is left to the controller, which enters the state
    // afresh.
    EXPECT_TRUE(capture.HandleCommand(*Capture(squad, point), false));
    EXPECT_FALSE(capture.HandleCommand(*Capture(squad, other), false));
    sim.world.DoCommand(*Capture(squad, other));
    EXPECT_EQ(Running(squad), &capture);
    EXPECT_EQ(capture.GetPoint(), &other);
    // A point the world does not know is no capture: the squad keeps its order.
    auto unknown = Order(squad, SCMD_Capture);
    Target gone;
    gone.SetEntity(point);
    sim.world.DeleteEntity(point.GetID());
    ASSERT_TRUE(SetCommandSingleTargetData(*unknown, gone));
    sim.world.DoCommand(*unknown);
    EXPECT_EQ(capture.GetPoint(), &other);
}

TEST_F(SquadCaptureTest, TheCaptureClaimTest)
{
    Squad& squad = NewSquad(kPlayerA, 2, -2.0f, 30.0f);
    Squad& rival = NewSquad(kEnemy, 1, 2.0f, 30.0f);
    Entity& point = NewPoint();
    Entity& owned = *sim.Spawn(pointBlueprint, kPlayerA, 40.0f, 30.0f);
    Step();  // the points set themselves up
    // A capture sub-state of the test's own, outside any processor. The test plays the processor's
    // part: it offers members through HasWorkFor(), sets the group, and calls Update() to close
    // the pass.
    CaptureState capture(squad);
    capture.SetCaptureRadiusSqr(25.0f);
    Entity& near = Member(squad, 0);
    Entity& second = Member(squad, 1);

    capture.SetPoint(&point);
    // One member at a time: with both in range and nobody capturing, the pass takes the first
    // member it offers and no other.
    EXPECT_TRUE(capture.HasWorkFor(near));
    // Asking has an effect: the yes to the first member is remembered for the rest of the pass, so
    // the second is refused although it is just as near. Update() ends the pass and clears this,
    // which is why it follows each yes below.
    EXPECT_FALSE(capture.HasWorkFor(second));
    capture.Update({});
    // The member capturing stays, the other is not taken.
    capture.SetCurrentGroup({second.GetID()});
    // The member already in the group goes before the first one offered. Without that, the capture
    // would jump to whichever member is offered first at each pass.
    EXPECT_FALSE(capture.HasWorkFor(near));
    EXPECT_TRUE(capture.HasWorkFor(second));
    capture.Update({});
    // Once it has left the radius, a new member waits until the group has emptied.
    const Math::Vector3f stood = second.GetPosition();
    second.SetPosition({40.0f, 0.0f, 30.0f});
    // Nobody in range is capturing now, but the group still names the member who left, so the free
    // one has to wait. After the pass closes and the group is empty, the same question gets a yes.
    EXPECT_FALSE(capture.HasWorkFor(near));
    EXPECT_FALSE(capture.HasWorkFor(second));
    capture.Update({});
    capture.SetCurrentGroup({});
    EXPECT_TRUE(capture.HasWorkFor(near));
    capture.Update({});
    second.SetPosition(stood);
    // Out of range.
    capture.SetCaptureRadiusSqr(1.0f);
    // The member stands 2 units from the point, a squared distance of 4, which lies inside 25 but
    // outside 1.
    EXPECT_FALSE(capture.HasWorkFor(near));
    capture.SetCaptureRadiusSqr(25.0f);
    // Another team capturing blocks the claim.
    ASSERT_TRUE(GetSquadCaptureExt(&rival)->CanPointAcceptSquad(&point));
    EXPECT_FALSE(capture.HasWorkFor(near));
    GetSquadCaptureExt(&rival)->ReleaseCapture();
    EXPECT_TRUE(capture.HasWorkFor(near));
    capture.Update({});
    // A point our team owns is never claimed.
    capture.SetPoint(&owned);
    // The member is put right on the owned point, so distance cannot be the reason for the
    // refusal.
    Member(squad, 0).SetPosition({40.0f, 0.0f, 30.0f});
    EXPECT_FALSE(capture.HasWorkFor(near));
    // A point that is gone.
    capture.SetPoint(nullptr);
    EXPECT_FALSE(capture.HasWorkFor(near));
}

TEST_F(SquadCaptureTest, OneMemberCapturesAndThePointChangesOwner)
{
    // Walking in one by one, and the whole squad inside the radius from the start.
    for (const float startX : {-10.0f, -2.0f})
    {
        // From (-10, 0) the squad is more than 30 units away and has to walk. From (-2, 30) its
        // members stand at x = -2, 0 and 2, well inside the radius of 6, so all three could
        // capture at once if nothing held them back.
        Squad& squad = NewSquad(kPlayerA, 3, startX, startX < -5.0f ? 0.0f : 30.0f);
        Entity& point = NewPoint(6.0f);
        Step();  // the point sets itself up
        sim.world.DoCommand(*Capture(squad, point));
        const SquadStateCapture& capture = StateOf<SquadStateCapture>(squad);
        int capturing = 0;
        // Ends as soon as the squad leaves the capture state; 400 steps is the limit for one that
        // does not finish.
        for (int i = 0; i < 400 && Running(squad) == &capture; ++i)
        {
            Step();
            int inCapture = 0;
            for (size_t m = 0; m < 3; ++m)
            {
                inCapture += GetEntityStateID(Member(squad, m)) == ESID_Capture ? 1 : 0;
            }
            EXPECT_LE(inCapture, 1) << startX << " " << i;
            // Adds up the ticks on which a member was capturing, so the check after the loop rules
            // out a point that changes hands almost at once.
            capturing += inCapture;
        }
        EXPECT_GT(capturing, 10) << startX << ": capture_time is 10";
        EXPECT_EQ(GetEntityStrategicPointExt(&point)->GetOwnerTeam(),
                  ModMatchRules::Instance().GetGameTeamID(kPlayerA))
            << startX;
        EXPECT_FALSE(GetEntityStrategicPointExt(&point)->HasCapturers()) << startX;
        EXPECT_NE(Running(squad), &capture) << startX;
    }
}

TEST_F(SquadCaptureTest, ACaptureLoadedMidWayGoesOnWhereItStood)
{
    Squad& squad = NewSquad(kPlayerA, 2, -2.0f, 30.0f);
    Entity& point = NewPoint(6.0f);
    Step();
    sim.world.DoCommand(*Capture(squad, point));
    SquadStateCapture& capture = StateOf<SquadStateCapture>(squad);
    // The squad starts inside the radius, so four steps are enough to get past the walk and into
    // the capture itself.
    Step(4);
    ASSERT_EQ(capture.GetCurrentState(), SquadStateCapture::STATE_CAPTURE);
    Entity& capturer = Member(squad, 0);
    ASSERT_EQ(GetEntityStateID(capturer), ESID_Capture);
    // Both records are taken before either is loaded. The capture lives partly in the squad and
    // partly in the member, and the two have to come from the same tick to fit together.
    const std::vector<uint8_t> squadBytes = simtest::SaveBytes(*squad.GetController());
    const std::vector<uint8_t> memberBytes = simtest::SaveBytes(*capturer.GetController());
    ASSERT_TRUE(simtest::LoadBytes(*squad.GetController(), squadBytes));
    ASSERT_TRUE(simtest::LoadBytes(*capturer.GetController(), memberBytes));
    EXPECT_EQ(simtest::SaveBytes(*squad.GetController()), squadBytes);
    EXPECT_EQ(simtest::SaveBytes(*capturer.GetController()), memberBytes);
    // The point, its radius and the capturing member came back with the state.
    EXPECT_EQ(capture.GetPoint(), &point);
    EXPECT_EQ(capture.GetCaptureState().GetPoint(), &point);
    // The radius of 6 is kept squared: 6 * 6 = 36.
    EXPECT_EQ(capture.GetCaptureState().GetCaptureRadiusSqr(), 36.0f);
    EXPECT_EQ(capture.GetCaptureState().GetCurrentGroup(), std::vector<uint32_t>{capturer.GetID()});
    const auto* entityCapture =
        static_cast<const StateCapture*>(capturer.GetController()->QIState(ESID_Capture));
    ASSERT_NE(entityCapture, nullptr);
    EXPECT_EQ(entityCapture->GetCaptureTarget(), &point);
    // Every cut of the state's own record, and one with a negative radius (after the point's
    // id), is refused and leaves the state, its sub-state and processor as they stood.
    const std::vector<uint8_t> members = capture.SaveMembers();
    // Makes sure that the two leading fields are there, four bytes for the point's ID and four for
    // the radius, before the write at offset 4 below.
    ASSERT_GT(members.size(), 8u);
    EXPECT_TRUE(simtest::RefusesEveryCut(capture, members));
    std::vector<uint8_t> negative = members;
    worldchunktest::PutUInt32(negative, 4, 0xBF800000u);  // -1.0f
    EXPECT_FALSE(capture.RestoreMembers(negative));
    // The refused record must not have been applied in part: although the ID before the bad radius
    // is good, the state still saves as before.
    EXPECT_EQ(capture.SaveMembers(), members);
    for (int i = 0; i < 100 && Running(squad) == &capture; ++i)
    {
        Step();
        // The group came back with the load, so the other member must not step in. With the group
        // lost, it could be taken as soon as the capturer was not offered first.
        EXPECT_NE(GetEntityStateID(Member(squad, 1)), ESID_Capture) << i;
    }
    EXPECT_EQ(GetEntityStrategicPointExt(&point)->GetOwnerTeam(),
              ModMatchRules::Instance().GetGameTeamID(kPlayerA));
    // The squad's capture extension kept the point: stopping left the point's capturers.
    EXPECT_FALSE(GetEntityStrategicPointExt(&point)->HasCapturers());
    // A cut squad save is refused.
    EXPECT_FALSE(simtest::LoadBytes(
        *squad.GetController(),
        std::vector<uint8_t>(squadBytes.begin(),
                             squadBytes.begin() + static_cast<long>(squadBytes.size() - 8))));
}

// ---- sync tokens ----

// The names of the labels a token writes, in order: sections and values by name, the end of
// a section as "/", comments left out.
template <typename Writer>
std::vector<std::string> Labels(const Writer& writer)
{
    CRCBlock block;
    writer.GetSyncToken(block);
    std::vector<std::string> labels;
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        // Entries that are neither keyed nor the end of a section add nothing to the list.
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            labels.emplace_back(keyed->GetName());
        }
        else if (dynamic_cast<const popCRCEntry*>(entry) != nullptr)
        {
            labels.emplace_back("/");
        }
    }
    return labels;
}

std::vector<std::string> Tail(const std::vector<std::string>& labels, size_t count)
{
    // Returns the whole list when it is shorter than count, instead of stepping back past its
    // beginning. The comparison then fails and prints the labels that were written.
    return count <= labels.size()
               ? std::vector<std::string>(labels.end() - static_cast<std::ptrdiff_t>(count),
                                          labels.end())
               : labels;
}

// The labels appear in this order (others may lie between).
bool InOrder(const std::vector<std::string>& labels, const std::vector<std::string>& expected)
{
    size_t next = 0;
    for (const std::string& label : labels)
    {
        // Moves on by one when the label is the next one awaited. For labels A, x, B and expected
        // A, B, next goes 1, 1, 2. The size is tested first, so expected[next] is not read once
        // everything has been found.
        next += next < expected.size() && label == expected[next] ? 1 : 0;
    }
    return next == expected.size();
}

TEST_F(SquadCaptureTest, TheStatesWriteTheirSyncTokenLabelsInOrder)
{
    Squad& squad = NewSquad(kPlayerA, 1);
    // The section around the core part, nothing else.
    for (const BaseState* state :
         {static_cast<const BaseState*>(&StateOf<SquadStateStop>(squad)),
          static_cast<const BaseState*>(&StateOf<SquadStateHunkerDown>(squad)),
          static_cast<const BaseState*>(&StateOf<SquadStateWeaponTransition>(squad))})
    {
        const std::vector<std::string> labels = Labels(*state);
        // Labels 0 and 1 are read by index below, so a shorter token has to stop the test here.
        ASSERT_GE(labels.size(), 4u);
        EXPECT_EQ(labels[0], state->GetName());
        EXPECT_EQ(labels[1], "BaseState");
        // The core part closes its section and the state's own section closes right after it. A
        // value added to one of these states would stand between the two and fail the check.
        EXPECT_EQ(Tail(labels, 2), (std::vector<std::string>{"/", "/"})) << state->GetName();
    }
    const std::vector<std::string> move = Labels(StateOf<SquadStateMove>(squad));
    EXPECT_TRUE(InOrder(move, {"SquadStateMove", "BaseState", "ParallelStateCount", "DefCmd"}));
    // The move state's thirteen own values and the end of its section, compared without gaps. A
    // new value in the token needs both its label here and a higher count.
    EXPECT_EQ(
        Tail(move, 14),
        (std::vector<std::string>{
            "OuterRadius", "InnerRadius", "UseDestForm", "UseFacing", "FacingPos.x", "FacingPos.y",
            "FacingPos.z", "SquadFormation", "NeedToRepassFormation", "FaceEnemiesAtDest",
            "IgnoreLeaderDestForm", "ExitOnLeaderFinish", "Wait Ticks", "/"}));

    const std::vector<std::string> idle = Labels(StateOf<SquadStateIdle>(squad));
    EXPECT_TRUE(InOrder(
        idle, {"SquadStateIdle", "BaseState", "ParallelStateCount", "Tick Start",
               "Last Cover Search", "Cover Facing x", "Cover Facing y", "Cover Facing z", "/"}));

    const std::vector<std::string> capture = Labels(StateOf<SquadStateCapture>(squad));
    EXPECT_TRUE(InOrder(capture, {"SquadStateCapture", "BaseState", "ParallelStateCount",
                                  "CaptureState", "Cap Rad Sqr", "EntToCapID", "/"}));
    // The ID is written after the nested sub-state's section and is the last value of the state.
    EXPECT_EQ(Tail(capture, 2), (std::vector<std::string>{"EntToCapID", "/"}));

    // The sub-states.
    CaptureState captureState(squad);
    // Without a point the token has no entry for its ID; once a point is set, the entry appears
    // before the radius. The labels written therefore depend on the state's data.
    EXPECT_EQ(Labels(captureState), (std::vector<std::string>{"CaptureState", "SubStateID",
                                                              "Enabled", "Cap Rad Sqr", "/"}));
    Entity& point = NewPoint();
    captureState.SetPoint(&point);
    EXPECT_EQ(Labels(captureState),
              (std::vector<std::string>{"CaptureState", "SubStateID", "Enabled", "EntID To Cap",
                                        "Cap Rad Sqr", "/"}));
    CommonMoveToState moveTo;
    const std::vector<std::string> moveToLabels = Labels(moveTo);
    EXPECT_TRUE(InOrder(moveToLabels, {"CommonMoveToState", "SubStateID", "Enabled", "Target"}));
    EXPECT_EQ(Tail(moveToLabels, 6), (std::vector<std::string>{"Reissue", "Inner Rad", "Outer Rad",
                                                               "Outer Rad Sqr", "Move Type", "/"}));
    // The delay writes the shared sub-state values and opens no section of its own, so there is no
    // name in front and no end mark.
    EXPECT_EQ(Labels(DelayState()), (std::vector<std::string>{"SubStateID", "Enabled"}));
}
}  // namespace

// ---- the retreat state ----

// Match rules whose owners have a retreat point where the test puts one.
class RetreatPointRules : public simtest::TestRules
{
public:
    // The target is emptied first, so a caller that gets false is not left with an older target.
    bool FindRetreatTarget(const Squad& /*squad*/, Target& target, bool /*probe*/) const override
    {
        target.Reset();
        if (point != nullptr)
        {
            target.SetEntity(*point);
        }
        return point != nullptr;
    }
    // Not owned; the test sets it to a spawned entity or to null. Null stands for an owner without
    // a retreat point.
    const Entity* point = nullptr;
};

class SquadRetreatTest : public SquadStatesTest
{
protected:
    SquadRetreatTest()
    {
        squadBlueprint = sim.SquadBlueprint("fighters", {"squad_combat_behaviour_ext"});
        // Registers this fixture's rules in place of the world's. The base fixture's destructor
        // undoes it, so it must run even for tests that do not use a retreat point.
        ModMatchRules::SetInstance(&rules);
    }
    // A null target gives an order with no payload at all, which the state must tell apart from
    // one whose payload is a flag.
    static std::unique_ptr<WorldCommand> Retreat(const Squad& squad, const Target* target)
    {
        auto command = Order(squad, SCMD_Retreat);
        if (target != nullptr)
        {
            EXPECT_TRUE(SetCommandSingleTargetData(*command, *target));
        }
        return command;
    }
    static std::unique_ptr<WorldCommand> RetreatWithFlag(const Squad& squad, uint32_t flag)
    {
        auto command = Order(squad, SCMD_Retreat);
        EXPECT_TRUE(SetCommandFlagData(*command, flag));
        return command;
    }
    RetreatPointRules rules;
};

TEST_F(SquadRetreatTest, WhichOrdersStartARetreat)
{
    Squad& squad = NewSquad(kPlayerA, 2);
    const SquadStateRetreat& retreat = StateOf<SquadStateRetreat>(squad);
    Entity& point = *sim.Spawn(walker, kPlayerA, 0.0f, 60.0f);
    Target position = At(30.0f, 0.0f);
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* what;
        std::unique_ptr<WorldCommand> order;
        bool hasPoint, mayRetreat, accepted;
    };
    // A position in the order is enough by itself. With flag data or no data, the place has to
    // come from the match rules, so those rows turn on whether there is a retreat point. The row
    // with mayRetreat off has a good position, which shows that the permission counts even then.
    Case cases[] = {
        {"a position", Retreat(squad, &position), false, true, true},
        {"a direction is no place", Retreat(squad, &direction), false, true, false},
        {"flag data without a retreat point", RetreatWithFlag(squad, 1), false, true, false},
        {"flag data with a retreat point", RetreatWithFlag(squad, 1), true, true, true},
        {"no data with a retreat point", Retreat(squad, nullptr), true, true, true},
        {"a squad that may not retreat", Retreat(squad, &position), false, false, false},
        {"another order", Move(squad, 30.0f, 0.0f), false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rules.point = c.hasPoint ? &point : nullptr;
        GetSquadCombatBehaviourExt(&squad)->SetCanRetreat(c.mayRetreat);
        EXPECT_EQ(retreat.AcceptsCommand(c.order.get()), c.accepted);
    }
    // A flag retreat runs to the owner's point, keeps its type and reports its start once.
    rules.point = &point;
    // The table switches this permission as it goes, so it is set outright and does not depend on
    // which row came last.
    GetSquadCombatBehaviourExt(&squad)->SetCanRetreat(true);
    sim.world.DoCommand(*RetreatWithFlag(squad, 1));
    ASSERT_EQ(Running(squad), &retreat);
    EXPECT_EQ(retreat.GetCurrentState(), SquadStateRetreat::STATE_MOVE);
    EXPECT_EQ(retreat.GetRetreatStateTarget().GetEntity(), &point);
    // The value of the flag becomes the retreat type: 1 here, and 2 in the save test.
    EXPECT_EQ(retreat.GetRetreatType(), 1);
    // A count of one also shows that the questions asked in the table above sent no event: it is
    // sent when a retreat starts.
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadRetreat), 1u);
    EXPECT_EQ(RetreatStateRecord::Of(squad), &retreat);
    const SquadStateMove& move = StateOf<SquadStateMove>(squad);
    EXPECT_EQ(move.GetOuterRadius(), 10.0f);
    EXPECT_EQ(move.GetInnerRadius(), 10.0f);
}

TEST_F(SquadRetreatTest, ASquadRunsToItsPointAndEndsThereOrWhenItMayNoLongerRetreat)
{
    Squad& squad = NewSquad(kPlayerA, 2);
    Target position = At(30.0f, 0.0f);
    sim.world.DoCommand(*Retreat(squad, &position));
    Step(200);
    EXPECT_NE(Running(squad), &StateOf<SquadStateRetreat>(squad));
    EXPECT_GT(Member(squad, 0).GetPosition().x, 15.0f);
    // This event is sent when a retreat is given up as stuck, so none means that the squad ended
    // its retreat by arriving.
    EXPECT_EQ(sim.events.Count(StateMove::kGameEventCantPath), 0u);

    Squad& other = NewSquad(kPlayerA, 2, 0.0f, 40.0f);
    // Too far to reach in the few steps below, so the retreat can end there only because the
    // permission is taken away.
    Target far = At(100.0f, 40.0f);
    sim.world.DoCommand(*Retreat(other, &far));
    Step(5);
    ASSERT_EQ(Running(other), &StateOf<SquadStateRetreat>(other));
    GetSquadCombatBehaviourExt(&other)->SetCanRetreat(false);
    Step(2);
    EXPECT_NE(Running(other), &StateOf<SquadStateRetreat>(other));
}

TEST_F(SquadRetreatTest, ATargetThatIsGoneBecomesItsLastPosition)
{
    Squad& squad = NewSquad(kPlayerA, 2);
    Entity& point = *sim.Spawn(walker, kPlayerA, 40.0f, 0.0f);
    Target target;
    target.SetEntity(point);
    sim.world.DoCommand(*Retreat(squad, &target));
    Step(3);
    sim.world.DeleteEntity(point.GetID());
    Step(2);
    const SquadStateRetreat& retreat = StateOf<SquadStateRetreat>(squad);
    ASSERT_EQ(Running(squad), &retreat);
    EXPECT_EQ(retreat.GetRetreatStateTarget().GetKind(), Target::TK_Position);
    EXPECT_EQ(retreat.GetRetreatStateTarget().GetPosition().x, 40.0f);
    // The move running inside the retreat has to get the replaced target as well, otherwise it
    // would go on towards an entity that no longer exists.
    EXPECT_EQ(StateOf<SquadStateMove>(squad).GetDestination().GetKind(), Target::TK_Position);
}

TEST_F(SquadRetreatTest, AStuckSquadEndsItsRetreatAfter200TicksWithEachMemberReporting)
{
    // The set-up weapon never finishes packing, so the team cannot walk away.
    Squad& squad = NewSquad(kPlayerA, 2);
    SetupCombat& weapon = GiveSetupWeapon(Member(squad, 0));
    // Set up when the order comes, so the team has to pack first. The fake weapon then stays in
    // its tear-down, since this test does not finish it.
    weapon.weapon.state = WeaponRecord::WS_Idle;
    Target position = At(60.0f, 0.0f);
    sim.world.DoCommand(*Retreat(squad, &position));
    const SquadStateRetreat& retreat = StateOf<SquadStateRetreat>(squad);
    ASSERT_EQ(Running(squad), &retreat);
    EXPECT_EQ(weapon.modes, std::vector<int32_t>{0});  // packs up before it moves
    EXPECT_EQ(StateOf<SquadStateMove>(squad).GetCurrentState(),
              SquadStateMove::STATE_WEAPONTRANSITION);
    // Pins the limit from below: after 200 steps the retreat still runs and nothing has been
    // reported. Two steps more and it is over.
    Step(200);
    EXPECT_EQ(Running(squad), &retreat);
    EXPECT_EQ(sim.events.Count(StateMove::kGameEventCantPath), 0u);
    Step(2);
    EXPECT_NE(Running(squad), &retreat);
    // One report for each of the two members, not one for the squad.
    EXPECT_EQ(sim.events.Count(StateMove::kGameEventCantPath), 2u);
}

TEST_F(SquadRetreatTest, ARetreatSavedOnTheWayLoadsWithItsTargetAndRunsOn)
{
    Squad& squad = NewSquad(kPlayerA, 2);
    Entity& point = *sim.Spawn(walker, kPlayerA, 0.0f, 60.0f);
    rules.point = &point;
    sim.world.DoCommand(*RetreatWithFlag(squad, 2));
    Step(4);
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*squad.GetController());
    rules.point = nullptr;  // the loaded state keeps its target, it does not look again
    Squad& other = NewSquad(kPlayerA, 2, 20.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*other.GetController(), bytes));
    EXPECT_EQ(simtest::SaveBytes(*other.GetController()), bytes);
    const SquadStateRetreat& loaded = StateOf<SquadStateRetreat>(other);
    ASSERT_EQ(Running(other), &loaded);
    EXPECT_EQ(loaded.GetRetreatStateTarget().GetEntity(), &point);
    EXPECT_EQ(loaded.GetRetreatType(), 2);
    // The first squad has not been stepped since it was saved, so its count is still the one in
    // the record. A loaded retreat goes on counting from there and does not start a new stuck
    // limit.
    EXPECT_EQ(loaded.GetRetreatTicks(), StateOf<SquadStateRetreat>(squad).GetRetreatTicks());
    const float before = Member(other, 0).GetPosition().z;
    Step(10);
    EXPECT_EQ(Running(other), &loaded);
    EXPECT_GT(Member(other, 0).GetPosition().z, before);
    // A cut record is refused and leaves the loaded retreat as it was.
    SquadStateRetreat& state = StateOf<SquadStateRetreat>(other);
    const std::vector<uint8_t> members = state.SaveMembers();
    EXPECT_FALSE(
        state.RestoreMembers(std::span<const uint8_t>(members.data(), members.size() - 3)));
    // Both the target and the whole record are compared, so a load that fills in some fields
    // before it notices the missing bytes would be caught.
    EXPECT_EQ(state.GetRetreatStateTarget().GetEntity(), &point);
    EXPECT_EQ(state.SaveMembers(), members);
    // So is one whose retreat ticks (before the last position's three floats) lie outside
    // 0 .. one past the stuck limit.
    for (const int32_t ticks : {-1, SquadStateRetreat::kStuckTicks + 2})
    {
        std::vector<uint8_t> damaged = members;
        // The record ends with the tick count and the three floats of the last position, 4 + 3 * 4
        // = 16 bytes, so the count starts 16 bytes before the end. A field added at the end of the
        // record would move this offset.
        worldchunktest::PutUInt32(damaged, damaged.size() - 16, static_cast<uint32_t>(ticks));
        EXPECT_FALSE(state.RestoreMembers(damaged)) << ticks;
        EXPECT_EQ(state.SaveMembers(), members) << ticks;
    }
    std::vector<uint8_t> last = members;
    // One past the limit is the highest count that loads, while the loop above shows that the next
    // one up is refused. Together the two pin the upper edge exactly.
    worldchunktest::PutUInt32(last, last.size() - 16,
                              static_cast<uint32_t>(SquadStateRetreat::kStuckTicks + 1));
    EXPECT_TRUE(state.RestoreMembers(last));
    EXPECT_EQ(state.GetRetreatTicks(), SquadStateRetreat::kStuckTicks + 1);
}
