#pragma once

// One byte per precise cell, as the cell tests read the game world's byte maps: the terrain
// cover map's cover types, the impass map's bits, the can-build and can-shoot maps.
// ByteGridCells answers from a ByteGrid of the map's size; a cell outside answers `outside`.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"

class ICellBytes
{
public:
    virtual ~ICellBytes() = default;
    virtual uint8_t GetCellByte(const PathCell& cell) const = 0;
};

class ByteGridCells final : public ICellBytes
{
public:
    // The grid must outlive the adapter.
    explicit ByteGridCells(const ByteGrid& grid, uint8_t outside = 0)
        : m_grid(grid), m_outside(outside)
    {
    }
    bool Contains(const PathCell& cell) const
    {
        return cell.x >= 0 && cell.y >= 0 && static_cast<uint32_t>(cell.x) < m_grid.GetWidth() &&
               static_cast<uint32_t>(cell.y) < m_grid.GetHeight();
    }
    uint8_t GetCellByte(const PathCell& cell) const override
    {
        return Contains(cell)
                   ? m_grid.Get(static_cast<uint32_t>(cell.x), static_cast<uint32_t>(cell.y))
                   : m_outside;
    }

private:
    const ByteGrid& m_grid;
    uint8_t m_outside;
};
