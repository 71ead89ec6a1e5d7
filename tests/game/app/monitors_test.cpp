// The message-box monitors against fake services and a fake clock: the state sequences of
// the transition monitors with their traces, the answers that count and those that do not,
// the time limits on every wait for an answer, mouse input switched back on, the countdown
// monitors and the busy watcher, and the message-box manager that polls them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/game/src/app/monitors/invitationwatcher.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/monitors/timedboxmonitor.h"
#include "game/game/src/app/monitors/transitionmonitor.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/party/partyevents.h"

namespace
{
// Services whose answers a test sets, recording what the monitors asked for.
class FakeServices : public MonitorServices
{
public:
    // The clock stands still until a test adds to now, so a time limit can be stepped up to its
    // last millisecond and then one past it.
    int64_t NowMilliseconds() override { return now; }
    void SetMouseInputEnabled(bool enabled) override { mouseEnabled = enabled; }
    void PlayFrontEndSound(int32_t index) override { sounds.push_back(index); }
    bool IsScreenTransitionRunning() override { return transitionRunning; }
    // Joins the screen and its init data in one string, so a single comparison covers both. List
    // type 1 gives "game_list_movie list 1", while null init data leaves just the name, as in
    // "gamehistory_tabs".
    void TransitionToScreen(const char* screen, const ScreenInitData* init) override
    {
        screens.push_back(std::string(screen) +
                          (init != nullptr ? " list " + std::to_string(init->listType) : ""));
    }
    void OpenGameSetupAsHost(const char* returnScreen, int32_t mainMenuInit) override
    {
        screens.push_back(std::string("game setup as host, back to ") + returnScreen + " " +
                          std::to_string(mainMenuInit));
    }
    bool ShowArmyPainter() override { return armyPainter; }
    void ShowSimpleMessageBox(uint32_t title, uint32_t text) override
    {
        boxes.push_back({title, text});
    }
    // The second argument goes unrecorded, so an expected string names the kind of box and the
    // button but not that number. The text is narrowed character by character, which keeps ASCII
    // intact; the test strings must stay within it.
    void SetMessageBoxButtonText(bool inGame, int32_t, int32_t button,
                                 const std::u16string& text) override
    {
        buttonTexts.push_back((inGame ? "in-game " : "front end ") + std::to_string(button) + " " +
                              std::string(text.begin(), text.end()));
    }
    void HostGame(int32_t mode) override { hostGames.push_back(mode); }
    bool IsMatchJoinOrHostPending() override { return joinOrHostPending; }
    bool IsMatchDisconnectPending() override { return disconnectPending; }
    bool IsMatchConnected() override { return connected; }
    void StartMatchDisconnect() override { ++disconnects; }
    // The request is recorded before the answer is given, so a refused host request shows up in
    // parties just like an accepted one.
    bool HostParty(bool survival) override
    {
        parties.push_back(survival);
        return partyAccepted;
    }
    void SendToPartyMembers(const std::vector<uint8_t>& bytes) override { partyData = bytes; }
    bool IsQuickMatchHostPending() override { return quickMatchPending; }
    void StoreSurvivalRating() override { ++ratingsStored; }
    bool IsStatsBusy() override { return statsBusy; }
    bool NeedsOldStatsConversion() override { return oldStats; }
    int64_t StoreConvertedStats() override { return storeRequest; }
    bool IsBastionBusy() override { return bastionBusy; }
    // The callback is stored instead of run. The test picks the moment of the answer, which may be
    // after a time limit has passed or after the monitor that asked has been destroyed.
    void RequestBastionReadyCallback(std::function<void(bool)> callback) override
    {
        readyCallback = std::move(callback);
    }
    void DeactivateBastion() override { ++bastionDeactivations; }
    void SetLocalSetting(const char* key, int32_t value) override
    {
        settings.push_back(std::string(key) + "=" + std::to_string(value));
    }
    void SetVersionInfo(int32_t mode) override { versionModes.push_back(mode); }
    // Puts the text's id in the same list as ShowSimpleMessageBox, so a test compares pairs of ids
    // and does not notice which of the two calls opened the box.
    void ShowSimpleMessageBoxText(uint32_t title, const LocString& text) override
    {
        boxes.push_back({title, text.GetID()});
    }
    // The name is written even when the result is false, so a caller has to go by the return
    // value. A test for a missing transition form sets hasTransitionForm to false.
    bool GetCurrentScreen(std::string& out) override
    {
        out = currentScreen;
        return hasTransitionForm;
    }
    void OpenScreenAsJoiner(const char* screen, const char* returnScreen) override
    {
        screens.push_back(std::string(screen) + " as joiner, back to " + returnScreen);
    }
    void RestoreFrontEndMovies() override { ++restores; }
    bool IsJoinedScenarioKnown() override { return scenarioKnown; }
    void DestroyCampaign() override { ++campaignsDestroyed; }

    int64_t now = 1000;
    bool mouseEnabled = true;
    bool transitionRunning = false;
    bool armyPainter = true;
    bool joinOrHostPending = false;
    bool disconnectPending = false;
    bool connected = false;
    bool partyAccepted = true;
    bool quickMatchPending = false;
    bool statsBusy = false;
    bool oldStats = false;
    // The request number that StoreConvertedStats hands out. An answer has to carry the same
    // number to count; a test sets -1 to have the store refused.
    int64_t storeRequest = 77;
    bool bastionBusy = false;
    std::vector<int32_t> sounds;
    std::vector<std::string> screens;
    std::vector<std::pair<uint32_t, uint32_t>> boxes;
    std::vector<std::string> buttonTexts;
    std::vector<int32_t> hostGames;
    int32_t disconnects = 0;
    std::vector<bool> parties;
    std::vector<uint8_t> partyData;
    int32_t ratingsStored = 0;
    std::function<void(bool)> readyCallback;
    int32_t bastionDeactivations = 0;
    std::vector<std::string> settings;
    std::vector<int32_t> versionModes;
    bool hasTransitionForm = true;
    std::string currentScreen = "game_list_movie";
    int32_t restores = 0;
    bool scenarioKnown = true;
    int32_t campaignsDestroyed = 0;
};

// Puts the fake services and a trace recorder in place around a test body. Tests start a fresh
// case with m_services = FakeServices(), which replaces the contents but keeps the object's
// address, so the pointer installed in SetUp stays good.
class MonitorTest : public ::testing::Test
{
protected:
    // The services have to be installed before a monitor is made, because the constructors already
    // call them: they switch mouse input off and some set the version info.
    void SetUp() override
    {
        MonitorServices::SetInstance(&m_services);
        m_trace = dbTrace::AddHandler([this](const char* line) { m_traces.push_back(line); });
    }
    // Monitors that are locals of the test body are gone by now, so what their destructors do
    // still reached the fake and the recorder. The handler captures this and has to be removed
    // before the fixture is destroyed.
    void TearDown() override
    {
        dbTrace::RemoveHandler(m_trace);
        MonitorServices::SetInstance(nullptr);
    }

