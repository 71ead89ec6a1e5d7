/*
 * Builds a flat terrain record and answers lookups in a record by sample or chunk position. A
 * water height query works out the up to four chunks around a sample and asks each one's height
 * field, through the map lookup, until one holds the sample. Chunk records are found by binary
 * search instead, which relies on the row-then-column order that MakeFlat fills them in. The
 * lookups hand out pointers into the record's own containers, so a pointer lasts no longer than
 * the entry it refers to.
 */
#include "game/dirt/terraindata.h"

#include <algorithm>
#include <array>

namespace Dirt
{
std::unique_ptr<TerrainData> TerrainData::MakeFlat(uint32_t width, uint32_t height, float playWidth,
                                                   float playLength)
{
    auto terrain = std::make_unique<TerrainData>();
    terrain->width = width;
    terrain->height = height;
    terrain->chunksX = DefaultChunkCount(width);
    terrain->chunksZ = DefaultChunkCount(height);
    terrain->playWidth = playWidth;
    terrain->playLength = playLength;
    terrain->base = HeightFieldData::Flat(width, height, 1.0f);
    for (uint32_t row = 0; row < terrain->chunksZ; ++row)
    {
        for (uint32_t column = 0; column < terrain->chunksX; ++column)
        {
            terrain->chunkRecords.push_back({column, row, false});
        }
    }
    return terrain;
}

uint32_t TerrainData::DefaultChunkCount(uint32_t samples)
{
    // 257 samples give 256 / 32 = 8 chunks; 20 samples give 19 / 32 = 0, raised to 1 because
    // GetChunkSamples divides by the count.
    return std::max(1u, (samples - 1) / kDefaultChunkSamples);
}

float TerrainData::GetWaterHeightAtSample(uint32_t column, uint32_t row) const
{
    const uint32_t d = GetChunkSamples();
    if (d == 0)
    {
        return 0.0f;
    }
    // With d = 32, column 32 gives 31 / 32 = 0 and column 33 gives 1, so a border sample starts
    // from the lower chunk. Column 0 is split off because the unsigned subtraction would wrap.
    const uint32_t c = column == 0 ? 0 : (column - 1) / d;
    const uint32_t r = row == 0 ? 0 : (row - 1) / d;
    if (c >= chunksX || r >= chunksZ)
    {
        return 0.0f;
    }
    // A sample on an inner chunk border belongs to the chunks on both sides.
    const bool onX = column % d == 0 && column != 0 && column < width - 1;
    const bool onZ = row % d == 0 && row != 0 && row < height - 1;
    std::array<std::pair<uint32_t, uint32_t>, 4> chunks{};
    size_t count = 0;
    chunks[count++] = {c, r};
    if (onX)
    {
        chunks[count++] = {c + 1, r};
    }
    if (onZ)
    {
        chunks[count++] = {c, r + 1};
    }
    if (onX && onZ)
    {
        chunks[count++] = {c + 1, r + 1};
    }
    for (size_t i = 0; i < count; ++i)
    {
        const auto [chunkColumn, chunkRow] = chunks[i];
        const HeightFieldData* field = GetWaterChunk(chunkColumn, chunkRow);
        if (field == nullptr)
        {
            continue;
        }
        // Local to the chunk's lower corner; a field smaller than its chunk answers only
        // for the samples it holds.
        const uint32_t localColumn = column - chunkColumn * d;
        const uint32_t localRow = row - chunkRow * d;
        if (localColumn < field->width && localRow < field->height)
        {
            return field->GetHeightAt(localColumn, localRow);
        }
    }
    return 0.0f;
}

const HeightFieldData* TerrainData::GetWaterChunk(uint32_t column, uint32_t row) const
{
    // The key is (row, column), the reverse of the parameter order.
    const auto found = waterChunks.find({row, column});
    return found == waterChunks.end() ? nullptr : &found->second;
}

const TerrainChunkRecord* TerrainData::GetChunkRecord(uint32_t column, uint32_t row) const
{
    const auto found = std::lower_bound(
        chunkRecords.begin(), chunkRecords.end(), std::make_pair(row, column),
        [](const TerrainChunkRecord& record, const std::pair<uint32_t, uint32_t>& position)
        { return std::make_pair(record.row, record.column) < position; });
    if (found == chunkRecords.end() || found->column != column || found->row != row)
    {
        return nullptr;
    }
    return &*found;
}
}  // namespace Dirt
