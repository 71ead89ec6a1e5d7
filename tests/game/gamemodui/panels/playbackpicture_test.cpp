// The replay controls on the GL device (llvmpipe), 1024 x 768: the playback panel loaded
// through the movie loader at the HUD scale (0.64 here), driven by its binding for a replay
// stepped up to twice its speed. The bar's filled share is the replay's progress, and of the
// four speed indicators only the 2x one shows. Skipped with the reason when there is no EGL
// device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingplaybackpanel.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/playbackpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "support/uipicture.h"

namespace
{
constexpr uint32_t kClear = 0xFF808080u;  // the battlefield's stand-in
// playback_panel_v2.uid
constexpr uint32_t kBarFill = 0xFF30C060u;
constexpr uint32_t kBarBack = 0xFF20262Eu;
constexpr uint32_t kHalfSpeed = 0xFF4060D0u;
constexpr uint32_t kNormalSpeed = 0xFF60B0B0u;
constexpr uint32_t kDoubleSpeed = 0xFFE0A020u;
constexpr uint32_t kQuadrupleSpeed = 0xFFD03040u;

class ReplaySession : public PlaybackSession
{
public:
    ReplayClock GetReplayClock(const World* /*world*/) override { return {2000, 754, 10.0f}; }
    bool IsPaused() override { return false; }
    void Pause() override {}
    void UnPause() override {}
    float GetSimulationRate() override { return rate; }
    void SetSimulationRate(float value) override { rate = value; }

    float rate = 10.0f;
};

class PlaybackPictureTest : public testsupport::UIPictureTest
{
protected:
    PlaybackPictureTest() : UIPictureTest({"playbackpicture-data", "2", kClear}) {}
    void SetUp() override
    {
        ResetHUDScaleForTest();
        UIPictureTest::SetUp();
    }
    void TearDown() override
    {
        m_host.reset();
        UIPictureTest::TearDown();
        ClearPanelMovieID(PlaybackPanel::kPanelSlot);
        ResetHUDScaleForTest();
    }

    std::unique_ptr<BindingHost> m_host;
};

TEST_F(PlaybackPictureTest, TheBarFillsToTheReplaysProgressAtTwiceTheSpeed)
{
    SFMovieManager& manager = *SFMovieManager::Instance();
    auto* panel = new PlaybackPanel();
    ASSERT_TRUE(panel->HasMovieView());
    manager.AddMovie(panel, PlaybackPanel::kLayer);
    manager.ProcessRequestQueue();
    m_host = std::make_unique<BindingHost>(nullptr, nullptr);
    auto session = std::make_unique<ReplaySession>();
    ReplaySession& replay = *session;
    auto* binding = new BindingPlaybackPanel(m_host.get(), std::move(session));
    m_host->AddBinding(binding);
    const BindingUpdateContext context(nullptr, nullptr, nullptr, nullptr);
    m_host->Update(context);
    m_host->QueueWidgetPress(binding, BindingPlaybackPanel::Press_FastForward);
    m_host->ProcessPending(context);
    m_host->Update(context);
    ASSERT_EQ(replay.rate, 20.0f);
    for (int i = 0; i < 3; ++i)
    {
        DrawFrame();
    }

    const testsupport::Extent fill = ExtentOf(kBarFill, 4);
    const testsupport::Extent back = ExtentOf(kBarBack, 4);
    ASSERT_GT(fill.count, 0);
    ASSERT_GT(back.count, 0);
    // The bar lies at stage (630, 60), 470 x 20: at 0.64 from about (403, 38), 301 wide.
    EXPECT_NEAR(fill.left, 403, 2);
    EXPECT_NEAR(fill.top, 38, 2);
    EXPECT_NEAR(back.right, 403 + 301 - 1, 2);
    const double share = static_cast<double>(fill.right - fill.left + 1) /
                         static_cast<double>(back.right - fill.left + 1);
    EXPECT_NEAR(share, 754.0 / 2000.0, 0.02);

    EXPECT_GT(ExtentOf(kDoubleSpeed, 4).count, 0) << "the 2x indicator";
    for (const uint32_t other : {kHalfSpeed, kNormalSpeed, kQuadrupleSpeed})
    {
        EXPECT_EQ(ExtentOf(other, 4).count, 0) << std::hex << other;
    }
    EXPECT_TRUE(testsupport::Near(At(200, 200), kClear, 2)) << "the battlefield below it";
}
}  // namespace
