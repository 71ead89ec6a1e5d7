#pragma once

// The intel-events panel: talking heads and intercepted transmissions, a second instance of
// the movie the event-cue panel loads. It makes the portrait video, the speaker's name, the
// subtitle and their backgrounds under "/container_mc/intel_event"; the in-game UI's subtitle
// manager finds them by path, plays the portrait and writes the texts. The panel itself only
// makes the widgets and places the movie (scaled at the top left, ScaleViewportByHUDScale). The
// shared movie's cue column and tutorial pop-up, which the event-cue panel drives, stay hidden
// in this instance.
//
// While it lives the panel holds its movie id in panel slot 1. The in-game UI adds it to HUD
// layer 6. Main thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFDivXMovie;

class IntelEventsPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\intel_events_panel";
    static constexpr int32_t kPanelSlot = 1;
    static constexpr int32_t kLayer = 6;
    static constexpr size_t kWidgetCount = 8;

    // Life: loads kMoviePath (or wraps a view made elsewhere, a test's recording view; null
    // is no view), makes the widgets and takes panel slot 1. The destructor hands a portrait
    // video still open back to the video player and gives the slot back.
    IntelEventsPanel();
    explicit IntelEventsPanel(GFxMovieView* view);
    ~IntelEventsPanel() override;

    // The clip paths of the widgets the panel makes, in the order it makes them.
    static const std::array<const char*, kWidgetCount>& GetWidgetPaths();

    // "/container_mc/intel_event/portrait", made without a video.
    SFDivXMovie* GetPortrait() const { return m_portrait; }

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();

    SFDivXMovie* m_portrait = nullptr;  // owned by the movie
};
