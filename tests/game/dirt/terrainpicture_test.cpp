// The ground of ash_fields drawn through OpenGL (llvmpipe) as terrainshot draws it: the pond,
// the ridge's slopes in the sun and away from it, the ash and the rock, the sky, the overlay
// and a crater patched into the mirror. Skipped when no EGL device can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drawfixtures.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/overlaytexture.h"
#include "game/dirt/stripcompositorinterface.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/dirt/tiles.h"
#include "picturechecks.h"
#include "terrainshot/groundscene.h"

namespace
{
using picturetest::ChangedAround;
using picturetest::Colour;
using picturetest::MeanAround;

class TerrainPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_device.Started())
        {
            GTEST_SKIP() << "no picture without an EGL device (" << m_device.Reason() << ")";
        }
        std::string error;
        std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
            std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", error);
        ASSERT_NE(terrain, nullptr) << error;
        m_scene = std::make_unique<terrainshot::GroundScene>(std::move(terrain), m_device.Device());
        ASSERT_TRUE(m_scene->Draw(m_camera, m_frame));
        ASSERT_EQ(m_frame.width, terrainshot::kWidth);
        ASSERT_EQ(m_frame.height, terrainshot::kHeight);
    }
    void TearDown() override { m_scene.reset(); }

    Math::Vector3f Ground(float x, float z) { return {x, m_scene->GetMirror().GetHeight(x, z), z}; }

    drawtest::DeviceScope m_device{true, terrainshot::kWidth, terrainshot::kHeight};
    std::unique_ptr<terrainshot::GroundScene> m_scene;
    const Math::Camera m_camera =
        terrainshot::MakeCamera(terrainshot::kDefaultEye, terrainshot::kDefaultTarget);
    terrainshot::Frame m_frame;
};

TEST_F(TerrainPictureTest, EveryChunkIsDrawnUnderTheSky)
{
    EXPECT_EQ(m_scene->GetDrawing().GetChunkCount(), 64u);
    EXPECT_EQ(m_scene->GetChunksDrawn(), 64);
    // The top rows look over the ground's far edge: the sky's clear colour.
    for (int32_t y = 0; y < 4; ++y)
    {
        for (int32_t x = 0; x < m_frame.width; x += 7)
        {
            ASSERT_EQ(m_frame.At(x, y) & 0xFFFFFFu, terrainshot::kSkyColour & 0xFFFFFFu)
                << x << ", " << y;
        }
    }
}

// The water meshes keep only triangles whose water lies above 0; the pond lies across the
// border of two chunks, and each draws its part.
TEST_F(TerrainPictureTest, ThePondIsBlue)
{
    ASSERT_GT(m_scene->GetMirror().GetWaterHeight(-36.0f, -50.0f), 0.0f);
    EXPECT_EQ(m_scene->GetWaterChunksDrawn(), 2);
    const Colour pond = MeanAround(m_frame, m_camera, Ground(-36.0f, -50.0f));
    EXPECT_GT(pond.b, pond.r + 20.0f) << pond.r << " " << pond.g << " " << pond.b;
    EXPECT_GT(pond.b, pond.g + 10.0f) << pond.r << " " << pond.g << " " << pond.b;
}

// The ash field and the ridge's rock are told apart by their tile layers.
TEST_F(TerrainPictureTest, AshAndRockDiffer)
{
    const Dirt::TileCompositorInterface& tiles = *m_scene->GetTerrain().GetTiles();
    bool loaded = false;
    for (uint32_t layer = 0; layer < tiles.GetLayerCount(); ++layer)
    {
        loaded = loaded || tiles.GetLayerTexture(layer) != nullptr;
    }
    if (!loaded)
    {
        GTEST_SKIP() << "no tile texture of the map's " << tiles.GetLayerCount()
                     << " layers (the first "
                     << (tiles.GetLayerCount() > 0 ? tiles.GetLayerNameA(0) : "none")
                     << ") is built in " << AFL2_GENERATED_DATA;
    }
    const Colour ash = MeanAround(m_frame, m_camera, Ground(0.0f, -5.0f));
    const Colour rock = MeanAround(m_frame, m_camera, Ground(10.0f, 52.0f));
    EXPECT_GT(ash.DistanceTo(rock), 30.0f) << "ash " << ash.r << " " << ash.g << " " << ash.b
                                           << ", rock " << rock.r << " " << rock.g << " " << rock.b;
}

// The ridge's slope that faces the sun (the south) is brighter than the one facing away, seen
// from above.
TEST_F(TerrainPictureTest, TheSlopeInTheSunIsBrighter)
{
    // The steepest south- and north-facing points across the ridge at x = 10.
    const Dirt::HeightMirror& mirror = m_scene->GetMirror();
    float south = 0.0f;
    float north = 0.0f;
    float lowest = 0.0f;
    float highest = 0.0f;
    for (float z = 40.0f; z <= 64.0f; z += 0.25f)
    {
        Math::Vector3f normal;
        mirror.GetHeightAndNormal(10.0f, z, normal);
        if (normal.z < lowest)
        {
            lowest = normal.z;
            south = z;
        }
        if (normal.z > highest)
        {
            highest = normal.z;
            north = z;
        }
    }
    ASSERT_LT(lowest, -0.3f);
    ASSERT_GT(highest, 0.3f);
    const Math::Camera above = terrainshot::MakeCamera({10.0f, 60.0f, 52.0f}, {10.0f, 0.0f, 52.5f});
    terrainshot::Frame frame;
    ASSERT_TRUE(m_scene->Draw(above, frame));
    const Colour sunny = MeanAround(frame, above, Ground(10.0f, south), 2);
    const Colour shaded = MeanAround(frame, above, Ground(10.0f, north), 2);
    EXPECT_GT(sunny.Brightness(), shaded.Brightness() + 30.0f)
        << "at z " << south << " and " << north;
}

