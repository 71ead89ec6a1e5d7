#pragma once

// The HUD's menu button: a small movie at the top right of the screen, scaled with the HUD,
// whose one button opens the in-game menu. Holds its movie id in panel slot 2 while it lives;
// it sits in layer 1 with the other HUD panels. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFButton;

class MenuButtonPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\menu_btn";
    static constexpr int32_t kPanelSlot = 2;
    static constexpr int32_t kLayer = 1;

    MenuButtonPanel();
    explicit MenuButtonPanel(GFxMovieView* view);
    ~MenuButtonPanel() override;

    // The button's enabled flag, applied on a change (the session's pause handling).
    void SetButtonEnabled(bool enabled);

    // SFMovie: scaled by the HUD scale at the top right.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

    SFButton* GetButton() const { return m_button; }

    // The panel in its layer; null when it is not there.
    static MenuButtonPanel* Find();

private:
    void CreateWidgets();

    SFButton* m_button = nullptr;  // owned by the movie
};
