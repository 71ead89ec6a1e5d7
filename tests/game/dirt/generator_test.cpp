/*
 * Tests how detail levels, water levels, chunk meshes and visible sets are worked out, on small
 * flat grounds with a few samples changed by hand. A fixture holds the grid, heights, water and
 * chunk tree together: a test writes heights or water records into it, then builds levels from
 * them, which land in the height field and the tree. The mesh tests go on from there: chunk meshes
 * are built on a device, a visible set is computed into a pass view, and dirty meshes are rebuilt
 * through that same view. Writing a height refreshes nothing by itself, so the building calls must
 * come after the writes they are to see.
 */
#include "game/dirt/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/occlusionquery.h"
#include "game/dirt/chunkmanager.h"
#include "game/dirt/chunkmesh.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terraingrid.h"
#include "support/renderdevice.h"

namespace
{
using Dirt::Generator::ChunkWaterLevel;

// A flat terrain of chunksX x chunksZ chunks of 33 samples, every chunk with a record.
struct GroundFixture
{
    GroundFixture(uint32_t chunksX, uint32_t chunksZ)
    {
        // Neighbouring chunks share their edge samples, hence the + 1: two chunks of 32 cells give
        // 65 samples, and sample 32 belongs to both. The grid comes first because the sizes of the
        // heights and the chunk tree are taken from it.
        grid.Build(chunksX * 32 + 1, chunksZ * 32 + 1, chunksX, chunksZ);
        data = Dirt::HeightFieldData::Flat(grid.width, grid.height, 1.0f);
        // The field is made on the address of `data`, and the tests count on heights written later
        // through Height() showing up in it.
        field = std::make_unique<Dirt::HeightFieldFlatImp>(&data);
        water = std::make_unique<Dirt::WaterHeights>(&grid);
        chunks = Dirt::BuildChunkManager(grid);
        for (uint32_t r = 0; r < chunksZ; ++r)
        {
            for (uint32_t c = 0; c < chunksX; ++c)
            {
                // Each position gets a record here; a test that wants a chunk without one sets
                // that position to null afterwards, before the meshes are built.
                chunks->GetChunks().Set(static_cast<int32_t>(c), static_cast<int32_t>(r),
                                        std::make_unique<Dirt::TChunk>(static_cast<int32_t>(c),
                                                                       static_cast<int32_t>(r)));
            }
        }
    }

    // Gives a writable reference with no range check. On a field 65 samples wide, (40, 20) is
    // element 40 + 20 * 65 = 1340. Levels, bounds and meshes built earlier stay as they were.
    float& Height(int32_t column, int32_t row)
    {
        return data.heights[static_cast<size_t>(column) + static_cast<size_t>(row) * grid.width];
    }

    // The chunk height bounds of the current heights and water.
    Dirt::ChunkHeightBoundsArray Bounds() const
    {
        Dirt::ChunkHeightBoundsArray bounds;
        bounds.Resize(grid.chunksX, grid.chunksZ);
        for (uint32_t r = 0; r < grid.chunksZ; ++r)
        {
            for (uint32_t c = 0; c < grid.chunksX; ++c)
            {
                const Dirt::SampleRect& rect = grid.GetChunkRect(c, r);
                Dirt::ChunkHeightBounds& b = bounds.At(c, r);
                // The range starts inside out, so the first sample read replaces both ends,
                // whatever its sign.
                b.groundMin = 1e30f;
                b.groundMax = -1e30f;
                // Both ends of the rectangle are included, so a height on a shared edge counts in
                // the bounds of each chunk that touches it.
                for (int32_t z = rect.z0; z <= rect.z1; ++z)
                {
                    for (int32_t x = rect.x0; x <= rect.x1; ++x)
                    {
                        b.groundMin = std::min(b.groundMin, data.GetHeightAt(x, z));
                        b.groundMax = std::max(b.groundMax, data.GetHeightAt(x, z));
                    }
                }
            }
        }
        return bounds;
    }

