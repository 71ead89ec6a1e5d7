// The War Room's star map and briefing of the sample campaign on the GL device (llvmpipe),
// 1024 x 768: our movies read by the movie loader, filled by the panels and drawn by the UI
// renderer. The star map shows both planet discs and the two blips of day 1 where their slots
// lie on Orveth's disc; the briefing of mission 1 fills its reward box with the mission's
// wargear. Skipped with the reason when there is no EGL device. The pictures are written to
// the temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombriefing.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomstarmap.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfrenderer.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/tempfolder.h"
#include "support/uipicture.h"
#include "warroomtestsupport.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// What our movies draw (docs of the movies: their own clips).
constexpr uint32_t kBackdrop = 0xFF0A0E1Au;
constexpr uint32_t kOrvethDisc = 0xFFB86A34u;
constexpr uint32_t kDolmaraDisc = 0xFF4E6E9Au;
constexpr uint32_t kAvailableBlip = 0xFF30D060u;
constexpr uint32_t kRewardFrame = 0xFFB08A3Au;
constexpr uint32_t kBriefingBackdrop = 0xFF101622u;
constexpr uint32_t kMissingPicture = 0xFFFF00FFu;  // the renderer's colour for a missing one
// The discs: Orveth at (140, 170), 220 across; Dolmara at (600, 250), 180 across. A slot's blip
// (24 x 24) lies at its share of the disc.
struct Disc
{
    int32_t x;
    int32_t y;
    int32_t size;
};
constexpr Disc kOrveth = {140, 170, 220};
constexpr Disc kDolmara = {600, 250, 180};
constexpr float kSlotShares[6][2] = {{0.15f, 0.20f}, {0.60f, 0.25f}, {0.30f, 0.65f},
                                     {0.70f, 0.62f}, {0.45f, 0.05f}, {0.05f, 0.55f}};
constexpr int32_t kBlip = 24;

using testsupport::Near;

class WarRoomPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.IsLoaded());
        AFL2_REQUIRE_GL_THREADS("2", kWidth, kHeight);
        started = true;
        std::string error;
        ASSERT_TRUE(
            Localizer::ResLoad(std::string(AFL2_SAMPLE_DATA) + "/../Locale/english", &error))
            << error;
        RenderProxy::Init();
        ASSERT_TRUE(testsupport::CreateDescriptionLoader(glyphs, renderer));
        ASSERT_NE(warroomtest::StartSampleCampaign(folder), nullptr);
        controller = CreateWarRoomController();
    }
    void TearDown() override
    {
        DestroyWarRoomController();
        CampaignManager::Destroy();
        if (started)
        {
            SFMovieLoader::Destroy();
            renderer.Reset();
            glyphs.Reset();
            RenderProxy::Shutdown();
            pm::Device::Shutdown();
            Localizer::ResUnload();
        }
    }

    // Shown as the front end shows a panel it made hidden, over the whole window.
    static void Show(SFMovie& panel)
    {
        ASSERT_TRUE(panel.HasMovieView());
        panel.SetVisible(false);
        panel.SetVisible(true);
        GFxPtr<GFxMovieView> view(panel.GetMovieView());
        GFxViewport viewport;
        viewport.bufferWidth = kWidth;
        viewport.bufferHeight = kHeight;
        viewport.width = kWidth;
        viewport.height = kHeight;
        view->SetViewport(viewport);
    }
    void Draw(SFMovie& panel, const char* pictureName)
    {
        panel.Update(1.0f / 30.0f);
        pm::Device& device = *pm::Device::Instance();
        ASSERT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, 0xFF000000u, 1.0f, 0);
        panel.Render();
        device.EndScene();
        frame = device.GrabScreen();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->width, kWidth);
        ASSERT_EQ(frame->height, kHeight);
        std::vector<uint32_t> rows(frame->pixels.size());
        for (int32_t y = 0; y < kHeight; ++y)
        {
            std::copy_n(frame->pixels.begin() + static_cast<ptrdiff_t>(kHeight - 1 - y) * kWidth,
                        kWidth, rows.begin() + static_cast<ptrdiff_t>(y) * kWidth);
        }
        EXPECT_TRUE(pm::WritePNG((std::filesystem::temp_directory_path() / pictureName).string(),
                                 rows.data(), kWidth, kHeight));
    }
    uint32_t At(int32_t x, int32_t y) const
    {
        return frame->pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + x];
    }
    // The middle of slot `slot`'s blip on the disc.
    static std::pair<int32_t, int32_t> SlotCentre(const Disc& disc, int32_t slot)
    {
        return {
            disc.x + static_cast<int32_t>(static_cast<float>(disc.size) * kSlotShares[slot][0]) +
                kBlip / 2,
            disc.y + static_cast<int32_t>(static_cast<float>(disc.size) * kSlotShares[slot][1]) +
                kBlip / 2};
    }

    testsupport::SampleCampaignData data;
    testsupport::TempFolder folder;
    bool started = false;
    GFxPtr<SFFontGlue> glyphs;
    GFxPtr<SFRenderer> renderer;
    WarRoomController* controller = nullptr;
    std::unique_ptr<pm::Device::FrameGrab> frame;
};

