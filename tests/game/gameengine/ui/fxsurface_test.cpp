// The effects' terrain surface and the spawn filter.
#include <gtest/gtest.h>

#include <memory>

#include "engine/math/basis.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/gameengine/ui/fxterrainsurface.h"
#include "game/gameengine/ui/gefxspawnfilter.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// Ground rising along x: height 0.5 x at x from -32 to 32, with water at height 3 over the
// chunk x, z < 0, where it lies above the ground.
std::unique_ptr<Dirt::HeightMirror> Slope()
{
    std::unique_ptr<Dirt::TerrainData> data = Dirt::TerrainData::MakeFlat(65, 65, 64.0f, 64.0f);
    for (uint32_t r = 0; r < 65; ++r)
    {
        for (uint32_t c = 0; c < 65; ++c)
        {
            data->base.heights[size_t{r} * 65 + c] = 0.5f * (static_cast<float>(c) - 32.0f);
        }
    }
    data->hasWaterHeights = true;
    data->waterChunks[{0, 0}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 3.0f);
    data->chunkRecords[0].hasWater = true;
    return std::make_unique<Dirt::HeightMirror>(*Dirt::BuildTerrain(*data));
}

TEST(FXTerrainSurfaceTest, PointsSegmentsAndTheFloor)
{
    const std::unique_ptr<Dirt::HeightMirror> mirror = Slope();
    FXTerrainSurface surface;
    FXContact contact;
    EXPECT_FALSE(surface.IsPointBelow({0, -100, 0}, 1));  // nothing set
    EXPECT_FALSE(surface.IntersectSegment({{0, 10, 0}, {0, -20, 0}}, contact, 1));
    EXPECT_TRUE(surface.IsAboveFloor({{0, -1000, 0}, {1, -999, 1}}));
    surface.Set(mirror.get());

    EXPECT_TRUE(surface.IsPointBelow({10.0f, 4.0f, 0.0f}, 1));
    EXPECT_FALSE(surface.IsPointBelow({10.0f, 6.0f, 0.0f}, 1));
    surface.GetSurfacePoint({10.0f, 40.0f, 3.0f}, contact, 1);
    EXPECT_EQ(contact.position.y, 5.0f);
    EXPECT_EQ(contact.kind, FXContact::Ground);
    EXPECT_GT(contact.normal.y, 0.8f);
    EXPECT_LT(contact.normal.x, 0.0f);  // facing down the slope

    // From below: the contact is the start point.
    ASSERT_TRUE(surface.IntersectSegment({{10.0f, 2.0f, 0.0f}, {0.0f, 10.0f, 0.0f}}, contact, 1));
    EXPECT_EQ(contact.t, 0.0f);
    EXPECT_EQ(contact.position.y, 2.0f);
    // From above: the crossing, as a fraction of the segment; a segment that stops short
    // meets nothing.
    ASSERT_TRUE(surface.IntersectSegment({{6.0f, 10.0f, 5.0f}, {0.0f, -20.0f, 0.0f}}, contact, 1));
    // The ray walk's triangles reach 0.01 past their cells, which tilts them a little.
    EXPECT_NEAR(contact.t, 0.35f, 1e-3f);
    EXPECT_NEAR(contact.position.y, 3.0f, 0.01f);
    EXPECT_FALSE(surface.IntersectSegment({{6.0f, 10.0f, 5.0f}, {0.0f, -5.0f, 0.0f}}, contact, 1));
    EXPECT_EQ(contact.t, 0.0f);

    EXPECT_TRUE(surface.IsAboveFloor({{0, -20.9f, 0}, {1, -20.9f, 1}}));  // lowest -16, margin 5
    EXPECT_FALSE(surface.IsAboveFloor({{0, -30, 0}, {1, -21.5f, 1}}));
}

