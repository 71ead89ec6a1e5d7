// The session's side of the in-game UI: the interface slots the UI calls (pause, leave, kick,
// key bindings, slots, playback) and the session's calls into the UI (input blocks, frames,
// the player taken over).
#include "game/game/src/gameobj/gameui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/testworld.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/tessar/scheduler.h"
#include "engine/velloc/globallua.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjcamerainterface.h"
#include "game/game/src/gameobj/network/modmessagecontroller.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gameengine/ui/camerakeycontrols.h"
#include "game/gameengine/ui/inputcodetable.h"
#include "game/gamemodui/bindings/kickvotesession.h"
#include "game/gamemodui/uicreationcontext.h"
#include "game/gameobj/gameobjtestsupport.h"
#include "game/gameobj/p2ptestsupport.h"
#include "shared/userinterfaceproxies/cursormanager.h"
#include "support/contentcapture.h"

namespace
{
// What the session told the in-game UI.
struct UICalls
{
    std::vector<std::pair<bool, bool>> blocks;  // (blocked, value)
    std::vector<uint32_t> selected;
    std::vector<std::string> messages;
    std::vector<std::string> menus;  // the pause menu shown ("show", "show no resume") or hidden
    int frames = 0;
    int simulationFrames = 0;
    Dictionary::Key cursor = Dictionary::Key::INVALID;  // what GetCursorName answers
    UICreationContext context;                          // the creation record
    uint32_t localPlayer = 0;
    // The UI's key-binding table, and its Lua functions in and out of a state.
    std::map<std::string, Plat::InputKey> bindings;
    int luaRegistered = 0;
    int luaUnregistered = 0;
};

class RecordingUI : public InGameUI
{
public:
    explicit RecordingUI(UICalls& calls) : m_calls(calls) {}
    void Update(float, bool) override { ++m_calls.frames; }
    Dictionary::Key GetCursorName() const override { return m_calls.cursor; }
    void SetWorldInputBlocked(bool blocked, bool value) override
    {
        m_calls.blocks.emplace_back(blocked, value);
    }
    void ShowMessage(const char* text) override { m_calls.messages.emplace_back(text); }
    void ShowHudLine(const char* text) override
    {
        m_calls.messages.push_back(std::string("+") + text);
    }
    void HideHudLine(const char* text) override
    {
        m_calls.messages.push_back(std::string("-") + text);
    }
    void SetPauseMenuVisible(bool visible, bool resumeEnabled) override
    {
        m_calls.menus.emplace_back(!visible ? "hide" : resumeEnabled ? "show" : "show no resume");
    }
    void SelectPlayer(uint32_t playerId) override { m_calls.selected.push_back(playerId); }
    void OnSimulationFrame() override { ++m_calls.simulationFrames; }
    std::string Describe() const override { return "recording"; }
    void RegisterLua(Velloc&) override { ++m_calls.luaRegistered; }
    void UnregisterLua(Velloc&) override { ++m_calls.luaUnregistered; }
    bool FindKeyBinding(const char* name, Plat::Input::ComboKey& out) const override
    {
        const auto found = m_calls.bindings.find(name);
        if (found == m_calls.bindings.end())
        {
            return false;
        }
        out = Plat::Input::ComboKey{};
        out.key = found->second;
        return true;
    }

private:
    UICalls& m_calls;
};

class UIHost : public gameobjtest::TestHost
{
public:
    std::unique_ptr<InGameUI> CreateInGameUI(const UICreationContext& context, uint32_t localPlayer,
                                             UIWorldInterface*) override
    {
        calls.context = context;
        calls.localPlayer = localPlayer;
        return std::make_unique<RecordingUI>(calls);
    }
    const InputCodeTable* GetInputCodeTable() const override { return codes.get(); }
    void RequestRestart() override { ++restarts; }

    UICalls calls;
    std::unique_ptr<InputCodeTable> codes;
    int restarts = 0;
};

class GameUITest : public ::testing::Test
{
protected:
    ~GameUITest() override { session.ShutdownGameObj(); }

