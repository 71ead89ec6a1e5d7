// The game-over window on the GL device (llvmpipe), 1024 x 768: the panel loaded through the
// movie loader, shown at the match's end by its binding for a local player who won, fades the
// victory plate in over the battlefield; the plate's colour fills its rectangle around the
// window, the view-battlefield button shows its "/up" colour, and outside the plate the frame
// under the panel stays visible. Skipped with the reason when there is no EGL device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "game/gamemod/mod/modplayer.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingmpgameover.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/mpgameoverpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "support/uipicture.h"

namespace
{
constexpr uint32_t kClear = 0xFF808080u;          // the battlefield's stand-in
constexpr uint32_t kVictoryColour = 0xFF2E8B3Au;  // victory_defeat_panel.uid
constexpr uint32_t kButtonUpColour = 0xFF2F6FB0u;
constexpr uint32_t kWindowColour = 0xE0101418u;

class NoMusicSession : public GameOverSession
{
public:
    int32_t GetGameType() override { return 4; }
    std::string GetResultMusic(const ModPlayer&, bool, std::string&) override { return "m"; }
    void PlayMusic(const std::string&) override {}
    void ReportMissingMusic(const std::string&) override {}
    void LeaveMatch() override {}
};

class GameOverPictureTest : public testsupport::UIPictureTest
{
protected:
    GameOverPictureTest() : UIPictureTest({"gameoverpicture-data", "2", kClear}) {}
    void TearDown() override
    {
        m_host.reset();
        UIPictureTest::TearDown();
        ClearPanelMovieID(MPGameOverPanel::kPanelSlot);
    }

    std::unique_ptr<BindingHost> m_host;
};

TEST_F(GameOverPictureTest, TheVictoryWindowFadesInOverTheBattlefield)
{
    SFMovieManager& manager = *SFMovieManager::Instance();
    auto* panel = new MPGameOverPanel();
    ASSERT_TRUE(panel->HasMovieView());
    panel->SetVisibleQuiet(false);
    manager.AddMovie(panel, MPGameOverPanel::kLayer);
    manager.ProcessRequestQueue();
    m_host = std::make_unique<BindingHost>(nullptr, nullptr);
    auto* binding = new BindingMPGameOver(m_host.get(), std::make_unique<NoMusicSession>());
    m_host->AddBinding(binding);
    ModPlayer player(1000);
    player.RestoreOutcome(false, 0, true, false);
    const BindingUpdateContext context(nullptr, nullptr, &player, nullptr);
    m_host->Update(context);

    DrawFrame();
    EXPECT_TRUE(testsupport::Near(At(200, 200), kClear, 2)) << "hidden until the match ends";

    binding->Show();
    m_host->Update(context);
    for (int i = 0; i < 20; ++i)
    {
        DrawFrame();
    }
    // The plate lies at (192, 184), 640 x 400, inside its 2-pixel outline; the window at
    // (232, 244), 560 x 280; the buttons' row at y 444, view battlefield from x 272.
    EXPECT_TRUE(testsupport::Near(At(200, 200), kVictoryColour, 4)) << std::hex << At(200, 200);
    EXPECT_TRUE(testsupport::Near(At(820, 570), kVictoryColour, 4)) << std::hex << At(820, 570);
    const testsupport::Extent plate = ExtentOf(kVictoryColour, 4);
    EXPECT_EQ(plate.left, 192 + 2);
    EXPECT_EQ(plate.top, 184 + 2);
    EXPECT_EQ(plate.right, 192 + 640 - 1 - 2);
    EXPECT_EQ(plate.bottom, 184 + 400 - 1 - 2);
    EXPECT_TRUE(testsupport::Near(At(280, 450), kButtonUpColour, 4)) << std::hex << At(280, 450);
    EXPECT_TRUE(
        testsupport::Near(At(240, 250), testsupport::Over(kWindowColour, kVictoryColour), 4))
        << std::hex << At(240, 250);
    EXPECT_TRUE(testsupport::Near(At(50, 50), kClear, 2)) << "the battlefield around it";
    EXPECT_TRUE(testsupport::Near(At(1000, 740), kClear, 2));
}
}  // namespace
