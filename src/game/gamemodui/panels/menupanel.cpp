/*
 * Builds the in-game menu's movie and steers the few parts of it that the session touches. Both
 * constructors end in CreateWidgets, which records the movie's id in the panel slot; Find reads
 * that slot to reach the live panel, and the destructor empties it. The session's pause handling
 * switches the three kept buttons on and off. Showing the menu notes whether the cursor was
 * hidden, and hiding the menu uses that note to decide whether to hide it again.
 */
#include "game/gamemodui/panels/menupanel.h"

#include "engine/platform/input.h"
#include "game/gamemodui/bindings/menusessionservices.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

MenuPanel::MenuPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

MenuPanel::MenuPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

MenuPanel::~MenuPanel()
{
    // The slot is cleared only while it still holds this movie's id, so a panel that took the slot
    // later stays findable.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void MenuPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    // The three buttons the session enables and disables are bound to the panel until a
    // binding takes them.
    m_closeButton = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/button_close")));
    m_resumeButton = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/btn_resume")));
    MakePanelWidget<SFButton>(this, "/btn_game_options");
    MakePanelWidget<SFButton>(this, "/btn_concede_match");
    m_exitToMenuButton =
        static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/btn_exittomenu")));
    MakePanelWidget<SFButton>(this, "/btn_saveandexittomenu");
    MakePanelWidget<SFButton>(this, "/btn_exittowindows");
    MakePanelWidget<SFButton>(this, "/btn_restart");
    MakePanelWidget<SFButton>(this, "/btn_quicksave");
    MakePanelWidget<SFButton>(this, "/btn_quickload");
    MakePanelWidget<SFText>(this, "/btn_exittomenu/text_exittomenu");
    MakePanelWidget<SFWidget>(this, "/text_mc");
    MakePanelWidget<SFWidget>(this, "/background");
}

MenuPanel* MenuPanel::Find()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    // The cast gives null when the movie under that id is of another type, so callers need one
    // null check for every case.
    return movies != nullptr && id != PanelMovieIDs::kNoMovie
               ? dynamic_cast<MenuPanel*>(movies->FindMovieInLayer(id, kLayer))
               : nullptr;
}

void MenuPanel::SetResumeEnabled(bool enabled)
{
    for (SFButton* button : {m_resumeButton, m_closeButton})
    {
        if (button != nullptr)
        {
            button->SetEnabled(enabled);
        }
    }
}

void MenuPanel::SetExitToMenuEnabled(bool enabled)
{
    if (m_exitToMenuButton != nullptr)
    {
        m_exitToMenuButton->SetEnabled(enabled);
    }
}

void MenuPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                               int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    PlaceScaledViewport(GetHUDScale(height, scale), HUDPlacement::Centre, width, height, left, top,
                        movieWidth, movieHeight);
}

void MenuPanel::OnVisibilityChanged()
{
    if (IsVisible())
    {
        SetPointerInputEnabled(true);
        // Read before the cursor is shown, since afterwards the earlier state is lost.
        m_cursorWasHidden = !Plat::Input::IsCursorVisible();
        if (m_cursorWasHidden)
        {
            Plat::Input::ShowCursor(true);
        }
        return;
    }
    // A cursor that was already visible when the menu opened is left alone.
    if (!m_cursorWasHidden)
    {
        return;
    }
    // Reset first, so a second hide without a show between does nothing.
    m_cursorWasHidden = false;
    // In play the cursor shows once the menu is gone; a letterboxed sequence or a busy session
    // gets back the hidden cursor it had.
    const MenuSessionServices& session = MenuSessionServices::Instance();
    if (session.IsLetterboxed() || session.IsBusy())
    {
        Plat::Input::ShowCursor(false);
    }
}
