// The demonstration build's closing screen: its slot while it lives, its two widgets (both in
// its movie description) and its place centred at the top of the viewport at the HUD scale.
#include "game/gamemodui/panels/pressdemosplashpanel.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
class PressDemoSplashPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetHUDScaleForTest(); }
    void TearDown() override { ResetHUDScaleForTest(); }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("press_demo_splash_panel.uid", 1600.0f, 1200.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
};

TEST_F(PressDemoSplashPanelTest, HoldsItsSlotWhileItLivesAndItsMovieHasItsWidgets)
{
    auto panel = std::make_unique<PressDemoSplashPanel>(m_view.Get());
    EXPECT_EQ(GetPanelMovieID(PressDemoSplashPanel::kPanelSlot), panel->GetMovieId());
    EXPECT_NE(dynamic_cast<SFButton*>(panel->FindWidget("/continue_btn")), nullptr);
    ASSERT_NE(panel->FindWidget("/demo_back"), nullptr);
    EXPECT_EQ(dynamic_cast<SFButton*>(panel->FindWidget("/demo_back")), nullptr);
    panel.reset();
    EXPECT_EQ(GetPanelMovieID(PressDemoSplashPanel::kPanelSlot), PanelMovieIDs::kNoMovie);

    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/press_demo_splash_panel.uid", movie,
        error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/continue_btn", "/demo_back"};
    contract.events = {"OnRelease"};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}

TEST_F(PressDemoSplashPanelTest, SitsCentredAtTheTopAtTheHUDScale)
{
    PressDemoSplashPanel panel(m_view.Get());
    const struct
    {
        const char* what;
        int32_t cellWidth;
        int32_t cellHeight;
        float scale;
        int32_t left;
        int32_t width;
        int32_t height;
    } cases[] = {
        {"1920 x 1080", 1920, 1080, 1.0f, 240, 1440, 1080},
        {"half scale", 1000, 600, 1.0f, 100, 800, 600},
        {"odd width", 1001, 600, 1.0f, 100, 800, 600},
        // A cell narrower than the movie: a negative edge, halved toward zero.
        {"narrow", 801, 1200, 1.0f, -399, 1600, 1200},
        {"scale clamped to a half", 1600, 1200, 0.25f, 400, 800, 600},
    };
    for (const auto& c : cases)
    {
        int32_t left = -1;
        int32_t top = -1;
        int32_t width = 1600;
        int32_t height = 1200;
        panel.AdjustViewport(c.cellWidth, c.cellHeight, c.scale, left, top, width, height);
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(top, 0) << c.what;
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
    }
}
}  // namespace
