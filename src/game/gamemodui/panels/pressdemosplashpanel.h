#pragma once

// The screen that closes a demonstration build's campaign mission: a background and a continue
// button shown over the HUD after the closing movie. Its binding fills and drives it; the
// in-game UI adds it hidden to layer 5. While it lives the panel holds its movie id in panel
// slot 65. It sits centred at the top of the viewport at the HUD scale. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class PressDemoSplashPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\press_demo_splash_panel";
    static constexpr int32_t kPanelSlot = 65;
    static constexpr int32_t kLayer = 5;
    static constexpr const char* kContinueButton = "/continue_btn";
    static constexpr const char* kBackground = "/demo_back";

    PressDemoSplashPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit PressDemoSplashPanel(GFxMovieView* view);
    ~PressDemoSplashPanel() override;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
