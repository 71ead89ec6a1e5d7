#pragma once

// The War Room's launch arbitration and menu music. It loads no movie of its own.
// Panel slot 37, movie layer 2; created once by the front end, hidden. Main thread.
//
// While the panel is visible it owns the launch arbiter (a set-up arbitrator of the
// co-operative campaign kind counting down from 5) and the bridge ambience, and the menu music
// of the campaign plays. Outside a co-operative campaign a launch starts the selected mission
// at once; in one the host announces the mission to the partner, marks every player of the
// match not ready and starts the arbiter, whose start runs the co-operative launch.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/murmel/pooledcontainer.h"
#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"
#include "game/scaleform/sfmovie.h"

class GFxMovieView;
class SFWidget;

class WarRoomButtonsPanel : public SFMovie
{
public:
    static constexpr const char* kMovieName = "NOT_USED";
    static constexpr int32_t kPanelSlot = 37;
    static constexpr int32_t kLayer = 2;

    // The launch arbiter: seconds of its countdown and its set-up kind (co-operative campaign).
    static constexpr int64_t kLaunchCountdownSeconds = 5;
    static constexpr int32_t kLaunchSetupKind = 2;
    // Front-end sounds of the launch button: a cancel, a start.
    static constexpr int32_t kCancelLaunchSound = 2;
    static constexpr int32_t kStartLaunchSound = 3;
    // The menu music: the expansion campaign's for the campaign named exactly kExpansionCampaign,
    // the first campaign's for every other name.
    static constexpr const char* kExpansionCampaign = "xp1";
    static constexpr const char* kExpansionMusic =
        "streamed_music/menu_campaign/nethrax/sp_music_fe_campaign_ET";
    static constexpr const char* kCampaignMusic =
        "streamed_music/menu_campaign/ordovar/sp_music_fe_campaign_ODV";
    static constexpr float kMusicFadeIn = 1.0f;
    static constexpr float kMusicFadeOut = 0.0f;
    static constexpr const char* kAmbience =
        "streamed_sfx/ambiences/barge/ordovar/sp_world_amb_amb_barge";
    static constexpr int32_t kAmbienceStopMethod = 1;

    // The arbiter's view of the match; tests give one of their own (null restores the
    // network manager's match).
    using ArbiterHostFactory =
        std::function<std::unique_ptr<MatchSetupHelpers::SetupArbitrator::Host>()>;
    static void SetArbiterHostFactory(ArbiterHostFactory factory);

    // Without a view (the loader is not asked for kMovieName), or around a view made
    // elsewhere (tests).
    WarRoomButtonsPanel();
    explicit WarRoomButtonsPanel(GFxMovieView* view);
    ~WarRoomButtonsPanel() override;

    // The live panel of the slot; null when none is registered.
    static WarRoomButtonsPanel* Find();

    // Outside a co-operative campaign: the single-player launch of the selected mission. In
    // one, only on the host: the arbiter made when missing, the mission announced, every
    // player's flag cleared, then the arbiter's immediate start (`automatic`) or its countdown.
    void StartLaunch(bool automatic);
    // With an arbiter: stopped unless it has started the mission, the announcement withdrawn
    // (-1) and every player's flag set again.
    void CancelLaunch();
    // An arbiter exists and counts down.
    bool IsLaunchRunning() const;
    // The arbiter's countdown value; -1 without an arbiter.
    int32_t GetLaunchCountdown() const;
    void CreateLaunchArbiter();
    // The launch button of the briefing and the deployment panel: cancels a running launch
    // (sound 2), otherwise starts one (sound 3).
    void OnLaunchButton();

    // The arbiter's countdown report: the countdown sound on every value; the lobby chat hears
    // values up to 5, multiples of 5 and the stop.
    static void OnLaunchTick(const MatchSetupHelpers::SetupArbitrator::CountdownState& state);
    // The music of a campaign name (null: the first campaign's).
    static const char* GetMenuMusic(const char* campaign);

    // Null without an arbiter (the panel is hidden).
    MatchSetupHelpers::SetupArbitrator* GetLaunchArbiter() const { return m_arbiter.get(); }
    // The ambience's sound; empty when none plays.
    const murmel::PooledHandle& GetAmbience() const { return m_ambience; }

    // SFMovie
    void OnUpdate(float dt) override;
    void OnVisibilityChanged() override;

private:
    void CreateWidgets();
    void DeleteLaunchArbiter();
    // The arbiter's start: the campaign saved, then the co-operative launch.
    void OnLaunchStart(const SetupMessage::StartRecord& record);
    void SaveBeforeLaunch();
    void StartMenuSound();
    void StopMenuSound();

    std::unique_ptr<MatchSetupHelpers::SetupArbitrator::Host> m_arbiterHost;
    std::unique_ptr<MatchSetupHelpers::SetupArbitrator> m_arbiter;
    murmel::PooledHandle m_ambience;
};
