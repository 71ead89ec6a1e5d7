// Strategic-point capture: the point's capture states and ownership over the world's steps,
// the squad capture extension that joins and leaves a point's capturers, the capture
// queries, the entity capture state with its sync token, and the captured actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "countingaction.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/corvane/worldcommandreceiver.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/synccheck.h"
#include "fakerecords.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadcaptureext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/queries/capturequeries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statecapture.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;
using SP = StrategicPointExt;

// Every player sees every entity but those hidden.
class HidingVisibility : public PlayerVisibility
{
public:
    HidingVisibility() { SetInstance(this); }
    ~HidingVisibility() override { SetInstance(nullptr); }
    bool IsEntityVisibleToPlayer(const Player* /*player*/, const Entity& entity, bool /*fog*/,
                                 bool /*ignoreRevealed*/) const override
    {
        return hidden.count(entity.GetID()) == 0;
    }
    std::set<uint32_t> hidden;
};

// Players 1000 and 1001 form team 0, player 1002 team 1.
class TeamRules : public simtest::TestRules
{
public:
    int32_t GetGameTeamID(uint32_t playerID) const override
    {
        return playerID == kEnemy ? enemyTeam : 0;
    }
    int32_t enemyTeam = 1;
};

class CaptureTest : public ::testing::Test
{
protected:
    CaptureTest()
    {
        ModMatchRules::SetInstance(&teams);
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        point = sim.blueprints.Make("point", {"strategic_point_ext"});
        sim.blueprints.SetValue(point, "strategic_point_ext", "capture_time", 10.0f);
        sim.blueprints.SetValue(point, "strategic_point_ext", "uncapture_time", 5.0f);
        soldier = sim.blueprints.Make("soldier", {"moving_ext"});
        sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 5.0f);
        capturers = sim.SquadBlueprint("capturers", {"squad_capture_strategic_point_ext"});
        plain = sim.SquadBlueprint("plain");
    }
    ~CaptureTest() override { ModMatchRules::SetInstance(&sim.rules); }

    Entity& NewPoint(uint32_t owner = Player::InvalidID)
    {
        return *sim.Spawn(point, owner, 10.0f, 10.0f);
    }
    Squad& NewSquad(uint32_t owner, const PropertyBagGroup* blueprint = nullptr, int count = 2)
    {
        return *sim.SpawnSquad(blueprint != nullptr ? blueprint : capturers, soldier, owner, count,
                               8.0f, 8.0f);
    }
    static SP& Point(Entity& entity) { return *GetEntityStrategicPointExt(&entity); }
    static SquadCaptureExt& Capture(Squad& squad) { return *GetSquadCaptureExt(&squad); }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }
    std::unique_ptr<WorldCommand> CaptureOrder(const Entity& member, const Entity& target) const
    {
        auto command = std::make_unique<WorldCommand>(CMD_Capture, WorldCommand::PT_Immediate,
                                                      member.GetOwnerID());
        command->AddReceiver(WorldCommandReceiver::RT_Entity, member.GetID());
        Target aim;
        aim.SetEntity(target);
        EXPECT_TRUE(SetCommandSingleTargetData(*command, aim));
        return command;
    }
    Entity& Member(const Squad& squad, size_t index) const
    {
        return *sim.world.GetEntityFromID(squad.GetMemberIDs()[index]);
    }

    simtest::SimWorld sim;
    TeamRules teams;
    HidingVisibility visibility;
    const PropertyBagGroup* point = nullptr;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* capturers = nullptr;
    const PropertyBagGroup* plain = nullptr;
};

TEST_F(CaptureTest, APointStartsCapturedByItsOwnersTeamOrUncaptured)
{
    Entity& free = NewPoint();
    Entity& held = NewPoint(kEnemy);
    EXPECT_EQ(Point(free).GetCaptureState(), SP::CS_Uncaptured);
    EXPECT_EQ(Point(free).GetOwnerTeam(), ModMatchRules::kTeamNeutral);
    EXPECT_EQ(Point(held).GetCaptureState(), SP::CS_Captured);
    EXPECT_EQ(Point(held).GetOwnerTeam(), 1);
    EXPECT_FLOAT_EQ(Point(held).GetProgressFraction(), 1.0f);
    EXPECT_EQ(GetPlayerTeamID(nullptr), ModMatchRules::kTeamNeutral);
    EXPECT_EQ(GetPlayerTeamID(sim.world.GetPlayerFromID(kAllyOfA)), 0);
}

