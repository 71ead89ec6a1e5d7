#pragma once

// The terrain as the TERR chunk of a scenario or saved game holds it: the grid, the play area,
// the water reflection settings, the base heights, the water heights per chunk, the chunk
// records and the deformation mask. The grass, ground textures and materials are not kept
// here: a terrain built from the record has none.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/dirt/heightfielddata.h"

namespace Dirt
{
// The water reflection manager's settings, stored with the terrain.
struct TerrainWaterSettings
{
    bool operator==(const TerrainWaterSettings&) const = default;

    std::string normalMapName;
    std::string colourWindName;
    float value1 = 0.0f;
    float windSpeedScale = 0.02f;  // speed factor of the wind texture scroll
    std::string foamName;
    bool enabled = false;
};

// One existing chunk record of the chunk manager.
struct TerrainChunkRecord
{
    bool operator==(const TerrainChunkRecord&) const = default;

    uint32_t column = 0;
    uint32_t row = 0;
    bool hasWater = false;  // the chunk has water heights
};

// Bits per row by rows, each row (width + 31) / 32 words; bit b of a row is bit b % 32 of
// word b / 32.
struct DeformationMask
{
    bool operator==(const DeformationMask&) const = default;

    uint32_t width = 0;
    uint32_t rows = 0;
    std::vector<uint32_t> words;
};

struct TerrainData
{
    // Samples per chunk edge above which the reader makes the chunk count from the width.
    static constexpr uint32_t kDefaultChunkSamples = 32;

    // A flat terrain at height 0 of width x height samples with a chunk record for every
    // chunk and no water; the sizes must lie within HeightFieldData's limits.
    static std::unique_ptr<TerrainData> MakeFlat(uint32_t width, uint32_t height, float playWidth,
                                                 float playLength);
    // The chunk count for `samples` samples when none is stored: (samples - 1) / 32, at least 1.
    static uint32_t DefaultChunkCount(uint32_t samples);

    // Samples along a chunk's edge minus one: (width - 1) / chunks x.
    uint32_t GetChunkSamples() const { return (width - 1) / chunksX; }
    // The water height at a sample of the grid: that of the first chunk holding the sample
    // (in the order (c, r), (c + 1, r), (c, r + 1), (c + 1, r + 1)) with water there; 0 when
    // none has.
    float GetWaterHeightAtSample(uint32_t column, uint32_t row) const;
    const HeightFieldData* GetWaterChunk(uint32_t column, uint32_t row) const;
    // Null when the chunk has no record.
    const TerrainChunkRecord* GetChunkRecord(uint32_t column, uint32_t row) const;

    bool operator==(const TerrainData&) const = default;

    // The grid (spacing 1) and the play area
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t chunksX = 1;
    uint32_t chunksZ = 1;
    float playWidth = 0.0f;
    float playLength = 0.0f;
    bool viewFlag = false;
    TerrainWaterSettings water;

    HeightFieldData base;
    // Water heights by (row, column) of the chunk grid; hasWaterHeights may be set with none.
    bool hasWaterHeights = false;
    std::map<std::pair<uint32_t, uint32_t>, HeightFieldData> waterChunks;
    // Rows outer, columns inner.
    std::vector<TerrainChunkRecord> chunkRecords;
    DeformationMask deformationMask;
    // Only from a TERR chunk of version 2011.
    std::optional<float> fogLayerBaseHeight;
};
}  // namespace Dirt
