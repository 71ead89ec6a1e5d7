// What a sector route makes of the goal it is asked for: a goal cell the unit cannot take moved
// to the nearest cell it can (the plan's substitute goal and end action), a partial route's goal
// in its last sector, the goal cell a ranged approach heads for, a moving unit that never plans
// again for its own substitute, and whether a squad's leader can reach a target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathplan.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsectormap.h"
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

// 64 x 64: a rock at cell (21, 21), a wall along x = 30 open above row 50, and a closed box
// (cells 44..54 x 20..30) on the far side.
class HighPathGoalTest : public ::testing::Test
{
protected:
    HighPathGoalTest() : ground(64, 64)
    {
        ground.Block(21, 21, 21, 21);
        ground.Block(30, 0, 31, 50);
        ground.Block(44, 20, 54, 20);
        ground.Block(44, 30, 54, 30);
        ground.Block(44, 20, 44, 30);
        ground.Block(54, 20, 54, 30);
        ground.Generate();
        blueprint = ground.Mover(1, 5.0f);
        unit = ground.Unit(blueprint, -26.5f, -26.5f);
    }
    // The world centre of a cell.
    static Math::Vector2f Centre(int32_t x, int32_t y)
    {
        return {static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f};
    }
    static Target AtCell(int32_t x, int32_t y)
    {
        const Math::Vector2f c = Centre(x, y);
        return GroundWorld::At(c.x, c.y);
    }
    PathCell CellOfTarget(const Target& target) const
    {
        const Math::Vector3f p = target.GetPosition();
        return ground.maps.CellOf({p.x, p.z});
    }
    bool Route(const Target& goal, float range, PathPlan& plan, std::vector<uint16_t>& route,
               PathHigh::Result& result)
    {
        return PathQueries::FindHighPathForEntity(*ground.maps.high, *ground.maps.sectors,
                                                  ground.maps.search, *unit, goal, range, 0, plan,
                                                  route, result);
    }

    GroundWorld ground;
    const PropertyBagGroup* blueprint = nullptr;
    Entity* unit = nullptr;
};

TEST_F(HighPathGoalTest, AGoalCellTheUnitCannotTakeGetsTheNearestCellItCanAsSubstitute)
{
    // Cell (10, 40) is reserved by somebody else; cell (11, 40) is free.
    ground.maps.reservation->Set({10, 40}, 777);
    PathingParams params;
    ASSERT_TRUE(GroundDynamicsUtils::GetEntityPathingParams(unit, params));
    Target other;
    other.SetEntity(*ground.Unit(blueprint, 0.5f, 0.5f));
    struct Case
    {
        const char* name;
        Target goal;
        float range;
        bool found;
        int32_t status;  // -1: not searched
        uint32_t endAct;
        bool substitute;
    };
    const Case cases[] = {
        {"free goal cell", AtCell(11, 40), 0.0f, true, 0, PathPlan::kEndActAsPlanned, false},
        {"on the rock: too tight", AtCell(21, 21), 0.0f, true, 1, PathPlan::kEndActTooTight, true},
        {"reserved by another: blocked", AtCell(10, 40), 0.0f, true, 1, PathPlan::kEndActBlocked,
         true},
        {"a range above 1 keeps the goal", AtCell(21, 21), 2.0f, true, -1, PathPlan::kEndActNone,
         false},
        {"an entity target keeps the goal", other, 0.0f, true, -1, PathPlan::kEndActNone, false},
        {"outside the world", GroundWorld::At(40.0f, 0.0f), 0.0f, false, -1, PathPlan::kEndActNone,
         false},
        {"no position", Target(), 0.0f, false, -1, PathPlan::kEndActNone, false},
    };
    for (const Case& c : cases)
    {
        PathPlan plan;
        plan.Set(unit->GetPosition(), &c.goal, c.range);
        int32_t status = -1;
        EXPECT_EQ(PathQueries::ResolveHighPathGoal(c.range, *ground.maps.search, *unit, c.goal,
                                                   params, plan, status),
                  c.found)
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(plan.endAct, c.endAct) << c.name;
        EXPECT_EQ(plan.HasSubstituteGoal(), c.substitute) << c.name;
        if (c.substitute)
        {
            // A neighbour of the goal cell the unit fits; the requested cells stay.
            const PathCell goalCell = CellOfTarget(c.goal);
            const PathCell substitute = plan.GetGoalCell();
            EXPECT_LE(std::abs(substitute.x - goalCell.x), 1) << c.name;
            EXPECT_LE(std::abs(substitute.y - goalCell.y), 1) << c.name;
            EXPECT_FALSE(substitute == goalCell) << c.name;
            EXPECT_EQ(plan.goalCellX, goalCell.x) << c.name;
            EXPECT_EQ(plan.goalCellY, goalCell.y) << c.name;
            EXPECT_EQ(plan.origTarget, &c.goal) << c.name;
        }
    }
}

