/*
 * Keeps one stamped entry per map cell, so that starting a search costs a few writes instead of a
 * full clear. Resize must come first, then NewSearch before the Set calls of each search.
 */
#include "game/gamemod/simulation/simbase/pathfinding/astarnodetable.h"

#include <algorithm>

void AStarNodeTable::Resize(int32_t height, int32_t width)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int64_t cells = static_cast<int64_t>(width) * height;
    // An unchanged shape keeps its entries and stamp, so the running cycle of clears goes on.
    if (cells == static_cast<int64_t>(m_entries.size()) && width == m_width)
    {
        return;
    }
    m_width = width;
    m_entries.assign(static_cast<size_t>(cells), Entry{});
    m_nextClear = 0;
    // For 512 x 512 cells this is 262144 / 65534 + 2 = 6 entries per search.
    m_clearCount = static_cast<int32_t>(std::min<int64_t>(cells, cells / 65534 + 2));
    m_stamp = 0;
}

void AStarNodeTable::NewSearch()
{
    const int32_t cells = GetCellCount();
    int32_t index = m_nextClear;
    for (int32_t i = 0; i < m_clearCount; ++i)
    {
        if (index >= cells)
        {
            index = 0;
        }
        m_entries[static_cast<size_t>(index)] = Entry{nullptr, m_stamp, false};
        ++index;
    }
    m_nextClear = index >= cells ? 0 : index;
    // Raised after the loop, so the entries just rewritten are already one search old.
    m_stamp = static_cast<uint16_t>(m_stamp + 1);
}

bool AStarNodeTable::Contains(const PathCell& cell) const
{
    if (cell.x < 0 || cell.y < 0 || cell.x >= m_width || m_width == 0)
    {
        return false;
    }
    // The height is not stored: 12 entries of width 4 make 3 rows, so y may be 0 to 2.
    return static_cast<int64_t>(cell.y) < GetCellCount() / m_width;
}

void AStarNodeTable::Set(const PathCell& cell, AStarNode* node, bool open)
{
    m_entries[Index(cell)] = Entry{node, m_stamp, open};
}