    // The trace lines since the last call, without their time stamps.
    std::vector<std::string> Traces()
    {
        // Each call returns the lines since the previous one and empties the store. A call whose
        // result is dropped therefore marks the point from which the next comparison counts.
        std::vector<std::string> lines;
        for (const std::string& line : m_traces)
        {
            // The stamp's end is looked for at index 20 or before, so a parenthesis further on in
            // the message is not taken for it: "(12:30) text" gives "text". The test for a leading
            // '(' keeps an unstamped line such as "OnJoiningFailed() already ..." whole, though it
            // has ") " at index 16.
            const size_t stamp = line.rfind(") ", 20);
            lines.push_back(line[0] == '(' && stamp != std::string::npos ? line.substr(stamp + 2)
                                                                         : line);
        }
        m_traces.clear();
        return lines;
    }
    FakeServices m_services;
    std::vector<std::string> m_traces;
    int m_trace = 0;
};

// Runs four monitors through the same path: construction switches mouse input off, a poll with
// idle statistics plays the sound and changes the screen, and a later poll that finds no
// transition running closes the box.
TEST_F(MonitorTest, ScreenMonitorsWaitForTheStatisticsThenMoveAndWaitForTheTransition)
{
    struct Case
    {
        const char* name;
        // A factory and not a finished monitor, because construction itself calls the services and
        // writes traces, which must land in the case's own fresh FakeServices.
        std::function<std::unique_ptr<ScreenTransitionMonitor>()> make;
        const char* screen;
        std::vector<int32_t> versionModes;
    };
    // An empty list of version modes means the monitor must not call SetVersionInfo, as for the
    // game history. The screen strings are in the form the fake's TransitionToScreen builds.
    const Case cases[] = {
        {"WaitForLANMatchTransition",
         [] { return std::make_unique<WaitForLANMatchTransition>(); },
         "game_list_movie list 1",
         {1}},
        {"WaitForPublicMatchTransition",
         [] { return std::make_unique<WaitForPublicMatchTransition>(); },
         "game_list_movie list 0",
         {1}},
        {"WaitForGameHistoryTransition",
         [] { return std::make_unique<WaitForGameHistoryTransition>(); },
         "gamehistory_tabs",
         {}},
        {"WaitForCampaignTransition",
         [] { return std::make_unique<WaitForCampaignTransition>(); },
         "campaign_save_game_selection_form",
         {0}},
    };
    for (const Case& c : cases)
    {
        m_services = FakeServices();
        m_services.statsBusy = true;
        // Drops the lines left by the case before, so that the next comparison begins with this
        // monitor's construction.
        Traces();
        auto monitor = c.make();
        const std::string name = c.name;
        EXPECT_EQ(Traces(), (std::vector<std::string>{
                                name + " -- m_state = WaitForInit",
                                name + " -- Disable mouse input. It will be enabled when "
                                       "transition is complete."}))
            << c.name;
        EXPECT_FALSE(m_services.mouseEnabled);
        EXPECT_EQ(m_services.versionModes, c.versionModes) << c.name;

        EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kKeepWaiting);
        EXPECT_TRUE(m_services.screens.empty()) << c.name;  // nothing starts while stats are busy
        m_services.statsBusy = false;
        // The screen change and sound 14 happen inside this poll, yet it still returns
        // kKeepWaiting: closing is left to a later poll in the WaitForTransition state.
        EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kKeepWaiting);
        EXPECT_EQ(m_services.screens, std::vector<std::string>{c.screen}) << c.name;
        EXPECT_EQ(m_services.sounds, std::vector<int32_t>{14}) << c.name;
        EXPECT_EQ(monitor->GetState(), ScreenTransitionMonitor::kWaitForTransition);
        // The transition is seen running once and then finished, which shows that the monitor
        // watches it and does not simply close on the poll after the screen change.
        m_services.transitionRunning = true;
        EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kKeepWaiting);
        m_services.transitionRunning = false;
        EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kClose);
        EXPECT_EQ(Traces(), (std::vector<std::string>{name + " -- m_state = WaitForTransition",
                                                      name + " -- Success!"}))
            << c.name;
        // Mouse input is checked after the monitor has been destroyed, since ending the monitor is
        // what must leave it switched on.
        monitor.reset();
        EXPECT_TRUE(m_services.mouseEnabled) << c.name;
    }
}

// A pending disconnect holds the campaign screen back just as busy statistics do. The limit itself
// still counts as waiting: at exactly kAnswerTimeoutMs the poll returns kKeepWaiting, and one
// millisecond later it opens the failure box, switches the mouse on and closes, all in one call.
TEST_F(MonitorTest, CampaignWaitsForAnIdleMatchServiceWithinTheTimeLimit)
{
    m_services.disconnectPending = true;
    WaitForCampaignTransition monitor;
    EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    m_services.now += TransitionMonitor::kAnswerTimeoutMs;
    EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_TRUE(m_services.screens.empty());
    m_services.now += 1;
    Traces();
    EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kClose);
    EXPECT_EQ(m_services.boxes, (std::vector<std::pair<uint32_t, uint32_t>>{{559095, 559096}}));
    EXPECT_TRUE(m_services.mouseEnabled);
    EXPECT_EQ(Traces().back(), "WaitForCampaignTransition -- Enable mouse input.");
}

// This monitor has no transition state: the first poll with idle statistics shows the movie and
// closes at once. Both outcomes return kClose, so sound 14 and the trace line are what tell
// success from failure. Mouse input is back on while the monitor still exists.
TEST_F(MonitorTest, ArmyPainterShowsItsMovieOrTracesTheFailure)
{
    for (const bool present : {true, false})
    {
        m_services = FakeServices();
        m_services.armyPainter = present;
        m_services.statsBusy = true;
        Traces();
        WaitForArmyPainterTransition monitor;
        EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
        m_services.statsBusy = false;
        EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kClose);
        EXPECT_TRUE(m_services.mouseEnabled);
        EXPECT_EQ(m_services.sounds, present ? std::vector<int32_t>{14} : std::vector<int32_t>{});
        EXPECT_EQ(Traces(), (std::vector<std::string>{
                                "WaitForArmyPainterTransition -- Disable mouse input.",
                                present ? "WaitForArmyPainterTransition -- Success!"
                                        : "WaitForArmyPainterTransition -- Failure!",
                                "WaitForArmyPainterTransition -- Enable mouse input."}));
    }
}

// Here the screen change comes from the event handler and not from Poll. An advertisement event
// counts when its kind is 1 and the monitor is in WaitForHostingMatch; the test sends it too
// early, then with kind 2, then correctly.
TEST_F(MonitorTest, PrivateMatchHostsAndOpensTheGameSetupOnlyOnItsAnswer)
{
    WaitForPrivateMatchTransition monitor;
    EXPECT_EQ(m_services.versionModes, std::vector<int32_t>{1});
    Traces();
    // An answer before the host was asked for, or of another kind, changes nothing.
    monitor.OnAdvertisementEvent(Net::AdvertisementEvent(1, true));
    EXPECT_EQ(monitor.GetState(), WaitForPrivateMatchTransition::kWaitForInit);
    EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(m_services.hostGames, std::vector<int32_t>{0});
    monitor.OnAdvertisementEvent(Net::AdvertisementEvent(2, true));
    EXPECT_EQ(monitor.GetState(), WaitForPrivateMatchTransition::kWaitForHostingMatch);
    // Delivered through the listener registry, as the online layer does.
    Net::ListenerRegistry::Dispatch(Net::AdvertisementEvent(1, true));
    EXPECT_EQ(monitor.GetState(), WaitForPrivateMatchTransition::kWaitForTransition);
    // The setup screen is already open before the next poll, because handling the answer opened
    // it. The following poll finds no transition running in the fake and closes.
    EXPECT_EQ(m_services.screens,
              std::vector<std::string>{"game setup as host, back to main_menu 1"});
    EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kClose);
    EXPECT_EQ(Traces(), (std::vector<std::string>{
                            "WaitForPrivateMatchTransition -- m_state = WaitForHostingMatch",
                            "WaitForPrivateMatchTransition -- m_state = WaitForTransition",
                            "WaitForPrivateMatchTransition -- Success!"}));
}

