/*
 * Turns terrain records into TERR bytes and back for the tests, going through a real terrain both
 * ways. Saving builds a Dirt::Terrain from the record and lets SaveTerrain write it; loading runs
 * LoadTerrain and then ToRecord, which reads the terrain's parts back into a plain record.
 * PayloadOf and PatchU32 work on the bytes between those two steps, so that a test can alter one
 * field before loading.
 */
#include "game/dirt/terrainfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/tchunkmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainsavechunk.h"
#include "game/dirt/waterreflectiontexturemanager.h"

namespace terraintest
{
Dirt::TerrainData MakeSampleTerrain()
{
    Dirt::TerrainData terrain = *Dirt::TerrainData::MakeFlat(65, 65, 64.0f, 60.0f);
    for (uint32_t row = 0; row < 65; ++row)
    {
        for (uint32_t column = 0; column < 65; ++column)
        {
            const size_t i = static_cast<size_t>(row) * 65 + column;
            // The two slopes differ, so swapped rows and columns would show: column 64 of row 0
            // holds 32, column 0 of row 64 holds -16. Both steps are exact in a float.
            terrain.base.heights[i] =
                0.5f * static_cast<float>(column) - 0.25f * static_cast<float>(row);
            terrain.base.levels[i] = static_cast<uint8_t>((column + row) % 7 == 0 ? 3 : 255);
        }
    }
    terrain.viewFlag = true;
    terrain.water = {"water_normal", "wind_colour", 1.5f, 0.04f, "foam", true};
    terrain.hasWaterHeights = true;
    // The key is (row, column), the reverse of the (column, row) order used for chunks elsewhere:
    // {0, 1} is the chunk in column 1 of row 0.
    terrain.waterChunks[{0, 1}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 4.0f);
    terrain.waterChunks[{0, 1}].heights[size_t{10} * 33] = 7.0f;  // local (0, 10)
    terrain.waterChunks[{1, 0}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, -2.0f);
    // Records run row by row, so the last of the four is the one removed, and indices 1 and 2
    // below are chunks (1, 0) and (0, 1), the two given water above.
    terrain.chunkRecords.pop_back();  // (1, 1)
    terrain.chunkRecords[1].hasWater = true;
    terrain.chunkRecords[2].hasWater = true;
    terrain.deformationMask.width = 65;
    terrain.deformationMask.rows = 65;
    // 65 bits need three 32-bit words a row, 195 in all, so word 194 set below is the very last.
    terrain.deformationMask.words.assign(size_t{3} * 65, 0);
    for (const uint32_t word : {0u, 4u, 100u, 194u})
    {
        terrain.deformationMask.words[word] = 0x80000001u;
    }
    return terrain;
}

// Returns void because ASSERT_NE leaves the function with a plain return. A failed build is
// recorded and nothing is written, but the caller runs on.
void SaveRecord(fs::Chunky& writer, const Dirt::TerrainData& terrain)
{
    const std::unique_ptr<Dirt::Terrain> built = Dirt::BuildTerrain(terrain);
    ASSERT_NE(built, nullptr);
    Dirt::SaveTerrain(writer, *built);
}

Bytes SaveToBytes(const Dirt::TerrainData& terrain, int32_t platformType)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, platformType);
    SaveRecord(writer, terrain);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

std::unique_ptr<Dirt::TerrainData> LoadFromBytes(const Bytes& bytes, bool loadWater,
                                                 int32_t platformType)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream, platformType);
    // NaN marks a fog height that the loader did not write; 0 would not do, being a possible
    // height. It compares unequal to itself, hence the isnan test below.
    const float none = std::numeric_limits<float>::quiet_NaN();
    float fog = none;
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::LoadTerrain(reader, &fog, loadWater);
    if (terrain == nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<Dirt::TerrainData> record = ToRecord(*terrain);
    if (!std::isnan(fog))
    {
        record->fogLayerBaseHeight = fog;
    }
    return record;
}

std::unique_ptr<Dirt::TerrainData> ToRecord(const Dirt::Terrain& terrain)
{
    const Dirt::TerrainCore& core = terrain.GetCore();
    const Dirt::HeightManager& heights = *core.heightManager;
    auto data = std::make_unique<Dirt::TerrainData>();
    data->width = core.grid.width;
    data->height = core.grid.height;
    data->chunksX = core.grid.chunksX;
    data->chunksZ = core.grid.chunksZ;
    data->playWidth = core.playWidth;
    data->playLength = core.playLength;
    data->viewFlag = terrain.GetViewFlag();
    data->water = core.waterReflection->GetSettings();
    data->base = *heights.GetBaseData();
    const Dirt::WaterHeights* water = heights.GetWaterHeights();
    data->hasWaterHeights = water != nullptr;
    // Row by row, the order in which the sample lists its records.
    for (uint32_t row = 0; row < core.grid.chunksZ; ++row)
    {
        for (uint32_t column = 0; column < core.grid.chunksX; ++column)
        {
            const auto c = static_cast<int32_t>(column);
            const auto r = static_cast<int32_t>(row);
            if (water != nullptr && water->GetWaterChunk(c, r) != nullptr)
            {
                data->waterChunks.emplace(std::make_pair(row, column), *water->GetWaterChunk(c, r));
            }
            // A chunk without a record adds nothing, so a position in chunkRecords need not match
            // the chunk's number.
            if (const Dirt::TerrainChunkRecord* record =
                    core.chunkManager->GetChunkRecord(column, row))
            {
                data->chunkRecords.push_back(*record);
            }
        }
    }
    data->deformationMask = *core.deformationMask;
    return data;
}

size_t PayloadOf(const Bytes& bytes, const char* id, int nth)
{
    // Tries every byte offset instead of walking the chunk tree, so nested chunks are found too.
    // The bound keeps the name length at offset 16 from the id within the bytes.
    for (size_t at = 4; at + 20 <= bytes.size(); ++at)
    {
        const bool typed = std::memcmp(&bytes[at - 4], "FOLD", 4) == 0 ||
                           std::memcmp(&bytes[at - 4], "DATA", 4) == 0;
        // nth drops only on a full match, since && stops early: with nth 1 the first match lowers
        // it to 0 and the second is returned.
        if (typed && std::memcmp(&bytes[at], id, 4) == 0 && nth-- == 0)
        {
            uint32_t nameLength = 0;
            base::ByteReader(std::span(bytes).subspan(at + 16)).ReadU32(nameLength);
            // The payload follows the 20 bytes counted from the id and a name of variable length.
            return at + 20 + nameLength;
        }
    }
    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

void PatchU32(Bytes& bytes, size_t at, uint32_t value)
{
    EXPECT_TRUE(base::ByteWriter(bytes).PatchU32(at, value));
}
}  // namespace terraintest
