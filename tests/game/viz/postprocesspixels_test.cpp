// The post-process scene on the GL device (skipped with EGL's error when no device can be made):
// a picture drawn into an RGBA16F texture, bright above and dark below, is finished into the
// frame. The frame keeps the picture's rows where they were, the bright parts glow past their
// edge with blur on and not with blur off, and the half-size blur holds the full-size blur
// scaled down.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/simvis/simvis.h"
#include "game/viz/postprocessscene.h"
#include "game/viz/shadowdebug.h"
#include "support/renderdevice.h"

namespace
{
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 180;
constexpr uint32_t kDark = 0xFF303030u;
constexpr uint32_t kBright = 0xFFFFFFFFu;

using Grab = pm::Device::FrameGrab;

// The pixel at (x, y) from the top left of a grab (whose first row is the bottom one).
uint32_t PixelAt(const Grab& grab, int32_t x, int32_t y)
{
    return grab.pixels[static_cast<size_t>((grab.height - 1 - y) * grab.width + x)];
}

int32_t Green(uint32_t argb)
{
    return static_cast<int32_t>((argb >> 8) & 0xFFu);
}

class PostProcessPixelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SystemConfig::Initialize();
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("PostProcessing"), 2);
        AFL2_REQUIRE_GL(kWidth, kHeight);
        SimVis::SetLuaBindingHooks(&BindShadowDebugCommands, &UnbindShadowDebugCommands);
        m_registered = m_lua.RegisterLibrary(SimVis::kLuaLibraryName);
        ASSERT_TRUE(m_registered);
        ASSERT_NE(PostProcessDebugSwitches::Instance(), nullptr);
        ASSERT_TRUE(PostProcessDebugSwitches::Instance()->IsBlurOn());  // "PostProcessing" 2
        pm::RenderTextureDesc desc;
        desc.width = kWidth;
        desc.height = kHeight;
        desc.format = pm::kSurfaceRGBA16FTexture;
        desc.name = "test scene picture";
        picture = Device().CreateRenderTexture(desc);
        ASSERT_NE(picture, nullptr);
        scene = std::make_unique<PostProcessScene>(
            [this] { return picture.get(); }, [] { return Device().GetFrameSurface(); }, nullptr);
        ASSERT_TRUE(scene->Setup());
    }
    void TearDown() override
    {
        scene.reset();
        picture.reset();
        if (m_registered)
        {
            m_lua.DeRegisterLibrary(SimVis::kLuaLibraryName);
        }
        SimVis::SetLuaBindingHooks(nullptr, nullptr);
        testsupport::StopTestDevice();
        pm::ShaderGlobals::Reset();
        SystemConfig::Shutdown();
    }
    static pm::Device& Device() { return *pm::Device::Instance(); }

    // The picture: dark, with a bright rectangle from (x0, y0) to (x1, y1) in clip space.
    void DrawPicture(float x0, float y0, float x1, float y1)
    {
        ASSERT_TRUE(Device().BeginScene());
        pm::RenderSurface* const targets[1] = {picture->GetSurface()};
        ASSERT_TRUE(Device().SetRenderTargets(targets, 1, nullptr));
        Device().SetView(pm::View{});
        Device().ClearTargets(pm::kClearColour, kDark, 1.0f, 0);
        const pm::ImmediateVertex quad[6] = {
            {x0, y0, 0.0f, kBright, 0.0f, 0.0f}, {x1, y0, 0.0f, kBright, 0.0f, 0.0f},
            {x1, y1, 0.0f, kBright, 0.0f, 0.0f}, {x0, y0, 0.0f, kBright, 0.0f, 0.0f},
            {x1, y1, 0.0f, kBright, 0.0f, 0.0f}, {x0, y1, 0.0f, kBright, 0.0f, 0.0f}};
        EXPECT_TRUE(Device().DrawImmediate(nullptr, Dictionary::Instance().GetKey("default"),
                                           pm::kPrimitiveTriangleList, quad, 6));
        Device().SetRenderTargets(nullptr, 0, nullptr);
        Device().EndScene();
    }
    Grab Finish()
    {
        Grab grab;
        EXPECT_TRUE(Device().BeginScene());
        Device().ClearTargets(pm::kClearColour, 0xFFFF00FFu, 1.0f, 0);
        scene->Render();
        Device().EndScene();
        if (const std::unique_ptr<Grab> frame = Device().GrabScreen())
        {
            grab = *frame;
        }
        return grab;
    }
    bool Run(const std::string& code) { return m_lua.RunString(code.c_str(), false); }

    Velloc m_lua{"post-process pixels"};
    bool m_registered = false;
    std::unique_ptr<pm::RenderTexture> picture;
    std::unique_ptr<PostProcessScene> scene;
};

TEST_F(PostProcessPixelsTest, ABrightSkyGlowsPastItsEdgeWithBlurOnly)
{
    // The top third bright as a sky, the rest dark ground: the edge at row 60.
    DrawPicture(-1.0f, 1.0f, 1.0f, 1.0f / 3.0f);
    const Grab bloom = Finish();
    ASSERT_EQ(bloom.width, kWidth);
    ASSERT_TRUE(scene->DidBlurLastFrame());
    ASSERT_TRUE(Run("postprocess_toggle_blur()"));
    const Grab plain = Finish();
    ASSERT_EQ(plain.width, kWidth);
    ASSERT_FALSE(scene->DidBlurLastFrame());

    const int32_t column = kWidth / 2;
    // Without blur the picture comes through row for row (rows counted from the top).
    EXPECT_GE(Green(PixelAt(plain, column, 30)), 250);
    EXPECT_NEAR(Green(PixelAt(plain, column, 120)), 0x30, 3);
    EXPECT_NEAR(Green(PixelAt(plain, column, 61)), 0x30, 3);
    // Just below the sky the blurred frame is brighter, less so row by row; far below it is
    // as without blur.
    for (int32_t y = 60; y <= 63; ++y)
    {
        EXPECT_GT(Green(PixelAt(bloom, column, y)), Green(PixelAt(plain, column, y)) + 8)
            << "row " << y;
        EXPECT_GT(Green(PixelAt(bloom, column, y)), Green(PixelAt(bloom, column, y + 1)))
            << "row " << y;
    }
    EXPECT_NEAR(Green(PixelAt(bloom, column, 150)), Green(PixelAt(plain, column, 150)), 3);
}

TEST_F(PostProcessPixelsTest, TheHalfSizeBlurHoldsTheFullSizeBlurScaledDown)
{
    // A bright square in the left half of the picture.
    DrawPicture(-0.75f, 0.25f, -0.25f, -0.25f);
    Finish();
    ASSERT_TRUE(scene->DidBlurLastFrame());
    Grab full;
    Grab half;
    ASSERT_TRUE(Device().ReadRenderTexture(*scene->GetBlurTexture(1), full));
    ASSERT_TRUE(Device().ReadRenderTexture(*scene->GetBlurTexture(3), half));
    ASSERT_EQ(full.width, 455 * 2);  // 320 x 180: 910 x 512 and 455 x 256
    ASSERT_EQ(half.width, 455);
    ASSERT_EQ(half.height, 256);
    // Both are lit at the square's centre and dark on the right, each at its own size.
    EXPECT_GT(Green(PixelAt(full, full.width / 4, full.height / 2)), 100);
    EXPECT_GT(Green(PixelAt(half, half.width / 4, half.height / 2)), 100);
    EXPECT_LT(Green(PixelAt(full, full.width * 3 / 4, full.height / 2)), 8);
    EXPECT_LT(Green(PixelAt(half, half.width * 3 / 4, half.height / 2)), 8);
}
}  // namespace
