/*
 * Supplies a small in-memory map behind the IPathCells interface, so that a test decides each
 * answer a search receives. A test builds the grid with the constructor or from text rows, adjusts
 * single cells through the setters and then passes it on as IPathCells. Clearance, sparse answers
 * and reservations are independent arrays that share one row-major layout, so changing one leaves
 * the others as they were. The queries test the bounds before they index, while the setters index
 * directly and need coordinates inside the map.
 */
#pragma once

// A small grid for the search tests: one precise layer (layer 0) of clearance bytes, a sparse
// grid of per-cell answers (0 free, 1 units only, 2 blocked) and a reservation id per cell.
// The sparse test answers the cell's own answer whatever the size; outside the map 2.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"

class TestCells final : public IPathCells
{
public:
    // The width is widened to size_t before the multiplication, so the cell count is not computed
    // in 32 bits. Clearance is kept as a byte, so it must lie in 0..255.
    TestCells(int32_t width, int32_t height, int32_t clearance = 7)
        : m_width(width),
          m_height(height),
          m_clearance(static_cast<size_t>(width) * height, static_cast<uint8_t>(clearance)),
          m_sparse(static_cast<size_t>(width) * height, 0),
          m_reserved(static_cast<size_t>(width) * height, 0u)
    {
    }

    // Rows top (highest y) first: '#' clearance 0, 'u' units only, 'x' sparse-blocked, digits a
    // clearance, anything else open.
    static TestCells FromRows(const std::vector<std::string>& rows)
    {
        // At least one row is needed, because the width is taken from the first one. The other
        // rows must be at least as long, since they are read up to that width.
        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = static_cast<int32_t>(rows.front().size());
        TestCells cells(width, height);
        for (int32_t row = 0; row < height; ++row)
        {
            // Text runs downwards while y runs upwards: with three rows, row 0 becomes y = 2 and
            // row 2 becomes y = 0.
            const int32_t y = height - 1 - row;
            for (int32_t x = 0; x < width; ++x)
            {
                const char c = rows[static_cast<size_t>(row)][static_cast<size_t>(x)];
                if (c == '#')
                {
                    cells.SetClearance(x, y, 0);
                }
                else if (c == 'u')
                {
                    // Only the sparse answer changes here; the cell keeps its default clearance of
                    // 7, so the precise layer still sees it as open.
                    cells.SetSparse(x, y, kUnitsOnly);
                }
                else if (c == 'x')
                {
                    cells.SetSparse(x, y, kBlocked);
                }
                else if (c >= '0' && c <= '9')
                {
                    cells.SetClearance(x, y, c - '0');
                }
            }
        }
        return cells;
    }

    void SetClearance(int32_t x, int32_t y, int32_t value)
    {
        m_clearance[Index(x, y)] = static_cast<uint8_t>(value);
    }
    void SetSparse(int32_t x, int32_t y, int32_t answer) { m_sparse[Index(x, y)] = answer; }
    void SetReserved(int32_t x, int32_t y, uint32_t id) { m_reserved[Index(x, y)] = id; }
    // This changes only what HasSparseGrid reports. TestSparseCell goes on answering from the
    // stored values.
    void SetHasSparseGrid(bool has) { m_hasSparse = has; }
    void SetHasPreciseMap(bool has) { m_hasPrecise = has; }

    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    float GetOffsetX() const override { return static_cast<float>(m_width) * 0.5f; }
    float GetOffsetY() const override { return static_cast<float>(m_height) * 0.5f; }
    bool HasPreciseMap() const override { return m_hasPrecise; }
    int32_t GetClearance(int32_t layer, const PathCell& cell) const override
    {
        // Any layer but 0 reads as clearance 0, the same answer as a cell outside the map.
        if (layer != 0 || !Contains(cell))
        {
            return 0;
        }
        return m_clearance[Index(cell.x, cell.y)];
    }
    bool HasSparseGrid() const override { return m_hasSparse; }
    int32_t TestSparseCell(const PathCell& cell, int32_t, int32_t, int32_t, uint32_t) const override
    {
        return Contains(cell) ? m_sparse[Index(cell.x, cell.y)] : kBlocked;
    }
    int32_t GetEffectiveClearance(int32_t layer, int32_t, const PathCell& cell) const override
    {
        return GetClearance(layer, cell);
    }
    bool IsCellFreeOfReservation(const PathCell& cell, int32_t size,
                                 uint32_t allowedId) const override
    {
        // The tested square reaches half cells to each side, so even sizes round up to the next
        // odd width: size 1 tests 1 x 1, sizes 2 and 3 test 3 x 3, size 4 tests 5 x 5. Zero and
        // negative sizes count as 1.
        const int32_t half = std::max(size, 1) / 2;
        for (int32_t y = cell.y - half; y <= cell.y + half; ++y)
        {
            for (int32_t x = cell.x - half; x <= cell.x + half; ++x)
            {
                // A square that hangs over the edge is not free, and this test also keeps Index
                // within the arrays.
                if (!Contains(PathCell{x, y}))
                {
                    return false;
                }
                const uint32_t id = m_reserved[Index(x, y)];
                // Id 0 means no reservation. The allowed id lets a searcher pass through cells
                // that it holds itself.
                if (id != 0 && id != allowedId)
                {
                    return false;
                }
            }
        }
        return true;
    }

private:
    size_t Index(int32_t x, int32_t y) const
    {
        // With a width of 10, cell (3, 2) is element 23. A negative coordinate would wrap to a
        // huge index, hence the bounds tests before the reads.
        return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    }

    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_clearance;
    std::vector<int32_t> m_sparse;
    std::vector<uint32_t> m_reserved;
    bool m_hasSparse = true;
    bool m_hasPrecise = true;
};