TEST_F(CaptureTest, TenTicksOfCaptureAtRateOneTakeThePointAndASecondSquadAddsNothing)
{
    Entity& entity = NewPoint();
    SP& ext = Point(entity);
    Squad& first = NewSquad(kPlayerA);
    Squad& second = NewSquad(kAllyOfA);
    ASSERT_TRUE(Capture(first).CanPointAcceptSquad(&entity));
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_BeingCaptured);
    EXPECT_EQ(ext.GetTeamCapping(), 0);
    EXPECT_TRUE(Capture(second).CanPointAcceptSquad(&entity));  // same team: joins
    EXPECT_TRUE(Capture(second).CanPointAcceptSquad(&entity));  // already there
    EXPECT_EQ(ext.GetCapturerIDs(), (std::vector<uint32_t>{first.GetID(), second.GetID()}));
    Step(9);
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_BeingCaptured);
    EXPECT_EQ(ext.GetTicksLeft(), 1);
    Step(1);
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_Captured);
    EXPECT_EQ(entity.GetOwnerID(), kPlayerA);  // the first capturer's owner
    EXPECT_EQ(ext.GetOwnerTeam(), 0);
    EXPECT_FALSE(ext.HasCapturers());
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_StrategicPointChanged), 1u);
    // The team that owns it may not capture it again.
    EXPECT_FALSE(ext.CanCapture(false, sim.world.GetPlayerFromID(kAllyOfA)));
    EXPECT_TRUE(ext.CanCapture(false, sim.world.GetPlayerFromID(kEnemy)));
}

TEST_F(CaptureTest, AnEnemyRevertsAnOwnedPointAndItsOwnerGetsItBackWhenTheEnemyLeaves)
{
    Entity& entity = NewPoint(kPlayerA);
    SP& ext = Point(entity);
    Squad& enemy = NewSquad(kEnemy);
    ASSERT_TRUE(Capture(enemy).CanPointAcceptSquad(&entity));
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_Reverting);
    EXPECT_EQ(ext.GetTeamCapping(), 1);
    // Reverting takes capture / uncapture = 2 ticks of progress a step.
    Step(2);
    EXPECT_FLOAT_EQ(ext.GetCaptureProgress(), 6.0f);
    Capture(enemy).ReleaseCapture();
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_RevertingCooldown);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_CapturerLeft), 1u);
    Step(2);
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_Captured);
    EXPECT_EQ(entity.GetOwnerID(), kPlayerA);
    // Staying until the progress is gone hands the capture over to the enemy team.
    ASSERT_TRUE(Capture(enemy).CanPointAcceptSquad(&entity));
    Step(5);
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_BeingCaptured);
    EXPECT_EQ(ext.GetOwnerTeam(), ModMatchRules::kTeamNeutral);
    EXPECT_EQ(entity.GetOwnerID(), Player::InvalidID);
    Step(10);
    EXPECT_EQ(entity.GetOwnerID(), kEnemy);
}

TEST_F(CaptureTest, WithoutAValidUncaptureTimeTheOwnerGetsThePointBackAtOnce)
{
    // An uncapture time of 0 or less: reverting takes the whole progress at once, so leave
    // before it: the cooldown restores the whole progress in one step instead of sticking.
    const float uncaptureTimes[] = {0.0f, -3.0f};
    for (float uncapture : uncaptureTimes)
    {
        sim.blueprints.SetValue(point, "strategic_point_ext", "uncapture_time", uncapture);
        Entity& entity = NewPoint(kPlayerA);
        SP& ext = Point(entity);
        Squad& enemy = NewSquad(kEnemy);
        ASSERT_TRUE(Capture(enemy).CanPointAcceptSquad(&entity));
        ASSERT_EQ(ext.GetCaptureState(), SP::CS_Reverting) << uncapture;
        Capture(enemy).ReleaseCapture();
        ASSERT_EQ(ext.GetCaptureState(), SP::CS_RevertingCooldown) << uncapture;
        Step(1);
        EXPECT_EQ(ext.GetCaptureState(), SP::CS_Captured) << uncapture;
        EXPECT_EQ(entity.GetOwnerID(), kPlayerA) << uncapture;
    }
}