// The overlay tints the play area with the palette's colour; a rim outside it (when the map
// has one) keeps the nearly clear 0x10000000.
TEST_F(TerrainPictureTest, TheOverlayTintsThePlayArea)
{
    Dirt::Terrain& terrain = m_scene->GetTerrain();
    Dirt::OverlayTexture& overlay = m_scene->GetDrawing().GetOverlayTexture();
    ASSERT_TRUE(overlay.IsAvailable());
    const auto width = static_cast<uint32_t>(terrain.GetPlayWidth());
    const auto length = static_cast<uint32_t>(terrain.GetPlayLength());
    const std::vector<uint8_t> map(static_cast<size_t>(width) * length, 1);
    const uint32_t palette[2] = {0x00000000u, 0xC0FF2020u};
    ASSERT_TRUE(terrain.GetOverlay()->Update(map.data(), width, length, palette, 2));
    const std::vector<uint32_t>& centre = overlay.GetTileTexels(3, 3);
    ASSERT_FALSE(centre.empty());
    EXPECT_EQ(centre.back(), palette[1]);

    m_scene->GetDrawing().SetOverlayEnabled(true);
    terrainshot::Frame tinted;
    ASSERT_TRUE(m_scene->Draw(m_camera, tinted));
    const Math::Vector3f inside = Ground(0.0f, -5.0f);
    const Colour before = MeanAround(m_frame, m_camera, inside);
    const Colour after = MeanAround(tinted, m_camera, inside);
    EXPECT_GT(after.r - after.g, before.r - before.g + 40.0f)
        << before.r << " " << before.g << " " << before.b << " -> " << after.r << " " << after.g
        << " " << after.b;
    if (terrain.GetPlayWidth() < terrain.GetWorldWidth())
    {
        EXPECT_EQ(overlay.GetTileTexels(0, 0).front(), Dirt::OverlayTexture::kOutsideColour);
        const float rimX = -(terrain.GetPlayWidth() + terrain.GetWorldWidth()) * 0.25f;
        const Math::Vector3f rim = Ground(rimX, 60.0f);
        EXPECT_LT(MeanAround(tinted, m_camera, rim).DistanceTo(MeanAround(m_frame, m_camera, rim)),
                  30.0f);
    }
}

// A bowl patched into the mirror shows at its place in the next frame; a chunk far from it
// keeps its pixels bit for bit.
TEST_F(TerrainPictureTest, ACraterChangesOnlyItsPlace)
{
    const Dirt::TerrainGrid& grid = m_scene->GetMirror().GetGrid();
    const Math::Vector3f centre = Ground(20.0f, -20.0f);
    const int32_t column = 20 + static_cast<int32_t>(grid.width / 2);
    const int32_t row = -20 + static_cast<int32_t>(grid.height / 2);
    Dirt::TerrainHeightPatch bowl;
    bowl.x0 = column - 5;
    bowl.z0 = row - 5;
    bowl.width = 11;
    bowl.height = 11;
    for (int32_t z = -5; z <= 5; ++z)
    {
        for (int32_t x = -5; x <= 5; ++x)
        {
            const float d = std::sqrt(static_cast<float>(x * x + z * z)) / 5.0f;
            bowl.heights.push_back(centre.y - 4.0f * std::max(0.0f, 1.0f - d * d));
        }
    }
    ASSERT_TRUE(m_scene->GetMirror().Apply(bowl));
    terrainshot::Frame after;
    ASSERT_TRUE(m_scene->Draw(m_camera, after));
    EXPECT_GT(ChangedAround(m_frame, after, m_camera, centre, 6), 40);
    // Chunk (0, 7) and its pixels, far from the crater's chunk (4, 3).
    EXPECT_EQ(ChangedAround(m_frame, after, m_camera, Ground(-100.0f, 100.0f), 12), 0);
    EXPECT_EQ(ChangedAround(m_frame, after, m_camera, Ground(-100.0f, -100.0f), 12), 0);
}

// A strip lies on the ground along its path and changes nothing away from it.
TEST_F(TerrainPictureTest, AStripShowsOnlyAlongItsPath)
{
    StripCompositorInterface* strips = m_scene->GetTerrain().GetStrips();
    ASSERT_NE(strips, nullptr);
    const auto strip = strips->AddStrip(
        "road", {{0.0f, -30.0f}, {10.0f, -30.0f}, {20.0f, -30.0f}, {30.0f, -30.0f}}, 6.0f);
    ASSERT_FALSE(strip.IsNull());
    ASSERT_FALSE(strips->GetStripRibbon(strip)->pieces.empty());
    terrainshot::Frame after;
    ASSERT_TRUE(m_scene->Draw(m_camera, after));
    EXPECT_GT(ChangedAround(m_frame, after, m_camera, Ground(15.0f, -30.0f), 3), 20);
    EXPECT_EQ(ChangedAround(m_frame, after, m_camera, Ground(15.0f, -60.0f), 6), 0);
    EXPECT_EQ(ChangedAround(m_frame, after, m_camera, Ground(-60.0f, -30.0f), 6), 0);

    // Switched off, it is gone from the picture.
    ASSERT_TRUE(strips->SetStripFlags(strip, StripCompositorInterface::kFlagDisabled));
    terrainshot::Frame off;
    ASSERT_TRUE(m_scene->Draw(m_camera, off));
    EXPECT_EQ(ChangedAround(m_frame, off, m_camera, Ground(15.0f, -30.0f), 3), 0);
}
}  // namespace
