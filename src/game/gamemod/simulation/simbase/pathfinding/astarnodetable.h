#pragma once

// The node of a grid search and the per-cell table that finds a cell's node in the current
// search. Each entry carries a 16-bit stamp: an entry belongs to the current search only when
// its stamp equals the table's, so a search never clears the whole table. Instead every search
// start rewrites a few entries (min(cells, cells / 65534 + 2)) in turn, so that every entry is
// rewritten at least once in every 65534 searches and no stale stamp survives a wrap-round.
// Simulation thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

// Taken from the search's pool and never freed one by one.
struct AStarNode
{
    AStarNode* parent = nullptr;
    float g = 0.0f;  // cost from the start
    float h = 0.0f;  // heuristic, already scaled
    float f = 0.0f;  // g + h
    PathCell cell;
};

class AStarNodeTable
{
public:
    struct Entry
    {
        AStarNode* node = nullptr;
        uint16_t stamp = 0;
        bool open = false;
    };

    // A new table of width x height entries.
    void Resize(int32_t height, int32_t width);
    // Starts a search: rewrites the next clearCount entries (wrapping round) with the old stamp,
    // then increments the stamp.
    void NewSearch();

    int32_t GetWidth() const { return m_width; }
    int32_t GetCellCount() const { return static_cast<int32_t>(m_entries.size()); }
    uint16_t GetStamp() const { return m_stamp; }
    int32_t GetClearCount() const { return m_clearCount; }
    int32_t GetNextClear() const { return m_nextClear; }

    // The entry of an in-range cell (callers check the range).
    Entry& At(const PathCell& cell) { return m_entries[Index(cell)]; }
    const Entry& At(const PathCell& cell) const { return m_entries[Index(cell)]; }
    bool Contains(const PathCell& cell) const;
    // The entry belongs to the current search.
    bool IsCurrent(const Entry& entry) const { return entry.stamp == m_stamp; }
    // Writes (node, current stamp, open).
    void Set(const PathCell& cell, AStarNode* node, bool open);

private:
    size_t Index(const PathCell& cell) const
    {
        return static_cast<size_t>(cell.y) * static_cast<size_t>(m_width) +
               static_cast<size_t>(cell.x);
    }

    std::vector<Entry> m_entries;
    int32_t m_width = 0;
    uint16_t m_stamp = 0;
    int32_t m_nextClear = 0;
    int32_t m_clearCount = 0;
};
