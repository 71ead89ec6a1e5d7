#include "game/dirt/terrainfixtures.h"

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/terrainsavechunk.h"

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
            terrain.base.heights[i] =
                0.5f * static_cast<float>(column) - 0.25f * static_cast<float>(row);
            terrain.base.levels[i] = static_cast<uint8_t>((column + row) % 7 == 0 ? 3 : 255);
        }
    }
    terrain.viewFlag = true;
    terrain.water = {"water_normal", "wind_colour", 1.5f, 0.04f, "foam", true};
    terrain.hasWaterHeights = true;
    terrain.waterChunks[{0, 1}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 4.0f);
    terrain.waterChunks[{0, 1}].heights[size_t{10} * 33] = 7.0f;  // local (0, 10)
    terrain.waterChunks[{1, 0}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, -2.0f);
    terrain.chunkRecords.pop_back();  // (1, 1)
    terrain.chunkRecords[1].hasWater = true;
    terrain.chunkRecords[2].hasWater = true;
    terrain.deformationMask.width = 70;
    terrain.deformationMask.rows = 3;
    terrain.deformationMask.words = {1, 2, 3, 0x80000000u, 5, 6, 7, 8, 9};
    return terrain;
}

Bytes SaveToBytes(const Dirt::TerrainData& terrain, int32_t platformType)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, platformType);
    Dirt::SaveTerrain(writer, terrain);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

std::unique_ptr<Dirt::TerrainData> LoadFromBytes(const Bytes& bytes, bool loadWater,
                                                 int32_t platformType)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream, platformType);
    return Dirt::LoadTerrain(reader, loadWater);
}
}  // namespace terraintest