// Water counts with flag bit 1 only, where it lies above the ground, and is level.
TEST(FXTerrainSurfaceTest, WaterWithTheWaterFlag)
{
    const std::unique_ptr<Dirt::HeightMirror> mirror = Slope();
    FXTerrainSurface surface;
    surface.Set(mirror.get());
    FXContact contact;
    struct Case
    {
        uint32_t flags;
        float height;
        FXContact::Kind kind;
        float t;  // of the segment from (-10, 10, -10) down by 20
    };
    const Case cases[] = {{1, -5.0f, FXContact::Ground, 0.75f}, {3, 3.0f, FXContact::Water, 0.35f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        surface.GetSurfacePoint({-10.0f, 40.0f, -10.0f}, contact, c.flags);
        EXPECT_EQ(contact.position.y, c.height);
        EXPECT_EQ(contact.kind, c.kind);
        EXPECT_EQ(surface.IsPointBelow({-10.0f, 0.0f, -10.0f}, c.flags), c.height > 0.0f);
        ASSERT_TRUE(surface.IntersectSegment({{-10.0f, 10.0f, -10.0f}, {0.0f, -20.0f, 0.0f}},
                                             contact, c.flags));
        EXPECT_NEAR(contact.t, c.t, 1e-3f);
        EXPECT_EQ(contact.kind, c.kind);
        EXPECT_NEAR(contact.normal.y, c.kind == FXContact::Water ? 1.0f : 0.894f, 0.005f);
    }
    // Dry ground answers the same either way.
    surface.GetSurfacePoint({10.0f, 40.0f, 10.0f}, contact, 3);
    EXPECT_EQ(contact.kind, FXContact::Ground);
    EXPECT_EQ(contact.position.y, 5.0f);
}

TEST(GEFXSpawnFilterTest, SpawnsOutsideTheViewAreRefusedUnlessDisabled)
{
    ra::CameraManager::Create();
    Math::Camera& camera = ra::CameraManager::Instance()->GetDefaultCamera();
    camera.SetTransform(Math::Matrix4LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0}));
    camera.UpdateFromTransform();
    GEFXSpawnFilter filter;
    EXPECT_TRUE(filter.AllowSpawn({0, 0, 50}, 1.0f, 2.0f));
    EXPECT_FALSE(filter.AllowSpawn({0, 0, -50}, 1.0f, 2.0f));  // behind the camera
    EXPECT_TRUE(filter.AllowSpawn({0, 0, -5}, -2.0f, 1.0f));   // its sphere (10) reaches in
    EXPECT_EQ(filter.GetCullCount(), 1u);
    filter.SetEnabled(false);
    EXPECT_TRUE(filter.AllowSpawn({0, 0, -50}, 1.0f, 2.0f));
    EXPECT_EQ(filter.GetCullCount(), 1u);
    ra::CameraManager::Destroy();
    EXPECT_TRUE(filter.AllowSpawn({0, 0, -50}, 1.0f, 2.0f));
}

// Through the effects' interface: the transform's position and the larger of |scale| and
// |length| decide, as the object managers' owners ask it.
TEST(GEFXSpawnFilterTest, ShouldSpawnTestsTheTransformsSphere)
{
    ra::CameraManager::Create();
    Math::Camera& camera = ra::CameraManager::Instance()->GetDefaultCamera();
    camera.SetTransform(Math::Matrix4LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0}));
    camera.UpdateFromTransform();
    struct Case
    {
        Math::Vector3f position;
        float scale;
        float length;
        bool spawns;
    };
    const Case cases[] = {
        {{0, 0, 50}, 1.0f, 1.0f, true},      // in view
        {{0, 0, -50}, 1.0f, 2.0f, false},    // behind, sphere 10
        {{0, 0, -20}, -5.0f, 0.5f, true},    // behind, sphere 25 holds the camera
        {{0, 0, -20}, 0.5f, -0.25f, false},  // behind, sphere 2.5
    };
    std::unique_ptr<FXObjectManagerInterface::SpawnFilterInterface> filter =
        std::make_unique<GEFXSpawnFilter>();
    uint32_t refused = 0;
    for (const Case& c : cases)
    {
        Math::Matrix43f transform = Math::Matrix43f::Identity();
        transform.SetRow(3, c.position);
        EXPECT_EQ(filter->ShouldSpawn(nullptr, transform, c.scale, c.length), c.spawns)
            << c.position.z << " " << c.scale;
        refused += c.spawns ? 0u : 1u;
        EXPECT_EQ(filter->GetCullCount(), refused);
    }
    filter->BeginFrame();
    EXPECT_EQ(filter->GetCullCount(), refused);
    filter->SetEnabled(false);
    Math::Matrix43f behind = Math::Matrix43f::Identity();
    behind.SetRow(3, {0, 0, -50});
    EXPECT_TRUE(filter->ShouldSpawn(nullptr, behind, 1.0f, 1.0f));
    EXPECT_EQ(filter->GetCullCount(), refused);
    ra::CameraManager::Destroy();
}
}  // namespace
