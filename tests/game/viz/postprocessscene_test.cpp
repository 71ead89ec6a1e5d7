// The post-process and picture-in-picture scenes over the null device: the sizes of the
// bright-pass and blur textures, set-ups that fail and succeed again, the passes a frame draws
// with blur on and off, and the picture-in-picture target.
#include "game/viz/postprocessscene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/simvis/simvis.h"
#include "game/viz/pipscene.h"
#include "game/viz/shadowdebug.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldscene.h"
#include "support/renderdevice.h"

namespace
{
// Checks the scenes by what they ask of the device, through call counts, texture sizes, bound
// surfaces and shader globals, since no pixels are read back. PostProcessSceneTest starts a 1280 x
// 720 device and a picture of that size; MakeScene feeds the picture to a scene and RunFrame
// reports what one frame cost. PostProcessSwitchesTest adds the configuration and the Lua commands
// around that, so its tests can toggle blur and exposure by script. A scene needs a successful
// Setup before its frames draw anything, and has to be gone before the device stops.
std::unique_ptr<pm::RenderTexture> MakePicture(int32_t width, int32_t height)
{
    pm::RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = pm::kSurfaceRGBA8Texture;
    desc.name = "test picture";
    return pm::Device::Instance()->CreateRenderTexture(desc);
}

class PostProcessSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 1280, 720, reason)) << reason;
        picture = MakePicture(1280, 720);
        ASSERT_NE(picture, nullptr);
    }
    // The scenes are locals of the test bodies and are already destroyed here. The picture goes
    // before the device that made it, and the shader globals are reset so that no test reads
    // values left by another.
    void TearDown() override
    {
        picture.reset();
        testsupport::StopTestDevice();
        pm::ShaderGlobals::Reset();
    }
    static pm::Device& Device() { return *pm::Device::Instance(); }
    std::unique_ptr<PostProcessScene> MakeScene()
    {
        // The input is asked for through `this` when the scene calls it, not fixed now, so a test
        // can replace `picture` before Setup and get textures of the new size. The scene must not
        // outlive the fixture.
        return std::make_unique<PostProcessScene>(
            [this] { return picture.get(); }, [] { return Device().GetFrameSurface(); }, nullptr);
    }
    // Draw items and resolves of one frame of the scene.
    std::pair<int32_t, int32_t> RunFrame(PostProcessScene& scene)
    {
        // The device's counters are running totals, so a frame's share is the difference between
        // before and after.
        const int32_t draws = Device().GetCallCounts().drawItems;
        const int32_t copies = Device().GetSurfaceCallCounts().resolves;
        EXPECT_TRUE(Device().BeginScene());
        scene.Render();
        Device().EndScene();
        return {Device().GetCallCounts().drawItems - draws,
                Device().GetSurfaceCallCounts().resolves - copies};
    }

    std::unique_ptr<pm::RenderTexture> picture;
};