// The program's own services host at once and answer at once: without a match description
// to host in, the answer is a refusal and the monitor fails without waiting for its limit.
TEST_F(MonitorTest, TheProgramsOwnHostAnswersAtOnce)
{
    // A null instance selects the program's own services for the part up to the matching
    // SetInstance below. The fake is put back before the monitor goes out of scope, so its
    // destructor talks to the fake.
    MonitorServices::SetInstance(nullptr);
    WaitForPrivateMatchTransition monitor;
    // The refusal arrives during this very poll. The monitor therefore has to be in its waiting
    // state before it asks for the host, or the answer would be dropped as one that came too
    // early. The poll still returns kKeepWaiting although the state is already kFailure.
    EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(monitor.GetState(), WaitForPrivateMatchTransition::kFailure);
    MonitorServices::SetInstance(&m_services);
}

// A refusal and a missing answer end in the same failure state and the same single box. They
// differ in the state line, where the timeout adds "no answer in time.".
TEST_F(MonitorTest, PrivateMatchFailsOnARefusalOrWhenNoAnswerComes)
{
    for (const bool answered : {true, false})
    {
        m_services = FakeServices();
        auto monitor = std::make_unique<WaitForPrivateMatchTransition>();
        monitor->Poll(1);
        Traces();
        if (answered)
        {
            monitor->OnAdvertisementEvent(Net::AdvertisementEvent(1, false));
        }
        else
        {
            m_services.now += TransitionMonitor::kAnswerTimeoutMs + 1;
            // The poll that notices the timeout only changes the state. The box, the mouse input
            // and kClose follow on the next poll, unlike the campaign monitor, which does it all
            // in one.
            EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kKeepWaiting);
        }
        EXPECT_EQ(monitor->GetState(), WaitForPrivateMatchTransition::kFailure);
        EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kClose);
        EXPECT_EQ(m_services.boxes.size(), 1u);
        EXPECT_TRUE(m_services.mouseEnabled);
        const std::vector<std::string> traces = Traces();
        // Fatal on a wrong count, because the lines below index the first three traces.
        ASSERT_EQ(traces.size(), 3u);
        EXPECT_EQ(traces[0], answered ? "WaitForPrivateMatchTransition -- m_state = Failure"
                                      : "WaitForPrivateMatchTransition -- m_state = Failure, no "
                                        "answer in time.");
        EXPECT_EQ(traces[1], "WaitForPrivateMatchTransition -- Failure!");
        EXPECT_EQ(traces[2], "WaitForPrivateMatchTransition -- Enable mouse input.");
    }
}

// The party counterpart of the private match: kind 0 is the host answer, and its arrival sends the
// party data and opens the screen before the next poll. The recorded false says that the party was
// not asked for as a survival one.
TEST_F(MonitorTest, MatchmakingHostsAPartySendsItsDataAndMovesOn)
{
    WaitForMatchMakingTransition monitor;
    Traces();
    EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(m_services.parties, std::vector<bool>{false});
    EXPECT_EQ(monitor.GetState(), 1);                // WaitForHostingParty
    monitor.OnPartyEvent(Net::PartyEvent(3, true));  // not the host answer
    EXPECT_EQ(monitor.GetState(), 1);
    monitor.OnPartyEvent(Net::PartyEvent(0, true));
    EXPECT_EQ(monitor.GetState(), 2);  // WaitForTransition
    // Compared first with the function that builds the data and then with the literal bytes, so a
    // change of layout in MakePartyData is noticed as well. The eight bytes are 1 + 1 + 4 + 2, and
    // the 32-bit 1 lies low byte first as 1, 0, 0, 0.
    EXPECT_EQ(m_services.partyData, PartyHostTransition::MakePartyData());
    // The Ordovars' race byte (none loaded here), 0, the 32-bit 1 and the 16-bit 0.
    EXPECT_EQ(m_services.partyData, (std::vector<uint8_t>{255, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_services.screens, std::vector<std::string>{"matchmaking"});
    EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kClose);
    EXPECT_EQ(Traces(), (std::vector<std::string>{
                            "WaitForMatchMakingTransition -- m_state = WaitForHostingParty",
                            "WaitForMatchMakingTransition -- m_state = WaitForTransition",
                            "WaitForMatchMakingTransition -- Success!"}));
}

// Three ways to fail lead to state 3 and share what follows: one more poll deactivates the
// survival mode, opens one box, switches the mouse on and closes.
TEST_F(MonitorTest, MatchmakingFailureDeactivatesTheSurvivalModeAndShowsTheBox)
{
    struct Case
    {
        const char* name;
        bool accepted;
        bool timeout;
        const char* stateLine;
    };
    // The refused case fails inside the first poll, because HostParty returns false. The other two
    // are accepted first and fail later, through an answer with false or through the clock.
    const Case cases[] = {
        {"refused", false, false,
         "WaitForMatchMakingTransition -- m_state = Failure, HostParty failed."},
        {"failed answer", true, false, "WaitForMatchMakingTransition -- m_state = Failure"},
        {"no answer", true, true,
         "WaitForMatchMakingTransition -- m_state = Failure, no answer in time."},
    };
    for (const Case& c : cases)
    {
        m_services = FakeServices();
        m_services.partyAccepted = c.accepted;
        WaitForMatchMakingTransition monitor;
        Traces();
        monitor.Poll(1);
        if (c.accepted && !c.timeout)
        {
            monitor.OnPartyEvent(Net::PartyEvent(0, false));
        }
        if (c.timeout)
        {
            m_services.now += TransitionMonitor::kAnswerTimeoutMs + 1;
            monitor.Poll(1);
        }
        EXPECT_EQ(monitor.GetState(), 3) << c.name;
        EXPECT_EQ(monitor.Poll(1), MessageBoxStateMonitor::kClose) << c.name;
        EXPECT_EQ(m_services.bastionDeactivations, 1) << c.name;
        EXPECT_EQ(m_services.boxes.size(), 1u) << c.name;
        EXPECT_TRUE(m_services.mouseEnabled) << c.name;
        const std::vector<std::string> traces = Traces();
        const std::vector<std::string> expected = {
            c.stateLine, "WaitForMatchMakingTransition -- Failed!",
            "WaitForMatchMakingTransition -- Enable mouse input."};
        // Compares just the last three lines, as an accepted request leaves a state line for the
        // waiting before them.
        EXPECT_EQ(std::vector<std::string>(traces.end() - 3, traces.end()), expected) << c.name;
    }
}

// Walks states 0 to 3 of the survival monitor: idle data, ready callback, party host answer,
// transition. State 4, the failure, is reached in the second half by letting the callback stay
// out.
TEST_F(MonitorTest, SurvivalWaitsForItsDataThenStoresTheRatingAndHosts)
{
    m_services.bastionBusy = true;
    auto monitor = std::make_unique<WaitForBastionTransition>();
    EXPECT_EQ(m_services.versionModes, std::vector<int32_t>{2});
    Traces();
    EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(monitor->GetState(), 0);
    m_services.bastionBusy = false;
    monitor->Poll(1);
    EXPECT_EQ(monitor->GetState(), 1);  // WaitForBastionCallBack
    ASSERT_TRUE(m_services.readyCallback);
    EXPECT_TRUE(m_services.parties.empty());
    // Running the callback does the next steps without a poll: it stores the rating, asks for a
    // survival party and moves to WaitForHostingParty. No party may be asked for before it.
    m_services.readyCallback(true);
    EXPECT_EQ(m_services.ratingsStored, 1);
    EXPECT_EQ(m_services.parties, std::vector<bool>{true});
    EXPECT_EQ(monitor->GetState(), 2);  // WaitForHostingParty
    monitor->OnPartyEvent(Net::PartyEvent(0, true));
    EXPECT_EQ(monitor->GetState(), 3);
    EXPECT_EQ(m_services.screens, std::vector<std::string>{"bastion_matchmaking"});
    EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kClose);
    EXPECT_EQ(Traces(), (std::vector<std::string>{
                            "WaitForBastionTransition -- m_state = WaitForBastionCallBack",
                            "WaitForBastionTransition -- m_state = WaitForHostingParty",
                            "WaitForBastionTransition -- m_state = WaitForTransition",
                            "WaitForBastionTransition -- Success!"}));

    // A callback that never comes ends in the failure box; one that comes after the monitor
    // is gone does nothing.
    m_services = FakeServices();
    // The second monitor is built before the assignment destroys the first, so the first one's
    // destructor runs after the second one's constructor. A check of mouse input added here would
    // need a reset in between.
    monitor = std::make_unique<WaitForBastionTransition>();
    monitor->Poll(1);
    m_services.now += TransitionMonitor::kAnswerTimeoutMs + 1;
    monitor->Poll(1);
    EXPECT_EQ(monitor->GetState(), 4);
    EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kClose);
    EXPECT_EQ(m_services.boxes.size(), 1u);
    monitor.reset();
    // The fake still holds the callback of the destroyed monitor. Calling it must not reach the
    // dead object, and the empty party list shows that nothing was hosted.
    m_services.readyCallback(false);
    EXPECT_TRUE(m_services.parties.empty());
}

