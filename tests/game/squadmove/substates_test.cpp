// The face-to sub-state (the angle threshold, keep-facing, who counts as faced) and the move
// to line of sight (no position targets, one report per newcomer).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/combatmovetolosstate.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/facetostate.h"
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
    simtest::SimWorld sim;
    const PropertyBagGroup* walker = nullptr;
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
