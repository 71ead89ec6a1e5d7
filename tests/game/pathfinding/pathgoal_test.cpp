#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/meleegoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcost.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathpolicies.h"
#include "game/pathfinding/testcells.h"

namespace
{
PathingParams Params(int32_t size, int32_t destination)
{
    PathingParams params;
    params.size = size;
    params.clearedSize = destination;
    params.layer = 0;
    return params;
}

TargetPathGoal PositionGoal(const TestCells& cells, PathCell start, PathCell goal,
                            float range = 0.0f)
{
    Target target;
    target.SetPosition({static_cast<float>(goal.x) + 0.5f - cells.GetOffsetX(), 0.0f,
                        static_cast<float>(goal.y) + 0.5f - cells.GetOffsetY()});
    return MakeTargetPathGoal(Math::OBB2f{}, cells, Params(1, 1), BasicPathCost::Get(), target,
                              range, start, goal, false);
}

SuccessorContext Context(const TestCells& cells, const PathingParams& params)
{
    SuccessorContext context;
    context.cells = &cells;
    context.params = params;
    context.cost = &BasicPathCost::Get();
    return context;
}

TEST(PathGoal, PositionTargetsNeedTheExactCell)
{
    const TestCells cells(20, 20);
    const TargetPathGoal goal = PositionGoal(cells, {0, 0}, {5, 5}, 10.0f);
    EXPECT_EQ(goal.target.GetKind(), Target::TK_Position);
    EXPECT_TRUE(TargetPathGoalReached(goal, {5, 5}));
    EXPECT_FALSE(TargetPathGoalReached(goal, {5, 6}));
    // An invalid (empty) target becomes a position target too.
    const TargetPathGoal invalid =
        MakeTargetPathGoal(Math::OBB2f{}, cells, Params(1, 1), BasicPathCost::Get(), Target{}, 2.0f,
                           {0, 0}, {3, 3}, false);
    EXPECT_EQ(invalid.target.GetKind(), Target::TK_Position);
    EXPECT_TRUE(TargetPathGoalReached(invalid, {3, 3}));
    EXPECT_FALSE(TargetPathGoalReached(invalid, {3, 4}));
}

TEST(PathGoal, BoxesWithinRange)
{
    Math::OBB2f target;
    target.centre = {0.0f, 0.0f};
    target.extents[0] = 1.0f;
    target.extents[1] = 1.0f;
    Math::OBB2f searcher;
    searcher.extents[0] = 0.5f;
    searcher.extents[1] = 0.5f;
    struct Case
    {
        Math::Vector2f p;
        float range;
        bool within;
    };
    const Case cases[] = {
        {{1.5f, 0.0f}, 0.0f, true},                                // touching
        {{1.0f, 0.5f}, 0.0f, true},                                // overlapping
        {{2.0f, 0.0f}, 0.4f, false},                               // 0.5 apart
        {{2.0f, 0.0f}, 0.6f, true},  {{2.0f, 2.0f}, 0.7f, false},  // corners 0.707 apart
        {{2.0f, 2.0f}, 0.71f, true}, {{9.0f, 0.0f}, 1.0f, false},  // quick rejection
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsOBB2fWithinDist(c.p, target, searcher, c.range), c.within)
            << c.p.x << "," << c.p.y << " range " << c.range;
    }
    // A rotated box (45 degrees) reaches further along the diagonal.
    Math::OBB2f rotated = target;
    rotated.axes[0] = {0.70710677f, 0.70710677f};
    rotated.axes[1] = {-0.70710677f, 0.70710677f};
    EXPECT_TRUE(IsOBB2fWithinDist({2.0f, 0.0f}, rotated, searcher, 0.1f));
    EXPECT_FLOAT_EQ(PointOBB2fDistanceSq({3.0f, 0.0f}, target), 4.0f);
    EXPECT_FLOAT_EQ(PointOBB2fDistanceSq({0.5f, 0.5f}, target), 0.0f);
}

