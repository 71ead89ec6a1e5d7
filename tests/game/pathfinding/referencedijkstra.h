#pragma once

// The reference the searches are measured against: Dijkstra in double over the same
// 8-neighbour rule as the precise searches (a cell is open when its clearance in the layer
// reaches the size; a diagonal step needs both straight neighbours open). The cost of the
// cheapest path from start to goal, or -1 when the goal cannot be reached.

#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathsuccessors.h"

namespace pathtest
{
inline double ReferenceCost(const IPathCells& cells, PathCell start, PathCell goal,
                            int32_t layer = 0, int32_t size = 1)
{
    const int32_t w = cells.GetWidth();
    const int32_t h = cells.GetHeight();
    std::vector<double> dist(static_cast<size_t>(w) * static_cast<size_t>(h), 1e30);
    using Item = std::pair<double, int32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    auto open = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < w && y < h && cells.GetClearance(layer, {x, y}) >= size;
    };
    dist[static_cast<size_t>(start.y) * static_cast<size_t>(w) + static_cast<size_t>(start.x)] =
        0.0;
    queue.push({0.0, start.y * w + start.x});
    while (!queue.empty())
    {
        const auto [d, index] = queue.top();
        queue.pop();
        if (d > dist[static_cast<size_t>(index)])
        {
            continue;
        }
        const int32_t x = index % w;
        const int32_t y = index / w;
        if (x == goal.x && y == goal.y)
        {
            return d;
        }
        for (int32_t i = 0; i < 8; ++i)
        {
            const int32_t nx = x + PathSuccessors::kDirX[i];
            const int32_t ny = y + PathSuccessors::kDirY[i];
            if (!open(nx, ny))
            {
                continue;
            }
            const bool diagonal = (i & 1) != 0;
            if (diagonal && (!open(nx, y) || !open(x, ny)))
            {
                continue;
            }
            const double step = diagonal ? std::sqrt(2.0) : 1.0;
            const size_t next =
                static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx);
            if (d + step < dist[next])
            {
                dist[next] = d + step;
                queue.push({d + step, ny * w + nx});
            }
        }
    }
    return -1.0;
}
}  // namespace pathtest
