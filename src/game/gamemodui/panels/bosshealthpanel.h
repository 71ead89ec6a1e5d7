#pragma once

// The boss-health panel: the bar, name, suppression and cover clips of a boss or a hero and the
// boss armour's three segments, at the top edge, centred and scaled by the HUD scale. Hidden
// until a script shows it.
// It publishes its movie id in panel slot 19 while it lives. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class BossHealthPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\boss_health_panel";
    static constexpr int32_t kPanelSlot = 19;
    static constexpr int32_t kLayer = 1;

    BossHealthPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit BossHealthPanel(GFxMovieView* view);
    ~BossHealthPanel() override;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
