#pragma once

// The War Room: the campaign's hub between battles. One controller lives while the War Room is
// on screen (created by the campaign forms that enter it, destroyed when the player leaves to
// the main menu or the campaign ends). It ties the War Room's panels together, each its own
// movie created once by the front end and found on demand by its slot in the panel movie-id
// table (a panel that is not registered is skipped): it decides which panels show in which
// mode, tracks the selected active or completed mission, runs the queue of pending War Room
// actions (videos, the reward choice), drives the talking-head player, follows the match of a
// co-operative campaign and launches the chosen mission. It also answers the campaign
// scripts' War Room requests (visibility bits, bridge videos, speech, refreshes) while it
// lives. Main thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/input.h"
#include "game/gamemod/scripting/campaignlua.h"
#include "shared/network/core/listener.h"

class ScaleformFrontEnd;
class SFWidget;
class TalkingHeadPlayer;
class WarRoomAction;

class WarRoomController : public Net::MatchListener, public CampaignWarRoom
{
public:
    // Modes: which panel set shows.
    enum Mode : uint32_t
    {
        kModeStarMap = 0,      // the plain view
        kModeSquadWindow = 1,  // the inventory
        kModeBriefing = 2,     // briefing of the selected active mission
        kModeCompletedBriefing = 3,
        kModeDeployment = 4,
        kModeExitMenu = 5,
        kModeRewardDialog = 6,
        kModeVideo = 7,  // full view for a War Room video
        kModeTutorial = 8,
    };
    // Video states.
    enum VideoState : int32_t
    {
        kVideoUnknown = -1,
        kVideoIdle = 0,
        kVideoPlaying = 1,
        kVideoWaiting = 2,  // co-op: waiting for the other players after a video
    };
    // Campaign-state flag masks the War Room reads or writes.
    static constexpr uint32_t kFlagSquadTabs = 0x8000;
    static constexpr uint32_t kFlagRefreshOnEntry = 0x20000;
    static constexpr uint32_t kFlagDeploymentFirst = 0x4000000;
    // Front-end sounds by number.
    static constexpr int32_t kSoundCancel = 1;
    static constexpr int32_t kSoundClick = 2;
    static constexpr int32_t kSoundToggleOn = 5;
    static constexpr int32_t kSoundRollOver = 6;
    static constexpr int32_t kSoundScreenJump = 14;
    // Movie-manager layers the modes hide or disable.
    static constexpr int32_t kStarMapLayer = 1;
    static constexpr int32_t kPanelLayer = 2;
    static constexpr int32_t kFormLayer = 3;
    // The sync-check level of a co-operative campaign match.
    static constexpr int32_t kCoopSyncLevel = 2;
    // Texts.
    static constexpr uint32_t kWaitingForVideoText = 9099172;
    static constexpr uint32_t kWaitingForPlayerText = 9150127;  // "%s"-style: the player's name
    static constexpr uint32_t kRelaunchTitle = 9156632;
    static constexpr uint32_t kRelaunchText = 9156633;
    static constexpr uint32_t kPlayerLeftTitle = 9108060;
    static constexpr uint32_t kPlayerLeftText = 9108061;
    static constexpr uint32_t kHostLeftTitle = 1259;
    static constexpr uint32_t kHostLeftText = 550004;
    static constexpr uint32_t kMatchLostTitle = 9108027;
    static constexpr uint32_t kMatchLostText = 9108028;
    static constexpr const char* kInputHandlerName = "WarRoomController";
    static constexpr const char* kTrainerOption = "trainer";
    static constexpr int32_t kTrainerKey = 133;

    WarRoomController();
    ~WarRoomController() override;
    WarRoomController(const WarRoomController&) = delete;
    WarRoomController& operator=(const WarRoomController&) = delete;

    // The controller while one exists; null otherwise.
    static WarRoomController* Instance();
    static bool Exists() { return Instance() != nullptr; }

    // ---- Per frame and visibility
    void Update(float seconds);
    // Shows or hides the whole War Room; nothing when the flag already has that value.
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // Switches the visible panel set (activating first); the click sound call's result.
    int32_t SetMode(uint32_t mode);
    uint32_t GetMode() const { return m_mode; }

    // ---- Missions, squads and planets
    // Ignored while a launch is pending.
    void SelectMission(int32_t index);
    void ShowCompletedMission(int32_t index);
    void SelectSquad(int32_t index);
    // A negative index clears the pending launch; otherwise the index is selected, the launch
    // is pending and the buttons panel makes its launch arbiter.
    void SetLaunchMission(int32_t index);
    // Selects the mission the campaign record last deployed to; false when there is no
    // campaign state, that mission is completed, or no active mission has that name.
    bool SelectCurrentMission();
    void SelectPlanetByName(const char* name);
    void ChangePlanet(int32_t index);
    void SetCampaignFlag(uint32_t mask, bool on);

    // ---- Queue, modal steps and the co-operative side
    void QueueVideoAction(const char* name);
    void QueueRewardChoiceShowAction();
    // Appends any action (both requests above come through here).
    void QueueAction(std::unique_ptr<WarRoomAction> action);
    size_t GetQueuedActionCount() const { return m_actions.size(); }
    void EndModalStep();
    bool IsIdle() const { return m_videoState == kVideoIdle && m_modalCount == 0; }
    int32_t GetModalCount() const { return m_modalCount; }
    void OnCoopStatusChanged();
    void OnHostReady();
    // Leaves to the main menu; with `leaveMatch` also the match and the loaded campaign.
    void ExitToMainMenu(bool leaveMatch);
    // After a War Room video: tooltips back, mode 0, video paused cleared.
    void OnVideoFinished();
    // The full-screen display's finish callback (any reason): OnVideoFinished.
    void OnVideoEnded(int32_t reason);
    // Input enabled or not, and the waiting panel's text (none hides it).
    void SetWaitingText(bool inputEnabled, const std::optional<std::u16string>& text);
    void ShowWaitingForPlayers(bool on);