    void Start(uint32_t type)
    {
        host.info.SetGameType(type);
        ASSERT_TRUE(session.StartGameObj(std::make_unique<EchoSynchronization>(), nullptr, nullptr,
                                         nullptr, nullptr));
    }

    bool LoadUntilPlaying()
    {
        session.SetStatReaderState(2);
        for (int i = 0; i < 100000 && session.GetLoadState() != GameObj::LOAD_None; ++i)
        {
            session.Update(true, false, 0.0f);
        }
        return session.GetLoadState() == GameObj::LOAD_None;
    }

    UIHost host;
    GameObj session{&host};
    GameUI& ui = session.GetGameUI();
};

TEST_F(GameUITest, PauseRequestsGoToTheSessionOutsideTheCooperativeCampaign)
{
    const struct
    {
        uint32_t type;
        bool pauses;
    } cases[] = {{GT_SINGLEPLAYER_SKIRMISH, true},
                 {GT_SINGLEPLAYER_CAMPAIGN, true},
                 {GT_MULTIPLAYER_CAMPAIGN, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Start(c.type);
        ui.RequestPause(true, 0);
        EXPECT_EQ(ui.IsPaused(), c.pauses);
        EXPECT_EQ(session.IsPausedOrPending(), c.pauses);
        session.ShutdownGameObj();
    }
}

TEST_F(GameUITest, PlaybackIsExactlyTheReplayType)
{
    const struct
    {
        uint32_t type;
        bool playback;
    } cases[] = {{GT_PLAYBACK, true},
                 {GT_PLAYBACK | GT_SINGLEPLAYER_SKIRMISH, false},
                 {GT_SINGLEPLAYER_SKIRMISH, false},
                 {GT_MULTIPLAYER_FFA_TEAM, false},
                 {0, false},
                 {GT_PLAYBACK << 1, false}};
    for (const auto& c : cases)
    {
        host.info.SetGameType(c.type);
        EXPECT_EQ(ui.IsPlayback(), c.playback) << c.type;
    }
}

TEST_F(GameUITest, NestedInputBlocksReachTheUIOnceEachAndNeverCountBelowZero)
{
    ui.SetInputBlocked(true, false);  // before the UI exists: counted, nothing told
    ui.SetInputBlocked(false, false);
    Start(GT_SINGLEPLAYER_SKIRMISH);
    ui.CreateInGameUI();
    ASSERT_TRUE(ui.IsUICreated());
    EXPECT_EQ(host.calls.context.gameUI, &ui);

    for (int i = 0; i < 3; ++i)
    {
        ui.SetInputBlocked(true, true);
    }
    for (int i = 0; i < 4; ++i)
    {
        ui.SetInputBlocked(false, true);
    }
    EXPECT_EQ(ui.GetInputBlockCount(), 0);
    const std::vector<std::pair<bool, bool>> once{{true, true}, {false, true}};
    EXPECT_EQ(host.calls.blocks, once);

    // The surplus unblock left nothing behind: the next block is a first block again.
    ui.SetInputBlocked(true, false);
    EXPECT_EQ(ui.GetInputBlockCount(), 1);
    ASSERT_EQ(host.calls.blocks.size(), 3u);
    EXPECT_EQ(host.calls.blocks.back(), std::make_pair(true, false));

    ui.DestroyInGameUI();
    EXPECT_FALSE(ui.IsUICreated());
    ui.ShowMessage("1752");  // no UI: nothing to show it on
    EXPECT_TRUE(host.calls.messages.empty());
}

TEST_F(GameUITest, LeaveBoxAsksTheWarningInSkirmishAndSurvivalGames)
{
    const struct
    {
        uint32_t type;
        uint32_t text;
    } cases[] = {{GT_SINGLEPLAYER_SKIRMISH, 9100300}, {GT_MULTIPLAYER_SKIRMISH, 9100300},
                 {GT_SINGLEPLAYER_BASTION, 9100300},  {GT_MULTIPLAYER_BASTION, 9100300},
                 {GT_SINGLEPLAYER_CAMPAIGN, 550027},  {GT_MULTIPLAYER_CAMPAIGN, 550027},
                 {GT_MULTIPLAYER_FFA_TEAM, 550027},   {GT_SINGLEPLAYER_FFA_SOLO, 550027}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Start(c.type);
        host.messageAnswer = 2;  // declined: the match goes on
        host.askedTexts.clear();
        ui.LeaveMatch(true);
        EXPECT_EQ(host.askedTexts, std::vector<uint32_t>{c.text});
        session.Update(true, false, 0.1f);
        EXPECT_FALSE(session.IsQuitting());
        session.ShutdownGameObj();
    }
    // Without confirmation nothing is asked.
    Start(GT_SINGLEPLAYER_SKIRMISH);
    host.askedTexts.clear();
    ui.LeaveMatch(false);
    EXPECT_TRUE(host.askedTexts.empty());
}

TEST_F(GameUITest, TheMatchStartsItsUIWithTheSessionsCameraAndCommandPath)
{
    ui.CreateInGameUI();  // no match: no UI
    EXPECT_FALSE(ui.IsUICreated());
    Start(GT_SINGLEPLAYER_SKIRMISH);
    ASSERT_TRUE(LoadUntilPlaying());
    session.StartPresentation();
    ASSERT_TRUE(ui.IsUICreated());
    ASSERT_NE(session.GetCameraInterface(), nullptr);
    EXPECT_EQ(host.calls.context.camera, session.GetCameraInterface());
    // Run again, the UI is made again over the new camera interface, never left with the old.
    host.calls.context = UICreationContext{};
    session.StartPresentation();
    ASSERT_TRUE(ui.IsUICreated());
    ASSERT_NE(session.GetCameraInterface(), nullptr);
    EXPECT_EQ(host.calls.context.camera, session.GetCameraInterface());
    EXPECT_EQ(host.calls.context.commandInterface, session.GetController());
    EXPECT_EQ(host.calls.context.gameUI, &ui);
    EXPECT_EQ(host.calls.localPlayer, session.GetLocalPlayerID());
    session.ShutdownGameObj();
    EXPECT_EQ(session.GetCameraInterface(), nullptr);
}

// The presentation start's key controls begin off with the default pan keys, which the UI's
// bindings replace only when all four exist; with "dev" the UI's Lua functions join the global
// state for the match. A match without a network has the start's message controller.
TEST_F(GameUITest, ThePresentationStartTakesTheUIsPanBindingsOnlyWhenAllFourExist)
{
    ASSERT_TRUE(GlobalLua::Initialize());
    const char* const arguments[] = {"afl2", "-dev"};
    Plat::Options::SetCommandLine(2, arguments);
    const std::map<std::string, Plat::InputKey> all{{"camera_left", Plat::Key_A},
                                                    {"camera_right", Plat::Key_D},
                                                    {"camera_up", Plat::Key_W},
                                                    {"camera_down", Plat::Key_S}};
    std::map<std::string, Plat::InputKey> three = all;
    three.erase("camera_down");
    const struct
    {
        const std::map<std::string, Plat::InputKey>* bindings;
        Plat::InputKey expected[4];
    } cases[] = {
        {&all, {Plat::Key_A, Plat::Key_D, Plat::Key_W, Plat::Key_S}},
        {&three, {Plat::Key_Left, Plat::Key_Right, Plat::Key_Up, Plat::Key_Down}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bindings->size());
        host.calls = UICalls{};
        host.calls.bindings = *c.bindings;
        Start(GT_SINGLEPLAYER_SKIRMISH);
        ASSERT_TRUE(LoadUntilPlaying());
        EXPECT_FALSE(ModMessageController::Exists());
        session.StartPresentation();
        ASSERT_TRUE(ui.IsUICreated());
        CameraKeyControls* keys = session.GetCameraKeyControls();
        ASSERT_NE(keys, nullptr);
        EXPECT_TRUE(keys->IsDisabled());
        for (int32_t index = 0; index < 4; ++index)
        {
            EXPECT_EQ(keys->GetScrollKey(index).key, c.expected[index]) << index;
            EXPECT_EQ(keys->GetScrollKey(index).GetCode(1), Plat::Key_None) << index;
        }
        // The UI turns camera input on through the camera interface.
        session.GetCameraInterface()->SetCameraInputEnabled(true);
        EXPECT_FALSE(keys->IsDisabled());
        EXPECT_TRUE(ModMessageController::Exists());
        EXPECT_NE(host.calls.context.messageSource, nullptr);
        EXPECT_EQ(host.calls.luaRegistered, 1);
        session.ShutdownGameObj();
        EXPECT_EQ(host.calls.luaUnregistered, 1);
        EXPECT_EQ(session.GetCameraKeyControls(), nullptr);
        EXPECT_FALSE(ModMessageController::Exists());
    }
    Plat::Options::SetCommandLine(1, arguments);
    GlobalLua::Shutdown();
}

TEST_F(GameUITest, SlotOfPlayerByTheMatchDescription)
{
    host.info.GetPlayer(0).playerId = 1000;
    host.info.GetPlayer(1).playerId = 1001;
    const struct
    {
        uint32_t player;
        int32_t slot;
    } cases[] = {{1000, 0}, {1001, 1}, {1002, -1}, {0, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ui.GetSlotOfPlayer(c.player), c.slot) << c.player;
    }
}

TEST_F(GameUITest, KeyBindingsAnswerFromTheApplicationsTable)
{
    Plat::InputEvent press;
    press.type = Plat::InputEvent_KeyPress;
    press.device = Plat::InputDevice_Keyboard;
    press.key = Plat::Key_A;
    constexpr int32_t kBinding = 9001;
    EXPECT_FALSE(ui.KeyEventMatchesBinding(kBinding, press));  // no table
    host.codes = std::make_unique<InputCodeTable>();
    host.codes->SetBinding(kBinding, {{Plat::Key_A}});
    EXPECT_TRUE(ui.KeyEventMatchesBinding(kBinding, press));
    EXPECT_FALSE(ui.KeyEventMatchesBinding(kBinding + 1, press));
    EXPECT_TRUE(ui.KeyEventOfKindMatchesBinding(kBinding, Plat::InputEvent_KeyPress, press));
    EXPECT_FALSE(ui.KeyEventOfKindMatchesBinding(kBinding, Plat::InputEvent_KeyRelease, press));
    host.codes->SetBinding(kBinding + 2, {{}});  // an empty combination counts as held
    EXPECT_TRUE(ui.IsBindingHeld(kBinding + 2));
    EXPECT_FALSE(ui.IsBindingHeld(kBinding + 3));
}

TEST_F(GameUITest, SessionDrivesTheUIsFramesAndTheDeferredPlayer)
{
    Start(GT_SINGLEPLAYER_SKIRMISH);
    ASSERT_TRUE(LoadUntilPlaying());
    ui.CreateInGameUI();
    ui.SelectPlayerDeferred(1001);
    EXPECT_TRUE(host.calls.selected.empty());  // not before the session's next update
    session.Update(true, false, 0.1f);
    EXPECT_EQ(host.calls.selected, std::vector<uint32_t>{1001});
    EXPECT_EQ(host.calls.frames, 1);
    session.Update(true, false, 0.1f);
    EXPECT_EQ(host.calls.selected.size(), 1u);  // handed over once
    EXPECT_EQ(host.calls.frames, 2);
    // The pause without the menu shows its HUD line on the UI and takes it away again.
    session.Pause(1, true, 0);
    session.Update(true, false, 0.1f);
    session.UnPause(1, 0);
    EXPECT_EQ(host.calls.messages, (std::vector<std::string>{"+1750", "-1750"}));
    // The pause with the menu shows the menu until the session resumes.
    host.calls.menus.clear();
    session.Pause(0, true, 0);
    EXPECT_EQ(host.calls.menus, std::vector<std::string>{"show"});
    session.Update(true, false, 0.1f);
    session.UnPause(0, 0);
    EXPECT_EQ(host.calls.menus, (std::vector<std::string>{"show", "hide"}));
    EXPECT_EQ(host.calls.messages.size(), 2u);  // no paused line for the menu's pause
    session.ShutdownGameObj();
    EXPECT_FALSE(ui.IsUICreated());  // the UI goes with the match
    // The summary's line: the UI's layers and the mirror (none over a plain test world).
    EXPECT_EQ(session.GetLastMatchSummary().inGameUI,
              "recording, mirror 0 entities 0 squads 0 players");
}

// A cursor name the cursor manager does not know is reported once, not on every frame.
TEST_F(GameUITest, AnUnknownCursorIsReportedOncePerName)
{
    Plat::Input::Shutdown();
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "gameui-cursors", AFL2_SAMPLE_DATA, 100));
    ASSERT_TRUE(CursorManager::Create());
    Start(GT_SINGLEPLAYER_SKIRMISH);
    ASSERT_TRUE(LoadUntilPlaying());
    ui.CreateInGameUI();
    ASSERT_TRUE(ui.IsUICreated());
    Dictionary& names = Dictionary::Instance();
    testsupport::ContentCapture content;
    for (const char* name : {"gameui-test-absent", "gameui-test-absent", "gameui-test-other",
                             "ui-noninteractive", "gameui-test-other", "gameui-test-absent"})
    {
        host.calls.cursor = names.GetKey(name);
        ui.UpdateFrame(0.1f, false);
    }
    EXPECT_EQ(content.Count("Content Missing!"), 2u);
    EXPECT_EQ(content.Count("gameui-test-absent: Content Missing!"), 1u);
    EXPECT_EQ(content.Count("gameui-test-other: Content Missing!"), 1u);
    EXPECT_EQ(CursorManager::Instance()->GetCurrentCursor(), CursorManager::GetDefaultCursorKey());
    CursorManager::Destroy();
    fs::FilePath::RemoveAlias("DATA", "gameui-cursors");
    Plat::Input::Shutdown();
}

