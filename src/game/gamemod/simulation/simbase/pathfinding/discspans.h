#pragma once

// The row spans of a disc of cells: the radius (in cells, clamped to 1..127) is walked with the
// midpoint circle rule and each of the 2r + 1 rows that lies inside a width x height grid is
// handed to the callback as (first column, row, cell count), clipped to the grid.

#include <cstdint>
#include <functional>

using DiscSpanCallback = std::function<void(int32_t firstColumn, int32_t row, int32_t count)>;

void RasteriseDiscSpans(int32_t radius, int32_t centreColumn, int32_t centreRow, int32_t width,
                        int32_t height, const DiscSpanCallback& span);
