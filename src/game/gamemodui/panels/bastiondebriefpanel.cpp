/*
 * Binds the squad debriefing movie to the panel framework: it creates a widget for each movie path
 * the panel uses and leaves the panel not playing. Both constructors run the same widget setup
 * once the TimelinePanel base exists, one from the movie path alone and one with a view supplied
 * by the caller. Setup also records the movie's id in a panel slot, and the destructor gives that
 * slot up again. The widget paths must match the movie's own instance names, since they are plain
 * strings that the compiler cannot check.
 */
#include "game/gamemodui/panels/bastiondebriefpanel.h"

#include <cstdio>
#include <string>

#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The header_defeat entry is also the parent path of a wave text that CreateWidgets makes
// separately, so renaming it means changing both places.
constexpr const char* kResultImages[] = {
    "/debriefing/standard_victory", "/debriefing/standard_defeat", "/debriefing/light_victory",
    "/debriefing/light_defeat",     "/debriefing/header_victory",  "/debriefing/header_defeat",
};

constexpr const char* kLevelUpTexts[] = {
    "/debriefing/body_level_up/rank_txt",
    "/debriefing/body_level_up/squad/lifetime_kills_txt",
    "/debriefing/body_level_up/squad/lifetime_deaths_txt",
    "/debriefing/body_level_up/squad/lifetime_revivals_txt",
    "/debriefing/body_level_up/squad/highest_wave_txt",
    "/debriefing/body_level_up/squad/highest_score_txt",
    "/debriefing/body_level_up/squad/leaderboard_fail_txt",
};
}  // namespace

// The base is constructed before the body runs, so GetMovieId() can already be called inside
// CreateWidgets.
BastionDebriefPanel::BastionDebriefPanel() : TimelinePanel(kMoviePath)
{
    CreateWidgets();
}

BastionDebriefPanel::BastionDebriefPanel(GFxMovieView* view) : TimelinePanel(view, kMoviePath)
{
    CreateWidgets();
}

BastionDebriefPanel::~BastionDebriefPanel()
{
    // The slot is cleared only while it still holds this movie's id. If a second panel has since
    // stored id 6 over this panel's 5, destroying this one leaves the 6 in place.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

// The scale plays no part; the placement comes from the width and height and is returned through
// the four reference parameters.
void BastionDebriefPanel::AdjustViewport(int32_t width, int32_t height, float /*scale*/,
                                         int32_t& left, int32_t& top, int32_t& movieWidth,
                                         int32_t& movieHeight)
{
    FillHeightViewport(width, height, left, top, movieWidth, movieHeight);
}

void BastionDebriefPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, "/debriefing");
    MakePanelWidget<SFWidget>(this, "/fade_to_black");
    MakePanelWidget<SFText>(this, "/debriefing/return_txt");
    for (const char* image : kResultImages)
    {
        MakePanelWidget<SFImage>(this, image);
    }
    MakePanelWidget<SFWidget>(this, "/debriefing/body");
    MakePanelWidget<SFButton>(this, "/debriefing/body/continue_btn");
    MakePanelWidget<SFWidget>(this, "/debriefing/body_level_up");
    MakePanelWidget<SFWidget>(this, "/debriefing/header_squad_summary");
    MakePanelWidget<SFText>(this, "/debriefing/header_squad_summary/wave_txt/txt");
    MakePanelWidget<SFText>(this, "/debriefing/header_defeat/wave_txt/txt");

    const std::string summary = "/debriefing/body/squad_summary";
    MakePanelWidget<SFWidget>(this, summary.c_str());
    // The joined path is a temporary string that lives until the end of this statement, so the
    // pointer is good only during the call.
    MakePanelWidget<SFText>(this, (summary + "/score_mc/score_container/score_txt").c_str());
    MakePanelWidget<SFText>(this, (summary + "/xp_mc/xp_container/xp_earned_txt").c_str());
    // One row per player index, each with nine fixed widgets plus kAttributes texts.
    for (int32_t i = 0; i < kPlayers; ++i)
    {
        const std::string squad = summary + "/squad_" + TwoDigits(i);
        MakePanelWidget<SFWidget>(this, squad.c_str());
        MakePanelWidget<SFButton>(this, (squad + "/gamertag_mc").c_str());
        MakePanelWidget<SFText>(this, (squad + "/gamertag_mc/gamertag_txt").c_str());
        MakePanelWidget<SFImage>(this, (squad + "/portrait").c_str());
        MakePanelWidget<SFWidget>(this, (squad + "/xp").c_str());
        MakePanelWidget<SFText>(this, (squad + "/xp/xp_text").c_str());
        MakePanelWidget<SFText>(this, (squad + "/xp/level_text").c_str());
        MakePanelWidget<SFWidget>(this, (squad + "/lvl_up_back").c_str());
        MakePanelWidget<SFWidget>(this, (squad + "/lvl_up_arrows").c_str());
        for (int32_t a = 0; a < kAttributes; ++a)
        {
            // The attribute index is written without padding, so a = 0 gives a path ending in
            // "/attr_0", unlike the row number, which goes through TwoDigits.
            MakePanelWidget<SFText>(this, (squad + "/attr_" + std::to_string(a)).c_str());
        }
    }
    for (const char* text : kLevelUpTexts)
    {
        MakePanelWidget<SFText>(this, text);
    }
    const std::string levelUp = "/debriefing/body_level_up";
    MakePanelWidget<SFImage>(this, (levelUp + "/squad/portrait").c_str());
    MakePanelWidget<SFWidget>(this, (levelUp + "/current_rank_img_mc").c_str());
    MakePanelWidget<SFImage>(this, (levelUp + "/current_rank_img_mc/gem_mc").c_str());
    MakePanelWidget<SFImage>(this, (levelUp + "/current_rank_img_mc/badge_mc").c_str());
    MakePanelWidget<SFWidget>(this, (levelUp + "/reward_panel_mc").c_str());
    MakePanelWidget<SFWidget>(this, (levelUp + "/reward_panel_mc/reward_hit_area").c_str());
    MakePanelWidget<SFImage>(this, (levelUp + "/reward_panel_mc/reward_panel/item_icon").c_str());
    MakePanelWidget<SFText>(this,
                            (levelUp + "/reward_panel_mc/reward_panel/item_name_txt").c_str());
    // Runs last in the setup, so either constructor ends with the panel not playing.
    SetPlaying(false);
}
