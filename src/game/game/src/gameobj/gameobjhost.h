#pragma once

// What the game session needs of the program around it: the match description, the world of
// the scenario, the replay recorder, the application's end-of-match record and its transition
// requests, the loading switches, and the bodies of the load steps that other subsystems own.
// The application installs its implementation; a session without one works on a private match
// description and creates no world, so every load fails at "Session". Main thread, except
// LoadStep/UnloadStep, which run on the loader thread while it loads.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "game/game/src/app/initlist/initlistentry.h"
#include "game/game/src/gameobj/appchatinterface.h"
#include "game/game/src/gameobj/network/statreader.h"

class EngineWorld;
class GameInfo;
class GameObj;
class GameRecorder;
class InGameUI;
class InputCodeTable;
class UIWorldInterface;
class World;
struct UICreationContext;

// What a match did, taken as the session shuts it down.
struct MatchSummary
{
    uint32_t gameType = 0;
    uint32_t frames = 0;             // the world's tick
    uint32_t commands = 0;           // world commands executed
    uint32_t syncErrors = 0;         // divergences reported
    uint32_t verifiedChecksums = 0;  // a replay: recorded checksums compared with this machine's
    uint32_t resumedAtTick = 0;      // a replay played over a saved game: the saved tick
    float simRate = 0.0f;            // steps a second the match ended with (Game_SetSimRate)
    // The world the match ran on: its scenario and what it held at the end.
    std::string scenario;
    uint32_t players = 0;
    uint32_t squads = 0;
    uint32_t entities = 0;
    std::string state;     // the game world's own description: lines "topic: ..." by subsystem
    std::string gameOver;  // once the game was over: its frame and how it ended
    // A replay: the frames its records held of its frame count, fewer when it is incomplete.
    uint32_t replayFrames = 0;
    uint32_t replayFrameCount = 0;
    bool replayIncomplete = false;
    // How the match ended: its end code, whether its statistics were reported, the chat lines
    // the local player saw, and the players handed to computer players (player id, frame).
    int32_t endCode = 1;
    bool statisticsReported = false;
    uint32_t chatLines = 0;
    uint32_t aiFailures = 0;    // computer players that failed and were disabled
    uint32_t speechQueued = 0;  // battle speech lines queued and played on this machine
    uint32_t speechPlayed = 0;
    std::vector<std::pair<int32_t, uint32_t>> takeovers;
    std::string presentation;  // what the presentation showed ("presentation"), else empty
    // The in-game UI of the match: its layers and what its mirror held; empty without one.
    std::string inGameUI;
    // What the in-game UI's world side showed (ModUI::DescribeWorldSide); empty without one.
    std::string worldUI;
    // The in-game UI's minimap and cue list (ModUI::DescribeMiniMap); empty without one.
    std::string miniMap;
    // The most buttons the HUD's command card showed at once (ModUI::DescribeCommandCard);
    // empty without an in-game UI.
    std::string commandCard;
    // What the scenario's scripts put on the HUD (ModUI::DescribeScriptedHud); empty when
    // they put nothing there or without an in-game UI.
    std::string scriptedHud;
    // The replay controls where the match stopped (ModUI::DescribePlayback); empty without
    // them.
    std::string playbackUI;
    // How often the music's combat control was set (ModUI::DescribeMusic); empty without an
    // in-game UI.
    std::string music;
    // What the talking head showed (ModUI::DescribeTalkingHead); empty when it showed nothing.
    std::string talkingHead;
    // The scripts' animatics and fades (ModUI::DescribeScriptedScene); empty without either.
    std::string scriptedScene;
    // The match statistics where the match stopped (the application's): what each player did,
    // and the whole statistics in one line; empty without statistics.
    std::string statisticsPlayers;
    std::string statistics;
    // The survival mode's game events this station saw (waves, score); empty without any. The
    // local survival progress the match started with; empty without one.
    std::string survival;
    std::string survivalProgress;
};

class GameObjHost
{
public:
    virtual ~GameObjHost() = default;