TEST_F(GameUITest, KickOnlyForStationsOfTheMatchAndRestartOnlyForAnAnswerOfOne)
{
    Start(GT_MULTIPLAYER_SKIRMISH);
    host.askedTexts.clear();
    ui.KickPlayer(77);  // no match service knows the station
    EXPECT_TRUE(host.askedTexts.empty());

    session.RestartGame(2);
    EXPECT_FALSE(session.IsQuitting());
    EXPECT_EQ(host.restarts, 0);
    ui.RestartGame();
    EXPECT_TRUE(session.IsQuitting());
    EXPECT_EQ(host.restarts, 1);
    EXPECT_STREQ(ui.GetBuildText(), "6123");
}

// Keeps every checksum the controller hands the strategy.
class SinkEcho : public EchoSynchronization
{
public:
    explicit SinkEcho(std::vector<uint32_t>& sink) : m_sink(sink) {}
    void PushChecksum(uint32_t checksum) override
    {
        m_sink.push_back(checksum);
        EchoSynchronization::PushChecksum(checksum);
    }

private:
    std::vector<uint32_t>& m_sink;
};

// The same match with and without the in-game UI, its steps on the main thread and on the
// worker: one checksum stream, while the UI was driven every frame and after every step.
TEST(GameUISimulationTest, TheUIChangesNothingTheSimulationChecksums)
{
    Tessar::Scheduler::Create(2);
    std::vector<std::vector<uint32_t>> streams;
    for (const bool worker : {false, true})
    {
        for (const bool withUI : {false, true})
        {
            SCOPED_TRACE(std::string(worker ? "worker" : "main") + (withUI ? ", UI" : ""));
            UIHost host;
            std::vector<uint32_t> checksums;
            GameObj session(&host);
            session.RequestStepMode(worker ? GameObj::kStepModeWorker : GameObj::kStepModeMain);
            ASSERT_TRUE(session.StartGameObj(std::make_unique<SinkEcho>(checksums), nullptr,
                                             nullptr, nullptr, nullptr));
            session.SetStatReaderState(2);
            for (int i = 0; i < 100000 && session.GetLoadState() != GameObj::LOAD_None; ++i)
            {
                session.Update(true, false, 0.0f);
            }
            ASSERT_EQ(session.GetLoadState(), GameObj::LOAD_None);
            if (withUI)
            {
                session.StartPresentation();
                ASSERT_TRUE(session.GetGameUI().IsUICreated());
            }
            std::vector<uint32_t> due{4, 9};
            for (int i = 0; i < 2000 && session.GetTick() < 20; ++i)
            {
                while (session.IsStepJobRunning())
                {
                    std::this_thread::yield();
                }
                const uint32_t tick = session.GetTick();
                if (!due.empty() && due.front() == tick)
                {
                    due.erase(due.begin());
                    session.GetController()->DoCommand(corvanetest::MakePlayerCommand(
                        corvanetest::kAddValue, Player::Base_PlayerID, static_cast<int32_t>(tick)));
                }
                session.Update(true, false, 0.1f);
            }
            session.FinishRunningStep();
            EXPECT_EQ(session.IsStepOnWorker(), worker);
            EXPECT_GE(session.GetTick(), 20u);
            if (withUI)
            {
                EXPECT_GT(host.calls.frames, 0);
                EXPECT_GT(host.calls.simulationFrames, 0);
            }
            session.ShutdownGameObj();
            checksums.resize(std::min<size_t>(checksums.size(), 20));
            streams.push_back(checksums);
        }
    }
    Tessar::Scheduler::Destroy();
    ASSERT_EQ(streams.size(), 4u);
    EXPECT_GE(streams[0].size(), 15u);
    for (size_t i = 1; i < streams.size(); ++i)
    {
        EXPECT_EQ(streams[i], streams[0]) << i;
    }
}
}  // namespace

