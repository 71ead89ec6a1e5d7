/*
 * Checks a terrain chunk mesh from grid to GPU objects, then the free helpers around it. A builder
 * is filled from a flat height field, turned into a mesh on a test device, and the vertex and
 * index bytes are read back and compared with values worked out by hand. The fixture starts the
 * device and gathers trace lines, so a refused mesh can be told from a made one by both its null
 * pointer and its message. The helper tests at the end need no device and use plain tables of
 * inputs and expected results.
 */
#include "game/dirt/chunkmesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/occlusionquery.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/prismel/vertexdir.h"
#include "game/dirt/gridmesh.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/terraingrid.h"
#include "game/dirt/terrainhelpers.h"
#include "support/renderdevice.h"

namespace
{
// Each test gets its own instance, so the device is started and stopped around every single test
// and no trace line carries over from one to the next.
class ChunkMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // The fatal ASSERT form ends SetUp here with the reason text, so the lines below do not
        // ask for a device that failed to start.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        device = pm::Device::Instance();
        ASSERT_NE(device, nullptr);
        // The handler captures this and appends to the traces of the fixture. It must therefore be
        // removed before the fixture is destroyed, which is why its id is kept.
        m_traceId = dbTrace::AddHandler([this](const char* line) { traces.emplace_back(line); });
    }
    void TearDown() override
    {
        dbTrace::RemoveHandler(m_traceId);
        testsupport::StopTestDevice();
    }

    // The position and the packed normal of a vertex of the mesh.
    void ReadVertex(const Dirt::TerrainChunkMesh& mesh, int32_t index, float position[3],
                    uint32_t& normal) const
    {
        const std::vector<uint8_t>& bytes = mesh.vertexSet->GetBytes();
        // Vertices are interleaved: a vertex begins at index x stride, and an element lies at its
        // own offset inside that. The bytes are copied out with memcpy because a byte array gives
        // no promise of float alignment.
        const size_t at = static_cast<size_t>(index) * mesh.vertexSet->GetStride();
        std::memcpy(position,
                    bytes.data() + at + mesh.vertexSet->GetElementOffset(pm::kElementPosition, 0),
                    3 * sizeof(float));
        std::memcpy(&normal,
                    bytes.data() + at + mesh.vertexSet->GetElementOffset(pm::kElementNormal, 0),
                    sizeof(normal));
    }

    // Matches a part of a line, so callers can look for a prefix without knowing the rest of the
    // message.
    bool Traced(const char* text) const
    {
        for (const std::string& line : traces)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    pm::Device* device = nullptr;
    std::vector<std::string> traces;

private:
    int m_traceId = 0;
};

