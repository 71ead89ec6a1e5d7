#pragma once

// The terrain's chunk manager: one optional record per chunk of the grid, each with the
// chunk's water flag. The chunk meshes, the quadtree and the terrain bounds join it with the
// drawing of the ground.

#include <cstdint>
#include <optional>
#include <vector>

#include "game/dirt/terraindata.h"

namespace Dirt
{
class TChunkManager
{
public:
    // A grid of `columns` x `rows` chunks, none with a record.
    TChunkManager(uint32_t columns, uint32_t rows);

    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    // Ignored outside the grid; the record's column and row are set to the position.
    void SetChunkRecord(uint32_t column, uint32_t row, TerrainChunkRecord record);
    // Null outside the grid or where the chunk has no record.
    const TerrainChunkRecord* GetChunkRecord(uint32_t column, uint32_t row) const;
    TerrainChunkRecord* GetChunkRecord(uint32_t column, uint32_t row);

private:
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<std::optional<TerrainChunkRecord>> m_records;  // rows outer
};
}  // namespace Dirt
