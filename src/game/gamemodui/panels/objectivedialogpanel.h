#pragma once

// The objective pop-ups in the middle of the HUD: the primary and the secondary box (each with
// a title and a text) and the completed box; the objectives dialog binding fills them. The
// panel publishes its movie id in panel slot 23 while it lives, is centred and scaled by the
// HUD scale and never takes the mouse. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class ObjectiveDialogPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\objective_prompts";
    static constexpr int32_t kPanelSlot = 23;
    static constexpr int32_t kLayer = 1;

    ObjectiveDialogPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit ObjectiveDialogPanel(GFxMovieView* view);
    ~ObjectiveDialogPanel() override;

    // SFMovie
    // Always false.
    bool HitTest(float x, float y) override;
    // Scaled by the HUD scale and centred.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
