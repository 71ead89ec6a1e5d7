/*
 * Shows a text in a movie that opens and closes by its timeline labels. Both constructors register
 * the movie in its panel slot and bind the text widget, which SetText then uses without a check.
 * SetText and Close share m_open, which keeps an animation from being played again when the panel
 * is already in that state.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomwaitingforpanel.h"

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sftext.h"

WarRoomWaitingForPanel::WarRoomWaitingForPanel() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomWaitingForPanel::WarRoomWaitingForPanel(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomWaitingForPanel::~WarRoomWaitingForPanel()
{
    // The slot may have passed to another movie by now; that entry must stay.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomWaitingForPanel* WarRoomWaitingForPanel::Find()
{
    return dynamic_cast<WarRoomWaitingForPanel*>(FindPanelMovie(kPanelSlot));
}

void WarRoomWaitingForPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    m_text = static_cast<SFText*>(AddBoundWidget(new SFText(this, kTextPath)));
}

void WarRoomWaitingForPanel::SetText(const std::optional<std::u16string>& text)
{
    // An absent text is written as an empty string, and the panel still opens for it.
    m_text->SetText(text.has_value() ? text->c_str() : u"");
    if (!m_open)
    {
        GotoAndPlay(kOpeningLabel);
        m_open = true;
    }
}

void WarRoomWaitingForPanel::Close()
{
    if (m_open)
    {
        GotoAndPlay(kClosingLabel);
        m_open = false;
    }
}

void WarRoomWaitingForPanel::AdjustViewport(int32_t width, int32_t height, float scale,
                                            int32_t& left, int32_t& top, int32_t& movieWidth,
                                            int32_t& movieHeight)
{
    FitWarRoomPanelCentred(width, height, scale, left, top, movieWidth, movieHeight);
}
