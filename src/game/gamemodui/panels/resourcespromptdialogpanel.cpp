/*
 * Makes the widgets for three separate notice clips, one for requisition, one for power and one
 * for both together, and registers the movie's id in a panel slot until destruction.
 */
#include "game/gamemodui/panels/resourcespromptdialogpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

ResourcesPromptDialogPanel::ResourcesPromptDialogPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

ResourcesPromptDialogPanel::ResourcesPromptDialogPanel(GFxMovieView* view)
    : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

ResourcesPromptDialogPanel::~ResourcesPromptDialogPanel()
{
    // Ownership of the slot is decided by the id it holds now, not by having written it once, so a
    // replacement movie is not unregistered here.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

bool ResourcesPromptDialogPanel::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void ResourcesPromptDialogPanel::AdjustViewport(int32_t width, int32_t height, float scale,
                                                int32_t& left, int32_t& top, int32_t& movieWidth,
                                                int32_t& movieHeight)
{
    // Only the height and the movie scale enter the factor, so widening the viewport alone does
    // not enlarge the notice.
    PlaceScaledViewport(GetHUDScale(height, scale), HUDPlacement::Centre, width, height, left, top,
                        movieWidth, movieHeight);
}

void ResourcesPromptDialogPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFWidget>(this, "/resource_req");
    MakePanelWidget<SFText>(this, "/resource_req/prompt_req/res_content/message");
    MakePanelWidget<SFWidget>(this, "/resource_power");
    MakePanelWidget<SFText>(this, "/resource_power/prompt_power/res_content/message");
    // The combined clip has a message text of its own for each resource. Whoever fills it must set
    // both, because the texts of the two single clips above are different widgets under different
    // paths.
    MakePanelWidget<SFWidget>(this, "/resource_req_power");
    MakePanelWidget<SFText>(this, "/resource_req_power/prompt_req/res_content/message");
    MakePanelWidget<SFText>(this, "/resource_req_power/prompt_power/res_content/message");
}
