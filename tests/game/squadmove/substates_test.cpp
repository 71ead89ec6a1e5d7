// The face-to sub-state (the angle threshold, keep-facing, who counts as faced) and the move
// to line of sight (no position targets, one report per newcomer).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/combatmovetolosstate.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/facetostate.h"
#include "game/gamemod/simulation/states/formationmovementstate.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "synclabels.h"

namespace
{
using simtest::kPlayerA;

class FaceToStateTest : public ::testing::Test
{
protected:
    FaceToStateTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        walker = sim.blueprints.Make("walker", {"moving_ext"});
        entity = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    }
    // Heads the entity `degrees` off the direction to (0, 0, 10).
    void HeadOff(float degrees)
    {
        const float radians = degrees * 3.14159265f / 180.0f;
        entity->SetHeading({std::sin(radians), 0.0f, std::cos(radians)});
    }
    // A squad of `count` members that walk (2 apart along x from x, z 0), its members' states
    // running.
    Squad* WalkingSquad(int count, float x)
    {
        if (runner == nullptr)
        {
            runner = sim.blueprints.Make("runner", {"moving_ext"});
            sim.blueprints.SetValue(runner, "moving_ext", "speed_max", 5.0f);
            sim.blueprints.SetValue(runner, "moving_ext", "rotation_rate", 3.0f);
        }
        Squad* squad =
            sim.SpawnSquad(sim.SquadBlueprint("squad"), runner, kPlayerA, count, x, 0.0f, 2.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    simtest::SimWorld sim;
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* runner = nullptr;
    Entity* entity = nullptr;
};

TEST_F(FaceToStateTest, WorkByAngleAndKeepFacing)
{
    struct Case
    {
        const char* name;
        float degrees;
        bool keepFacing;
        bool faced;  // the entity finished facing before
        bool work;
    };
    const Case cases[] = {
        {"4 degrees off: faces", 4.0f, false, false, false},
        {"6 degrees off: turns", 6.0f, false, false, true},
        {"faced once, left alone", 6.0f, false, true, false},
        {"faced once, keep facing turns it again", 6.0f, true, true, true},
        {"behind it", 180.0f, false, false, true},
    };
    for (const Case& c : cases)
    {
        FaceToState face;
        face.SetFacePosition({0.0f, 0.0f, 10.0f});
        face.SetKeepFacing(c.keepFacing);
        face.Enter();
        HeadOff(c.degrees);
        if (c.faced)
        {
            // Assigned on one tick and not on the next: it has finished facing.
            face.SetCurrentGroup({entity->GetID()});
            face.Update({});
            face.SetCurrentGroup({});
            face.Update({});
        }
        EXPECT_EQ(face.GetFacedEntities().size(), c.faced && !c.keepFacing ? 1u : 0u) << c.name;
        EXPECT_EQ(face.HasWorkFor(*entity), c.work) << c.name;
    }
    // Standing on the facing position: nothing to face.
    FaceToState face;
    face.SetFacePosition(entity->GetPosition());
    EXPECT_FALSE(face.HasWorkFor(*entity));
    // Enter forgets who was faced.
    face.SetCurrentGroup({entity->GetID()});
    face.Update({});
    face.SetCurrentGroup({});
    face.Update({});
    EXPECT_EQ(face.GetFacedEntities().size(), 1u);
    face.Enter();
    EXPECT_TRUE(face.GetFacedEntities().empty());
}

TEST_F(FaceToStateTest, SyncTokenLabelsInOrder)
{
    FaceToState face;
    const std::string labels = squadmovetest::JoinedLabels(face);
    EXPECT_TRUE(squadmovetest::HasInOrder(
        labels, {"FaceToState", "Facing Angle Threshold", "Facing Pos", "/"}))
        << labels;
}
}  // namespace

namespace
{
TEST_F(FaceToStateTest, MoveToLineOfSightTakesNobodyForAPositionAndReportsEachNewcomerOnce)
{
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    Squad* squad = sim.SpawnSquad(squadBlueprint, walker, kPlayerA, 2, 10.0f, 0.0f, 2.0f);
    Entity* enemy = sim.Spawn(walker, simtest::kEnemy, 60.0f, 0.0f);
    CombatMoveToLOSState los(*squad);
    Target position;
    position.SetPosition({60.0f, 0.0f, 0.0f});
    los.SetTarget(position, 1.0f, 1.0f);
    for (uint32_t id : squad->GetMemberIDs())
    {
        EXPECT_FALSE(los.HasWorkFor(*sim.world.GetEntityFromID(id)));
    }
    Target target;
    target.SetEntity(*enemy);
    los.SetTarget(target, 1.0f, 1.0f);
    const size_t before = sim.events.Count(CombatMoveToLOSState::kGameEventMoveToLOS);
    los.SetCurrentGroup(squad->GetMemberIDs());
    los.Update({});
    EXPECT_EQ(sim.events.Count(CombatMoveToLOSState::kGameEventMoveToLOS) - before, 2u);
    // The same entities on the next tick are no newcomers.
    los.SetCurrentGroup(squad->GetMemberIDs());
    los.Update({});
    EXPECT_EQ(sim.events.Count(CombatMoveToLOSState::kGameEventMoveToLOS) - before, 2u);
}
}  // namespace

namespace
{
TEST_F(FaceToStateTest, TheDestinationFollowsAnEntityThatMovesMoreThanTwoUnits)
{
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    Squad* squad = sim.SpawnSquad(squadBlueprint, walker, kPlayerA, 3, 10.0f, 0.0f, 2.0f);
    struct Case
    {
        const char* name;
        float moveBy;
        float pointX;  // the point the spots are laid around afterwards
    };
    const Case cases[] = {
        {"1.9 units: the spots stay", 1.9f, 40.0f},
        {"2.1 units: laid out again", 2.1f, 42.1f},
    };
    for (const Case& c : cases)
    {
        Entity* followed = sim.Spawn(walker, kPlayerA, 40.0f, 0.0f);
        Target target;
        target.SetEntity(*followed);
        DestinationFormationState destination(*squad);
        destination.Configure(target, {0.0f, 1.0f}, false, 0, false, 0.0f);
        const Math::Vector3f before = destination.GetSpot(squad->GetMemberIDs()[1]);
        followed->SetPosition({40.0f + c.moveBy, 0.0f, 0.0f});
        destination.SetCurrentGroup(squad->GetMemberIDs());
        destination.Update({});
        EXPECT_FLOAT_EQ(destination.GetDestinationPoint().x, c.pointX) << c.name;
        const Math::Vector3f after = destination.GetSpot(squad->GetMemberIDs()[1]);
        EXPECT_FLOAT_EQ(after.x - before.x, c.pointX - 40.0f) << c.name;
    }
    // A destroyed target: the destination stays where it was last seen, as a position.
    Entity* followed = sim.Spawn(walker, kPlayerA, 40.0f, 0.0f);
    Target target;
    target.SetEntity(*followed);
    DestinationFormationState destination(*squad);
    destination.Configure(target, {0.0f, 1.0f}, false, 0, false, 0.0f);
    followed->SetPosition({45.0f, 0.0f, 0.0f});
    destination.SetCurrentGroup(squad->GetMemberIDs());
    destination.Update({});  // follows it to x = 45
    ASSERT_TRUE(sim.world.DeleteEntity(followed->GetID()));
    destination.SetCurrentGroup(squad->GetMemberIDs());
    destination.Update({});
    EXPECT_EQ(destination.GetDestination().GetKind(), Target::TK_Position);
    EXPECT_FLOAT_EQ(destination.GetDestination().GetPosition().x, 45.0f);
    EXPECT_FLOAT_EQ(destination.GetDestinationPoint().x, 45.0f);
}
}  // namespace

namespace
{
// The destination formation observes the members it laid out: a member that goes away asks for
// a new layout, which waits while recalculation is not allowed and is never lost; a change of
// element asks too; a saved state keeps what it observes and its flags.
TEST_F(FaceToStateTest, TheDestinationFormationObservesItsMembersAndKeepsALayoutAskedForLater)
{
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    Squad* squad = sim.SpawnSquad(squadBlueprint, walker, kPlayerA, 3, 10.0f, 0.0f, 2.0f);
    const std::vector<uint32_t> members = squad->GetMemberIDs();
    ASSERT_EQ(members.size(), 3u);
    Target goal;
    goal.SetPosition({40.0f, 0.0f, 0.0f});
    DestinationFormationState destination(*squad);
    destination.Configure(goal, {0.0f, 1.0f}, false, 0, false, 0.0f);
    EXPECT_EQ(destination.GetObservedIDs(), members);
    EXPECT_TRUE(destination.GetDoneRecalc());
    EXPECT_FALSE(destination.GetNeedRecalc());
    const Math::Vector3f spotBefore = destination.GetSpot(members[1]);

    // An element change asks for a new layout; the next update lays out at once.
    ElementExt::SetElementID(*sim.world.GetEntityFromID(members[1]), 2);
    EXPECT_TRUE(destination.GetNeedRecalc());
    destination.SetCurrentGroup(members);
    destination.Update({});
    EXPECT_FALSE(destination.GetNeedRecalc());

    // A member destroyed while recalculation is not allowed: the old spots stay in use.
    destination.SetRecalcAllowed(false);
    ASSERT_TRUE(sim.world.DeleteEntity(members[2]));
    EXPECT_EQ(destination.GetObservedIDs(), (std::vector<uint32_t>{members[0], members[1]}));
    EXPECT_TRUE(destination.GetNeedRecalc());
    const std::vector<uint32_t> left{members[0], members[1]};
    for (int tick = 0; tick < 3; ++tick)
    {
        destination.SetCurrentGroup(left);
        destination.Update({});
        EXPECT_TRUE(destination.GetNeedRecalc()) << tick;
        EXPECT_EQ(destination.GetSpot(members[1]), spotBefore) << tick;
    }

    // Saved and loaded over a fresh state: the observed members and the wish are kept, and the
    // loaded state hears the members again.
    const std::vector<uint8_t> bytes = savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream) { destination.SaveTo(stream); });
    DestinationFormationState loaded(*squad);
    ASSERT_TRUE(savedmembers::ReadRecord(
        bytes, "destination formation",
        [&](WorldCommandReadStream& stream) { loaded.LoadFrom(stream); }, [] {}));
    EXPECT_EQ(loaded.GetObservedIDs(), left);
    EXPECT_TRUE(loaded.GetNeedRecalc());
    EXPECT_FALSE(loaded.GetRecalcAllowed());
    EXPECT_EQ(
        savedmembers::WriteRecord([&](WorldCommandWriteStream& stream) { loaded.SaveTo(stream); }),
        bytes);

