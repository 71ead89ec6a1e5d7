#pragma once

// The survival mode's score HUD: the score, the capture-point, survival and timer multipliers
// and their product, the wave timer, the wave progress bar with its trail, the wave-complete and
// next-wave banners with the wave's portrait, and the capture-point, survival and six kill
// kickers. At the top-left corner, scaled by the HUD scale; it never takes the mouse (clicks
// pass through to the world).
// It publishes its movie id in panel slot 10 while it lives. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class BastionPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\hud\\bastion_panel";
    static constexpr int32_t kPanelSlot = 10;
    static constexpr int32_t kLayer = 1;
    static constexpr int32_t kKillKickers = 6;
    static constexpr int32_t kTotalDigits = 5;
    static constexpr int32_t kOffsets = 4;

    BastionPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit BastionPanel(GFxMovieView* view);
    ~BastionPanel() override;

    // SFMovie
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
