#pragma once

// The requirement prompt: the message of an order that misses a requirement, centred on the
// screen and scaled by the cell width (W / 1600 x the movie scale, clamped to 0.5 .. 1.0), not
// by the HUD scale. It never takes the mouse.
// It publishes its movie id in panel slot 26 while it lives. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class ResourceErrorPromptPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\requirement_prompts";
    static constexpr int32_t kPanelSlot = 26;
    static constexpr int32_t kLayer = 1;
    // The cell width at which the prompt keeps its native size.
    static constexpr float kReferenceWidth = 1600.0f;

    ResourceErrorPromptPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit ResourceErrorPromptPanel(GFxMovieView* view);
    ~ResourceErrorPromptPanel() override;

    // SFMovie
    // Never takes the mouse.
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
