/*
 * Pins the arithmetic between world positions, height samples and chunks on small grids whose
 * answers can be worked out by hand. The world is centred on the origin with samples one unit
 * apart, and neighbouring chunks share their border samples, which is where most of the edge cases
 * lie. Most tests run a table of cases against one grid made by the Grid helper.
 */
#include "game/dirt/terraingrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Dirt::ChunkRange;
using Dirt::SampleCoord;
using Dirt::SampleRect;
using Dirt::TerrainGrid;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Uses EXPECT_TRUE because an ASSERT cannot be used in a function that returns a value; after a
// failed Build the test still gets the grid.
TerrainGrid Grid(uint32_t width, uint32_t height, uint32_t chunksX, uint32_t chunksZ)
{
    TerrainGrid grid;
    EXPECT_TRUE(grid.Build(width, height, chunksX, chunksZ));
    return grid;
}

TEST(TerrainGrid, BuildsSharedBorderChunksAndRefusesBadSizes)
{
    const TerrainGrid grid = Grid(65, 65, 2, 2);
    // 65 samples have 64 gaps, 32 for each of two chunks, and 32 gaps need 33 samples. Sample 32
    // therefore ends the first chunk and starts the second.
    EXPECT_EQ(grid.chunkSamples, 33u);
    EXPECT_EQ(grid.GetChunkRect(1, 0), (SampleRect{32, 64, 0, 32}));
    EXPECT_EQ(grid.GetChunkRect(1, 1), (SampleRect{32, 64, 32, 64}));
    EXPECT_EQ(grid.GetWorldWidth(), 64.0f);

    struct Case
    {
        uint32_t width, height, chunksX, chunksZ;
    };
    // One bad value a row: a side of one sample, a side too long, no chunks along either axis, and
    // 65 chunks for only 64 gaps.
    for (const Case& c : std::vector<Case>{
             {1, 65, 1, 1}, {65, 8194, 1, 1}, {65, 65, 0, 1}, {65, 65, 1, 0}, {65, 65, 65, 1}})
    {
        TerrainGrid refused;
        EXPECT_FALSE(refused.Build(c.width, c.height, c.chunksX, c.chunksZ)) << c.width;
        // A refused Build must leave the grid empty, not half filled.
        EXPECT_EQ(refused.width, 0u);
        EXPECT_TRUE(refused.chunkRects.empty());
    }
}

TEST(TerrainGrid, ExactFloorMatchesTheFloorAndClampsWhatNoIntegerHolds)
{
    struct Case
    {
        float value, floor;
    };
    // The negative values catch truncation, which would turn -0.5 into 0, and the halves catch
    // rounding to nearest. 8191.9995f is the last float below 8192. Beyond a million either way
    // the result is clamped, and NaN goes to the lower limit.
    for (const Case& c : std::vector<Case>{{0.0f, 0.0f},
                                           {-0.0f, 0.0f},
                                           {0.5f, 0.0f},
                                           {-0.5f, -1.0f},
                                           {1.5f, 1.0f},
                                           {-1.5f, -2.0f},
                                           {2.5f, 2.0f},
                                           {-2.5f, -3.0f},
                                           {-3.0f, -3.0f},
                                           {255.99f, 255.0f},
                                           {8191.9995f, 8191.0f},
                                           {1.0e7f, 1.0e6f},
                                           {-1.0e30f, -1.0e6f},
                                           {kInf, 1.0e6f},
                                           {-kInf, -1.0e6f},
                                           {kNaN, -1.0e6f}})
    {
        EXPECT_EQ(Dirt::ExactFloor(c.value), c.floor) << c.value;
        EXPECT_EQ(Dirt::ExactFloorToInt(c.value), static_cast<int32_t>(c.floor)) << c.value;
    }
}

