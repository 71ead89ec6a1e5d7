#pragma once

// The one application object of the program. It owns the phase lists, the front end, the game
// session, the match description and the per-frame bookkeeping; it answers the outer loop
// through its virtual operations, runs one frame of the whole program per Loop, and is where
// every part of the program requests a transition between front end and game, a quit or a
// restart. Transitions requested during a frame run at the start of the next one. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/application.h"
#include "engine/platform/input.h"
#include "engine/util/filepathlogger.h"
#include "game/game/src/app/init/appinitlists.h"
#include "shared/network/core/listener.h"

namespace Net
{
class StatsInterface;
class StringTriple;
}  // namespace Net
namespace SimStatsReport
{
struct Counts;
}

class AppData;
class ContentManager;
class FrontEnd;
class FrontEndFactory;
class GameInfo;
class GameLoadPanel;
class GameObj;
struct MatchSummary;
class GameRecorder;
class InputCodeTable;
class KeyCommandTable;
class MiniDmpSender;
class PerformanceRecorder;
class ScenarioInfo;
class SFMovie;

class GameApp : public Plat::App::Application, public Net::InvitationListener
{
public:
    // Exit codes.
    static constexpr int32_t kExitGlobalInitFailed = 1;
    static constexpr int32_t kExitDevicesFailed = 2;
    static constexpr int32_t kExitFrontEndFailed = 3;
    static constexpr int32_t kExitModFailed = 4;
    // The run played a replay whose records end before its frame count.
    static constexpr int32_t kExitReplayIncomplete = 6;
    // The UI script (switch "uiscript") failed a step or stopped before its end.
    static constexpr int32_t kExitUIScriptFailed = 12;
    static constexpr int32_t kExitModSetupFailed = -18;
    static constexpr int32_t kExitRestartSetupFailed = -24;

    enum Mode : int32_t
    {
        MODE_FrontEnd = 0,
        MODE_Game = 1,
        MODE_None = 2,
    };

    // Pending transition codes (6 is not used).
    enum Transition : int32_t
    {
        TRANSITION_None = 0,
        TRANSITION_GameStart = 1,
        TRANSITION_GameStop = 2,
        TRANSITION_GameLoad = 3,
        TRANSITION_GameRestart = 4,
        TRANSITION_RestartFrontEnd = 5,
        TRANSITION_NetworkQuit = 7,
        TRANSITION_StopToBridge = 8,
        TRANSITION_StopToPerfTest = 9,
    };

    // The longest real frame time counted, in seconds.
    static constexpr float kMaxFrameTime = 0.2f;
    // A multiplayer screenshot needs this many seconds since the previous one.
    static constexpr int64_t kMultiplayerScreenshotSeconds = 3;

    // An optional source of each frame's game time (replays, tools).
    class FrameTimeSource
    {
    public:
        virtual ~FrameTimeSource() = default;
        // `seconds` comes in as the real frame time. True with the frame's game time in
        // `seconds`; false leaves the real frame time.
        virtual bool GetFrameTime(float& seconds) = 0;
    };

    // How the last match ended: the session's end code and a text.
    struct GameExitInfo
    {
        int32_t endCode = 0;
        bool won = false;
        std::string text;
    };

    GameApp();
    ~GameApp() override;
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    static GameApp* Instance();
    // The process's crash-report sender: database "AFL2", application "AFL2", version
    // "0.0.0.0", identifier "AppIdNil", flags 0x2016.
    static MiniDmpSender& GetCrashSender();
    static constexpr const char* kApplicationGuid = "{8C5B2E61-3F0A-4D27-9B4E-AF210A5C1E02}";

    // Application operations, in the platform's slot order
    const char* GetApplicationGuid() override;
    const char* GetApplicationName() override;
    int Init() override;
    int Shutdown() override;
    int Run() override;
    void ShutdownDevices() override;
    void Restart(int kind) override;
    bool Loop() override;
    bool ShouldSleepWhenInactive() override;
    bool IsRestartRequested() override;
    void ClearRestartRequest() override;
    bool IsForceActive() override;
    bool DispatchMouseToUI(int message, int x, int y, int flags) override;

    // Network invitations: a reply publishes the version record of its invitation type.
    void OnInvitationEvent(const Net::InvitationEvent& event) override;

