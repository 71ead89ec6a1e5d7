/*
 * Round-trips terrain through an in-memory chunk stream to check that what is written can be read
 * back and queried. Write turns a terrain into bytes and Read builds a new one from them, so a
 * test can compare terrain data, height queries or the bytes themselves. The last test skips both
 * helpers and hands the reader a stream that holds no terrain.
 */
#include "game/gamemod/mod/simterrain.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Write(const ModSimTerrain& terrain)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
    terrain.Write(writer);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The stream and the caller's bytes may both be gone once this returns, so a test can use the
// result only if it owns its data.
std::unique_ptr<ModSimTerrain> Read(const Bytes& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
    return ModSimTerrain::Read(reader, true);
}

TEST(ModSimTerrain, HeightsOfAReadTerrainAnswerTheCoresQueries)
{
    // 33 x 17 samples rising by 1 per column and 2 per row.
    std::unique_ptr<Dirt::TerrainData> data = Dirt::TerrainData::MakeFlat(33, 17, 32.0f, 16.0f);
    for (uint32_t row = 0; row < 17; ++row)
    {
        for (uint32_t column = 0; column < 33; ++column)
        {
            data->base.heights[row * 33 + column] = static_cast<float>(column + 2 * row);
        }
    }
    // The terrain takes ownership of its data, so it gets a copy and the original stays for the
    // comparison below.
    const std::unique_ptr<ModSimTerrain> terrain =
        Read(Write(ModSimTerrain(std::make_unique<Dirt::TerrainData>(*data))));
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(terrain->GetTerrainData(), nullptr);
    EXPECT_EQ(*terrain->GetTerrainData(), *data);
    EXPECT_EQ(terrain->GetWidth(), 32.0f);
    EXPECT_EQ(terrain->GetLength(), 16.0f);
    const HeightField& field = terrain->GetHeightField();
    // Column 5, row 3: 5 + 2 * 3 = 11.
    EXPECT_EQ(field.GetHeightAt(5, 3), 11.0f);
    // Column 16 and row 8 lie at the origin; half a metre on in x adds half a metre.
    EXPECT_EQ(field.GetInterpolatedHeight(0.0f, 0.0f), 32.0f);
    EXPECT_EQ(field.GetInterpolatedHeight(0.5f, 0.0f), 32.5f);
    EXPECT_EQ(field.GetInterpolatedHeight(-16.0f, -8.0f), 0.0f);
}

TEST(ModSimTerrain, FlatTerrainWritesATreeThatReadsAndWritesTheSame)
{
    const ModSimTerrain flat(64, 40);
    EXPECT_EQ(flat.GetTerrainData(), nullptr);
    const Bytes first = Write(flat);
    const std::unique_ptr<ModSimTerrain> read = Read(first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetWidth(), 64.0f);
    EXPECT_EQ(read->GetLength(), 40.0f);
    EXPECT_EQ(read->GetHeightField().GetInterpolatedHeight(3.0f, -7.5f), 0.0f);
    ASSERT_NE(read->GetTerrainData(), nullptr);
    EXPECT_EQ(read->GetTerrainData()->chunksX, 2u);
    EXPECT_EQ(read->GetTerrainData()->chunkRecords.size(), 2u);
    // Flat terrain holds no data, yet the read one does; equal bytes show both describe the same
    // land.
    EXPECT_EQ(Write(*read), first);
}

TEST(ModSimTerrain, NoTerrainChunkGivesNone)
{
    fs::RamStream stream;
    stream.Open(0);
    {
        fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
        writer.WriteFolderChunk("WRLD", 1);
        writer.PopChunk();
    }
    // Writing left the position at the end, so the reader must start from the front.
    stream.Seek(0);
    fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
    EXPECT_EQ(ModSimTerrain::Read(reader, true), nullptr);
}
}  // namespace