    // The installed host; null when none is.
    static GameObjHost* Instance();
    static void SetInstance(GameObjHost* host);

    virtual GameInfo& GetGameInfo() = 0;
    // The world of the match description's scenario (the "Session" step); null when it cannot
    // be made.
    virtual std::unique_ptr<EngineWorld> CreateWorld(const GameInfo& info) = 0;
    // The application's replay recorder; null when there is none.
    virtual GameRecorder* GetRecorder() { return nullptr; }
    // The mutex every run of script code holds.
    virtual Plat::RecursiveMutex& GetScriptMutex();
    // The mutex of a session without a host.
    static Plat::RecursiveMutex& DefaultScriptMutex();

    // The application's end-of-match record and its transitions
    virtual void SetExitRunning() {}
    virtual void SetEndCode(int32_t code) { static_cast<void>(code); }
    // Whether the local player won the match that ended (the record's "won" flag).
    virtual void SetExitWon(bool won) { static_cast<void>(won); }
    // The party's progression, told of the match that ended: reset, then given its result.
    virtual void HandPartyResult(bool won, int32_t endCode)
    {
        static_cast<void>(won);
        static_cast<void>(endCode);
    }
    virtual int32_t GetEndCode() const { return 1; }
    virtual void RequestGameStop() {}
    // The restart of the running match (in the front end: the front end's restart).
    virtual void RequestRestart() {}
    // The stop to the campaign hub; a program without one stops the game.
    virtual void RequestStopToHub() { RequestGameStop(); }
    // The match and the simulation statistics reports; false when the report failed (it may
    // be made again).
    virtual bool ReportMatchStatistics() { return true; }
    virtual bool ReportSimulationStatistics() { return true; }
    // Ends the program with that exit code (after a sync error: the match's end code).
    virtual void QuitProgram(int32_t exitCode) { static_cast<void>(exitCode); }
    virtual void OnGameLoadFinished() {}
    // The match loading screen: shown from the session's start, fed the load progress, told
    // when the local load is done (waiting for the other machines or complete), hidden when
    // the match runs or ends.
    virtual void ShowLoadPanel() {}
    virtual void SetLoadPanelProgress(float progress) { static_cast<void>(progress); }
    virtual void ShowLoadPanelDone(bool waitingForOthers) { static_cast<void>(waitingForOthers); }
    // A single-player load that ends without starting the match: the screen closes without
    // waiting for the player.
    virtual void ClearLoadPanelWait() {}
    // While true a single-player load stays on its screen (the player has not answered it).
    virtual bool IsLoadPanelWaitingForUser() const { return false; }
    virtual void HideLoadPanel() {}
    virtual void AddFileLogComment(const char* text) { static_cast<void>(text); }
    // A message box with the text (presentation; main thread).
    virtual void ShowMessage(const char* text) { static_cast<void>(text); }
    // Takes a line shown with ShowMessage away again (the HUD's line of a lifted pause).
    virtual void HideMessage(const char* text) { static_cast<void>(text); }
    // A basic message with a localised title (1754 a script's error, 1757 another error) and
    // a plain text, which may be empty; by default the title's id and the text as messages.
    virtual void ShowBasicMessageBox(uint32_t titleId, const std::string& text)
    {
        ShowMessage(std::to_string(titleId).c_str());
        if (!text.empty())
        {
            ShowMessage(text.c_str());
        }
    }
    // A message box with two buttons (localised ids); the answer is the button pressed. The
    // program's host answers the first button.
    virtual int32_t AskMessageBox(uint32_t title, uint32_t text, int32_t first, int32_t second)
    {
        static_cast<void>(title);
        static_cast<void>(text);
        static_cast<void>(second);
        return first;
    }
    // The same question answered when the player answers it: `answer` runs once with the
    // button pressed (a box closed without an answer never calls it). By default at once with
    // AskMessageBox's answer.
    using AnswerCallback = std::function<void(int32_t answer)>;
    virtual void AskMessageBoxLater(uint32_t title, uint32_t text, int32_t first, int32_t second,
                                    AnswerCallback answer)
    {
        answer(AskMessageBox(title, text, first, second));
    }
    // A chat line the local player may see (the in-game chat display; main thread).
    virtual void ShowChatLine(const ChatLine& line) { static_cast<void>(line); }
    // The in-game UI's notices of a network match (main thread); a program without an
    // in-game UI traces them.
    struct HudNotice
    {
        enum Kind : int32_t
        {
            kKickVote = 0,         // the vote box about `station`, opened by `asker` (0: this
                                   // machine's lag rule)
            kLowFrameRate = 1,     // `playerId`'s machine is slow; `flag`: a slot of this machine
            kConcedePending = 2,   // a concession of `playerId`'s team is pending
            kConcedeQuestion = 3,  // the concede question shown (`flag`) or closed
            kConcedeAnswer = 4,    // teammate `playerId` agreed (`flag`) or refused
            kPlayerDropped = 5,    // `playerId` (0: the slot has none) of `station` dropped;
                                   // `reason`: its announced leave reason (2 voted out)
        };
        Kind kind = kKickVote;
        uint64_t station = 0;
        uint64_t asker = 0;
        int32_t playerId = 0;
        bool flag = false;
        int32_t reason = 0;
    };
    virtual void ShowHudNotice(const HudNotice& notice);
    // Whether the render device is lost (it has a mode but cannot draw): a single-player match
    // paused in the background while it is resumes by itself when the window is back.
    virtual bool IsRenderDeviceLost() const { return false; }
    // Nobody at a screen answers the session's messages (a scripted front end).
    virtual bool IsHeadless() const { return false; }
    // Whether the scenario's scripted events are running (a scripted event waits for its
    // wait objects); the developer's local-player switch waits until they are done.
    virtual bool AreScriptedEventsRunning() const { return false; }
    // Frames per second over the performance recorder's last measuring window; 0 before one
    // ended.
    virtual float GetFrameRate() const { return 0.0f; }
    // Whether the player holds the push-to-talk key now.
    virtual bool IsPushToTalkHeld() const { return false; }

