/*
 * Publishes the prompt movie's id on construction, makes one container and the text inside it,
 * refuses every hit test, and centres the movie at a factor taken from the viewport's width.
 */
#include "game/gamemodui/panels/resourceerrorpromptpanel.h"

#include <algorithm>

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

ResourceErrorPromptPanel::ResourceErrorPromptPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

ResourceErrorPromptPanel::ResourceErrorPromptPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

ResourceErrorPromptPanel::~ResourceErrorPromptPanel()
{
    // If another movie has put its id in the slot since construction, the comparison fails and
    // that id stays registered.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

bool ResourceErrorPromptPanel::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void ResourceErrorPromptPanel::AdjustViewport(int32_t width, int32_t height, float scale,
                                              int32_t& left, int32_t& top, int32_t& movieWidth,
                                              int32_t& movieHeight)
{
    // The cell's width decides, not the HUD scale.
    float factor = static_cast<float>(width) / kReferenceWidth * scale;
    // At a movie scale of 1, a width of 1200 gives 0.75 and is kept, 640 gives 0.4 and is raised
    // to 0.5, and 1920 gives 1.2 and is cut to 1.0. The height has no part in the factor.
    factor = std::min(std::max(factor, 0.5f), 1.0f);
    PlaceScaledViewport(factor, HUDPlacement::Centre, width, height, left, top, movieWidth,
                        movieHeight);
}

void ResourceErrorPromptPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, "/completed");
    MakePanelWidget<SFText>(this, "/completed/objectivebg/text");
}