    // Allowed again: the kept wish lays the two members out anew (a ring for two is smaller).
    destination.SetRecalcAllowed(true);
    destination.SetCurrentGroup(left);
    destination.Update({});
    EXPECT_FALSE(destination.GetNeedRecalc());
    EXPECT_NE(destination.GetSpot(members[1]), spotBefore);

    // A kill is heard by both states through the members' element extensions.
    sim.world.GetEntityFromID(members[1])->ClearEntityFlag(Entity::EF_Alive);
    ElementExt::Of(*sim.world.GetEntityFromID(members[1]))->OnEvent(SimEvent(SimEvent::SE_Killed));
    EXPECT_EQ(destination.GetObservedIDs(), std::vector<uint32_t>{members[0]});
    EXPECT_EQ(loaded.GetObservedIDs(), std::vector<uint32_t>{members[0]});
    EXPECT_TRUE(destination.GetNeedRecalc());

    const std::string labels = squadmovetest::JoinedLabels(destination);
    EXPECT_TRUE(squadmovetest::HasInOrder(
        labels, {"Observed Ent IDs", "ID", "/", "Need Recalc", "Recalc Allowed", "Done Recalc"}))
        << labels;
}
}  // namespace

namespace
{
// The cell under (40.5, 0.5) is impassable.
class BlockedCell : public PathBlockMap
{
public:
    BlockedCell() { SetInstance(this); }
    ~BlockedCell() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& cell) const override
    {
        return cell.x == 168 && cell.y == 128 ? 0x20 : 0;
    }
    Holder GetHolder(const PathCell& /*cell*/, const Entity& /*mover*/) const override
    {
        return H_None;
    }
};

