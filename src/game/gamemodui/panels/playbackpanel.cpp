/*
 * Sets up the playback controls and the observer controls in a single movie. Most widgets are
 * handed to that movie, but the fog drop-down is held by the panel, so the destructor has to deal
 * with it separately.
 */
#include "game/gamemodui/panels/playbackpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

PlaybackPanel::PlaybackPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

PlaybackPanel::PlaybackPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

PlaybackPanel::~PlaybackPanel()
{
    // The drop-down was made with this panel as its movie, so it goes first. Left to member
    // destruction, it would outlive the slot entry cleared below.
    m_fogDropDown.reset();
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void PlaybackPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                   int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    ScaleViewportByHUDScale(width, height, scale, left, top, movieWidth, movieHeight);
}

// Runs once from either constructor. The slot is set before any widget is made, and the drop-down
// comes last, after the plain widgets.
void PlaybackPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, kPanel);
    MakePanelWidget<SFButton>(this, kPauseButton);
    MakePanelWidget<SFButton>(this, kPlayButton);
    MakePanelWidget<SFText>(this, kTimeElapsed);
    MakePanelWidget<SFText>(this, kTimeRemaining);
    MakePanelWidget<SFProgressBar>(this, kProgressBar);
    MakePanelWidget<SFButton>(this, kFastForwardButton);
    MakePanelWidget<SFWidget>(this, kSpeedHalf);
    MakePanelWidget<SFWidget>(this, kSpeedNormal);
    MakePanelWidget<SFWidget>(this, kSpeedDouble);
    MakePanelWidget<SFWidget>(this, kSpeedQuadruple);
    MakePanelWidget<SFText>(this, kMessage);
    MakePanelWidget<SFWidget>(this, kObserverPanel);
    MakePanelWidget<SFButton>(this, kInfantryFogButton);
    MakePanelWidget<SFButton>(this, kArrowButton);
    MakePanelWidget<SFButton>(this, kCursorButton);
    MakePanelWidget<SFButton>(this, kHideUIButton);
    MakePanelWidget<SFButton>(this, kMinimizeButton);
    // Kept in a member instead of going through MakePanelWidget, so its lifetime ends with the
    // reset in the destructor.
    m_fogDropDown = std::make_unique<ExtendedWidgets::DropDownBox>(this, kFogDropDown, 0, false);
}
