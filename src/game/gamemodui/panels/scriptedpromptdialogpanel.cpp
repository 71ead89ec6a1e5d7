#include "game/gamemodui/panels/scriptedpromptdialogpanel.h"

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
    const float factor = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    left = static_cast<int32_t>(static_cast<float>(width) * 0.5f -
                                static_cast<float>(movieWidth) * 0.5f);
    top = static_cast<int32_t>(static_cast<float>(height) * 0.5f -
                               static_cast<float>(movieHeight) * 0.5f);
}

void ScriptedPromptDialogPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    Make<SFWidget>(this, "/container");
    Make<SFText>(this, "/container/prompt/message_txt");
}
