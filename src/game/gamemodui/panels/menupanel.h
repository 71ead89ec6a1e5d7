#pragma once

// The in-game menu: the pause menu's movie with its buttons (resume, close, game options,
// concede, exit to menu, save and exit, exit to Windows, restart, quick save, quick load), the
// exit button's label, the title and the background. The menu bindings drive the buttons; the
// panel itself binds only the close, resume and exit-to-menu buttons, which the session's
// pause handling enables and disables. Opening the menu shows a hidden cursor; closing it
// hides the cursor again while a letterboxed sequence or a busy session wants it hidden.
// Holds its movie id in panel slot 3 while it lives; it sits in layer 6, centred at the HUD
// scale. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;

class MenuPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\menu_panel";
    static constexpr int32_t kPanelSlot = 3;
    static constexpr int32_t kLayer = 6;

    MenuPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit MenuPanel(GFxMovieView* view);
    ~MenuPanel() override;

    // The resume and close buttons together; the exit-to-menu button. Applied on a change.
    void SetResumeEnabled(bool enabled);
    void SetExitToMenuEnabled(bool enabled);

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;
    void OnVisibilityChanged() override;

    SFButton* GetCloseButton() const { return m_closeButton; }
    SFButton* GetResumeButton() const { return m_resumeButton; }
    SFButton* GetExitToMenuButton() const { return m_exitToMenuButton; }
    // Whether the cursor was hidden when the menu opened (it is restored as the menu closes).
    bool WasCursorHidden() const { return m_cursorWasHidden; }

    // The panel in its layer; null when it is not there.
    static MenuPanel* Find();

private:
    void CreateWidgets();

    // Owned by the movie.
    SFButton* m_closeButton = nullptr;
    SFButton* m_resumeButton = nullptr;
    SFButton* m_exitToMenuButton = nullptr;
    bool m_cursorWasHidden = false;
};
