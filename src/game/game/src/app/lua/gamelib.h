#pragma once

// The Lua library "game" (LuaGame): input blocking, system messages, screen fades, time,
// quitting, the performance-test stop, tutorial mode, atmosphere blends and the simulation
// rate. Functions that change presentation or application state queue a task on the game
// session's task queue: channel 1 for quitting and the performance-test stop (run before the
// next simulation frame), channel 0 for the rest (run with the next presentation update).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/localizer/locstring.h"
#include "engine/velloc/lualibrary.h"
#include "game/game/src/app/lua/gamevisualside.h"
#include "shared/assist/taskinterface.h"

class CommandInterface;
class GameInfo;
class GameNIS;

// What the "game", "gameobj_game", "game_misc", "GameNIS" and "game_dev" libraries reach of
// the running match. The game session
// installs its implementation while a match runs (LuaGame::SetSession); without one the
// functions that need it do nothing.
class GameLuaSession
{
public:
    virtual ~GameLuaSession() = default;

    // The session's two-channel task queue.
    virtual TaskInterface& GetTaskQueue() = 0;
    // The in-game UI's input block.
    virtual void BlockInput(bool blocked) = 0;
    // Show-system-message (0), hide-system-message (1), show-info-message (2).
    virtual void ShowSystemMessage(int32_t kind, const LocString& text) = 0;
    // The HUD fade overlay, and the fade controller's colour over `seconds`.
    virtual void SetFadeOverlay(uint32_t colour, bool hidden) = 0;
    virtual void FadeTo(uint32_t colour, float seconds) = 0;
    virtual void SetTutorialMode() = 0;
    virtual float GetSimRate() const = 0;
    virtual void SetSimRate(float rate) = 0;
    // The simulation's performance-test flag.
    virtual void ClearPerformanceTest() = 0;
    // Simulation controls of "gameobj_game"
    virtual bool IsPaused() const = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void SetSimFrameCap(int32_t cap) = 0;
    virtual void SetThreadingMode(int32_t mode) = 0;  // 1 threaded, 2 not
    virtual bool SwitchLocalPlayer(int32_t playerId) = 0;
    // The world's tick (0 by default).
    virtual uint32_t GetSimTick() const { return 0; }
    // Writes the running match as the saved game `path`; run between two steps only. False
    // (traced) by default and when the save fails.
    virtual bool SaveWorld(const std::string& path);

    // Of "game_misc", "GameNIS" and "game_dev"; each answers "none" by default.
    virtual GameVisualSide& GetVisualSide() { return GameVisualSide::Null(); }
    virtual GameNIS* GetNISController() { return nullptr; }
    virtual const GameInfo* GetGameInfo() const { return nullptr; }
    // The local player's world id; -1 without one.
    virtual int32_t GetLocalPlayerID() const { return -1; }
    virtual bool IsPerformanceTest() const { return false; }
    // A computer player for the local player; false when none was made.
    virtual bool GiveLocalPlayerAI() { return false; }
    // The match's command path into the synchronised stream; null by default.
    virtual CommandInterface* GetCommandInterface() { return nullptr; }
};

class LuaGame : public LuaLibrary
{
public:
    static constexpr const char* kName = "game";

    LuaGame();
    ~LuaGame() override;

    static LuaGame& Instance();
    // The running match (null between matches); it stays owned by the caller.
    static void SetSession(GameLuaSession* session);
    static GameLuaSession* GetSession();
    // The running match's visual side; the null one without a match.
    static GameVisualSide& GetVisualSide();
    // Whether developer functions are bound: the application's "dev" flag, or without an
    // application the command line's.
    static bool IsDeveloper();

    bool Register(Velloc& state) override;

    // The input-block count the input task keeps, and the last requested state.
    int32_t GetInputBlockCount() const { return m_inputBlockCount; }
    bool GetInputEnabled() const { return m_inputEnabled; }

    // The functions
    void EnableInput(bool enable);
    void ShowSystemMessage(LocString text);
    void HideSystemMessage(LocString text);
    void SetSystemShowInfoMessage(LocString text);
    void ScreenFade(float r, float g, float b, float a, float seconds);
    float CurrentSystemTime();
    void QuitApp();
    // Leaves the running match for the front end (queued like the quit).
    void LeaveMatch();
    // The frame count of the replay being played back; 0 when the match is no playback.
    int32_t GetReplayFrameCount();
    // Developer function: a line of the local player to everyone in the match chat.
    void SendChat(LocString text);
    void StopGameToPerformanceTest();
    void SetTutorialMode();
    bool IsCoop();
    void AtmosphereChangeOverTime(const char* file, float seconds);
    float GetSimRate();
    void SetSimRate(float rate);
    bool IsCommandLineOptionSet(const char* name);

    // Runs the input task's rule (the task calls it at the frame boundary).
    void ApplyInput(GameLuaSession& session, bool enable);

private:
    // Queues on the session; without a session (no match) the task runs at once.
    static void Queue(std::unique_ptr<TaskInterface::Task> task);

    int32_t m_inputBlockCount = 0;
    bool m_inputEnabled = true;
};

// While a match runs: installs "game", "gameobj_game" and "GameEngine" into the global Lua state
// and makes `session` the match the libraries reach (null: none); the uninstall reverses both.
void InstallMatchLuaLibraries(GameLuaSession* session);
void UninstallMatchLuaLibraries();

// The colour of a fade, packed as 0xAARRGGBB from components 0 to 1.
uint32_t PackFadeColour(float r, float g, float b, float a);