    // ---- Mission launch (the buttons panel's launch)
    // Single player: the selected mission's match description filled and the game started;
    // false (traced "Couldn't find scenario %s") when it cannot start.
    bool LaunchSelectedMission();
    // Co-operative: the arbiter's result turned into the match description, the selected
    // mission's settings added and the game started; the level is the selected mission's.
    bool LaunchCoopMission(uint32_t seed, const std::array<uint8_t, 16>& guid, const char* level,
                           uint32_t gameType);

    // ---- Button handlers (act only for flag 0, a release). The briefing, deployment and blip
    // handlers forward to the panel that binds those buttons; without that panel they do nothing.
    void OnRewardButton(SFWidget* widget, int32_t flag);
    void OnExitButton(SFWidget* widget, int32_t flag);
    void OnTutorialButton(SFWidget* widget, int32_t flag);
    void OnDeploymentButton(SFWidget* widget, int32_t flag);
    void OnSquadTabButton(int32_t squadIndex, int32_t flag);
    void OnDeploymentBack(SFWidget* widget, int32_t flag);
    void OnDeploymentLaunch(SFWidget* widget, int32_t flag);
    void OnBriefingClose(SFWidget* widget, int32_t flag);
    void OnBriefingDeploy(SFWidget* widget, int32_t flag);
    void OnSquadWindowClose(SFWidget* widget, int32_t flag);
    void OnTutorialExit(const char* args);
    // A mission blip of the star map: the widget is looked up in the star map's slots.
    void OnMissionBlip(SFWidget* widget, int32_t flag);
    // The launch button of the buttons panel, when there is one.
    static void RunLaunchButton();
    // Asks before the campaign's recorded mission launches again (click sound, box
    // kRelaunchTitle / kRelaunchText); the answer "launch" runs the launch button. Returns the
    // box's id, 0 without a front-end message box manager.
    int32_t AskLaunchConfirmation();
    void OnLaunchConfirmAnswer(int32_t boxId, int32_t buttonKind);

    // ---- State
    int32_t GetSelectedMissionIndex() const { return m_selectedMission; }
    int32_t GetSelectedCompletedIndex() const { return m_selectedCompleted; }
    bool IsCompletedSelected() const { return m_completedSelected; }
    bool IsLaunchPending() const { return m_launchPending; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    int32_t GetVideoState() const { return m_videoState; }
    TalkingHeadPlayer* GetVideoPlayer() const { return m_videoPlayer.get(); }
    void SetVideoPaused(bool paused) { m_videoPaused = paused; }
    bool IsVideoPaused() const { return m_videoPaused; }
    void SetTrainer(bool trainer) { m_trainer = trainer; }
    bool IsTrainer() const { return m_trainer; }
    uint64_t GetHostId() const { return m_hostId; }
    // The front end that owns the War Room: the application's unless one is set (tests).
    void SetFrontEnd(ScaleformFrontEnd* frontEnd) { m_frontEnd = frontEnd; }
    ScaleformFrontEnd* GetFrontEnd() const;

    // ---- What the campaign scripts ask of the War Room
    void SetUIVisibility(int32_t bits, bool visible) override;
    void PlayVideoInBridge(const char* video) override;
    void PostSpeech(const char* speech, int32_t textId) override;
    void RefreshSquadTabs() override;
    void RefreshInventory() override;

    void OnMatchEvent(const Net::MatchEvent& event) override;

private:
    void EnterMode(uint32_t mode);
    void LeaveMode(uint32_t mode);
    // Layers 1 and 2 take input or not (the covering modes disable them).
    static void SetMapLayersEnabled(bool enabled);
    void UpdateVideoState();
    // Whether the input handler consumes the event: Escape while a video plays stops it.
    bool OnInput(const Plat::InputEvent& event);
    void CopyHostId();
    // The local player's ready flag in the match; with `clientsOnly` the host's stays.
    static void SetLocalPlayerFlag(bool clientsOnly, bool value);
    // Host only: every station has acknowledged the match's current description.
    static bool AllPlayersInStep();

    uint32_t m_mode = kModeStarMap;
    bool m_active = false;
    int32_t m_selectedMission = -1;
    int32_t m_selectedCompleted = -1;
    bool m_completedSelected = false;
    bool m_launchPending = false;
    int32_t m_modalCount = 0;
    bool m_inputEnabled = true;
    std::deque<std::unique_ptr<WarRoomAction>> m_actions;
    bool m_pendingCoopChange = false;
    int32_t m_videoState = kVideoUnknown;
    std::unique_ptr<TalkingHeadPlayer> m_videoPlayer;
    bool m_videoPaused = false;
    uint64_t m_hostId = 0;
    bool m_trainer = false;
    ScaleformFrontEnd* m_frontEnd = nullptr;
};

// Creates the controller when none exists, reassigns the squad owners when the squad
// selection is not complete, and enables the squad tabs.
WarRoomController* CreateWarRoomController();
// Deactivates and deletes the controller (the tutorial's pages released first).
void DestroyWarRoomController();
// The controller's talking-head player; null without a controller.
TalkingHeadPlayer* GetWarRoomVideoPlayer();
void SetWarRoomCampaignFlag(uint32_t mask, bool on);
void QueueWarRoomVideo(const char* name);
// The "player left" answer: back to the main menu, leaving the match and the campaign.
void QuitCoopCampaignToMainMenu();
