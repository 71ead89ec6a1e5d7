#include "game/gamemod/ai/aithreatmap.h"

#include <algorithm>
#include <cmath>

namespace
{
const AIThreatMap::Cell kEmptyCell;

// The cell index of a coordinate, clamped to the grid.
uint32_t CellIndex(float coordinate, float origin, float cellSize, uint32_t count)
{
    const float cell = std::floor((coordinate - origin) / cellSize);
    if (!(cell > 0.0f))
    {
        return 0;
    }
    return std::min(static_cast<uint32_t>(std::min(cell, 1.0e9f)), count - 1);
}
}  // namespace

AIThreatMap::AIThreatMap(AIPlayer& host) : m_host(host) {}

void AIThreatMap::SetLayout(uint32_t width, uint32_t height, float cellSize, float originX,
                            float originZ)
{
    m_width = width;
    m_height = height;
    m_cellSize = cellSize > 0.0f ? cellSize : 1.0f;
    m_originX = originX;
    m_originZ = originZ;
    for (std::vector<Cell>& buffer : m_buffers)
    {
        buffer.assign(static_cast<size_t>(width) * height, Cell());
    }
}

void AIThreatMap::Update()
{
    // The write buffer's slice starts empty; the contributions of the slice's squads are the
    // combat side's.
    std::vector<Cell>& write = m_buffers[1 - m_read];
    const size_t count = write.size();
    const size_t begin = count * m_slice / kSlices;
    const size_t end = count * (m_slice + 1) / kSlices;
    std::fill(write.begin() + static_cast<std::ptrdiff_t>(begin),
              write.begin() + static_cast<std::ptrdiff_t>(end), Cell());
    if (++m_slice < kSlices)
    {
        return;
    }
    m_slice = 0;
    m_read = 1 - m_read;
    ++m_swaps;
    for (Cell& cell : m_buffers[m_read])
    {
        cell.cachedSum = cell.allyThreat + cell.enemyThreat;
        cell.stale = false;
    }
}

const AIThreatMap::Cell& AIThreatMap::GetCell(const Math::Vector3f& position) const
{
    const std::vector<Cell>& read = m_buffers[m_read];
    if (read.empty() || m_width == 0 || m_height == 0)
    {
        return kEmptyCell;
    }
    const uint32_t x = CellIndex(position.x, m_originX, m_cellSize, m_width);
    const uint32_t z = CellIndex(position.z, m_originZ, m_cellSize, m_height);
    return read[static_cast<size_t>(z) * m_width + x];
}
