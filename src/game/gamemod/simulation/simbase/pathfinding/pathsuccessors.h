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
// - GenerateSuccessorsAll: the masks only, no cell tests;
// - GenerateSuccessorsPruned: tests with TestSuccessorCell in sparse mode 1;
// - GenerateSuccessorsMelee: the same in sparse mode 0;
// - GenerateSuccessorsClearance: as Pruned, each step dearer by (W - c) x 0.1 when positive,
//   W the wide clearance wanted and c the neighbour's effective clearance;
// - GenerateSuccessorsBounded: tests on the precise clearance alone (below the unit size).

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/astar.h"

class IPathCells;
namespace pathmap
{
class GetPathCost;
}

// What a generator reads of its search. params.layer is the precise-map layer, params.size the
// unit size, movementClass the priority and blockMask the pass layer of the sparse-grid test.
struct SuccessorContext
{
    const IPathCells* cells = nullptr;
    PathingParams params;
    const pathmap::GetPathCost* cost = nullptr;
    bool ignoreClearance = false;  // threshold 0: only the sparse-grid test remains
    int32_t wideClearance = 0;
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
// free; unitsOnly is set when only units block it.
bool TestSuccessorCell(const SuccessorContext& context, const PathCell& cell, int32_t threshold,
                       uint32_t mode, bool& unitsOnly);

void GenerateSuccessorsAll(const SuccessorContext& context, const PathCell& cell,
                           const PathCell* parent, std::vector<AStarSuccessor>& out);
void GenerateSuccessorsPruned(const SuccessorContext& context, const PathCell& cell,
                              const PathCell* parent, std::vector<AStarSuccessor>& out);
void GenerateSuccessorsMelee(const SuccessorContext& context, const PathCell& cell,
                             const PathCell* parent, std::vector<AStarSuccessor>& out);
void GenerateSuccessorsClearance(const SuccessorContext& context, const PathCell& cell,
                                 const PathCell* parent, std::vector<AStarSuccessor>& out);
void GenerateSuccessorsBounded(const SuccessorContext& context, const PathCell& cell,
                               const PathCell* parent, std::vector<AStarSuccessor>& out);
