// The game visuals' rebuilds on the null device: a change of "Reflections" starts the game view
// again, after the water reflection took the new mode, so that the new water view can make its
// texture; an unchanged setting does not.
#include "game/game/src/app/gamevis.h"

#include <gtest/gtest.h>

#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/systemconfig.h"
#include "game/viz/scene.h"
#include "game/viz/vizmanager.h"
#include "game/viz/waterreflectionsettings.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/shadowmapmanager.h"

namespace
{
class GameVisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pm::DeviceOptionList options;
        ASSERT_TRUE(pm::Device::InspectDevices(options));
        ASSERT_TRUE(
            pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options, 0));
        pm::ModeSettings mode;
        mode.width = 1280;
        mode.height = 720;
        mode.bitsPerPixel = 32;
        mode.surfaceFlags = pm::kSurfaceFlagsAll;
        ASSERT_TRUE(pm::Device::Instance()->SetMode(mode));
        ASSERT_TRUE(Viz::Manager::Initialize());
        ASSERT_TRUE(ShadowMapManager::Create());
        CreateSceneRegistry();
        SystemConfig::Initialize();
        context.PushCamera(&camera);
    }
    void TearDown() override
    {
        WaterReflectionSettings::Destroy();
        SystemConfig::Shutdown();
        DestroySceneRegistry();
        ShadowMapManager::Destroy();
        Viz::Manager::Shutdown();
        pm::Device::Shutdown();
        pm::ShaderGlobals::Reset();
    }

    Math::Camera camera;
    WorldVisContext context;
};

TEST_F(GameVisTest, AReflectionsChangeRebuildsWithTheNewMode)
{
    const Dictionary::Key reflections = Dictionary::Instance().GetKey("Reflections");
    SystemConfig::Instance().SetSetting(reflections, 0);
    {
        GameVis vis(context);
        // The game view's callback is registered before the reflection's record exists: its
        // rebuild still sees the new mode.
        WaterReflectionSettings& settings = WaterReflectionSettings::Create();
        vis.SetWater(true);
        vis.Start();
        ASSERT_EQ(vis.GetStartCount(), 1);
        EXPECT_EQ(settings.mode, 2);

        SystemConfig::Instance().SetSetting(reflections, 1);
        EXPECT_EQ(vis.GetStartCount(), 2);
        EXPECT_EQ(settings.mode, 1);
        EXPECT_GT(GetSceneCount(), 0);

        SystemConfig::Instance().SetSetting(reflections, 1);  // unchanged: no rebuild
        EXPECT_EQ(vis.GetStartCount(), 2);
    }
    // The game visuals' callback went with them.
    SystemConfig::Instance().SetSetting(reflections, 0);
    EXPECT_EQ(WaterReflectionSettings::Instance()->mode, 0);
}
}  // namespace
