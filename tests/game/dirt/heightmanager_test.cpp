/*
 * Tests saving and loading a height manager, the height bounds it keeps for each chunk, and the
 * range, level and accessor helpers around it. SaveManager and LoadManager pass a manager through
 * streams in memory, so a test can compare the bytes, cut them short or load them against another
 * grid. The terrains come from HeightWorld over the plane in Slope, which makes each expected
 * height easy to work out by hand.
 */
#include "game/dirt/heightmanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/heightaccessor.h"
#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightfieldio.h"
#include "game/dirt/heightfixtures.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using heighttest::HeightWorld;

// Heights are multiples of 0.25, which a float holds exactly, so the tests can use EXPECT_EQ. On
// 65 x 65 samples they run from -16 at column 0, row 64 to 32 at column 64, row 0.
float Slope(int32_t column, int32_t row)
{
    return 0.5f * static_cast<float>(column) - 0.25f * static_cast<float>(row);
}

template <typename Write>
Bytes WriteToBytes(Write&& write)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
    write(writer);
    // Copies the bytes out, since the stream and its buffer end with this function.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// A failed write marks the test as failed but still returns whatever bytes were written.
Bytes SaveManager(const Dirt::HeightManager& manager)
{
    return WriteToBytes([&](fs::Chunky& writer)
                        { EXPECT_TRUE(Dirt::WriteHeightManager(writer, manager)); });
}

// The caller's grid and bounds go in by address and must outlive the returned manager. Damaged or
// mismatched data surfaces as fs::Chunky::Exception.
std::unique_ptr<Dirt::HeightManager> LoadManager(const Bytes& bytes, const Dirt::TerrainGrid& grid,
                                                 Dirt::ChunkHeightBoundsArray& bounds,
                                                 bool loadWater)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(stream, fs::Chunky::kPlatformNative);
    return Dirt::ReadHeightManager(reader, &grid, &bounds, loadWater);
}

TEST(HeightManager, SaveLoadSaveKeepsHeightsLevelsAndWater)
{
    HeightWorld world(65, 65, 2, 2, Slope, {{1, 0, -2.0f}, {0, 1, 4.0f}});
    // Set before saving, so that the level has to survive the round trip as well as the heights.
    world.manager->GetCurrentHeightField()->SetLevel(3, 4, 2);
    const Bytes saved = SaveManager(*world.manager);

    // The loaded manager gets bounds of its own, leaving those of the original world alone.
    Dirt::ChunkHeightBoundsArray bounds;
    bounds.Resize(2, 2);
    const auto loaded = LoadManager(saved, world.grid, bounds, true);
    EXPECT_EQ(*loaded->GetBaseData(), *world.manager->GetBaseData());
    ASSERT_NE(loaded->GetWaterHeights(), nullptr);
    EXPECT_EQ(loaded->GetWaterHeights()->CountWaterChunks(), 2u);
    EXPECT_EQ(*loaded->GetWaterHeights()->GetWaterChunk(0, 1),
              *world.manager->GetWaterHeights()->GetWaterChunk(0, 1));
    // With 65 samples centred on the origin, (-10, 10) is column 22, row 42. That lies in chunk
    // (0, 1), whose water level is 4.
    EXPECT_EQ(loaded->GetCollision()->GetWaterHeight({-10.0f, 10.0f}), 4.0f);
    EXPECT_EQ(loaded->GetCurrentHeightField()->GetLevel(3, 4), 2);
    // Saving the loaded manager must give the same bytes again, which also covers anything the
    // checks above do not compare.
    EXPECT_EQ(SaveManager(*loaded), saved);

    // Without water the chunk is passed over; what follows is still read.
    const auto dry = LoadManager(saved, world.grid, bounds, false);
    EXPECT_EQ(dry->GetWaterHeights(), nullptr);
    EXPECT_EQ(dry->GetCollision()->GetWaterHeight({-10.0f, 10.0f}), 0.0f);
    EXPECT_EQ(*dry->GetBaseData(), *world.manager->GetBaseData());

    // Saving other base heights (the loaded ones of a deformed terrain) writes those.
    Dirt::HeightFieldData flat = Dirt::HeightFieldData::Flat(65, 65, 1.0f, 3.0f);
    const Bytes other =
        WriteToBytes([&](fs::Chunky& writer)
                     { EXPECT_TRUE(Dirt::WriteHeightManager(writer, *world.manager, &flat)); });
    // The temporary manager lives until the end of the whole statement, so the reference to its
    // base data is still valid during the comparison.
    EXPECT_EQ(*LoadManager(other, world.grid, bounds, true)->GetBaseData(), flat);
}

TEST(HeightManager, RefusesBaseHeightsOfAnotherSizeAndTruncatedData)
{
    const HeightWorld world(65, 65, 2, 2, Slope);
    const Bytes saved = SaveManager(*world.manager);
    Dirt::TerrainGrid other;
    // 33 columns against the 65 that were saved.
    ASSERT_TRUE(other.Build(33, 65, 2, 2));
    // Left unsized, as every load in this test is expected to throw.
    Dirt::ChunkHeightBoundsArray bounds;
    EXPECT_THROW(LoadManager(saved, other, bounds, true), fs::Chunky::Exception);
    // Nothing at all, a cut near the start, a cut halfway, and a file lacking only its last byte.
    for (const size_t size : {size_t{0}, size_t{30}, saved.size() / 2, saved.size() - 1})
    {
        const Bytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(LoadManager(cut, world.grid, bounds, true), fs::Chunky::Exception) << size;
    }
}