    // The match's script side: the session the match Lua libraries reach (they join the
    // global Lua state in the "LUA" load step), the exec scripts at mission begin and at
    // shut-down, and the console's timers once per frame while the match runs.
    virtual void OnMatchStarted(GameObj& session) { static_cast<void>(session); }
    virtual void RunMissionStartScripts() {}
    virtual void OnMatchFrame() {}
    virtual void RunGameEndScripts() {}
    // The match ends: its world still stands (after the shut-down exec scripts, before the
    // summary is taken and the world goes).
    virtual void OnMatchEnding() {}
    virtual void OnMatchEnded(const MatchSummary& summary) { static_cast<void>(summary); }

    // The in-game UI: the game mod's start-up of the match's UI for the local player (0: none)
    // with the session's creation record and the match's mirror of the world (null: none); null
    // when the program has no in-game UI. The key bindings the UI asks about; null without a
    // table.
    virtual std::unique_ptr<InGameUI> CreateInGameUI(const UICreationContext& context,
                                                     uint32_t localPlayer,
                                                     UIWorldInterface* mirror);
    virtual const InputCodeTable* GetInputCodeTable() const { return nullptr; }

    // Loading
    virtual bool IsMultithreadLoading() const { return false; }
    // Whether a player-statistics reader runs for the match; without one the statistics
    // count as read at once and the flag of the match description stays as it is.
    virtual bool HasStatReader() const { return false; }
    // The statistics service the session's reader asks (its answers go to
    // GameObj::OnStatisticsEvent); null: no reader, as HasStatReader says.
    virtual StatReader::Service* GetStatReaderService() { return nullptr; }
    virtual bool HasSwitch(const char* name) const;

    // The part of a load step that belongs to another subsystem; runs after the session's own
    // part of the step succeeded. Done by default.
    virtual InitList::LoadResult LoadStep(const char* name)
    {
        static_cast<void>(name);
        return InitList::Done;
    }
    virtual void UnloadStep(const char* name) { static_cast<void>(name); }
};
