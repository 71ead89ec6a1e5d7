/*
 * Exercises the batching of terrain splats into the meshes of one chunk. Each test adds entries to
 * the chunk's mesh, which marks it out of date, then rebuilds it and reads the resulting vertex
 * and index buffers back on the CPU. The fixture supplies a test device, two textures that stand
 * for different looks, and a 9 x 9 sample world whose sloped heights make the expected positions
 * easy to compute. Expected counts follow from sample rectangles whose bounds are inclusive.
 */
#include "game/dirt/splatchunkmesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "game/dirt/heightaccessor.h"
#include "heightfixtures.h"
#include "support/renderdevice.h"

namespace
{
using Dirt::SampleRect;
using Dirt::SplatChunkMesh;
using Dirt::SplatChunkMeshGrid;
using Dirt::SplatMeshPart;
using Dirt::SplatTextures;

// The two axes rise at different rates, so swapping column and row changes the height wherever
// they differ: (2, 1) gives 2 but (1, 2) gives 2.5. Multiples of a half are exact in a float,
// which lets the tests compare heights with EXPECT_EQ.
float Slope(int32_t column, int32_t row)
{
    return 0.5f * static_cast<float>(column) + static_cast<float>(row);
}

class SplatChunkMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        device = pm::Device::Instance();
        ASSERT_NE(device, nullptr);
        pm::Texture::Format format;
        format.width = 64;
        format.height = 32;
        for (auto& texture : textures)
        {
            texture = device->CreateTexture(format, "splat page", pm::Texture::kUsageDefault);
            ASSERT_NE(texture, nullptr);
        }
        grid = std::make_unique<SplatChunkMeshGrid>(device);
        grid->SetChunkGrid(1, 1);
    }
    void TearDown() override
    {
        // The grid was built on the device and handed raw pointers to the textures, so it goes
        // first, then the textures, and the device stops last.
        grid.reset();
        for (auto& texture : textures)
        {
            texture.reset();
        }
        testsupport::StopTestDevice();
    }

    // Two looks differ only in their first texture; the fixture keeps ownership of it.
    SplatTextures Look(size_t index) const { return {textures[index].get(), nullptr, nullptr}; }
    void Rebuild(SplatChunkMesh& mesh)
    {
        const Dirt::HeightAccessor_HCI heights(&world.Collision(), 1.0f);
        grid->Rebuild(mesh, world.grid, heights);
    }
    template <typename T>
    static T ReadVertex(const pm::VertexBuffer& set, uint32_t vertex, int32_t element)
    {
        // Copying the bytes out avoids reading a T through a pointer that may not be aligned for
        // it.
        T value{};
        const std::vector<uint8_t>& bytes = set.GetBytes();
        std::memcpy(&value,
                    bytes.data() + static_cast<size_t>(vertex) * set.GetStride() +
                        set.GetElementOffset(element, 0),
                    sizeof(T));
        return value;
    }

    pm::Device* device = nullptr;
    std::unique_ptr<pm::Texture> textures[2];
    heighttest::HeightWorld world{9, 9, 1, 1, Slope};
    std::unique_ptr<SplatChunkMeshGrid> grid;
    // Entries keep the address of their part, so the tests tell entries apart by comparing
    // pointers.
    SplatMeshPart parts[4];
};

