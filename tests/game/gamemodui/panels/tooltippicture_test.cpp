// The tooltip panel's picture on the GL device (llvmpipe), 1024 x 768: our tooltip movie loaded
// through the movie loader, a plain tooltip shown after the pointer rested, drawn and read
// back. Skipped with the reason when there is no EGL device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kClearColour = 0xFFFFFFFFu;  // far from the tooltip's dark box
constexpr const char* kDataSource = "tooltippicture-data";

class TooltipPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        AFL2_REQUIRE_GL_THREADS("2", kWidth, kHeight);
        RenderProxy::Init();
        ASSERT_TRUE(testsupport::CreateDescriptionLoader(glyphs, renderer));
        ASSERT_TRUE(Plat::Window::SetClientSize(kWidth, kHeight));
        clock.Advance(10000 * 1000LL);
        Plat::Time::SetClock(&clock);
        SFMovieManager::Create();
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        Plat::Time::SetClock(nullptr);
        Plat::Input::Shutdown();
        Plat::Window::Shutdown();
        if (SFMovieLoader::GetLoader() != nullptr)
        {
            SFMovieLoader::Destroy();
        }
        renderer.Reset();
        glyphs.Reset();
        RenderProxy::Shutdown();
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }

    void Draw()
    {
        pm::Device& device = *pm::Device::Instance();
        ASSERT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, kClearColour, 1.0f, 0);
        SFMovieManager::Instance()->RenderLayers();
        device.EndScene();
        frame = device.GrabScreen();
        ASSERT_NE(frame, nullptr);
    }
    uint32_t At(int32_t x, int32_t y) const
    {
        return frame->pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + x];
    }
    // Pixels that are not the clear colour, inside and outside the box.
    void CountDrawn(int32_t left, int32_t top, int32_t right, int32_t bottom, int& inside,
                    int& outside) const
    {
        inside = 0;
        outside = 0;
        for (int32_t y = 0; y < kHeight; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                if ((At(x, y) & 0x00FFFFFFu) == (kClearColour & 0x00FFFFFFu))
                {
                    continue;
                }
                const bool in = x >= left && x < right && y >= top && y < bottom;
                ++(in ? inside : outside);
            }
        }
    }

    Plat::VirtualClock clock;
    GFxPtr<SFFontGlue> glyphs;
    GFxPtr<SFRenderer> renderer;
    std::unique_ptr<pm::Device::FrameGrab> frame;
};

// Resting on the lower right quarter, the box (300 x 96) shows to the left of and above the
// cursor, and nothing else is drawn; before the rest is over nothing is drawn at all.
TEST_F(TooltipPictureTest, ThePlainTooltipShowsBesideTheCursorAfterTheRest)
{
    SFMovieManager& manager = *SFMovieManager::Instance();
    TooltipPanel* panel = TooltipPanel::AddToLayer(manager, TooltipPanel::kFrontEndLayer);
    ASSERT_TRUE(panel->HasMovieView());
    manager.Update(0.0f);
    Plat::Input::SetCursorPos(0.75f, 0.75f);  // (768, 576)
    Plat::InputEvent move;
    panel->OnInputEvent(move, false, false);

    const auto ask = [&manager]
    {
        TooltipRequest& request = manager.GetTooltipRequest();
        request.kind = TooltipPanel::Kind_Generic;
        request.SetIdentifier("/play_btn");
        request.texts[0] = LocString(std::u16string_view(u"Play"));
        request.texts[1] = LocString(std::u16string_view(u"Start a match"));
    };
    clock.Advance(150 * 1000LL);
    ask();
    panel->OnUpdate(0.0f);
    Draw();
    int inside = 0;
    int outside = 0;
    CountDrawn(0, 0, kWidth, kHeight, inside, outside);
    EXPECT_EQ(inside, 0) << "nothing before the rest";

    clock.Advance(51 * 1000LL);
    ask();
    panel->OnUpdate(0.0f);
    Draw();
    const int32_t left = 768 - 300;
    const int32_t top = 576 + 24 - 96 - 24;
    CountDrawn(left, top, left + 300, top + 96, inside, outside);
    EXPECT_GT(inside, 300 * 96 / 2) << "the box fills its place";
    EXPECT_EQ(outside, 0) << "nothing beside the box";
    // The box's colour (0xF0283442 over white) at its centre, left of and above the cursor.
    const uint32_t centre = At(left + 150, top + 48 - 30);
    EXPECT_LT((centre >> 16) & 0xFFu, 0x60u);
    EXPECT_LT(centre & 0xFFu, 0x70u);
    EXPECT_GT(centre & 0xFFu, (centre >> 16) & 0xFFu);  // bluish, as the fill
}
}  // namespace
