/*
 * Keeps the per-chunk terrain records in one row-major array and bounds-checks every read and
 * write, so a bad position is ignored or answered with null.
 */
#include "game/dirt/tchunkmanager.h"

#include <utility>

namespace Dirt
{
TChunkManager::TChunkManager(uint32_t columns, uint32_t rows)
    : m_columns(columns), m_rows(rows), m_records(static_cast<size_t>(columns) * rows)
{
}

void TChunkManager::SetChunkRecord(uint32_t column, uint32_t row, TerrainChunkRecord record)
{
    if (column >= m_columns || row >= m_rows)
    {
        return;
    }
    record.column = column;
    record.row = row;
    // The index is widened before multiplying; in a grid 8 columns wide, column 3 of row 2 is
    // entry 19.
    m_records[static_cast<size_t>(row) * m_columns + column] = record;
}

const TerrainChunkRecord* TChunkManager::GetChunkRecord(uint32_t column, uint32_t row) const
{
    if (column >= m_columns || row >= m_rows)
    {
        return nullptr;
    }
    const std::optional<TerrainChunkRecord>& record =
        m_records[static_cast<size_t>(row) * m_columns + column];
    return record ? &*record : nullptr;
}

TerrainChunkRecord* TChunkManager::GetChunkRecord(uint32_t column, uint32_t row)
{
    return const_cast<TerrainChunkRecord*>(std::as_const(*this).GetChunkRecord(column, row));
}
}  // namespace Dirt
