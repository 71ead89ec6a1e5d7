#include "game/gamemod/mod/impassmap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/simbase/pathfinding/bytegrid.h"
#include "game/gamemod/simulation/grounddynamicsutils.h"

namespace
{
// Cells along a side of `size` metres: at least one, at most what a grid may hold.
int32_t CellsFor(float size)
{
    constexpr float kMaxCells = 65536.0f;
    const float cells = std::ceil(size / ImpassMap::kCellSize);
    return !(cells >= 1.0f) ? 1 : static_cast<int32_t>(std::min(cells, kMaxCells));
}

constexpr fs::ChunkId kChunkId("IMPM");

ByteGrid ToGrid(const std::vector<uint8_t>& cells, int32_t width, int32_t height)
{
    ByteGrid grid;
    grid.Assign(static_cast<uint32_t>(width), static_cast<uint32_t>(height), cells);
    return grid;
}
}  // namespace

ImpassMap::ImpassMap() : m_tuning{0.5f, 0.577f, 0.4f, 0.0f} {}

void ImpassMap::Regenerate(float playWidth, float playLength)
{
    m_width = CellsFor(playWidth);
    m_height = CellsFor(playLength);
    m_originX = -0.5f * static_cast<float>(m_width) * kCellSize;
    m_originZ = -0.5f * static_cast<float>(m_height) * kCellSize;
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    m_cells.assign(count, 0);
    m_buildingCells.assign(count, 0);
    m_built = true;
    m_loaded = false;
    m_current = true;
}

void ImpassMap::Clear()
{
    m_width = 0;
    m_height = 0;
    m_cells.clear();
    m_buildingCells.clear();
    m_built = false;
    m_loaded = false;
    m_current = false;
}

bool ImpassMap::Contains(const Cell& cell) const
{
    return cell.x >= 0 && cell.y >= 0 && cell.x < m_width && cell.y < m_height;
}

uint8_t ImpassMap::GetCell(int32_t x, int32_t y) const
{
    return Contains({x, y}) ? m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_width) +
                                      static_cast<size_t>(x)]
                            : 0;
}

void ImpassMap::SetCell(const Cell& cell, uint8_t bits)
{
    if (Contains(cell))
    {
        m_cells[static_cast<size_t>(cell.y) * static_cast<size_t>(m_width) +
                static_cast<size_t>(cell.x)] = bits;
    }
}

uint8_t ImpassMap::GetBuildingCell(int32_t x, int32_t y) const
{
    return Contains({x, y})
               ? m_buildingCells[static_cast<size_t>(y) * static_cast<size_t>(m_width) +
                                 static_cast<size_t>(x)]
               : 0;
}

ImpassMap::Cell ImpassMap::WorldToCell(float x, float z) const
{
    // The game's one conversion, over this map's halves (cells of one unit).
    const PathCell cell = GroundDynamicsUtils::WorldToCell(x, z, -m_originX, -m_originZ);
    return Cell{cell.x, cell.y};
}

void ImpassMap::CellCentre(const Cell& cell, float& x, float& z) const
{
    x = m_originX + (static_cast<float>(cell.x) + 0.5f) * kCellSize;
    z = m_originZ + (static_cast<float>(cell.y) + 0.5f) * kCellSize;
}

bool ImpassMap::IsFootprintPassable(const Cell& centre, int32_t size, uint8_t mask,
                                    bool buildingGrid) const
{
    const int32_t half = std::max(size, 1) / 2;
    for (int32_t y = centre.y - half; y <= centre.y + half; ++y)
    {
        for (int32_t x = centre.x - half; x <= centre.x + half; ++x)
        {
            if (!Contains({x, y}))
            {
                return false;
            }
            const uint8_t cell = buildingGrid ? GetBuildingCell(x, y) : GetCell(x, y);
            if ((mask & static_cast<uint8_t>(~cell)) == 0)
            {
                return false;
            }
        }
    }
    return true;
}

void ImpassMap::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk(kChunkId, kChunkVersion);
    ToGrid(m_cells, m_width, m_height).Write(chunky.GetAdapter());
    ToGrid(m_buildingCells, m_width, m_height).Write(chunky.GetAdapter());
    chunky.PopChunk();
}

void ImpassMap::Load(fs::Chunky& chunky, float playWidth, float playLength)
{
    Clear();
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != kChunkId ||
        next.GetVersion() != kChunkVersion)
    {
        return;
    }
    chunky.ReadDataChunk(kChunkId, kChunkVersion);
    ByteGrid cells;
    ByteGrid buildings;
    cells.Read(chunky.GetAdapter(), chunky.GetStream().Remaining());
    buildings.Read(chunky.GetAdapter(), chunky.GetStream().Remaining());
    chunky.PopChunk();
    const auto width = static_cast<uint32_t>(CellsFor(playWidth));
    const auto height = static_cast<uint32_t>(CellsFor(playLength));
    if (cells.GetWidth() != width || cells.GetHeight() != height || buildings.GetWidth() != width ||
        buildings.GetHeight() != height)
    {
        dbTracef("MOD -- Saved impass map of %ux%u does not fit the play area of %ux%u cells",
                 cells.GetWidth(), cells.GetHeight(), width, height);
        return;
    }
    Regenerate(playWidth, playLength);
    m_cells = cells.GetCells();
    m_buildingCells = buildings.GetCells();
    m_loaded = true;
}
