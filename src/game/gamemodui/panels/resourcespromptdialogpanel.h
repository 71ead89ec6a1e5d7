#pragma once

// The resources prompt: the campaign's notices of requisition and power gained, centred on the
// screen and scaled by the HUD scale. It never takes the mouse.
// It publishes its movie id in panel slot 25 while it lives. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class ResourcesPromptDialogPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\resource_notifications";
    static constexpr int32_t kPanelSlot = 25;
    static constexpr int32_t kLayer = 6;

    ResourcesPromptDialogPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit ResourcesPromptDialogPanel(GFxMovieView* view);
    ~ResourcesPromptDialogPanel() override;

    // SFMovie
    // Never takes the mouse.
    bool HitTest(float x, float y) override;
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
