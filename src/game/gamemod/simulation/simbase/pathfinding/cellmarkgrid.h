#pragma once

// A 51 x 51 bit grid placed on a centre cell of the precise map, with which placement code
// marks cells that are taken and tests whether a square of cells is still free. Its users
// borrow the world's one grid for one computation: set the centre and UpdateBounds, EnsureSize
// and Clear, then mark and test. The bounds are not clamped to the map. The words lie inside
// the grid, so a grid made for one placement (as the squads' formations make them) costs no
// heap memory.

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class CellMarkGrid
{
public:
    static constexpr int32_t kSize = 51;
    static constexpr int32_t kWordsPerRow = 2;

    // hx = (width - 1) / 2, hy = (height - 1) / 2: min = centre - h, max = centre + (n - 1) - h.
    void UpdateBounds();
    // Sizes the grid to 51 x 51 (2 words a row) when it is not; the words are not cleared.
    // Always finishes with UpdateBounds.
    void EnsureSize();
    // All words to 0.
    void Clear();
    void SetCentre(int32_t x, int32_t y);

    // Size 0 or 1: the single cell when inside the bounds. Larger: the square from
    // cell - size / 2 to cell + size / 2, clipped to the bounds.
    void MarkSquare(int32_t size, const PathCell& cell);
    // The whole square from cell - size / 2 to cell + size / 2 lies inside the bounds and none
    // of its cells is marked.
    bool IsSquareFree(const PathCell& cell, int32_t size) const;
    bool IsMarked(const PathCell& cell) const;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetWordsPerRow() const { return m_wordsPerRow; }
    int32_t GetMinX() const { return m_minX; }
    int32_t GetMinY() const { return m_minY; }
    int32_t GetMaxX() const { return m_maxX; }
    int32_t GetMaxY() const { return m_maxY; }

private:
    bool Inside(int32_t x, int32_t y) const;
    // The word of grid cell (gx, gy), both counted from the minimum corner.
    size_t WordIndex(int32_t gx, int32_t gy) const
    {
        return static_cast<size_t>(gy) * static_cast<size_t>(m_wordsPerRow) +
               static_cast<size_t>(gx / 32);
    }
    void Mark(int32_t x, int32_t y);

    // Nothing is marked or inside the bounds until EnsureSize has sized the grid.
    bool IsSized() const { return m_width > 0; }

    std::array<uint32_t, static_cast<size_t>(kWordsPerRow) * kSize> m_bits{};
    int32_t m_width = 0;
    int32_t m_wordsPerRow = 0;
    int32_t m_height = 0;
    int32_t m_centreX = 0;
    int32_t m_centreY = 0;
    int32_t m_minX = 0;
    int32_t m_minY = 0;
    int32_t m_maxX = -1;
    int32_t m_maxY = -1;
};
