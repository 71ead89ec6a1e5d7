/*
 * Wraps the single victory clip in a widget and holds the panel slot from construction to
 * destruction.
 */
#include "game/gamemodui/panels/bastionvictorypanel.h"

#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfwidget.h"

BastionVictoryPanel::BastionVictoryPanel() : TimelinePanel(kMoviePath)
{
    CreateWidgets();
}

BastionVictoryPanel::BastionVictoryPanel(GFxMovieView* view) : TimelinePanel(view, kMoviePath)
{
    CreateWidgets();
}

BastionVictoryPanel::~BastionVictoryPanel()
{
    // Clears the slot only while it still names this movie, so a successor's id survives.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void BastionVictoryPanel::AdjustViewport(int32_t width, int32_t height, float /*scale*/,
                                         int32_t& left, int32_t& top, int32_t& movieWidth,
                                         int32_t& movieHeight)
{
    // The incoming movie size and the scale are ignored: a 1280 by 720 cell gives exactly 0, 0,
    // 1280, 720.
    left = 0;
    top = 0;
    movieWidth = width;
    movieHeight = height;
}

void BastionVictoryPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, "/victory_mc");
}