    // The bounds are worked out anew on each call, so heights written just before are in them. The
    // water goes in separately, as its own argument.
    void BuildLevels() { Dirt::Generator::BuildLevels(Bounds(), water.get(), *chunks, *field); }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // field and the water go before the `data` and `grid` whose addresses they were given.
    Dirt::TerrainGrid grid;
    Dirt::HeightFieldData data;
    std::unique_ptr<Dirt::HeightFieldFlatImp> field;
    std::unique_ptr<Dirt::WaterHeights> water;
    std::unique_ptr<Dirt::RenderChunkManager> chunks;
};

// A camera at `position` looking along +z, 60 degrees wide.
Math::Camera CameraAt(const Math::Vector3f& position)
{
    Math::Camera camera;
    Math::Matrix4f transform;
    // Only the position row is set; the direction comes from the matrix as constructed.
    transform.SetRow3(3, position);
    camera.SetTransform(transform);
    camera.Update();
    return camera;
}

TEST(GeneratorLevels, MidpointRule)
{
    struct Case
    {
        float error;
        int32_t level;
        bool raised;
    };
    // The field of three samples in a row: the middle one's error against its ends.
    const Case cases[] = {{0.0f, -1, false}, {0.005f, -1, false}, {0.02f, 1, true},
                          {0.3f, 5, true},   {1.0f, 7, true},     {-1.0f, 7, true}};
    for (const Case& c : cases)
    {
        GroundFixture ground(1, 1);
        // The other samples are 0, so the height written is itself the midpoint's error. The sign
        // does not count: -1.0 must give the same level as 1.0.
        ground.Height(16, 16) = c.error;
        ground.BuildLevels();
        EXPECT_EQ(ground.field->GetLevel(16, 16) >= c.level, true) << c.error;
        if (!c.raised)
        {
            // A bound from below says nothing when the expected level is -1, the value of a sample
            // that was not raised, so these cases are pinned exactly.
            EXPECT_EQ(ground.field->GetLevel(16, 16), -1) << c.error;
        }
    }
}

TEST(GeneratorLevels, AFlatFieldGetsLevelsOnlyAtTreeCorners)
{
    GroundFixture ground(2, 2);
    ground.BuildLevels();
    for (int32_t z = 0; z < 65; ++z)
    {
        for (int32_t x = 0; x < 65; ++x)
        {
            // Nine samples qualify, 0, 32 and 64 each way: the corners of the four chunks, with
            // the root's centre (32, 32) among them.
            const bool corner = x % 32 == 0 && z % 32 == 0;
            EXPECT_EQ(ground.field->GetLevel(x, z) >= 0, corner) << x << "," << z;
        }
    }
    // The field's corners at least the tree's depth + 5.
    EXPECT_GE(ground.field->GetLevel(64, 64), 6);
    EXPECT_GE(ground.field->GetLevel(0, 0), 6);
}

TEST(GeneratorLevels, ASpikeRaisesItsSampleAndTheSquaresAboveIt)
{
    GroundFixture ground(2, 2);
    ground.Height(40, 20) = 1.0f;
    ground.BuildLevels();
    EXPECT_EQ(ground.field->GetLevel(40, 20), 7);
    // The centres of the squares that hold it, up to the chunk's and the root's.
    for (const auto& [x, z] : {std::pair{36, 20}, {40, 24}, {48, 16}, {32, 32}})
    {
        // The squares double in size: (36, 20) is the centre of columns 32 .. 40 and rows 16 ..
        // 24, with the spike on its edge; then come squares of 16, 32 and 64 cells. Each centre
        // must reach at least the spike's own level 7.
        EXPECT_GE(ground.field->GetLevel(x, z), 7) << x << "," << z;
    }
    // Far away on flat ground nothing is raised.
    EXPECT_EQ(ground.field->GetLevel(10, 50), -1);
    // The leaves' height ranges come from the chunk bounds, propagated up the tree.
    const Dirt::ChunkQuadTree::Node& root = *ground.chunks->GetTree().GetRoot();
    EXPECT_FLOAT_EQ(root.groundBox.maximum.y, 1.0f);
    // Leaf (0, 1) covers rows 32 .. 64, and the spike in row 20 lies in chunk (1, 0), so only that
    // leaf and the root above it rise to 1.
    EXPECT_FLOAT_EQ(ground.chunks->GetTree().GetLeaf(0, 1)->groundBox.maximum.y, 0.0f);
}

TEST(GeneratorLevels, WaterOverAMidpointRaisesItsLevelUnlessTheWaterIsDeep)
{
    struct Case
    {
        float water;  // over the chunk's centre; none when 0
        int32_t level;
    };
    // The centre is the midpoint of the corners (0, 32) and (32, 0), both at 0.02: the plain
    // error 0.02 gives level 1; shallow water adds the ends' height over the water.
    for (const Case c : {Case{0.0f, 1}, Case{0.01f, 5}, Case{6.0f, 1}})
    {
        GroundFixture ground(1, 1);
        // The centre stays at 0 while the ends average (0.02 + 0.02) / 2 = 0.02. The other
        // diagonal is flat and adds no error.
        ground.Height(0, 32) = 0.02f;
        ground.Height(32, 0) = 0.02f;
        if (c.water > 0.0f)
        {
            auto record =
                std::make_unique<Dirt::HeightFieldData>(Dirt::HeightFieldData::Flat(33, 33, 1.0f));
            // The record has its own 33 x 33 samples, counted from the chunk's corner; 16 + 16 *
            // 33 is its centre. The rest stay at 0.
            record->heights[16 + 16 * 33] = c.water;
            ground.water->SetWaterChunk(0, 0, std::move(record));
        }
        ground.BuildLevels();
        EXPECT_EQ(ground.field->GetLevel(16, 16), c.level) << c.water;
    }
}

TEST(GeneratorLevels, RebuildInRectRaisesLevelsAndGivesTheRange)
{
    GroundFixture ground(1, 1);
    ground.Height(8, 8) = -2.0f;
    float low = 0.0f;
    float high = 0.0f;
    // The rectangle is 16 cells wide, and 16 is 2 to the 4th, so its corners are expected at 4 + 5
    // = 9. The range covers the rectangle's own samples: the pit at -2 and the flat ground at 0.
    Dirt::Generator::RebuildLevelsInRect(*ground.field, {0, 16, 0, 16}, *ground.chunks, {}, low,
                                         high);
    EXPECT_GE(ground.field->GetLevel(8, 8), 7);
    EXPECT_FLOAT_EQ(low, -2.0f);
    EXPECT_FLOAT_EQ(high, 0.0f);
    EXPECT_GE(ground.field->GetLevel(16, 16), 9);   // the corners at levels + 5
    EXPECT_EQ(ground.field->GetLevel(24, 24), -1);  // outside the rectangle
}

TEST(GeneratorWater, WaterLevelIsTheMostFrequentWetHeight)
{
    struct Case
    {
        std::vector<std::pair<float, int32_t>> runs;  // (height, samples)
        float level;
    };
    // Heights of 0 and below are dry and do not vote: 500 samples at 0 lose to 200 at 2. With
    // nothing wet the level is 0.
    const Case cases[] = {
        {{{2.0f, 200}, {3.0f, 100}}, 2.0f},
        {{{3.0f, 100}, {2.0f, 200}, {0.0f, 500}}, 2.0f},
        {{{3.0f, 50}, {1.5f, 50}}, 1.5f},  // a tie: the lower
        {{{0.0f, 100}, {-4.0f, 100}}, 0.0f},
    };
    for (const Case& c : cases)
    {
        Dirt::HeightFieldData record;
        for (const auto& [height, count] : c.runs)
        {
            record.heights.insert(record.heights.end(), static_cast<size_t>(count), height);
        }
        // The samples form a single row, since the level depends on how often a height occurs and
        // not on where.
        record.width = static_cast<uint32_t>(record.heights.size());
        record.height = 1;
        EXPECT_FLOAT_EQ(ChunkWaterLevel(record), c.level);
    }
}

class GeneratorMeshes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        device = pm::Device::Instance();
    }
    // GoogleTest calls this after the test's body has returned, so a ground local to the body,
    // with its meshes, is gone before the device stops.
    void TearDown() override { testsupport::StopTestDevice(); }

    pm::Device* device = nullptr;
};