TEST_F(SplatChunkMeshTest, BatchesByPriorityAndTextures)
{
    SplatChunkMesh& mesh = *grid->GetChunkMesh(0, 0);
    // Bounds are inclusive: columns 1 to 3 by rows 1 to 3 is 9 vertices, so three entries give the
    // 27 vertices expected below.
    const SampleRect rect{1, 3, 1, 3};
    // Added as 5, 1, 3 so that insertion order cannot pass for priority order.
    grid->AddSplatEntry(mesh, parts[0], 5, rect, Look(0));
    grid->AddSplatEntry(mesh, parts[1], 1, rect, Look(0));
    grid->AddSplatEntry(mesh, parts[2], 3, rect, Look(0));
    EXPECT_TRUE(mesh.outOfDate);
    Rebuild(mesh);
    EXPECT_FALSE(mesh.outOfDate);
    ASSERT_EQ(mesh.meshes.size(), 1u);
    const Dirt::SplatMesh& one = *mesh.meshes[0];
    ASSERT_EQ(one.entries.size(), 3u);
    EXPECT_EQ(one.entries[0]->part, &parts[1]);
    EXPECT_EQ(one.entries[1]->part, &parts[2]);
    EXPECT_EQ(one.entries[2]->part, &parts[0]);
    EXPECT_EQ(one.description, "entries(3) verts(27), indices(162)");
    ASSERT_NE(one.vertexSet, nullptr);
    for (uint32_t k = 0; k < 3; ++k)
    {
        for (uint32_t v = 0; v < 9; ++v)
        {
            // The first texture coordinate holds the entry's position within its mesh, the same
            // for all 9 of its vertices.
            EXPECT_EQ(ReadVertex<float>(*one.vertexSet, 9 * k + v, pm::kElementTexCoord0),
                      static_cast<float>(k));
        }
    }

    // Another look at priority 4 parts the run: (1, 3), (4), (5).
    grid->AddSplatEntry(mesh, parts[3], 4, rect, Look(1));
    Rebuild(mesh);
    ASSERT_EQ(mesh.meshes.size(), 3u);
    EXPECT_EQ(mesh.meshes[0]->entries.size(), 2u);
    EXPECT_EQ(mesh.meshes[1]->entries[0]->part, &parts[3]);
    EXPECT_EQ(mesh.meshes[2]->entries[0]->part, &parts[0]);
    // The numbering starts again at 0 in each mesh: this entry was number 2 while all three shared
    // one.
    EXPECT_EQ(ReadVertex<float>(*mesh.meshes[2]->vertexSet, 0, pm::kElementTexCoord0), 0.0f);
    std::string stats;
    EXPECT_FALSE(SplatChunkMeshGrid::AppendSplatChunkStats(mesh, stats));
    EXPECT_EQ(stats, "Splat - Num Meshes: 3, Num Vertices 36\n");

    // The chunk's own list is in priority order too, 1, 3, 4, 5, so index 1 is priority 3.
    grid->RemoveSplatEntry(mesh, mesh.entries[1].get());  // priority 3
    EXPECT_TRUE(mesh.outOfDate);
    EXPECT_EQ(mesh.entries.size(), 3u);
}

TEST_F(SplatChunkMeshTest, MeshesHoldAtMostTheShadersSplats)
{
    SplatChunkMesh& mesh = *grid->GetChunkMesh(0, 0);
    const uint32_t m = grid->GetShaderVariables().maxSplats;
    EXPECT_EQ(m, 30u);  // the array size "splatColour" is declared with
    // Sized once up front, because growing the vector would move parts whose addresses the entries
    // hold.
    std::vector<SplatMeshPart> many(m + 1);
    for (SplatMeshPart& part : many)
    {
        grid->AddSplatEntry(mesh, part, 0, SampleRect{0, 1, 0, 1}, Look(0));
    }
    Rebuild(mesh);
    // All 31 entries share priority and look, so only the limit can split them, into 30 and 1.
    ASSERT_EQ(mesh.meshes.size(), 2u);
    EXPECT_EQ(mesh.meshes[0]->entries.size(), m);
    EXPECT_EQ(mesh.meshes[1]->entries.size(), 1u);
}

