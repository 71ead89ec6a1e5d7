// The effects' terrain surface and the spawn filter.
#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/collision/heightfield.h"
#include "engine/math/basis.h"
#include "game/gameengine/ui/fxterrainsurface.h"
#include "game/gameengine/ui/gefxspawnfilter.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// Terrain rising along x: height 0.5 x at x from -32 to 32.
HeightField Slope()
{
    HeightField field(65, 65, 1.0f, 0.0f);
    for (int32_t c = 0; c < 65; ++c)
    {
        for (int32_t r = 0; r < 65; ++r)
        {
            field.SetHeightAt(c, r, 0.5f * static_cast<float>(c - 32));
        }
    }
    return field;
}

TEST(FXTerrainSurfaceTest, PointsSegmentsAndTheFloor)
{
    const HeightField field = Slope();
    FXTerrainSurface surface;
    FXContact contact;
    EXPECT_FALSE(surface.IsPointBelow({0, -100, 0}, 0));  // nothing set
    EXPECT_FALSE(surface.IntersectSegment({{0, 10, 0}, {0, -20, 0}}, contact, 0));
    surface.Set(&field, nullptr);

    EXPECT_TRUE(surface.IsPointBelow({10.0f, 4.0f, 0.0f}, 1));
    EXPECT_FALSE(surface.IsPointBelow({10.0f, 6.0f, 0.0f}, 1));
    surface.GetSurfacePoint({10.0f, 40.0f, 3.0f}, contact, 1);
    EXPECT_FLOAT_EQ(contact.position.y, 5.0f);
    EXPECT_EQ(contact.kind, FXContact::Ground);
    EXPECT_GT(contact.normal.y, 0.8f);
    EXPECT_LT(contact.normal.x, 0.0f);  // facing down the slope

    // From below: the contact is the start point.
    ASSERT_TRUE(surface.IntersectSegment({{10.0f, 2.0f, 0.0f}, {0.0f, 10.0f, 0.0f}}, contact, 1));
    EXPECT_EQ(contact.t, 0.0f);
    EXPECT_EQ(contact.position.y, 2.0f);
    // From above: the crossing, as a fraction of the segment.
    ASSERT_TRUE(surface.IntersectSegment({{0.0f, 10.0f, 0.0f}, {0.0f, -20.0f, 0.0f}}, contact, 1));
    EXPECT_NEAR(contact.t, 0.5f, 1e-3f);
    EXPECT_NEAR(contact.position.y, 0.0f, 0.02f);
    EXPECT_FALSE(surface.IntersectSegment({{0.0f, 10.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, contact, 1));
    EXPECT_EQ(contact.t, 0.0f);

    EXPECT_TRUE(surface.IsAboveFloor({{0, -20.9f, 0}, {1, -20.9f, 1}}));  // lowest -16, margin 5
    EXPECT_FALSE(surface.IsAboveFloor({{0, -30, 0}, {1, -21.5f, 1}}));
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
    EXPECT_EQ(filter.GetRejectedCount(), 1u);
    filter.SetEnabled(false);
    EXPECT_TRUE(filter.AllowSpawn({0, 0, -50}, 1.0f, 2.0f));
    EXPECT_EQ(filter.GetRejectedCount(), 1u);
    ra::CameraManager::Destroy();
    EXPECT_TRUE(filter.AllowSpawn({0, 0, -50}, 1.0f, 2.0f));
}
}  // namespace
