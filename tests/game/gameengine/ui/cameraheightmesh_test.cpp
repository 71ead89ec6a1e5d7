// The camera's smoothed height field of the terrain.
#include "engine/corvane/collision/cameraheightmesh.h"

#include <gtest/gtest.h>

#include <vector>

#include <memory>

#include "engine/corvane/terrainfixture.h"
#include "engine/util/debugrender.h"
#include "game/gameengine/worldchunktest.h"

namespace
{
// A 65 x 65 terrain with spacing 1: x and z run from -32 to 32.
std::unique_ptr<Dirt::Terrain> Field(float level)
{
    return corvanetest::MakeTerrain(65, 65, [level](uint32_t, uint32_t) { return level; });
}

TEST(CameraHeightMeshTest, FlatTerrainGivesAFlatMesh)
{
    CameraHeightMesh mesh;
    EXPECT_TRUE(mesh.IsEmpty());
    EXPECT_EQ(mesh.GetHeight(0.0f, 0.0f, 5.0f), 0.0f);  // an empty mesh answers 0
    Math::Vector3f hit;
    EXPECT_FALSE(mesh.IntersectSegment({0, 10, 0}, {0, -10, 0}, hit));

    mesh.Build(*Field(7.0f), nullptr, 30.0f, 0.0f);
    ASSERT_EQ(mesh.GetWidth(), 16);
    ASSERT_EQ(mesh.GetHeightCount(), 16);
    EXPECT_FLOAT_EQ(mesh.GetHeight(0.0f, 0.0f), 7.0f);
    EXPECT_FLOAT_EQ(mesh.GetHeight(-20.0f, 13.0f, 1.5f), 8.5f);
    EXPECT_FLOAT_EQ(mesh.GetBounds().minimum.y, 7.0f);
    EXPECT_FLOAT_EQ(mesh.GetBounds().maximum.y, 7.0f);
    // The last column (gx = width - 1) and positions outside answer 0.
    EXPECT_EQ(mesh.GetHeight(32.0f * 15.0f / 16.0f - 32.0f + 32.0f * 15.0f / 16.0f, 0.0f), 0.0f);
    EXPECT_EQ(mesh.GetHeight(40.0f, 0.0f), 0.0f);
    EXPECT_EQ(mesh.GetHeight(0.0f, -33.0f), 0.0f);
}

// One spike widens to a plateau of the maximum filter's disc before the mean filter softens
// it; a filter of radius 0 keeps every sample as it is.
TEST(CameraHeightMeshTest, SpikeWidensToTheDisc)
{
    struct Disc
    {
        float radius;
        size_t offsets;
    };
    // (i^2 + j^2) x 16 < ceil(R^2); radius 0 keeps the sample itself.
    for (const Disc& disc :
         {Disc{-1.0f, 0}, Disc{0.0f, 1}, Disc{3.0f, 1}, Disc{8.0f, 9}, Disc{8.5f, 13}})
    {
        EXPECT_EQ(CameraHeightMesh::DiscOffsets(disc.radius).size(), disc.offsets) << disc.radius;
    }

    // Sample (8, 8) of the mesh lies at x = z = -32 + 64 x 8 / 15; the spike covers the
    // terrain cell around it.
    const float at = -32.0f + 64.0f * 8.0f / 15.0f;
    const std::unique_ptr<Dirt::Terrain> field = corvanetest::MakeTerrain(
        65, 65,
        [at](uint32_t c, uint32_t r)
        {
            const float dx = static_cast<float>(static_cast<int32_t>(c) - 32) - at;
            const float dz = static_cast<float>(static_cast<int32_t>(r) - 32) - at;
            return dx * dx + dz * dz < 4.0f ? 10.0f : 0.0f;
        });
    CameraHeightMesh mesh;
    mesh.Build(*field, nullptr, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(mesh.GetSample(8, 8), 10.0f);
    EXPECT_EQ(mesh.GetSample(9, 8), 0.0f);

    mesh.Build(*field, nullptr, 3.0f, -5.0f);  // maximum radius 8, the mean over one sample
    for (int32_t dc = -1; dc <= 1; ++dc)
    {
        for (int32_t dr = -1; dr <= 1; ++dr)
        {
            EXPECT_FLOAT_EQ(mesh.GetSample(8 + dc, 8 + dr), 10.0f) << dc << " " << dr;
        }
    }
    EXPECT_EQ(mesh.GetSample(10, 8), 0.0f);
    EXPECT_EQ(mesh.GetSample(8, 6), 0.0f);

    mesh.Build(*field, nullptr, 8.5f, 0.5f);  // the same plateau, then a mean over 13 samples
    EXPECT_FLOAT_EQ(mesh.GetSample(8, 8), 90.0f / 13.0f);
    EXPECT_FLOAT_EQ(mesh.GetSample(11, 8), 10.0f / 13.0f);
    EXPECT_EQ(mesh.GetSample(12, 8), 0.0f);
    EXPECT_FLOAT_EQ(mesh.GetBounds().maximum.y, 90.0f / 13.0f);
    EXPECT_EQ(mesh.GetBounds().minimum.y, 0.0f);
}

TEST(CameraHeightMeshTest, SegmentsAndClampToSurface)
{
    CameraHeightMesh mesh;
    mesh.Build(*Field(5.0f), nullptr, 30.0f, 0.0f);
    Math::Vector3f hit;
    EXPECT_FALSE(mesh.IntersectSegment({0, 20, 0}, {4, 6, 4}, hit));  // all above
    ASSERT_TRUE(mesh.IntersectSegment({0, 20, 0}, {4, -12, 4}, hit));
    EXPECT_FLOAT_EQ(hit.y, 5.0f);
    EXPECT_NEAR(hit.x, 1.875f, 1e-3f);
    ASSERT_TRUE(mesh.IntersectSegment({2, -5, 2}, {2, 15, 2}, hit));  // from below
    EXPECT_FLOAT_EQ(hit.y, 5.0f);
    EXPECT_NEAR(hit.x, 2.0f, 1e-4f);

    const Math::Vector3f onSurface{3.0f, 5.0f, 3.0f};
    EXPECT_EQ(mesh.ClampToSurface({0, -1, 0}, onSurface).y, 5.0f);
    const Math::Vector3f clamped = mesh.ClampToSurface({0.0f, -1.0f, 0.0f}, {3.0f, 40.0f, 3.0f});
    EXPECT_FLOAT_EQ(clamped.y, 5.0f);
    const Math::Vector3f away{100.0f, 40.0f, 0.0f};  // the ray misses the bounds
    EXPECT_EQ(mesh.ClampToSurface({1.0f, 0.0f, 0.0f}, away).x, 100.0f);
}

TEST(CameraHeightMeshTest, DebugDrawDrawsTheGridLinesIntoItsChannel)
{
    CameraHeightMesh mesh;
    mesh.Build(*Field(5.0f), nullptr, 4.0f, 0.0f);
    ASSERT_GT(mesh.GetWidth(), 2);
    ASSERT_GT(mesh.GetHeightCount(), 2);
    DebugRender::Clear("camera_mesh");
    mesh.DebugDraw();
    const std::vector<DebugRender::Line> lines = DebugRender::GetLines("camera_mesh");
    const auto w = static_cast<size_t>(mesh.GetWidth());
    const auto h = static_cast<size_t>(mesh.GetHeightCount());
    ASSERT_EQ(lines.size(), h * (w - 1) + w * (h - 1));
    for (const DebugRender::Line& line : lines)
    {
        EXPECT_EQ(line.colour, 0xFFFF0000u);
        EXPECT_FLOAT_EQ(line.from.y, 5.0f);
    }
    // Rows first, along x from the bounds' corner; then the columns, along z.
    const Math::AABBf& bounds = mesh.GetBounds();
    const float dx = (bounds.maximum.x - bounds.minimum.x) / static_cast<float>(w - 1);
    const float dz = (bounds.maximum.z - bounds.minimum.z) / static_cast<float>(h - 1);
    EXPECT_FLOAT_EQ(lines[0].from.x, bounds.minimum.x);
    EXPECT_FLOAT_EQ(lines[0].to.x, bounds.minimum.x + dx);
    EXPECT_FLOAT_EQ(lines[0].to.z, bounds.minimum.z);
    EXPECT_FLOAT_EQ(lines[w - 1].from.z, bounds.minimum.z + dz);
    const DebugRender::Line& column = lines[h * (w - 1)];
    EXPECT_FLOAT_EQ(column.from.x, bounds.minimum.x);
    EXPECT_FLOAT_EQ(column.to.x, bounds.minimum.x);
    EXPECT_FLOAT_EQ(column.to.z, bounds.minimum.z + dz);
    DebugRender::Clear("camera_mesh");
    CameraHeightMesh().DebugDraw();
    EXPECT_TRUE(DebugRender::GetLines("camera_mesh").empty());
}

TEST(CameraHeightMeshTest, ChunkRoundTripAndDamage)
{
    CameraHeightMesh mesh;
    mesh.Build(*Field(3.0f), nullptr, 4.0f, 0.0f);
    const worldchunktest::Bytes bytes =
        worldchunktest::Write([&](fs::Chunky& chunky) { mesh.Save(chunky); });
    CameraHeightMesh loaded;
    worldchunktest::Read(bytes, [&](fs::Chunky& chunky) { loaded.Load(chunky); });
    EXPECT_EQ(loaded.GetWidth(), 16);
    EXPECT_FLOAT_EQ(loaded.GetHeight(1.0f, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(loaded.GetBounds().maximum.y, 3.0f);
    EXPECT_EQ(loaded.GetBounds().minimum.x, mesh.GetBounds().minimum.x);
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        bytes, [](fs::Chunky& chunky) { CameraHeightMesh().Load(chunky); }));

    // A size beyond what the chunk holds is refused and the mesh kept.
    worldchunktest::Bytes big = bytes;
    // The width sits before the samples and bounds ((16 x 16 + 4) x 4 bytes) and the height.
    const size_t widthAt = bytes.size() - size_t{1040} - 8u;
    worldchunktest::PutUInt32(big, widthAt, 4000);
    EXPECT_THROW(worldchunktest::Read(big, [&](fs::Chunky& chunky) { loaded.Load(chunky); }),
                 fs::ByteStream::Exception);
    EXPECT_EQ(loaded.GetWidth(), 16);
}
}  // namespace