TEST_F(SplatChunkMeshTest, CellsFollowTheGroundsDiagonalsAndUnusedSlotsAreDegenerate)
{
    SplatChunkMesh& mesh = *grid->GetChunkMesh(0, 0);
    grid->AddSplatEntry(mesh, parts[0], 0, SampleRect{2, 4, 2, 4}, Look(0));
    grid->AddSplatEntry(mesh, parts[1], 1, SampleRect{6, 6, 0, 8}, Look(0));  // one column
    Rebuild(mesh);
    ASSERT_EQ(mesh.meshes.size(), 1u);
    const std::span<const uint16_t> indices = mesh.meshes[0]->indexSet->GetIndices();
    // Six indices are reserved per vertex, not per cell. The 3 x 3 entry and the 1 x 9 entry both
    // have 9 vertices, so each takes 54.
    ASSERT_EQ(indices.size(), 6u * 9 + 6u * 9);
    // Cell (2, 2): column and row of one parity, split from its lower corner; cell (3, 2) on
    // the other diagonal.
    const std::vector<uint16_t> first(indices.begin(), indices.begin() + 12);
    // Vertices run along the columns first, three to a row: 0, 1, 3, 4 are the corners of the
    // first cell, cut along 0-4, and 1, 2, 4, 5 those of the next, cut along 2-4.
    EXPECT_EQ(first, (std::vector<uint16_t>{0, 3, 4, 0, 4, 1, 1, 4, 2, 2, 4, 5}));
    // Four cells use 4 x 6 = 24 indices; the remaining 30 repeat the entry's first vertex and so
    // draw nothing.
    for (size_t i = 24; i < 54; ++i)
    {
        EXPECT_EQ(indices[i], 0u) << i;
    }
    // A single column encloses no cell, so its whole share is filler.
    for (size_t i = 54; i < indices.size(); ++i)
    {
        EXPECT_EQ(indices[i], 9u) << i;  // the narrow entry's first vertex
    }
    // Positions are the samples', normals packed.
    const auto position =
        ReadVertex<Math::Vector3f>(*mesh.meshes[0]->vertexSet, 4, pm::kElementPosition);
    // Vertex 4 is the middle of the 3 x 3 block that starts at (2, 2), hence sample (3, 3) with
    // height 1.5 + 3 = 4.5.
    const Dirt::GroundPoint at = Dirt::SampleToWorld(world.grid, 3, 3);
    EXPECT_EQ(position.x, at.x);
    EXPECT_EQ(position.z, at.z);
    EXPECT_EQ(position.y, Slope(3, 3));
}

TEST_F(SplatChunkMeshTest, PrepareRebuildsOnceThenFollowsTheHeights)
{
    SplatChunkMesh& mesh = *grid->GetChunkMesh(0, 0);
    grid->AddSplatEntry(mesh, parts[0], 0, SampleRect{0, 2, 0, 2}, Look(0));
    grid->PrepareSplatChunk(mesh, world.grid, world.Collision());
    EXPECT_FALSE(mesh.outOfDate);
    ASSERT_EQ(mesh.meshes.size(), 1u);
    const pm::VertexBuffer* set = mesh.meshes[0]->vertexSet.get();
    // Vertex 8 is the last of the 3 x 3 block, sample (2, 2), at height 1 + 2 = 3.
    EXPECT_EQ(ReadVertex<Math::Vector3f>(*set, 8, pm::kElementPosition).y, Slope(2, 2));

    const heighttest::HeightWorld raised(9, 9, 1, 1, [](int32_t, int32_t) { return 7.0f; });
    // The mesh is no longer out of date here, so this call has only new heights to bring in.
    grid->PrepareSplatChunk(mesh, raised.grid, raised.Collision());
    EXPECT_EQ(mesh.meshes[0]->vertexSet.get(), set);  // written again, not made again
    EXPECT_EQ(ReadVertex<Math::Vector3f>(*set, 8, pm::kElementPosition).y, 7.0f);
    // Writing the heights again must leave the entry's number in the vertex intact.
    EXPECT_EQ(ReadVertex<float>(*set, 8, pm::kElementTexCoord0), 0.0f);
}
}  // namespace
