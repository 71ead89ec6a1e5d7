#include "game/gamemodui/panels/resourcespromptdialogpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
template <class Widget>
Widget* Make(SFMovie* movie, const char* path)
{
    auto* widget = new Widget(movie, path);
    movie->AddWidget(widget);
    return widget;
}
}  // namespace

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
    const float factor = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    left = static_cast<int32_t>(static_cast<float>(width) * 0.5f -
                                static_cast<float>(movieWidth) * 0.5f);
    top = static_cast<int32_t>(static_cast<float>(height) * 0.5f -
                               static_cast<float>(movieHeight) * 0.5f);
}

void ResourcesPromptDialogPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    Make<SFWidget>(this, "/resource_req");
    Make<SFText>(this, "/resource_req/prompt_req/res_content/message");
    Make<SFWidget>(this, "/resource_power");
    Make<SFText>(this, "/resource_power/prompt_power/res_content/message");
    Make<SFWidget>(this, "/resource_req_power");
    Make<SFText>(this, "/resource_req_power/prompt_req/res_content/message");
    Make<SFText>(this, "/resource_req_power/prompt_power/res_content/message");
}
