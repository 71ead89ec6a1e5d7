// The credits mid-roll on the GL device (llvmpipe), 1024 x 768: our credits movie read by the
// movie loader, played by the runtime under the credits screen and drawn by the UI renderer.
// The rolling texts lie inside the list area and nothing of them above its top. Skipped with
// the reason when there is no EGL device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfrenderer.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/tempfolder.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kClearColour = 0xFF000000u;
constexpr uint32_t kListFill = 0xFF1C2430u;  // the list area, as the movie gives it
constexpr const char* kDataSource = "creditspicture-data";

using testsupport::Near;

// Brighter than anything but the texts (which are near white).
bool IsLight(uint32_t argb)
{
    for (int shift : {16, 8, 0})
    {
        if (((argb >> shift) & 0xFFu) < 0x70u)
        {
            return false;
        }
    }
    return true;
}

class CreditsPictureTest : public ::testing::Test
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
        ASSERT_TRUE(testsupport::CreateDescriptionLoader(m_glyphs, m_renderer));
        m_loaderMade = true;
    }
    void TearDown() override
    {
        if (m_loaderMade)
        {
            SFMovieLoader::Destroy();
        }
        m_renderer.Reset();
        m_glyphs.Reset();
        RenderProxy::Shutdown();
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }

    uint32_t At(const pm::Device::FrameGrab& frame, int32_t x, int32_t y) const
    {
        return frame.pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + x];
    }

    GFxPtr<SFFontGlue> m_glyphs;
    GFxPtr<SFRenderer> m_renderer;
    bool m_loaderMade = false;
};

TEST_F(CreditsPictureTest, MidRollTheTextsLieInsideTheListArea)
{
    testsupport::TempFolder folder;
    CreditsScreen screen;  // through the movie loader, as the front end makes it
    ASSERT_TRUE(screen.HasMovieView());
    screen.SetCreditsFile(
        folder.Write("credits.lua",
                     "Credits = { { Title = 'Programming', Data = { 'The AFL2 developers' } } }"));
    // The screen's own placement: scaled by the height and centred.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 1280;
    int32_t height = 1200;
    screen.AdjustViewport(kWidth, kHeight, 1.0f, left, top, width, height);
    GFxPtr<GFxMovieView> view(screen.GetMovieView());
    GFxViewport viewport;
    viewport.bufferWidth = kWidth;
    viewport.bufferHeight = kHeight;
    viewport.left = left;
    viewport.top = top;
    viewport.width = width;
    viewport.height = height;
    view->SetViewport(viewport);
    screen.Show({});
    // Fifteen seconds of the thirty-second roll.
    for (int frame = 0; frame < 225; ++frame)
    {
        screen.Update(1.0f / 15.0f);
    }

    pm::Device& device = *pm::Device::Instance();
    ASSERT_TRUE(device.BeginScene());
    device.Clear(pm::kClearColour | pm::kClearDepth, kClearColour, 1.0f, 0);
    view->Display();
    device.EndScene();
    const std::unique_ptr<pm::Device::FrameGrab> frame = device.GrabScreen();
    ASSERT_NE(frame, nullptr);
    if (const char* keep = std::getenv("AFL2_KEEP_PICTURES"); keep != nullptr && *keep != 0)
    {
        std::vector<uint32_t> rows(frame->pixels.size());
        for (int32_t y = 0; y < kHeight; ++y)
        {
            std::copy_n(frame->pixels.begin() + static_cast<ptrdiff_t>(kHeight - 1 - y) * kWidth,
                        kWidth, rows.begin() + static_cast<ptrdiff_t>(y) * kWidth);
        }
        const std::string path =
            (std::filesystem::temp_directory_path() / "credits_midroll.png").string();
        pm::WritePNG(path, rows.data(), kWidth, kHeight);
        std::printf("credits picture: %s\n", path.c_str());
    }

    // The list area: where its fill colour shows.
    int32_t listLeft = kWidth, listTop = kHeight, listRight = -1, listBottom = -1;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            if (Near(At(*frame, x, y), kListFill, 3))
            {
                listLeft = std::min(listLeft, x);
                listTop = std::min(listTop, y);
                listRight = std::max(listRight, x + 1);
                listBottom = std::max(listBottom, y + 1);
            }
        }
    }
    ASSERT_GT(listRight - listLeft, 100);
    ASSERT_GT(listBottom - listTop, 100);
    // Text: light pixels (the list, the background and the empty legal line are dark).
    int inside = 0;
    int outside = 0;
    int aboveTop = 0;
    int32_t highest = kHeight;
    int32_t lowest = -1;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            if (!IsLight(At(*frame, x, y)))
            {
                continue;
            }
            const bool in = x >= listLeft && x < listRight && y >= listTop && y < listBottom;
            ++(in ? inside : outside);
            aboveTop += y < listTop ? 1 : 0;
            highest = std::min(highest, y);
            lowest = std::max(lowest, y);
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(aboveTop, 0);
    // Mid-roll: the texts have climbed from the bottom of the area and not reached its top.
    const int32_t quarter = (listBottom - listTop) / 4;
    EXPECT_GT(highest, listTop + quarter / 2) << highest;
    EXPECT_LT(lowest, listBottom - quarter) << lowest;
}
}  // namespace