TEST(PathGoal, HeuristicNearStartPenalty)
{
    TestCells cells(30, 30);
    for (int32_t x = 0; x < 30; ++x)
    {
        cells.SetSparse(x, 10, IPathCells::kUnitsOnly);
    }
    const TargetPathGoal goal = PositionGoal(cells, {10, 10}, {20, 10});
    struct Case
    {
        PathCell cell;
        PathCell goalCell;
        float plain;
    };
    const Case cases[] = {
        {{16, 10}, {20, 10}, 4.0f + 3.0f},         // 36 from the start, occupied: penalty
        {{17, 10}, {20, 10}, 3.0f},                // exactly 49 from the start: none
        {{16, 10}, {13, 10}, 3.0f},                // exactly 9 from the goal: none
        {{15, 11}, {20, 10}, 5.0f + 0.41421354f},  // free: none
        {{20, 10}, {20, 10}, 0.0f},                // the goal cell
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(TargetPathHeuristic(goal, c.cell, c.goalCell), c.plain * 1.0001f)
            << c.cell.x << "," << c.cell.y;
    }
    EXPECT_FLOAT_EQ(PathHeuristics::Sqrt2Minus1(), 1.4142135f - 1.0f);
    EXPECT_FLOAT_EQ(CellPathHeuristic(BasicPathCost::Get(), {0, 0}, {3, 1}),
                    (3.0f + PathHeuristics::Sqrt2Minus1()) * 1.0001f);
    EXPECT_FLOAT_EQ(BoundedHeuristic({0, 0}, {0, 0}), 0.0f);
}

TEST(PathGoal, AreaHeuristicTerms)
{
    const BasicPathCost& cost = BasicPathCost::Get();
    const PathCell low{0, 0};
    const PathCell high{4, 4};
    const PathCell toward{2, 2};
    struct Case
    {
        PathCell cell;
        float plain;
    };
    const Case cases[] = {
        {{2, 2}, 0.0f},                                       // inside, on the toward cell
        {{7, 2}, 5.0f * 0.4f + 3.0f},                         // beside the rectangle
        {{3, 3}, (0.41421354f + 1.0f) * 0.4f},                // inside: no Euclidean term
        {{7, 8}, (5.0f * 0.41421354f + 6.0f) * 0.4f + 5.0f},  // 3, 4 from the corner
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(PathHeuristics::AreaHeuristic(cost, c.cell, low, high, toward),
                        c.plain * 1.0001f)
            << c.cell.x << "," << c.cell.y;
    }
    int32_t dx = 0;
    int32_t dy = 0;
    PathHeuristics::RectCellDistance({-2, 9}, low, high, dx, dy);
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, 5);
}

TEST(PathGoal, CellAcceptanceTests)
{
    TestCells cells = TestCells::FromRows({"2u.x"});
    cells.SetReserved(2, 0, 77);
    FreeCellGoal nearest{&cells, Params(3, 3), &BasicPathCost::Get(), {}, {}, {}};
    RegionCellGoal reserved{&cells, 5, Params(3, 1), &BasicPathCost::Get(), {}, {}, {}};
    struct Case
    {
        PathCell cell;
        bool nearestGoal;
        bool reservedGoal;
    };
    const Case cases[] = {
        {{0, 0}, false, false},  // clearance 2 below size 3
        {{1, 0}, false, true},   // units only: refused for the nearest cell, fine reserved
        {{2, 0}, true, false},   // reserved by another
        {{3, 0}, false, false},  // hard-blocked
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsFreeCell(nearest, c.cell), c.nearestGoal) << c.cell.x;
        EXPECT_EQ(IsRegionCellAcceptable(reserved, c.cell), c.reservedGoal) << c.cell.x;
    }
    reserved.entityId = 77;  // its own reservation
    EXPECT_TRUE(IsRegionCellAcceptable(reserved, {2, 0}));
    // Without maps nothing is imposed.
    cells.SetHasPreciseMap(false);
    cells.SetHasSparseGrid(false);
    EXPECT_TRUE(IsFreeCell(nearest, {0, 0}));
    EXPECT_TRUE(IsFreeCell(nearest, {3, 0}));
}