TEST_F(GeneratorMeshes, ChunkMeshesAndWaterMeshesFollowTheRecords)
{
    GroundFixture ground(2, 2);
    ground.chunks->GetChunks().Set(1, 1, nullptr);  // a chunk without a record
    ground.water->SetWaterChunk(
        0, 0, std::make_unique<Dirt::HeightFieldData>(Dirt::HeightFieldData::Flat(33, 33, 1.0f)));
    // Chunk (1, 0): wet up to its local column 16 at 2.0, dry beyond.
    auto half = std::make_unique<Dirt::HeightFieldData>(
        Dirt::HeightFieldData::Flat(33, 33, 1.0f, -1000.0f));
    for (uint32_t z = 0; z < 33; ++z)
    {
        // Columns 0 .. 16 are 17 wet samples, which span 16 cells; the water mesh must end at the
        // last wet column.
        for (uint32_t x = 0; x <= 16; ++x)
        {
            half->heights[x + z * 33] = 2.0f;
        }
    }
    ground.water->SetWaterChunk(1, 0, std::move(half));
    ground.BuildLevels();
    Dirt::Generator::BuildChunkMeshes(*device, *ground.chunks, *ground.field, ground.water.get());

    const Dirt::TChunk* dry = ground.chunks->GetChunks().Get(0, 0);
    ASSERT_NE(dry->mesh, nullptr);
    // The ground mesh keeps a vertex for each sample of the chunk, even on flat ground where few
    // samples have a level.
    EXPECT_EQ(dry->mesh->vertexCount, 33 * 33);
    EXPECT_EQ(dry->waterMesh, nullptr);  // all heights 0: nothing wet
    EXPECT_FALSE(ground.chunks->GetTree().GetLeaf(0, 0)->hasWater);

    const Dirt::TChunk* wet = ground.chunks->GetChunks().Get(1, 0);
    ASSERT_NE(wet->waterMesh, nullptr);
    // Samples 32 .. 48 of the field lie at x 0 .. 16.
    EXPECT_FLOAT_EQ(wet->waterMesh->bounds.minimum.x, 0.0f);
    EXPECT_FLOAT_EQ(wet->waterMesh->bounds.maximum.x, 16.0f);
    EXPECT_FLOAT_EQ(wet->waterMesh->bounds.maximum.y, 2.0f);
    const Dirt::ChunkQuadTree::Node& leaf = *ground.chunks->GetTree().GetLeaf(1, 0);
    EXPECT_TRUE(leaf.hasWater);
    // Water in one leaf must show in the root too, both the flag and the height of its box.
    EXPECT_TRUE(ground.chunks->GetTree().GetRoot()->hasWater);
    EXPECT_FLOAT_EQ(ground.chunks->GetTree().GetRoot()->waterBox.maximum.y, 2.0f);

    const Math::Camera camera = CameraAt({0.0f, 20.0f, -120.0f});
    Dirt::TerrainPassView& view = ground.chunks->GetPassView(1);
    Dirt::Generator::ComputeVisibleSet(camera, camera.GetFrustum(), view, *ground.chunks);
    // Four positions less the one without a record.
    ASSERT_EQ(view.entries.size(), 3u);
    for (const Dirt::TerrainPassView::Entry& entry : view.entries)
    {
        EXPECT_EQ(entry.waterVisible, entry.node == &leaf)
            << entry.node->c0 << "," << entry.node->r0;
    }

    const Math::AABBf bounds = ground.chunks->ComputeBounds();
    EXPECT_FLOAT_EQ(bounds.minimum.x, -32.0f);
    EXPECT_FLOAT_EQ(bounds.maximum.x, 32.0f);
    EXPECT_FLOAT_EQ(bounds.maximum.z, 32.0f);  // chunk (0, 1) reaches the far edge
}

