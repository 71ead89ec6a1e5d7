/*
 * Builds the continue button and background of a splash movie, places it centred at the top edge,
 * and keeps the movie's id in a panel slot from construction to destruction.
 */
#include "game/gamemodui/panels/pressdemosplashpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

PressDemoSplashPanel::PressDemoSplashPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

PressDemoSplashPanel::PressDemoSplashPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

PressDemoSplashPanel::~PressDemoSplashPanel()
{
    // The slot is cleared only while it still holds this movie's id, so an id written there later
    // by another movie survives this destructor.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void PressDemoSplashPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                          int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float factor = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    // Centring needs the size already scaled above: a movie 1000 wide at factor 0.5 becomes 500,
    // which in a viewport 1920 wide gives a left of 710.
    left = (width - movieWidth) / 2;
    top = 0;
}

void PressDemoSplashPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    MakePanelWidget<SFButton>(this, kContinueButton);
    MakePanelWidget<SFWidget>(this, kBackground);
}
