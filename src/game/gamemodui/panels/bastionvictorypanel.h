#pragma once

// The survival mode's victory animation: one clip, "/victory_mc", filling the whole cell. Its
// timeline stands still until its binding plays it; the binding holds it again when it has run.
// It publishes its movie id in panel slot 12 while it lives. Main thread.

#include <cstdint>

#include "game/gamemodui/panels/timelinepanel.h"

class GFxMovieView;

class BastionVictoryPanel : public TimelinePanel
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\bastion_gamewin";
    static constexpr int32_t kPanelSlot = 12;
    static constexpr int32_t kLayer = 6;

    BastionVictoryPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit BastionVictoryPanel(GFxMovieView* view);
    // Frees panel slot 12 as every panel frees its own.
    ~BastionVictoryPanel() override;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