// The result is read from the stored setting: 0 when nothing had to be converted or the store
// succeeded, 1 when it was refused, failed or went unanswered.
TEST_F(MonitorTest, ImportingOldStatsStoresThemAndCountsOnlyItsOwnAnswer)
{
    struct Case
    {
        const char* name;
        bool oldStats;
        int64_t request;  // -1: the store is refused
        int32_t answer;   // 1 success, 0 failure, -1 none (the wait times out)
        const char* setting;
    };
    // In the first case the request and answer values play no part, because the monitor never
    // enters the storing state. The refused case skips the answer in the same way.
    const Case cases[] = {
        {"nothing to convert", false, 77, 1, "show_import_stats_confimration=0"},
        {"stored", true, 77, 1, "show_import_stats_confimration=0"},
        {"store failed", true, 77, 0, "show_import_stats_confimration=1"},
        {"store refused", true, -1, 1, "show_import_stats_confimration=1"},
        {"no answer", true, 77, -1, "show_import_stats_confimration=1"},
    };
    for (const Case& c : cases)
    {
        m_services = FakeServices();
        m_services.oldStats = c.oldStats;
        m_services.storeRequest = c.request;
        m_services.statsBusy = true;
        Traces();
        auto monitor = std::make_unique<WaitForImportingOldStats>();
        EXPECT_FALSE(m_services.mouseEnabled);
        EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kKeepWaiting);
        EXPECT_EQ(monitor->GetState(), WaitForImportingOldStats::kWaitForInit) << c.name;
        m_services.statsBusy = false;
        monitor->Poll(1);
        // Cases that settle without a store request have already left this state and go straight
        // to the closing poll.
        if (monitor->GetState() == WaitForImportingOldStats::kWaitForStoring)
        {
            // Another request's answer, or another kind, is not ours.
            monitor->OnLeaderboardEvent(Net::StoredUserStatsExtEvent(true, 78));
            // Right request number but another kind of event, whereas the line before has the
            // right kind with number 78. Both the kind and the number have to match before an
            // answer counts.
            monitor->OnLeaderboardEvent(Net::ReceivedUserStatsExtEvent(true, 77, 0));
            EXPECT_EQ(monitor->GetState(), WaitForImportingOldStats::kWaitForStoring) << c.name;
            if (c.answer >= 0)
            {
                monitor->OnLeaderboardEvent(Net::StoredUserStatsExtEvent(c.answer == 1, 77));
            }
            else
            {
                m_services.now += TransitionMonitor::kAnswerTimeoutMs + 1;
                monitor->Poll(1);
            }
        }
        EXPECT_EQ(monitor->Poll(1), MessageBoxStateMonitor::kClose) << c.name;
        EXPECT_EQ(m_services.settings, std::vector<std::string>{c.setting}) << c.name;
        // Unlike the monitors that switch the mouse on as they fail, this one leaves it off even
        // after kClose, and its destructor switches it on.
        EXPECT_FALSE(m_services.mouseEnabled) << c.name;  // only its end switches it back on
        monitor.reset();
        EXPECT_TRUE(m_services.mouseEnabled) << c.name;
        const std::vector<std::string> traces = Traces();
        // The monitor traces under WaitForProcessingOldStats, which is not its class name; search
        // the logs for that name.
        EXPECT_EQ(traces.front(), "WaitForProcessingOldStats -- m_state = WaitForInit");
        EXPECT_EQ(traces.back(), "WaitForProcessingOldStats -- Enable mouse input.");
    }
}

// Mode 0 waits for the match connection to end and then presses the first button. Mode 1 waits for
// a pending join or host job, and past the time limit it opens the failure box and closes without
// a button.
TEST_F(MonitorTest, WaitForMatchMonitorModes)
{
    m_services.connected = true;
    WaitForMatchMonitor idle(0);
    EXPECT_EQ(idle.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    m_services.connected = false;
    EXPECT_EQ(idle.Poll(1), MessageBoxStateMonitor::kFirstButton);

    m_services.joinOrHostPending = true;
    WaitForMatchMonitor jobs(1);
    EXPECT_TRUE(m_services.mouseEnabled);  // it leaves mouse input alone
    EXPECT_EQ(jobs.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    m_services.now += TransitionMonitor::kAnswerTimeoutMs + 1;
    EXPECT_EQ(jobs.Poll(1), MessageBoxStateMonitor::kClose);
    EXPECT_EQ(m_services.boxes.size(), 1u);
}

// Adds the two button texts of the countdown monitors to the localizer, so that the expected
// strings can show the seconds put in for %1%.
class TimedMonitorTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        std::vector<uint8_t> bytes;
        std::string error;
        // One string per line, as id, tab and text. The asserts are fatal, and a fatal failure in
        // SetUp keeps the test body from running without its strings.
        ASSERT_TRUE(loc::StringTableSource::Compile("9108995\tkick in %1%\n9058043\tkeep for %1%\n",
                                                    bytes, &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "monitors", &error)) << error;
    }
    // Undoes SetUp in reverse. The name has to be the one the table was loaded under, or the
    // strings would remain for later tests.
    void TearDown() override
    {
        Localizer::ResUnload("monitors");
        MonitorTest::TearDown();
    }
};

