#pragma once

// The Flash front end. Start creates every front-end movie in the movie manager's layers
// (CreateScreens), reads the start-up movie list and runs the reason's start work on a loader
// thread (ScaleformLoadThread) while the frames only poll it. Then the frames run the queued
// action: the start-up movies (full-screen display panel), the application loading screen
// (AppLoadingForm, which steps the load list FEHelpers::LoadingScreenHelper) and the main
// menu ("main_menu" through the form manager). A failed start quits the program (from the
// main thread). The front end listens to the account and invitation events of the online
// services: a lost connection shows a message box and brings the player back to the menu, an
// invitation accepted while the movies play ends them and is joined once the menu is up.
// Without a display the movies have no views: the front end still starts, loads and reaches
// its menu, drawing nothing. Main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "shared/network/core/listener.h"
#include "shared/velloc/binding/luabind.h"

class BaseForm;
class FEMessageBoxManager;
class FormManager;
class FrontEndVis;
class GameInfo;
class FullScreenDisplayPanel;
class ScenarioInfo;
class SFMovie;
class WorldVisContext;

namespace FEHelpers
{
class LoadingScreenHelper;
}

class ScaleformFrontEnd : public FrontEnd,
                          public Net::AccountListener,
                          public Net::InvitationListener
{
public:
    enum State : int32_t
    {
        kStateNotLoaded = 0,
        kStateMovies = 1,         // start-up movies playing
        kStateLoadingScreen = 2,  // the application loading screen shows
        kStateMenus = 3,          // menu screens shown
    };

    // Work queued for the next frame.
    enum PendingAction : int32_t
    {
        kActionNone = 0,
        kActionStartMovies = 1,
        kActionShowLoadingScreen = 2,
        kActionShowMainMenu = 3,
    };

    // Loader stages.
    enum LoadStage : int32_t
    {
        kLoadStageNone = 0,
        kLoadStagePreload = 1,
        kLoadStageThreaded = 2,
    };

    // Account event types besides the account service's own: the connection to the online
    // service was lost (11); a platform system update (12, a Net::SystemUpdateEvent).
    static constexpr int32_t kAccountEventDisconnected = 11;
    static constexpr int32_t kAccountEventSystemUpdate = 12;

    // Message boxes and codes.
    static constexpr uint32_t kDisconnectTitle = 550046;
    static constexpr uint32_t kDisconnectText = 9150149;
    static constexpr uint32_t kOfflineJoinTitle = 9109801;
    static constexpr uint32_t kOfflineJoinText = 9109802;
    static constexpr uint32_t kSteamErrorTitle = 9110549;
    static constexpr uint32_t kInvitationFailedTitle = 559123;
    static constexpr uint32_t kInvitationFailedText = 1007;
    static constexpr uint32_t kInvitationFailedCountsText = 555048;
    static constexpr uint32_t kStartGameFailedTitle = 300;
    static constexpr uint32_t kStartGameFailedText = 7400001;  // with the code as argument 1
    static constexpr int32_t kExitScreensFailed = -22;
    static constexpr const char* kMainMenuScreen = "main_menu";
    static constexpr const char* kPostGameScreen = "mp_postgame";
    static constexpr const char* kStartupMovieFormat = "movies:%s.lua";

    // Told when the front-end 3D view's owner changes; the argument is the new owner's kind
    // (0 when the view lost its owner).
    using ActiveOwnerDelegate = fastdelegate::FastDelegate<void(int32_t)>;

    // An accepted invitation that waits for the main menu.
    struct PendingJoin
    {
        uint64_t groupId = 0;
        int32_t groupType = 0;
        bool IsSet() const { return groupId != 0 || groupType != 0; }
    };

    ScaleformFrontEnd();
    ~ScaleformFrontEnd() override;

    // FrontEnd: Start is the front end's begin (reason 11 starts the saved game `scenario`),
    // Shutdown its end, Update its per-frame work, Quit asks to quit at the next Update,
    // CanQuit is whether a window close may end the program now (movies or menus shown).
    bool Start(int32_t reason, const ScenarioInfo* scenario) override;
    void Shutdown(int32_t reason) override;
    void Update(bool render, float seconds) override;
    void UpdateSecond(float seconds) override;
    void Render() override;
    void Quit() override;
    bool CanQuit() override;
    bool IsStarting() const override;
    // The front end's pictures: those each known form movie lists (its "Images" table in
    // "DATA:ui\movies\front_end\<form id>.lua"). Also on the loader thread.
    void Precache() override;

    // Launches a match: loads the saved game (may be null) into the application's data,
    // validates the match description and the match options against the mod setup, copies the
    // description into the mod setup and requests the game start. A failed validation is
    // traced with its code and shown in a message box; the front end stays on its screen and
    // the result is false.
    bool StartGame(const ScenarioInfo* savedGame);
    // The match description StartGame validates: the application's when none is set (tests
    // set one of their own).
    void SetGameInfo(GameInfo* gameInfo) { m_gameInfo = gameInfo; }
    // A completed campaign ends (after the War Room has gone): its cached state is saved and
    // the credits roll on to the campaign's save selection.
    void EndCampaign();
    // Matches StartGame has handed to the application.
    int32_t GetGameStartCount() const { return m_gameStarts; }

    // A lost or failing platform connection: 0 lost, 1 system update, 2 client failure (quits),
    // 3 account used elsewhere. Other codes do nothing.
    void OnSteamError(int32_t code);
    void OnAccountEvent(const Net::AccountEvent& event) override;
    void OnInvitationEvent(const Net::InvitationEvent& event) override;

    // Ownership of the front-end 3D view by a screen kind.
    void SetActiveOwner(int32_t kind, ActiveOwnerDelegate delegate);
    bool IsActiveOwner(int32_t kind) const;
    // For the current owner's kind or 6 (any owner): tells the owner (0) and clears it.
    void ClearActiveOwner(int32_t kind);

    // The front-end form of the name, or null.
    BaseForm* FindForm(const char* name) const;
    // State 3; shows the form-manager movie and hands it the start screen.
    void ShowScreen(const char* screen);
    // The screen the menus open on: the main menu, or the post-game statistics after a
    // network match.
    const char* FirstScreen() const;
    // Whether the loading list keeps the mod set-up (the front end is back from a match).
    bool KeepsModSetup() const;
    // The live form-manager movie (panel slot 67), or null.
    static FormManager* GetFormManagerMovie();

    // Creates every front-end movie, hidden, in its layer (the message boxes and the tooltip
    // panel visible). True.
    bool CreateScreens();
    // Closes every message box and the input box, clears the modal count and gives input to
    // every layer but 8.
    void ResetOverlays();

    State GetState() const { return static_cast<State>(m_data->state); }
    int32_t GetPendingAction() const { return m_data->pendingAction; }
    int32_t GetStartReason() const { return m_startReason; }
    int32_t GetPrecacheCount() const { return m_precaches.load(); }
    const std::vector<std::string>& GetStartupMovies() const { return m_data->startupMovies; }
    bool AreMoviesSkippable() const { return m_data->moviesSkippable; }
    const PendingJoin& GetPendingJoin() const { return m_data->pendingJoin; }
    bool IsMuted() const { return m_data->muted; }
    bool IsQuitRequested() const { return m_data->quitRequested; }
    bool IsDisconnectBoxPending() const { return m_data->showDisconnectBox; }
    int32_t GetActiveOwnerKind() const { return m_data->activeOwnerKind; }
    ModalTracker& GetModalTracker() { return m_data->modalTracker; }
    // The 3D backdrop while the front end is loaded (made by Start, gone with Shutdown), else
    // null. The screens that show it own it in turn through SetActiveOwner.
    FrontEndVis* GetVis() const { return m_vis.get(); }
    // The isolation of the modal layer; whoever asks for it sets it requested, each frame
    // applies it.
    LayerIsolation& GetLayerIsolation() { return m_layerIsolation; }
    // Set while another player's statistics are shown over a movie that is shown only for
    // them: closing the statistics clears it and hides that movie.
    void SetStatsOverlay(bool overlay) { m_statsOverlay = overlay; }
    bool IsStatsOverlay() const { return m_statsOverlay; }
    // The live front-end message-box manager (slot 68), or null.
    static FEMessageBoxManager* GetMessageBoxes();

    // Joins found groups (the online services' join; none offline). Tests set their own.
    using JoinGroupDelegate = fastdelegate::FastDelegate<void(uint64_t, int32_t, bool)>;
    void SetJoinGroup(JoinGroupDelegate join) { m_joinGroup = join; }
    // Whether the account service reports the player online; a test may override it.
    using OnlineQuery = fastdelegate::FastDelegate<bool()>;
    void SetOnlineQuery(OnlineQuery query) { m_online = query; }

    // The loading screen's list is done: the main menu shows in the next frame.
    void OnLoadingScreenDone();
    // The file of the start-up movie list (FEHelpers::kStartupMovieListFile unless a test
    // names another); read by Start.
    void SetStartupMovieListFile(std::string file) { m_movieListFile = std::move(file); }

    // The reason's start work, on the loader thread: reasons 2 and 9 precache the front end's
    // resources; 1, 5 and 6 need nothing more; any other resets the mod setup (failing with
    // the exit code -24) and precaches unless it is 6 or 7. The main thread touches neither
    // the mod setup nor the precache while it runs.
    bool StartWork(int32_t reason);

private:
    class ScaleformLoadThread;

    struct ScaleformFrontEndData
    {
        int32_t state = kStateNotLoaded;
        int32_t pendingAction = kActionNone;
        int32_t partyMode = 0;
        bool moviesSkippable = false;
        std::vector<std::string> startupMovies;  // consumed from the front
        bool muted = false;                      // all sounds muted for a lost focus
        int32_t activeOwnerKind = 0;
        ActiveOwnerDelegate activeOwnerDelegate;
        int32_t loadArgument = 0;
        std::unique_ptr<ScaleformLoadThread> loadTask;
        int32_t loadStage = kLoadStageNone;
        PendingJoin pendingJoin;
        bool showDisconnectBox = false;
        ModalTracker modalTracker;
        bool quitRequested = false;
        bool optionsOnly = false;
        // The developer's console functions in the global Lua state, while the front end is
        // loaded.
        std::vector<LuaBinding::Obj> luaFunctions;
    };

    // Start steps.
    bool StartFrontEnd(int32_t reason);
    bool LoadFrontEnd();
    void UnloadFrontEnd();
    // With "dev": the console's front-end functions (TransitionToScreen) while it is loaded.
    void BindConsoleFunctions();
    void UnbindConsoleFunctions();
    // The start-up movie list and whether Escape may skip its movies.
    void LoadStartupMovieList();
    // The action queued when the start work is done.
    void OnStartWorkDone();
    // Plays the next start-up movie, or queues the loading screen when none is left.
    void PlayNextMovie();
    void OnMovieFinished(int32_t reason);
    void StopStartupMovie();
    void ShowLoadingScreen();
    // Joins the pending group when online, else says why not; clears it.
    void JoinPendingGroup();
    void ShowMessageBox(uint32_t title, uint32_t text, int32_t button1Kind = 3);
    // The box of a match that did not pass its checks, with the check's code.
    void ShowStartFailure(int32_t code);
    bool IsPlayerOnline() const;
    void MuteFocus(bool active);
    // Whether the movie manager updates the movies this frame (else the front end steps the
    // loading screen itself).
    static bool MoviesAreUpdated();

    std::unique_ptr<ScaleformFrontEndData> m_data;
    int32_t m_startReason = 0;
    std::atomic<int32_t> m_precaches{0};
    std::atomic<int32_t> m_startExitCode{0};  // set by a failed start work
    GameInfo* m_gameInfo = nullptr;
    int32_t m_gameStarts = 0;
    JoinGroupDelegate m_joinGroup;
    OnlineQuery m_online;
    std::unique_ptr<ScenarioInfo> m_savedGame;  // reason 11's saved game, started once loaded
    // The screen the menus open on after a return that chose one (OnFrontEndLoaded), and
    // whether a new campaign session is made before it opens.
    std::string m_entryScreen;
    bool m_entryNewCampaignSession = false;
    // The load list when no movie manager holds the loading screen (no UI at all).
    std::unique_ptr<FEHelpers::LoadingScreenHelper> m_ownLoader;
    bool m_screensCreated = false;
    bool m_statsOverlay = false;
    std::string m_movieListFile;
    // The form ids the form manager knows, taken when the screens are made; constant while
    // the start work runs.
    std::vector<std::string> m_formIds;
    // The backdrop and its scene environment (the backdrop goes first).
    std::unique_ptr<WorldVisContext> m_visEnvironment;
    std::unique_ptr<FrontEndVis> m_vis;
    LayerIsolation m_layerIsolation;
};

class ScaleformFrontEndFactory : public FrontEndFactory
{
public:
    std::unique_ptr<FrontEnd> Create() override;
};