TEST(TerrainGrid, WorldToSampleOn513)
{
    const TerrainGrid grid = Grid(513, 513, 16, 16);
    struct Case
    {
        float x;
        int32_t column;
        bool valid;
    };
    // The column is floor(x + 256), so 255.99 gives 511 and -256.5 gives -1. The offset comes
    // before the clamp: NaN yields exactly -1000000, not -999744. Column 512 exists as a sample
    // but is not valid here, as no cell starts at it.
    for (const Case& c : std::vector<Case>{{-256.0f, 0, true},
                                           {255.99f, 511, true},
                                           {256.0f, 512, false},
                                           {-256.5f, -1, false},
                                           {0.0f, 256, true},
                                           {kNaN, -1000000, false},
                                           {kInf, 1000000, false},
                                           {-1.0e20f, -1000000, false}})
    {
        const SampleCoord sample = Dirt::WorldToSample(grid, c.x, 0.0f);
        EXPECT_EQ(sample.column, c.column) << c.x;
        EXPECT_EQ(sample.row, 256) << c.x;
        EXPECT_EQ(sample.valid, c.valid) << c.x;
    }
    // Sample positions and the extent agree with the conversion.
    EXPECT_EQ(Dirt::SampleToWorld(grid, 0, 512).x, -256.0f);
    EXPECT_EQ(Dirt::SampleToWorld(grid, 0, 512).z, 256.0f);
    // The extent includes its far edge, unlike the valid flag above, which is false at x = 256.
    EXPECT_TRUE(Dirt::IsInsideTerrain(grid, 256.0f, -256.0f));
    EXPECT_FALSE(Dirt::IsInsideTerrain(grid, 256.01f, 0.0f));
    EXPECT_FALSE(Dirt::IsInsideTerrain(grid, kNaN, 0.0f));
    // -300 and 300 become columns -44 and 556 and are clamped to 0 and 512; -10.5 becomes row 245.
    // The NaN end falls to row 0, before the start, which leaves the rectangle empty.
    EXPECT_EQ(Dirt::ClampSampleRect(
                  grid, Dirt::WorldRectToSampleRect(grid, {-300.0f, 300.0f, -10.5f, kNaN})),
              (SampleRect{0, 512, 245, 0}));
}

TEST(TerrainGrid, ChunksOfSampleOnBorders)
{
    // 65 x 65 samples, 2 x 2 chunks sharing column and row 32.
    const TerrainGrid grid = Grid(65, 65, 2, 2);
    struct Case
    {
        int32_t column, row;
        std::vector<std::pair<int32_t, int32_t>> chunks;
    };
    // A sample on an inner border belongs to the chunks on both sides, and (32, 32) to all four.
    // Column 64 is the outer edge and has one chunk column. The order counts too: along the row
    // first, then the next row.
    const std::vector<Case> cases = {
        {0, 0, {{0, 0}}},
        {31, 5, {{0, 0}}},
        {32, 5, {{0, 0}, {1, 0}}},
        {5, 32, {{0, 0}, {0, 1}}},
        {32, 32, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {33, 0, {{1, 0}}},
        {64, 64, {{1, 1}}},
        {64, 32, {{1, 0}, {1, 1}}},
        {65, 0, {}},
        {-1, 0, {}},
    };
    for (const Case& c : cases)
    {
        const Dirt::ChunkList list = Dirt::ChunksOfSample(grid, c.column, c.row);
        std::vector<std::pair<int32_t, int32_t>> got;
        // Only the first count entries of the list are read.
        for (int32_t i = 0; i < list.count; ++i)
        {
            got.emplace_back(list.chunks[i].column, list.chunks[i].row);
        }
        EXPECT_EQ(got, c.chunks) << c.column << ", " << c.row;
    }
    // Chunk (1, 1) starts at sample (32, 32), so (40, 33) is (8, 1) within it.
    EXPECT_EQ(Dirt::SampleToChunkLocal(grid, 1, 1, 40, 33), (SampleCoord{8, 1, true}));
}

TEST(TerrainGrid, ChunkRangesOfSampleRects)
{
    const TerrainGrid grid = Grid(65, 65, 2, 2);
    struct Case
    {
        SampleRect rect;
        ChunkRange range;
    };
    // Column 32 alone spans both chunk columns, while 33 is already in the second only. Rectangles
    // wholly outside the grid give the nearest chunk instead of an empty range.
    for (const Case& c : std::vector<Case>{{{0, 0, 0, 0}, {0, 0, 0, 0}},
                                           {{32, 32, 10, 10}, {0, 1, 0, 0}},
                                           {{33, 40, 33, 64}, {1, 1, 1, 1}},
                                           {{-50, -40, 0, 64}, {0, 0, 0, 1}},
                                           {{70, 90, 0, 0}, {1, 1, 0, 0}}})
    {
        EXPECT_EQ(Dirt::SampleRectToChunkRange(grid, c.rect), c.range) << c.rect.x0;
    }
    // This conversion does not clamp: chunk column 2 ends at sample 3 * 32 = 96 and chunk row -1
    // starts at -32.
    EXPECT_EQ(Dirt::ChunkRangeSampleRect(grid, {0, 2, -1, 1}), (SampleRect{0, 96, -32, 64}));
    // Chunk column 2 is past the last one, 1. The far sides of both axes are then those of the
    // empty rectangle, although the rows 0 to 1 exist.
    EXPECT_EQ(Dirt::ChunkRangeRectFromStored(grid, {0, 2, 0, 1}),
              (SampleRect{0, SampleRect::Empty().x1, 0, SampleRect::Empty().z1}));
    // Columns 32 to 64 and rows 0 to 32, less the 32 units to the centre.
    const Dirt::WorldRect world = Dirt::ChunkWorldRect(grid, 1, 0);
    EXPECT_EQ(world, (Dirt::WorldRect{0.0f, 32.0f, -32.0f, 0.0f}));
}
}  // namespace
