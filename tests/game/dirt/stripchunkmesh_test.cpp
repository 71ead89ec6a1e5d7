/*
 * Drives the mesh grid with hand-made pieces and checks how each chunk batches them for drawing.
 * Pieces go in as entries of a chunk's mesh, which marks itself out of date when its entries
 * change; a rebuild then groups the entries into meshes with vertex and index sets. The tests
 * cover an empty chunk, a piece too large for 16-bit indices, ordering by layer, splitting by
 * look, and lifting onto the ground. Pieces and entries point at each other, so each piece here is
 * a local that outlives its use by the mesh.
 */
#include "game/dirt/stripchunkmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "game/dirt/strippiece.h"
#include "heightfixtures.h"
#include "support/renderdevice.h"

namespace
{
using Dirt::StripChunkMesh;
using Dirt::StripChunkMeshGrid;
using Dirt::StripPiece;
using Dirt::StripTextures;

// A piece of `vertices` vertices around (x, z), fanned from the first.
StripPiece Fan(uint32_t vertices, float x, float z)
{
    StripPiece piece;
    piece.vertices.resize(vertices);
    for (uint32_t i = 0; i < vertices; ++i)
    {
        Dirt::StripPieceVertex& v = piece.vertices[i];
        // Rows of 100 keep even a huge piece compact: 70000 vertices span only 0.099 in x and
        // 0.699 in z. Vertex 0 lies exactly at (x, z), which the lifting test relies on.
        const uint32_t column = i % 100;
        const uint32_t row = i / 100;
        v.x = x + 0.001f * static_cast<float>(column);
        v.z = z + 0.001f * static_cast<float>(row);
        v.u = 0.5f;
        v.v = 0.25f;
        v.colour = 0x80FFFFFF;
    }
    // Testing i + 1 instead of subtracting from the unsigned count avoids wrapping at zero
    // vertices. Four vertices give (0, 1, 2) and (0, 2, 3).
    for (uint32_t i = 1; i + 1 < vertices; ++i)
    {
        piece.indices.insert(piece.indices.end(), {0, i, i + 1});
    }
    return piece;
}

class StripChunkMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // A fatal failure here skips the test body, but TearDown still runs, with grid still null.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        grid = std::make_unique<StripChunkMeshGrid>(pm::Device::Instance());
        grid->SetChunkGrid(2, 2);
    }
    void TearDown() override
    {
        // The grid was built on the device, so it must go before the device is stopped.
        grid.reset();
        testsupport::StopTestDevice();
    }

    std::unique_ptr<StripChunkMeshGrid> grid;
};

TEST_F(StripChunkMeshTest, AnEmptyChunkReportsNoMeshes)
{
    StripChunkMesh& mesh = *grid->GetChunkMesh(1, 1);
    EXPECT_TRUE(mesh.outOfDate);
    grid->RebuildOutOfDate();
    std::string stats;
    EXPECT_TRUE(StripChunkMeshGrid::AppendStripChunkStats(mesh, stats));
    EXPECT_EQ(stats, "Strip - Num Meshes: 0, Num Vertices 0\n");
    // With two chunks each way the valid columns are 0 and 1, so column 2 yields null.
    EXPECT_EQ(grid->GetChunkMesh(2, 0), nullptr);
}

TEST_F(StripChunkMeshTest, AHugePieceIsAMeshOfItsOwn)
{
    StripChunkMesh& mesh = *grid->GetChunkMesh(0, 0);
    StripPiece huge = Fan(70000, 0.0f, 0.0f);
    StripPiece small = Fan(4, 1.0f, 1.0f);
    StripPiece next = Fan(3, 1.0f, 1.0f);
    grid->AddStripEntry(mesh, huge, 0, StripTextures{}, 1.0f, 1.0f);
    grid->AddStripEntry(mesh, small, 0, StripTextures{}, 1.0f, 1.0f);
    grid->AddStripEntry(mesh, next, 0, StripTextures{}, 1.0f, 1.0f);
    // Adding an entry also stores its address in the piece; the mesh keeps the ownership.
    EXPECT_EQ(huge.meshEntry, mesh.entries[0].get());
    grid->Rebuild(mesh);
    ASSERT_EQ(mesh.meshes.size(), 2u);
    EXPECT_EQ(mesh.meshes[0]->entries.size(), 1u);
    EXPECT_EQ(mesh.meshes[0]->vertexSet, nullptr);  // beyond 16-bit indices: not drawn
    ASSERT_EQ(mesh.meshes[1]->entries.size(), 2u);
    ASSERT_NE(mesh.meshes[1]->indexSet, nullptr);
    // The second piece's indices start after the first's vertices.
    const std::span<const uint16_t> indices = mesh.meshes[1]->indexSet->GetIndices();
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mesh.meshes[1]->description, "entries(2) verts(7), indices(9)");
    std::string stats;
    EXPECT_FALSE(StripChunkMeshGrid::AppendStripChunkStats(mesh, stats));
    // The count includes the undrawn mesh: 70000 + 4 + 3.
    EXPECT_EQ(stats, "Strip - Num Meshes: 2, Num Vertices 70007\n");

    grid->RemoveStripEntry(mesh, huge.meshEntry);
    EXPECT_EQ(huge.meshEntry, nullptr);
    EXPECT_TRUE(mesh.outOfDate);
    EXPECT_EQ(mesh.entries.size(), 2u);
}

