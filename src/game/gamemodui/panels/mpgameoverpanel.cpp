/*
 * Both constructors end in CreateWidgets, which publishes the movie id and then makes the clips of
 * the three windows from the names in kWindows, outer clips first and buttons last. AdjustViewport
 * scales and centres the movie, and the destructor withdraws the id.
 */
#include "game/gamemodui/panels/mpgameoverpanel.h"

#include <string>

#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kWindows[] = {"victory", "defeat", "game_over"};
}

MPGameOverPanel::MPGameOverPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

MPGameOverPanel::MPGameOverPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

MPGameOverPanel::~MPGameOverPanel()
{
    // The slot is cleared only while it still holds this movie's id, so a panel that has since
    // taken it keeps its entry.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void MPGameOverPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    // The size is scaled before centring because the offsets depend on it: 1000 wide at scale 0.5
    // in a 1920 cell gives 500 and left 710. A movie larger than the cell gets negative offsets.
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * scale);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * scale);
    left = (width - movieWidth) / 2;
    top = (height - movieHeight) / 2;
}

void MPGameOverPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    for (const char* window : kWindows)
    {
        MakePanelWidget<SFWidget>(this, ("/" + std::string(window)).c_str());
    }
    for (const char* window : kWindows)
    {
        MakePanelWidget<SFWidget>(this, ("/" + std::string(window) + "/window").c_str());
    }
    for (const char* window : kWindows)
    {
        const std::string buttons = "/" + std::string(window) + "/window/buttons/";
        MakePanelWidget<SFButton>(this, (buttons + "view_battlefield_btn").c_str());
        MakePanelWidget<SFButton>(this, (buttons + "continue_btn").c_str());
    }
}
