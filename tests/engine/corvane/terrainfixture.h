#pragma once

// Terrains for the core's tests, built from plain records through the terrain's own fill
// (Dirt::BuildTerrain): samples one metre apart centred on the origin, the play area the whole
// extent, one chunk per 32 samples.

#include <cstdint>
#include <memory>
#include <utility>

#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"

namespace corvanetest
{
// Heights from height(column, row); odd sample counts keep the grid's centre on a sample.
template <typename Height>
std::unique_ptr<Dirt::TerrainData> MakeTerrainData(uint32_t samplesX, uint32_t samplesZ,
                                                   Height&& height)
{
    std::unique_ptr<Dirt::TerrainData> data = Dirt::TerrainData::MakeFlat(
        samplesX, samplesZ, static_cast<float>(samplesX - 1), static_cast<float>(samplesZ - 1));
    for (uint32_t row = 0; row < samplesZ; ++row)
    {
        for (uint32_t column = 0; column < samplesX; ++column)
        {
            data->base.heights[row * samplesX + column] = height(column, row);
        }
    }
    return data;
}

// Water at `level` over every chunk.
inline void FloodTerrainData(Dirt::TerrainData& data, float level)
{
    const uint32_t d = data.GetChunkSamples();
    for (uint32_t row = 0; row < data.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < data.chunksX; ++column)
        {
            data.waterChunks[{row, column}] =
                Dirt::HeightFieldData::Flat(d + 1, d + 1, 1.0f, level);
            data.chunkRecords[row * data.chunksX + column].hasWater = true;
        }
    }
    data.hasWaterHeights = true;
}

template <typename Height>
std::unique_ptr<Dirt::Terrain> MakeTerrain(uint32_t samplesX, uint32_t samplesZ, Height&& height)
{
    return Dirt::BuildTerrain(*MakeTerrainData(samplesX, samplesZ, std::forward<Height>(height)));
}
}  // namespace corvanetest
