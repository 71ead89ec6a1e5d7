/*
 * Registers the objective pop-ups' movie in its panel slot and builds the widgets as part of
 * construction, so a finished panel already has its complete set. Both constructors share
 * CreateWidgets, and the destructor gives the slot back.
 */
#include "game/gamemodui/panels/objectivedialogpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

ObjectiveDialogPanel::ObjectiveDialogPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

ObjectiveDialogPanel::ObjectiveDialogPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

ObjectiveDialogPanel::~ObjectiveDialogPanel()
{
    // The slot is cleared only while it still holds this movie's id. If another panel has
    // registered there since, its entry survives this destructor.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void ObjectiveDialogPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    // Each container is added before the texts whose paths lie under it; the completed box has one
    // text and no title.
    AddWidget(new SFWidget(this, "/primary"));
    AddWidget(new SFText(this, "/primary/objectivebg/primary_obj_text"));
    AddWidget(new SFText(this, "/primary/objectivebg/text"));
    AddWidget(new SFWidget(this, "/secondary"));
    AddWidget(new SFText(this, "/secondary/objectivebg/primary_obj_text"));
    AddWidget(new SFText(this, "/secondary/objectivebg/text"));
    AddWidget(new SFWidget(this, "/completed"));
    AddWidget(new SFText(this, "/completed/objectivebg/text"));
}

bool ObjectiveDialogPanel::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void ObjectiveDialogPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                          int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    PlaceScaledViewport(GetHUDScale(height, scale), HUDPlacement::Centre, width, height, left, top,
                        movieWidth, movieHeight);
}
