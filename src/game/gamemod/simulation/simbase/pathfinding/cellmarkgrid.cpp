/*
 * Keeps one bit per cell, addressed from the minimum corner of a window that is derived from the
 * centre and the size. Because the bits are relative to that corner, moving the centre carries old
 * marks along to new cells until Clear is called. Marking clips a square to the window, while the
 * free test refuses a square that sticks out of it.
 */
#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"

#include <algorithm>

void CellMarkGrid::UpdateBounds()
{
    // With width 51 and centre 100, hx is 25 and the columns run 75 to 125. With width 0, hx is 0
    // and the maximum falls one below the minimum, an empty range.
    const int32_t hx = (m_width - 1) / 2;
    const int32_t hy = (m_height - 1) / 2;
    m_minX = m_centreX - hx;
    m_minY = m_centreY - hy;
    m_maxX = m_centreX + (m_width - 1) - hx;
    m_maxY = m_centreY + (m_height - 1) - hy;
}

void CellMarkGrid::EnsureSize()
{
    if (m_width != kSize || m_height != kSize)
    {
        m_width = kSize;
        m_height = kSize;
        m_wordsPerRow = kWordsPerRow;
        // Only a change of size zeroes the words here; on a grid already sized, earlier marks stay
        // until Clear.
        m_bits.fill(0u);
    }
    UpdateBounds();
}

void CellMarkGrid::Clear()
{
    m_bits.fill(0u);
}

void CellMarkGrid::SetCentre(int32_t x, int32_t y)
{
    m_centreX = x;
    m_centreY = y;
    UpdateBounds();
}

bool CellMarkGrid::Inside(int32_t x, int32_t y) const
{
    return IsSized() && x >= m_minX && x <= m_maxX && y >= m_minY && y <= m_maxY;
}

void CellMarkGrid::Mark(int32_t x, int32_t y)
{
    const int32_t gx = x - m_minX;
    const int32_t gy = y - m_minY;
    // No bounds test here: both callers keep the cell inside the window. For gx = 40 this sets bit
    // 8 of the row's second word.
    m_bits[WordIndex(gx, gy)] |= 1u << (gx % 32);
}

bool CellMarkGrid::IsMarked(const PathCell& cell) const
{
    if (!Inside(cell.x, cell.y))
    {
        return false;
    }
    const int32_t gx = cell.x - m_minX;
    const int32_t gy = cell.y - m_minY;
    return (m_bits[WordIndex(gx, gy)] >> (gx % 32) & 1u) != 0;
}

void CellMarkGrid::MarkSquare(int32_t size, const PathCell& cell)
{
    if (size <= 1)
    {
        if (Inside(cell.x, cell.y))
        {
            Mark(cell.x, cell.y);
        }
        return;
    }
    if (!IsSized())
    {
        return;
    }
    const int32_t half = size / 2;
    // The sums are 64-bit so that a cell near the int32 limits cannot wrap; after clipping, the
    // values fit int32 again.
    const int64_t x0 = std::max<int64_t>(int64_t{cell.x} - half, m_minX);
    const int64_t x1 = std::min<int64_t>(int64_t{cell.x} + half, m_maxX);
    const int64_t y0 = std::max<int64_t>(int64_t{cell.y} - half, m_minY);
    const int64_t y1 = std::min<int64_t>(int64_t{cell.y} + half, m_maxY);
    for (int64_t y = y0; y <= y1; ++y)
    {
        for (int64_t x = x0; x <= x1; ++x)
        {
            Mark(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    }
}

bool CellMarkGrid::IsSquareFree(const PathCell& cell, int32_t size) const
{
    // Halving rounds down, so size 4 tests the same 5 x 5 square as size 5, and size 0 or 1 tests
    // one cell.
    const int32_t half = std::max(size, 0) / 2;
    const int64_t x0 = int64_t{cell.x} - half;
    const int64_t x1 = int64_t{cell.x} + half;
    const int64_t y0 = int64_t{cell.y} - half;
    const int64_t y1 = int64_t{cell.y} + half;
    if (!IsSized() || x0 < m_minX || x1 > m_maxX || y0 < m_minY || y1 > m_maxY)
    {
        return false;
    }
    for (int64_t y = y0; y <= y1; ++y)
    {
        for (int64_t x = x0; x <= x1; ++x)
        {
            if (IsMarked(PathCell{static_cast<int32_t>(x), static_cast<int32_t>(y)}))
            {
                return false;
            }
        }
    }
    return true;
}
