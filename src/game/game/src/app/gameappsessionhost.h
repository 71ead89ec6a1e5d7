#pragma once

// The game session's host in the program: the application's match description, replay
// recorder, end-of-match record and transitions. The world of a scenario is the game world the
// world manager loads, with one game player for each army slot of the match description until
// the world data brings the scenario's players.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "game/game/src/app/stats/matchresultservice.h"
#include "game/game/src/app/stats/matchstatistics.h"
#include "game/game/src/app/stats/matchstatsreport.h"
#include "game/game/src/app/survivaltally.h"
#include "game/game/src/gameobj/gameobjhost.h"

class GameApp;
class MatchLuaSession;
class Velloc;

class GameAppSessionHost : public GameObjHost
{
public:
    explicit GameAppSessionHost(GameApp& app);
    ~GameAppSessionHost() override;

    GameInfo& GetGameInfo() override;
    std::unique_ptr<EngineWorld> CreateWorld(const GameInfo& info) override;
    GameRecorder* GetRecorder() override;
    void ShowLoadPanel() override;
    void SetLoadPanelProgress(float progress) override;
    void ShowLoadPanelDone(bool waitingForOthers) override;
    void ClearLoadPanelWait() override;
    bool IsLoadPanelWaitingForUser() const override;
    void HideLoadPanel() override;
    void SetExitRunning() override;
    void SetEndCode(int32_t code) override;
    void SetExitWon(bool won) override;
    void HandPartyResult(bool won, int32_t endCode) override;
    bool IsRenderDeviceLost() const override;
    // A scripted front end drives the program: nobody answers a paused match.
    bool IsHeadless() const override;
    bool AreScriptedEventsRunning() const override;
    StatReader::Service* GetStatReaderService() override { return &m_statistics; }
    int32_t GetEndCode() const override;
    void RequestGameStop() override;
    void RequestRestart() override;
    void RequestStopToHub() override;
    const InputCodeTable* GetInputCodeTable() const override;
    // The in-game UI root (ModUI) for the local player over the match's mirror.
    std::unique_ptr<InGameUI> CreateInGameUI(const UICreationContext& context, uint32_t localPlayer,
                                             UIWorldInterface* mirror) override;
    bool ReportMatchStatistics() override;
    bool ReportSimulationStatistics() override;
    void QuitProgram(int32_t exitCode) override;
    void AddFileLogComment(const char* text) override;
    void ShowMessage(const char* text) override;
    // The HUD's error box, when the match's interface has one.
    void ShowBasicMessageBox(uint32_t titleId, const std::string& text) override;
    // In the HUD's message box while the match's interface has one (and somebody is at the
    // screen); otherwise answered at once as AskMessageBox answers.
    void AskMessageBoxLater(uint32_t title, uint32_t text, int32_t first, int32_t second,
                            AnswerCallback answer) override;
    // A pending concession disables the menu's concede button; every notice is traced.
    void ShowHudNotice(const HudNotice& notice) override;
    void ShowChatLine(const ChatLine& line) override;
    bool IsMultithreadLoading() const override;
    float GetFrameRate() const override;
    bool IsPushToTalkHeld() const override;
    // The match Lua libraries, the exec scripts and the console's timers.
    void OnMatchStarted(GameObj& session) override;
    // The "LUA" step of the match load installs the match libraries; its unload removes them.
    InitList::LoadResult LoadStep(const char* name) override;
    void UnloadStep(const char* name) override;
    void RunMissionStartScripts() override;
    void OnMatchFrame() override;
    void RunGameEndScripts() override;
    // The match statistics stop and leave the world while it stands; the summary gets their
    // last state.
    void OnMatchEnding() override;
    void OnMatchEnded(const MatchSummary& summary) override;

private:
    // A question's box was answered: its callback runs once.
    void OnQuestionAnswered(int32_t boxId, int32_t buttonKind);

    GameApp& m_app;
    static constexpr const char* kLuaStep = "LUA";
    static constexpr const char* kSessionStep = "Session";

    // The scenario script's state as the console's "VESK" context, from the "Session" step's
    // load to its unload; its commands wait for the step boundary.
    void AttachScriptConsole();
    void DetachScriptConsole();
    static void RunConsoleCommands(void* self);

    GameObj* m_session = nullptr;  // the match's, from its start to its end
    // The questions open in the HUD's message boxes, by box id (the interface's boxes go with
    // it; a new interface starts afresh).
    std::map<int32_t, AnswerCallback> m_questions;
    MatchStatistics m_statistics;
    // The match service's side of the result report (through the network match), and the
    // players' standings the result report changed, by user id.
    NetworkMatchResults m_matchResults;
    std::map<uint64_t, MatchStatsReport::Standing> m_standings;
    std::optional<bool> m_bastionHeroOutcome;  // the survival hero report of this match
    // The match statistics as the match ended (MatchSummary's statisticsPlayers, statistics).
    std::string m_endStatisticsPlayers;
    std::string m_endStatistics;
    SurvivalEventTally m_survivalTally;  // the match's survival events (MatchSummary's survival)
    std::unique_ptr<MatchLuaSession> m_luaSession;
    bool m_librariesInstalled = false;
    Velloc* m_consoleState = nullptr;  // the attached script state
    std::deque<std::function<void()>> m_consoleCommands;
};