TEST_F(TimedMonitorTest, TimedBoxCountsDownInWholeSecondsAndPressesTheFirstButton)
{
    TimedBoxMonitor monitor(15000, 9108995);
    struct Step
    {
        int64_t elapsed;
        int32_t result;
        const char* text;  // of the in-game box's first button
    };
    // The number shown is the remaining time in whole seconds, rounded down. At 1 ms 14999 ms are
    // left, which gives 14; at 1000 ms exactly 14000 are left, still 14; at 14999 ms one is left,
    // which gives 0. At 15000 ms the result is 1, the first button, and no text is set.
    const Step steps[] = {
        {0, 0, "in-game 1 kick in 15"},    {1, 0, "in-game 1 kick in 14"},
        {1000, 0, "in-game 1 kick in 14"}, {1001, 0, "in-game 1 kick in 13"},
        {14999, 0, "in-game 1 kick in 0"}, {15000, 1, nullptr},
    };
    const int64_t start = m_services.now;
    for (const Step& step : steps)
    {
        m_services.buttonTexts.clear();
        // The time is set from the start and not added up, so the elapsed value of a step can be
        // read by itself.
        m_services.now = start + step.elapsed;
        EXPECT_EQ(monitor.Poll(4), step.result) << step.elapsed;
        EXPECT_EQ(m_services.buttonTexts, step.text != nullptr ? std::vector<std::string>{step.text}
                                                               : std::vector<std::string>{})
            << step.elapsed;
    }
}

// The same countdown on a front end box, but its end presses the second button. After 14500 ms the
// remaining 500 round down to 0 while the prompt still waits; 500 more complete the 15 seconds.
TEST_F(TimedMonitorTest, ResolutionPromptRevertsAfter15Seconds)
{
    ResolutionPromptMonitor monitor;
    EXPECT_EQ(monitor.Poll(2), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(m_services.buttonTexts, std::vector<std::string>{"front end 2 keep for 15"});
    m_services.now += 14500;
    EXPECT_EQ(monitor.Poll(2), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(m_services.buttonTexts.back(), "front end 2 keep for 0");
    m_services.now += 500;
    EXPECT_EQ(monitor.Poll(2), MessageBoxStateMonitor::kSecondButton);
}

// The delegate runs in the poll that closes, whether the watcher found everything idle or gave up
// waiting. The counter idle is shared by both watchers, so it reads 1 after the first and 2 at the
// end.
TEST_F(MonitorTest, BusyWatcherDisconnectsWaitsAndRunsItsDelegate)
{
    int idle = 0;
    {
        // With nothing pending and no connection, the first poll already closes and runs the
        // delegate; no second poll is needed.
        BusyStateWatcher watcher([&idle] { ++idle; });
        EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kClose);  // idle at once
        EXPECT_EQ(idle, 1);
    }
    m_services.quickMatchPending = true;
    m_services.connected = true;
    BusyStateWatcher watcher([&idle] { ++idle; });
    EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(m_services.disconnects, 0);  // not while the host job is pending
    m_services.quickMatchPending = false;
    m_services.disconnectPending = true;
    // With the host job gone, this poll starts the disconnect. The fake stays connected, so the
    // next poll would start another one if the watcher did not remember the first.
    EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
    EXPECT_EQ(m_services.disconnects, 1);  // started once
    EXPECT_EQ(idle, 1);
    // A disconnect that never ends gives the failure box, and the follow-up still runs.
    m_services.now += BusyStateWatcher::kAnswerTimeoutMs + 1;
    EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kClose);
    EXPECT_EQ(m_services.boxes.size(), 1u);
    EXPECT_EQ(idle, 2);
}

// A manager without a movie: it keeps the titles the boxes were created with and the results.
class TitleKeepingManager : public MessageBoxManager
{
public:
    // The title is the first argument of the call that creates a box. It is copied into a string
    // of its own, and the argument count is checked before args[0] is read.
    bool Invoke(const char* function, GFxValue*, const GFxValue* args, uint32_t count) override
    {
        if (std::string(function) == "Receive_CreateMessageBox" && count > 0)
        {
            titles.emplace_back(args[0].stringW);
        }
        return false;
    }
    void RegisterCallback(const char*, EventDelegate) override {}
    void Record(int32_t box, int32_t value)
    {
        results.push_back(std::to_string(box) + ":" + std::to_string(value));
    }
    // The delegate holds a plain pointer to this manager, so the manager must outlive whatever
    // keeps the delegate. Here the boxes that keep it belong to the same manager.
    ResultDelegate Recorder()
    {
        return fastdelegate::MakeDelegate(this, &TitleKeepingManager::Record);
    }

    std::vector<std::u16string> titles;
    std::vector<std::string> results;
};

// Asks the localizer for the expected title instead of spelling it out, so the comparison does not
// depend on which string tables are loaded.
std::u16string LocalizedText(uint32_t id)
{
    return Localizer::GetString(id).GetText();
}

