#include "game/gamemodui/panels/bosshealthpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfprogressbar.h"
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

BossHealthPanel::BossHealthPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

BossHealthPanel::BossHealthPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

BossHealthPanel::~BossHealthPanel()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void BossHealthPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float factor = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    left = static_cast<int32_t>(static_cast<float>(width) * 0.5f -
                                static_cast<float>(movieWidth) * 0.5f);
    top = 0;
}

void BossHealthPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    Make<SFText>(this, "/boss_name");
    Make<SFProgressBar>(this, "/health");
    Make<SFWidget>(this, "/suppression");
    Make<SFWidget>(this, "/cover");
    Make<SFWidget>(this, "/background");
    Make<SFText>(this, "/name_hero");
    Make<SFProgressBar>(this, "/health_hero");
    Make<SFWidget>(this, "/background_hero");
    Make<SFWidget>(this, "/morcant_health_armour");
    Make<SFWidget>(this, "/morcant_health_armour/segment_00");
    Make<SFWidget>(this, "/morcant_health_armour/segment_01");
    Make<SFWidget>(this, "/morcant_health_armour/segment_02");
}