// Both discs, Orveth's blips of day 1 in slots 1 and 2 and no other blip.
TEST_F(WarRoomPictureTest, TheStarMapShowsBothDiscsAndTheBlipsOfDayOne)
{
    WarRoomStarmap map;  // through the movie loader, as the front end makes it
    Show(map);
    Draw(map, "war_room_starmap.png");
    EXPECT_TRUE(Near(At(4, 4), kBackdrop, 3));
    EXPECT_TRUE(
        Near(At(kOrveth.x + kOrveth.size / 2, kOrveth.y + kOrveth.size / 2), kOrvethDisc, 3));
    EXPECT_TRUE(
        Near(At(kDolmara.x + kDolmara.size / 2, kDolmara.y + kDolmara.size / 2), kDolmaraDisc, 3));
    for (int32_t slot = 0; slot < 6; ++slot)
    {
        const auto [ox, oy] = SlotCentre(kOrveth, slot);
        const bool day1 = slot == 1 || slot == 2;
        EXPECT_TRUE(Near(At(ox, oy), day1 ? kAvailableBlip : kOrvethDisc, 3)) << "orveth " << slot;
        const auto [dx, dy] = SlotCentre(kDolmara, slot);
        EXPECT_TRUE(Near(At(dx, dy), kDolmaraDisc, 3)) << "dolmara " << slot;
    }
}

// Mission 1's one reward, its wargear, fills the first reward box; the other two stay hidden.
TEST_F(WarRoomPictureTest, TheBriefingOfMissionOneFillsItsRewardBox)
{
    controller->SelectMission(0);
    WarRoomBriefing briefing;
    Show(briefing);
    Draw(briefing, "war_room_briefing.png");
    EXPECT_TRUE(Near(At(4, 300), kBriefingBackdrop, 3));
    // The boxes lie at x 520, 680 and 840, y 420, 144 across.
    EXPECT_TRUE(Near(At(520 + 4, 420 + 4), kRewardFrame, 3));
    EXPECT_TRUE(Near(At(680 + 4, 420 + 4), kBriefingBackdrop, 3));
    EXPECT_TRUE(Near(At(840 + 4, 420 + 4), kBriefingBackdrop, 3));
    // The mission's banner, the planet's picture and the enemy race's emblem are our pictures:
    // drawn, and none of them missing.
    for (const auto& [x, y] : {std::pair{32 + 230, 32 + 60}, std::pair{520 + 100, 32 + 60},
                               std::pair{744 + 60, 32 + 60}})
    {
        EXPECT_FALSE(Near(At(x, y), kMissingPicture, 8)) << x << "," << y;
        EXPECT_FALSE(Near(At(x, y), 0xFF1E2636u, 3)) << x << "," << y;  // the empty frame
    }
}
}  // namespace
