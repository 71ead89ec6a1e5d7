/*
 * Builds the widget tree of the survival score movie and ties the movie to its panel slot. Both
 * constructors end in CreateWidgets, which publishes the movie id and then adds one widget for
 * each clip, text or image path. No widget pointer is kept here, so the path strings are the only
 * link between this code and the movie's clips. The destructor gives the slot back, and placement
 * is left to the shared HUD scaling.
 */
#include "game/gamemodui/panels/bastionpanel.h"

#include <cstdio>
#include <string>

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The multiplier group's old and new numbers and its four old offsets.
void MakeMultiplier(SFMovie* panel, const std::string& group, const char* number)
{
    // The group and the number name are joined into paths: "/x_survival_mc" with "survival" gives
    // "/x_survival_mc/old_survival_num/txt" and its "new" twin.
    MakePanelWidget<SFWidget>(panel, group.c_str());
    MakePanelWidget<SFText>(panel, (group + "/old_" + number + "_num/txt").c_str());
    MakePanelWidget<SFText>(panel, (group + "/new_" + number + "_num/txt").c_str());
    // Offsets are numbered from 1, so the paths run from old_offset_1 to old_offset_4.
    for (int32_t i = 1; i <= BastionPanel::kOffsets; ++i)
    {
        MakePanelWidget<SFText>(panel,
                                (group + "/old_offset_" + std::to_string(i) + "/txt").c_str());
    }
}
}  // namespace

BastionPanel::BastionPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

BastionPanel::BastionPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

BastionPanel::~BastionPanel()
{
    // Another panel may have published its id in this slot since. If the slot holds 6 and this
    // movie is 5, the newer entry must stay.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

bool BastionPanel::HitTest(float /*x*/, float /*y*/)
{
    // Refuses every position, so even a point over a visible banner is no hit.
    return false;
}

void BastionPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    ScaleViewportByHUDScale(width, height, scale, left, top, movieWidth, movieHeight);
}

void BastionPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, "/score_mc/highscore_glow_mc");
    MakePanelWidget<SFText>(this, "/score_mc/score_num/txt");
    MakePanelWidget<SFWidget>(this, "/x_total_mc");
    // Unlike the offsets and kickers, the digits count from 0: x_total_num0 to x_total_num4.
    for (int32_t i = 0; i < kTotalDigits; ++i)
    {
        MakePanelWidget<SFText>(this,
                                ("/x_total_mc/x_total_num" + std::to_string(i) + "/txt").c_str());
    }
    MakePanelWidget<SFWidget>(this, "/x_timer_countdown_mc");
    MakePanelWidget<SFWidget>(this, "/x_timer_mc");
    MakePanelWidget<SFText>(this, "/x_timer_mc/new_txt_mc/txt");
    MakePanelWidget<SFText>(this, "/x_timer_mc/old_txt_mc/txt");
    MakeMultiplier(this, "/x_survival_mc", "survival");
    MakeMultiplier(this, "/x_cpoint_mc", "cpoint");
    char path[64];
    // Kickers count from 1; k = 1 gives "/kicker1_mc" and "/kicker1_mc/text_mc/txt". The longer
    // path takes 23 characters, well within the buffer, which both paths share in turn.
    for (int32_t k = 1; k <= kKillKickers; ++k)
    {
        std::snprintf(path, sizeof(path), "/kicker%01d_mc", static_cast<int>(k));
        MakePanelWidget<SFWidget>(this, path);
        std::snprintf(path, sizeof(path), "/kicker%01d_mc/text_mc/txt", static_cast<int>(k));
        MakePanelWidget<SFText>(this, path);
    }
    MakePanelWidget<SFWidget>(this, "/wave_num_top_mc");
    MakePanelWidget<SFText>(this, "/wave_num_top_mc/num_txt/txt");
    MakePanelWidget<SFWidget>(this, "/pbar_mc");
    MakePanelWidget<SFWidget>(this, "/pbar_mc/pb_trail");
    MakePanelWidget<SFWidget>(this, "/next_wave_mc");
    MakePanelWidget<SFText>(this, "/next_wave_mc/wave_mc/next_wave_num_txt");
    MakePanelWidget<SFText>(this, "/next_wave_mc/wave_name/next_wave_name_txt");
    MakePanelWidget<SFWidget>(this, "/wave_complete_mc");
    MakePanelWidget<SFText>(this, "/wave_complete_mc/wave_complete_mc/wave_num_complete_txt");
    MakePanelWidget<SFText>(this, "/wave_complete_mc/wave_name_mc/wave_name_complete_txt");
    MakePanelWidget<SFWidget>(this, "/portrait_mc");
    MakePanelWidget<SFImage>(this, "/portrait_mc/portrait");
    MakePanelWidget<SFWidget>(this, "/kicker_survival_mc");
    MakePanelWidget<SFText>(this, "/kicker_survival_mc/text_mc/txt");
    MakePanelWidget<SFWidget>(this, "/kicker_cpoint_mc");
    MakePanelWidget<SFText>(this, "/kicker_cpoint_mc/text_mc/txt");
}
