/*
 * Lays out a row of ability buttons centred at the top of the screen. Construction publishes the
 * movie id in the panel slot and creates four widgets per button; the destructor gives the slot
 * back.
 */
#include "game/gamemodui/panels/veskpanel.h"

#include <cstdio>
#include <string>

#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfwidget.h"

VeskPanel::VeskPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

VeskPanel::VeskPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

VeskPanel::~VeskPanel()
{
    // Cleared only while it still holds this movie's id, so a later holder keeps the slot.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void VeskPanel::AdjustViewport(int32_t width, int32_t /*height*/, float scale, int32_t& left,
                               int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // The movie scale alone; a cell narrower than the panel gives a negative left edge.
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * scale);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * scale);
    // Uses the width already scaled above: a movie 800 wide at scale 0.5 becomes 400, so in 1920
    // pixels left is 760.
    left = (width - movieWidth) / 2;
    top = kTopOffset;
}

void VeskPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    char button[kPathBuffer];
    for (int32_t i = 0; i < kButtons; ++i)
    {
        // Two digits with a leading zero, from "/ability_btn00" to "/ability_btn06"; the child
        // clips hang below that path.
        std::snprintf(button, sizeof(button), "/ability_btn%02i", static_cast<int>(i));
        const std::string path(button);
        MakePanelWidget<SFButton>(this, path.c_str());
        MakePanelWidget<SFImage>(this, (path + "/autocast").c_str());
        MakePanelWidget<SFImage>(this, (path + "/casting").c_str());
        MakePanelWidget<SFWidget>(this, (path + "/recharge_complete").c_str());
    }
}
