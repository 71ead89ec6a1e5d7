/*
 * Clamps the requested metres, makes flat height data and passes it to the terrain builder.
 */
#include "game/dirt/flatterrain.h"

#include <algorithm>

#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"

std::unique_ptr<Dirt::Terrain> Dirt::BuildFlatTerrain(uint32_t width, uint32_t length)
{
    const uint32_t columns = std::clamp(width, 1u, kMaxFlatTerrainSize);
    const uint32_t rows = std::clamp(length, 1u, kMaxFlatTerrainSize);
    // Samples stand at both ends: 8 metres need 9.
    const std::unique_ptr<TerrainData> data = TerrainData::MakeFlat(
        columns + 1, rows + 1, static_cast<float>(columns), static_cast<float>(rows));
    return BuildTerrain(*data);
}
