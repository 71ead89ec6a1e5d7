#pragma once

// The replay controls and the observer controls along the top of the HUD: elapsed and
// remaining time, a progress bar, pause, play and fast-forward buttons with the speed
// indicators, a message line, and the observer's fog-of-war list and buttons. The playback
// binding drives the replay controls, the observer-panel binding the rest. The in-game UI adds
// it to layer 6. While it lives the panel holds its movie id in panel slot 54; it sits at the
// viewport's origin at the HUD scale. Main thread.

#include <cstdint>
#include <memory>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
namespace ExtendedWidgets
{
class DropDownBox;
}

class PlaybackPanel : public SFMovie
{
public:
    static constexpr const char* kMoviePath = "ui\\movies\\hud\\playback_panel_v2";
    static constexpr int32_t kPanelSlot = 54;
    static constexpr int32_t kLayer = 6;

    // Clip paths
    static constexpr const char* kPanel = "/playback_panel_mc";
    static constexpr const char* kPauseButton = "/playback_panel_mc/pause_btn";
    static constexpr const char* kPlayButton = "/playback_panel_mc/play_btn";
    static constexpr const char* kTimeElapsed = "/playback_panel_mc/time_elapsed_txt";
    static constexpr const char* kTimeRemaining = "/playback_panel_mc/time_remaining_txt";
    static constexpr const char* kProgressBar = "/playback_panel_mc/progress_bar_mc";
    static constexpr const char* kFastForwardButton = "/playback_panel_mc/fast_forward_btn";
    static constexpr const char* kSpeedHalf = "/playback_panel_mc/fast_forward_btn/.5x";
    static constexpr const char* kSpeedNormal = "/playback_panel_mc/fast_forward_btn/1x";
    static constexpr const char* kSpeedDouble = "/playback_panel_mc/fast_forward_btn/2x";
    static constexpr const char* kSpeedQuadruple = "/playback_panel_mc/fast_forward_btn/4x";
    static constexpr const char* kMessage = "/playback_panel_mc/message_txt";
    static constexpr const char* kObserverPanel = "/observer_panel_mc";
    static constexpr const char* kInfantryFogButton = "/observer_panel_mc/infantry_fow_btn";
    static constexpr const char* kArrowButton = "/observer_panel_mc/arrow_btn";
    static constexpr const char* kCursorButton = "/observer_panel_mc/cursor_btn";
    static constexpr const char* kHideUIButton = "/hide_ui_btn";
    static constexpr const char* kMinimizeButton = "/minimize_btn";
    static constexpr const char* kFogDropDown = "/observer_panel_mc/fow_dropdown";

    PlaybackPanel();
    // Around a view made elsewhere (a test's recording view); a null view is no view.
    explicit PlaybackPanel(GFxMovieView* view);
    // The drop-down goes first, while the movie still has its view.
    ~PlaybackPanel() override;

    // The observer's fog-of-war list; owned by the panel.
    ExtendedWidgets::DropDownBox* GetFogDropDown() const { return m_fogDropDown.get(); }

    // SFMovie
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override;

private:
    void CreateWidgets();

    std::unique_ptr<ExtendedWidgets::DropDownBox> m_fogDropDown;
};
