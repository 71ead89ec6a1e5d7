// The melee approach: the approach points on a target's ring and next to its box, the fighters
// that block a spot, the straight walk to a free spot, and the end of a searched path moved
// onto the ring.
#include "game/gamemod/simulation/simbase/pathfinding/meleeapproach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
float Norm(const Math::Vector2f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

TEST(MeleeApproach, PointsOnTheRingAndNextToTheBox)
{
    Math::Vector2f point;
    Math::Vector2f direction;
    // Outside the ring: the point at the two radii from the target, facing it.
    ASSERT_TRUE(ApproachPointOnCircle({0.0f, 0.0f}, {10.0f, 0.0f}, 1.35f, 1.65f, point, direction));
    EXPECT_FLOAT_EQ(point.x, 3.0f);
    EXPECT_FLOAT_EQ(point.y, 0.0f);
    EXPECT_FLOAT_EQ(direction.x, -1.0f);
    // Inside the ring, or on the target: no point (the search runs).
    EXPECT_FALSE(ApproachPointOnCircle({0.0f, 0.0f}, {2.0f, 0.0f}, 1.35f, 1.65f, point, direction));
    EXPECT_FALSE(ApproachPointOnCircle({0.0f, 0.0f}, {0.0f, 0.0f}, 1.35f, 1.65f, point, direction));

    Math::OBB2f box;
    box.centre = {0.0f, 0.0f};
    box.extents[0] = 2.0f;
    box.extents[1] = 1.0f;
    struct Case
    {
        Math::Vector2f attacker;
        Math::Vector2f expected;
    };
    const float d = 0.5f * 0.70710677f;
    const Case cases[] = {
        {{1.0f, 5.0f}, {1.0f, 1.5f}},                              // beside the long side
        {{-6.0f, 0.5f}, {-2.5f, 0.5f}},                            // beside the short side
        {{5.0f, 5.0f}, {2.0f + 0.5f * 0.6f, 1.0f + 0.5f * 0.8f}},  // towards the corner
        {{2.0f, -1.0f}, {2.0f, -1.5f}},  // on the corner itself: across the long side
    };
    for (const Case& c : cases)
    {
        ApproachPointOnBox(0.5f, c.attacker, box, point, direction);
        EXPECT_NEAR(point.x, c.expected.x, 1e-5f) << c.attacker.x << " " << c.attacker.y;
        EXPECT_NEAR(point.y, c.expected.y, 1e-5f) << c.attacker.x << " " << c.attacker.y;
        EXPECT_NEAR(Norm(direction), 1.0f, 1e-5f);
    }
    // Exactly on the corner's diagonal point: moved by the radius x 0.70710677 on both axes.
    ApproachPointOnBox(0.5f, {2.0005f, 1.0005f}, box, point, direction);
    EXPECT_NEAR(point.x, 2.0f + d, 1e-5f);
    EXPECT_NEAR(point.y, 1.0f + d, 1e-5f);
}

TEST(MeleeApproach, TheEndOfASearchedPathLiesOnTheRing)
{
    SimPath path;
    path.Append(SimPathPoint{{10.0f, 0.0f}, {-1.0f, 0.0f}, SimPath::kLegEnd, 0.0f, 0});
    path.Append(SimPathPoint{{4.0f, 1.0f}, {-1.0f, 0.0f}, SimPath::kStopPoint, 0.0f, 0});
    SnapPathEndToTarget(Math::OBB2f{}, path, 3.0f, false, {1.0f, 1.0f});
    EXPECT_FLOAT_EQ(Norm({path.Back().position.x - 1.0f, path.Back().position.y - 1.0f}), 3.0f);
    EXPECT_FLOAT_EQ(path.Back().position.x, 4.0f);
    EXPECT_NEAR(Norm(path.Back().direction), 1.0f, 1e-6f);
    EXPECT_LT(path.Back().direction.x, 0.0f);  // from the point before it
}

class MeleeApproachWorld : public ::testing::Test
{
protected:
    MeleeApproachWorld() { sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f); }

    const PropertyBagGroup* Fighter(const char* name, float baseSize,
                                    std::vector<std::string> bags = {"moving_ext"})
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags);
        auto melee = std::make_unique<MeleeExtInfo>();
        melee->meleeBaseSize = baseSize;
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(MeleeExtInfo::kKey, std::move(melee));
        return blueprint;
    }

    simtest::SimWorld sim;
};

