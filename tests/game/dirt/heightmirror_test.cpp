// The presentation's height mirror answers as the terrain it copies, bit for bit, before and
// after the terrain deforms and the mirror takes the deformation's patch.
#include "game/dirt/heightmirror.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "game/dirt/deformation.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainfixtures.h"

namespace
{
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

bool SameBits(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

std::string Where(float x, float z)
{
    return "at (" + std::to_string(x) + ", " + std::to_string(z) + ")";
}

// Every query of the mirror against the terrain's over a lattice that crosses samples, cell
// diagonals, both edges and the outside, the special positions, and rays down, slanted,
// grazing and from below, with and without water and a distance limit. Stops at the first
// difference of each kind.
void ExpectSameAnswers(const Dirt::Terrain& terrain, const Dirt::HeightMirror& mirror)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float half = terrain.GetWorldWidth() * 0.5f;
    std::vector<Math::Vector2f> points = {{0.0f, 0.0f},        {-half, -half}, {half, half},
                                          {half - 0.5f, 3.0f}, {nan, 0.0f},    {0.0f, nan},
                                          {1e30f, 2.0f},       {-3e9f, 0.0f}};
    for (float z = -half - 1.5f; z <= half + 1.5f; z += 1.25f)
    {
        for (float x = -half - 1.5f; x <= half + 1.5f; x += 0.75f)
        {
            points.push_back({x, z});
        }
    }
    for (const Math::Vector2f& p : points)
    {
        Math::Vector3f terrainNormal;
        Math::Vector3f mirrorNormal;
        const float ground = terrain.GetHeightAndNormal(p.x, p.y, terrainNormal);
        ASSERT_EQ(Bits(mirror.GetHeightAndNormal(p.x, p.y, mirrorNormal)), Bits(ground))
            << Where(p.x, p.y);
        ASSERT_TRUE(SameBits(mirrorNormal, terrainNormal)) << Where(p.x, p.y);
        ASSERT_EQ(Bits(mirror.GetHeight(p.x, p.y)), Bits(terrain.GetHeight(p.x, p.y)))
            << Where(p.x, p.y);
        ASSERT_EQ(Bits(mirror.GetWaterHeight(p.x, p.y)), Bits(terrain.GetWaterHeight(p.x, p.y)))
            << Where(p.x, p.y);
        int32_t terrainSurface = -1;
        int32_t mirrorSurface = -1;
        ASSERT_EQ(Bits(mirror.GetSurfaceHeight(p.x, p.y, mirrorNormal, &mirrorSurface)),
                  Bits(terrain.GetSurfaceHeight(p.x, p.y, terrainNormal, &terrainSurface)))
            << Where(p.x, p.y);
        ASSERT_EQ(mirrorSurface, terrainSurface) << Where(p.x, p.y);
        ASSERT_TRUE(SameBits(mirrorNormal, terrainNormal)) << Where(p.x, p.y);
        ASSERT_EQ(Bits(mirror.GetSurfaceHeight(p.x, p.y, &mirrorSurface)),
                  Bits(terrain.GetSurfaceHeight(p.x, p.y, &terrainSurface)))
            << Where(p.x, p.y);
        ASSERT_EQ(mirror.GetSurfaceKind(p.x, p.y), terrain.GetSurfaceKind(p.x, p.y))
            << Where(p.x, p.y);
        for (const float above : {-0.5f, 0.0f, 0.5f})
        {
            const Math::Vector3f point{p.x, ground + above, p.y};
            ASSERT_EQ(mirror.IsPointAboveGround(point), terrain.IsPointAboveGround(point))
                << Where(p.x, p.y) << " " << above;
        }
    }

    const Math::Vector3f directions[] = {{0.0f, -1.0f, 0.0f},   {1.0f, -1.0f, 0.3f},
                                         {-0.4f, -0.6f, -1.0f}, {1.0f, -0.02f, 0.5f},
                                         {0.0f, 1.0f, 0.0f},    {0.3f, 0.8f, 0.1f}};
    int32_t hits = 0;
    for (float z = -half; z <= half; z += 7.5f)
    {
        for (float x = -half; x <= half; x += 5.5f)
        {
            for (const Math::Vector3f& direction : directions)
            {
                const Math::Vector3f origin{x, direction.y > 0.0f ? -30.0f : 40.0f, z};
                for (const bool water : {false, true})
                {
                    for (const float limit : {0.0f, 900.0f})
                    {
                        Math::Vector3f terrainHit;
                        Math::Vector3f mirrorHit;
                        Math::Vector3f terrainNormal;
                        Math::Vector3f mirrorNormal;
                        int32_t terrainSurface = -1;
                        int32_t mirrorSurface = -1;
                        const bool terrainAnswer =
                            terrain.IntersectRay(origin, direction, terrainHit, terrainNormal,
                                                 &terrainSurface, water, limit);
                        const bool mirrorAnswer =
                            mirror.IntersectRay(origin, direction, mirrorHit, mirrorNormal,
                                                &mirrorSurface, water, limit);
                        const std::string what = "ray " + Where(x, z) + " water " +
                                                 std::to_string(water) + " limit " +
                                                 std::to_string(limit);
                        ASSERT_EQ(mirrorAnswer, terrainAnswer) << what;
                        ASSERT_EQ(mirrorSurface, terrainSurface) << what;
                        ASSERT_TRUE(SameBits(mirrorHit, terrainHit)) << what;
                        if (terrainSurface != 0)
                        {
                            ASSERT_TRUE(SameBits(mirrorNormal, terrainNormal)) << what;
                        }
                        hits += terrainAnswer ? 1 : 0;
                    }
                }
            }
        }
    }
    EXPECT_GT(hits, 100) << "the rays meet the ground";
}

Dirt::HeightFieldInterface& Field(Dirt::Terrain& terrain)
{
    return *terrain.GetCore().heightManager->GetCurrentHeightField();
}

class HeightMirrorTest : public ::testing::Test
{
protected:
    HeightMirrorTest() : m_terrain(Dirt::BuildTerrain(terraintest::MakeSampleTerrain())) {}

