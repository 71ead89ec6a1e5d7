#pragma once

// The game-over window of skirmish and multiplayer matches: three windows lying over each
// other, victory, defeat and the observers' game over, each with a view-battlefield and a
// continue button. Centred in its cell and scaled by the movie scale. Hidden until the match
// ends; its binding picks the window.
// It publishes its movie id in panel slot 7 while it lives. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class MPGameOverPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\message_boxes\\victory_defeat_panel";
    static constexpr int32_t kPanelSlot = 7;
    static constexpr int32_t kLayer = 1;

    MPGameOverPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit MPGameOverPanel(GFxMovieView* view);
    ~MPGameOverPanel() override;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
