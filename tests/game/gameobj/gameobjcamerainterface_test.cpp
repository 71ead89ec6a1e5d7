// The running match's camera for the in-game UI: the ground point the camera looks at, and
// the key controls switched on and off.
#include "game/game/src/gameobj/gameobjcamerainterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/corvane/testworld.h"
#include "engine/math/camera.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/gameengine/ui/camerakeycontrols.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// Gives each test a global camera manager whose default camera has a known pose. A test that
// destroys the manager has to create it again before it ends.
class CameraInterfaceTest : public ::testing::Test
{
protected:
    CameraInterfaceTest()
    {
        ra::CameraManager::Create();
        // Eye 10 m up and 10 m back, looking 45 degrees down towards the origin.
        const float h = std::sqrt(0.5f);
        // Row 1 is the camera's up axis, row 2 its view direction (0, -h, h) and row 3 the eye.
        // With h = 0.707 the view drops as fast as it moves forward, so from (0, 10, -10) it meets
        // height 0 at the origin.
        Math::Matrix4f transform;
        transform.m[1][1] = h;
        transform.m[1][2] = h;
        transform.m[2][1] = -h;
        transform.m[2][2] = h;
        transform.m[3][0] = 0.0f;
        transform.m[3][1] = 10.0f;
        transform.m[3][2] = -10.0f;
        Math::Camera& camera = ra::CameraManager::Instance()->GetDefaultCamera();
        camera.SetNearFarDistances(1.0f, 100.0f);
        camera.SetTransform(transform);
    }
    ~CameraInterfaceTest() override { ra::CameraManager::Destroy(); }
};

TEST_F(CameraInterfaceTest, FocusPointIsTheTerrainHitElseTheEndOfTheView)
{
    const std::unique_ptr<Dirt::TerrainData> data =
        Dirt::TerrainData::MakeFlat(65, 65, 64.0f, 64.0f);
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildTerrain(*data);
    corvanetest::TestWorld world(1);

    GameObjCameraInterface withoutGround(nullptr, &world);
    Math::Vector3f point;
    ASSERT_TRUE(withoutGround.GetFocusPoint(point));
    // No terrain: the far end of the view axis.
    const float reach = 100.0f * std::sqrt(0.5f);
    EXPECT_NEAR(point.x, 0.0f, 1e-3f);
    EXPECT_NEAR(point.y, 10.0f - reach, 1e-3f);
    EXPECT_NEAR(point.z, -10.0f + reach, 1e-3f);

    world.SetTerrain(terrain.get());
    GameObjCameraInterface cameras(nullptr, &world);
    ASSERT_TRUE(cameras.GetFocusPoint(point));
    EXPECT_NEAR(point.x, 0.0f, 1e-2f);
    EXPECT_NEAR(point.y, 0.0f, 1e-2f);
    EXPECT_NEAR(point.z, 0.0f, 1e-2f);
    // The world was given a plain pointer to the terrain, which this test owns, so it is taken
    // back before the terrain goes.
    world.SetTerrain(nullptr);

    EXPECT_EQ(cameras.GetTopCamera(), cameras.GetCamera());  // an empty stack
    Math::Camera pushed;
    ra::CameraManager::Instance()->PushCamera(&pushed);
    EXPECT_EQ(cameras.GetTopCamera(), &pushed);
    // The manager holds the address of a local camera and outlives the test body, so the camera
    // must be popped here.
    ra::CameraManager::Instance()->PopCamera(&pushed);
}

TEST_F(CameraInterfaceTest, NoFocusPointWithoutACameraManager)
{
    ra::CameraManager::Destroy();
    GameObjCameraInterface cameras(nullptr, nullptr);
    Math::Vector3f point;
    EXPECT_FALSE(cameras.GetFocusPoint(point));
    EXPECT_EQ(cameras.GetCamera(), nullptr);
    // Gives the fixture's destructor a manager to destroy.
    ra::CameraManager::Create();
}

TEST_F(CameraInterfaceTest, InputSwitchesTheKeyControls)
{
    CameraKeyControls keys;
    GameObjCameraInterface cameras(&keys, nullptr);
    cameras.SetCameraInputEnabled(false);
    EXPECT_TRUE(keys.IsDisabled());
    cameras.SetCameraInputEnabled(true);
    EXPECT_FALSE(keys.IsDisabled());
    GameObjCameraInterface withoutKeys(nullptr, nullptr);
    // Without key controls the event is reported as not handled.
    EXPECT_FALSE(withoutKeys.HandleCameraInput(Plat::InputEvent{}));
}
}  // namespace
