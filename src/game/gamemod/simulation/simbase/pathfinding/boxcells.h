#pragma once

// Oriented rectangles on the pathfinding grid: the split of a rectangle's outline into its two
// boundary chains, the widening of a rectangle by whole cells, and the cells whose squares lie
// wholly inside a rectangle, found row by row over the chains. The grids of the world share
// one conversion from world to cell (floor(world + half size), GroundDynamicsUtils::WorldToCell);
// the rows here come from the same float halves, so odd and even maps are treated alike.

#include <cstdint>
#include <functional>

#include "engine/math/shapes.h"

// One edge of a boundary chain: its start and its step to its end.
struct BoxEdge
{
    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
};

// One or two edges from the rectangle's highest corner down to its lowest.
struct BoxEdgeChain
{
    BoxEdge edges[2];
    int32_t count = 0;
};

// The right chain (first) and the left chain (second) of the rectangle, both from its highest
// corner to its lowest. An axis-aligned rectangle (an axis with no x part) gives one vertical
// edge each and false; any other rectangle two edges each and true.
bool SplitOBBIntoEdgeChains(const Math::OBB2f& box, BoxEdgeChain& first, BoxEdgeChain& second);

// The rectangle grown by `amount` cells on every side, measured along the grid's rows and
// columns: the first half extent grows by amount / max(|a0.x|, |a0.y|), the second by
// amount / |c| (c = a1.y when |a0.x| >= |a0.y|, else a1.x).
Math::OBB2f WidenOBB2f(const Math::OBB2f& box, float amount);

// Calls `row`(y, firstColumn, lastColumn) for every row of a width x height grid (cells of one
// unit, cell (0, 0) at world (-halfWidth, -halfHeight)) that holds cells lying wholly inside the
// box, from the top row down, with the columns clamped to the grid. A box with a non-finite
// value covers nothing.
using BoxRowVisitor = std::function<void(int32_t y, int32_t firstColumn, int32_t lastColumn)>;
void ForEachCellRowInBox(const Math::OBB2f& box, float halfWidth, float halfHeight, int32_t width,
                         int32_t height, const BoxRowVisitor& row);