TEST_F(HighPathGoalTest, APartialRouteStopsInItsLastSectorAndARangedRouteHeadsForItsGoalCell)
{
    // Into the closed box: a partial route; the goal moves to the nearest cell of its last
    // sector, approach 0, end action 3.
    const Target boxed = AtCell(49, 25);
    PathPlan plan;
    std::vector<uint16_t> route;
    PathHigh::Result result;
    ASSERT_TRUE(Route(boxed, 0.0f, plan, route, result));
    EXPECT_EQ(result.pathType, 4);
    ASSERT_FALSE(route.empty());
    EXPECT_TRUE(plan.HasSubstituteGoal());
    EXPECT_EQ(plan.endAct, PathPlan::kEndActTooTight);
    EXPECT_EQ(plan.adjAP, 0.0f);
    const PathCell stop = plan.GetGoalCell();
    EXPECT_EQ(ground.maps.sectors->GetCell(stop.x, stop.y), route.back());

    // Round the wall to a point with a range of 3: a complete route whose goal becomes the
    // cell the search chose in its last sector, within the range, approach 0, as planned.
    const Target beyond = AtCell(38, 10);
    ASSERT_TRUE(Route(beyond, 3.0f, plan, route, result));
    EXPECT_EQ(result.pathType, 1);
    EXPECT_TRUE(plan.HasSubstituteGoal());
    EXPECT_EQ(plan.endAct, PathPlan::kEndActAsPlanned);
    EXPECT_EQ(plan.adjAP, 0.0f);
    EXPECT_EQ(plan.origAP, 3.0f);
    const PathCell aim = plan.GetGoalCell();
    EXPECT_EQ(ground.maps.sectors->GetCell(aim.x, aim.y), route.back());
    EXPECT_LE(std::hypot(static_cast<float>(aim.x - 38), static_cast<float>(aim.y - 10)), 3.0f);

    // A free goal with no range: planned as asked. The route never ends early at a building
    // on the way (the search reports no result kind that would cut it).
    ASSERT_TRUE(Route(AtCell(38, 40), 0.0f, plan, route, result));
    EXPECT_EQ(result.pathType, 1);
    EXPECT_FALSE(plan.HasSubstituteGoal());
    EXPECT_EQ(plan.endAct, PathPlan::kEndActAsPlanned);
    EXPECT_EQ(route.back(), ground.maps.sectors->GetCell(38, 40));
}

// A blueprint not yet in the world plans like a unit standing at the position, with range 0:
// the same route and end action, and the closed box gives the same partial stop.
TEST_F(HighPathGoalTest, ABlueprintAtAPositionGetsTheRouteOfAUnitStandingThere)
{
    PathingParams params;
    ASSERT_TRUE(GroundDynamicsUtils::GetEntityPathingParams(unit, params));
    for (const Target& goal : {AtCell(38, 40), AtCell(49, 25)})
    {
        PathPlan asUnit;
        std::vector<uint16_t> unitRoute;
        PathHigh::Result unitResult;
        ASSERT_TRUE(Route(goal, 0.0f, asUnit, unitRoute, unitResult));
        PathPlan plan;
        std::vector<uint16_t> route;
        PathHigh::Result result;
        ASSERT_TRUE(PathQueries::FindHighPathForBlueprint(
            *ground.maps.high, *ground.maps.sectors, ground.maps.search, *blueprint, goal, params,
            PathQueries::kHighPathBudget, unit->GetPosition(), plan, route, result));
        EXPECT_EQ(route, unitRoute);
        EXPECT_EQ(result.pathType, unitResult.pathType);
        EXPECT_EQ(plan.endAct, asUnit.endAct);
        EXPECT_TRUE(plan.GetGoalCell() == asUnit.GetGoalCell());
    }
    // No entity data, no pass type or no position: no route.
    const PropertyBagGroup bare("bare", "bare", 0, 4242);
    PathPlan plan;
    std::vector<uint16_t> route;
    PathHigh::Result result;
    EXPECT_FALSE(PathQueries::FindHighPathForBlueprint(
        *ground.maps.high, *ground.maps.sectors, ground.maps.search, bare, AtCell(38, 40), params,
        PathQueries::kHighPathBudget, unit->GetPosition(), plan, route, result));
    PathingParams cannotPath = params;
    cannotPath.layer = -1;
    EXPECT_FALSE(PathQueries::FindHighPathForBlueprint(
        *ground.maps.high, *ground.maps.sectors, ground.maps.search, *blueprint, AtCell(38, 40),
        cannotPath, PathQueries::kHighPathBudget, unit->GetPosition(), plan, route, result));
    EXPECT_FALSE(PathQueries::FindHighPathForBlueprint(
        *ground.maps.high, *ground.maps.sectors, ground.maps.search, *blueprint, Target(), params,
        PathQueries::kHighPathBudget, unit->GetPosition(), plan, route, result));
}

