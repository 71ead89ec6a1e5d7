#include "game/gamemodui/panels/resourceerrorpromptpanel.h"

#include <algorithm>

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
    factor = std::min(std::max(factor, 0.5f), 1.0f);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    left = static_cast<int32_t>(static_cast<float>(width) * 0.5f -
                                static_cast<float>(movieWidth) * 0.5f);
    top = static_cast<int32_t>(static_cast<float>(height) * 0.5f -
                               static_cast<float>(movieHeight) * 0.5f);
}

void ResourceErrorPromptPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    Make<SFWidget>(this, "/completed");
    Make<SFText>(this, "/completed/objectivebg/text");
}
