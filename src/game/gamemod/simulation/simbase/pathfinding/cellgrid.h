#pragma once

// A rectangular grid of cells, row by row (the cell at column c and row r is element
// r x width + c), as the sector map keeps its sector ids. Resizing to the same size keeps the
// cells; any other size gives new cells (zeroed here) and no storage when a side is 0.

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
struct CellGrid
{
    std::vector<T> data;
    int32_t width = 0;
    int32_t height = 0;

    bool Contains(int32_t x, int32_t y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    // The caller keeps (x, y) inside the grid.
    T& At(int32_t x, int32_t y) { return data[static_cast<size_t>(y) * width + x]; }
    const T& At(int32_t x, int32_t y) const { return data[static_cast<size_t>(y) * width + x]; }
};

using CellGrid16 = CellGrid<uint16_t>;

// A side below 0 counts as 0.
void ResizeCellGrid16(int32_t width, CellGrid16& grid, int32_t height);

template <typename T>
void ReleaseCellGrid(CellGrid<T>& grid)
{
    if (grid.width != 0 || grid.height != 0)
    {
        grid.data = {};
        grid.width = 0;
        grid.height = 0;
    }
}
