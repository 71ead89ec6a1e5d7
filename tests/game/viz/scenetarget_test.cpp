// Scene render targets and the world scene over the null device: what a set-up makes and
// answers, the world scene drawing into the frame without targets of its own, its targets
// rebuilt on mode changes and dropped when the device stops, and a device without a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "game/viz/scene.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldscene.h"

namespace
{
using CallLog = std::vector<std::string>;

pm::ModeSettings Mode(int32_t width, int32_t height)
{
    pm::ModeSettings mode;
    mode.width = width;
    mode.height = height;
    mode.bitsPerPixel = 32;
    mode.surfaceFlags = pm::kSurfaceFlagsAll;
    return mode;
}

bool StartNullDevice()
{
    pm::DeviceOptionList options;
    return pm::Device::InspectDevices(options) &&
           pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options, 0);
}

// A view that logs its drawing and keeps the targets it is given.
class TargetView final : public Viz::View
{
public:
    explicit TargetView(CallLog& log) : m_log(log) {}
    const Math::Camera& GetCamera() const override { return m_camera; }
    void SetRenderTarget(Viz::RenderTarget* target) override { colour = target; }
    void SetDepthStencil(Viz::DepthStencil* surface) override { depth = surface; }
    void BeginRender() override { m_log.push_back("begin"); }
    void Render(Viz::ViewRenderLists&) override { m_log.push_back("render"); }
    bool EndRender() override
    {
        m_log.push_back("end");
        return true;
    }
    int32_t GetViewClass() const override { return Viz::kWorldView; }

    Viz::RenderTarget* colour = nullptr;
    Viz::DepthStencil* depth = nullptr;

private:
    CallLog& m_log;
    Math::Camera m_camera;
};

class SceneTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartNullDevice());
        ASSERT_TRUE(Device().SetMode(Mode(1280, 720)));
    }
    void TearDown() override { pm::Device::Shutdown(); }
    static pm::Device& Device() { return *pm::Device::Instance(); }
    static pm::SurfaceCallCounts Counts() { return Device().GetSurfaceCallCounts(); }
};

TEST_F(SceneTargetTest, BothNamesAreNeededForATarget)
{
    SceneRenderTarget target;
    // Only a target name: the target is made, the set-up fails.
    EXPECT_FALSE(target.Setup("Only target", 64, 32, false, pm::kSurfaceRGBA8,
                              pm::kSurfaceRGBA8Texture, nullptr));
    ASSERT_NE(target.GetTarget(), nullptr);
    EXPECT_EQ(target.GetTarget()->GetWidth(), 64);
    EXPECT_EQ(target.GetTarget()->GetName(), Dictionary::Instance().GetKey("Only target"));
    EXPECT_EQ(target.GetTexture(), nullptr);
    EXPECT_EQ(Counts().renderTargetsCreated, 1);

    // Only a texture name: the previous target goes, the texture is made, the set-up fails.
    EXPECT_FALSE(target.Setup(nullptr, 64, 32, false, pm::kSurfaceRGBA8, pm::kSurfaceRGBA8Texture,
                              "Only texture"));
    EXPECT_EQ(target.GetTarget(), nullptr);
    ASSERT_NE(target.GetTexture(), nullptr);
    EXPECT_EQ(Counts().renderTexturesCreated, 1);

    target.Release();
    EXPECT_EQ(target.GetTexture(), nullptr);
}

TEST_F(SceneTargetTest, ACompleteTargetMustFitTheFramesDepthSurface)
{
    SceneRenderTarget target;
    EXPECT_TRUE(target.Setup(WorldScene::kTargetName, 1280, 720, false, pm::kSurfaceRGBA8,
                             pm::kSurfaceRGBA8Texture, WorldScene::kTextureName));
    ASSERT_NE(target.GetTarget(), nullptr);
    ASSERT_NE(target.GetTexture(), nullptr);
    EXPECT_EQ(target.GetTexture()->GetWidth(), 1280);
    EXPECT_EQ(target.GetTexture()->GetHeight(), 720);
    EXPECT_EQ(target.GetTexture()->GetFormat(), pm::kSurfaceRGBA8Texture);
    // Both are made at another size, but the frame's depth surface cannot go with them.
    EXPECT_FALSE(target.Setup(WorldScene::kTargetName, 640, 360, false, pm::kSurfaceRGBA8,
                              pm::kSurfaceRGBA8Texture, WorldScene::kTextureName));
    EXPECT_NE(target.GetTarget(), nullptr);
    EXPECT_NE(target.GetTexture(), nullptr);
    // A size the device refuses leaves the members empty.
    EXPECT_FALSE(target.Setup("Too large", 1 << 20, 4, false, pm::kSurfaceRGBA8,
                              pm::kSurfaceRGBA8Texture, "Too large texture"));
    EXPECT_EQ(target.GetTarget(), nullptr);
    EXPECT_EQ(target.GetTexture(), nullptr);
}

