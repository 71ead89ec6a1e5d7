#pragma once

// The survival bindings' tests: a movie over a recording view with the clips of the survival
// score HUD or of the survival debriefing, registered in its panel slot and added to the
// running movie manager (which owns it), the labels and frames sent to a clip, and the string
// table of the survival texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/recordingmovieview.h"

namespace bastionmovietest
{
enum class Kind
{
    Clip,
    Text,
    Image,
    Button,
};

struct Element
{
    Kind kind;
    std::string path;
};

// A movie holding the elements, in its slot while it lives.
class ClipMovie : public SFMovie
{
public:
    ClipMovie(GFxMovieView* view, int32_t slot, const std::vector<Element>& elements)
        : SFMovie(view, "survival test movie"), m_slot(slot)
    {
        SetPanelMovieID(slot, GetMovieId());
        for (const Element& element : elements)
        {
            const char* path = element.path.c_str();
            switch (element.kind)
            {
                case Kind::Clip:
                    MakePanelWidget<SFWidget>(this, path);
                    break;
                case Kind::Text:
                    MakePanelWidget<SFText>(this, path);
                    break;
                case Kind::Image:
                    MakePanelWidget<SFImage>(this, path);
                    break;
                case Kind::Button:
                    MakePanelWidget<SFButton>(this, path);
                    break;
            }
        }
    }
    ~ClipMovie() override
    {
        if (GetPanelMovieID(m_slot) == GetMovieId())
        {
            ClearPanelMovieID(m_slot);
        }
    }

private:
    int32_t m_slot;
};

// The head, the index (two digits when `width` is 2) and the tail.
inline std::string Indexed(const char* head, int32_t index, const char* tail = "", int width = 1)
{
    const std::string digits = std::to_string(index);
    return head + std::string(digits.size() < static_cast<size_t>(width) ? 1 : 0, '0') + digits +
           tail;
}

// The clips of the survival score HUD.
inline std::vector<Element> PanelElements()
{
    std::vector<Element> list = {
        {Kind::Clip, "/score_mc/highscore_glow_mc"},
        {Kind::Text, "/score_mc/score_num/txt"},
        {Kind::Clip, "/x_total_mc"},
        {Kind::Clip, "/x_timer_countdown_mc"},
        {Kind::Clip, "/x_timer_mc"},
        {Kind::Text, "/x_timer_mc/new_txt_mc/txt"},
        {Kind::Text, "/x_timer_mc/old_txt_mc/txt"},
        {Kind::Clip, "/x_survival_mc"},
        {Kind::Text, "/x_survival_mc/old_survival_num/txt"},
        {Kind::Text, "/x_survival_mc/new_survival_num/txt"},
        {Kind::Clip, "/x_cpoint_mc"},
        {Kind::Text, "/x_cpoint_mc/old_cpoint_num/txt"},
        {Kind::Text, "/x_cpoint_mc/new_cpoint_num/txt"},
        {Kind::Clip, "/wave_num_top_mc"},
        {Kind::Text, "/wave_num_top_mc/num_txt/txt"},
        {Kind::Clip, "/pbar_mc"},
        {Kind::Clip, "/pbar_mc/pb_trail"},
        {Kind::Clip, "/next_wave_mc"},
        {Kind::Text, "/next_wave_mc/wave_mc/next_wave_num_txt"},
        {Kind::Text, "/next_wave_mc/wave_name/next_wave_name_txt"},
        {Kind::Clip, "/wave_complete_mc"},
        {Kind::Text, "/wave_complete_mc/wave_complete_mc/wave_num_complete_txt"},
        {Kind::Text, "/wave_complete_mc/wave_name_mc/wave_name_complete_txt"},
        {Kind::Clip, "/portrait_mc"},
        {Kind::Image, "/portrait_mc/portrait"},
        {Kind::Clip, "/kicker_survival_mc"},
        {Kind::Text, "/kicker_survival_mc/text_mc/txt"},
        {Kind::Clip, "/kicker_cpoint_mc"},
        {Kind::Text, "/kicker_cpoint_mc/text_mc/txt"},
    };
    for (int32_t i = 0; i < 5; ++i)
    {
        list.push_back({Kind::Text, Indexed("/x_total_mc/x_total_num", i, "/txt")});
    }
    for (int32_t i = 1; i <= 4; ++i)
    {
        list.push_back({Kind::Text, Indexed("/x_survival_mc/old_offset_", i, "/txt")});
        list.push_back({Kind::Text, Indexed("/x_cpoint_mc/old_offset_", i, "/txt")});
    }
    for (int32_t k = 1; k <= 6; ++k)
    {
        list.push_back({Kind::Clip, Indexed("/kicker", k, "_mc")});
        list.push_back({Kind::Text, Indexed("/kicker", k, "_mc/text_mc/txt")});
    }
    return list;
}

// The clips of the survival debriefing.
inline std::vector<Element> DebriefElements()
{
    std::vector<Element> list = {
        {Kind::Clip, "/debriefing"},
        {Kind::Clip, "/fade_to_black"},
        {Kind::Text, "/debriefing/return_txt"},
        {Kind::Image, "/debriefing/standard_victory"},
        {Kind::Image, "/debriefing/standard_defeat"},
        {Kind::Image, "/debriefing/light_victory"},
        {Kind::Image, "/debriefing/light_defeat"},
        {Kind::Image, "/debriefing/header_victory"},
        {Kind::Image, "/debriefing/header_defeat"},
        {Kind::Clip, "/debriefing/body"},
        {Kind::Button, "/debriefing/body/continue_btn"},
        {Kind::Clip, "/debriefing/body_level_up"},
        {Kind::Clip, "/debriefing/header_squad_summary"},
        {Kind::Text, "/debriefing/header_squad_summary/wave_txt/txt"},
        {Kind::Text, "/debriefing/header_defeat/wave_txt/txt"},
        {Kind::Clip, "/debriefing/body/squad_summary"},
        {Kind::Text, "/debriefing/body/squad_summary/score_mc/score_container/score_txt"},
        {Kind::Text, "/debriefing/body/squad_summary/xp_mc/xp_container/xp_earned_txt"},
        {Kind::Text, "/debriefing/body_level_up/rank_txt"},
        {Kind::Text, "/debriefing/body_level_up/squad/lifetime_kills_txt"},
        {Kind::Text, "/debriefing/body_level_up/squad/lifetime_deaths_txt"},
        {Kind::Text, "/debriefing/body_level_up/squad/lifetime_revivals_txt"},
        {Kind::Text, "/debriefing/body_level_up/squad/highest_wave_txt"},
        {Kind::Text, "/debriefing/body_level_up/squad/highest_score_txt"},
        {Kind::Text, "/debriefing/body_level_up/squad/leaderboard_fail_txt"},
        {Kind::Image, "/debriefing/body_level_up/squad/portrait"},
        {Kind::Clip, "/debriefing/body_level_up/current_rank_img_mc"},
        {Kind::Image, "/debriefing/body_level_up/current_rank_img_mc/gem_mc"},
        {Kind::Image, "/debriefing/body_level_up/current_rank_img_mc/badge_mc"},
        {Kind::Clip, "/debriefing/body_level_up/reward_panel_mc"},
        {Kind::Clip, "/debriefing/body_level_up/reward_panel_mc/reward_hit_area"},
        {Kind::Image, "/debriefing/body_level_up/reward_panel_mc/reward_panel/item_icon"},
        {Kind::Text, "/debriefing/body_level_up/reward_panel_mc/reward_panel/item_name_txt"},
    };
    for (int32_t i = 0; i < 3; ++i)
    {
        const std::string squad = Indexed("/debriefing/body/squad_summary/squad_", i, "", 2);
        list.push_back({Kind::Clip, squad});
        list.push_back({Kind::Button, squad + "/gamertag_mc"});
        list.push_back({Kind::Text, squad + "/gamertag_mc/gamertag_txt"});
        list.push_back({Kind::Image, squad + "/portrait"});
        list.push_back({Kind::Clip, squad + "/xp"});
        list.push_back({Kind::Text, squad + "/xp/xp_text"});
        list.push_back({Kind::Text, squad + "/xp/level_text"});
        list.push_back({Kind::Clip, squad + "/lvl_up_back"});
        list.push_back({Kind::Clip, squad + "/lvl_up_arrows"});
        list.push_back({Kind::Text, squad + "/attr_0"});
        list.push_back({Kind::Text, squad + "/attr_1"});
        list.push_back({Kind::Text, squad + "/attr_2"});
    }
    return list;
}

// Adds the movie to the running movie manager in the layer; the manager owns it.
inline ClipMovie* AddMovie(GFxMovieView* view, int32_t slot, const std::vector<Element>& elements,
                           int32_t layer)
{
    auto* movie = new ClipMovie(view, slot, elements);
    SFMovieManager::Instance()->AddMovie(movie, layer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    return movie;
}

// The labels (texts) or frames (numbers) sent to a clip through "Receive_SetFrame", oldest
// first, as "label" or "#frame", each with "!" when it plays.
inline std::vector<std::string> Frames(const GFxMovieView& view, std::string_view clip)
{
    std::vector<std::string> frames;
    view.GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind != GFxJournalKind::Invoke || entry.name != "Receive_SetFrame" ||
                entry.args.size() < 3 || entry.args[0].GetType() != GFxValue::String ||
                entry.args[0].GetString() != clip)
            {
                return;
            }
            std::string frame =
                entry.args[1].GetType() == GFxValue::String
                    ? entry.args[1].GetString()
                    : "#" + std::to_string(static_cast<int>(entry.args[1].GetNumber()));
            if (entry.args[2].GetBool())
            {
                frame += "!";
            }
            frames.push_back(frame);
        });
    return frames;
}
}  // namespace bastionmovietest
