#pragma once

// The scripted front end: instead of menus, a Lua set-up script sets the match up (smoke
// tests, performance tests, headless matches). Starting it builds its script state (the
// string, math without random and table libraries and the game-setup script interface; no
// file or system access) from the script file, opened from disk as given (no path aliases),
// copies the scenario lists and makes a player profile current, creating the profile
// "ScriptedFE" when none exists; a script that does not open or load quits the program with
// -2 (traced "SFE -- failed to initialize").
//
// Each front-end frame moves through the set-up phases: the match description is reset and
// "SCRIPT_Before" runs (phase 2; it must exist; returning nothing or true goes on, 0 or false
// quits with -5, 2 quits normally without a match), then "SCRIPT_Connect" (phase 3; skipped
// for a playback); while a network game is connecting "SCRIPT_NetUpdate" runs every frame
// until it returns true; then "SCRIPT_GameStart" runs, and a valid match description starts
// the game (phase 4). Each failing step quits the program with its own code (the kExit
// constants); after the game (phase 5) the program quits normally. A quit is carried out by
// the frame after the one that asked for it, which first traces the performance test's frame
// rates. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "game/game/src/app/lua/setupscript.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"

class GameInfo;
class GameRecorder;
class Velloc;

class ScriptedFrontEnd2 : public FrontEnd
{
public:
    // Set-up phases: those of the script it runs.
    using Phase = SetupScript::Phase;
    static constexpr const char16_t* kProfileName = u"ScriptedFE";
    // The program's exit codes for the failing steps.
    static constexpr int32_t kExitSetupFailed = 3;          // a later step or the match load
    static constexpr int32_t kExitModLoadFailed = 4;        // the mod did not load
    static constexpr int32_t kExitInitFailed = -2;          // the script did not load
    static constexpr int32_t kExitSetupCreateFailed = -18;  // the mod set-up did not reset
    static constexpr int32_t kExitBeforeFailed = -4;        // "SCRIPT_Before" missing or failing
    static constexpr int32_t kExitBeforeRefused = -5;       // "SCRIPT_Before" returned 0 (false)
    static constexpr int32_t kExitNoProfile = -6;           // no current player profile
    static constexpr int32_t kExitBeforeSetup = -7;         // no game type or scenario set
    static constexpr int32_t kExitConnectFailed = -8;       // "SCRIPT_Connect" failing
    static constexpr int32_t kExitConnectSetup = -9;        // the description or mod options
    static constexpr int32_t kExitInvalidGame = -14;        // invalid after "SCRIPT_GameStart"
    static constexpr int32_t kExitTeamsSetup = -20;         // the teams after "SCRIPT_Connect"
    // The start reason that only ends the program.
    static constexpr int32_t kStartReasonQuit = 8;

    // The match description and recorder of the application.
    explicit ScriptedFrontEnd2(std::string scriptPath);
    // Another description and recorder (tests); `recorder` may be null.
    ScriptedFrontEnd2(std::string scriptPath, GameInfo& gameInfo, GameRecorder* recorder);
    ~ScriptedFrontEnd2() override;

    // The program's start and the application's restarts (reasons 1, 5, 6, 7) first load the
    // mod: when it does not load the program quits with 4 at once and the start fails. Reason
    // 8 quits with 0 and fails. Otherwise the stored profile is selected when none is current,
    // the script state is made (first start only) and the mod set-up reset; a failure there
    // quits with its code at the next frame (and unloads a mod this start loaded). After a
    // match (2, 9, 10) the run ends at the next frame; a restart (3) starts the match that was
    // set up again.
    bool Start(int32_t reason, const ScenarioInfo* scenario) override;
    void Shutdown(int32_t reason) override;
    void Update(bool render, float seconds) override;
    void UpdateSecond(float seconds) override;
    void Render() override;
    // Asks for the program to end with 0 at the next frame.
    void Quit() override;
    bool CanQuit() override;
    // Saves the recorded match under the name the script gave with Record.
    void OnMatchEnded() override;

    Phase GetPhase() const;
    const std::string& GetScriptPath() const { return m_scriptPath; }
    // The replay the script asked to write ("playback:<name>.rec"), "" without Record.
    const std::string& GetReplayName() const;
    bool IsConnecting() const;
    bool IsHosting() const;
    // The replay OnMatchEnded wrote ("" none).
    const std::string& GetSavedReplay() const { return m_savedReplay; }
    // Games started by this front end; the exit code it asked for (0 none).
    int32_t GetGameStartCount() const { return m_gameStarts; }
    int32_t GetFailureExitCode() const { return m_failureExit; }
    // A quit asked for and not yet carried out, with its code. The frame that carries it out
    // first traces the performance test's results ("== Performance Test Results ==").
    bool IsQuitPending() const { return m_quitPending; }
    int32_t GetQuitCode() const { return m_quitCode; }
    // Between a successful Start and Shutdown.
    bool IsStarted() const { return m_started; }
    Velloc* GetState() const { return m_state.get(); }
    SetupScript& GetSetupScript() { return *m_setup; }

private:
    bool Initialise();  // false with m_initFailureExit set
    // Runs the global function `name` when the script defines it; false on a script error.
    // `result` receives its boolean result.
    // `result` receives its boolean result; with `number` the function must exist and return
    // nothing, a boolean or a number (nothing and true count as 1, false as 0).
    bool RunCallback(const char* name, bool* result = nullptr, int32_t* number = nullptr);
    static bool IsModLoadReason(int32_t reason);
    // After a match: the run ends with 0, or 3 when the match failed to load.
    void EndAfterMatch();
    void SelectStoredProfile();
    // A network match's session was looked for or hosted and not yet left.
    bool IsInLobby() const;
    // Asks for the program to end with `code` at the next frame.
    void QuitWith(int32_t code);
    void RunPendingQuit();
    void FailWith(int32_t code);
    void RunSetup();
    void StartGame();
    void Fail(const char* what);

    std::string m_scriptPath;
    GameInfo* m_gameInfo = nullptr;  // null: the application's
    GameRecorder* m_recorder = nullptr;
    std::unique_ptr<SetupScript> m_setup;
    std::unique_ptr<Velloc> m_state;
    int32_t m_gameStarts = 0;
    int32_t m_failureExit = 0;
    int32_t m_initFailureExit = kExitInitFailed;  // the code a failed Initialise ends with
    bool m_quitWithoutMatch = false;              // "SCRIPT_Before" returned 2
    bool m_quitPending = false;
    bool m_quitIssued = false;  // a quit was asked for: the set-up is over
    int32_t m_quitCode = 0;
    bool m_started = false;
    bool m_leftLobby = false;
    std::string m_savedReplay;
};

class ScriptedFrontEnd2Factory : public FrontEndFactory
{
public:
    explicit ScriptedFrontEnd2Factory(std::string scriptPath) : m_scriptPath(std::move(scriptPath))
    {
    }
    std::unique_ptr<FrontEnd> Create() override;

private:
    std::string m_scriptPath;
};
