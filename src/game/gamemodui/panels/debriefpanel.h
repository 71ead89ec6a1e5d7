#pragma once

// The campaign debriefing: the result pictures and headers, the mission's boss and reward, four
// squad summaries with experience, level-up marks and attributes, the wargear gained and lost
// with its arrows, the continue, restart and quick-load buttons, and the co-operative guest's
// wargear reward. It fills the cell's height, centred across. Its timelines stand still from
// construction until its binding plays them (TimelinePanel::SetPlaying).
// It publishes its movie id in panel slot 8 while it lives. Main thread.

#include <cstdint>

#include "game/gamemodui/panels/timelinepanel.h"

class GFxMovieView;

class DebriefPanel : public TimelinePanel
{
public:
    static constexpr const char* kMoviePath = "UI\\movies\\debriefing";
    static constexpr int32_t kPanelSlot = 8;
    static constexpr int32_t kLayer = 6;
    static constexpr int32_t kSquads = 4;
    static constexpr int32_t kAttributes = 4;
    static constexpr int32_t kWargearSlots = 6;

    DebriefPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit DebriefPanel(GFxMovieView* view);
    ~DebriefPanel() override;

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();
};
