#pragma once

// The War Room's launch arbitration and menu music. It loads no movie of its own.
// Panel slot 37, movie layer 2; created once by the front end, hidden. Main thread.

#include <cstdint>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomButtonsPanel : public SFMovie
{
public:
    static constexpr const char* kMovieName = "NOT_USED";
    static constexpr int32_t kPanelSlot = 37;
    static constexpr int32_t kLayer = 2;

    // The movie by name through the loader, or around a view made elsewhere (tests).
    WarRoomButtonsPanel();
    explicit WarRoomButtonsPanel(GFxMovieView* view);
    ~WarRoomButtonsPanel() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomButtonsPanel* Find();

    void StartLaunch(bool automatic);
    void CancelLaunch();
    bool IsLaunchRunning() const;
    int32_t GetLaunchCountdown() const;
    void CreateLaunchArbiter();
    // The launch button of the briefing and the deployment panel.
    void OnLaunchButton();

private:
    void CreateWidgets();

};