TEST(PathGoal, BoundedSearchWithin16And100Steps)
{
    // The goal lies in a room whose only door is at the top left: a detour of more than 16
    // expansions.
    const TestCells cells = TestCells::FromRows({
        "..........",
        ".#######..",
        ".......#..",
        "..G....#..",
        ".......#..",
        "#########.",
        "..........",
        ".....S....",
    });
    const PathCell start{5, 0};
    const PathCell goal{2, 4};
    const RegionPathGoal spec = MakeRegionPathGoal(cells, goal, Params(1, 1), 9);
    const SuccessorContext context = Context(cells, Params(1, 1));
    AStarWorkspace workspace("SIM-PreciseAstar");
    workspace.GetTable().Resize(cells.GetHeight(), cells.GetWidth());
    GridAStar engine(workspace);
    BoundedPathPolicy policy(spec, context, nullptr);
    EXPECT_EQ(engine.Run({start}, goal, policy, 16), GridAStar::kPartial);
    EXPECT_EQ(engine.GetClosedCount(), 16);
    EXPECT_EQ(engine.Run({start}, goal, policy, 100), GridAStar::kReached);
    EXPECT_LT(engine.GetClosedCount(), 100);
    EXPECT_EQ(engine.GetPath().front()->cell, goal);
    EXPECT_EQ(engine.GetPath().back()->cell, start);
    // Every cell of the path is passable.
    for (const AStarNode* node : engine.GetPath())
    {
        EXPECT_GE(cells.GetClearance(0, node->cell), 1);
    }
}

TEST(PathGoal, FallbackGateDecidesThePartialPath)
{
    // Goal enclosed; the reachable cells next to it are reserved by another unit.
    TestCells cells = TestCells::FromRows({
        ".....",
        ".###.",
        ".#G#.",
        ".###.",
        ".....",
    });
    for (int32_t y = 0; y < 5; ++y)
    {
        for (int32_t x = 0; x < 5; ++x)
        {
            cells.SetReserved(x, y, x >= 2 ? 3 : 0);
        }
    }
    const PathCell goal{2, 2};
    const SuccessorContext context = Context(cells, Params(1, 1));
    AStarWorkspace workspace("SIM-PreciseAstar");
    workspace.GetTable().Resize(5, 5);
    GridAStar engine(workspace);
    const RegionPathGoal spec = MakeRegionPathGoal(cells, goal, Params(1, 1), 9);
    BoundedPathPolicy policy(spec, context, nullptr);
    EXPECT_EQ(engine.Run({PathCell{0, 0}}, goal, policy, 100), GridAStar::kPartial);
    // The best cell passed the gate: not reserved (x < 2), the nearest such to the goal.
    const PathCell best = engine.GetPath().front()->cell;
    EXPECT_LT(best.x, 2);
    EXPECT_EQ(best, (PathCell{0, 2}));
    // When no closed cell passes the gate there is no path at all.
    const RegionPathGoal other = MakeRegionPathGoal(cells, goal, Params(1, 1), 9);
    CellMarkGrid nowhere;
    nowhere.SetCentre(40, 40);
    nowhere.EnsureSize();
    nowhere.Clear();
    BoundedPathPolicy inArea(other, context, &nowhere);
    EXPECT_EQ(engine.Run({PathCell{0, 0}}, goal, inArea, 100), GridAStar::kNoPath);
    EXPECT_TRUE(engine.GetPath().empty());
}

TEST(PathGoal, FindCellNearestAndNearestReserved)
{
    TestCells cells(21, 21);
    for (int32_t y = 5; y <= 15; ++y)
    {
        for (int32_t x = 5; x <= 15; ++x)
        {
            cells.SetSparse(x, y, IPathCells::kUnitsOnly);
            cells.SetReserved(x, y, x <= 12 ? 4 : 0);
        }
    }
    const PathCell start{10, 10};
    const SuccessorContext context = Context(cells, Params(1, 1));
    AStarWorkspace workspace("SIM-PreciseAstar");
    workspace.GetTable().Resize(21, 21);
    GridAStar engine(workspace);
    // The nearest cell free of units lies 6 cells away, drawn towards (20, 10).
    const FreeCellGoal nearest{&cells,   Params(1, 1), &BasicPathCost::Get(),
                               {20, 10}, {20, 10},     {20, 10}};
    NearestCellPolicy nearestPolicy(nearest, context);
    EXPECT_FALSE(engine.FindCell({start}, start, nearestPolicy, 4));
    EXPECT_TRUE(engine.GetPath().empty());
    ASSERT_TRUE(engine.FindCell({start}, start, nearestPolicy, 2048));
    EXPECT_EQ(engine.GetFoundCell(), (PathCell{16, 10}));
    // Reserved by another up to x = 12; units do not count here.
    const RegionCellGoal reserved{&cells,   9,        Params(1, 1), &BasicPathCost::Get(),
                                  {20, 10}, {20, 10}, {20, 10}};
    ReservedCellPolicy reservedPolicy(reserved, context, nullptr);
    ASSERT_TRUE(engine.FindCell({start}, start, reservedPolicy, 2048));
    EXPECT_EQ(engine.GetFoundCell(), (PathCell{13, 10}));
    // Inside a marking that holds only (13, 14) and (14, 14): the latter lies nearer the
    // toward cell.
    CellMarkGrid area;
    area.SetCentre(10, 10);
    area.EnsureSize();
    area.Clear();
    area.MarkSquare(1, {13, 14});
    area.MarkSquare(1, {14, 14});
    ReservedCellPolicy inArea(reserved, context, &area);
    ASSERT_TRUE(engine.FindCell({start}, start, inArea, 2048));
    EXPECT_EQ(engine.GetFoundCell(), (PathCell{14, 14}));
}

