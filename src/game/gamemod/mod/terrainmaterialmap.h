#pragma once

// The terrain's materials and attributes by ground cell, as the engine world hands them to the
// game-mod interface with the terrain: a grid of material indices over the play area with the
// material names, and one attribute byte per cell (kAttributeWater marks water). Positions
// outside the grid are clamped to its edge. Read-only once made.

#include <cstdint>
#include <string>
#include <vector>

class TerrainMaterialMap
{
public:
    static constexpr uint8_t kAttributeWater = 4;

    // A map of width x length cells of `cellSize` metres whose first cell starts at (minX,
    // minZ); every cell material 0 and attribute 0. Sizes of 0 become 1, a cell size that is
    // not above 0 becomes 1.
    TerrainMaterialMap(uint32_t width, uint32_t length, float cellSize, float minX, float minZ,
                       std::vector<std::string> names);

    // False (nothing changed) outside the grid or for an index without a name.
    bool SetCell(uint32_t column, uint32_t row, uint8_t material, uint8_t attribute);

    // The name of the material at (x, z); "" when its index has no name.
    const std::string& GetMaterialName(float x, float z) const;
    uint8_t GetAttribute(float x, float z) const;

private:
    size_t CellIndex(float x, float z) const;

    uint32_t m_width;
    uint32_t m_length;
    float m_cellSize;
    float m_minX;
    float m_minZ;
    std::vector<std::string> m_names;
    std::vector<uint8_t> m_materials;
    std::vector<uint8_t> m_attributes;
};