TEST_F(CaptureTest, WithoutACaptureTimeTheFractionFollowsTheState)
{
    sim.blueprints.SetValue(point, "strategic_point_ext", "capture_time", 0.0f);
    Entity& owned = NewPoint(kPlayerA);
    EXPECT_EQ(Point(owned).GetCaptureState(), SP::CS_Captured);
    EXPECT_EQ(Point(owned).GetProgressFraction(), 1.0f);
    Entity& neutral = NewPoint();
    EXPECT_EQ(Point(neutral).GetProgressFraction(), 0.0f);
}

TEST_F(CaptureTest, APointLeftAloneCoolsDownToUncapturedAndAWipedOutSquadStopsAtOnce)
{
    Entity& entity = NewPoint();
    SP& ext = Point(entity);
    Squad& squad = NewSquad(kPlayerA, nullptr, 1);
    ASSERT_TRUE(Capture(squad).CanPointAcceptSquad(&entity));
    Step(4);
    EXPECT_FLOAT_EQ(ext.GetCaptureProgress(), 4.0f);
    // The last member leaving empties the squad: it no longer captures, and nobody conscious
    // is left to tell (the lost-capturer event).
    Entity& member = Member(squad, 0);
    squad.RemoveEntity(member);
    EXPECT_FALSE(ext.HasCapturers());
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_CoolingDown);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_CapturerLost), 1u);
    Step(2);  // cooling takes 2 a step
    EXPECT_EQ(ext.GetCaptureState(), SP::CS_Uncaptured);
    EXPECT_FLOAT_EQ(ext.GetCaptureProgress(), 0.0f);
}

TEST_F(CaptureTest, TheCaptureQueriesFollowTheSquadThePointAndWhoCapturesIt)
{
    Entity& entity = NewPoint();
    Entity& owned = NewPoint(kAllyOfA);
    Squad& squad = NewSquad(kPlayerA);
    Squad& rival = NewSquad(kEnemy);
    Squad& none = NewSquad(kPlayerA, plain);
    EXPECT_TRUE(CanSquadCaptureNow(&squad, true));
    EXPECT_FALSE(CanSquadCaptureNow(&none, true));
    EXPECT_FALSE(CanSquadCaptureNow(nullptr, true));
    EXPECT_TRUE(CanSquadCapturePoint(&squad, &entity, true));
    EXPECT_FALSE(CanSquadCapturePoint(&none, &entity, true));
    EXPECT_FALSE(CanSquadCapturePoint(&squad, &owned, true));  // its own team holds it
    EXPECT_TRUE(CanSquadCapturePoint(&rival, &owned, true));
    EXPECT_FALSE(CanSquadCapturePoint(&squad, &Member(squad, 0), true));  // not a point
    EXPECT_TRUE(SP::AcceptsCaptureType(&entity, &Capture(squad)));
    EXPECT_FALSE(SP::AcceptsCaptureType(&Member(squad, 0), &Capture(squad)));
    EXPECT_FALSE(SP::AcceptsCaptureType(nullptr, &Capture(squad)));
    // Another team capturing shuts the squad out; its own capture does not.
    ASSERT_TRUE(Capture(rival).CanPointAcceptSquad(&entity));
    EXPECT_FALSE(CanSquadCapturePoint(&squad, &entity, false));
    EXPECT_TRUE(CanSquadCapturePoint(&rival, &entity, false));
    // A point its owner cannot see is judged by the player test alone, which sees nothing.
    visibility.hidden.insert(entity.GetID());
    EXPECT_TRUE(CanSquadCapturePoint(&squad, &entity, true));
    EXPECT_FALSE(CanSquadCapturePoint(&squad, &entity, false));
    // No squad members left alive: it cannot capture at all.
    for (uint32_t id : squad.GetMemberIDs())
    {
        sim.world.GetEntityFromID(id)->ClearEntityFlag(Entity::EF_Alive);
    }
    EXPECT_FALSE(CanSquadCaptureNow(&squad, false));
    EXPECT_FLOAT_EQ(GetSquadCaptureRate(&rival, &entity), 1.0f);
}

