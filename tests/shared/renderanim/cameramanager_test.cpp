#include "shared/renderanim/cameramanager.h"

#include <gtest/gtest.h>

namespace
{
class CameraManagerTest : public testing::Test
{
protected:
    void SetUp() override { ra::CameraManager::Create(); }
    void TearDown() override { ra::CameraManager::Destroy(); }
    ra::CameraManager& Manager() { return *ra::CameraManager::Instance(); }
};

TEST_F(CameraManagerTest, CurrentCameraIsTheTopOfTheStackOrTheDefault)
{
    EXPECT_EQ(&Manager().GetCurrentCamera(), &Manager().GetDefaultCamera());
    Math::Camera game;
    Math::Camera cinematic;
    Manager().PushCamera(&game);
    EXPECT_EQ(&Manager().GetCurrentCamera(), &game);
    Manager().PushCamera(&cinematic);
    Manager().PushCamera(nullptr);
    EXPECT_EQ(&Manager().GetCurrentCamera(), &cinematic);
    // Popping a camera below the top leaves the top current.
    EXPECT_TRUE(Manager().PopCamera(&game));
    EXPECT_EQ(&Manager().GetCurrentCamera(), &cinematic);
    EXPECT_FALSE(Manager().PopCamera(&game));
    EXPECT_TRUE(Manager().PopCamera(&cinematic));
    EXPECT_EQ(&Manager().GetCurrentCamera(), &Manager().GetDefaultCamera());
}

TEST_F(CameraManagerTest, UpdatesReachEveryRegisteredCamera)
{
    float total = 0.0f;
    const int32_t id = Manager().AddCamera([&](float seconds, bool) { total += seconds; });
    Manager().AddCamera([&](float seconds, bool paused) { total += paused ? 0.0f : seconds; });
    Manager().Update(0.5f, false);
    EXPECT_EQ(total, 1.0f);
    Manager().RemoveCamera(id);
    Manager().Update(0.25f, true);
    EXPECT_EQ(total, 1.0f);
}
}  // namespace
