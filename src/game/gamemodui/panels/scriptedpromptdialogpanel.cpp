/*
 * Sets up a centred prompt movie that ignores the mouse: construction registers its id and makes a
 * container with one message text, and destruction gives the slot back.
 */
#include "game/gamemodui/panels/scriptedpromptdialogpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

ScriptedPromptDialogPanel::ScriptedPromptDialogPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

ScriptedPromptDialogPanel::ScriptedPromptDialogPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

ScriptedPromptDialogPanel::~ScriptedPromptDialogPanel()
{
    // Checking the current id first keeps a successor's registration intact when the two movies'
    // lifetimes overlap.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

bool ScriptedPromptDialogPanel::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void ScriptedPromptDialogPanel::AdjustViewport(int32_t width, int32_t height, float scale,
                                               int32_t& left, int32_t& top, int32_t& movieWidth,
                                               int32_t& movieHeight)
{
    // The factor follows the viewport's height, and the left, top and size references are handed
    // straight on, so this panel does no arithmetic of its own.
    PlaceScaledViewport(GetHUDScale(height, scale), HUDPlacement::Centre, width, height, left, top,
                        movieWidth, movieHeight);
}

void ScriptedPromptDialogPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, "/container");
    // The text lies below the container in the clip tree, so its path must change together with
    // the container's.
    MakePanelWidget<SFText>(this, "/container/prompt/message_txt");
}