TEST_F(CaptureTest, TheBagsFlagsDecideWhoCapturesAndWhoUncaptures)
{
    const PropertyBagGroup* holders =
        sim.SquadBlueprint("holders", {"squad_capture_strategic_point_ext"});
    sim.blueprints.SetValue(holders, "squad_capture_strategic_point_ext", "can_capture", 0.0f);
    Entity& free = NewPoint();
    Entity& held = NewPoint(kPlayerA);
    Squad& squad = NewSquad(kEnemy, holders);
    // It may only take points back from their owners.
    EXPECT_FALSE(Point(free).CanSquadCapture(squad));
    EXPECT_TRUE(Point(held).CanSquadCapture(squad));
    // Joined anyway, it is dropped at the next capture step.
    ASSERT_TRUE(Capture(squad).CanPointAcceptSquad(&free));
    Step(1);
    EXPECT_FALSE(Point(free).HasCapturers());
    EXPECT_EQ(Point(free).GetCaptureState(), SP::CS_CoolingDown);
}

TEST_F(CaptureTest, TheCaptureStateHoldsTheMemberUntilItsTeamOwnsThePoint)
{
    Entity& entity = NewPoint();
    Squad& squad = NewSquad(kPlayerA);
    Entity& member = Member(squad, 0);
    sim.world.DoCommand(*CaptureOrder(member, entity));
    auto* state = static_cast<StateCapture*>(member.GetController()->QIState(ESID_Capture));
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->IsActive());
    EXPECT_EQ(state->GetCaptureTarget(), &entity);
    // Entering joins the squad to the point's capturers.
    EXPECT_TRUE(Point(entity).IsCapturer(squad));
    EXPECT_EQ(Capture(squad).GetCaptureTarget(), nullptr);  // no squad capture state runs
    Step(9);
    EXPECT_TRUE(state->IsActive());
    Step(1);  // captured in this step's extension pass; the state ends at the next update
    EXPECT_EQ(Point(entity).GetOwnerTeam(), 0);
    Step(1);
    EXPECT_FALSE(state->IsActive());
    // An order to a point its team owns already ends at the first update.
    sim.world.DoCommand(*CaptureOrder(member, entity));
    EXPECT_TRUE(state->IsActive());
    Step(1);
    EXPECT_FALSE(state->IsActive());
}

TEST_F(CaptureTest, OnlyMembersOfACapturingSquadTakeTheOrderAndAGonePointEndsIt)
{
    Entity& entity = NewPoint();
    Entity& loner = *sim.Spawn(soldier, kPlayerA, 0.0f, 0.0f);
    Squad& none = NewSquad(kPlayerA, plain);
    Squad& squad = NewSquad(kEnemy);
    auto* lonerState = static_cast<StateCapture*>(loner.GetController()->QIState(ESID_Capture));
    ASSERT_NE(lonerState, nullptr);
    EXPECT_FALSE(lonerState->AcceptsCommand(CaptureOrder(loner, entity).get()));
    EXPECT_FALSE(static_cast<StateCapture*>(Member(none, 0).GetController()->QIState(ESID_Capture))
                     ->AcceptsCommand(CaptureOrder(Member(none, 0), entity).get()));
    Entity& member = Member(squad, 1);
    auto* state = static_cast<StateCapture*>(member.GetController()->QIState(ESID_Capture));
    EXPECT_TRUE(state->AcceptsCommand(CaptureOrder(member, entity).get()));
    EXPECT_FALSE(state->AcceptsCommand(CaptureOrder(member, Member(squad, 0)).get()));
    sim.world.DoCommand(*CaptureOrder(member, entity));
    ASSERT_TRUE(state->IsActive());
    // Its token: the core part and "Capture Target", with no section around them.
    CRCBlock own;
    state->GetSyncToken(own);
    CRCBlock expected;
    state->BaseState::GetSyncToken(expected);
    AddCRCValue(expected, keyedCRCEntry::s_dictionary.GetKey("Capture Target"), entity.GetID());
    EXPECT_EQ(own.GetCRCValue(), expected.GetCRCValue());
    sim.world.DeleteEntity(entity.GetID());
    Step(1);
    EXPECT_FALSE(state->IsActive());
    CRCBlock gone;
    state->GetSyncToken(gone);
    CRCBlock zero;
    state->BaseState::GetSyncToken(zero);
    AddCRCValue(zero, keyedCRCEntry::s_dictionary.GetKey("Capture Target"), 0u);
    EXPECT_EQ(gone.GetCRCValue(), zero.GetCRCValue());
}

