/*
 * Lets a test run a game session against a host whose answers it scripts and whose calls it can
 * inspect afterwards. The test sets public fields, the session reads them through the host
 * interface, and its requests end up in counters and lists on the same object. The world is the
 * one part with a life of its own: CreateWorld builds it from the fields as they stand at that
 * moment, gives it away and keeps a plain pointer to it. Nothing here is locked, so a test that
 * uses a second thread has to order its own reads.
 */
#pragma once

// The game session's host for tests: a match description of the test's own, a test world with
// a chosen number of players, and a record of the load steps, end codes, stop requests and
// messages.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/corvane/testworld.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gameobjhost.h"
#include "game/gameengine/engineworld.h"

namespace gameobjtest
{
// A test world that runs the test's hook at the start of every step.
class GateWorld : public corvanetest::TestWorld
{
public:
    // The hook must hold a callable, because calling an empty std::function throws. TestHost picks
    // this class only when its hook is set.
    GateWorld(uint32_t players, std::function<void()> gate)
        : corvanetest::TestWorld(players), m_gate(std::move(gate))
    {
    }
    // The hook runs before the base class does its step, so a hook that blocks holds the whole
    // step back.
    void OnSimulate() override
    {
        m_gate();
        corvanetest::TestWorld::OnSimulate();
    }

private:
    std::function<void()> m_gate;
};

class TestHost : public GameObjHost
{
public:
    // A single-player skirmish of a local human and a computer.
    TestHost()
    {
        info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
        info.SetPlayerCount(2);
        info.GetPlayer(0).kind = GameInfo::LocalHuman;
        info.GetPlayer(1).kind = GameInfo::LocalComputer;
        info.GetPlayer(1).team = 1;
    }

    // Hands out the field itself, so a change the test makes to the description later is seen by
    // whoever kept the reference.
    GameInfo& GetGameInfo() override { return info; }
    GameRecorder* GetRecorder() override { return recorder; }
    // The description passed in is ignored: the number of players comes from worldPlayers. Both
    // say 2 by default, and a test that changes one normally has to change the other. A negative
    // number makes the creation fail with a null world.
    std::unique_ptr<EngineWorld> CreateWorld(const GameInfo&) override
    {
        if (worldPlayers < 0)
        {
            return nullptr;
        }
        std::unique_ptr<corvanetest::TestWorld> made;
        if (onStep)
        {
            // The world gets its own copy of the hook, so assigning the field afterwards does not
            // reach a world that already exists.
            made = std::make_unique<GateWorld>(static_cast<uint32_t>(worldPlayers), onStep);
        }
        else
        {
            made = std::make_unique<corvanetest::TestWorld>(static_cast<uint32_t>(worldPlayers));
        }
        // Taken before the move, after which the local pointer is null. The pointer does not own
        // the world and is not cleared when the world goes, so use it only while the session still
        // has one.
        world = made.get();
        return EngineWorld::AroundCoreWorld(std::move(made));
    }
    // Overwrites both results at once, while SetEndCode and SetExitWon below each change one and
    // leave the other.
    void SetExitRunning() override
    {
        endCode = 1;
        won = false;
    }
    void SetEndCode(int32_t code) override { endCode = code; }
    void SetExitWon(bool isWon) override { won = isWon; }
    void HandPartyResult(bool, int32_t code) override { partyResults.push_back(code); }
    int32_t GetEndCode() const override { return endCode; }
    void RequestGameStop() override { ++stopRequests; }
    void RequestStopToHub() override { ++hubStops; }
    // The attempt is counted before the answer is chosen, so a report that is made to fail still
    // shows up in the count.
    bool ReportMatchStatistics() override
    {
        ++matchReports;
        return !failMatchReport;
    }
    bool ReportSimulationStatistics() override
    {
        ++simulationReports;
        return true;
    }
    void ShowChatLine(const ChatLine& line) override { chatLines.push_back(line); }
    // The one scripted answer serves each question asked this way; the list of texts tells which
    // questions they were and in what order.
    int32_t AskMessageBox(uint32_t, uint32_t text, int32_t, int32_t) override
    {
        askedTexts.push_back(text);
        return messageAnswer;
    }
    // With `deferAnswers` a question waits in `pendingAnswers` until the test answers it.
    void AskMessageBoxLater(uint32_t title, uint32_t text, int32_t first, int32_t second,
                            AnswerCallback answer) override
    {
        if (!deferAnswers)
        {
            GameObjHost::AskMessageBoxLater(title, text, first, second, std::move(answer));
            return;
        }
        // The callback is moved into the list and runs only when the test calls it, so the code
        // that asked stays without an answer until then.
        askedTexts.push_back(text);
        pendingAnswers.push_back(std::move(answer));
    }
    void QuitProgram(int32_t exitCode) override { quitCodes.push_back(exitCode); }
    // Text and thread are appended together, so the same index in both lists describes one message
    // and tells which thread showed it.
    void ShowMessage(const char* text) override
    {
        messages.emplace_back(text);
        messageThreads.push_back(std::this_thread::get_id());
    }
    void HideMessage(const char* text) override { hiddenMessages.emplace_back(text); }
    bool IsRenderDeviceLost() const override { return deviceLost; }
    bool IsHeadless() const override { return headless; }
    bool AreScriptedEventsRunning() const override { return scriptedEventsRunning; }
    void ShowHudNotice(const HudNotice& notice) override { hudNotices.push_back(notice); }
    bool deferAnswers = false;
    std::vector<AnswerCallback> pendingAnswers;
    float GetFrameRate() const override { return frameRate; }
    bool IsMultithreadLoading() const override { return loaderThread; }
    bool HasStatReader() const override { return true; }
    StatReader::Service* GetStatReaderService() override { return statReaderService; }
    bool HasSwitch(const char* name) const override { return switches.count(name) != 0; }
    // The step is noted before its result is decided, so the failing step is the last name in the
    // list if loading stops there. The names are compared by content, not by pointer.
    InitList::LoadResult LoadStep(const char* name) override
    {
        loaded.emplace_back(name);
        return failStep == name ? InitList::Failed : InitList::Done;
    }
    void UnloadStep(const char* name) override { unloaded.emplace_back(name); }

    GameInfo info;
    GameRecorder* recorder = nullptr;
    int worldPlayers = 2;  // -1: no world
    corvanetest::TestWorld* world = nullptr;
    int32_t endCode = 0;
    bool won = false;
    bool deviceLost = false;
    bool headless = false;
    bool scriptedEventsRunning = false;
    int hubStops = 0;
    StatReader::Service* statReaderService = nullptr;
    std::vector<std::string> hiddenMessages;
    int stopRequests = 0;
    int matchReports = 0;
    int simulationReports = 0;
    bool failMatchReport = false;
    std::vector<ChatLine> chatLines;    // shown in the in-game chat
    std::vector<int32_t> partyResults;  // the end codes handed to the party's progression
    int32_t messageAnswer = 1;          // the button a message box answers
    std::vector<uint32_t> askedTexts;
    std::vector<int32_t> quitCodes;  // QuitProgram calls
    std::vector<std::string> messages;
    std::vector<std::thread::id> messageThreads;
    std::function<void()> onStep;  // run inside every simulation step
    bool loaderThread = false;
    std::vector<HudNotice> hudNotices;
    float frameRate = 30.0f;
    std::set<std::string> switches;
    std::string failStep;
    std::vector<std::string> loaded;
    std::vector<std::string> unloaded;
};
}  // namespace gameobjtest