// The first part feeds the manager scripted monitor results, the second lets a real monitor fail
// inside an update. The two numbers after the texts of a box are the values its delegate gets for
// the first and the second button.
TEST_F(MonitorTest, TheManagerPollsMonitorsAndCallsTheDelegateForButtonResults)
{
    // A monitor answering from a script of results.
    class Scripted : public MessageBoxStateMonitor
    {
    public:
        // The script needs one entry for every poll until its box closes, because Poll takes the
        // front entry without checking for an empty list. The counter is held by reference and has
        // to outlive the monitor.
        Scripted(std::vector<int32_t> results, int& destroyed)
            : m_results(std::move(results)), m_destroyed(destroyed)
        {
        }
        ~Scripted() override { ++m_destroyed; }
        int32_t Poll(int32_t) override
        {
            const int32_t result = m_results.front();
            m_results.erase(m_results.begin());
            return result;
        }

    private:
        std::vector<int32_t> m_results;
        int& m_destroyed;
    };
    TitleKeepingManager manager;
    const LocString text(std::u16string_view(u"t"));
    int destroyed = 0;
    // Keeps waiting in the first update and presses the second button in the next, so its delegate
    // gets 6. It shows that a box survives an update in which its neighbours are removed.
    const int32_t first =
        manager.CreateMessageBox(text, text, 5, 6, manager.Recorder(),
                                 std::make_unique<Scripted>(std::vector<int32_t>{0, 2}, destroyed));
    // Result 3 closes the box without calling the delegate, so no entry of this box may appear in
    // results.
    const int32_t second =
        manager.CreateMessageBox(text, text, 7, 8, manager.Recorder(),
                                 std::make_unique<Scripted>(std::vector<int32_t>{3}, destroyed));
    const int32_t third =
        manager.CreateMessageBox(text, text, 9, 10, manager.Recorder(),
                                 std::make_unique<Scripted>(std::vector<int32_t>{1}, destroyed));
    const int32_t other =
        manager.CreateMessageBox(text, text, 11, 12, manager.Recorder(),
                                 std::make_unique<Scripted>(std::vector<int32_t>{7}, destroyed));
    const int32_t plain = manager.CreateSimpleMessageBox(text, text, 3, 0);
    manager.PollStateMonitors();
    // Any other result counts as the second button.
    EXPECT_EQ(manager.results, (std::vector<std::string>{std::to_string(third) + ":9",
                                                         std::to_string(other) + ":12"}));
    EXPECT_EQ(manager.FindBox(second), nullptr);  // closed without its delegate
    // Closing a box destroys its monitor. After the first update three are gone, second, third and
    // other; the first one follows in the next update.
    EXPECT_EQ(destroyed, 3);
    manager.PollStateMonitors();
    EXPECT_EQ(manager.results.back(), std::to_string(first) + ":6");
    EXPECT_EQ(destroyed, 4);
    EXPECT_TRUE(manager.HasMessageBoxes());  // the box without a monitor stays
    // A box without a monitor is not closed by polling, so it has to be taken away by hand before
    // the manager counts as empty.
    manager.DeactivateMessageBox(plain);
    EXPECT_FALSE(manager.HasMessageBoxes());

    // A monitor's failure box opened during an update is polled from the next one.
    MessageBoxManager::SetFrontEnd(&manager);
    MonitorServices::SetInstance(nullptr);  // the program's own services
    m_services.mouseEnabled = true;
    const LocString wait = Localizer::GetString(TransitionMonitor::kWaitText);
    manager.CreateMessageBox(wait, wait, 0, 0, {},
                             std::make_unique<WaitForMatchMakingTransition>());
    // Forgets the title of the wait box just created, so that titles holds only what is opened
    // from here on.
    manager.titles.clear();
    // The first update ends with the monitor in its failure state. The second closes the wait box
    // and opens the failure box while the manager is still going through its boxes, which leaves
    // exactly one box.
    manager.PollStateMonitors();  // offline: the party host is refused
    manager.PollStateMonitors();
    ASSERT_EQ(manager.GetBoxCount(), 1u);
    EXPECT_EQ(manager.titles,
              std::vector<std::u16string>{LocalizedText(TransitionMonitor::kFailureTitle)});
    // The manager is a local variable, so the front end pointer must be cleared before it goes out
    // of scope.
    MessageBoxManager::SetFrontEnd(nullptr);
}
TEST_F(MonitorTest, ASecondClickWhileAWaitBoxIsOpenIsIgnored)
{
    const auto make = [] { return std::make_unique<WaitForLANMatchTransition>(); };
    // Without a front end manager there is nowhere to put a box, and the call returns false.
    EXPECT_FALSE(OpenTransitionWaitBox("MainMenuForm::OnClickLAN", make));  // no front end
    TitleKeepingManager boxes;
    MessageBoxManager::SetFrontEnd(&boxes);
    EXPECT_TRUE(OpenTransitionWaitBox("MainMenuForm::OnClickLAN", make));
    EXPECT_EQ(m_services.sounds, std::vector<int32_t>{2});
    ASSERT_EQ(boxes.GetBoxCount(), 1u);
    EXPECT_EQ(boxes.titles,
              std::vector<std::u16string>{LocalizedText(TransitionMonitor::kWaitText)});
    Traces();
    // The open box makes this click a no-op. Its single trace line also shows that the factory was
    // not run, since a new monitor would have traced its state and the mouse input; the sound
    // count stays at 1 too.
    EXPECT_FALSE(OpenTransitionWaitBox("MainMenuForm::OnClickLAN", make));
    EXPECT_EQ(Traces(), std::vector<std::string>{
                            "MainMenuForm::OnClickLAN - ignored. There is a message box."});
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    EXPECT_EQ(m_services.sounds.size(), 1u);
    // The box goes through its monitor's states as the manager polls it.
    boxes.PollStateMonitors();
    // The first update changes the screen, and this one finds no transition running and closes the
    // box. Removing the box destroys the monitor, so the mouse is on again.
    boxes.PollStateMonitors();
    EXPECT_FALSE(boxes.HasMessageBoxes());
    EXPECT_TRUE(m_services.mouseEnabled);
    MessageBoxManager::SetFrontEnd(nullptr);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The invitation watcher

namespace
{
// Wider than 32 bits, so an id cut short on its way would no longer match. In decimal it is
// 73588229205, the form in which the watcher's last trace line shows it.
constexpr uint64_t kGroup = 0x1122334455ull;
// For example, join result 4 is shown with text 550103, written in the cases as kJoinFailureText +
// 3.
constexpr uint32_t kJoinFailureText = 550100;  // the text of join result 1; result n is n - 1 on

// Result 0 is a successful join, 4 serves as a failure and 6 as a join still in progress. For a
// success the match type picks the screen: 0 campaign, 1 skirmish, 2 survival.
std::unique_ptr<Net::Event> MatchJoin(uint64_t match, int32_t result, int32_t matchType)
{
    auto join = std::make_unique<Net::JoinEvent>();
    join->advertisement.matchID = match;
    join->advertisement.matchType = matchType;
    join->SetResult(result);
    return join;
}

// The success flag is worked out from the result, so the two cannot contradict each other in a
// test event.
std::unique_ptr<Net::Event> PartyJoin(uint64_t party, int32_t result, bool survival)
{
    Net::PartyAdvertisement advertisement;
    advertisement.isBastion = survival;
    return std::make_unique<Net::JoinPartyEvent>(party, result == 0, advertisement, result);
}

std::unique_ptr<Net::Event> ChannelJoin(uint64_t channel, int32_t result)
{
    return std::make_unique<Net::JoinChannelEvent>(channel, channel, 0, result);
}

// The first two counts vary with the case while the third is fixed at 2. The cancellation text
// shown depends on these counts.
std::unique_ptr<Net::Event> Cancelled(uint64_t group, int32_t type, int32_t first, int32_t second)
{
    Net::InvitationDetails details;
    details.group = group;
    details.type = type;
    auto cancel = std::make_unique<Net::CancelInvitationEvent>(details, true);
    cancel->counts[0] = first;
    cancel->counts[1] = second;
    cancel->counts[2] = 2;
    return cancel;
}
}  // namespace

// Follows one join per case from start to finish: the first poll starts it, an event through the
// listener registry answers it, and the watcher then opens a screen or a box and is done. The
// group type tells which answers it takes: 1 match, 2 party, 4 channel.
TEST_F(MonitorTest, InvitationWatcherFollowsEachJoinAnswerToItsScreen)
{
    struct Case
    {
        const char* label;
        int32_t groupType;
        std::function<std::unique_ptr<Net::Event>()> answer;
        std::vector<std::string> screens;
        std::vector<std::pair<uint32_t, uint32_t>> boxes;
        const char* trace;
        int32_t restores;
        int32_t bastionDeactivations;
    };
    const std::string joiner = " as joiner, back to main_menu";
    // A channel join opens no screen and leaves the front end movies alone, and a status other
    // than 0 adds a box. The joins that lead to a screen restore the movies once. The deactivation
    // counts differ by path, so the exact number is part of the expectation.
    const std::vector<Case> cases = {
        {"campaign match",
         1,
         [] { return MatchJoin(kGroup, 0, 0); },
         {"campaign_save_game_selection_form"},
         {},
         "InvitationWatcher::OnAdvertisementEvent - AET_Join, go to "
         "CampaignSaveGameSelectionForm.",
         1,
         0},
        {"skirmish match",
         1,
         [] { return MatchJoin(kGroup, 0, 1); },
         {"game_setup_movie" + joiner},
         {},
         "InvitationWatcher::OnAdvertisementEvent - AET_Join, go to GameSetupForm.",
         1,
         1},
        {"survival match",
         1,
         [] { return MatchJoin(kGroup, 0, 2); },
         {"bastion_matchmaking" + joiner},
         {},
         "InvitationWatcher::OnAdvertisementEvent - AET_Join, go to BastionMatchMakingForm.",
         1,
         0},
        {"party",
         2,
         [] { return PartyJoin(kGroup, 0, false); },
         {"matchmaking"},
         {},
         "InvitationWatcher::OnPartyEvent - PET_JoinParty, go to MatchMakingForm",
         1,
         2},
        {"survival party",
         2,
         [] { return PartyJoin(kGroup, 0, true); },
         {"bastion_matchmaking" + joiner},
         {},
         "InvitationWatcher::OnPartyEvent - PET_JoinParty, go to BastionMatchMakingForm",
         1,
         1},
        {"channel",
         4,
         [] { return ChannelJoin(kGroup, 0); },
         {},
         {},
         "InvitationWatcher::OnChatEvent - CET_JoinChannel : status[0]",
         0,
         0},
        {"channel status 5",
         4,
         [] { return ChannelJoin(kGroup, 5); },
         {},
         {{550001, 557005}},
         "InvitationWatcher::OnChatEvent - CET_JoinChannel : status[5]",
         0,
         0},
    };
    for (const Case& c : cases)
    {
        m_services = FakeServices();
        Traces();
        bool joinStarted = false;
        // The callback starts the join. It runs on the first poll and not in the constructor,
        // which is why joinStarted is checked after Poll.
        auto watcher = std::make_unique<InvitationWatcher>(kGroup, c.groupType,
                                                           [&joinStarted] { joinStarted = true; });
        EXPECT_EQ(watcher->Poll(1), MessageBoxStateMonitor::kKeepWaiting) << c.label;
        EXPECT_TRUE(joinStarted) << c.label;
        // The event is a temporary that lives until the end of this statement, so a listener must
        // not keep a pointer to it.
        Net::ListenerRegistry::Dispatch(*c.answer());
        // Some answers have the watcher ask for the ready callback. The rating may be stored only
        // once that callback has run; the fresh FakeServices makes sure that no callback is left
        // from the case before.
        if (m_services.readyCallback)
        {
            EXPECT_EQ(m_services.ratingsStored, 0) << c.label;
            m_services.readyCallback(true);
            EXPECT_EQ(m_services.ratingsStored, 1) << c.label;
        }
        EXPECT_TRUE(watcher->IsDone()) << c.label;
        EXPECT_EQ(m_services.screens, c.screens) << c.label;
        EXPECT_EQ(m_services.boxes, c.boxes) << c.label;
        EXPECT_EQ(m_services.restores, c.restores) << c.label;
        EXPECT_EQ(m_services.bastionDeactivations, c.bastionDeactivations) << c.label;
        const std::vector<std::string> traces = Traces();
        EXPECT_NE(std::find(traces.begin(), traces.end(), c.trace), traces.end()) << c.label;
        EXPECT_EQ(watcher->Poll(1), MessageBoxStateMonitor::kClose) << c.label;
        watcher.reset();
        // Traces() was emptied above and the closing poll writes nothing, so the destructor's line
        // has to be the sole one.
        EXPECT_EQ(
            Traces(),
            std::vector<std::string>{"InvitationWatcher deleted. groupID[73588229205], groupType[" +
                                     std::to_string(c.groupType) + "], m_done[1]"})
            << c.label;
    }
}

// A failed join destroys the campaign, shows a box and returns to the main menu, unless that is
// the current screen or there is no transition form to move. The answer is sent without a poll, so
// the watcher listens from its construction on.
TEST_F(MonitorTest, InvitationWatcherFailuresReturnToTheMainMenuWithTheirBox)
{
    struct Case
    {
        const char* label;
        int32_t groupType;
        std::function<std::unique_ptr<Net::Event>()> answer;
        const char* currentScreen;  // null: no transition form
        std::vector<std::string> screens;
        std::vector<std::pair<uint32_t, uint32_t>> boxes;
        int32_t disconnects;
        int32_t campaignsDestroyed;
    };
    // Counts 1 and 2 give text 1007, while 1 and 3 give 0. The extreme pair must give 0 as well:
    // INT32_MAX minus INT32_MIN does not fit in 32 bits and would wrap to -1, making the counts
    // look like neighbours. The unknown scenario is a successful join that has to be undone, hence
    // its one disconnect.
    const std::vector<Case> cases = {
        {"match join failed",
         1,
         [] { return MatchJoin(kGroup, 4, 1); },
         "game_list_movie",
         {"main_menu"},
         {{550001, kJoinFailureText + 3}},
         0,
         1},
        {"failed on the main menu",
         1,
         [] { return MatchJoin(kGroup, 4, 1); },
         "main_menu",
         {},
         {{550001, kJoinFailureText + 3}},
         0,
         1},
        {"failed without a transition form",
         1,
         [] { return MatchJoin(kGroup, 4, 1); },
         nullptr,
         {},
         {{550001, kJoinFailureText + 3}},
         0,
         1},
        {"unknown scenario",
         1,
         [] { return MatchJoin(kGroup, 0, 1); },
         "game_list_movie",
         {"main_menu"},
         {{9119254, 9119255}},
         1,
         1},
        {"party join failed",
         2,
         [] { return PartyJoin(kGroup, 4, false); },
         "matchmaking",
         {"main_menu"},
         {{550001, kJoinFailureText + 3}},
         0,
         1},
        {"cancelled, counts 1 and 2",
         2,
         [] { return Cancelled(kGroup, 2, 1, 2); },
         "main_menu",
         {},
         {{559123, 1007}},
         0,
         1},
        {"cancelled, counts 1 and 3",
         1,
         [] { return Cancelled(kGroup, 1, 1, 3); },
         "main_menu",
         {},
         {{559123, 0}},
         0,
         1},
        {"cancelled, counts far apart",
         1,
         [] { return Cancelled(kGroup, 1, INT32_MIN, INT32_MAX); },
         "main_menu",
         {},
         {{559123, 0}},
         0,
         1},
        {"reply failed",
         2,
         []
         {
             Net::InvitationDetails details;
             details.group = kGroup;
             details.type = 2;
             // The last argument says that the reply did not go out. The watcher is then done
             // without a box, a screen change or a destroyed campaign.
             return std::make_unique<Net::ReplyToInvitationEvent>(details, 1, false);
         },
         "main_menu",
         {},
         {},
         0,
         0},
    };
    for (const Case& c : cases)
    {
        m_services = FakeServices();
        // The flag hangs on the label's text, so renaming that case also changes what it tests.
        m_services.scenarioKnown = std::string(c.label) != "unknown scenario";
        m_services.hasTransitionForm = c.currentScreen != nullptr;
        // A std::string must not be built from a null pointer, so a case without a form gets an
        // empty name.
        m_services.currentScreen = c.currentScreen != nullptr ? c.currentScreen : "";
        Traces();
        InvitationWatcher watcher(kGroup, c.groupType);
        Net::ListenerRegistry::Dispatch(*c.answer());
        EXPECT_TRUE(watcher.IsDone()) << c.label;
        EXPECT_EQ(m_services.screens, c.screens) << c.label;
        EXPECT_EQ(m_services.boxes, c.boxes) << c.label;
        EXPECT_EQ(m_services.disconnects, c.disconnects) << c.label;
        EXPECT_EQ(m_services.campaignsDestroyed, c.campaignsDestroyed) << c.label;
        const std::vector<std::string> traces = Traces();
        const bool onMenu =
            c.currentScreen != nullptr && std::string(c.currentScreen) == "main_menu";
        // The line is expected once, when the menu is already showing and the failed-join path
        // ran. A destroyed campaign marks that path, which rules out the failed reply: it happens
        // on the main menu too but leaves no such line.
        EXPECT_EQ(std::count(traces.begin(), traces.end(),
                             "OnJoiningFailed() already on the main menu form, no need to "
                             "transition."),
                  onMenu && c.campaignsDestroyed > 0 ? 1 : 0)
            << c.label;
        EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kClose) << c.label;
    }
}

