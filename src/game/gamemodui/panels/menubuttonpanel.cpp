/*
 * Wraps the movie of a single menu button and pins it to the top right corner of the viewport.
 * CreateWidgets claims the panel slot and makes the button; Find goes back from that slot to the
 * live panel.
 */
#include "game/gamemodui/panels/menubuttonpanel.h"

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"

MenuButtonPanel::MenuButtonPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

MenuButtonPanel::MenuButtonPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

MenuButtonPanel::~MenuButtonPanel()
{
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void MenuButtonPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    m_button = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/menu_btn")));
}

MenuButtonPanel* MenuButtonPanel::Find()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    // Null results when there is no manager, the slot is empty, or the layer holds no panel of
    // this type under that id.
    return movies != nullptr && id != PanelMovieIDs::kNoMovie
               ? dynamic_cast<MenuButtonPanel*>(movies->FindMovieInLayer(id, kLayer))
               : nullptr;
}

void MenuButtonPanel::SetButtonEnabled(bool enabled)
{
    if (m_button != nullptr)
    {
        m_button->SetEnabled(enabled);
    }
}

void MenuButtonPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                     int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float factor = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    // The scaled width must be known first: in a viewport 1920 wide, a movie scaled to 200 starts
    // at 1720.
    left = width - movieWidth;
    top = 0;
}