TEST_F(SceneTargetTest, WithoutRenderToTextureTheWorldSceneDrawsIntoTheFrame)
{
    ASSERT_TRUE(Viz::Manager::Initialize());
    CallLog log;
    TargetView view(log);
    Viz::Manager::Instance()->AddView(&view);
    {
        WorldScene::ViewLink link;
        link.view = &view;
        WorldScene scene(link);
        EXPECT_STREQ(scene.GetName(), "WorldScene");
        ASSERT_TRUE(scene.Setup());
        EXPECT_EQ(scene.GetColourTarget(), Device().GetFrameSurface());
        EXPECT_EQ(SurfaceOf(view.colour), Device().GetFrameSurface());
        EXPECT_EQ(SurfaceOf(view.depth), Device().GetFrameDepthStencil());
        EXPECT_EQ(scene.GetTarget().GetTarget(), nullptr);

        scene.Render();
        EXPECT_EQ(log, (CallLog{"begin", "render", "end"}));
        // A mode change hands the view the new frame; no target is made at any point.
        ASSERT_TRUE(Device().SetMode(Mode(800, 600)));
        EXPECT_EQ(SurfaceOf(view.colour), Device().GetFrameSurface());
        EXPECT_EQ(SurfaceOf(view.colour)->GetWidth(), 800);
        EXPECT_EQ(Counts().renderTargetsCreated, 0);
        EXPECT_EQ(Counts().renderTexturesCreated, 0);
        EXPECT_EQ(Counts().resolves, 0);
    }
    // Gone: its callbacks with it, the view without targets.
    EXPECT_EQ(view.colour, nullptr);
    EXPECT_EQ(view.depth, nullptr);
    const int32_t sent = Counts().eventsSent;
    ASSERT_TRUE(Device().SetMode(Mode(1280, 720)));
    EXPECT_EQ(Counts().eventsSent, sent);
    Viz::Manager::Instance()->RemoveView(&view);
    Viz::Manager::Shutdown();
}

TEST_F(SceneTargetTest, TheWorldSceneFailsOnlyWithoutAFrame)
{
    CallLog log;
    TargetView view(log);
    WorldScene::ViewLink link;
    link.view = &view;
    pm::Device::Shutdown();
    {
        WorldScene scene(link);
        EXPECT_FALSE(scene.Setup());  // no device
    }
    ASSERT_TRUE(StartNullDevice());  // a device without a mode has no frame
    {
        WorldScene scene(link);
        EXPECT_FALSE(scene.Setup());
        EXPECT_EQ(scene.GetColourTarget(), nullptr);
        scene.Render();  // draws nothing
        EXPECT_TRUE(log.empty());
    }
}

// A world scene whose view renders to a texture (as it will under post-processing).
class RenderToTextureTest : public SceneTargetTest
{
protected:
    void SetUp() override
    {
        SceneTargetTest::SetUp();
        SystemConfig::Initialize();
        link.view = &view;
        link.rendersToTexture = [] { return true; };
        link.ensureDepthPrePass = [this] { return prePassMade; };
        link.softParticlesOff = [this] { ++softParticlesOff; };
    }
    void TearDown() override
    {
        SystemConfig::Shutdown();
        SceneTargetTest::TearDown();
    }
    static void SetSetting(const char* name, int32_t value)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey(name), value);
    }

    CallLog log;
    TargetView view{log};
    WorldScene::ViewLink link;
    bool prePassMade = true;
    int32_t softParticlesOff = 0;
};