TEST(HeightManager, CompressorFailureIsReportedNotFatal)
{
    fs::RamStream stream;
    stream.Open(0);
    fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
    writer.WriteDataChunk("VALS", Dirt::kValuesVersion);
    // A null source with a length of 16 must come back as false, and the same writer must still
    // accept good data afterwards.
    EXPECT_FALSE(Dirt::CompressValues(writer, nullptr, 16));
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_TRUE(Dirt::CompressValues(writer, bytes, sizeof(bytes)));
}

TEST(HeightManager, ChunkHeightBoundsFollowTheHeights)
{
    // In chunk (1, 0) the lowest ground is at column 32, row 32, 16 - 8 = 8, and the highest at
    // column 64, row 0, 32. It has no water, so both water bounds are 0. Chunk (1, 1) has flat
    // water, so its minimum and maximum are equal.
    HeightWorld world(65, 65, 2, 2, Slope, {{1, 1, 2.5f}});
    // Chunk (1, 0): columns 32 .. 64, rows 0 .. 32.
    EXPECT_EQ(world.bounds.At(1, 0), (Dirt::ChunkHeightBounds{16.0f - 8.0f, 32.0f, 0.0f, 0.0f}));
    EXPECT_EQ(world.bounds.At(1, 1).waterMin, 2.5f);
    EXPECT_EQ(world.bounds.At(1, 1).waterMax, 2.5f);

    world.manager->GetCurrentHeightField()->SetHeightAt(40, 10, 100.0f);
    EXPECT_EQ(world.bounds.At(1, 0).groundMax, 32.0f);  // until refreshed
    // Asks for chunk columns 1 to 5 and rows -3 to 0. Only chunk (1, 0) of that exists, so the
    // range must be clipped to the grid.
    world.manager->RefreshChunkHeightBounds({1, 5, -3, 0});
    EXPECT_EQ(world.bounds.At(1, 0).groundMax, 100.0f);
    // Chunk (0, 0) was not in the range and keeps its own maximum, 16 at column 32, row 0.
    EXPECT_EQ(world.bounds.At(0, 0).groundMax, 16.0f);

    // A grid taller than its chunks are wide leaves chunk rows outside the field: 0 and 0.
    const HeightWorld tall(65, 17, 1, 2, Slope);
    EXPECT_EQ(tall.bounds.At(0, 1), Dirt::ChunkHeightBounds{});
}

TEST(HeightManager, RangesLevelsAndAccessors)
{
    const HeightWorld world(9, 9, 1, 1, Slope);
    const Dirt::HeightFieldData& data = *world.manager->GetBaseData();
    const Dirt::HeightFieldAccessor accessor(&data);
    struct Case
    {
        Dirt::SampleRect rect;
        bool valid;
        float minimum, maximum;
    };
    // Rectangles are x0, x1, z0, z1 with inclusive ends. The whole field spans -2 at column 0, row
    // 8 to 4 at column 8, row 0; the single sample at column 2, row 4 gives 1 - 1 = 0. The invalid
    // ones pass the last column, 8, start before column 0, or have their ends reversed.
    for (const Case& c : std::vector<Case>{{{0, 8, 0, 8}, true, -2.0f, 4.0f},
                                           {{2, 2, 4, 4}, true, 0.0f, 0.0f},
                                           {{0, 9, 0, 0}, false, 0, 0},
                                           {{-1, 3, 0, 0}, false, 0, 0},
                                           {{3, 2, 0, 0}, false, 0, 0}})
    {
        const Dirt::HeightRange range = Dirt::GetHeightRange(accessor, c.rect);
        EXPECT_EQ(range.valid, c.valid) << c.rect.x0 << ".." << c.rect.x1;
        // For a rejected rectangle only the valid flag is checked, so the zeros in those cases are
        // fillers.
        if (c.valid)
        {
            EXPECT_EQ(range.minimum, c.minimum);
            EXPECT_EQ(range.maximum, c.maximum);
        }
    }
    const Dirt::HeightAccessor_HCI viaCollision(world.manager->GetCollision(), 1.0f);
    const Dirt::HeightFieldInterfaceAccessor viaField(world.manager->GetCurrentHeightField());
    // Both accessors must give the stored height, here 3 - 0.5 = 2.5.
    EXPECT_EQ(viaCollision.GetHeightAt(6, 2), data.GetHeightAt(6, 2));
    EXPECT_EQ(viaField.GetHeightAt(6, 2), data.GetHeightAt(6, 2));
    EXPECT_EQ(viaCollision.GetWidth(), 9u);

    Dirt::HeightFieldData levels = Dirt::HeightFieldData::Flat(3, 3, 1.0f);
    Dirt::HeightFieldFlatImp field(&levels);
    // -1 stands for no level, so even level 0 counts as a rise.
    EXPECT_EQ(field.GetLevel(1, 1), -1);
    EXPECT_TRUE(field.RaiseLevel(1, 1, 0));
    EXPECT_EQ(field.GetLevel(1, 1), 0);
    // RaiseLevel returns true only when the level goes up: 0 over 0 and, below, 2 under 4 are both
    // refused.
    EXPECT_FALSE(field.RaiseLevel(1, 1, 0));
    EXPECT_TRUE(field.RaiseLevel(1, 1, 4));
    EXPECT_FALSE(field.RaiseLevel(1, 1, 2));
    field.ClearLevel(1, 1);
    EXPECT_EQ(field.GetLevel(1, 1), -1);
    field.SetLevel(0, 2, 7);
    // Clears the whole field, where ClearLevel resets one sample.
    field.ClearLevels();
    EXPECT_EQ(field.GetLevel(0, 2), -1);
}
}  // namespace
