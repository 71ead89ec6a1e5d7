#pragma once

// The scripted prompt: a scenario script's free text, centred on the screen and scaled by the
// HUD scale. It never takes the mouse.
// It publishes its movie id in panel slot 24 while it lives. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class ScriptedPromptDialogPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\scripted_prompt";
    static constexpr int32_t kPanelSlot = 24;
    static constexpr int32_t kLayer = 6;

    ScriptedPromptDialogPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit ScriptedPromptDialogPanel(GFxMovieView* view);
    ~ScriptedPromptDialogPanel() override;

    // SFMovie
    // Never takes the mouse.
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