TEST_F(RenderToTextureTest, TheTargetFollowsModeChangesAndTheSetting)
{
    WorldScene scene(link);
    ASSERT_TRUE(scene.Setup());
    const SceneRenderTarget& target = scene.GetTarget();
    ASSERT_NE(target.GetTarget(), nullptr);
    EXPECT_EQ(scene.GetColourTarget(), target.GetTarget());
    EXPECT_EQ(SurfaceOf(view.colour), target.GetTarget());
    EXPECT_EQ(SurfaceOf(view.depth), Device().GetFrameDepthStencil());
    EXPECT_EQ(target.GetTarget()->GetWidth(), 1280);
    EXPECT_EQ(target.GetTarget()->GetFormat(), pm::kSurfaceRGBA8);
    EXPECT_EQ(target.GetTexture()->GetFormat(), pm::kSurfaceRGBA8Texture);
    EXPECT_EQ(softParticlesOff, 0);

    // "PostProcessing" 2 takes effect at the next mode change, with the new size.
    SetSetting("PostProcessing", 2);
    EXPECT_EQ(target.GetTarget()->GetFormat(), pm::kSurfaceRGBA8);
    ASSERT_TRUE(Device().SetMode(Mode(800, 600)));
    ASSERT_NE(target.GetTarget(), nullptr);
    EXPECT_EQ(target.GetTarget()->GetWidth(), 800);
    EXPECT_EQ(target.GetTarget()->GetHeight(), 600);
    EXPECT_EQ(target.GetTarget()->GetFormat(), pm::kSurfaceRGBA16F);
    EXPECT_EQ(target.GetTexture()->GetFormat(), pm::kSurfaceRGBA16FTexture);
    EXPECT_EQ(SurfaceOf(view.colour), target.GetTarget());
}

TEST_F(RenderToTextureTest, RenderingResolvesIntoTheTexture)
{
    ASSERT_TRUE(Viz::Manager::Initialize());
    Viz::Manager::Instance()->AddView(&view);
    {
        WorldScene scene(link);
        ASSERT_TRUE(scene.Setup());
        ASSERT_TRUE(Device().BeginScene());
        scene.Render();
        Device().EndScene();
        EXPECT_EQ(log, (CallLog{"begin", "render", "end"}));
        EXPECT_EQ(Counts().resolves, 1);
    }
    Viz::Manager::Instance()->RemoveView(&view);
    Viz::Manager::Shutdown();
}

TEST_F(RenderToTextureTest, TheDeviceStoppingDropsTheTargets)
{
    WorldScene scene(link);
    ASSERT_TRUE(scene.Setup());
    pm::Device::Shutdown();
    EXPECT_EQ(scene.GetTarget().GetTarget(), nullptr);
    EXPECT_EQ(scene.GetTarget().GetTexture(), nullptr);
    EXPECT_EQ(view.colour, nullptr);
    EXPECT_EQ(view.depth, nullptr);
    // A new device does not hear the old scene.
    ASSERT_TRUE(StartNullDevice());
    ASSERT_TRUE(Device().SetMode(Mode(640, 480)));
    EXPECT_EQ(scene.GetTarget().GetTarget(), nullptr);
    EXPECT_EQ(Counts().eventsSent, 0);
}

TEST_F(RenderToTextureTest, AFailedSoftParticleTargetTurnsThemOff)
{
    prePassMade = false;
    WorldScene scene(link);
    EXPECT_TRUE(scene.Setup());  // the scene itself stands
    EXPECT_EQ(softParticlesOff, 1);
    ASSERT_TRUE(Device().SetMode(Mode(800, 600)));  // events 3 and 4 each rebuild
    EXPECT_EQ(softParticlesOff, 3);
}

TEST(WorldSceneProbeTest, NoModeOffersTargetsWithoutThePostProcessScene)
{
    EXPECT_FALSE(ProbeWorldSceneTargets(1280, 720, false));
}

TEST(WorldSceneProbeTest, ModesOfferTheTargetsWithPostProcessingAndABrightPass)
{
    ASSERT_TRUE(StartNullDevice());
    SystemConfig::Initialize();
    struct Case
    {
        int32_t postProcessing;
        int32_t width;
        int32_t height;
        bool offered;
    };
    const Case cases[] = {
        {0, 1280, 720, false},  // no post-processing: nothing is asked
        {1, 1280, 720, true},  {2, 1280, 720, true},
        {2, 800, 600, true},   {2, 8192, 64, false},  // the bright pass would be 65536 wide
        {2, 0, 720, false},
    };
    for (const Case& c : cases)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("PostProcessing"),
                                            c.postProcessing);
        EXPECT_EQ(ProbeWorldSceneTargets(c.width, c.height, false), c.offered)
            << c.postProcessing << " " << c.width << " x " << c.height;
    }
    SystemConfig::Shutdown();
    pm::Device::Shutdown();
}
}  // namespace
