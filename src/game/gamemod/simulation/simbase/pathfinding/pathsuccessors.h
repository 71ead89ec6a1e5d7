#pragma once

// The successor generators of the precise grid. Directions, in the order successors come out
// (bit i of a mask is direction i): 0 N (0, +1), 1 NE, 2 E (+1, 0), 3 SE, 4 S (0, -1), 5 SW,
// 6 W (-1, 0), 7 NW; straight steps cost 1.0, diagonal ones 1.4142135, passed through the
// search's cost functor. A cell outside the map has no successors; the map edges and the step
// from the parent (only the five directions within 90 degrees of it) limit the mask. The checked
// generators then test the neighbours N, S, E, W, NE, SE, SW, NW, each only while one of its
// directions is still allowed: a blocked straight neighbour also removes its two diagonals (no
// corner cutting); a neighbour blocked only by units removes nothing.
//
// - ExpandPreciseCellUnchecked: the masks only, no cell tests;
// - ExpandPreciseCellChecked: tests with TestPreciseCellMode1;
// - ExpandPreciseCellCheckedAlt: the same in sparse mode 0;
// - ExpandPreciseCellWithShortfallCost: as Pruned, each step dearer by (W - c) x 0.1 when positive,
//   W the wide clearance wanted and c the neighbour's effective clearance;
// - ExpandPreciseCellClearanceOnly: tests on the precise clearance alone (below the unit size).

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/astar.h"

class IPathCells;
namespace pathmap
{
class GetPathCost;
}

// The answers of the neighbour blocking tests of one search. Nothing a test reads changes while
// a search runs, so a cell tested as the neighbour of several expanded cells is tested once;
// Begin forgets every answer and must come before each search.
class BlockedCellMemo
{
public:
    static constexpr uint32_t kKinds = 3;  // the three kinds of cell test

    void Resize(int32_t width, int32_t height);
    void Begin();
    // -1 when the cell has no answer of that kind yet, else 1 blocked, 0 free.
    int32_t Lookup(const PathCell& cell, uint32_t kind) const;
    void Store(const PathCell& cell, uint32_t kind, bool blocked);

private:
    bool Holds(const PathCell& cell) const
    {
        return cell.x >= 0 && cell.y >= 0 && cell.x < m_width && cell.y < m_height;
    }
    size_t IndexOf(const PathCell& cell) const
    {
        return static_cast<size_t>(cell.y) * static_cast<size_t>(m_width) +
               static_cast<size_t>(cell.x);
    }

    std::vector<uint32_t> m_stamps;  // the search each answer byte belongs to
    std::vector<uint8_t> m_answers;  // per kind k: bit 2k known, bit 2k+1 blocked
    uint32_t m_stamp = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// What a generator reads of its search. params.layer is the precise-map layer, params.size the
// unit size, movementClass the priority and blockMask the pass layer of the sparse-grid test.
struct SuccessorContext
{
    const IPathCells* cells = nullptr;
    PathingParams params;
    const pathmap::GetPathCost* cost = nullptr;
    bool ignoreClearance = false;  // threshold 0: only the sparse-grid test remains
    int32_t wideClearance = 0;
    BlockedCellMemo* memo = nullptr;  // null: every test runs
};

namespace PathSuccessors
{
inline constexpr float kStraightCost = 1.0f;
inline constexpr float kDiagonalCost = 1.4142135f;
// dx, dy of direction i.
inline constexpr int32_t kDirX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int32_t kDirY[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// The edge mask of the cell and the pruning mask of the step from the parent (null: none).
uint8_t DirectionMask(const IPathCells& cells, const PathCell& cell, const PathCell* parent);
// The pruning mask of a step (0xFF for a parent that is not adjacent).
uint8_t PruningMask(int32_t dx, int32_t dy);
}  // namespace PathSuccessors

// True when the cell is free: its clearance reaches the threshold and the sparse grid answers
// free (its test in mode 1); unitsOnly is set when only units block it.
bool TestPreciseCellMode1(const SuccessorContext& context, const PathCell& cell, int32_t threshold,
                          bool& unitsOnly);
// The same with the sparse-grid test in mode 0.
bool TestPreciseCellMode0(const SuccessorContext& context, const PathCell& cell, int32_t threshold,
                          bool& unitsOnly);

void ExpandPreciseCellUnchecked(const SuccessorContext& context, const PathCell& cell,
                                const PathCell* parent, std::vector<AStarSuccessor>& out);
void ExpandPreciseCellChecked(const SuccessorContext& context, const PathCell& cell,
                              const PathCell* parent, std::vector<AStarSuccessor>& out);
void ExpandPreciseCellCheckedAlt(const SuccessorContext& context, const PathCell& cell,
                                 const PathCell* parent, std::vector<AStarSuccessor>& out);
void ExpandPreciseCellWithShortfallCost(const SuccessorContext& context, const PathCell& cell,
                                        const PathCell* parent, std::vector<AStarSuccessor>& out);
void ExpandPreciseCellClearanceOnly(const SuccessorContext& context, const PathCell& cell,
                                    const PathCell* parent, std::vector<AStarSuccessor>& out);