TEST_F(GeneratorMeshes, VisibleSetsAreSortedAndRemembered)
{
    GroundFixture ground(2, 2);
    ground.chunks->GetChunks().Set(1, 1, nullptr);
    Dirt::Generator::BuildChunkMeshes(*device, *ground.chunks, *ground.field, nullptr);
    Dirt::TerrainPassView& view = ground.chunks->GetPassView(0);
    const Math::Camera camera = CameraAt({0.0f, 20.0f, -120.0f});
    // A view that has not been computed yet must not pass for unchanged, or its empty set would be
    // taken as the answer.
    EXPECT_FALSE(Dirt::Generator::CameraUnchanged(view, camera));
    Dirt::Generator::ComputeVisibleSet(camera, camera.GetFrustum(), view, *ground.chunks);
    ASSERT_EQ(view.entries.size(), 3u);  // the chunk without a record is left out
    for (size_t i = 0; i < view.entries.size(); ++i)
    {
        EXPECT_TRUE(view.entries[i].node->IsSingleChunk());
        EXPECT_EQ(view.entries[i].depth, 1);
        if (i > 0)
        {
            // Equal distances are allowed: the camera stands at x 0, so the two chunks of a row
            // lie equally far to its left and right.
            EXPECT_LE(view.entries[i - 1].distance, view.entries[i].distance);
        }
    }
    EXPECT_EQ(view.entries.back().node->r0, 1);  // the far row last
    EXPECT_TRUE(Dirt::Generator::CameraUnchanged(view, camera));
    EXPECT_FALSE(Dirt::Generator::CameraUnchanged(view, CameraAt({0.0f, 20.0f, -119.0f})));

    // The ground ends at z 32 and this camera looks away from it, so the three entries of the
    // earlier call must be cleared.
    const Math::Camera beyond = CameraAt({0.0f, 20.0f, 200.0f});
    Dirt::Generator::ComputeVisibleSet(beyond, beyond.GetFrustum(), view, *ground.chunks);
    EXPECT_TRUE(view.entries.empty());
}