TEST_F(HighPathGoalTest, AUnitHeadingForASubstituteGoalNeverPlansAgainForIt)
{
    // The goal the order asks for stays the plan's goal cell, so ShouldRepath sees no moving
    // goal while the unit walks to the substitute: the goal is adjusted once, at the first
    // search. At the substitute a rock goal ends as unreachable; a ranged goal arrives once
    // within its range, on the way to its goal cell.
    struct Case
    {
        const char* name;
        Target goal;
        float approach;
        EntityDynamics::MoveResult result;
    };
    const Case cases[] = {
        {"the rock", AtCell(21, 21), 0.0f, EntityDynamics::MR_CannotReach},
        {"in range of a point past the wall", AtCell(38, 10), 5.0f, EntityDynamics::MR_Arrived},
    };
    for (const Case& c : cases)
    {
        Entity* mover = ground.Unit(blueprint, -26.5f, -26.5f + 4.0f);
        GroundDynamics& dynamics = GroundWorld::Ground(*mover);
        const GroundDynamicsPath& path = dynamics.GetPathState();
        GroundDynamicsPath::ResetCounts();
        ASSERT_TRUE(
            dynamics.RequestMoveFull(c.goal, c.approach, 1, 1.0f, 0, {0.0f, 0.0f}, -1, false))
            << c.name;
        ground.Step();
        ASSERT_TRUE(path.GetPlan().HasSubstituteGoal()) << c.name;
        const PathCell asked = CellOfTarget(c.goal);
        EXPECT_EQ(path.GetPlan().goalCellX, asked.x) << c.name;
        EXPECT_EQ(path.GetPlan().goalCellY, asked.y) << c.name;
        const PathCell substitute = path.GetPlan().GetGoalCell();
        {
            // Saved and loaded, a unit heads for the same substitute (save -> load -> save).
            Entity* copy = ground.Unit(blueprint, 20.5f, 20.5f);
            GroundDynamics& loaded = GroundWorld::Ground(*copy);
            const std::vector<uint8_t> idle = loaded.SaveState();
            const std::vector<uint8_t> saved = dynamics.SaveState();
            ASSERT_TRUE(loaded.RestoreState(saved)) << c.name;
            EXPECT_EQ(loaded.SaveState(), saved) << c.name;
            const GroundDynamicsPath& copied = loaded.GetPathState();
            EXPECT_TRUE(copied.GetPlan().HasSubstituteGoal()) << c.name;
            EXPECT_EQ(copied.GetPlan().GetGoalCell(), substitute) << c.name;
            EXPECT_EQ(copied.GetPlan().origTarget, &copied.GetPlanGoal()) << c.name;
            EXPECT_EQ(copied.GetPlan().goalCellX, asked.x) << c.name;
            // A cut record changes nothing.
            EXPECT_FALSE(
                loaded.RestoreState(std::span<const uint8_t>(saved.data(), saved.size() - 9)))
                << c.name;
            EXPECT_EQ(loaded.SaveState(), saved) << c.name;
            ASSERT_TRUE(loaded.RestoreState(idle)) << c.name;
        }
        int32_t steps = 0;
        for (; steps < 600 && dynamics.GetMoveResult() == EntityDynamics::MR_Moving; ++steps)
        {
            EXPECT_FALSE(path.ShouldRepath()) << c.name << " at step " << steps;
            ground.Step();
        }
        EXPECT_EQ(dynamics.GetMoveResult(), c.result) << c.name;
        EXPECT_EQ(GroundDynamicsPath::GetRepathCount(), 0u) << c.name;
        const PathCell end = ground.CellOf(*mover);
        if (c.approach == 0.0f)
        {
            EXPECT_LE(std::abs(end.x - substitute.x), 1) << c.name;
            EXPECT_LE(std::abs(end.y - substitute.y), 1) << c.name;
        }
        else
        {
            const Math::Vector3f at = mover->GetPosition();
            const Math::Vector3f to = c.goal.GetPosition();
            EXPECT_LE(std::hypot(at.x - to.x, at.z - to.z), c.approach + 0.01f) << c.name;
        }
    }
}

