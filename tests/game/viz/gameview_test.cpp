// The game view over the null device: the scenes and views of a match in their order (four
// scenes and three views; water's view and scene, the post-process scene after the world scene), a
// second set-up that keeps nothing of the first, and a destruction that leaves the registry empty
// and the visualisation manager without its views.
#include "game/viz/gameview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "game/viz/scene.h"
#include "game/viz/shadowview.h"
#include "game/viz/vizmanager.h"
#include "game/viz/waterview.h"
#include "game/viz/worldscene.h"
#include "game/viz/worldview.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/shadowmapmanager.h"

namespace
{
using CallLog = std::vector<std::string>;

std::vector<std::string> SceneNames()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < GetSceneCount(); ++i)
    {
        names.emplace_back(GetSceneName(i));
    }
    return names;
}

const std::vector<std::string> kMatchScenes = {"MiniMapScene", "ShadowFar", "ShadowNear",
                                               "WorldScene"};

// A scene and a view that say when they go.
class MarkerScene final : public Scene::Scene
{
public:
    explicit MarkerScene(CallLog& log) : m_log(log) {}
    ~MarkerScene() override { m_log.push_back("scene deleted"); }
    void Render() override {}
    const char* GetName() const override { return "Marker"; }

private:
    CallLog& m_log;
};
class MarkerView final : public Viz::View
{
public:
    explicit MarkerView(CallLog& log) : m_log(log) {}
    ~MarkerView() override { m_log.push_back("view deleted"); }
    const Math::Camera& GetCamera() const override { return m_camera; }
    void SetRenderTarget(Viz::RenderTarget*) override {}
    void SetDepthStencil(Viz::DepthStencil*) override {}
    void BeginRender() override {}
    bool EndRender() override { return true; }
    int32_t GetViewClass() const override { return Viz::kWorldView; }

private:
    CallLog& m_log;
    Math::Camera m_camera;
};

class GameViewTest : public ::testing::Test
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
        context = std::make_unique<WorldVisContext>();
        context->PushCamera(&camera);
    }
    void TearDown() override
    {
        context.reset();
        DestroySceneRegistry();
        ShadowMapManager::Destroy();
        Viz::Manager::Shutdown();
        pm::Device::Shutdown();
        pm::ShaderGlobals::Reset();
    }

    Math::Camera camera;
    std::unique_ptr<WorldVisContext> context;
};

TEST_F(GameViewTest, AMatchHasFourScenesAndThreeViewsInOrder)
{
    GameView view(context.get());
    EXPECT_EQ(GetSceneCount(), 0);  // construction touches neither
    EXPECT_TRUE(view.GetViews().empty());

    // Water adds its view before the world view and its scene before the world scene;
    // post-processing adds its scene after the world scene.
    struct Case
    {
        bool postProcess;
        bool water;
        std::vector<std::string> scenes;
    };
    const std::vector<std::string> withWater = {"MiniMapScene", "ShadowFar", "ShadowNear",
                                                "WaterScene", "WorldScene"};
    std::vector<std::string> withPostProcess = kMatchScenes;
    withPostProcess.emplace_back("PostProcess");
    std::vector<std::string> withBoth = withWater;
    withBoth.emplace_back("PostProcess");
    const Case cases[] = {
        {false, false, kMatchScenes},
        {false, true, withWater},
        {true, false, withPostProcess},
        {true, true, withBoth},
    };
    for (const Case& c : cases)
    {
        view.Setup(c.postProcess, c.water, context->GetAtmosphere());
        EXPECT_EQ(SceneNames(), c.scenes) << c.postProcess << c.water;
        ASSERT_EQ(view.GetViews().size(), c.water ? 4u : 3u);
        ShadowView* nearView = view.GetShadowView(0);
        ShadowView* farView = view.GetShadowView(1);
        ASSERT_NE(nearView, nullptr);
        ASSERT_NE(farView, nullptr);
        EXPECT_EQ(view.GetShadowView(2), nullptr);
        EXPECT_EQ(view.GetViews()[0], nearView);
        EXPECT_EQ(view.GetViews()[1], farView);
        EXPECT_EQ(view.GetViews().back(), view.GetWorldView());
        EXPECT_EQ(dynamic_cast<WaterView*>(view.GetViews()[2]) != nullptr, c.water);
        EXPECT_EQ(nearView->GetMapIndex(), 0);
        EXPECT_EQ(farView->GetMapIndex(), 1);
        // With post-processing the world scene draws into its own texture, else into the
        // frame.
        auto* worldScene = dynamic_cast<WorldScene*>(FindScene("WorldScene"));
        ASSERT_NE(worldScene, nullptr);
        EXPECT_EQ(view.GetWorldView()->IsRenderToTexture(), c.postProcess);
        if (c.postProcess)
        {
            ASSERT_NE(worldScene->GetTarget().GetTexture(), nullptr);
            EXPECT_EQ(worldScene->GetColourTarget(), worldScene->GetTarget().GetTarget());
        }
        else
        {
            EXPECT_EQ(worldScene->GetColourTarget(), pm::Device::Instance()->GetFrameSurface());
        }

        // A frame runs through the whole pipeline.
        Viz::Manager::Instance()->Update(1.0f / 30.0f);
        ASSERT_TRUE(pm::Device::Instance()->BeginScene());
        RunActiveScenes();
        pm::Device::Instance()->EndScene();
    }
}

