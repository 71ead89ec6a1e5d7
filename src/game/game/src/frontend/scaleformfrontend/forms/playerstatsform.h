#pragma once

// The player statistics frame ("player_stats_frame"): the frame a lobby list opens over its
// screen to show another player's statistics (PopupMenuHelper::OnPlayerStatsItem requests it
// with a PopupMenuHelper::PlayerStatsFrameData). The frame holds the statistics panel
// ("gamehistory_stats") as its child at "<clip path>.stats", made at the first update once the
// frame is in the form tree; its back button, or a statistics load that failed, closes it.
// Main thread; presentation only.

#include <memory>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorystatspanel.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"

class ScaleformFrontEnd;

class PlayerStatsForm : public BaseForm, public GameHistoryStatsPanel::FailureReceiver
{
public:
    static constexpr const char* kFormId = FEHelpers::PopupMenuHelper::kPlayerStatsFrame;
    static constexpr const char* kStatsClip = ".stats";
    // The owner that keeps the chat panel away when the frame closes.
    static constexpr const char* kHistoryForm = GameHistoryStatsPanel::kGameHistoryForm;
    using InitData = FEHelpers::PopupMenuHelper::PlayerStatsFrameData;

    explicit PlayerStatsForm(SFMovie* movie);

    // Keeps the user and mode of the init data (the signed-in user without one), binds
    // "OnClickBack" to Close and shows the frame's clip.
    void Initialize(const ChildRequest& request) override;
    // The first update makes the statistics panel for the kept user; it opens on the
    // survival-mode statistics when the frame was asked for that mode.
    void OnUpdate(float seconds) override;
    // "OnClickBack": the owner's "Receive_HidePlayerStats" (after its movie was hidden and the
    // front end's statistics-overlay flag cleared, when that flag was set), the frame hidden,
    // front-end sound 1, and, unless the owner is the game history screen, the lobby chat
    // panel asked to be visible again (there is none under "nochatlobby").
    void Close(const char* text = nullptr);
    // The statistics panel's failure box was answered (the panel played its sound): the
    // frame closes.
    void OnStatsFailureAnswer(int32_t answer) override;

    // The front end whose statistics-overlay flag Close reads (not owned); the application's
    // without one.
    void SetFrontEnd(ScaleformFrontEnd* frontEnd) { m_frontEnd = frontEnd; }

private:
    ScaleformFrontEnd* FrontEnd() const;

    std::unique_ptr<GameHistoryStatsPanel::InitData> m_panelData;
    ScaleformFrontEnd* m_frontEnd = nullptr;
};