// The kick-vote boxes see the match through the session's interface: its stations are the match
// session's members, their names the match description's slots, and without a lag arbitrator
// nothing is counted and ballots go nowhere.
TEST_F(GameUITest, TheKickVoteBoxesSeeTheMatchThroughTheSession)
{
    KickVoteSession* votes = KickVoteSession::Instance();
    ASSERT_NE(votes, nullptr);
    host.info.SetPlayerCount(2);
    host.info.GetPlayer(1).kind = GameInfo::RemoteHuman;
    host.info.GetPlayer(1).stationAddress = 2;
    host.info.GetPlayer(1).name = u"Slot two";
    KickVoteStationInfo info;
    {
        ProgramMatch::Scope none{ProgramMatch()};
        EXPECT_FALSE(votes->GetStationInfo(2, info));  // no network match
    }
    p2ptest::StationHub hub;
    ASSERT_TRUE(hub.Ensure({1, 2}));
    ProgramMatch::Scope own(hub.Program(1));
    EXPECT_TRUE(votes->GetStationInfo(2, info));
    EXPECT_EQ(info.name, u"player2");  // the name its join data gave
    EXPECT_FALSE(votes->GetStationInfo(8, info));
    EXPECT_EQ(votes->GetStationPlayerName(2), u"Slot two");  // no world player holds the slot
    EXPECT_EQ(votes->GetStationPlayerName(8), u"");
    EXPECT_EQ(votes->GetStationLagTime(2), 0);
    EXPECT_EQ(votes->GetStationComplaints(2), 0);
    votes->VoteToKickPlayer(2, true, true);
}