// Who the destination formation holds, and what its orders carry.
TEST_F(FaceToStateTest, TheDestinationFormationHoldsAndOrdersByItsSpotRules)
{
    BlockedCell blocked;
    Squad* squad = WalkingSquad(2, 10.0f);
    Entity& member = *sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    Target goal;
    goal.SetPosition({30.0f, 0.0f, 30.0f});
    DestinationFormationState destination(*squad);
    destination.Configure(goal, {0.0f, 1.0f}, false, 0, false, 0.0f);
    const Math::Vector3f spot = destination.GetSpot(member.GetID());
    // Arrived within a quarter unit.
    member.SetPosition({spot.x + 0.2f, 0.0f, spot.z});
    EXPECT_FALSE(destination.HasWorkFor(member));
    member.SetPosition({spot.x + 0.3f, 0.0f, spot.z});
    EXPECT_TRUE(destination.HasWorkFor(member));

    // The order's speed multiplier: the record's default at -1, else its own.
    auto& move = *static_cast<StateMove*>(member.GetController()->QIState(ESID_Move));
    struct Case
    {
        float speedMult;
        float expected;
    };
    for (const Case& c : {Case{-1.0f, 1.0f}, Case{0.5f, 0.5f}})
    {
        member.SetPosition({10.0f, 0.0f, 0.0f});
        move.SetStale(true);
        destination.SetSpeedMult(c.speedMult);
        destination.SetCurrentGroup({member.GetID()});
        destination.Update({});
        sim.world.Simulate();
        EXPECT_FLOAT_EQ(move.GetOrder().speedMultiplier, c.expected) << c.speedMult;
        EXPECT_TRUE(move.GetOrder().keepMoving) << "the squad-path flag";
        Target spotTarget;
        spotTarget.SetPosition(spot);
        EXPECT_EQ(move.GetOriginalTarget(), spotTarget) << c.speedMult;
    }

    // The previous movement's order failed for want of a path: not taken; another order: taken.
    Target unreachable;
    unreachable.SetPosition({40.5f, 0.0f, 0.5f});
    auto order = std::make_unique<WorldCommand>(CMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    order->AddReceiver(WorldCommandReceiver::RT_Entity, member.GetID());
    ASSERT_TRUE(PackMoveTarget(*order, InitMoveTarget(unreachable)));
    sim.world.DoCommand(*order);
    for (int tick = 0; tick < 3; ++tick)
    {
        sim.world.Simulate();
    }
    ASSERT_EQ(move.GetMoveExitState(), StateMove::MES_CantPathToTargetTerrain);
    destination.SetPreviousMove(unreachable, 0.0f);
    EXPECT_FALSE(destination.HasWorkFor(member));
    destination.SetPreviousMove(goal, 0.0f);
    EXPECT_TRUE(destination.HasWorkFor(member));
    destination.SetPreviousMove(unreachable, 1.0f);  // another arrival distance
    EXPECT_TRUE(destination.HasWorkFor(member));
}
}  // namespace

