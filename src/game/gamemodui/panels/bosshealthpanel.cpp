/*
 * Creates the widgets for the boss and hero health displays and places the movie at the top
 * centre. Construction publishes the movie id and registers each path once; no state is held here
 * afterwards. Boss and hero have separate name, bar and background clips in the same movie.
 */
#include "game/gamemodui/panels/bosshealthpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

BossHealthPanel::BossHealthPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

BossHealthPanel::BossHealthPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

BossHealthPanel::~BossHealthPanel()
{
    // A later panel may have taken the slot over; its id must not be wiped by this one's end.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void BossHealthPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // The factor comes from the cell's height and the HUD scale, while the width serves only the
    // placement.
    PlaceScaledViewport(GetHUDScale(height, scale), HUDPlacement::TopCentre, width, height, left,
                        top, movieWidth, movieHeight);
}

void BossHealthPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFText>(this, "/boss_name");
    MakePanelWidget<SFProgressBar>(this, "/health");
    MakePanelWidget<SFWidget>(this, "/suppression");
    MakePanelWidget<SFWidget>(this, "/cover");
    MakePanelWidget<SFWidget>(this, "/background");
    MakePanelWidget<SFText>(this, "/name_hero");
    MakePanelWidget<SFProgressBar>(this, "/health_hero");
    MakePanelWidget<SFWidget>(this, "/background_hero");
    MakePanelWidget<SFWidget>(this, "/morcant_health_armour");
    // The segments are children of the armour clip and are numbered from 00.
    MakePanelWidget<SFWidget>(this, "/morcant_health_armour/segment_00");
    MakePanelWidget<SFWidget>(this, "/morcant_health_armour/segment_01");
    MakePanelWidget<SFWidget>(this, "/morcant_health_armour/segment_02");
}
