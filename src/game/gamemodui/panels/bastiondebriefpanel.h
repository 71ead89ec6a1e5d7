#pragma once

// The survival mode's debriefing: the result pictures and headers with the wave reached, the
// score and experience earned, up to three players' summaries (name, portrait, experience,
// level-up marks, three attributes), and the level-up page with the rank, the lifetime
// statistics, the rank badge and the reward. It fills the cell's height, centred across. Its
// timelines stand still from construction until its binding plays them
// (TimelinePanel::SetPlaying).
// It publishes its movie id in panel slot 9 while it lives. Main thread.

#include <cstdint>

#include "game/gamemodui/panels/timelinepanel.h"

class GFxMovieView;

class BastionDebriefPanel : public TimelinePanel
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\bastion_debriefing";
    static constexpr int32_t kPanelSlot = 9;
    static constexpr int32_t kLayer = 6;
    static constexpr int32_t kPlayers = 3;
    static constexpr int32_t kAttributes = 3;

    BastionDebriefPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit BastionDebriefPanel(GFxMovieView* view);
    ~BastionDebriefPanel() override;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
