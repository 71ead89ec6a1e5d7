#pragma once

// The victory-point counters: the points each side (or, in free-for-all games, each team)
// holds, the teams' scores and, in team games, the balance bar "/vp_panel_mc/bar". Centred at
// the top edge, scaled by the HUD scale. Visible from creation; its binding hides it.
// It publishes its movie id in panel slot 17 while it lives. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class VictoryPointPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\victory_point_panel";
    static constexpr int32_t kPanelSlot = 17;
    static constexpr int32_t kLayer = 1;

    VictoryPointPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit VictoryPointPanel(GFxMovieView* view);
    ~VictoryPointPanel() override;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
