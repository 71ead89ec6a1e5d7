// The cell a reinforcement walks back to: the nearest cell a member can stand on, searched from
// the squad's cell towards where the member appeared; the squad's own cell when it is open.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/production/squadreinforceproductionitem.h"
#include "groundworld.h"

namespace
{
using simtest::kPlayerA;

class ReinforceCellTest : public ::testing::Test
{
protected:
    ReinforceCellTest() : ground(64, 64)
    {
        // A wall three cells thick across the middle: cells x 31..33 (world x -1..2).
        ground.Block(31, 20, 33, 44);
        ground.Generate();
        walker = ground.Walker(3.0f);
        squad = ground.sim.world.CreateSquad(ground.sim.SquadBlueprint("sbps\\pair"), kPlayerA);
    }
    // Members at world x = left and right (z = 0); the squad's position is their mean.
    void Members(float left, float right)
    {
        squad->AddEntity(*ground.Unit(walker, left, 0.0f));
        squad->AddEntity(*ground.Unit(walker, right, 0.0f));
    }
    Entity& First() const
    {
        return *ground.sim.world.GetEntityFromID(squad->GetMemberIDs().front());
    }

    groundtest::GroundWorld ground;
    const PropertyBagGroup* walker = nullptr;
    Squad* squad = nullptr;
};

TEST_F(ReinforceCellTest, AnOpenSquadCellIsKept)
{
    Members(-12.0f, -8.0f);
    const PathCell cell = FindReinforceCell(*squad, First(), {20.0f, 0.0f, 0.0f});
    EXPECT_EQ(cell.x, 22);
    EXPECT_EQ(cell.y, 32);
}

// Members on both sides of the wall stand, on average, inside it: the search leaves the wall on
// the side of the spawn position.
TEST_F(ReinforceCellTest, ABlockedSquadCellGivesWayTowardsTheSpawn)
{
    Members(-4.0f, 4.0f);
    const PathCell right = FindReinforceCell(*squad, First(), {20.0f, 0.0f, 0.0f});
    EXPECT_GE(right.x, 34);
    const PathCell left = FindReinforceCell(*squad, First(), {-20.0f, 0.0f, 0.0f});
    EXPECT_LE(left.x, 30);
}

TEST_F(ReinforceCellTest, WithoutPathfindingMapsTheSquadCellStands)
{
    Members(-4.0f, 4.0f);
    GroundMovementMaps::SetInstance(nullptr);
    const PathCell cell = FindReinforceCell(*squad, First(), {20.0f, 0.0f, 0.0f});
    EXPECT_EQ(cell.x, 32);
    EXPECT_EQ(cell.y, 32);
}

// The member's destination: the nearest open place searched from the centre of the squad's cell
// towards a point 2..5 m off in a random direction, drawn as "SPNA" then "SPND".
class ReinforceMovePointTest : public ReinforceCellTest
{
protected:
    ReinforceMovePointTest() { ground.sim.world.UnLockRandom(); }  // as inside a step
    Math::Vector3f MovePoint(uint32_t seed)
    {
        ground.sim.world.SetRandomSeed(seed);
        const Math::Vector3f point = ReinforceMovePoint(*squad, First(), {20.0f, 0.0f, 0.0f});
        EXPECT_EQ(ground.sim.world.GetRandomDrawCount(), 2u);
        return point;
    }
};

TEST_F(ReinforceMovePointTest, AnOpenCentreIsTheDestination)
{
    Members(-14.0f, -6.0f);  // the squad's cell (22, 32), centre (-9.5, 0.5)
    for (uint32_t seed : {1u, 7u, 99u})
    {
        const Math::Vector3f point = MovePoint(seed);
        EXPECT_FLOAT_EQ(point.x, -9.5f) << seed;
        EXPECT_FLOAT_EQ(point.z, 0.5f) << seed;
        EXPECT_FLOAT_EQ(point.y, 0.0f) << seed;
    }
}

// The search starts at the centre: a stranger on its cell moves the destination to a neighbour,
// not out to the candidate 2..5 m away.
TEST_F(ReinforceMovePointTest, AnOccupiedCentreGivesWayToANeighbour)
{
    Members(-14.0f, -6.0f);
    ground.Unit(walker, -9.5f, 0.5f);  // a stranger on the centre's cell
    for (uint32_t seed : {1u, 7u, 99u})
    {
        const Math::Vector3f point = MovePoint(seed);
        const float fromCentre = std::hypot(point.x + 9.5f, point.z - 0.5f);
        EXPECT_GT(fromCentre, 0.5f) << seed;
        EXPECT_LT(fromCentre, 1.5f) << seed;
        EXPECT_FLOAT_EQ(point.y, 0.0f) << seed;
    }
}
}  // namespace