// The events miss being the watcher's own by a wrong group, a wrong type or kind, or a join still
// in progress. Afterwards the watcher must be neither done nor closing, and no screen, box or
// destroyed campaign may be recorded.
TEST_F(MonitorTest, InvitationWatcherIgnoresAnswersThatAreNotItsOwn)
{
    struct Case
    {
        const char* label;
        int32_t groupType;
        std::function<std::unique_ptr<Net::Event>()> event;
    };
    // The joins with a foreign id or type carry a failing result, so one taken by mistake would
    // show at once as a box and a destroyed campaign.
    const std::vector<Case> cases = {
        {"another match", 1, [] { return MatchJoin(kGroup + 1, 4, 1); }},
        {"a match answer to a party watcher", 2, [] { return MatchJoin(kGroup, 4, 1); }},
        {"a host answer", 1, [] { return std::make_unique<Net::AdvertisementEvent>(1, 0); }},
        {"match join in progress", 1, [] { return MatchJoin(kGroup, 6, 1); }},
        {"another party", 2, [] { return PartyJoin(kGroup + 1, 4, false); }},
        {"party join in progress", 2, [] { return PartyJoin(kGroup, 6, false); }},
        {"a party answer to a match watcher", 1, [] { return PartyJoin(kGroup, 4, false); }},
        {"another party event", 2,
         [] { return std::make_unique<Net::StartJoiningPartyEvent>(kGroup); }},
        {"another channel", 4, [] { return ChannelJoin(kGroup + 1, 5); }},
        {"a channel answer to a party watcher", 2, [] { return ChannelJoin(kGroup, 5); }},
        {"a cancellation of another group", 1, [] { return Cancelled(kGroup + 1, 1, 0, 0); }},
        {"a cancellation of another type", 1, [] { return Cancelled(kGroup, 2, 0, 0); }},
        {"a reply that went out", 2,
         []
         {
             Net::InvitationDetails details;
             details.group = kGroup;
             details.type = 2;
             // Differs from the failed reply of the test above in its last argument alone. A reply
             // that went out leaves the watcher waiting for the join's answer.
             return std::make_unique<Net::ReplyToInvitationEvent>(details, 1, true);
         }},
    };
    for (const Case& c : cases)
    {
        m_services = FakeServices();
        InvitationWatcher watcher(kGroup, c.groupType);
        Net::ListenerRegistry::Dispatch(*c.event());
        EXPECT_FALSE(watcher.IsDone()) << c.label;
        EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kKeepWaiting) << c.label;
        EXPECT_TRUE(m_services.screens.empty()) << c.label;
        EXPECT_TRUE(m_services.boxes.empty()) << c.label;
        EXPECT_EQ(m_services.campaignsDestroyed, 0) << c.label;
    }
}