TEST_F(StripChunkMeshTest, LayersSortAtTheNextRebuildAndLooksSplitMeshes)
{
    StripChunkMesh& mesh = *grid->GetChunkMesh(0, 1);
    StripPiece low = Fan(3, 0.0f, 0.0f);
    StripPiece high = Fan(3, 0.0f, 0.0f);
    // The higher layer is added first, so insertion order alone would fail the check below.
    grid->AddStripEntry(mesh, high, 2, StripTextures{}, 1.0f, 1.0f);
    grid->AddStripEntry(mesh, low, 1, StripTextures{}, -1.0f, 1.0f);  // mirrored: another look
    grid->Rebuild(mesh);
    ASSERT_EQ(mesh.meshes.size(), 2u);
    EXPECT_EQ(mesh.meshes[0]->entries[0]->piece, &low);

    // Moving from layer 1 to 3 puts this entry behind the one on layer 2, but only once the mesh
    // is rebuilt.
    grid->SetEntryLayer(mesh, *low.meshEntry, 3);
    EXPECT_TRUE(mesh.outOfDate);
    EXPECT_EQ(low.vertices.size(), 3u);  // the pieces are not cut again
    grid->RebuildOutOfDate();
    ASSERT_EQ(mesh.meshes.size(), 2u);
    EXPECT_EQ(mesh.meshes[0]->entries[0]->piece, &high);
    EXPECT_EQ(mesh.meshes[1]->signU, -1.0f);
}

TEST_F(StripChunkMeshTest, VerticesAreLiftedOntoTheGroundAndTakeTheirPackPlace)
{
    const heighttest::HeightWorld world(
        9, 9, 2, 2, [](int32_t column, int32_t) { return static_cast<float>(column); });
    StripChunkMesh& mesh = *grid->GetChunkMesh(0, 0);
    StripPiece piece = Fan(3, -2.25f, -2.5f);
    StripTextures look;
    look.uvRect = {0.5f, 0.25f, 0.5f, 0.25f};
    grid->AddStripEntry(mesh, piece, 0, look, 1.0f, 1.0f);
    // This one call both lifts the piece and builds its meshes, so no separate rebuild is needed.
    grid->PrepareStripChunk(mesh, world.grid, world.Collision());
    ASSERT_EQ(mesh.meshes.size(), 1u);
    const pm::VertexBuffer& set = *mesh.meshes[0]->vertexSet;
    EXPECT_EQ(set.GetStride(), 36);
    float position[3];
    float texCoord[2];
    const std::vector<uint8_t>& bytes = set.GetBytes();
    // The buffer is raw bytes, so the floats of vertex 0 are copied out rather than read through a
    // cast pointer.
    std::memcpy(position, bytes.data() + set.GetElementOffset(pm::kElementPosition, 0),
                sizeof(position));
    std::memcpy(texCoord, bytes.data() + set.GetElementOffset(pm::kElementTexCoord0, 0),
                sizeof(texCoord));
    // x = -2.25 lies a quarter into the cell of column 2 (x = -2): height 1.75 on a slope of 1.
    EXPECT_FLOAT_EQ(position[1], 1.75f + Dirt::kStripLift);
    // Height rises by 1 per unit of x, so the unit normal is (-1, 1, 0) / sqrt(2).
    EXPECT_FLOAT_EQ(piece.vertices[0].normal.y, 1.0f / std::sqrt(2.0f));
    // The piece's u of 0.5 lands at 0.75 in the pack, and its v of 0.25 at 0.3125.
    EXPECT_FLOAT_EQ(texCoord[0], 0.5f * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(texCoord[1], 0.25f * 0.25f + 0.25f);
}
}  // namespace
