// The marks on the ground of ash_fields drawn through OpenGL (llvmpipe) from a camera over the
// western ridge gap: the map's road through the gap, a crater splat where a shell lands, and
// the ash grass near the camera, which "TerrainDetail" 0 takes away while the save keeps it.
// Skipped when no EGL device can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawfixtures.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/carriedchunk.h"
#include "game/dirt/grass.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/stripcompositorinterface.h"
#include "game/dirt/stripribbon.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainsavechunk.h"
#include "picturechecks.h"
#include "shared/renderanim/splatcompositorinterface.h"
#include "terrainshot/groundscene.h"

namespace
{
using drawtest::CollectGrass;
using drawtest::SetTerrainDetail;

using picturetest::ChangedAround;
using picturetest::Colour;
using picturetest::MeanAround;

std::vector<uint8_t> SaveOf(const Dirt::Terrain& terrain)
{
    fs::RamStream stream;
    stream.Open(0);
    {
        fs::Chunky writer(stream);
        Dirt::SaveTerrain(writer, terrain);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The grass manager's and the chunks' grass folders of a save, in the order written.
std::vector<Dirt::CarriedChunk> GrassChunksOf(const std::vector<uint8_t>& save)
{
    fs::RamStream stream;
    stream.Attach(save.data(), save.size());
    fs::Chunky reader(stream);
    std::vector<Dirt::CarriedChunk> grass;
    CollectGrass(Dirt::ReadCarriedChunk(reader), grass);
    return grass;
}

class GroundMarksPictureTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_scene.reset();
        SetTerrainDetail(2);
    }

    // The map's scene at the detail, drawn once into `frame`.
    void Open(int32_t detail, terrainshot::Frame& frame)
    {
        if (!m_device.Started())
        {
            GTEST_SKIP() << "no picture without an EGL device (" << m_device.Reason() << ")";
        }
        SetTerrainDetail(detail);
        m_scene.reset();
        std::string error;
        std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
            std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
        ASSERT_NE(terrain, nullptr) << error;
        m_loaded = SaveOf(*terrain);
        m_scene = std::make_unique<terrainshot::GroundScene>(std::move(terrain), m_device.Device());
        ASSERT_TRUE(m_scene->Draw(m_camera, frame));
    }

    Math::Vector3f Ground(float x, float z) { return {x, m_scene->GetMirror().GetHeight(x, z), z}; }

    drawtest::DeviceScope m_device{true, terrainshot::kWidth, terrainshot::kHeight};
    std::unique_ptr<terrainshot::GroundScene> m_scene;
    std::vector<uint8_t> m_loaded;  // the terrain's save before anything drew it
    // South of the western gap, looking north along the road.
    const Math::Camera m_camera =
        terrainshot::MakeCamera({-25.0f, 26.0f, 4.0f}, {-25.0f, 0.0f, 44.0f});
};

TEST_F(GroundMarksPictureTest, TheRoadFollowsTheGap)
{
    terrainshot::Frame frame;
    Open(2, frame);
    const StripCompositorInterface* strips = m_scene->GetTerrain().GetStrips();
    ASSERT_NE(strips, nullptr);
    StripCompositorInterface::HandleVector listed;
    strips->ListStrips(listed);
    ASSERT_EQ(listed.size(), 1u);
    const Dirt::StripRibbon& ribbon = *strips->GetStripRibbon(listed[0]);
    ASSERT_FALSE(ribbon.pieces.empty());
    // The ribbon's middle where it crosses z = 30 and 38, darker than the dirt 6 m east of it,
    // and at z = 52 between the ridge's two halves, in the road's colour.
    Colour roadColour;
    for (const float z : {30.0f, 38.0f, 52.0f})
    {
        float x = 0.0f;
        bool crossed = false;
        for (size_t i = 0; i + 3 < ribbon.vertices.size() && !crossed; i += 2)
        {
            const float z0 = (ribbon.vertices[i].z + ribbon.vertices[i + 1].z) * 0.5f;
            const float z1 = (ribbon.vertices[i + 2].z + ribbon.vertices[i + 3].z) * 0.5f;
            if (z0 <= z && z < z1)
            {
                const float x0 = (ribbon.vertices[i].x + ribbon.vertices[i + 1].x) * 0.5f;
                const float x1 = (ribbon.vertices[i + 2].x + ribbon.vertices[i + 3].x) * 0.5f;
                x = x0 + (x1 - x0) * (z - z0) / (z1 - z0);
                crossed = true;
            }
        }
        ASSERT_TRUE(crossed) << "the road does not reach z " << z;
        const Colour road = MeanAround(frame, m_camera, Ground(x, z), 2);
        if (z > 50.0f)
        {
            EXPECT_GT(x, -29.0f);  // in the gap (x -29 to -21)
            EXPECT_LT(x, -21.0f);
            EXPECT_LT(road.DistanceTo(roadColour), 40.0f);
            continue;
        }
        roadColour = road;
        const Colour beside = MeanAround(frame, m_camera, Ground(x + 6.0f, z), 2);
        EXPECT_GT(road.DistanceTo(beside), 40.0f) << "at z " << z;
        EXPECT_LT(road.Brightness(), beside.Brightness()) << "the road is darker, at z " << z;
    }
}

TEST_F(GroundMarksPictureTest, AShellsCraterDarkensOnlyItsPlace)
{
    terrainshot::Frame before;
    Open(2, before);
    SplatCompositorInterface* splats = m_scene->GetTerrain().GetSplats();
    ASSERT_NE(splats, nullptr);
    // The map's three scorch marks are there, kept with it.
    SplatCompositorInterface::HandleVector listed;
    splats->Collect(listed, nullptr);
    EXPECT_EQ(listed.size(), 3u);
    for (const SplatCompositorInterface::Handle& splat : listed)
    {
        uint32_t flags = 0;
        ASSERT_TRUE(splats->GetFlags(splat, flags));
        EXPECT_NE(flags & SplatCompositorInterface::kFlagPersistent, 0u);
    }
    // A shell lands east of the road, short of the grass: its crater splat.
    const Math::Vector3f hit = Ground(-19.0f, 27.0f);
    SplatCompositorInterface::Handle crater;
    splats->AddSplatAt(crater, "crater_small", {hit.x, hit.z}, {4.0f, 4.0f}, 0.3f,
                       SplatCompositorInterface::kWhite, false, false, true);
    ASSERT_FALSE(crater.IsNull());
    terrainshot::Frame after;
    ASSERT_TRUE(m_scene->Draw(m_camera, after));
    const Colour ground = MeanAround(before, m_camera, hit, 4);
    const Colour marked = MeanAround(after, m_camera, hit, 4);
    EXPECT_LT(marked.Brightness(), ground.Brightness() * 0.7f)
        << ground.r << " " << ground.g << " " << ground.b << " -> " << marked.r << " " << marked.g
        << " " << marked.b;
    // Far from it, on the road and the open ground, nothing changed.
    EXPECT_EQ(ChangedAround(before, after, m_camera, Ground(-25.0f, 52.0f), 8), 0);
    EXPECT_EQ(ChangedAround(before, after, m_camera, Ground(-10.0f, 30.0f), 8), 0);
    // Removed, the ground is as it was.
    ASSERT_TRUE(splats->RemoveSplat(crater));
    terrainshot::Frame removed;
    ASSERT_TRUE(m_scene->Draw(m_camera, removed));
    EXPECT_EQ(ChangedAround(before, removed, m_camera, hit, 8), 0);
}

TEST_F(GroundMarksPictureTest, GrassGrowsNearTheCameraAndGoesAtDetailZero)
{
    terrainshot::Frame grown;
    Open(2, grown);
    ASSERT_NE(m_scene->GetTerrain().GetGrass(), nullptr);
    terrainshot::Frame bare;
    Open(0, bare);
    // Where the grass grows, the frames differ; on the road beyond the patches they do not.
    EXPECT_GT(ChangedAround(grown, bare, m_camera, Ground(-38.0f, 30.0f), 10), 40);
    EXPECT_GT(ChangedAround(grown, bare, m_camera, Ground(-16.0f, 36.0f), 10), 40);
    EXPECT_EQ(ChangedAround(grown, bare, m_camera, Ground(-25.0f, 60.0f), 6), 0);
    // Without grass the save still holds the map's grass chunks, byte for byte.
    const std::vector<Dirt::CarriedChunk> kept = GrassChunksOf(SaveOf(m_scene->GetTerrain()));
    EXPECT_EQ(kept.size(), 65u);  // the manager's and every chunk's
    EXPECT_EQ(kept, GrassChunksOf(m_loaded));
}
}  // namespace