namespace
{
// The heading is normalised; the ignored leader is never taken while the other members are; a
// member without a spot walks to the destination point itself.
TEST_F(FaceToStateTest, TheDestinationFormationSkipsTheLeaderAndSendsSpotlessMembersToTheGoal)
{
    Squad* squad = WalkingSquad(3, 10.0f);
    Target goal;
    goal.SetPosition({30.0f, 0.0f, 30.0f});
    struct HeadingCase
    {
        Math::Vector2f given;
        Math::Vector2f expected;
    };
    for (const HeadingCase& c :
         {HeadingCase{{3.0f, 4.0f}, {0.6f, 0.8f}}, HeadingCase{{0.0f, 0.0f}, {0.0f, 1.0f}},
          HeadingCase{{0.0005f, 0.0f}, {0.0f, 1.0f}}})
    {
        DestinationFormationState destination(*squad);
        destination.Configure(goal, c.given, false, 0, false, 0.0f);
        EXPECT_FLOAT_EQ(destination.GetHeading().x, c.expected.x) << c.given.x;
        EXPECT_FLOAT_EQ(destination.GetHeading().y, c.expected.y) << c.given.x;
    }

    DestinationFormationState destination(*squad);
    destination.Configure(goal, {0.0f, 1.0f}, true, 0, false, 0.0f);
    const std::vector<uint32_t> members = squad->GetMemberIDs();
    Entity& leader = *sim.world.GetEntityFromID(members[0]);
    Entity& second = *sim.world.GetEntityFromID(members[1]);
    EXPECT_FALSE(destination.HasWorkFor(leader));
    EXPECT_TRUE(destination.HasWorkFor(second));

    // An entity the layout never saw has no spot: the destination point is its spot.
    Entity& stranger = *sim.Spawn(runner, kPlayerA, 30.2f, 30.0f);
    EXPECT_FALSE(destination.HasWorkFor(stranger)) << "0.2 from the destination";
    stranger.SetPosition({10.0f, 0.0f, 10.0f});
    stranger.GetController()->RefreshStateProcessingRequired();
    ASSERT_TRUE(destination.HasWorkFor(stranger));
    destination.SetCurrentGroup({stranger.GetID()});
    destination.Update({});
    sim.world.Simulate();
    const auto* move = static_cast<const StateMove*>(stranger.GetController()->QIState(ESID_Move));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetOriginalTarget(), goal);
}