TEST_F(MeleeApproachWorld, SpotsOfFightersAsLargeAsTheAttackerAreRefused)
{
    const PropertyBagGroup* large = Fighter("large", 3.03f);
    const PropertyBagGroup* small = Fighter("small", 1.35f);
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
    Entity* target = sim.Spawn(small, simtest::kEnemy, 0.0f, 0.0f);
    Squad* squad = sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
    Entity* attacker = sim.Spawn(large, simtest::kPlayerA, 20.0f, 0.0f);
    Entity* bigFriend = sim.Spawn(large, simtest::kPlayerA, 0.0f, 8.0f);
    Entity* smallFriend = sim.Spawn(small, simtest::kPlayerA, -5.0f, 0.0f);
    squad->AddEntity(*attacker);
    squad->AddEntity(*bigFriend);
    squad->AddEntity(*smallFriend);

    const MeleeRadii radii = GetMeleeRadii(*attacker, *target);
    EXPECT_FLOAT_EQ(radii.attacker, 3.03f);
    EXPECT_FLOAT_EQ(radii.target, 1.35f);
    EXPECT_FLOAT_EQ(radii.approach, 4.38f);
    std::vector<Math::Circlef> obstacles;
    MeleeFighterLists fighters;
    GatherMeleeObstacles(*attacker, *target, radii.attacker, radii.target, fighters, obstacles);
    // The smaller friend blocks nothing; the attacker is never its own obstacle.
    ASSERT_EQ(obstacles.size(), 1u);
    EXPECT_EQ(obstacles[0].centre, bigFriend->GetPosition2D());

    PathingParams params;
    GroundDynamicsUtils::GetEntityPathingParams(attacker, params);
    SimPath path;
    ASSERT_TRUE(TryDirectApproach(*target, path, *attacker, params, attacker->GetPosition2D(),
                                  {-1.0f, 0.0f}, radii.attacker, radii.target, obstacles));
    ASSERT_EQ(path.GetSize(), 2u);
    EXPECT_FLOAT_EQ(path[1].position.x, 4.38f);
    EXPECT_EQ(path[1].flags, SimPath::kStopPoint);
    // A fighter standing on the spot refuses the straight walk.
    obstacles.push_back(Math::Circlef{{4.5f, 0.0f}, 3.03f});
    EXPECT_FALSE(TryDirectApproach(*target, path, *attacker, params, attacker->GetPosition2D(),
                                   {-1.0f, 0.0f}, radii.attacker, radii.target, obstacles));
}

// A target without a squad: the attacker squad's scan gives the candidates, its close enemies
// and then its close allies, so an allied fighter of another squad on a spot blocks it too.
TEST_F(MeleeApproachWorld, TheAttackerSquadsCloseAlliesHoldSpotsToo)
{
    const PropertyBagGroup* large = Fighter("large", 3.03f, {"moving_ext", "combat_ext"});
    sim.blueprints.SetValue(large, "combat_ext", "max_range", 20.0f);
    const PropertyBagGroup* small = Fighter("small", 1.35f);
    Entity* target = sim.Spawn(small, simtest::kEnemy, 0.0f, 0.0f);
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("squad"), simtest::kPlayerA);
    Entity* attacker = sim.Spawn(large, simtest::kPlayerA, 8.0f, 0.0f);
    squad->AddEntity(*attacker);
    Entity* ally = sim.Spawn(large, simtest::kAllyOfA, 6.0f, 3.0f);
    const SquadScanRecord* scan = SquadScanRecord::Of(*squad);
    ASSERT_NE(scan, nullptr);
    for (int i = 0; i < 10 && scan->GetCloseAllies().GetIDs().empty(); ++i)
    {
        sim.world.Simulate();
    }
    ASSERT_EQ(scan->GetCloseAllies().GetIDs(), std::vector<uint32_t>{ally->GetID()});

    const MeleeRadii radii = GetMeleeRadii(*attacker, *target);
    std::vector<Math::Circlef> obstacles;
    MeleeFighterLists fighters;
    GatherMeleeObstacles(*attacker, *target, radii.attacker, radii.target, fighters, obstacles);
    ASSERT_EQ(obstacles.size(), 1u);
    EXPECT_EQ(obstacles[0].centre, ally->GetPosition2D());
    EXPECT_FLOAT_EQ(obstacles[0].radius, 3.03f);
}

// A target moves on its own only while its Move state runs: dynamics under way for another
// reason (a fight's approach, a push) leave its fighters' obstacles and allowance as they are.
TEST_F(MeleeApproachWorld, ATargetMovesFreelyOnlyUnderItsMoveState)
{
    const PropertyBagGroup* small = Fighter("small", 1.35f);
    Entity* target = sim.Spawn(small, simtest::kEnemy, 0.0f, 0.0f);
    Entity* attacker = sim.Spawn(small, simtest::kPlayerA, 5.0f, 0.0f);
    EXPECT_FALSE(IsTargetMovingFreely(*target, *attacker)) << "standing";
    EntityController& controller = *target->GetController();
    ASSERT_NE(controller.GetDynamics(), nullptr);
    Target away;
    away.SetPosition({-30.0f, 0.0f, 0.0f});
    controller.GetDynamics()->RequestMove(away);
    sim.world.Simulate();
    ASSERT_EQ(controller.GetDynamics()->GetMoveResult(), EntityDynamics::MR_Moving);
    EXPECT_FALSE(IsTargetMovingFreely(*target, *attacker)) << "under way without its Move state";
}
}  // namespace