    // Quitting: ends the frame loop; the exit code becomes Shutdown's result.
    void Quit(int32_t exitCode);
    void QuitNetwork();

    // Transition requests (each writes the pending code; the last of a frame wins)
    void RequestGameStart();
    // Plays the replay at `path` (a replay file name such as "playback:x.rec"): false, and
    // nothing changed, when it is not a valid replay.
    bool StartPlayback(const std::string& path);
    void RequestGameStop();
    void RequestGameLoad(const ScenarioInfo& scenario);
    void RequestRestart();
    void RequestStopToBridge();
    void RequestStopToPerformanceTest();
    int32_t GetPendingTransition() const;
    // True while the restart transitions (4 and 5) run.
    bool IsRestartTransition() const;

    // Front end and game mod
    bool StartFrontEnd();
    void ShutFrontEnd();
    // Loads the game mod and the list "ModLoadInit"; the mod-loaded flag on success.
    bool LoadMod();
    void UnloadMod();
    bool IsModLoaded() const;
    // The blueprints the last mod load read: their number and the data checksum replays carry;
    // false before a mod has loaded.
    bool GetBlueprintSummary(size_t& groups, uint32_t& dataChecksum) const;

    // The per-frame input handler (the input-handler stack's "App"); true when consumed.
    bool OnInputEvent(const Plat::InputEvent& event);

    // Accessors
    GameObj* GetGameObj() const;
    GameRecorder* GetGameRecorder() const;
    GameInfo& GetGameInfo();
    FrontEnd* GetFrontEnd() const;
    // The last match: what it did, and the replay the front end saved of it ("" none).
    void OnMatchEnded(const MatchSummary& summary);
    const MatchSummary& GetLastMatchSummary() const;
    // At mission start: the session's presentation start (camera, hit testing, in-game UI);
    // with the switch "presentation" around it the match's presentation on the headless
    // devices (MatchPresentation), ended with the match.
    void StartMatchPresentation(GameObj& session);
    bool HasPlayedMatch() const;
    void SetSavedReplay(const std::string& diskPath, uint64_t bytes);
    const std::string& GetSavedReplay() const;
    uint64_t GetSavedReplayBytes() const;
    AppData& GetAppData();
    ContentManager& GetContentManager();
    GameExitInfo& GetGameExitInfo();
    // The network manager's statistics interface the reports are built through and posted
    // from; null without a network manager.
    static Net::StatsInterface* GetStatsInterface();
    // The rows of the match report submitted last and its submission (0: none this run); the
    // getter also gives what became of its post (a Net::StatsInterface::PostState).
    void SetLastMatchReport(const SimStatsReport::Counts& rows, uint32_t submission);
    uint32_t GetLastMatchReport(SimStatsReport::Counts& rows, int32_t& postState) const;
    PerformanceRecorder& GetPerformanceRecorder();
    InputCodeTable* GetInputCodeTable() const;
    const KeyCommandTable& GetKeyCommandTable() const;
    int32_t GetMode() const;
    bool IsDeveloperMode() const;
    // Seconds since the last keyboard and mouse input.
    float GetTimeSinceKeyboardInput() const;
    float GetTimeSinceMouseInput() const;
    int32_t GetRenderedFrameCount() const;
    void ResetRenderedFrameCount();
    bool GetUIUpdate() const;
    void SetUIUpdate(bool on);
    bool GetVisualSide() const;
    void SetVisualSide(bool on);
    bool IsPushToTalkDown() const;
    void SetOverlayShown(bool shown);
    bool IsOverlayShown() const;
    // A rate of 0 or below clears it.
    void SetFixedFrameRate(float rate);
    float GetFixedFrameRate() const;
    void SetFrameTimeSource(FrameTimeSource* source);
    bool IsMultithreadLoading() const;
    int32_t GetMatchState() const;

