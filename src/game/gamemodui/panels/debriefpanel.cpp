/*
 * Builds the widget tree of the campaign debriefing and leaves its timelines held. Both
 * constructors run CreateWidgets, which publishes the movie id, adds the widgets section by
 * section from fixed and composed paths, and stops playback last. No pointers are stored, so a
 * path changed here must match the clip's name in the movie. The destructor releases the panel
 * slot.
 */
#include "game/gamemodui/panels/debriefpanel.h"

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
// Victory and defeat pictures are all created up front, whatever the result; choosing one is not
// done here.
constexpr const char* kResultImages[] = {
    "/debriefing/standard_victory", "/debriefing/standard_defeat", "/debriefing/light_victory",
    "/debriefing/light_defeat",     "/debriefing/header_victory",  "/debriefing/header_defeat",
};
}  // namespace

DebriefPanel::DebriefPanel() : TimelinePanel(kMoviePath)
{
    CreateWidgets();
}

DebriefPanel::DebriefPanel(GFxMovieView* view) : TimelinePanel(view, kMoviePath)
{
    CreateWidgets();
}

DebriefPanel::~DebriefPanel()
{
    // Releases the slot only if it still holds this movie's id; a panel that published itself
    // later keeps its entry.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void DebriefPanel::AdjustViewport(int32_t width, int32_t height, float /*scale*/, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // The scale argument is unused: the size follows the cell, not the HUD scale.
    FillHeightViewport(width, height, left, top, movieWidth, movieHeight);
}

void DebriefPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, "/debriefing");
    MakePanelWidget<SFWidget>(this, "/fade_to_black");
    for (const char* image : kResultImages)
    {
        MakePanelWidget<SFImage>(this, image);
    }
    MakePanelWidget<SFWidget>(this, "/debriefing/body");
    MakePanelWidget<SFButton>(this, "/debriefing/body/continue_btn");
    MakePanelWidget<SFButton>(this, "/debriefing/body/restart_btn");
    MakePanelWidget<SFButton>(this, "/debriefing/body/quick_load_btn");

    // The completed mission and the emergency extraction are separate clips with the same title,
    // boss name, boss title and boss image below them. Only this one has a reward, so code that
    // fills both cannot use one list of children.
    const std::string complete = "/debriefing/body/mission_complete";
    MakePanelWidget<SFWidget>(this, complete.c_str());
    MakePanelWidget<SFText>(this, (complete + "/mission_title_txt").c_str());
    MakePanelWidget<SFText>(this, (complete + "/boss_name_txt").c_str());
    MakePanelWidget<SFText>(this, (complete + "/boss_title_txt").c_str());
    MakePanelWidget<SFImage>(this, (complete + "/boss_image").c_str());
    MakePanelWidget<SFWidget>(this, (complete + "/reward_mc").c_str());
    MakePanelWidget<SFWidget>(this, (complete + "/reward_mc/reward_hit_area").c_str());
    MakePanelWidget<SFImage>(this, (complete + "/reward_mc/reward_panel/item_icon").c_str());
    MakePanelWidget<SFText>(this, (complete + "/reward_mc/reward_panel/item_name_txt").c_str());

    const std::string extraction = "/debriefing/body/emergency_extraction";
    MakePanelWidget<SFWidget>(this, extraction.c_str());
    MakePanelWidget<SFText>(this, (extraction + "/mission_title_txt").c_str());
    MakePanelWidget<SFText>(this, (extraction + "/boss_name_txt").c_str());
    MakePanelWidget<SFText>(this, (extraction + "/boss_title_txt").c_str());
    MakePanelWidget<SFImage>(this, (extraction + "/boss_image").c_str());

    MakePanelWidget<SFWidget>(this, "/debriefing/header_squad_summary");
    // Each squad gets 21 widgets: nine of its own and three for each of the four attributes, 84
    // for the four squads.
    for (int32_t i = 0; i < kSquads; ++i)
    {
        const std::string squad = "/debriefing/body/squad_summary/squad_" + TwoDigits(i);
        MakePanelWidget<SFWidget>(this, squad.c_str());
        MakePanelWidget<SFText>(this, (squad + "/name").c_str());
        MakePanelWidget<SFImage>(this, (squad + "/portrait").c_str());
        MakePanelWidget<SFWidget>(this, (squad + "/xp").c_str());
        MakePanelWidget<SFText>(this, (squad + "/xp/xp_text").c_str());
        MakePanelWidget<SFText>(this, (squad + "/xp/level_text").c_str());
        MakePanelWidget<SFWidget>(this, (squad + "/lvl_up_back").c_str());
        MakePanelWidget<SFWidget>(this, (squad + "/lvl_up_arrows").c_str());
        MakePanelWidget<SFWidget>(this, (squad + "/new_attr").c_str());
        // An attribute has one plain text and two for its gain. For a = 2 these are "/attr_2",
        // "/new_attr/attr_2/attr/attr_txt" and "/new_attr/attr_2/attr_shadow/attr_txt" below the
        // squad. The gain's text and its shadow are separate fields, so a new value has to reach
        // both.
        for (int32_t a = 0; a < kAttributes; ++a)
        {
            const std::string attr = squad + "/attr_" + std::to_string(a);
            const std::string gained = squad + "/new_attr/attr_" + std::to_string(a);
            MakePanelWidget<SFText>(this, attr.c_str());
            MakePanelWidget<SFText>(this, (gained + "/attr/attr_txt").c_str());
            MakePanelWidget<SFText>(this, (gained + "/attr_shadow/attr_txt").c_str());
        }
    }
    const std::string wargear = "/debriefing/body/squad_summary/wargear";
    // The incoming and outgoing sets have the same slot names and differ only in their parent
    // clip, which gives twelve images for six slots. Both sets must keep equal slot counts, since
    // one loop serves them.
    for (int32_t j = 0; j < kWargearSlots; ++j)
    {
        const std::string slot = "/wargear_" + TwoDigits(j);
        const std::string incoming = wargear + "/wargear_items/incoming_set";
        const std::string outgoing = wargear + "/wargear_items/outgoing_set";
        MakePanelWidget<SFImage>(this, (incoming + slot).c_str());
        MakePanelWidget<SFImage>(this, (outgoing + slot).c_str());
    }
    // The container of both sets is added after its images, so the order of creation here does not
    // follow the clip hierarchy.
    MakePanelWidget<SFWidget>(this, (wargear + "/wargear_items").c_str());
    MakePanelWidget<SFButton>(this, (wargear + "/arrow_btn_l").c_str());
    MakePanelWidget<SFButton>(this, (wargear + "/arrow_btn_r").c_str());

    // This clip sits beside "/debriefing", not below it, and has a continue button of its own,
    // distinct from the one in the debriefing body.
    MakePanelWidget<SFWidget>(this, "/coop_wargear");
    MakePanelWidget<SFButton>(this, "/coop_wargear/continue_button");
    MakePanelWidget<SFImage>(this, "/coop_wargear/item_icon");
    MakePanelWidget<SFText>(this, "/coop_wargear/item_name_txt");
    MakePanelWidget<SFText>(this, "/coop_wargear/first_paragraph");
    // Comes last in the construction, so neither constructor returns with the timelines running.
    SetPlaying(false);
}
