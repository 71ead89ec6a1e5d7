// The panels scripts drive: the Vesk panel, the resources and scripted prompts, the boss bar and
// the requirement prompt. Their slots while they live, their widgets (all in their movie
// descriptions), the mouse they never take, and where their viewports lie: the HUD scale's
// half size, the Vesk panel's negative left edge in a narrow cell and the requirement prompt's
// width rule.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemodui/panels/bosshealthpanel.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/resourceerrorpromptpanel.h"
#include "game/gamemodui/panels/resourcespromptdialogpanel.h"
#include "game/gamemodui/panels/scriptedpromptdialogpanel.h"
#include "game/gamemodui/panels/veskpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
struct Viewport
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

Viewport Adjust(SFMovie& panel, int32_t cellWidth, int32_t cellHeight, float scale,
                int32_t nativeWidth, int32_t nativeHeight)
{
    Viewport v{0, 0, nativeWidth, nativeHeight};
    panel.AdjustViewport(cellWidth, cellHeight, scale, v.left, v.top, v.width, v.height);
    return v;
}

std::vector<std::string> VeskPaths()
{
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i)
    {
        char button[32];
        std::snprintf(button, sizeof(button), "/ability_btn%02d", i);
        for (const char* part : {"", "/autocast", "/casting", "/recharge_complete"})
        {
            paths.push_back(std::string(button) + part);
        }
    }
    return paths;
}

struct PanelCase
{
    const char* description;
    int32_t slot;
    std::function<SFMovie*(GFxMovieView*)> make;
    std::vector<std::string> paths;
    bool neverHit;
};

std::vector<PanelCase> Panels()
{
    return {
        {"vesk_panel.uid", VeskPanel::kPanelSlot, [](GFxMovieView* v) { return new VeskPanel(v); },
         VeskPaths(), false},
        {"resource_notifications.uid",
         ResourcesPromptDialogPanel::kPanelSlot,
         [](GFxMovieView* v) { return new ResourcesPromptDialogPanel(v); },
         {"/resource_req", "/resource_req/prompt_req/res_content/message", "/resource_power",
          "/resource_power/prompt_power/res_content/message", "/resource_req_power",
          "/resource_req_power/prompt_req/res_content/message",
          "/resource_req_power/prompt_power/res_content/message"},
         true},
        {"scripted_prompt.uid",
         ScriptedPromptDialogPanel::kPanelSlot,
         [](GFxMovieView* v) { return new ScriptedPromptDialogPanel(v); },
         {"/container", "/container/prompt/message_txt"},
         true},
        {"boss_health_panel.uid",
         BossHealthPanel::kPanelSlot,
         [](GFxMovieView* v) { return new BossHealthPanel(v); },
         {"/boss_name", "/health", "/suppression", "/cover", "/background", "/name_hero",
          "/health_hero", "/background_hero", "/morcant_health_armour",
          "/morcant_health_armour/segment_00", "/morcant_health_armour/segment_01",
          "/morcant_health_armour/segment_02"},
         false},
        {"requirement_prompts.uid",
         ResourceErrorPromptPanel::kPanelSlot,
         [](GFxMovieView* v) { return new ResourceErrorPromptPanel(v); },
         {"/completed", "/completed/objectivebg/text"},
         true},
    };
}

class ScriptPanelsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetHUDScaleForTest(); }
    void TearDown() override { ResetHUDScaleForTest(); }

    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("panel.uid", 800.0f, 120.0f)};
};

TEST_F(ScriptPanelsTest, EachPanelHoldsItsSlotWhileItLivesAndMakesItsWidgets)
{
    for (const PanelCase& c : Panels())
    {
        SCOPED_TRACE(c.description);
        GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
        std::unique_ptr<SFMovie> panel(c.make(view.Get()));
        EXPECT_EQ(GetPanelMovieID(c.slot), panel->GetMovieId());
        EXPECT_EQ(panel->GetWidgetCount(), c.paths.size());
        for (const std::string& path : c.paths)
        {
            EXPECT_NE(panel->FindWidget(path.c_str()), nullptr) << path;
        }
        if (c.neverHit)
        {
            static_cast<RecordingMovieView&>(*view).SetAnswer("Receive_HitTest",
                                                              GFxStoredValue::Bool(true));
            EXPECT_FALSE(panel->HitTest(10.0f, 10.0f));
        }
        panel.reset();
        EXPECT_EQ(GetPanelMovieID(c.slot), PanelMovieIDs::kNoMovie);
    }
}