// The world's rules for the route questions, over this world's maps.
class RouteRules : public ModMatchRules
{
public:
    explicit RouteRules(GroundWorld& ground) : m_ground(ground) {}
    bool IsTargetReachable(const Entity& entity, const Target& target, float maxDistance,
                           int32_t budget) const override
    {
        ++calls;
        lastBudget = budget;
        lastMaxDistance = maxDistance;
        lastTarget = target;
        PathHigh high(m_ground.pathfinder->GetSectorMap(), m_ground.pathfinder->GetPreciseMap());
        return PathQueries::CanReachTargetWithin(high, m_ground.pathfinder->GetSectorMap(),
                                                 m_ground.pathfinder->GetPreciseMap(), entity,
                                                 target, maxDistance, budget);
    }
    mutable int32_t calls = 0;
    mutable int32_t lastBudget = 0;
    mutable float lastMaxDistance = 0.0f;
    mutable Target lastTarget;

private:
    GroundWorld& m_ground;
};

TEST_F(HighPathGoalTest, ASquadReachesATargetWhenItsLeaderHasACompleteRoute)
{
    RouteRules rules(ground);
    ModMatchRules::SetInstance(&rules);
    const PropertyBagGroup* squadBlueprint = ground.sim.SquadBlueprint("route_squad");
    Squad* squad =
        ground.sim.SpawnSquad(squadBlueprint, blueprint, simtest::kPlayerA, 2, -20.5f, -20.5f);
    Squad* empty = ground.sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
    Squad* beyond =
        ground.sim.SpawnSquad(squadBlueprint, blueprint, simtest::kPlayerA, 1, 10.5f, -20.5f);
    Target beyondSquad;
    beyondSquad.SetSquad(*beyond);
    Target direction;
    direction.SetDirection({0.0f, 0.0f, 1.0f});
    Target player;
    player.SetPlayer(*ground.sim.world.GetPlayerFromID(simtest::kPlayerA));
    struct Case
    {
        const char* name;
        Target target;
        const Squad* squad;
        bool reachable;
    };
    const Case cases[] = {
        {"through the gap in the wall", AtCell(40, 10), squad, true},
        {"a squad beyond the wall", beyondSquad, squad, true},
        {"inside the closed box", AtCell(49, 25), squad, false},
        {"on the rock", AtCell(21, 21), squad, false},
        {"no squad", AtCell(40, 10), nullptr, false},
        {"an empty squad", AtCell(40, 10), empty, false},
        {"no target", Target(), squad, false},
        {"a direction", direction, squad, false},
        {"a player", player, squad, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CanSquadReachTarget(c.target, c.squad), c.reachable) << c.name;
    }
    // The leader searched with a budget of 100 and no length limit; a squad target stood for
    // its first member.
    rules.calls = 0;
    EXPECT_TRUE(CanSquadReachTarget(beyondSquad, squad));
    EXPECT_EQ(rules.calls, 1);
    EXPECT_EQ(rules.lastBudget, 100);
    EXPECT_EQ(rules.lastMaxDistance, std::numeric_limits<float>::max());
    EXPECT_EQ(rules.lastTarget.GetKind(), Target::TK_Entity);
    EXPECT_EQ(rules.lastTarget.GetObjectID(), beyond->GetMemberIDs().front());
    ModMatchRules::SetInstance(nullptr);
}
}  // namespace
