/*
 * Turns a circle walk into one half width per row, then emits each row as a single clipped span.
 * The walk covers one eighth of the circle and mirrors every step into four rows, on both sides of
 * the centre. Radius 3 gives half widths 1, 2, 3, 3, 3, 2, 1, so rows of 3, 5, 7, 7, 7, 5 and 3
 * cells.
 */
#include "game/gamemod/simulation/simbase/pathfinding/discspans.h"

#include <algorithm>
#include <array>

namespace
{
constexpr int32_t kMaxRadius = 127;
using HalfWidths = std::array<int32_t, 2 * kMaxRadius + 1>;

// Row k of the disc is at least `width` cells wide on each side of the centre.
void Widen(HalfWidths& half, int32_t k, int32_t width)
{
    int32_t& row = half[static_cast<size_t>(k)];
    // Several steps can land on the same row, so the widest value has to win.
    row = std::max(row, width);
}
}  // namespace

void RasteriseDiscSpans(int32_t radius, int32_t centreColumn, int32_t centreRow, int32_t width,
                        int32_t height, const DiscSpanCallback& span)
{
    const int32_t r = std::clamp(radius, 1, kMaxRadius);
    HalfWidths half{};
    half[static_cast<size_t>(r)] = r;
    int32_t decision = 1 - r;
    int32_t step = 5 - 2 * r;
    int32_t x = r;
    for (int32_t i = 0; i + 1 <= x; ++i)
    {
        if (decision < 0)
        {
            decision += 2 * i + 3;
            step += 2;
        }
        else
        {
            --x;
            decision += step;
            step += 4;
        }
        Widen(half, r + i + 1, x);
        Widen(half, r - i - 1, x);
        Widen(half, r + x, i + 1);
        Widen(half, r - x, i + 1);
        if (i + 1 >= x)
        {
            break;
        }
    }
    for (int32_t k = 0; k <= 2 * r; ++k)
    {
        const int32_t row = centreRow + k - r;
        if (row < 0 || row >= height || width <= 0)
        {
            continue;
        }
        const int32_t w = half[static_cast<size_t>(k)];
        const int32_t first = std::clamp(centreColumn - w, 0, width - 1);
        const int32_t last = std::clamp(centreColumn + w, 0, width - 1);
        // Tested on the unclamped ends: a row wholly beside the grid would otherwise clamp to one
        // false cell at the edge.
        if (centreColumn + w >= 0 && centreColumn - w <= width - 1)
        {
            span(first, row, last - first + 1);
        }
    }
}
