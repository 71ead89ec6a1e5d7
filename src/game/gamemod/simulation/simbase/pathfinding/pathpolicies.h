#pragma once

// The engine policies of the precise searches: each joins a goal description to its goal
// test, heuristic, successor generator and fallback gate (the policy table is in
// docs/design/pathfinding.md). They hold references to their goal description and context, which
// must outlive the search.

#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/astar.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleegoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathgoal.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsuccessors.h"

class PathSectorMap;

// Target and target-wide engines (Pruned or Clearance successors); no fallback gate.
class TargetPathPolicy final : public IAStarPolicy
{
public:
    TargetPathPolicy(const TargetPathGoal& goal, const SuccessorContext& context, bool wide)
        : m_goal(goal), m_context(context), m_wide(wide)
    {
    }
    bool IsGoal(const PathCell& cell) override { return TargetPathGoalReached(m_goal, cell); }
    float Heuristic(const PathCell& cell, const PathCell& goal) override
    {
        return TargetPathHeuristic(m_goal, cell, goal);
    }
    void Successors(const PathCell& cell, const PathCell* parent,
                    std::vector<AStarSuccessor>& out) override;

private:
    const TargetPathGoal& m_goal;
    const SuccessorContext& m_context;
    bool m_wide;
};

// Sector and sector-wide engines: any cell of the wanted sector is the goal, the heuristic the
// octile distance to the sector's reference cell (Pruned or Clearance successors, as for the
// target engines); no fallback gate.
class SectorPathPolicy final : public IAStarPolicy
{
public:
    SectorPathPolicy(const PathSectorMap& sectors, uint16_t sector, const SuccessorContext& context,
                     bool wide)
        : m_sectors(sectors), m_sector(sector), m_context(context), m_wide(wide)
    {
    }
    bool IsGoal(const PathCell& cell) override;
    float Heuristic(const PathCell& cell, const PathCell& goal) override
    {
        return CellPathHeuristic(*m_context.cost, cell, goal);
    }
    void Successors(const PathCell& cell, const PathCell* parent,
                    std::vector<AStarSuccessor>& out) override;

private:
    const PathSectorMap& m_sectors;
    uint16_t m_sector;
    const SuccessorContext& m_context;
    bool m_wide;
};

// Nearest-cell engine (find-cell mode, All successors).
class NearestCellPolicy final : public IAStarPolicy
{
public:
    NearestCellPolicy(const FreeCellGoal& spec, const SuccessorContext& context)
        : m_spec(spec), m_context(context)
    {
    }
    bool IsGoal(const PathCell& cell) override { return IsFreeCell(m_spec, cell); }
    float Heuristic(const PathCell& cell, const PathCell&) override
    {
        return FreeCellHeuristic(cell, m_spec);
    }
    void Successors(const PathCell& cell, const PathCell* parent,
                    std::vector<AStarSuccessor>& out) override
    {
        ExpandPreciseCellUnchecked(m_context, cell, parent, out);
    }

private:
    const FreeCellGoal& m_spec;
    const SuccessorContext& m_context;
};

// Nearest-reserved engine; with a cell marking, the marking is tested first.
class ReservedCellPolicy final : public IAStarPolicy
{
public:
    ReservedCellPolicy(const RegionCellGoal& spec, const SuccessorContext& context,
                       const CellMarkGrid* area)
        : m_spec(spec), m_context(context), m_area(area)
    {
    }
    bool IsGoal(const PathCell& cell) override
    {
        return (m_area == nullptr || m_area->IsMarked(cell)) &&
               IsRegionCellAcceptable(m_spec, cell);
    }
    float Heuristic(const PathCell& cell, const PathCell&) override
    {
        return RegionCellHeuristic(cell, m_spec);
    }
    void Successors(const PathCell& cell, const PathCell* parent,
                    std::vector<AStarSuccessor>& out) override
    {
        ExpandPreciseCellUnchecked(m_context, cell, parent, out);
    }

private:
    const RegionCellGoal& m_spec;
    const SuccessorContext& m_context;
    const CellMarkGrid* m_area;
};

// Bounded engine; with a cell marking, the goal test runs RegionPathGoalReached first and the gate
// tests the marking first: only marked cells, or with `avoidMarked` only cells not marked (the
// marking holds cells taken, such as the footprints a placement has put down).
class BoundedPathPolicy final : public IAStarPolicy
{
public:
    BoundedPathPolicy(const RegionPathGoal& spec, const SuccessorContext& context,
                      const CellMarkGrid* area, bool avoidMarked = false)
        : m_spec(spec), m_context(context), m_area(area), m_avoidMarked(avoidMarked)
    {
    }
    bool IsGoal(const PathCell& cell) override
    {
        return RegionPathGoalReached(m_spec, cell, m_spec.goal) && InArea(cell);
    }
    float Heuristic(const PathCell& cell, const PathCell& goal) override
    {
        return BoundedHeuristic(cell, goal);
    }
    void Successors(const PathCell& cell, const PathCell* parent,
                    std::vector<AStarSuccessor>& out) override
    {
        ExpandPreciseCellClearanceOnly(m_context, cell, parent, out);
    }
    bool HasFallbackGate() const override { return true; }
    bool MayBeBest(const PathCell& cell) override
    {
        return InArea(cell) && IsRegionPathCellAcceptable(m_spec, cell);
    }

private:
    bool InArea(const PathCell& cell) const
    {
        return m_area == nullptr || m_area->IsMarked(cell) != m_avoidMarked;
    }

    const RegionPathGoal& m_spec;
    const SuccessorContext& m_context;
    const CellMarkGrid* m_area;
    bool m_avoidMarked;
};

// Melee engines: the gate is the may-be-best flag that the goal test of the cell set.
class MeleePathPolicy final : public IAStarPolicy
{
public:
    MeleePathPolicy(MeleeGoal& goal, const SuccessorContext& context)
        : m_goal(goal), m_context(context)
    {
    }
    bool IsGoal(const PathCell& cell) override
    {
        return m_goal.measureToBox ? IsEntityApproachGoal(m_goal, cell)
                                   : IsMeleeApproachGoal(m_goal, cell);
    }
    float Heuristic(const PathCell& cell, const PathCell& goal) override
    {
        return MeleeHeuristic(m_goal, cell, goal);
    }
    void Successors(const PathCell& cell, const PathCell* parent,
                    std::vector<AStarSuccessor>& out) override
    {
        ExpandPreciseCellCheckedAlt(m_context, cell, parent, out);
    }
    bool HasFallbackGate() const override { return true; }
    bool MayBeBest(const PathCell&) override { return m_goal.mayBeBest; }

private:
    MeleeGoal& m_goal;
    const SuccessorContext& m_context;
};