// Goes through the timeout once away from the main menu and once on it. Both show the same box and
// clean up alike; only the move to the main menu is left out when it is already there.
TEST_F(MonitorTest, InvitationWatcherGivesUpAJoinThatDoesNotAnswerInTime)
{
    for (const bool onMenu : {false, true})
    {
        m_services = FakeServices();
        m_services.currentScreen = onMenu ? "main_menu" : "game_list_movie";
        int joins = 0;
        InvitationWatcher watcher(kGroup, 1, [&joins] { ++joins; });
        // The clock stands at 6000 when the first poll starts the join. The watcher still waits at
        // 6000 plus kJoinTimeoutMs and gives up one millisecond later. Counted from construction
        // at 1000, it would give up 5000 ms too early and fail the second poll.
        m_services.now += 5000;  // the limit counts from the join's start
        EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kKeepWaiting);
        m_services.now += InvitationWatcher::kJoinTimeoutMs;
        EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kKeepWaiting) << onMenu;
        EXPECT_TRUE(m_services.boxes.empty()) << onMenu;
        Traces();
        m_services.now += 1;
        EXPECT_EQ(watcher.Poll(1), MessageBoxStateMonitor::kClose) << onMenu;
        // Three polls have run by now, but the join was started by the first alone.
        EXPECT_EQ(joins, 1);
        EXPECT_EQ(m_services.screens,
                  onMenu ? std::vector<std::string>{} : std::vector<std::string>{"main_menu"})
            << onMenu;
        // The timeout uses the text of join result 3, as result n is found at n - 1.
        EXPECT_EQ(m_services.boxes,
                  (std::vector<std::pair<uint32_t, uint32_t>>{{550001, kJoinFailureText + 2}}))
            << onMenu;
        EXPECT_EQ(m_services.campaignsDestroyed, 1) << onMenu;
        EXPECT_EQ(m_services.bastionDeactivations, 1) << onMenu;
        EXPECT_EQ(Traces().front(),
                  "InvitationWatcher::Poll - no join answer in time, go to MainMenuForm.");
        // A late answer changes nothing more.
        Net::ListenerRegistry::Dispatch(*MatchJoin(kGroup, 0, 1));
        // The late answer was a successful join. A watcher that is done must not act on it, so the
        // box from the timeout remains the only one.
        EXPECT_EQ(m_services.boxes.size(), 1u) << onMenu;
    }
}