// 513 samples make 512 cells, 1024 units wide at spacing 2, and the terrain is centred on the
// origin. A column therefore lies at x = column x 2 - 512: column 0 at -512, column 1 at -510,
// column 32 at -448.
TEST_F(ChunkMeshTest, GridOfASpacingTwoTerrainStartsAtMinus512)
{
    Dirt::HeightFieldData data = Dirt::HeightFieldData::Flat(513, 513, 1.0f, 3.0f);
    Dirt::HeightFieldFlatImp field(&data);
    Dirt::BuilderMesh builder;
    // The rectangle includes both its ends, so 0 to 32 gives 33 vertices a side, 1089 in all, and
    // 32 x 32 cells of two triangles, 6144 indices.
    builder.BuildGrid(field, {0, 32, 0, 32}, 1, 1);
    auto mesh = Dirt::CreateChunkMesh(*device, builder, 513, 513, 2.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 33 * 33);
    EXPECT_EQ(mesh->indexCount, 32 * 32 * 6);
    ASSERT_EQ(mesh->vertexSet->GetCount(), 33 * 33);
    ASSERT_EQ(mesh->indexSet->GetCount(), 32 * 32 * 6);
    float first[3];
    float second[3];
    float last[3];
    uint32_t normal = 0;
    ReadVertex(*mesh, 0, first, normal);
    ReadVertex(*mesh, 1, second, normal);
    // Index 1 is the next column and index 1088 the corner at column 32, row 32, so the vertices
    // run along x first. Each call overwrites the normal, and the check below sees that of this
    // last vertex.
    ReadVertex(*mesh, 33 * 33 - 1, last, normal);
    EXPECT_FLOAT_EQ(first[0], -512.0f);
    EXPECT_FLOAT_EQ(first[1], 3.0f);
    EXPECT_FLOAT_EQ(first[2], -512.0f);
    EXPECT_FLOAT_EQ(second[0], -510.0f);
    EXPECT_FLOAT_EQ(last[0], -448.0f);
    EXPECT_FLOAT_EQ(last[2], -448.0f);
    EXPECT_EQ(normal, pm::Util_CompressVertexDir({0.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(mesh->bounds.minimum.x, -512.0f);
    EXPECT_FLOAT_EQ(mesh->bounds.maximum.z, -448.0f);
    EXPECT_FLOAT_EQ(mesh->bounds.maximum.y, 3.0f);
    // The mesh stores 16-bit indices; comparing them one by one with the builder's shows that
    // narrowing them lost nothing.
    const std::span<const uint16_t> indices = mesh->indexSet->GetIndices();
    for (size_t i = 0; i < indices.size(); ++i)
    {
        ASSERT_EQ(indices[i], builder.GetIndices()[i]);
    }
    // Meshes are made whether the device has the terrain's shaders or not.
    for (const auto& buffer : mesh->variableBuffers)
    {
        EXPECT_NE(buffer, nullptr);
    }
    EXPECT_TRUE(mesh->occlusion.visible);

    // One triangle-list range over the whole mesh, a draw job of it per terrain shader.
    EXPECT_EQ(mesh->drawRange.vertexCount, 33 * 33);
    EXPECT_EQ(mesh->drawRange.indexCount, 32 * 32 * 6);
    EXPECT_EQ(mesh->drawRange.primitiveCount, 32 * 32 * 2);
    EXPECT_EQ(mesh->drawRange.vertexStride, mesh->vertexSet->GetStride());
    EXPECT_EQ(mesh->drawRange.primitiveCode, pm::kPrimitiveTriangleList);
    // The jobs share the vertex and index sets and the light buffer, but each has the variable
    // buffer with its own shader's index. The order of the jobs must stay that of the shader
    // names.
    for (size_t i = 0; i < mesh->drawJobs.size(); ++i)
    {
        const pm::DrawItem& job = mesh->drawJobs[i];
        EXPECT_EQ(job.shader, device->GetShader(Dirt::kTerrainShaderNames[i])) << i;
        EXPECT_EQ(job.vertices, mesh->vertexSet.get()) << i;
        EXPECT_EQ(job.indices, mesh->indexSet.get()) << i;
        EXPECT_EQ(job.first, 0) << i;
        EXPECT_EQ(job.count, 32 * 32 * 6) << i;
        EXPECT_EQ(job.materialBlock, mesh->variableBuffers[i].get()) << i;
        EXPECT_EQ(job.lightingBlock, mesh->lightBuffer.get()) << i;
    }

    // Destroying empties the members while the mesh object itself stays owned by the pointer, so
    // its fields can still be read below. The pointers held by the draw jobs must be cleared too,
    // or they would dangle.
    Dirt::DestroyChunkMesh(*mesh);
    EXPECT_EQ(mesh->vertexSet, nullptr);
    EXPECT_EQ(mesh->indexSet, nullptr);
    EXPECT_EQ(mesh->occlusion.query, nullptr);
    EXPECT_EQ(mesh->lightBuffer, nullptr);
    EXPECT_EQ(mesh->variableBuffers[0], nullptr);
    EXPECT_EQ(mesh->drawJobs[0].vertices, nullptr);
    EXPECT_EQ(mesh->drawRange.indexCount, 0);
}

// A component from -1 to 1 maps to 0 to 255 as (c + 1) x 127.5, rounded: 0 gives 127.5 and so 128,
// 0.6 gives 204, 0.8 gives 229.5 and so 230. The fourth byte is 255 in each case.
TEST_F(ChunkMeshTest, PackedNormalsHoldEachComponentInItsByte)
{
    struct Case
    {
        Math::Vector3f direction;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, {128, 255, 128, 255}},
        {{-1.0f, 0.0f, 1.0f}, {0, 128, 255, 255}},
        {{0.6f, 0.8f, 0.0f}, {204, 230, 128, 255}},
        {{-3.0f, 2.0f, 0.0f}, {0, 255, 128, 255}},  // clamped
    };
    for (const Case& c : cases)
    {
        const uint32_t packed = pm::Util_CompressVertexDir(c.direction);
        uint8_t bytes[4];
        // Copying the word into bytes compares them in memory order, which is how a vertex buffer
        // holds them.
        std::memcpy(bytes, &packed, 4);
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(bytes[i], c.bytes[i]) << c.direction.x << " byte " << i;
        }
    }
}

// A builder of `pushed` vertices and one triangle of three more: its last index is pushed + 2.
Dirt::BuilderMesh WideBuilder(uint32_t pushed)
{
    Dirt::BuilderMesh builder;
    for (uint32_t i = 0; i < pushed; ++i)
    {
        builder.PushVertex(Dirt::BuilderMesh::Vertex{});
    }
    Dirt::BuilderMesh::Vertex a;
    Dirt::BuilderMesh::Vertex b;
    Dirt::BuilderMesh::Vertex c;
    // The corners differ only in their column. The callers count on all three being added as new
    // vertices, so that 65533 pushed ones become 65536.
    a.column = 1;
    b.column = 2;
    c.column = 3;
    builder.AddTriangle(a, b, c);
    return builder;
}

TEST_F(ChunkMeshTest, MeshesBeyond16BitIndicesAreRefusedWithATrace)
{
    struct Case
    {
        uint32_t pushed;
        bool made;
    };
    // 65536 vertices (last index 65535) fit; 65537 do not.
    for (const Case c : {Case{65533, true}, Case{65534, false}})
    {
        const Dirt::BuilderMesh builder = WideBuilder(c.pushed);
        ASSERT_EQ(builder.GetVertices().size(), c.pushed + 3);
        // Without this a message from an earlier case would still be found and blur which case was
        // refused.
        traces.clear();
        auto mesh = Dirt::CreateChunkMesh(*device, builder, 513, 513, 1.0f);
        EXPECT_EQ(mesh != nullptr, c.made) << c.pushed;
        EXPECT_EQ(Traced("RENDERING -- "), !c.made) << c.pushed;
        if (mesh)
        {
            // The builder has a single triangle, so index 2 is its last corner: 65533 + 2 = 65535,
            // the largest value 16 bits can hold.
            EXPECT_EQ(mesh->indexSet->GetIndices()[2], 65535);
        }
    }

    // An existing mesh keeps its indices when handed a builder that does not fit, and the
    // slot that would be rebuilt from it is emptied.
    Dirt::HeightFieldData data = Dirt::HeightFieldData::Flat(3, 3, 1.0f);
    Dirt::HeightFieldFlatImp field(&data);
    Dirt::BuilderMesh small;
    small.BuildGrid(field, {0, 2, 0, 2}, 1, 1);
    std::unique_ptr<Dirt::TerrainChunkMesh> slot =
        Dirt::CreateChunkMesh(*device, small, 3, 3, 1.0f);
    ASSERT_NE(slot, nullptr);
    // A copy is needed here, since the span looks straight into the mesh and would show any
    // overwritten indices as if they had been there before.
    const std::vector<uint16_t> before(slot->indexSet->GetIndices().begin(),
                                       slot->indexSet->GetIndices().end());
    const Dirt::BuilderMesh wide = WideBuilder(65534);
    EXPECT_FALSE(Dirt::WriteIndices(*slot, wide));
    EXPECT_EQ(std::vector<uint16_t>(slot->indexSet->GetIndices().begin(),
                                    slot->indexSet->GetIndices().end()),
              before);
    // The slot is passed by reference so that the update can replace or empty it. A failed update
    // leaves null rather than a mesh of outdated ground.
    EXPECT_FALSE(Dirt::UpdateChunkMesh(*device, slot, wide, 3, 3, 1.0f));
    EXPECT_EQ(slot, nullptr);
}

// One slot goes through four updates: first made, then rewritten with the same counts, then given
// a coarser grid of equal size, then a smaller one. Nine samples at spacing 1 put column c at x =
// c - 4.
TEST_F(ChunkMeshTest, UpdateRewritesInPlaceOnlyForTheSameCounts)
{
    Dirt::HeightFieldData data = Dirt::HeightFieldData::Flat(9, 9, 1.0f);
    Dirt::HeightFieldFlatImp field(&data);
    Dirt::BuilderMesh builder;
    builder.BuildGrid(field, {0, 4, 0, 4}, 1, 1);
    std::unique_ptr<Dirt::TerrainChunkMesh> slot;
    ASSERT_TRUE(Dirt::UpdateChunkMesh(*device, slot, builder, 9, 9, 1.0f));
    const pm::VertexBuffer* vertices = slot->vertexSet.get();
    EXPECT_FLOAT_EQ(slot->bounds.maximum.y, 0.0f);

    // Heights are stored row by row, so this is column 2, row 2, inside the 0 to 4 rectangle that
    // is built again next.
    data.heights[2 + 2 * 9] = -4.0f;  // a crater
    // Building a grid replaces what the builder held, so no Clear is needed between the steps.
    builder.BuildGrid(field, {0, 4, 0, 4}, 1, 1);
    ASSERT_TRUE(Dirt::UpdateChunkMesh(*device, slot, builder, 9, 9, 1.0f));
    // The same address shows that the vertex buffer was kept and only its contents rewritten.
    EXPECT_EQ(slot->vertexSet.get(), vertices);
    EXPECT_FLOAT_EQ(slot->bounds.minimum.y, -4.0f);
    EXPECT_FLOAT_EQ(slot->bounds.maximum.y, 0.0f);  // bounds start again, not grown

    builder.BuildGrid(field, {0, 8, 0, 8}, 2, 2);  // 25 vertices again, but a coarser grid
    ASSERT_TRUE(Dirt::UpdateChunkMesh(*device, slot, builder, 9, 9, 1.0f));
    // Columns 0 to 8 in steps of 2 are again 5 a side. The far edge moves from 4 - 4 = 0 to 8 - 4
    // = 4, which shows that equal counts do not leave old positions behind.
    EXPECT_FLOAT_EQ(slot->bounds.maximum.x, 4.0f);
    builder.BuildGrid(field, {0, 2, 0, 2}, 1, 1);
    ASSERT_TRUE(Dirt::UpdateChunkMesh(*device, slot, builder, 9, 9, 1.0f));
    EXPECT_EQ(slot->vertexCount, 9);
    // 2 x 2 cells of 6 indices each, with 3 x 3 vertices.
    EXPECT_EQ(slot->indexSet->GetCount(), 24);

    builder.Clear();  // nothing to draw: no mesh
    EXPECT_FALSE(Dirt::UpdateChunkMesh(*device, slot, builder, 9, 9, 1.0f));
    EXPECT_EQ(slot, nullptr);
}

TEST_F(ChunkMeshTest, WithoutAQueryObjectEveryChunkIsVisible)
{
    Dirt::ChunkOcclusion occlusion;
    // The state is set to the least favourable one, a result awaited and the last answer hidden.
    // With no query object it must not matter, for either value of the flag.
    occlusion.pending = true;
    occlusion.visible = false;
    EXPECT_TRUE(Dirt::QueryVisible(*device, occlusion, false));
    EXPECT_TRUE(Dirt::QueryVisible(*device, occlusion, true));
}

// The suffix goes before the last dot, but only if that dot follows the last separator, slash or
// backslash. So "my.tiles/ash" has no extension and gets the suffix at its end, as does an empty
// path.
TEST(TerrainHelpers, ReplaceSuffixGoesBeforeTheExtension)
{
    struct Case
    {
        const char* path;
        const char* suffix;
        const char* expected;
    };
    const Case cases[] = {
        {"art/terrain_textures/tiles/ash.dds", "_dif", "art/terrain_textures/tiles/ash_dif.dds"},
        {"tiles/ash.tga", "_spc", "tiles/ash_spc.tga"},
        {"tiles/ash", "_nrm", "tiles/ash_nrm"},
        {"my.tiles/ash", "_nrm", "my.tiles/ash_nrm"},
        {"my.tiles\\ash", "_dif", "my.tiles\\ash_dif"},
        {"a.b.dds", "_dif", "a.b_dif.dds"},
        {"", "_dif", "_dif"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Dirt::ReplaceSuffix(c.path, c.suffix), c.expected) << c.path;
    }
}

TEST(TerrainHelpers, PathKeysIgnoreTheSeparatorAndLongTails)
{
    EXPECT_EQ(Dirt::MakePathKey("art/tiles/ash.dds"), Dirt::MakePathKey("art\\tiles\\ash.dds"));
    EXPECT_NE(Dirt::MakePathKey("art/tiles/ash.dds"), Dirt::MakePathKey("art/tiles/mud.dds"));
    // The two strings agree in their first 260 characters, the stem and the underscore, and differ
    // only from the 261st on, which the key no longer takes in.
    const std::string stem(259, 'a');
    EXPECT_EQ(Dirt::MakePathKey(stem + "_one"), Dirt::MakePathKey(stem + "_two"));
}

// Rectangles are given as x from, x to, z from, z to, and the resulting cells include both ends.
// For x = -10 the cell is (-10 + 64) / 16 = 3.375, so 3; for x = 10 it is 4.625, so 4. The far
// edge, x = 64, would be cell 8 and is clamped to 7.
TEST(TerrainHelpers, WorldRectToCellsClampsToTheGrid)
{
    struct Case
    {
        float query[4];
        Dirt::CellRect cells;
    };
    const float world[4] = {-64.0f, 64.0f, -32.0f, 32.0f};  // 8 x 4 cells of 16
    const Case cases[] = {
        {{-64.0f, -48.1f, -32.0f, -16.1f}, {0, 0, 0, 0}},
        {{-10.0f, 10.0f, 0.0f, 0.0f}, {3, 4, 2, 2}},
        {{-500.0f, 500.0f, -500.0f, 500.0f}, {0, 7, 0, 3}},
        {{64.0f, 80.0f, 32.0f, 40.0f}, {7, 7, 3, 3}},
    };
    for (const Case& c : cases)
    {
        const Dirt::CellRect cells = Dirt::WorldRectToCells(world, 8, 4, c.query);
        EXPECT_EQ(cells.x0, c.cells.x0) << c.query[0];
        EXPECT_EQ(cells.x1, c.cells.x1) << c.query[1];
        EXPECT_EQ(cells.z0, c.cells.z0) << c.query[2];
        EXPECT_EQ(cells.z1, c.cells.z1) << c.query[3];
    }
}

TEST(TerrainHelpers, FitLineFindsAKnownLine)
{
    const float x[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    const float y[] = {1.0f, 3.0f, 5.0f, 7.0f, 9.0f};
    float slope = 0.0f;
    float intercept = 0.0f;
    Dirt::FitLine(5, x, y, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 1.0f);
    // With equal x values no slope can be told, and dividing by their spread would divide by zero.
    // The fit falls back to a level line at the mean of the y values used, (1 + 3 + 5) / 3 = 3.
    const float same[] = {2.0f, 2.0f, 2.0f};
    Dirt::FitLine(3, same, y, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 0.0f);
    EXPECT_FLOAT_EQ(intercept, 3.0f);
}

TEST(TerrainHelpers, RotatedRectVisibleTestsTheRectangleOnTheGround)
{
    Dirt::HeightFieldData data = Dirt::HeightFieldData::Flat(257, 257, 1.0f, 2.0f);
    Dirt::HeightFieldFlatImp field(&data);
    Math::Camera camera;  // at the origin, looking along +z
    camera.Update();
    const Math::Frustum& frustum = camera.GetFrustum();
    EXPECT_TRUE(Dirt::RotatedRectVisible(field, 0.0f, 50.0f, 4.0f, 4.0f, frustum, 0.5f));
    // The same rectangle mirrored to z = -50 lies behind the camera.
    EXPECT_FALSE(Dirt::RotatedRectVisible(field, 0.0f, -50.0f, 4.0f, 4.0f, frustum, 0.5f));
    // A long thin strip beside the view reaches into it only when turned towards it.
    EXPECT_FALSE(Dirt::RotatedRectVisible(field, 80.0f, 50.0f, 2.0f, 40.0f, frustum, 0.0f));
    // The angle is a quarter turn, which lays the length of 200 along x. From its centre at x = 80
    // the strip then reaches across the view's axis at x = 0.
    EXPECT_TRUE(Dirt::RotatedRectVisible(field, 80.0f, 50.0f, 2.0f, 200.0f, frustum, 1.5707964f));
}
}  // namespace
