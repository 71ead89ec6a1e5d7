/*
 * Stores a material index and an attribute byte per ground cell and answers by world position.
 * SetCell fills the grid by column and row; both lookups go through CellIndex, so they clamp
 * alike.
 */
#include "game/gamemod/mod/terrainmaterialmap.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The arrays are sized from the members, already raised to at least 1, so even an empty request
// leaves one cell to look up.
TerrainMaterialMap::TerrainMaterialMap(uint32_t width, uint32_t length, float cellSize, float minX,
                                       float minZ, std::vector<std::string> names)
    : m_width(std::max(width, 1u)),
      m_length(std::max(length, 1u)),
      m_cellSize(cellSize > 0.0f ? cellSize : 1.0f),
      m_minX(minX),
      m_minZ(minZ),
      m_names(std::move(names)),
      m_materials(static_cast<size_t>(m_width) * m_length, 0),
      m_attributes(static_cast<size_t>(m_width) * m_length, 0)
{
}

bool TerrainMaterialMap::SetCell(uint32_t column, uint32_t row, uint8_t material, uint8_t attribute)
{
    if (column >= m_width || row >= m_length || material >= m_names.size())
    {
        return false;
    }
    const size_t index = static_cast<size_t>(row) * m_width + column;
    m_materials[index] = material;
    m_attributes[index] = attribute;
    return true;
}

size_t TerrainMaterialMap::CellIndex(float x, float z) const
{
    const auto cell = [this](float offset, uint32_t count)
    {
        // With cells of 2 and a minimum of -10, x = -3 gives 7 / 2 = 3.5, so column 3.
        const float at = std::floor(offset / m_cellSize);
        if (!(at > 0.0f))  // NaN too
        {
            return 0u;
        }
        // The limit is tested as a float, before the cast, which is undefined for values beyond
        // uint32_t.
        return at >= static_cast<float>(count) ? count - 1 : static_cast<uint32_t>(at);
    };
    return static_cast<size_t>(cell(z - m_minZ, m_length)) * m_width + cell(x - m_minX, m_width);
}

const std::string& TerrainMaterialMap::GetMaterialName(float x, float z) const
{
    static const std::string kNone;
    const uint8_t material = m_materials[CellIndex(x, z)];
    // Cells start with material 0, which has no name while the list is empty; the static string
    // keeps the returned reference valid.
    return material < m_names.size() ? m_names[material] : kNone;
}

uint8_t TerrainMaterialMap::GetAttribute(float x, float z) const
{
    return m_attributes[CellIndex(x, z)];
}
