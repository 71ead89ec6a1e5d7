/*
 * Places the victory-point movie at the top centre and holds its panel slot from construction to
 * destruction, with one widget made for the bar.
 */
#include "game/gamemodui/panels/victorypointpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfwidget.h"

VictoryPointPanel::VictoryPointPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

VictoryPointPanel::VictoryPointPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

VictoryPointPanel::~VictoryPointPanel()
{
    // A panel created later may already own the slot, and its id must survive this one.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void VictoryPointPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                       int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // The scale passed on comes from GetHUDScale, which takes the viewport height into account,
    // not the raw movie scale.
    PlaceScaledViewport(GetHUDScale(height, scale), HUDPlacement::TopCentre, width, height, left,
                        top, movieWidth, movieHeight);
}

void VictoryPointPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, "/vp_panel_mc/bar");
}
