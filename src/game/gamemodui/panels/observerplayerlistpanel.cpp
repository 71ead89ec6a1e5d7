/*
 * Builds the widget tree of the observer's player list from clip paths and feeds the experience
 * bars of the unit-info area. CreateWidgets runs in both constructors and makes the unit-info
 * widgets first, then an identical set for each player slot. Afterwards OnUpdate advances the bar
 * animation, while CountFilledPlayerRows reads the name texts back through the same paths.
 */
#include "game/gamemodui/panels/observerplayerlistpanel.h"

#include <string>

#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kUnitInfo = "/player_list_mc/unit_info_mc";

// Joins prefix and suffix into the clip path, makes the widget and adds it to the movie. The
// returned pointer is for callers that need the widget at once, as the experience bars do; the
// others find it later by path.
template <class Widget>
Widget* Make(SFMovie* movie, const std::string& prefix, const char* suffix = "")
{
    // The joined string is a temporary that ends with this statement, so the path pointer is good
    // only during the widget's constructor.
    auto* widget = new Widget(movie, (prefix + suffix).c_str());
    movie->AddWidget(widget);
    return widget;
}
}  // namespace

ObserverPlayerListPanel::ObserverPlayerListPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

ObserverPlayerListPanel::ObserverPlayerListPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

ObserverPlayerListPanel::~ObserverPlayerListPanel()
{
    // Another panel may have taken the slot since this one registered; its id differs and is left
    // in place.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void ObserverPlayerListPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());

    Make<SFWidget>(this, "/player_list_mc");
    Make<SFButton>(this, "/player_list_mc/minimize_btn");
    Make<SFButton>(this, "/player_list_mc/info_toggle_btn");
    Make<SFButton>(this, kUnitInfo, "/portrait");
    // Each bar carries its own amount text, so the path is built once and used for both: the
    // health text is at "/player_list_mc/unit_info_mc/status_bars/health/amount_txt".
    for (const char* bar : {"/status_bars/health", "/status_bars/energy"})
    {
        const std::string path = std::string(kUnitInfo) + bar;
        Make<SFProgressBar>(this, path);
        Make<SFText>(this, path, "/amount_txt");
    }
    SFProgressBar* xpBar = Make<SFProgressBar>(this, kUnitInfo, "/xp_bar");
    SFProgressBar* xpBar2 = Make<SFProgressBar>(this, kUnitInfo, "/xp_bar2");
    // The animation drives these two bars from OnUpdate, so both have to exist before this call.
    // Their order matters: xp_bar is the first, xp_bar2 the second.
    m_xp.SetBars(xpBar, xpBar2);
    Make<SFText>(this, kUnitInfo, "/xp_text");
    Make<SFWidget>(this, kUnitInfo, "/selection_text");
    for (const char* text : {"/selection_text/unit_name", "/selection_text/unit_type",
                             "/selection_text/unit_owner", "/selection_text/unit_level"})
    {
        Make<SFText>(this, kUnitInfo, text);
    }
    Make<SFButton>(this, kUnitInfo, "/unit_upgrade_queue");
    Make<SFProgressDial>(this, kUnitInfo, "/unit_upgrade_queue/producing");
    for (const char* slot : {"/enemy_panel/equipped_weapon", "/enemy_panel/equipped_armor",
                             "/enemy_panel/equipped_accessory"})
    {
        Make<SFButton>(this, kUnitInfo, slot);
    }
    Make<SFWidget>(this, kUnitInfo, "/squad_partial");
    Make<SFWidget>(this, kUnitInfo, "/squad_full");
    Make<SFText>(this, kUnitInfo, "/squad_partial/text");
    Make<SFText>(this, kUnitInfo, "/squad_full/text");
    Make<SFWidget>(this, kUnitInfo, "/tier_indicator");

    // Every slot gets its full set of widgets here, whether or not a player will fill it, so the
    // paths do not depend on the number of players.
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        // Slot 3 gives "/player_list_mc/slot03". CountFilledPlayerRows builds the same prefix, so
        // a change to the format has to be made in both places.
        const std::string prefix = "/player_list_mc/slot" + TwoDigits(slot);
        Make<SFWidget>(this, prefix);
        Make<SFButton>(this, prefix, "/queue_btn00");
        Make<SFProgressDial>(this, prefix, "/queue_btn00/producing");
        Make<SFButton>(this, prefix, "/portrait");
        for (const char* bar : {"/resource_requisition", "/resource_power", "/resource_zeal"})
        {
            Make<SFProgressBar>(this, prefix, bar);
        }
        Make<SFText>(this, prefix, "/unit_name");
        for (const char* clip :
             {"/bg_ally", "/bg_enemy", "/tier_indicator", "/resources", "/resources/bg_ally",
              "/resources/bg_enemy", "/resources/tier_indicator"})
        {
            Make<SFWidget>(this, prefix, clip);
        }
        for (const char* text :
             {"/resources/resources/requisition_text", "/resources/resources/requisition_rate_text",
              "/resources/resources/power_text", "/resources/resources/power_rate_text",
              "/resources/resources/pop_cap_text", "/resources/resources/grakka_text",
              "/resources/trueskill_rank", "/resources/trueskill_rank_num"})
        {
            Make<SFText>(this, prefix, text);
        }
        // Portrait 4 of slot 2 is "/player_list_mc/slot02/multi_select/mini_portrait04", with its
        // health bar and highlight directly below it.
        for (int32_t i = 0; i < kMiniPortraits; ++i)
        {
            const std::string portrait = prefix + "/multi_select/mini_portrait" + TwoDigits(i);
            Make<SFButton>(this, portrait);
            Make<SFProgressBar>(this, portrait, "/health");
            Make<SFImage>(this, portrait, "/selection_highlight");
        }
        // A team background exists twice per row, once behind the row and once behind its
        // resources, which makes twelve clips for the six teams.
        for (int32_t team = 0; team < kTeams; ++team)
        {
            Make<SFWidget>(this, prefix + "/bg_team" + TwoDigits(team));
            Make<SFWidget>(this, prefix + "/resources/bg_team" + TwoDigits(team));
        }
    }
}

void ObserverPlayerListPanel::OnUpdate(float dt)
{
    m_xp.Update(dt);
}

void ObserverPlayerListPanel::AdjustViewport(int32_t width, int32_t height, float scale,
                                             int32_t& left, int32_t& top, int32_t& movieWidth,
                                             int32_t& movieHeight)
{
    PlaceAtBottomRightByHUDScale(width, height, scale, left, top, movieWidth, movieHeight);
}

// Looks at every slot instead of stopping at the first empty one, so gaps do not matter: names in
// slots 0 and 2 alone give 2.
int32_t ObserverPlayerListPanel::CountFilledPlayerRows() const
{
    int32_t filled = 0;
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        const std::string path = "/player_list_mc/slot" + TwoDigits(slot) + "/unit_name";
        // The cast gives null for a null result as well as for a widget of another type; either
        // way the row counts as not filled.
        const auto* name = dynamic_cast<const SFText*>(FindWidget(path.c_str()));
        if (name != nullptr && !name->GetText().GetText().empty())
        {
            ++filled;
        }
    }
    return filled;
}