// Plain arithmetic, so it needs no fixture or device. The height is fixed at 512 and the width is
// truncated: 800 x 600 gives 800 * 512 / 600 = 682.67, so 682.
TEST(BrightPassSizeTest, HeightIs512AtThePicturesAspect)
{
    struct Case
    {
        int32_t width, height, brightWidth, brightHeight;
    };
    const Case cases[] = {
        {1280, 720, 910, 512},  // 910.2 truncated
        {1920, 1080, 910, 512}, {800, 600, 682, 512}, {512, 512, 512, 512},
        {1024, 2048, 256, 512}, {0, 720, 0, 0},       {1280, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starting at -1 shows that both results are written even for an empty picture, where 0 x
        // 0 is expected.
        int32_t width = -1;
        int32_t height = -1;
        BrightPassSize(c.width, c.height, width, height);
        EXPECT_EQ(width, c.brightWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.brightHeight) << c.width << " x " << c.height;
    }
}

TEST_F(PostProcessSceneTest, TexturesFollowThePicture)
{
    struct Case
    {
        int32_t width, height, fullWidth, fullHeight, halfWidth, halfHeight;
    };
    // The half sizes are the full ones divided by two: 910 x 512 gives 455 x 256, and 682 gives
    // 341.
    const Case cases[] = {
        {1280, 720, 910, 512, 455, 256},
        {800, 600, 682, 512, 341, 256},
        {640, 640, 512, 512, 256, 256},
    };
    for (const Case& c : cases)
    {
        // The previous round's scene has already been destroyed, so nothing still uses the picture
        // released here.
        picture = MakePicture(c.width, c.height);
        auto scene = MakeScene();
        ASSERT_TRUE(scene->Setup()) << c.width;
        EXPECT_TRUE(scene->IsActive());
        ASSERT_NE(scene->GetBrightTexture(), nullptr);
        EXPECT_EQ(scene->GetBrightTexture()->GetWidth(), c.fullWidth);
        EXPECT_EQ(scene->GetBrightTexture()->GetHeight(), c.fullHeight);
        EXPECT_EQ(scene->GetBrightTexture()->GetFormat(), picture->GetFormat());
        for (int32_t i = 0; i < PostProcessScene::kBlurTextures; ++i)
        {
            const pm::RenderTexture* blur = scene->GetBlurTexture(i);
            ASSERT_NE(blur, nullptr) << i;
            // Textures 0 and 1 are full size, the later ones half size.
            EXPECT_EQ(blur->GetWidth(), i < 2 ? c.fullWidth : c.halfWidth) << c.width << " " << i;
            EXPECT_EQ(blur->GetHeight(), i < 2 ? c.fullHeight : c.halfHeight)
                << c.width << " " << i;
        }
        // An index past the last blur texture gives null.
        EXPECT_EQ(scene->GetBlurTexture(4), nullptr);
        EXPECT_STREQ(scene->GetName(), "PostProcess");
    }
}

TEST_F(PostProcessSceneTest, AFailedSetupCanSucceedLater)
{
    // No input at all: false at once, nothing made.
    PostProcessScene without(
        {}, [] { return Device().GetFrameSurface(); }, nullptr);
    EXPECT_FALSE(without.Setup());
    EXPECT_EQ(without.GetBrightTexture(), nullptr);

    // A picture so wide that its bright-pass texture is beyond the device's limit, then one
    // that fits: the second set-up builds the scene.
    std::unique_ptr<pm::RenderTexture> wide = MakePicture(8192, 64);
    ASSERT_NE(wide, nullptr);
    // Captured by reference below, so pointing it at another picture changes the input of the same
    // scene object between two set-ups.
    pm::RenderTexture* current = wide.get();
    PostProcessScene scene([&current] { return current; },
                           [] { return Device().GetFrameSurface(); }, nullptr);
    // At a height of 512 the 8192 x 64 picture needs a bright pass 8192 * 512 / 64 = 65536 wide.
    // The failure must leave the scene inactive and holding no bright-pass texture.
    EXPECT_FALSE(scene.Setup());
    EXPECT_FALSE(scene.IsActive());
    EXPECT_EQ(scene.GetBrightTexture(), nullptr);
    EXPECT_EQ(RunFrame(scene), std::make_pair(0, 0));  // an inactive scene draws nothing

    current = picture.get();
    EXPECT_TRUE(scene.Setup());
    EXPECT_TRUE(scene.IsActive());
    // A full count of passes shows that the failed attempt left nothing behind that stops the
    // scene from drawing.
    EXPECT_EQ(RunFrame(scene).first, 6);

    // Released, it draws nothing until set up again.
    scene.Release();
    EXPECT_EQ(RunFrame(scene), std::make_pair(0, 0));
    EXPECT_TRUE(scene.Setup());
}

TEST_F(PostProcessSceneTest, AFrameDrawsSixPassesAndOneScaledCopy)
{
    auto scene = MakeScene();
    ASSERT_TRUE(scene->Setup());
    // Switched on beforehand, so the check after the frame can tell whether the scene restores the
    // caller's setting.
    Device().SetWireframe(true);
    // Bright pass, four blur passes, the combine; the full-size blur copied into the half size.
    EXPECT_EQ(RunFrame(*scene), std::make_pair(6, 1));
    // This fixture binds no debug switches, so the frame also shows that blur runs without them.
    EXPECT_TRUE(scene->DidBlurLastFrame());
    EXPECT_TRUE(Device().IsWireframe());  // put back after the passes
    EXPECT_EQ(Device().GetBoundRenderTarget(), Device().GetFrameSurface());
    EXPECT_EQ(Device().GetCallCounts().refusedDraws, 0);

    // The exposure window of a neutral atmosphere: scale 1, offset 0.
    pm::ShaderGlobals::Vector4 exposure{};
    // The values are read after the frame; the ASSERT stops the test if the global was not set,
    // before its contents are compared.
    ASSERT_TRUE(pm::ShaderGlobals::GetVector4("exposure_control", exposure));
    EXPECT_EQ(exposure, (pm::ShaderGlobals::Vector4{1.0f, 1.0f, 1.0f, 0.0f}));
    pm::ShaderGlobals::Vector4 desaturation{};
    ASSERT_TRUE(pm::ShaderGlobals::GetVector4("desaturation", desaturation));
    EXPECT_EQ(desaturation, (pm::ShaderGlobals::Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(PostProcessSceneTest, ScaledCopyIsRefusedForDepthAndTheSameTexture)
{
    std::unique_ptr<pm::RenderTexture> half = MakePicture(640, 360);
    pm::RenderTextureDesc depthDesc;
    depthDesc.width = 640;
    depthDesc.height = 360;
    depthDesc.format = pm::kSurfaceDepth;
    depthDesc.name = "test depth";
    std::unique_ptr<pm::RenderTexture> depth = Device().CreateRenderTexture(depthDesc);
    ASSERT_NE(half, nullptr);
    ASSERT_NE(depth, nullptr);
    // The accepted case: 1280 x 720 colour into 640 x 360 colour. The depth texture has the same
    // size as `half`, so the refusals with it come from its format, once as target and once as
    // source.
    EXPECT_TRUE(Device().CopyScaled(*picture, *half));
    EXPECT_FALSE(Device().CopyScaled(*picture, *picture));
    EXPECT_FALSE(Device().CopyScaled(*picture, *depth));
    EXPECT_FALSE(Device().CopyScaled(*depth, *half));
}

// With the debug switches bound: blur follows "PostProcessing" and its toggle.
class PostProcessSwitchesTest : public PostProcessSceneTest
{
protected:
    void SetUp() override
    {
        // The configuration and its "PostProcessing" value are in place before the switches come
        // up. The hooks are set before RegisterLibrary, after which the switches are expected to
        // exist.
        SystemConfig::Initialize();
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("PostProcessing"), 2);
        PostProcessSceneTest::SetUp();
        SimVis::SetLuaBindingHooks(&BindShadowDebugCommands, &UnbindShadowDebugCommands);
        ASSERT_TRUE(m_lua.RegisterLibrary(SimVis::kLuaLibraryName));
        ASSERT_NE(PostProcessDebugSwitches::Instance(), nullptr);
    }
    void TearDown() override
    {
        // The library is deregistered while the unbind hook is still set. The device stops next,
        // and the configuration, which was started first, goes last.
        m_lua.DeRegisterLibrary(SimVis::kLuaLibraryName);
        SimVis::SetLuaBindingHooks(nullptr, nullptr);
        PostProcessSceneTest::TearDown();
        SystemConfig::Shutdown();
    }
    bool Run(const std::string& code) { return m_lua.RunString(code.c_str(), false); }

    // A member, so each test, having its own fixture object, starts with a new Lua state.
    Velloc m_lua{"post-process commands"};
};

TEST_F(PostProcessSwitchesTest, BlurOffDrawsTwoPassesAndBlurOnAgainRemakesTheSurfaces)
{
    auto scene = MakeScene();
    ASSERT_TRUE(scene->Setup());
    ASSERT_TRUE(Run("postprocess_toggle_blur()"));
    ASSERT_FALSE(PostProcessDebugSwitches::Instance()->IsBlurOn());
    // With blur off the four blur passes and the scaled copy drop out: 6 draws become 2, and 1
    // resolve becomes 0.
    EXPECT_EQ(RunFrame(*scene), std::make_pair(2, 0));  // bright pass and combine
    EXPECT_FALSE(scene->DidBlurLastFrame());
    EXPECT_NE(scene->GetBlurTexture(1), nullptr);  // the textures stay

    ASSERT_TRUE(Run("postprocess_toggle_blur()"));
    EXPECT_EQ(RunFrame(*scene), std::make_pair(6, 1));
    EXPECT_TRUE(scene->DidBlurLastFrame());

    // Set up with blur off: no blur textures until blur is switched on.
    ASSERT_TRUE(Run("postprocess_toggle_blur()"));
    // The switch belongs to no single scene: this one is set up while blur is already off from the
    // toggle above.
    auto lazy = MakeScene();
    ASSERT_TRUE(lazy->Setup());
    EXPECT_EQ(lazy->GetBlurTexture(0), nullptr);
    ASSERT_TRUE(Run("postprocess_toggle_blur()"));
    // The missing blur textures are made within this frame, which already draws the full set of
    // passes.
    EXPECT_EQ(RunFrame(*lazy), std::make_pair(6, 1));
    EXPECT_NE(lazy->GetBlurTexture(3), nullptr);
}

TEST_F(PostProcessSwitchesTest, ExposureSwitchReachesTheCombinePass)
{
    auto scene = MakeScene();
    ASSERT_TRUE(scene->Setup());
    // Exposure starts on, so the first toggle is expected to read false and the second true.
    for (bool on : {false, true})
    {
        ASSERT_TRUE(Run("postprocess_toggle_exposure()"));
        RunFrame(*scene);
        // Seeded with the wrong answer, so a Get that reports success without writing the value
        // still fails the check.
        bool enabled = !on;
        ASSERT_TRUE(
            pm::ShaderGlobals::Get("exposureEnabled", pm::ShaderGlobals::kTypeBool, &enabled));
        EXPECT_EQ(enabled, on);
    }
}

// A view that keeps the targets it is given.
class TargetView final : public Viz::View
{
public:
    const Math::Camera& GetCamera() const override { return m_camera; }
    void SetRenderTarget(Viz::RenderTarget* target) override { colour = target; }
    void SetDepthStencil(Viz::DepthStencil* surface) override { depth = surface; }
    // Draws nothing, so what the device counts during the picture comes from the scene and not
    // from this view.
    void BeginRender() override {}
    bool EndRender() override { return true; }
    int32_t GetViewClass() const override { return Viz::kWorldView; }

    // Not owned. Starting at null lets the test see whether the scene has handed over a target
    // yet.
    Viz::RenderTarget* colour = nullptr;
    Viz::DepthStencil* depth = nullptr;

private:
    Math::Camera m_camera;
};

TEST_F(PostProcessSceneTest, PictureInPictureDrawsItsViewIntoItsTarget)
{
    // The manager must be up before the scene and outlive it; the inner block destroys the view
    // and both scenes before Shutdown.
    ASSERT_TRUE(Viz::Manager::Initialize());
    {
        TargetView view;
        PIPScene scene(&view);
        EXPECT_STREQ(scene.GetName(), "PIPScene");
        scene.Render();  // no target yet: nothing happens
        EXPECT_EQ(view.colour, nullptr);
        // The picture is drawn with the frame's own depth surface, 1280 x 720 here, so a 640 x 360
        // target is refused.
        EXPECT_FALSE(scene.SetupTarget(640, 360));  // not usable with the frame's depth
        ASSERT_TRUE(scene.SetupTarget(1280, 720));
        ASSERT_NE(scene.GetTarget().GetTexture(), nullptr);
        EXPECT_EQ(scene.GetTarget().GetTexture()->GetWidth(), 1280);

        // Taken after SetupTarget, so only the resolve of the Render below is counted.
        const int32_t copies = Device().GetSurfaceCallCounts().resolves;
        ASSERT_TRUE(Device().BeginScene());
        scene.Render();
        Device().EndScene();
        EXPECT_EQ(SurfaceOf(view.colour), scene.GetTarget().GetTarget());
        EXPECT_EQ(SurfaceOf(view.depth), Device().GetFrameDepthStencil());
        EXPECT_EQ(Device().GetSurfaceCallCounts().resolves, copies + 1);
        // Starts false, so the true expected below has to come from the shader global.
        bool fogOfWar = false;
        ASSERT_TRUE(pm::ShaderGlobals::Get("g_bFogOfWar", pm::ShaderGlobals::kTypeBool, &fogOfWar));
        EXPECT_TRUE(fogOfWar);  // back on after the picture
        // A post-process scene can finish the picture.
        PostProcessScene post([&scene] { return scene.GetTarget().GetTexture(); },
                              [] { return Device().GetFrameSurface(); }, nullptr);
        // `post` is declared after `scene` and so is destroyed first; its input lambda refers to
        // `scene`.
        EXPECT_TRUE(post.Setup());
    }
    Viz::Manager::Shutdown();
}
}  // namespace