// A member moved into a capturing squad gets the entity capture state switched on and can
// capture; moved out, the state is switched off, a running capture ends and the order is refused.
TEST_F(CaptureTest, AMemberTransferredInCapturesAndOneTransferredOutCannot)
{
    Entity& entity = NewPoint();
    Squad& none = NewSquad(kPlayerA, plain);
    Squad& squad = NewSquad(kPlayerA);
    Entity& member = Member(none, 0);
    EntityController& controller = *member.GetController();
    ASSERT_TRUE(squad.AddEntity(member));
    EXPECT_TRUE(controller.IsStateEnabled(ESID_Capture));
    sim.world.DoCommand(*CaptureOrder(member, entity));
    auto* state = static_cast<StateCapture*>(controller.QIStateAny(ESID_Capture));
    ASSERT_TRUE(state->IsActive());
    EXPECT_TRUE(Point(entity).IsCapturer(squad));

    ASSERT_TRUE(none.AddEntity(member));
    EXPECT_FALSE(controller.IsStateEnabled(ESID_Capture));
    EXPECT_FALSE(state->IsActive());
    EXPECT_EQ(controller.QIState(ESID_Capture), nullptr);
    EXPECT_EQ(controller.GetCommandQueue().GetCurrentCommand(), nullptr);
    sim.world.DoCommand(*CaptureOrder(member, entity));
    EXPECT_FALSE(state->IsActive());
    Step(1);
    EXPECT_FALSE(state->IsActive());
    // The squad's own members are untouched.
    EXPECT_TRUE(Member(squad, 0).GetController()->IsStateEnabled(ESID_Capture));
}

TEST_F(CaptureTest, ThePointsCaptureSurvivesASaveAndTheSquadExtensionWritesNoToken)
{
    Entity& entity = NewPoint();
    Squad& squad = NewSquad(kPlayerA);
    ASSERT_TRUE(Capture(squad).CanPointAcceptSquad(&entity));
    Step(3);
    std::vector<uint8_t> bytes;
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        Point(entity).SaveExt(out);
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }
    Entity& copy = NewPoint();
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky in(stream);
        ASSERT_TRUE(Point(copy).LoadExt(in, Point(entity).GetSaveVersion()));
    }
    EXPECT_EQ(Point(copy).GetCaptureState(), SP::CS_BeingCaptured);
    EXPECT_FLOAT_EQ(Point(copy).GetCaptureProgress(), 3.0f);
    EXPECT_EQ(Point(copy).GetCapturerIDs(), std::vector<uint32_t>{squad.GetID()});
    CRCBlock a;
    Point(entity).GetSyncToken(a);
    CRCBlock b;
    Point(copy).GetSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());
    // A save from before points kept their capture loads as the point was made.
    Entity& older = NewPoint();
    fs::RamStream nothing;
    ASSERT_TRUE(nothing.Open(0));
    fs::Chunky empty(nothing);
    EXPECT_TRUE(Point(older).LoadExt(empty, 1));
    EXPECT_FALSE(Point(older).LoadExt(empty, 7));
    EXPECT_EQ(Point(older).GetCaptureState(), SP::CS_Uncaptured);
    CRCBlock token;
    Capture(squad).GetSyncToken(token);
    EXPECT_EQ(token.GetCRCValue(), CRCBlock().GetCRCValue());
}
}  // namespace

namespace
{
// The captured actions run on the point from the capture on, at its placement for a point that
// starts owned, and stop when the point is lost.
TEST_F(CaptureTest, TheCapturedActionsRunWhileThePointIsHeld)
{
    simtest::TickCounts counts;
    simtest::CountingActionInfo action(counts);
    auto info = std::make_unique<StrategicPointExtInfo>();
    info->capturedActions.push_back(&action);
    const_cast<PropertyBagGroup&>(*point).AddBag(StrategicPointExtInfo::kKey, std::move(info));

    Entity& held = NewPoint(kEnemy);  // captured at creation, its actions start when placed
    EXPECT_EQ(counts.runs, 1);
    Step(3);
    EXPECT_EQ(counts.updates, 3);
    Point(held).ForceCooldown();
    EXPECT_EQ(counts.stops, 1);

    Entity& free = NewPoint();
    Squad& squad = NewSquad(kPlayerA);
    ASSERT_TRUE(Capture(squad).CanPointAcceptSquad(&free));
    Step(9);
    EXPECT_EQ(counts.runs, 1);
    Step(1);
    ASSERT_EQ(Point(free).GetCaptureState(), SP::CS_Captured);
    EXPECT_EQ(counts.runs, 2);
    sim.world.KillEntity(free, 0, true);
    EXPECT_EQ(counts.stops, 2);
}
}  // namespace