    // The overlay movie shown over everything
    void SetOverlayMovie(SFMovie* movie, bool notOwned);
    void ClearOverlayMovie();
    void ShowLoadingOverlay();  // the match loading screen, also while leaving a match
    SFMovie* GetOverlayMovie() const;
    // The match loading screen as the overlay movie, laid out for the current match.
    void ShowGameLoadPanel();
    // While the devices restart: the restarting screen as the overlay movie, its picture
    // chosen from the match description.
    void ShowRestartingPanel();
    void HideGameLoadPanel();  // only when the overlay is the loading screen
    // The local load is over (the screen waits for others, is complete or closes): notes how
    // the screen ended; in a presentation run on the GL device its picture is written as
    // "SCREEN:game_load.png".
    void NoteGameLoadPanelEnd();
    const std::string& GetLoadScreenSummary() const;
    GameLoadPanel* GetGameLoadPanel() const;  // null unless it is the overlay

    // The version record of a mode (0 campaign, 1 multiplayer, 2 survival mode) for the
    // advertisement service.
    void SetVersionInfo(int32_t mode);
    static Net::StringTriple MakeVersionRecord(int32_t mode);
    // The age-rating region of the user's country (0 to 6).
    int32_t GetRatingRegion() const;
    static int32_t GetRatingRegionForCountry(const char* country);

    // The game-exit record
    void SetExitInfo(const char* text);
    void SetExitCodeDisconnected();

    // Lookups over the match description; the argument must name an existing slot.
    std::u16string GetPlayerNameByAddress(uint64_t stationAddress) const;
    int32_t GetPlayerIdByAddress(uint64_t stationAddress) const;
    uint8_t GetPlayerRaceById(int32_t playerId) const;
    int32_t GetPlayerKindById(int32_t playerId) const;
    uint64_t GetPlayerAddressById(int32_t playerId) const;
    int32_t GetPlayerIdByUserId(uint64_t userId) const;
    // False when no slot has that set-up position.
    bool WasPlayerRandomBySetupPosition(int32_t setupPosition) const;

    // Mid-mission saves of a single-player campaign mission
    bool SaveMidMission();
    bool LoadMidMission();
    // Writes the running match as the saved game `path` (the world as it stands between two
    // steps, the application's data and state); false (traced) without a match or when the
    // save fails.
    bool WriteSavedGame(const std::string& path, int32_t missionIndex);
    static bool SavedGameExists(const std::string& name);

    // Developer toggles of the console
    void ToggleMusicGraphs();
    void ToggleSoundLevelGraph();
    void ToggleNetworkQueueGraphs();
    bool IsStatGraphShown() const;

    // A comment line in the file lists of the switch "filelog"; nothing without it.
    void AddFileLogComment(const char* text);

    FilePathLogger* GetFileLogger() const;
    int32_t GetFrameCount() const;
    // Front-end frames run since the program started.
    int32_t GetFrontEndFrameCount() const;
    int32_t GetExitCode() const;
    const std::string& GetTracePath() const;
    const std::string& GetLocale() const;

protected:
    // The factory of the front end to start: with "smoketest" or "perftest" the scripted
    // front end on "dev\smoketest-init.lua", with "Init" and a value the scripted front end
    // on that script, else the Flash front end.
    virtual std::unique_ptr<FrontEndFactory> ChooseFrontEndFactory();

private:
    struct Data;

    bool InitGlobal();
    void CreateStatChannels();
    void DestroyStatChannels();
    // Steps of the frame
    void RunPendingTransition();
    void UpdateMatchState();
    void RenderFrame(float frameTime);
    void SubmitRenderStatistics();
    void SubmitFrameStatistics(float gameTime);
    // Transitions
    void TransitionGameStart(bool reportStats);
    void TransitionGameStop();
    void TransitionGameLoad();
    void TransitionRestart();
    void TransitionRestartFrontEnd();
    void TransitionNetworkQuit();
    void TransitionStopToBridge();
    void TransitionStopToPerformanceTest();
    void TransitionQuitCommon();
    // A game start that cannot go on: traced and kept as the exit text; from a game, back to
    // the front end.
    void RefuseGameStart(const char* reason, int32_t code);
    void StartFrontEndOrQuit(int32_t reason, const ScenarioInfo* scenario);
    // Steps registered with the lists
    bool LoadStatGraph();
    void UnloadStatGraph();
    void ResetProfile();
    bool OnProfileSelected();
    void OnProfileCleared();
    void StorePlayerProfileName();
    // Input
    void TakeScreenshotFromKey();

    std::unique_ptr<Data> m_data;
};