TEST_F(GeneratorMeshes, DirtyMeshUpdateRebuildsOnlyTheCratersChunks)
{
    struct Case
    {
        int32_t column, row;  // the crater's sample
        int32_t rebuilt;
    };
    // Inside a chunk; on a chunk edge (two chunks); on a chunk corner (four).
    for (const Case c : {Case{40, 72, 1}, Case{64, 72, 2}, Case{64, 64, 4}})
    {
        GroundFixture ground(4, 4);
        Dirt::Generator::BuildChunkMeshes(*device, *ground.chunks, *ground.field, nullptr);
        Dirt::TerrainPassView& view = ground.chunks->GetPassView(0);
        const Math::Camera camera = CameraAt({0.0f, 40.0f, -300.0f});
        Dirt::Generator::ComputeVisibleSet(camera, camera.GetFrustum(), view, *ground.chunks);
        ASSERT_EQ(view.entries.size(), 16u);
        // Newly built meshes are not dirty, so nothing is rebuilt before the crater.
        EXPECT_EQ(Dirt::Generator::UpdateDirtyMeshes(*device, view, *ground.chunks, *ground.field,
                                                     nullptr),
                  0);

        ground.Height(c.column, c.row) = -3.0f;
        std::vector<std::pair<int32_t, int32_t>> touched;
        // A sample on a shared edge belongs to more than one chunk. Column 64 ends chunk column 1
        // and begins column 2, so (64, 72) gives chunks (1, 2) and (2, 2), and (64, 64) gives
        // four.
        const Dirt::ChunkList list = Dirt::ChunksOfSample(ground.grid, c.column, c.row);
        for (int32_t i = 0; i < list.count; ++i)
        {
            touched.emplace_back(list.chunks[i].column, list.chunks[i].row);
        }
        // The height was written straight into the array, so the tree has to be told which chunks
        // changed. Leaving out a neighbour would keep its old edge and open a gap along the seam.
        ground.chunks->GetTree().MarkNodesDirty(touched);
        EXPECT_EQ(Dirt::Generator::UpdateDirtyMeshes(*device, view, *ground.chunks, *ground.field,
                                                     nullptr),
                  c.rebuilt)
            << c.column << "," << c.row;
        for (const auto& [column, row] : touched)
        {
            EXPECT_FLOAT_EQ(ground.chunks->GetChunks().Get(column, row)->mesh->bounds.minimum.y,
                            -3.0f);
        }
        EXPECT_FLOAT_EQ(ground.chunks->GetChunks().Get(3, 0)->mesh->bounds.minimum.y, 0.0f);
        // Rebuilding clears the marks, so a second update finds nothing to do.
        EXPECT_EQ(Dirt::Generator::UpdateDirtyMeshes(*device, view, *ground.chunks, *ground.field,
                                                     nullptr),
                  0);
    }
}
}  // namespace