TEST_F(ScriptPanelsTest, TheWidgetsHaveTheirClassesAndTheMovieDescriptionsHaveTheirClips)
{
    GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
    BossHealthPanel boss(view.Get());
    EXPECT_NE(dynamic_cast<SFProgressBar*>(boss.FindWidget("/health")), nullptr);
    EXPECT_NE(dynamic_cast<SFProgressBar*>(boss.FindWidget("/health_hero")), nullptr);
    EXPECT_NE(dynamic_cast<SFText*>(boss.FindWidget("/name_hero")), nullptr);
    VeskPanel vesk(view.Get());
    EXPECT_NE(dynamic_cast<SFButton*>(vesk.FindWidget("/ability_btn06")), nullptr);
    EXPECT_NE(dynamic_cast<SFImage*>(vesk.FindWidget("/ability_btn06/casting")), nullptr);

    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    for (const PanelCase& c : Panels())
    {
        SCOPED_TRACE(c.description);
        GFxMovieData movie;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(
            std::string(root) + "/data/GameAssets/Data/UI/movies/hud/" + c.description, movie,
            error))
            << error;
        UIContract contract;
        contract.widgetPaths = c.paths;
        if (c.slot == ResourcesPromptDialogPanel::kPanelSlot)
        {
            contract.calls = {"CenterText"};
        }
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    }
}

TEST_F(ScriptPanelsTest, ViewportsFollowTheirRules)
{
    GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
    VeskPanel vesk(view.Get());
    ResourcesPromptDialogPanel resources(view.Get());
    ScriptedPromptDialogPanel scripted(view.Get());
    BossHealthPanel boss(view.Get());
    ResourceErrorPromptPanel requirement(view.Get());
    const struct
    {
        const char* what;
        SFMovie* panel;
        int32_t cellWidth;
        int32_t cellHeight;
        float scale;
        Viewport expected;
    } cases[] = {
        // A 600-pixel-high cell: half the HUD scale. The boss bar keeps to the top, centred.
        {"boss, half", &boss, 1000, 600, 1.0f, {300, 0, 400, 60}},
        {"boss, full", &boss, 1600, 1200, 1.0f, {400, 0, 800, 120}},
        {"resources, half", &resources, 1000, 600, 1.0f, {300, 270, 400, 60}},
        {"scripted, half", &scripted, 1001, 601, 1.0f, {300, 270, 400, 60}},
        // The Vesk panel: the movie scale alone, 10 pixels down; a narrow cell gives a negative
        // left edge (integer division toward zero), not a clamp.
        {"vesk", &vesk, 1000, 600, 1.0f, {100, 10, 800, 120}},
        {"vesk, narrow", &vesk, 701, 600, 1.0f, {-49, 10, 800, 120}},
        {"vesk, scaled", &vesk, 300, 600, 0.5f, {-50, 10, 400, 60}},
        // The requirement prompt: W / 1600 x s, clamped to 0.5 .. 1.0, whatever the height.
        {"requirement, 1200 wide", &requirement, 1200, 300, 1.0f, {300, 105, 600, 90}},
        {"requirement, narrow", &requirement, 400, 1200, 1.0f, {0, 570, 400, 60}},
        {"requirement, wide", &requirement, 3200, 1200, 1.0f, {1200, 540, 800, 120}},
    };
    for (const auto& c : cases)
    {
        const Viewport v = Adjust(*c.panel, c.cellWidth, c.cellHeight, c.scale, 800, 120);
        EXPECT_EQ(v.left, c.expected.left) << c.what;
        EXPECT_EQ(v.top, c.expected.top) << c.what;
        EXPECT_EQ(v.width, c.expected.width) << c.what;
        EXPECT_EQ(v.height, c.expected.height) << c.what;
    }
}
}  // namespace