    std::unique_ptr<Dirt::Terrain> m_terrain;
};

TEST_F(HeightMirrorTest, CopiesTheGroundAndWater)
{
    const Dirt::HeightMirror mirror(*m_terrain);
    EXPECT_EQ(mirror.GetSamplesX(), 65u);
    EXPECT_EQ(mirror.GetSamplesZ(), 65u);
    EXPECT_EQ(mirror.GetWorldWidth(), m_terrain->GetWorldWidth());
    EXPECT_EQ(mirror.GetWorldLength(), m_terrain->GetWorldLength());
    EXPECT_EQ(mirror.GetLowestGroundHeight(), -16.0f);  // column 0, row 64
    EXPECT_EQ(mirror.GetAppliedCount(), 0u);
    // Water above the ground in chunk (0, 1), below it in chunk (1, 0).
    EXPECT_EQ(mirror.GetSurfaceKind(-20.0f, 20.0f), 2);
    EXPECT_EQ(mirror.GetSurfaceKind(20.0f, -20.0f), 1);
    ExpectSameAnswers(*m_terrain, mirror);
}

// A crater and its undo in the terrain, each handed to the mirror as the patch the
// deformation records; the mirror keeps its own copy in between.
TEST_F(HeightMirrorTest, FollowsTheTerrainThroughACraterAndItsUndo)
{
    Dirt::HeightMirror mirror(*m_terrain);
    TerrainDeformKind::Definition pit;
    pit.mapWidth = 4;
    pit.mapHeight = 4;
    pit.layers = {std::vector<float>(16, -6.0f)};
    pit.limited = false;
    TerrainDeformKind kind;
    std::string error;
    ASSERT_TRUE(TerrainDeformKind::Make(pit, kind, error)) << error;

    const float before = m_terrain->GetHeight(14.0f, 18.0f);
    std::unique_ptr<SimTerrainDeformationInterface::UndoDesc> undo =
        m_terrain->GetDeformation()->Deform(14.0f, 18.0f, 9.0f, 7.0f, 0.4f, kind, true);
    ASSERT_NE(undo, nullptr);
    ASSERT_LT(m_terrain->GetHeight(14.0f, 18.0f), before);
    EXPECT_EQ(mirror.GetHeight(14.0f, 18.0f), before) << "not until the patch comes";

    const Dirt::DeformationImp& deformation = *m_terrain->GetSimState().deformation;
    ASSERT_TRUE(mirror.Apply(deformation.GetLastPatch()));
    ExpectSameAnswers(*m_terrain, mirror);
    ASSERT_TRUE(m_terrain->GetDeformation()->Undo(undo.get()));
    ASSERT_TRUE(mirror.Apply(deformation.GetLastPatch()));
    EXPECT_EQ(mirror.GetHeight(14.0f, 18.0f), before);
    ExpectSameAnswers(*m_terrain, mirror);
    EXPECT_EQ(mirror.GetAppliedCount(), 2u);
}

// A patch reaching past the grid writes only its samples inside; one whose heights do not
// match its size changes nothing.
TEST_F(HeightMirrorTest, APatchIsClippedToTheGrid)
{
    Dirt::HeightMirror mirror(*m_terrain);
    Dirt::TerrainHeightPatch patch;
    patch.x0 = -3;
    patch.z0 = 59;
    patch.width = 8;
    patch.height = 9;
    for (uint32_t i = 0; i < patch.width * patch.height; ++i)
    {
        patch.heights.push_back(9.0f + 0.125f * static_cast<float>(i));
    }
    ASSERT_TRUE(mirror.Apply(patch));
    // The same samples written into the terrain, its bounds refreshed as the step does.
    for (int32_t z = 59; z < 65; ++z)
    {
        for (int32_t x = 0; x < 5; ++x)
        {
            Field(*m_terrain)
                .SetHeightAt(x, z,
                             patch.heights[static_cast<size_t>(z - patch.z0) * patch.width +
                                           static_cast<size_t>(x - patch.x0)]);
        }
    }
    m_terrain->GetCore().heightManager->RefreshAllChunkHeightBounds();
    ExpectSameAnswers(*m_terrain, mirror);
    // A shallow ray over the raised corner, above the chunk's old ground and water ranges:
    // with water asked for it meets the corner only where the chunk's bounds were refreshed
    // (else it goes on to the next chunk).
    const Math::Vector3f origin{-45.0f, 14.5f, 30.0f};
    const Math::Vector3f direction{1.0f, -0.1f, 0.0f};
    Math::Vector3f terrainHit;
    Math::Vector3f mirrorHit;
    Math::Vector3f normal;
    int32_t surface = 0;
    ASSERT_TRUE(
        m_terrain->IntersectRay(origin, direction, terrainHit, normal, &surface, true, 0.0f));
    ASSERT_LT(terrainHit.x, -27.0f);
    EXPECT_TRUE(mirror.IntersectRay(origin, direction, mirrorHit, normal, &surface, true, 0.0f));
    EXPECT_TRUE(SameBits(mirrorHit, terrainHit));

    Dirt::TerrainHeightPatch far = patch;
    far.x0 = 100;
    EXPECT_TRUE(mirror.Apply(far));
    Dirt::TerrainHeightPatch damaged = patch;
    damaged.heights.pop_back();
    EXPECT_FALSE(mirror.Apply(damaged));
    EXPECT_EQ(mirror.GetAppliedCount(), 2u);
    ExpectSameAnswers(*m_terrain, mirror);
}
// The drawing reads the mirror's own copy (never the terrain's) and hears of every patch
// applied, with the changed rectangle clipped to the grid; patches that change nothing are
// not reported.
TEST_F(HeightMirrorTest, TheDrawingReadsTheCopyAndHearsOfPatches)
{
    Dirt::HeightMirror mirror(*m_terrain);
    EXPECT_EQ(mirror.GetGrid().width, 65u);
    EXPECT_EQ(mirror.GetGrid().chunksX, m_terrain->GetCore().grid.chunksX);
    ASSERT_NE(mirror.GetHeightField(), nullptr);
    EXPECT_NE(mirror.GetHeightField(), &Field(*m_terrain));
    ASSERT_NE(mirror.GetWaterHeights(), nullptr);
    EXPECT_NE(mirror.GetWaterHeights(), m_terrain->GetCore().heightManager->GetWaterHeights());
    const Dirt::HeightMirror& view = mirror;
    EXPECT_EQ(view.GetHeightField(), mirror.GetHeightField());
    EXPECT_EQ(mirror.GetHeightField()->GetLevel(7, 9), Field(*m_terrain).GetLevel(7, 9));

    std::vector<Dirt::SampleRect> heard;
    mirror.SetPatchListener([&heard](const Dirt::SampleRect& changed)
                            { heard.push_back(changed); });
    Dirt::TerrainHeightPatch patch;
    patch.x0 = 60;
    patch.z0 = -2;
    patch.width = 8;
    patch.height = 4;
    patch.heights.assign(32, 40.0f);
    ASSERT_TRUE(mirror.Apply(patch));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (Dirt::SampleRect{60, 64, 0, 1}));
    EXPECT_EQ(mirror.GetHeightField()->GetHeightAt(62, 1), 40.0f);
    EXPECT_NE(Field(*m_terrain).GetHeightAt(62, 1), 40.0f);
    EXPECT_GE(mirror.GetChunkHeightBounds().At(1, 0).groundMax, 40.0f);

    Dirt::TerrainHeightPatch outside = patch;
    outside.x0 = 200;
    EXPECT_TRUE(mirror.Apply(outside));
    Dirt::TerrainHeightPatch damaged = patch;
    damaged.heights.pop_back();
    EXPECT_FALSE(mirror.Apply(damaged));
    EXPECT_EQ(heard.size(), 1u);

    mirror.SetPatchListener(nullptr);
    EXPECT_TRUE(mirror.Apply(patch));
    EXPECT_EQ(heard.size(), 1u);
}
}  // namespace