TEST(MeleeGoal, BandsObstaclesAndLineTest)
{
    TestCells cells(20, 20);  // cell (10, 10) centres at (0.5, 0.5)
    const TargetPathGoal base = PositionGoal(cells, {3, 10}, {10, 10});
    MeleeGoal goal;
    const std::vector<Math::Circlef> obstacles = {Math::Circlef{{0.5f, 3.5f}, 0.5f}};
    SetUpMeleeApproachSearch(goal, base, {0.5f, 0.5f}, 3.0f, 0.5f, obstacles);
    struct Case
    {
        PathCell cell;
        bool isGoal;
        bool mayBeBest;
    };
    const Case cases[] = {
        {{13, 10}, true, true},    // on the ring
        {{11, 10}, false, false},  // inside the inner band
        {{10, 19}, false, true},   // beyond R + 5
        {{10, 18}, false, true},   // between the ring and R + 5
        {{10, 13}, false, false},  // on the obstacle
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsMeleeApproachGoal(goal, c.cell), c.isGoal) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(goal.mayBeBest, c.mayBeBest) << c.cell.x << "," << c.cell.y;
    }
    // The cost functor now adds the penalty inside the inner radius.
    EXPECT_FLOAT_EQ(goal.base.cost->GetCost({10, 10}, 1.0f), 7.0f);
    EXPECT_FLOAT_EQ(goal.base.cost->GetCost({13, 10}, 1.0f), 1.0f);
    // A wall between the target and the cell fails the line test.
    cells.SetClearance(12, 10, 0);
    EXPECT_FALSE(IsMeleeApproachGoal(goal, {13, 10}));
    EXPECT_FALSE(goal.mayBeBest);
    cells.SetClearance(12, 10, 7);

    // The box variant measures to the target's box and keeps the cost functor.
    Math::OBB2f box;
    box.centre = {0.5f, 0.5f};
    box.extents[0] = 1.0f;
    box.extents[1] = 1.0f;
    MeleeGoal other;
    SetUpEntityApproachSearch(other, base, box, 3.0f, 0.5f, {});
    EXPECT_FALSE(IsEntityApproachGoal(other, {13, 10}));  // 2 from the box
    EXPECT_TRUE(IsEntityApproachGoal(other, {14, 10}));
    EXPECT_EQ(other.base.cost, &BasicPathCost::Get());
    // Around a box the band alone decides: a wall on the line to the box does not matter.
    cells.SetClearance(12, 10, 0);
    EXPECT_TRUE(IsEntityApproachGoal(other, {14, 10}));
    EXPECT_TRUE(other.mayBeBest);
    cells.SetClearance(12, 10, 7);

    // A whole approach: the search ends on the ring.
    const SuccessorContext context = Context(cells, Params(1, 1));
    AStarWorkspace workspace("SIM-PreciseAstar");
    workspace.GetTable().Resize(20, 20);
    GridAStar engine(workspace);
    MeleePathPolicy policy(goal, context);
    ASSERT_EQ(engine.Run({PathCell{3, 10}}, PathCell{10, 10}, policy, 1000), GridAStar::kReached);
    const PathCell end = engine.GetPath().front()->cell;
    const float dx = static_cast<float>(end.x - 10);
    const float dy = static_cast<float>(end.y - 10);
    EXPECT_LE(dx * dx + dy * dy, 3.49f * 3.49f);
    EXPECT_GE(dx * dx + dy * dy, 2.51f * 2.51f);
}
}  // namespace