namespace
{
// The point's state machine takes the captured state for Captured and Reverting and the
// uncaptured state otherwise, once at each change of the capture state.
TEST_F(CaptureTest, ThePointsAnimationFollowsItsCaptureState)
{
    simtest::RecordingAnimator animator;
    auto info = std::make_unique<StrategicPointExtInfo>();
    info->stateMachineName = dca::GetKey("flag");
    info->capturedState = dca::GetKey("raised");
    info->uncapturedState = dca::GetKey("lowered");
    const_cast<PropertyBagGroup&>(*point).AddBag(StrategicPointExtInfo::kKey, std::move(info));
    // The point's own machine; the soldiers set theirs too.
    auto flagStates = [&animator]
    {
        animator.Take();
        std::vector<std::string> flags;
        std::copy_if(animator.states.begin(), animator.states.end(), std::back_inserter(flags),
                     [](const std::string& state) { return state.rfind("flag:", 0) == 0; });
        return flags;
    };
    Entity& entity = NewPoint(kPlayerA);
    Step(2);
    EXPECT_EQ(flagStates(), (std::vector<std::string>{"flag:raised@0.000000"}));
    Squad& enemy = NewSquad(kEnemy);
    ASSERT_TRUE(Capture(enemy).CanPointAcceptSquad(&entity));  // reverting: still raised
    Step(2);
    EXPECT_EQ(flagStates().size(), 2u);
    Point(entity).ForceCooldown();
    Step(1);
    EXPECT_EQ(flagStates(),
              (std::vector<std::string>{"flag:raised@0.000000", "flag:raised@0.000000",
                                        "flag:lowered@0.000000"}));
}
}  // namespace

namespace
{
// The decorator over a point: who holds it (or takes it) as the viewer sees it, friend or enemy
// by the holder's relationship to the local player; in free-for-all games the holder's team.
TEST_F(CaptureTest, TheDecoratorShowsTheHolderAsTheViewerSeesIt)
{
    simtest::RecordingAnimator animator;
    Entity& held = NewPoint(kPlayerA);
    Step(1);
    animator.Take();
    EXPECT_EQ(animator.viewer["captured_friendly_state"],
              "captured_by_friend|captured_by_enemy|captured_by_enemy owner 1000");
    EXPECT_EQ(animator.viewer["capture_owner"], "1.000000|2.000000 owner 1000");
    // Unchanged, it is not set again.
    animator.viewer.clear();
    Step(1);
    animator.Take();
    EXPECT_EQ(animator.viewer.count("captured_friendly_state"), 0u);

    Entity& free = NewPoint();
    Step(1);
    animator.Take();
    EXPECT_EQ(animator.texts["captured_friendly_state"], "uncaptured");
    EXPECT_FLOAT_EQ(animator.variables["capture_owner"], 0.0f);
    Squad& enemy = NewSquad(kEnemy);
    ASSERT_TRUE(Capture(enemy).CanPointAcceptSquad(&free));
    Step(1);
    animator.Take();
    EXPECT_EQ(animator.viewer["captured_friendly_state"],
              "being_captured_by_friend|being_captured_by_enemy|uncaptured owner 1002");

    // Free-for-all: the team's own texts, for teams 0 to 5 only.
    teams.gameType = 0x80;
    Capture(enemy).ReleaseCapture();
    Point(held).ForceCooldown();
    Point(held).InstantCapture(sim.world.GetPlayerFromID(kEnemy));
    // (The other point, left alone, shows "uncaptured" in the same steps.)
    const auto logged = [&animator](const std::string& text)
    {
        return std::count(animator.textLog.begin(), animator.textLog.end(),
                          "captured_friendly_state=" + text);
    };
    Step(1);
    animator.Take();
    EXPECT_EQ(logged("captured_by_team1"), 1);
    teams.enemyTeam = 7;
    Point(held).ForceCooldown();
    Step(1);
    animator.Take();
    animator.textLog.clear();
    Point(held).InstantCapture(sim.world.GetPlayerFromID(kEnemy));
    Step(1);
    animator.Take();
    EXPECT_EQ(logged("captured_by_team7"), 0);
    EXPECT_EQ(logged("uncaptured"), 0);  // the held point sets nothing
}
}  // namespace
