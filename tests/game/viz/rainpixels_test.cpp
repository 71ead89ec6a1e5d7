// The rain in the world view on the GL device: under a rain atmosphere (weather "rain1") the
// streaks fall ahead of the camera and the splashes land on the ground of the near tile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/resource/warehouse.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/rainmaterial.h"
#include "shared/renderanim/rainparticles.h"
#include "shared/renderanim/rainsplashmaker.h"
#include "shared/renderanim/renderanim.h"

namespace
{
constexpr int32_t kSide = 128;
constexpr const char* kDataSource = "rain-pixels-data";
constexpr const char* kGeneratedSource = "rain-pixels-generated";

class RainPixelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kGeneratedSource, AFL2_GENERATED_DATA, 1));
        std::string reason;
        if (!pm::StartOffscreenDevice(true, kSide, kSide, reason))
        {
            if (!pm::Device::GetGLUnavailableReason().empty())
            {
                GTEST_SKIP() << reason;
            }
            FAIL() << reason;
        }
        // The render-animation module: the texture loaders the splash page packs through, and
        // the light manager.
        ASSERT_TRUE(ra::Startup("Data:"));
        context = std::make_unique<WorldVisContext>();
        auto atmosphere = std::make_unique<ra::Atmosphere>();
        ra::WeatherSettings& weather = atmosphere->GetData().weather;
        weather.weatherType = "rain1";
        weather.rainRate = 400.0f;
        weather.fallSpeedBias = 12.0f;
        weather.streakWidth = 0.03f;
        weather.streakLength = 0.5f;
        weather.splashRate = 50.0f;
        weather.splashLifetime = 30.0f;
        atmosphere->SetRainTexture("rain_streak.tga");
        context->SetAtmosphere(std::move(atmosphere));
        // A camera 2 units above the ground looking along +z, a little down.
        Math::Matrix4f transform;
        const Math::Vector3f rows[4] = {
            {1, 0, 0}, {0, 0.97f, 0.243f}, {0, -0.243f, 0.97f}, {0.5f, 2.0f, 0.5f}};
        for (int i = 0; i < 4; ++i)
        {
            transform.m[i][0] = rows[i].x;
            transform.m[i][1] = rows[i].y;
            transform.m[i][2] = rows[i].z;
            transform.m[i][3] = i == 3 ? 1.0f : 0.0f;
        }
        camera.SetAspect(1.0f);
        camera.SetNearFarDistances(0.1f, 100.0f);
        camera.SetTransform(transform);
        camera.Update();
        view = std::make_unique<WorldView>(context.get(),
                                           [this]() -> const Math::Camera& { return camera; });
    }
    void TearDown() override
    {
        view.reset();
        context.reset();
        Inv::Warehouse::Instance().Flush();
        ra::Shutdown();
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kGeneratedSource);
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }
    ra::WeatherSettings& Weather() { return context->GetAtmosphere()->GetData().weather; }
    std::unique_ptr<pm::Device::FrameGrab> Frame()
    {
        pm::Device& device = *pm::Device::Instance();
        EXPECT_TRUE(device.BeginScene());
        view->BeginRender();
        Viz::ViewRenderLists lists;
        view->Render(lists);
        view->EndRender();
        device.EndScene();
        return device.GrabScreen();
    }
    // Lands every splash that waits for a surface on the flat ground (y 0) of "default", as
    // the ground's provider does between the queueing and the drawing.
    void LandPendingOnTheGround()
    {
        ra::RainSplashMaker& splashes = *context->GetRainSplashes();
        for (uint32_t i = 0; i < splashes.GetPendingCount(); ++i)
        {
            splashes.GetPendingPosition(i)[1] = 0.0f;
            splashes.SetPendingMaterial(i, Dictionary::Instance().GetKey("default"));
        }
    }

    std::unique_ptr<WorldVisContext> context;
    Math::Camera camera;
    std::unique_ptr<WorldView> view;
};

TEST_F(RainPixelsTest, StreaksChangeTheFrameAndSplashesLieOnTheNearGround)
{
    ra::RainSplashMaker& maker = *context->GetRainSplashes();
    ASSERT_GT(maker.GetEffects().size(), 1u) << "the splash configuration loads";
    ASSERT_NE(maker.GetMaterial(), nullptr);
    EXPECT_NE(maker.GetMaterial()->GetTexture(), maker.GetMaterial()->GetDefaultTexture())
        << "the splash page holds the splash sheet";
    EXPECT_NE(context->GetAtmosphere()->GetData().rainTexture, nullptr) << "the streak loads";
    for (int i = 0; i < 10; ++i)
    {
        context->UpdateRain(0.05f);
    }
    ASSERT_GT(context->GetRain()->GetDrops().size(), 1000u);
    ASSERT_GT(context->GetRainSplashes()->GetSplashes().size(), 100u);

    Weather().rainSwitch = 0.0f;  // the dry frame: nothing of the rain draws
    const std::unique_ptr<pm::Device::FrameGrab> dry = Frame();
    Weather().rainSwitch = 1.0f;
    Frame();  // queues the splashes; the ground lands them
    LandPendingOnTheGround();
    const pm::DeviceCallCounts before = pm::Device::Instance()->GetCallCounts();
    const std::unique_ptr<pm::Device::FrameGrab> wet = Frame();
    ASSERT_NE(dry, nullptr);
    ASSERT_NE(wet, nullptr);
    EXPECT_EQ(pm::Device::Instance()->GetCallCounts().refusedDraws - before.refusedDraws, 0);

    size_t changed = 0;
    size_t changedBelowHorizon = 0;
    for (size_t i = 0; i < wet->pixels.size(); ++i)
    {
        if (wet->pixels[i] != dry->pixels[i])
        {
            ++changed;
            // Rows from the bottom: the lower third of the frame shows the near ground.
            changedBelowHorizon += i / static_cast<size_t>(kSide) < kSide / 3 ? 1 : 0;
        }
    }
    const size_t all = wet->pixels.size();
    EXPECT_GT(changed, all / 100) << "streaks and splashes show";
    EXPECT_LT(changed, all * 3 / 4) << "the rain does not cover the frame";
    EXPECT_GT(changedBelowHorizon, 0u) << "splashes on the near ground";

    // Every splash quad drawn stands on the ground of the tile ahead of the camera.
    const ra::RainSplashMaker& splashes = *context->GetRainSplashes();
    ASSERT_GE(splashes.GetLastVertexCount(), 4);
    const pm::VertexBuffer& vertices = *splashes.GetVertexSet();
    const float half = splashes.GetHalfTileSizeX();
    for (int32_t v = 0; v < splashes.GetLastVertexCount(); ++v)
    {
        float p[3];
        std::memcpy(p,
                    vertices.GetBytes().data() + static_cast<size_t>(v) * 48 +
                        static_cast<size_t>(vertices.GetElementOffset(0, 0)),
                    sizeof p);
        EXPECT_GE(p[1], 0.0f) << v;
        EXPECT_LE(p[1], 0.1f) << v;  // a part's own lift only
        EXPECT_LE(std::fabs(p[0] - 0.5f), half + 1.0f) << v;
        EXPECT_GE(p[2], 0.5f + half * 0.97f - half - 1.0f) << v;
        EXPECT_LE(p[2], 0.5f + half * 0.97f + half + 1.0f) << v;
    }
}
}  // namespace