TEST_F(GameViewTest, APostProcessSceneThatCannotBeSetUpGivesThePlainPipeline)
{
    // So wide a frame that the bright-pass texture would pass the device's texture limit.
    pm::ModeSettings mode;
    mode.width = 8192;
    mode.height = 64;
    mode.bitsPerPixel = 32;
    mode.surfaceFlags = pm::kSurfaceFlagsAll;
    mode.displayFlags = pm::kDisplayWindowed;
    ASSERT_TRUE(pm::Device::Instance()->SetMode(mode));
    GameView view(context.get());
    view.Setup(true, false, context->GetAtmosphere());
    EXPECT_EQ(SceneNames(), kMatchScenes);
    EXPECT_EQ(view.GetViews().size(), 3u);
    auto* worldScene = dynamic_cast<WorldScene*>(FindScene("WorldScene"));
    ASSERT_NE(worldScene, nullptr);
    EXPECT_FALSE(view.GetWorldView()->IsRenderToTexture());
    EXPECT_EQ(worldScene->GetColourTarget(), pm::Device::Instance()->GetFrameSurface());
    EXPECT_EQ(worldScene->GetTarget().GetTexture(), nullptr);
}

TEST_F(GameViewTest, ASecondSetupKeepsNothingOfTheFirst)
{
    CallLog log;
    GameView view(context.get());
    view.Setup(false, false, context->GetAtmosphere());
    AddScene(std::make_unique<MarkerScene>(log));
    view.AddView(new MarkerView(log));
    EXPECT_EQ(GetSceneCount(), 5);
    EXPECT_EQ(view.GetViews().size(), 4u);

    // As a "Shadows" change does: the pipeline is built again.
    view.Setup(false, false, context->GetAtmosphere());
    EXPECT_EQ(log, (CallLog{"scene deleted", "view deleted"}));
    EXPECT_EQ(SceneNames(), kMatchScenes);
    EXPECT_EQ(view.GetViews().size(), 3u);
    Viz::Manager::Instance()->Update(1.0f / 30.0f);  // no view of the first is visited
}

TEST_F(GameViewTest, DestructionEmptiesTheRegistryAndTheManager)
{
    CallLog log;
    {
        GameView view(context.get());
        view.Setup(false, false, context->GetAtmosphere());
        view.AddView(new MarkerView(log));
    }
    EXPECT_EQ(GetSceneCount(), 0);
    EXPECT_EQ(log, (CallLog{"view deleted"}));
    // The manager visits no view of the game view (each would be a freed one).
    Viz::Manager::Instance()->Update(1.0f / 30.0f);
    RunActiveScenes();
}

TEST_F(GameViewTest, WithoutTerrainTheShadowPlaneIsAtZero)
{
    GameView::TerrainVisPlaneInterface planes(context.get());
    EXPECT_FLOAT_EQ(planes.GetPlaneHeight(camera.GetFrustum(), context->GetAtmosphere()), 0.0f);
    GameView::TerrainVisPlaneInterface none(nullptr);
    EXPECT_FLOAT_EQ(none.GetPlaneHeight(camera.GetFrustum(), nullptr), 0.0f);
}
}  // namespace