// The whole token, in its order, inside the state's own section.
TEST_F(FaceToStateTest, TheDestinationFormationTokenFollowsItsFieldOrder)
{
    Squad* squad = WalkingSquad(2, 10.0f);
    Target goal;
    goal.SetPosition({30.0f, 0.0f, 30.0f});
    DestinationFormationState destination(*squad);
    destination.Configure(goal, {0.0f, 1.0f}, false, 0, false, 0.0f);
    const std::string labels = squadmovetest::JoinedLabels(destination);
    EXPECT_EQ(labels.find(" DestinationFormationState SubStateID Enabled Observed Ent IDs ID ID / "
                          "Spot Map ID X Y ID X Y / Start Ent IDs ID ID / Prev Move "),
              0u)
        << labels;
    EXPECT_TRUE(squadmovetest::HasInOrder(labels, {"Prev AP",
                                                   "/",
                                                   "Dest",
                                                   "Dest",
                                                   "Heading",
                                                   "Heading",
                                                   "TicksToConAtts",
                                                   "AP",
                                                   "MoveType",
                                                   "Need Recalc",
                                                   "Recalc Allowed",
                                                   "Done Recalc",
                                                   "Obey Delay",
                                                   "Ign Ldr",
                                                   "Ign Setup",
                                                   "Opt Dir Tgt",
                                                   "Opt Dir Tgt",
                                                   "Opt Dir Tgt En",
                                                   "Search Cover for Leader",
                                                   "CovSrchRad",
                                                   "SpeeMult",
                                                   "ContinuousUpdates",
                                                   "PreserveFormations",
                                                   "/"}))
        << labels;
    EXPECT_EQ(labels.substr(labels.size() - 22), " PreserveFormations / ") << labels;
}
}  // namespace

namespace
{
// Formation movement takes a member beyond the outer radius and keeps it until the squad's
// virtual leader has arrived within the inner one; once the squad movement failed it takes
// nobody until the next target.
TEST_F(FaceToStateTest, FormationMovementTakesByTheTwoRadiiAndStopsTakingAfterAFailure)
{
    BlockedCell blocked;
    Squad* squad = WalkingSquad(2, 10.0f);
    Entity& near = *sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    Entity& far = *sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    near.SetPosition({4.0f, 0.0f, 0.0f});
    far.SetPosition({6.0f, 0.0f, 0.0f});
    Target target;
    target.SetPosition({0.0f, 0.0f, 0.0f});
    FormationMovementState movement(*squad);
    movement.SetTarget(target, 5.0f, 1.0f);
    EXPECT_FALSE(movement.HasWorkFor(near));
    EXPECT_TRUE(movement.HasWorkFor(far));
    movement.SetCurrentGroup({far.GetID()});
    movement.Update({});
    far.SetPosition({4.0f, 0.0f, 0.0f});  // inside the outer radius, the squad not yet there
    EXPECT_TRUE(movement.HasWorkFor(far));

    // The squad leader's goal cannot be reached: the movement fails and takes nobody.
    Target unreachable;
    unreachable.SetPosition({40.5f, 0.0f, 0.5f});
    movement.SetTarget(unreachable, 5.0f, 1.0f);
    bool failed = false;
    for (int tick = 0; tick < 20 && !failed; ++tick)
    {
        movement.SetCurrentGroup(squad->GetMemberIDs());
        movement.Update({});
        sim.world.Simulate();
        failed = movement.HasSquadMovementFailed();
    }
    ASSERT_TRUE(failed);
    EXPECT_FALSE(movement.HasWorkFor(far));
    movement.SetTarget(target, 5.0f, 1.0f);
    EXPECT_FALSE(movement.HasSquadMovementFailed());
    far.SetPosition({6.0f, 0.0f, 0.0f});
    EXPECT_TRUE(movement.HasWorkFor(far));
}
}  // namespace
