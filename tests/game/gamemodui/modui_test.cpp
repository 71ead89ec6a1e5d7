// The in-game interface's root over the program's UI input road and a small world: its life
// (handlers, movies, settings callback), the world view's movie, the speech's player in a
// replay, input suspension and the blocker's keys, the settings, the cursor, the HUD's layers,
// the end of a match, its Lua function and the players' game events.

#include "game/gamemodui/modui.h"
#include "game/gamemodui/eventcues/playerpingreceiver.h"
#include "game/gamemodui/eventcues/uiblipmanager.h"
#include "game/gamemodui/luauihud.h"
#include "game/gamemodui/modghostmanager.h"
#include "game/gamemodui/modinputbinder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/player.h"
#include "engine/corvane/worldcommand.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/controlsource.h"
#include "engine/murmel/murmel.h"
#include "engine/platform/options.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"
#include "game/gamemodui/bindings/bindingingameplayerlistpanel.h"
#include "game/gamemodui/bindings/bindingmpgameover.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/bindings/menusessionservices.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandrequests.h"
#include "game/gamemodui/gamescreen.h"
#include "game/gamemodui/infopointregistry.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/luauispeech.h"
#include "game/gamemodui/movecoverpreview.h"
#include "game/gamemodui/musicintensity.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/ingameplayerlistpanel.h"
#include "game/gamemodui/panels/kickvotebox.h"
#include "game/gamemodui/panels/menubuttonpanel.h"
#include "game/gamemodui/panels/menupanel.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/gamemodui/panels/mpgameoverpanel.h"
#include "game/gamemodui/panels/objectivearrowpanel.h"
#include "game/gamemodui/panels/objectivedialogpanel.h"
#include "game/gamemodui/panels/objectivepanel.h"
#include "game/gamemodui/panels/optionspanel.h"
#include "game/gamemodui/panels/uifaderpanel.h"
#include "game/gamemodui/simvispanel.h"
#include "game/gamemodui/speechmanager.h"
#include "game/gamemodui/subtitlewaitobj.h"
#include "game/gamemodui/talkingheadplayer.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiinterface.h"
#include "game/gamemodui/uiscriptstate.h"
#include "game/gamemodui/uiworld.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/panelmovieids.h"
#include "selectiontestmirror.h"
#include "support/queuedtasks.h"
#include "support/quietgameui.h"
#include "support/uiinputroad.h"

namespace
{
constexpr const char* kSource = "modui_test";
// ID of the first player in the small world; the second is kBase + 1.
constexpr uint32_t kBase = Player::Base_PlayerID;

void SetOptions(std::initializer_list<const char*> options)
{
    // The first argument takes the place of the program's name, so an empty list gives a command
    // line without options. That is how the tests drop options set by an earlier case.
    std::vector<const char*> argv = {"afl2"};
    argv.insert(argv.end(), options.begin(), options.end());
    Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The session as the interface sees it: a match context and the calls that end a match.
class TestGameUI : public testsupport::QuietGameUI
{
public:
    void GetMatchContext(MatchContext& context) override { context = match; }
    void LeaveMatch(bool confirm) override { leaves.push_back(confirm); }
    void RequestPause(bool flag, int32_t mode) override
    {
        // Records the call as text, flag first, then mode: RequestPause(false, 0) becomes "pause 0
        // 0". Pauses and resumes share one list so that a test can compare their order as well.
        pauses.push_back("pause " + std::to_string(flag ? 1 : 0) + " " + std::to_string(mode));
    }
    void RequestUnpause(bool) override { pauses.push_back("unpause"); }
    bool IsPaused() const override { return paused; }
    bool IsLoading() const override { return loading; }

    MatchContext match;
    std::vector<bool> leaves;
    std::vector<std::string> pauses;
    bool paused = false;
    bool loading = false;
};

// Stands in for the way to the simulation: it takes ownership of the submitted commands and keeps
// them, so a test can count what the interface sent without anything being carried out.
class Submitted final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        commands.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> commands;
};

class EventLog : public GameEventSys::Listener
{
public:
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        // The two lists run in parallel: entry i of both comes from the same event. A test that
        // compares players has to clear both lists first.
        codes.push_back(event.code);
        players.push_back(event.player);
    }
    std::vector<int32_t> codes;
    std::vector<const Player*> players;
};

// A HUD movie over the whole window that the pointer always hits.
class CoverMovie : public SFMovie
{
public:
    CoverMovie() : SFMovie(SimVisPanel::kMoviePath) {}
    bool HitTest(float, float) override { return true; }
};

// Builds an input event at one fixed point. It overloads the dictionary helper of the same name
// above: Key("crsr") is a name's key, Key(device, type, number) an event. The key is a plain
// number here so that case tables can list values without a cast.
Plat::InputEvent Key(Plat::InputDevice device, Plat::InputEventType type, int32_t key)
{
    Plat::InputEvent event;
    event.device = device;
    event.type = type;
    event.key = static_cast<Plat::InputKey>(key);
    event.x = 0.5f;
    event.y = 0.5f;
    return event;
}

// A letterbox that counts its openings (the campaign's closing scene may leave it open).
class CountingLetterbox : public SFMovie, public ScriptLetterbox
{
public:
    CountingLetterbox() : SFMovie(nullptr, "letterbox")
    {
        // Enters the movie in the panel slot, which is where code that looks for the letterbox
        // finds it. The destructor clears the slot again, so no later test meets the ID of a
        // deleted movie.
        SetPanelMovieID(ScriptLetterbox::kPanelSlot, GetMovieId());
    }
    ~CountingLetterbox() override { ClearPanelMovieID(ScriptLetterbox::kPanelSlot); }
    // Counts rather than switches: after two openings one closing still leaves it open, and the
    // second brings the count to 0.
    void PlayLetterbox(bool open) override { open ? ++opened : --opened; }
    bool IsLetterboxOpen() const override { return opened > 0; }

    int opened = 0;
};

// Gives each test an input road with a movie manager and handler stack, a settings store, a match
// setup and a recording session, but no world and no interface yet. A test first sets what
// creation should find, such as options, settings and the game type, then calls MakeWorld if it
// needs players, and creates the interface last.
class ModUITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper function returns from that helper alone. The wrapper
        // makes it end SetUp too, so the rest doesn't run on a half-opened road.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad(kSource));
        SystemConfig::Initialize();
        SetOptions({});
        m_setup.Reset();
        m_setup.SetGameType(4);
        ModSetup::SetInstance(&m_setup);
        // The context keeps a plain pointer to the fixture's session, which lives as long as the
        // test.
        m_context.gameUI = &m_gameUI;
    }
    void TearDown() override
    {
        // The interface goes first, while the world, the setup and the movie manager it works with
        // still exist; the world follows, and the input road closes last. Tests that destroyed the
        // interface themselves are fine, as a second Destroy does nothing.
        ModUI::Destroy();
        m_world.reset();
        GameEventSys::SetInstance(nullptr);
        ModSetup::SetInstance(nullptr);
        SetOptions({});
        SystemConfig::Shutdown();
        testsupport::CloseUIInputRoad(kSource);
    }

    // Two players; `teams` gives each its game team.
    void MakeWorld(int32_t team0, int32_t team1)
    {
        m_setup.SetSlotCount(2);
        // The map and the world must name the same player IDs, because the teams given here reach
        // the world's players through them.
        m_setup.SetPlayerMap({{0, kBase, team0}, {1, kBase + 1, team1}});
        m_world = std::make_unique<ModWorld>();
        for (uint32_t i = 0; i < 2; ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
        }
        // Comes after both players have been added, so that each is there to receive its team from
        // the setup. MakeWorld(1, 0) thus puts the second player in team 0.
        m_world->GetAlliance().UpdateGameTeams(m_setup, false);
    }

    // Creates the interface without a mirror of the world. Tests of the world side call
    // ModUI::Create themselves and pass one. The reference is good until ModUI::Destroy.
    ModUI& Create(Player* player = nullptr) { return *ModUI::Create(player, nullptr, m_context); }

    static SFMovieManager& Manager() { return *SFMovieManager::Instance(); }
    static InputHandlerStack& Stack() { return *InputHandlerStack::Instance(); }

    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    TestGameUI m_gameUI;
    UICreationContext m_context;
};

TEST_F(ModUITest, LifeInstallsTheHandlersAndMoviesAndDestroyLeavesNothingBehind)
{
    ModUI& ui = Create();
    EXPECT_EQ(ModUI::Instance(), &ui);
    // Below the HUD's movies: Scaleform first, then the blocker, then the world.
    EXPECT_EQ(Stack().GetHandlerNames(),
              (std::vector<std::string>{"SimVisInput", "ModInputBlocker", "Scaleform"}));
    ASSERT_NE(ui.GetSimVisPanel(), nullptr);
    EXPECT_EQ(Manager().GetTopMovie(), ui.GetSimVisPanel());
    EXPECT_TRUE(ui.GetSimVisPanel()->HasMovieView());
    ASSERT_NE(ui.GetBindingHost(), nullptr);
    // The number of bindings is taken from the host itself, so adding a HUD binding doesn't break
    // this test; the list of layers is what it pins down.
    EXPECT_EQ(ui.Describe(), "layers 1 2 4 5 6 7 and simvis, " +
                                 std::to_string(ui.GetBindingHost()->GetBindings().size()) +
                                 " HUD bindings");
    for (const int32_t layer : {1, 6, 7})
    {
        EXPECT_FALSE(Manager().IsLayerVisible(layer)) << layer;
    }
    EXPECT_NE(Manager().GetTooltipPanel(), nullptr);
    // Kept so that, after Destroy, the store can be asked to unregister it again: the refusal
    // further down proves that the interface gave its callback back.
    const int handle = ui.GetSettingsHandle();
    EXPECT_GT(handle, 0);
    // An entry made from outside the interface. The count of 0 after Destroy shows that the whole
    // registry is emptied with the interface.
    InfoPointRegistry::Instance().Add(nullptr, 7, InfoPointRecord::Kind_Marker, 5.0f, {}, true);

    ModUI::Destroy();
    EXPECT_EQ(ModUI::Instance(), nullptr);
    EXPECT_EQ(Stack().GetHandlerNames(), (std::vector<std::string>{"Scaleform"}));
    EXPECT_EQ(Manager().GetTopMovie(), nullptr);
    EXPECT_EQ(Manager().GetTooltipPanel(), nullptr);
    EXPECT_FALSE(SystemConfig::Instance().UnregisterCallback(handle));
    EXPECT_EQ(InfoPointRegistry::Instance().GetCount(), 0u);
    // A change after the interface went reaches nothing.
    SystemConfig::Instance().SetSetting(Key("GridKeys"), 1);
    ModUI::Destroy();  // twice is harmless
}

TEST_F(ModUITest, TheTalkingHeadSpeaksForTheScriptsAndTheFaderWaitsHidden)
{
    ModUI& ui = Create();
    TalkingHeadPlayer* talkingHead = TalkingHeadPlayer::GetInGame();
    ASSERT_NE(talkingHead, nullptr);
    EXPECT_EQ(ui.DescribeTalkingHead(), "") << "nothing shown yet";
    UIFaderPanel* fader = UIFaderPanel::Find();
    ASSERT_NE(fader, nullptr);
    EXPECT_FALSE(fader->IsVisible());

    // The script's wait object sees the line while the talking head has it queued.
    SubtitleWaitObj wait(7410001, false, TaskInterface::TC_Presentation, 1);
    // Nothing is queued yet, so a wait for this line counts as done. A script therefore has to
    // queue the line before it waits, or it won't wait at all.
    EXPECT_TRUE(wait.IsDone());
    TalkingHeadPlayer::Line line = TalkingHeadPlayer::MakeLine(7410001);
    line.duration = 1.0f;
    talkingHead->PlaySpeech(line, false);
    EXPECT_FALSE(wait.IsDone());
    // A frame of no length moves the queued line into play without using up any of its time.
    ui.Update(0.0f, false);
    EXPECT_TRUE(talkingHead->IsPlaying());
    EXPECT_EQ(talkingHead->GetStats().linesShown, 1u) << "in the intel-events panel";
    // rfind with position 0 can match at the very start only, so this tests for a prefix; the rest
    // of the summary is left open.
    EXPECT_EQ(ui.DescribeTalkingHead().rfind("1 line with talking head and subtitle, ", 0), 0u)
        << ui.DescribeTalkingHead();
    // The line lasts 1.0 second: after the first 0.6 there are 0.4 left, after the second it is
    // over and the wait is done.
    ui.Update(0.6f, false);
    ui.Update(0.6f, false);
    EXPECT_FALSE(talkingHead->HasQueuedSpeech());
    EXPECT_TRUE(wait.IsDone());

    // Queued once more so that Destroy meets a line that hasn't finished. The wait must then end
    // by itself, or a script would hang on a talking head that no longer exists.
    talkingHead->PlaySpeech(line, false);
    ModUI::Destroy();
    EXPECT_EQ(TalkingHeadPlayer::GetInGame(), nullptr);
    EXPECT_EQ(UIFaderPanel::Find(), nullptr);
    EXPECT_TRUE(wait.IsDone()) << "no talking head, no queued line";
}

// The scripts' spoken lines and music settings reach the interface's talking head and music
// while the interface lives.
TEST_F(ModUITest, TheScriptsSpeechAndMusicReachTheInterface)
{
    ModUI& ui = Create();
    ScriptSpeechSink* speech = GetScriptSpeechSink();
    ScriptMusicSink* music = GetScriptMusicSink();
    ASSERT_NE(speech, nullptr);
    ASSERT_NE(music, nullptr);
    ScriptSpeechLine line = ScriptSpeechLine::Make();
    line.locID = 7410001;
    line.duration = 1.0f;
    line.sticky = true;
    speech->PlayLine(line);
    TalkingHeadPlayer* talkingHead = TalkingHeadPlayer::GetInGame();
    ASSERT_NE(talkingHead, nullptr);
    ASSERT_EQ(talkingHead->GetQueue().size(), 1u);
    EXPECT_EQ(talkingHead->GetQueue().front().locId, 7410001);
    EXPECT_TRUE(talkingHead->GetQueue().front().sticky);
    // Takes the sticky mark from the line but leaves the line in the queue; StopAll is what
    // empties it.
    speech->UnstickCurrent();
    EXPECT_FALSE(talkingHead->GetQueue().front().sticky);
    speech->StopAll();
    EXPECT_FALSE(talkingHead->HasQueuedSpeech());
    music->SetAndLock(0.75f);
    EXPECT_TRUE(ui.GetMusicIntensity().IsLocked());
    music->Unlock();
    EXPECT_FALSE(ui.GetMusicIntensity().IsLocked());
    // Both sinks are reached through global getters, which return null once the interface is gone.
    // Callers have to ask again each time and check, not keep the pointer.
    ModUI::Destroy();
    EXPECT_EQ(GetScriptSpeechSink(), nullptr);
    EXPECT_EQ(GetScriptMusicSink(), nullptr);
}

// The objective list, its prompts and the objective arrow come with the HUD and go with it.
TEST_F(ModUITest, TheObjectivePanelsComeWithTheHUD)
{
    Create();
    // Movies are added and removed through the manager's request queue, so their panel slots are
    // looked at after the queue has run, here and again after Destroy. A slot of -1 means that no
    // movie has it.
    Manager().ProcessRequestQueue();
    EXPECT_NE(GetPanelMovieID(ObjectivePanel::kPanelSlot), -1);
    EXPECT_NE(GetPanelMovieID(ObjectiveDialogPanel::kPanelSlot), -1);
    ASSERT_NE(ObjectiveArrowPanel::Find(), nullptr);
    ModUI::Destroy();
    Manager().ProcessRequestQueue();
    EXPECT_EQ(GetPanelMovieID(ObjectivePanel::kPanelSlot), -1);
    EXPECT_EQ(GetPanelMovieID(ObjectiveDialogPanel::kPanelSlot), -1);
    EXPECT_EQ(ObjectiveArrowPanel::GetLiveMovieId(), -1);
}

TEST_F(ModUITest, TheKickVoteBoxesWaitHiddenInTheirLayersWithTheirBindings)
{
    ModUI& ui = Create();
    Manager().ProcessRequestQueue();
    const struct
    {
        int32_t slot;
        int32_t layer;
        BindingHostField field;
    } boxes[] = {
        {InitiateKickVoteBox::kPanelSlot, 1, BindingHostField::InitiateKickVoteBox},
        {InitiateKickVoteConfirmBox::kPanelSlot, 6, BindingHostField::InitiateKickVoteConfirmBox},
        {KickVoteBox::kPanelSlot, 6, BindingHostField::KickVoteBox},
    };
    for (const auto& box : boxes)
    {
        SCOPED_TRACE(box.slot);
        // Goes from slot to movie ID to movie, and finds it just in the layer given. A box that
        // was put into a wrong layer would come back as null, even though its slot is filled.
        const SFMovie* movie = Manager().FindMovieInLayer(GetPanelMovieID(box.slot), box.layer);
        ASSERT_NE(movie, nullptr);
        EXPECT_FALSE(movie->IsVisible());
        EXPECT_NE(ui.GetBindingHost()->GetFieldBinding(box.field), nullptr);
    }
    ModUI::Destroy();
    Manager().ProcessRequestQueue();
    for (const auto& box : boxes)
    {
        EXPECT_EQ(GetPanelMovieID(box.slot), -1) << box.slot;
    }
}

TEST_F(ModUITest, ThePauseMenuWaitsHiddenAndTheMessageBoxesComeWithTheHost)
{
    ModUI& ui = Create();
    Manager().ProcessRequestQueue();
    MenuPanel* menu = MenuPanel::Find();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_NE(MenuButtonPanel::Find(), nullptr);
    MessageBoxManager* boxes = ui.GetMessageBoxManager();
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(MessageBoxManager::GetInGame(), boxes);
    boxes->CreateSimpleMessageBox(LocString(), LocString(), 3, 0);
    // While a message box is open the menu takes no pointer input, so a click can't reach the menu
    // behind the box.
    EXPECT_FALSE(menu->IsPointerInputEnabled());
    // The open box goes with the interface, and the menu with it.
    ModUI::Destroy();
    Manager().ProcessRequestQueue();
    EXPECT_EQ(MessageBoxManager::GetInGame(), nullptr);
    EXPECT_EQ(GetPanelMovieID(MenuPanel::kPanelSlot), -1);
    EXPECT_EQ(GetPanelMovieID(MenuButtonPanel::kPanelSlot), -1);
}

TEST_F(ModUITest, TheWorldViewsMovieCoversTheWindowAndIsHitEverywhere)
{
    // The panel is used alone, without an interface, so nobody has bound its events yet.
    SimVisPanel panel;
    ASSERT_TRUE(panel.HasMovieView());
    // The start values differ from the expected 0, 0, 1600, 900, so the check fails if
    // AdjustViewport leaves any of the four unset.
    int32_t left = 7, top = 7, width = 0, height = 0;
    panel.AdjustViewport(1600, 900, 1.5f, left, top, width, height);
    EXPECT_EQ((std::vector<int32_t>{left, top, width, height}),
              (std::vector<int32_t>{0, 0, 1600, 900}));
    panel.UpdateViewport();
    EXPECT_TRUE(panel.HitTest(1.0f, 1.0f));
    EXPECT_TRUE(panel.HitTest(1000.0f, 700.0f));
    EXPECT_FALSE(panel.HitTest(-10.0f, 5000.0f));
    // Unbound, nothing takes its events; bound, the world's answer is the panel's.
    const Plat::InputEvent press = Key(Plat::InputDevice_Mouse, Plat::InputEvent_KeyPress, 174);
    EXPECT_FALSE(panel.OnInputEvent(press, true, false));
    panel.Bind([](const Plat::InputEvent& event) { return event.key == Plat::Key_MouseLeft; });
    EXPECT_TRUE(panel.OnInputEvent(press, true, false));
    // Both presses count, the one nobody took as well. Other tests rely on this: they read the
    // counter to learn whether an event reached the world, whatever became of it there.
    EXPECT_EQ(panel.GetInputEventCount(), 2u);
}

TEST_F(ModUITest, WithoutAMovieManagerOrInputStackTheInterfaceStillLives)
{
    // Both singletons are taken away before creation, so each use of them in the interface has to
    // cope with null: creation, the frame, showing the HUD and Destroy.
    SFMovieManager::Destroy();
    InputHandlerStack::Destroy();
    ModUI& ui = Create();
    EXPECT_EQ(ui.GetSimVisPanel(), nullptr);
    EXPECT_EQ(ui.Describe(), "no movie manager");
    ui.Update(0.1f, false);
    EXPECT_EQ(ui.GetCursorName(), Key("crsr"));
    ui.ShowHUD(true);
    ModUI::Destroy();
    // Put back in the reverse order of their removal, since TearDown closes an input road that was
    // opened with both present.
    InputHandlerStack::Create();
    SFMovieManager::Create();
}

TEST_F(ModUITest, ResetForPlayerReplacesTheWorldViewsMovieWithOne)
{
    ModUI& ui = Create();
    // Two resets in a row would leave two extra movies on the layer if the old one weren't
    // removed. The top movie and the unchanged summary show that there is still one.
    ui.ResetForPlayer(nullptr);
    ui.ResetForPlayer(nullptr);
    SimVisPanel* panel = ui.GetSimVisPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Manager().GetTopMovie(), panel);
    ASSERT_NE(ui.GetBindingHost(), nullptr);
    EXPECT_EQ(ui.Describe(), "layers 1 2 4 5 6 7 and simvis, " +
                                 std::to_string(ui.GetBindingHost()->GetBindings().size()) +
                                 " HUD bindings");
    // The replacement gets the world's events.
    EXPECT_TRUE(Stack().HasHandler("SimVisInput"));
    Stack().DispatchEvent(Key(Plat::InputDevice_Keyboard, Plat::InputEvent_KeyPress, 'A'), false);
    EXPECT_EQ(panel->GetInputEventCount(), 1u);
}

TEST_F(ModUITest, InAReplayTheSpeechFollowsTheFirstPlayerOfTeamZero)
{
    // The first player is in team 1 and the second in team 0. Without a local player, as in a
    // replay, the speech therefore belongs to the player at index 1.
    MakeWorld(1, 0);
    ModUI& ui = Create(nullptr);
    ASSERT_NE(ui.GetSpeechManager(), nullptr);
    EXPECT_EQ(ui.GetSpeechManager()->GetLocalPlayer(), m_world->GetPlayerAt(1));

    ui.ResetForPlayer(m_world->GetPlayerAt(0));
    ASSERT_NE(ui.GetSpeechManager(), nullptr);
    // A given local player wins over the team rule: this one is in team 1 and the speech follows
    // him all the same.
    EXPECT_EQ(ui.GetSpeechManager()->GetLocalPlayer(), m_world->GetPlayerAt(0));
    EXPECT_EQ(ui.GetLocalPlayer(), m_world->GetPlayerAt(0));
}

TEST_F(ModUITest, TheLocalPlayersMirrorEntryFollowsTheLocalPlayer)
{
    MakeWorld(0, 1);
    UIWorld mirror;
    // The mirror is attached before the interface is created, because creation already looks up
    // the local player's entry in it. At the end the order is reversed: the interface goes first,
    // then the mirror lets go of the world.
    mirror.AttachToWorld(*m_world);
    ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
    ASSERT_NE(ui->GetLocalUIPlayer(), nullptr);
    EXPECT_EQ(ui->GetLocalUIPlayer(), mirror.FindUIPlayer(kBase));
    EXPECT_EQ(ui->GetUIWorld(), &mirror);
    ui->ResetForPlayer(m_world->GetPlayerAt(1));
    EXPECT_EQ(ui->GetLocalUIPlayer(), mirror.FindUIPlayer(kBase + 1));
    // Without a local player there is no entry to point at, but the mirror itself stays: a reset
    // changes the player, not the world.
    ui->ResetForPlayer(nullptr);
    EXPECT_EQ(ui->GetLocalUIPlayer(), nullptr);
    EXPECT_EQ(ui->GetUIWorld(), &mirror);
    ModUI::Destroy();
    mirror.DetachFromWorld();
}

// The selection's helpers: the entity filter over the mirror (only with a game world) and the key
// bindings, whose grid keys follow "GridKeys" also after a new local player.
TEST_F(ModUITest, TheEntityFilterAndTheKeyBindingsComeWithTheInterface)
{
    // Set before creation, so the interface has to read the stored value on its own; no change is
    // announced for it later. The switch to 0 further down takes the other way, through the
    // settings callback.
    SystemConfig::Instance().SetSetting(Key("GridKeys"), 1);
    MakeWorld(0, 1);
    UIWorld mirror;
    mirror.AttachToWorld(*m_world);
    ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
    EXPECT_NE(ui->GetEntityFilter(), nullptr);
    ASSERT_NE(ui->GetInputBinder(), nullptr);
    EXPECT_TRUE(ui->GetInputBinder()->GetGridKeys());
    ui->ResetForPlayer(m_world->GetPlayerAt(1));
    EXPECT_NE(ui->GetEntityFilter(), nullptr);
    // The reset must carry the setting over: with nothing stored anew in between, a binder left at
    // its default would lose the grid keys here.
    EXPECT_TRUE(ui->GetInputBinder()->GetGridKeys());
    SystemConfig::Instance().SetSetting(Key("GridKeys"), 0);
    EXPECT_FALSE(ui->GetInputBinder()->GetGridKeys());
    ModUI::Destroy();
    mirror.DetachFromWorld();
    SystemConfig::Instance().SetSetting(Key("GridKeys"), -1);
    // Without a mirror there is nothing to filter.
    EXPECT_EQ(Create().GetEntityFilter(), nullptr);
}

// The world side comes with the mirror: highlights, decorators, the ghosts of the local
// player (another after a reset), occlusion, the cover preview and the game-event handler;
// without a mirror, none.
TEST_F(ModUITest, TheWorldSideComesWithTheMirrorAndFollowsTheLocalPlayer)
{
    MakeWorld(0, 1);
    UIWorld mirror;
    mirror.AttachToWorld(*m_world);
    ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
    EXPECT_NE(ui->GetUISelection(), nullptr);
    EXPECT_NE(ui->GetDecoratorManager(), nullptr);
    EXPECT_NE(ui->GetUnitOcclusion(), nullptr);
    EXPECT_NE(ui->GetMoveCoverPreview(), nullptr);
    EXPECT_NE(ui->GetEventHandler(), nullptr);
    ASSERT_NE(ui->GetGhostManager(), nullptr);
    // The ghost manager knows its player by ID, while the speech manager hands out the player
    // itself, so the comparison goes through GetID.
    EXPECT_EQ(ui->GetGhostManager()->GetLocalPlayer(), m_world->GetPlayerAt(0)->GetID());
    ui->ResetForPlayer(m_world->GetPlayerAt(1));
    ASSERT_NE(ui->GetGhostManager(), nullptr);
    EXPECT_EQ(ui->GetGhostManager()->GetLocalPlayer(), m_world->GetPlayerAt(1)->GetID());
    // One frame, one refresh and one visual update with the whole world side present: they have no
    // expectations of their own and pass if they run through after a change of player.
    ui->Update(0.1f, false);
    ui->Refresh(true);
    ui->UpdateVisuals();
    ModUI::Destroy();
    mirror.DetachFromWorld();
    ModUI& bare = Create();
    EXPECT_EQ(bare.GetUISelection(), nullptr);
    EXPECT_EQ(bare.GetDecoratorManager(), nullptr);
    EXPECT_EQ(bare.GetGhostManager(), nullptr);
}

// The team pings of the other players come from the session's messages: a ping of the
// second player (an ally) is read in the next frame; a message for another player stays, one
// of another kind is read and passed by.
TEST_F(ModUITest, TeamPingsFromTheSessionsMessagesBecomeBlips)
{
    // Both players are in team 0, which makes the sender an ally.
    MakeWorld(0, 0);
    // The play area has to be set for the ping's place to count as valid; the ping at 10, 20 lies
    // within 200 by 200. The dropped count of 0 below depends on it.
    m_world->GetCollisionSystem().SetPlayArea(200.0f, 200.0f);
    struct Message
    {
        uint32_t to;
        uint32_t from;
        std::vector<uint8_t> bytes;
    };
    std::vector<Message> inbox = {
        {kBase, kBase + 1, PlayerPingReceiver::WritePingMessage(0, {10.0f, 0.0f, 20.0f})},
        {kBase + 1, kBase, PlayerPingReceiver::WritePingMessage(0, {5.0f, 0.0f, 5.0f})},
        {kBase, kBase + 1, {7, 1, 2, 3}},
    };
    // Hands out the oldest message for the given player and removes it, or returns false when
    // there is none. The receiver can thus read until false comes back. The return directly after
    // the erase matters, because erasing invalidates the loop's iterator.
    m_context.receiveMessage =
        [&inbox](uint32_t player, std::vector<uint8_t>& message, uint32_t& sender)
    {
        for (auto it = inbox.begin(); it != inbox.end(); ++it)
        {
            if (it->to == player)
            {
                message = it->bytes;
                sender = it->from;
                inbox.erase(it);
                return true;
            }
        }
        return false;
    };
    UIWorld mirror;
    mirror.AttachToWorld(*m_world);
    ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
    ASSERT_NE(ui->GetBlipManager(), nullptr);
    ASSERT_NE(ui->GetPingReceiver(), nullptr);
    ui->Update(0.1f, false);
    // The ping was read and placed (without tuning a blip lives no time at all).
    EXPECT_EQ(ui->GetPingReceiver()->GetPingCount(), 1u);
    EXPECT_EQ(ui->GetPingReceiver()->GetDroppedInvalidCount(), 0u);
    EXPECT_EQ(inbox.size(), 1u) << "the other player's message stays";
    ModUI::Destroy();
    mirror.DetachFromWorld();
    // The function refers to this test's local inbox, while the context belongs to the fixture and
    // lives on; it is cleared so that nothing can call it afterwards.
    m_context.receiveMessage = nullptr;
}

TEST_F(ModUITest, TheWorldViewComesWithItsScreenAndFollowsBlockingAndSettings)
{
    SystemConfig::Instance().SetSetting(Key("StickySelection"), 0);
    MakeWorld(0, 1);
    UIWorld mirror;
    mirror.AttachToWorld(*m_world);
    ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
    ASSERT_NE(ui->GetWorldView(), nullptr);
    ASSERT_NE(ui->GetGameScreen(), nullptr);
    ASSERT_NE(ui->GetSelection(), nullptr);
    ASSERT_NE(ui->GetCommandRequests(), nullptr);
    // Screen and interface must share the same movie; with two, the events of one would miss the
    // world view behind the other.
    EXPECT_EQ(ui->GetGameScreen()->GetPanel(), ui->GetSimVisPanel());
    EXPECT_TRUE(ui->GetWorldView()->IsAttached());
    EXPECT_FALSE(ui->GetWorldView()->GetBoxSelect().GetStickySelection());

    // Blocking the world's input turns every world tool off, and the cursor is the plain one.
    ui->SetWorldInputBlocked(true, false);
    // The flags are a bit mask with one bit per world tool: 0 turns all of them off, and -1
    // further down has all bits set and turns them all on.
    EXPECT_EQ(ui->GetWorldView()->GetInputFlags(), 0);
    ui->Update(0.0f, false);
    EXPECT_EQ(ui->GetCursorName(), Key("crsr"));
    ui->SetWorldInputBlocked(false, false);
    EXPECT_EQ(ui->GetWorldView()->GetInputFlags(), -1);

    // A new player gets a new world view over the same control groups; a blocked world stays
    // blocked.
    ui->SetWorldInputBlocked(true, false);
    // The new world view starts on its own, so the reset has to pass the standing block on to it.
    // If it didn't, changing the player would give the blocked world its input back.
    ui->ResetForPlayer(m_world->GetPlayerAt(1));
    ASSERT_NE(ui->GetWorldView(), nullptr);
    EXPECT_EQ(ui->GetWorldView()->GetInputFlags(), 0);
    EXPECT_EQ(Manager().GetTopMovie(), ui->GetSimVisPanel());
    ModUI::Destroy();
    mirror.DetachFromWorld();
    SystemConfig::Instance().SetSetting(Key("StickySelection"), -1);
}

// A binding that takes the key K and, once it targets, asks for the attack cursor.
class KeyAndCursorBinding final : public Binding
{
public:
    explicit KeyAndCursorBinding(BindingHost* host) : Binding(host)
    {
        SetCursorKey(Key("crsr_atk"));
    }
    bool OnInput(const Plat::InputEvent* event) override
    {
        // Counts all events shown to the binding, whether it takes them or not, so a test can tell
        // "not offered" from "offered and declined".
        ++offered;
        return event->key == Plat::Key_K;
    }
    int offered = 0;
};

TEST_F(ModUITest, TheHUDBindingsTakeTheLastInputAndGiveTheTargetingCursor)
{
    MakeWorld(0, 1);
    UIWorld mirror;
    mirror.AttachToWorld(*m_world);
    ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
    BindingHost* host = ui->GetBindingHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetWorldView(), ui->GetWorldView());
    auto* binding = new KeyAndCursorBinding(host);
    host->AddBinding(binding);
    ui->Update(0.0f, false);  // the frame binds it

    Plat::InputEvent key;
    key.device = Plat::InputDevice_Keyboard;
    key.type = Plat::InputEvent_KeyPress;
    key.key = Plat::Key_K;
    // A true result means that the key was used. The same key with the second argument set is for
    // the auxiliary list and isn't offered to the bindings.
    EXPECT_TRUE(ui->HandleBlockerInput(key, false));
    EXPECT_FALSE(ui->HandleBlockerInput(key, true)) << "the auxiliary list has the input";
    key.key = Plat::Key_J;
    EXPECT_FALSE(ui->HandleBlockerInput(key, false));
    // Two of the three calls reached the binding: K, which it took, and J, which it declined. The
    // auxiliary one in between didn't.
    EXPECT_EQ(binding->offered, 2);

    // While the binding targets, its cursor is the interface's and the world view picks for it.
    host->SetTargetingBinding(binding);
    EXPECT_EQ(ui->GetWorldView()->GetMode(), WorldViewSM::kModeTargeting);
    // The cursor is chosen during the frame, so a frame has to pass before the binding's cursor
    // shows, and another one after Escape before it goes.
    ui->Update(0.0f, false);
    EXPECT_EQ(ui->GetCursorName(), Key("crsr_atk"));
    // Escape ends the pick.
    key.key = Plat::Key_Escape;
    EXPECT_TRUE(ui->HandleBlockerInput(key, false));
    EXPECT_EQ(host->GetTargetingBinding(), nullptr);
    EXPECT_EQ(ui->GetWorldView()->GetMode(), WorldViewSM::kModeIdle);
    ui->Update(0.0f, false);
    EXPECT_NE(ui->GetCursorName(), Key("crsr_atk"));
    ModUI::Destroy();
    mirror.DetachFromWorld();
}

TEST_F(ModUITest, WithoutAPlayerOfTeamZeroNobodySpeaks)
{
    MakeWorld(1, 1);
    // With both players in team 1 the search for a player of team 0 finds nobody and no speech
    // manager is made. Code that asks for it has to expect null.
    EXPECT_EQ(Create(nullptr).GetSpeechManager(), nullptr);
}

TEST_F(ModUITest, EachFrameTheSpeechsCombatZonesDriveTheCombatMusic)
{
    murmel::AudioDriver* driver = murmel::AudioDriver::Create();
    // The driver may already run from an earlier test in the same program; it is initialised just
    // once.
    if (!driver->isInitialized())
    {
        driver->init(false, 44100, 80, 16, 2, 0, 0);
    }
    murmel::Setup setup;
    setup.globalControls = {"Combat"};
    ASSERT_TRUE(murmel::startup(setup));
    MakeWorld(0, 1);
    ModUI& ui = Create(m_world->GetPlayerAt(0));
    ASSERT_NE(ui.GetSpeechManager(), nullptr);
    // Creation sets the control once by itself, so the checks below count from here instead of
    // from 0.
    const uint32_t before = ui.GetMusicIntensity().GetControlSetCount();  // the set-up's frame
    // Fighting where the camera is (no camera: the origin) weighs 1.
    ui.GetSpeechManager()->GetCombatZones().AddAttack(Math::Vector3f{10.0f, 0.0f, 0.0f});
    ui.Update(1.0f, false);
    float combat = -1.0f;
    EXPECT_TRUE(murmel::ControlSource::getGlobal("Combat", combat));
    // The target jumps to 1.0 at once, but the control itself has moved a tenth of the way after
    // this one-second frame. The two values are therefore checked apart.
    EXPECT_FLOAT_EQ(ui.GetMusicIntensity().GetImmediate(), 1.0f);
    EXPECT_FLOAT_EQ(combat, 0.1f);
    ui.Update(0.5f, true);  // a frame while a step runs still sets the music
    // Two frames, two settings, though the second one came while a step was running.
    EXPECT_EQ(ui.GetMusicIntensity().GetControlSetCount(), before + 2);
    EXPECT_EQ(ui.DescribeMusic(), "\"Combat\" set " + std::to_string(before + 2) + " times");
    ui.SetMusicGraphs(true);
    EXPECT_TRUE(ui.GetMusicIntensity().IsDebug());
    ui.SetMusicGraphs(false);
    EXPECT_FALSE(ui.GetMusicIntensity().IsDebug());
    // The interface sets a control each frame, so it goes before the audio system is shut down.
    ModUI::Destroy();
    murmel::shutdown();
}

TEST_F(ModUITest, SuspendedInputLetsOnlyTheListedEventsReachTheWorld)
{
    ModUI& ui = Create();
    // Suspension is counted: on, on, off leaves 1, and the input is still suspended. Two callers
    // can thus suspend it independently, and each has to release its own.
    ui.SetInputSuspended(true);
    ui.SetInputSuspended(true);
    ui.SetInputSuspended(false);
    ASSERT_TRUE(ui.IsInputSuspended());
    ui.Update(0.0f, false);
    EXPECT_EQ(ui.GetCursorName(), Key("crsr"));

    using Plat::InputDevice_Keyboard;
    using Plat::InputDevice_Mouse;
    struct Case
    {
        Plat::InputDevice device;
        Plat::InputEventType type;
        int32_t key;
        bool reachesWorld;
    };
    // The rows mark the edges of the list that may pass: keyboard key 131 does and 132 doesn't,
    // while 134 does again. Key 153 shows that press and release are judged apart: the press is
    // kept, the release goes through. With the mouse, a press or double click of 174 passes and
    // one of 175 is held back, as is the start of a drag.
    const Case cases[] = {
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 'A', false},
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 13, false},
        {InputDevice_Keyboard, Plat::InputEvent_KeyRelease, 'A', false},
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 8, true},
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 27, false},  // the menu key then
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 96, true},
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 128, true},
        {InputDevice_Keyboard, Plat::InputEvent_KeyRelease, 131, true},
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 132, false},
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 134, true},
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 153, false},  // the menu key, kept
        {InputDevice_Keyboard, Plat::InputEvent_KeyRelease, 153, true},
        {InputDevice_Keyboard, Plat::InputEvent_KeyPress, 157, true},
        {InputDevice_Mouse, Plat::InputEvent_MouseMove, 184, true},
        {InputDevice_Mouse, Plat::InputEvent_Wheel, 184, true},
        {InputDevice_Mouse, Plat::InputEvent_DragBegin, 174, false},
        {InputDevice_Mouse, Plat::InputEvent_KeyPress, 174, true},
        {InputDevice_Mouse, Plat::InputEvent_KeyRelease, 176, true},
        {InputDevice_Mouse, Plat::InputEvent_KeyPress, 175, false},
        {InputDevice_Mouse, Plat::InputEvent_DoubleClick, 174, true},
        {InputDevice_Mouse, Plat::InputEvent_DoubleClick, 175, false},
    };
    SimVisPanel& panel = *ui.GetSimVisPanel();
    for (const Case& c : cases)
    {
        // The panel's counter keeps running through all rows, so each row compares the difference
        // it made, 1 or 0.
        const uint32_t before = panel.GetInputEventCount();
        Stack().DispatchEvent(Key(c.device, c.type, c.key), false);
        EXPECT_EQ(panel.GetInputEventCount() - before, c.reachesWorld ? 1u : 0u)
            << c.device << " " << c.type << " " << c.key;
    }

    ui.SetInputSuspended(false);
    // One suspension is left from above; the first release ends it and the second is surplus. If
    // the count went to -1, the single suspension at the end of this test would reach just 0 and
    // have no effect.
    ui.SetInputSuspended(false);  // not below zero
    EXPECT_FALSE(ui.IsInputSuspended());
    const uint32_t before = panel.GetInputEventCount();
    Stack().DispatchEvent(Key(InputDevice_Keyboard, Plat::InputEvent_KeyPress, 'A'), false);
    Stack().DispatchEvent(Key(InputDevice_Mouse, Plat::InputEvent_KeyPress, 175), false);
    // Both events were held back in the table above and now get through, so the count rises by 2.
    EXPECT_EQ(panel.GetInputEventCount() - before, 2u);
    ui.SetInputSuspended(true);
    EXPECT_TRUE(ui.IsInputSuspended());
}

// What Escape asks of the session: its peers, its own use of the key and a scripted event.
class EscapeSession final : public MenuSessionServices
{
public:
    int32_t GetPeerCount() const override { return peers; }
    bool HandleSessionEscape() override
    {
        // Counted before the answer is given, so a test sees that the session was asked even when
        // it declines the key.
        ++sessionEscapes;
        return sessionTakes;
    }
    bool SkipScriptedEvent() override
    {
        const bool skipped = eventRunning;
        // An event can be skipped once: the first call returns true and ends it, later ones return
        // false. The test reads the flag afterwards to see whether the skip was asked for.
        eventRunning = false;
        return skipped;
    }
    bool IsPauseBlocked() const override { return pauseBlocked; }

    int32_t peers = 0;
    bool sessionTakes = false;
    bool eventRunning = false;
    bool pauseBlocked = false;
    int sessionEscapes = 0;
};

// Alone in the match Escape first skips what plays; then it closes the first thing open, a
// drag box leaves it to the world view, and with nothing open it is the menu key (as F10).
TEST_F(ModUITest, EscapeClosesTheFirstThingOpenElseItIsTheMenuKey)
{
    MakeWorld(0, 1);
    UIWorld mirror;
    mirror.AttachToWorld(*m_world);
    selectiontest::Mirror selectable;
    // The entity to select comes from a mirror of its own, apart from the one the interface is
    // created with. It lives through all cases while the interface is made anew for each.
    UIEntity* soldier = selectable.Entity(5, selectable.Blueprint(1), selectable.own);
    EscapeSession session;
    MenuSessionServices::SetInstance(&session);

    // One bit for each thing that can be open or in the way, so a case can combine them: kPick |
    // kSelected has a running pick and a selection at the same time.
    enum Open : unsigned
    {
        kSessionTakes = 1,
        kSpeaking = 2,
        kEvent = 4,
        kPick = 8,
        kDrag = 16,
        kSelected = 32,
        kPaused = 64,
        kLoading = 128,
        kPauseBlocked = 256,
    };
    struct Case
    {
        const char* name;
        int32_t key;
        int32_t peers;
        unsigned open;
        bool consumed;
        const char* outcome;  // what closed, then the session's pause requests
    };
    // The rows spell out the order. What plays is dealt with first, and one press can end all of
    // it: session, line and event together. Then comes one open thing per press: in "the pick
    // before the selection" the selection survives. One peer still counts as alone; with two, the
    // session isn't asked and the line goes on. With a drag box the key isn't consumed, so the
    // world view gets it.
    const Case cases[] = {
        {"the session takes it", Plat::Key_Escape, 1, kSessionTakes | kPick, true, "session"},
        {"the talking head stops", Plat::Key_Escape, 0, kSpeaking | kPick, true, "line stopped"},
        {"the scripted event is skipped", Plat::Key_Escape, 0, kEvent | kSelected, true,
         "event skipped"},
        {"all three at once", Plat::Key_Escape, 0, kSessionTakes | kSpeaking | kEvent, true,
         "session line stopped event skipped"},
        {"two peers: nothing is skipped", Plat::Key_Escape, 2, kSessionTakes | kSpeaking | kPick,
         true, "pick ended"},
        {"the pick before the selection", Plat::Key_Escape, 0, kPick | kSelected, true,
         "pick ended"},
        {"a drag box is the world's", Plat::Key_Escape, 0, kDrag | kSelected, false, ""},
        {"the selection is cleared", Plat::Key_Escape, 0, kSelected, true, "selection cleared"},
        {"nothing open: paused with the menu", Plat::Key_Escape, 0, 0, true, "pause 0 0"},
        {"nothing open while paused: resumed", Plat::Key_Escape, 0, kPaused, true, "unpause"},
        {"nothing open while loading", Plat::Key_Escape, 0, kLoading, true, ""},
        {"nothing open, the pause blocked", Plat::Key_Escape, 0, kPauseBlocked, true, ""},
        {"the menu key leaves the selection", Plat::Key_F10, 0, kSelected | kPick, true,
         "pause 0 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh interface, so a pick, a line or a menu left open by one can't
        // change the next. The first round destroys nothing.
        ModUI::Destroy();
        ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
        ASSERT_NE(ui, nullptr);
        Manager().ProcessRequestQueue();
        BindingHost* host = ui->GetBindingHost();
        auto* binding = new KeyAndCursorBinding(host);
        host->AddBinding(binding);
        TalkingHeadPlayer* talkingHead = TalkingHeadPlayer::GetInGame();
        ASSERT_NE(talkingHead, nullptr);
        if ((c.open & kSpeaking) != 0)
        {
            TalkingHeadPlayer::Line line = TalkingHeadPlayer::MakeLine(7410001);
            line.duration = 5.0f;
            talkingHead->PlaySpeech(line, false);
        }
        // The frame starts the queued line and binds the new binding. Both must have happened
        // before the key is pressed, and the binding before it is made the targeting one below.
        ui->Update(0.0f, false);
        ASSERT_EQ(talkingHead->IsPlaying(), (c.open & kSpeaking) != 0);
        if ((c.open & kPick) != 0)
        {
            host->SetTargetingBinding(binding);
        }
        BoxSelectSM& box = ui->GetWorldView()->GetBoxSelect();
        if ((c.open & kDrag) != 0)
        {
            // Begins the drag directly at the box, without mouse events, so the state is there
            // whatever the input handling does with the pointer.
            box.BeginDrag({0.2f, 0.2f});
        }
        NewSelectionCL& selection = *ui->GetSelection();
        if ((c.open & kSelected) != 0)
        {
            selection.AddEntity(soldier);
            ASSERT_FALSE(selection.GetSelectedUIEntities().empty());
        }
        // The session is set up last and its records are cleared after the frame, so that what is
        // compared below comes from the one key press alone.
        session.peers = c.peers;
        session.sessionTakes = (c.open & kSessionTakes) != 0;
        session.eventRunning = (c.open & kEvent) != 0;
        session.pauseBlocked = (c.open & kPauseBlocked) != 0;
        session.sessionEscapes = 0;
        m_gameUI.paused = (c.open & kPaused) != 0;
        m_gameUI.loading = (c.open & kLoading) != 0;
        m_gameUI.pauses.clear();

        EXPECT_EQ(ui->HandleBlockerInput(
                      Key(Plat::InputDevice_Keyboard, Plat::InputEvent_KeyPress, c.key), false),
                  c.consumed);
        // Lists just the things that were open and now aren't, in a fixed order of its own. The
        // text tells what was closed by the press, not in which order that happened.
        std::vector<std::string> outcome;
        if (session.sessionEscapes > 0 && session.sessionTakes)
        {
            outcome.emplace_back("session");
        }
        if ((c.open & kSpeaking) != 0 && !talkingHead->IsPlaying())
        {
            outcome.emplace_back("line stopped");
        }
        if ((c.open & kEvent) != 0 && !session.eventRunning)
        {
            outcome.emplace_back("event skipped");
        }
        if ((c.open & kPick) != 0 && host->GetTargetingBinding() == nullptr)
        {
            outcome.emplace_back("pick ended");
        }
        if ((c.open & kSelected) != 0 && selection.GetSelectedUIEntities().empty())
        {
            outcome.emplace_back("selection cleared");
        }
        outcome.insert(outcome.end(), m_gameUI.pauses.begin(), m_gameUI.pauses.end());
        std::string joined;
        for (const std::string& part : outcome)
        {
            joined += (joined.empty() ? "" : " ") + part;
        }
        EXPECT_EQ(joined, c.outcome);
        // Escape asks the session once when there are fewer than two peers, even if nothing is
        // open. The menu key F10 goes past the session.
        EXPECT_EQ(session.sessionEscapes, c.key == Plat::Key_Escape && c.peers < 2 ? 1 : 0);
        // A drag or a selection that the key left alone is ended here, while the interface that
        // owns it still exists; the next round destroys it.
        if (box.GetState() == BoxSelectSM::kDragging)
        {
            box.EndDrag();
        }
        selection.ClearSelection();
    }
    ModUI::Destroy();
    // The session is a local object, so the shared pointer to it is cleared before the test ends.
    MenuSessionServices::SetInstance(nullptr);
    mirror.DetachFromWorld();
}

// A skirmish between machines whose local player has one ally.
class TwoAlliesChat final : public InGameChatSession
{
public:
    uint32_t GetGameType() const override { return 16; }
    bool IsNetworkCampaign() const override { return false; }
    std::vector<Member> GetMembers() const override
    {
        return {{0, false, false, true}, {0, false, false, false}};
    }
    bool IsPushToTalkHeld() const override { return false; }
    bool IsHiddenSender(uint32_t, bool) const override { return false; }
    void Send(bool, const std::u16string&) override {}
};

// While the chat's input is open and shown, it takes Backspace and the apostrophe, Enter sends
// and closes it, and Escape closes it before anything else may have the key.
TEST_F(ModUITest, AnOpenChatTakesItsKeysAndEscapeClosesItFirst)
{
    m_setup.SetGameType(16);
    ModUI& ui = Create();
    auto* chat = dynamic_cast<BindingInGameChatPanelMP*>(
        ui.GetBindingHost()->GetFieldBinding(BindingHostField::InGameChat));
    ASSERT_NE(chat, nullptr);
    // The chat gets a session with an ally, and the host's update lets the binding take notice of
    // it before the first key arrives. No world is needed for this, so the context holds null
    // throughout.
    chat->SetSession(std::make_unique<TwoAlliesChat>());
    ui.GetBindingHost()->Update(BindingUpdateContext(nullptr, nullptr, nullptr, nullptr));
    const auto press = [&](int32_t key)
    {
        return ui.HandleBlockerInput(
            Key(Plat::InputDevice_Keyboard, Plat::InputEvent_KeyPress, key), false);
    };
    for (const int32_t key : {Plat::Key_Backspace, Plat::Key_Apostrophe})
    {
        EXPECT_FALSE(press(key)) << key;  // no chat open: the keys go on
    }
    ASSERT_TRUE(press(Plat::Key_Enter));
    ASSERT_TRUE(chat->IsInputOpen());
    // With an ally in the session, Enter opens the input for the team and not for everybody.
    EXPECT_FALSE(chat->IsToAll());
    for (const int32_t key : {Plat::Key_Backspace, Plat::Key_Apostrophe})
    {
        EXPECT_TRUE(press(key)) << key;
    }
    EXPECT_TRUE(press(Plat::Key_Enter));  // sends (an empty input sends nothing) and closes
    EXPECT_FALSE(chat->IsInputOpen());
    ASSERT_TRUE(press(Plat::Key_Enter));
    // This Escape is used up by the chat. It takes a second press, below, to get as far as the
    // menu key's work and a pause request.
    EXPECT_TRUE(press(Plat::Key_Escape));
    EXPECT_FALSE(chat->IsInputOpen());
    // Nothing open any more: Escape is the menu key.
    m_gameUI.pauses.clear();
    EXPECT_TRUE(press(Plat::Key_Escape));
    EXPECT_EQ(m_gameUI.pauses, std::vector<std::string>{"pause 0 0"});
}

TEST_F(ModUITest, TheMenuKeyPausesWithTheMenuAndTheSessionShowsAndHidesIt)
{
    ModUI& ui = Create();
    Manager().ProcessRequestQueue();
    MenuPanel* menu = MenuPanel::Find();
    ASSERT_NE(menu, nullptr);
    const Plat::InputEvent f10 =
        Key(Plat::InputDevice_Keyboard, Plat::InputEvent_KeyPress, Plat::Key_F10);
    // While loading the key is only taken; then it pauses with the menu, or resumes a pause.
    m_gameUI.loading = true;
    EXPECT_TRUE(ui.HandleBlockerInput(f10, false));
    m_gameUI.loading = false;
    EXPECT_TRUE(ui.HandleBlockerInput(f10, false));
    m_gameUI.paused = true;
    EXPECT_TRUE(ui.HandleBlockerInput(f10, false));
    EXPECT_EQ(m_gameUI.pauses, (std::vector<std::string>{"pause 0 0", "unpause"}));

    // The session's pause shows the menu once, its resume button as the session says; the end
    // of the pause hides it and its options dialog.
    ui.SetPauseMenuVisible(true, false);
    ui.SetPauseMenuVisible(true, false);
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(ui.GetPauseMenuShows(), 1);
    m_gameUI.paused = false;
    m_gameUI.pauses.clear();
    // The session says it isn't paused, but the menu is visible, and that is enough for the key to
    // resume. So the key looks at both: a pause or a visible menu leads to "unpause".
    EXPECT_TRUE(ui.HandleBlockerInput(f10, false));  // the menu shows: the key resumes
    EXPECT_EQ(m_gameUI.pauses, std::vector<std::string>{"unpause"});
    OptionsPanel* options = OptionsPanel::Find();
    ASSERT_NE(options, nullptr);
    // Opened by hand on top of the menu, so that hiding the menu has a dialog to take along.
    options->SetVisible(true);
    ui.SetPauseMenuVisible(false, true);
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_FALSE(options->IsVisible());
}

TEST_F(ModUITest, SettingsApplyAtCreationAndOnChangeAndUnsetLeavesThemAlone)
{
    SystemConfig& config = SystemConfig::Instance();
    config.SetSetting(Key("StickySelection"), 1);
    config.SetSetting(Key("AdvancedSubSelection"), 0);
    ModUI& ui = Create();
    // The two values stored before creation are picked up by it. The two that were never stored
    // stay at -1, the mark for "nothing applied".
    EXPECT_EQ(ui.GetAppliedSettings().stickySelection, 1);
    EXPECT_EQ(ui.GetAppliedSettings().advancedSubSelection, 0);
    EXPECT_EQ(ui.GetAppliedSettings().squadEventCues, -1);
    EXPECT_EQ(ui.GetAppliedSettings().gridKeys, -1);

    config.SetSetting(Key("GridKeys"), 1);
    config.SetSetting(Key("SquadEventCues"), 0);
    EXPECT_EQ(ui.GetAppliedSettings().gridKeys, 1);
    EXPECT_EQ(ui.GetAppliedSettings().squadEventCues, 0);
    // Storing -1 means "unset", not a value to apply: the interface keeps the last real setting, 1
    // in both cases.
    config.SetSetting(Key("GridKeys"), -1);
    config.SetSetting(Key("StickySelection"), -1);
    EXPECT_EQ(ui.GetAppliedSettings().gridKeys, 1);
    EXPECT_EQ(ui.GetAppliedSettings().stickySelection, 1);
}

// "HideGhosts" hides the handed-over ghosts of placed structures: off while never set, then
// as set, and a value of -1 leaves it as it was.
TEST_F(ModUITest, TheHideGhostsSettingFollowsTheSettingsStore)
{
    SystemConfig& config = SystemConfig::Instance();
    ModUI& ui = Create();
    EXPECT_FALSE(ui.AreGhostsHidden());
    const struct
    {
        int32_t value;
        bool hidden;
    } steps[] = {{1, true}, {-1, true}, {0, false}, {-1, false}, {1, true}};
    for (const auto& step : steps)
    {
        config.SetSetting(Key("HideGhosts"), step.value);
        EXPECT_EQ(ui.AreGhostsHidden(), step.hidden) << step.value;
    }
    config.SetSetting(Key("HideGhosts"), -1);
}

TEST_F(ModUITest, TheCursorIsThePlainOneUnlessThePointerIsOverAMovie)
{
    ModUI& ui = Create();
    ui.Update(0.0f, false);
    EXPECT_EQ(ui.GetCursorName(), Key("crsr"));

    Manager().AddMovie(new CoverMovie(), 0);
    // The new movie sits in the request queue until this call. The mouse move after it makes the
    // manager look at what is under the pointer; without it IsPointerOverUI would have nothing new
    // to go by.
    Manager().ProcessRequestQueue();
    Stack().DispatchEvent(Key(Plat::InputDevice_Mouse, Plat::InputEvent_MouseMove, 184), false);
    ASSERT_TRUE(Manager().IsPointerOverUI());
    ui.Update(0.0f, false);
    EXPECT_EQ(ui.GetCursorName(), Key("ui-noninteractive"));

    // The pointer is still over the movie here and in the blocked case below: suspended or blocked
    // input wins over what the pointer is on.
    ui.SetInputSuspended(true);
    ui.Update(0.0f, false);
    EXPECT_EQ(ui.GetCursorName(), Key("crsr"));
    ui.SetInputSuspended(false);
    // The call returns the state that now holds, true after blocking and false after releasing.
    EXPECT_TRUE(ui.SetWorldInputBlocked(true, false));
    EXPECT_TRUE(ui.IsWorldInputBlocked());
    ui.Update(0.0f, false);
    EXPECT_EQ(ui.GetCursorName(), Key("crsr"));
    EXPECT_FALSE(ui.SetWorldInputBlocked(false, false));

    // Without the world view's movie on top.
    Manager().DeleteTopMovie();
    Manager().ProcessRequestQueue();
    ui.Update(0.0f, false);
    EXPECT_EQ(ui.GetCursorName(), Key("crsr"));
}

TEST_F(ModUITest, ShowHUDSetsTheHUDsLayers)
{
    ModUI& ui = Create();
    const int32_t layers[] = {0, 1, 3, 5, 6, 7};
    // Begins with true because some of these layers start hidden, so showing is a real change. The
    // second round hides them, and the third proves that hiding can be undone.
    for (const bool visible : {true, false, true})
    {
        ui.ShowHUD(visible);
        Manager().ProcessRequestQueue();
        for (const int32_t layer : layers)
        {
            EXPECT_EQ(Manager().IsLayerVisible(layer), visible) << layer;
        }
    }
}

TEST_F(ModUITest, TheLuaFunctionShowsTheHUDUntilUnregistered)
{
    ModUI& ui = Create();
    Velloc state{"modui test", false};
    ui.RegisterLua(state);
    ASSERT_TRUE(state.RunString("game_showui(true)"));
    Manager().ProcessRequestQueue();
    EXPECT_TRUE(Manager().IsLayerVisible(7));
    // A wrong argument type is an error in the script and not a request to hide the HUD.
    EXPECT_FALSE(state.RunString("game_showui('x')", false));
    ui.UnregisterLua(state);
    // The name no longer exists in this state, so the call fails, and the layer stays visible as
    // the last successful call left it.
    EXPECT_FALSE(state.RunString("game_showui(false)", false));
    Manager().ProcessRequestQueue();
    EXPECT_TRUE(Manager().IsLayerVisible(7));
}

TEST_F(ModUITest, TheCheatFunctionsSendThroughTheInterfacesCommandPath)
{
    MakeWorld(0, 1);
    Submitted submitted;
    // Set before creation: the command path is built from the context then, and without it there
    // is none, as the next test shows.
    m_context.commandInterface = &submitted;
    ModUI& ui = Create(m_world->GetPlayerAt(0));
    ASSERT_NE(ui.GetCommandProxy(), nullptr);
    Velloc state{"modui cheats", false};
    ui.RegisterLua(state);
    ASSERT_TRUE(state.RunString("cheat_killself()", false)) << state.GetLastError();
    EXPECT_EQ(submitted.commands.size(), 1u);

    // Another local player: a new path, the old functions gone with the old one.
    ui.ResetForPlayer(m_world->GetPlayerAt(1));
    EXPECT_FALSE(state.RunString("cheat_killself()", false));
    ui.RegisterLua(state);
    ASSERT_TRUE(state.RunString("cheat_killself()", false));
    EXPECT_EQ(submitted.commands.size(), 2u);
    ui.UnregisterLua(state);
    EXPECT_FALSE(state.RunString("cheat_killself()", false));
    EXPECT_FALSE(state.RunString("game_showui(true)", false));
    // Destroyed here and not left to TearDown, because the command interface and the Lua state are
    // locals of this test and end before TearDown runs.
    ModUI::Destroy();
}

TEST_F(ModUITest, WithoutACommandInterfaceThereIsNoCommandPath)
{
    ModUI& ui = Create();
    EXPECT_EQ(ui.GetCommandProxy(), nullptr);
    Velloc state{"modui no cheats", false};
    ui.RegisterLua(state);
    EXPECT_FALSE(state.RunString("cheat_killself()", false));
    EXPECT_TRUE(state.RunString("game_showui(true)", false));
}

TEST_F(ModUITest, TheEndOfAMatchByGameType)
{
    struct Case
    {
        int32_t gameType;
        bool campaignNetwork;
        bool noDebrief;
        bool boxShown;
        // How often the session is told to leave the match. Each call is expected with confirm =
        // false, hence the vector of that many false values below.
        size_t leaves;
        bool gameOverShown = false;
        bool withState = false;  // a campaign state exists: the debriefing shows
    };
    const Case cases[] = {
        {4, false, false, false, 0, true},   // a skirmish: the game-over window
        {16, false, false, false, 0, true},  // a multiplayer match: the same
        {0x20, false, false, false, 0},
        {2, false, false, false, 0},              // a campaign without its network
        {2, true, true, true, 0},                 // "nodebrief": only the one-button box
        {8, true, false, false, 1},               // no debrief to show: the match closes at once
        {2, true, false, false, 0, false, true},  // with the campaign's state: the debriefing
    };
    // Just its address is used: a non-null pointer in the match context says that the campaign's
    // network exists. The value 0 has no meaning.
    const int campaignNetwork = 0;
    for (const Case& c : cases)
    {
        // Game type, options and campaign state are all in place before the interface is created,
        // so both creation and the end of the match find the same situation.
        m_setup.SetGameType(c.gameType);
        m_gameUI.match.campaignNetwork = c.campaignNetwork ? &campaignNetwork : nullptr;
        m_gameUI.leaves.clear();
        if (c.noDebrief)
        {
            SetOptions({"-nodebrief"});
        }
        else
        {
            SetOptions({});
        }
        const bool withState = c.withState;
        if (withState)
        {
            CampaignManager::Create();
            CampaignManager::Instance()->SetCurrentState(std::make_unique<CampaignState>(
                nullptr, CampaignManager::Instance()->GetRandom(), true));
        }
        ModUI& ui = Create();
        const std::string layersBefore = ui.Describe();
        CountingLetterbox* letterbox = nullptr;
        if (withState)
        {
            letterbox = new CountingLetterbox();
            // Two openings need two closings. The 0 expected below shows that the interface closes
            // until the letterbox reports that it is shut, instead of closing once.
            letterbox->opened = 2;
            Manager().AddMovie(letterbox, ScriptLetterbox::kLayer);
            Manager().ProcessRequestQueue();
        }
        ui.OnGameFinished();
        Manager().ProcessRequestQueue();
        if (letterbox != nullptr)
        {
            EXPECT_EQ(letterbox->opened, 0);  // closed, one step at a time
            EXPECT_FALSE(Manager().IsLayerInputEnabled(5));
            EXPECT_FALSE(Manager().IsLayerInputEnabled(0));
            EXPECT_TRUE(Manager().IsLayerInputEnabled(6));  // the debriefing takes the input
        }
        // The three windows exist in each case from creation on, so each lookup must succeed; what
        // tells the cases apart is which of them is visible. In the case without a debriefing none
        // is, and the match is left at once.
        SFMovie* box =
            Manager().FindMovieByName("ui\\movies\\message_boxes\\message_box_small_1btn");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsVisible(), c.boxShown) << c.gameType;
        EXPECT_EQ(m_gameUI.leaves, std::vector<bool>(c.leaves, false)) << c.gameType;
        // The summary of the layers must not change, so the windows at the end use the ones that
        // are already there.
        EXPECT_EQ(ui.Describe(), layersBefore);
        SFMovie* debrief = Manager().FindMovieByName("UI\\movies\\debriefing");
        ASSERT_NE(debrief, nullptr);
        EXPECT_EQ(debrief->IsVisible(), withState) << c.gameType;
        SFMovie* gameOver = Manager().FindMovieByName(MPGameOverPanel::kMoviePath);
        ASSERT_NE(gameOver, nullptr);
        EXPECT_EQ(gameOver->IsVisible(), c.gameOverShown) << c.gameType;
        if (c.gameOverShown)
        {
            // The message boxes and tooltips give way to the window.
            EXPECT_FALSE(Manager().IsLayerVisible(BindingMPGameOver::kHiddenLayer));
        }
        // The interface goes before the campaign manager whose state its debriefing shows. Both
        // are gone before the next case starts.
        ModUI::Destroy();
        if (withState)
        {
            CampaignManager::Destroy();
        }
    }
}

TEST_F(ModUITest, PlayersOfTheSessionBecomeGameEvents)
{
    MakeWorld(0, 1);
    GameEventSys events;
    // The fixture's world exists already, but the event system must be set before the interface is
    // created and used, so that its events have a receiver.
    GameEventSys::SetInstance(&events);
    EventLog log;
    events.AddListener(&log);
    ModUI& ui = Create(m_world->GetPlayerAt(0));
    const Player* second = m_world->GetPlayerAt(1);

    struct Case
    {
        bool quiet;
        bool noTakeOver;
        std::vector<int32_t> codes;
    };
    // A dropped player gives two events, 101 and then 105. The second is left out if the drop is
    // quiet or if the setup's match flag is set; the first is sent in all three cases.
    const Case cases[] = {
        {false, false, {101, 105}},
        {true, false, {101}},
        {false, true, {101}},
    };
    for (const Case& c : cases)
    {
        log.codes.clear();
        m_setup.SetMatchFlag(c.noTakeOver);
        ui.OnPlayerDropped(kBase + 1, c.quiet, 3);
        EXPECT_EQ(log.codes, c.codes) << c.quiet << c.noTakeOver;
    }
    log.codes.clear();
    log.players.clear();
    ui.OnPlayerDropped(999, false, 0);  // nobody: nothing
    ui.OnPlayerSkipNIS(999, Key("x"));
    ui.OnPlayerSkipNIS(kBase + 1, Key("x"));
    // An unknown ID isn't treated alike everywhere: a drop or a skip by player 999 sends nothing,
    // but a host migration still sends its event, 102, with a null player. A listener therefore
    // has to check the player of that event. The connection calls give 100 for true and 99 for
    // false.
    ui.OnPlayerHostMigrated(999);
    ui.OnPlayerConnectionChanged(kBase + 1, true);
    ui.OnPlayerConnectionChanged(kBase + 1, false);
    EXPECT_EQ(log.codes, (std::vector<int32_t>{103, 102, 100, 99}));
    EXPECT_EQ(log.players, (std::vector<const Player*>{second, nullptr, second, second}));
    ModUI::Destroy();  // before the event system goes
    events.RemoveListener(&log);
    // The world outlives this event system: it must not find it when it shuts down.
    GameEventSys::SetInstance(nullptr);
}

// A library of the given name that sets a global when installed.
class MarkerLibrary : public LuaLibrary
{
public:
    explicit MarkerLibrary(const char* name) : m_name(name)
    {
        m_added = LuaLibMan::AddLibrary(name, this);
    }
    ~MarkerLibrary() override { LuaLibMan::RemLibrary(m_name, this); }
    bool Register(Velloc& state) override
    {
        // Leaves a global such as marker_simworld in the Lua state, a harmless trace of the
        // installation.
        state.SetNumber((std::string("marker_") + m_name).c_str(), 1);
        return true;
    }
    bool Added() const { return m_added; }

private:
    const char* m_name;
    bool m_added = false;
};

TEST(ModUIDebugLibraries, TheDeveloperLibraryNeedsTheDevOption)
{
    std::vector<std::unique_ptr<MarkerLibrary>> libraries;
    int expected = 0;
    for (const char* name : {"pathfindingdebug", "simterrain", "modblueprint", "simworld"})
    {
        // Libraries that the program has already added are used as they are, and a marker fills in
        // just for those that are absent. Either way the name can be found, so all four count as
        // expected.
        if (LuaLibMan::FindLibrary(name) == nullptr)
        {
            libraries.push_back(std::make_unique<MarkerLibrary>(name));
        }
        ++expected;
    }
    std::unique_ptr<MarkerLibrary> dev;
    if (LuaLibMan::FindLibrary("SimDebugLib") == nullptr)
    {
        dev = std::make_unique<MarkerLibrary>("SimDebugLib");
    }
    for (const bool devOption : {false, true})
    {
        SetOptions(devOption ? std::initializer_list<const char*>{"-dev"}
                             : std::initializer_list<const char*>{});
        Velloc state{"debug libraries", false};
        const int installed = ModUI::RegisterSimDebugLuaLibraries(state);
        // Four libraries without the option and five with "-dev".
        EXPECT_EQ(installed, expected + (devOption ? 1 : 0)) << devOption;
        EXPECT_EQ(state.IsLibraryRegistered("SimDebugLib"), devOption);
        EXPECT_TRUE(state.IsLibraryRegistered("simworld"));
        // The option is cleared before the libraries are removed. Removal must go by what the
        // state holds and not by the option, or the fifth library would be left behind in the
        // second round.
        SetOptions({});
        EXPECT_EQ(ModUI::UnregisterSimDebugLuaLibraries(state), installed);
        EXPECT_FALSE(state.IsLibraryRegistered("SimDebugLib"));
    }
}

TEST_F(ModUITest, ObjectiveTextIsKept)
{
    ModUI& ui = Create();
    EXPECT_TRUE(ui.GetObjectiveText().GetText().empty());
    ui.SetObjectiveText(LocString(1234567, u"Hold the bridge"));
    EXPECT_EQ(ui.GetObjectiveText().GetID(), 1234567u);
}

// The summary's line of the command card: no button while nothing is selected, and a host
// without the ability-button manager counts none.
TEST_F(ModUITest, TheCommandCardsSummaryCountsItsShownButtons)
{
    MakeWorld(0, 1);
    UIWorld mirror;
    mirror.AttachToWorld(*m_world);
    ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
    ASSERT_NE(ui->GetBindingHost(), nullptr);
    ui->Update(0.1f, false);
    ui->Update(0.1f, false);
    EXPECT_EQ(ModUI::CountCommandCardButtons(*ui->GetBindingHost()), 0u);
    EXPECT_EQ(ui->DescribeCommandCard(), "command card 0 buttons");
    ModUI::Destroy();
    mirror.DetachFromWorld();
    // A host made without a world or an interface, as the second way to arrive at 0: here the
    // manager itself is absent, and the count must not rely on it.
    BindingHost bare(nullptr, nullptr);
    EXPECT_EQ(ModUI::CountCommandCardButtons(bare), 0u);
}
TEST_F(ModUITest, ThePlayerListShowsInMultiplayerMatchesAndItsBindingFollows)
{
    const struct
    {
        const char* what;
        int32_t gameType;
        bool hudNoticeSwitch;
        bool shown;
    } cases[] = {
        {"a 1v1 multiplayer skirmish", 16, false, true},
        {"a multiplayer free-for-all", 1024, false, true},
        {"HUD notices off", 16, true, false},
        {"a single-player skirmish", 4, false, false},
        {"a campaign mission", 2, false, false},
        {"a survival game", 32, false, false},
    };
    MakeWorld(0, 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_setup.SetGameType(c.gameType);
        m_context.hudNoticeSwitch = c.hudNoticeSwitch;
        ModUI& ui = Create(m_world->GetPlayerAt(0));
        SFMovie* list = Manager().FindMovieByName(InGamePlayerListPanel::kMoviePath);
        ASSERT_NE(list, nullptr);
        // The list's movie is created and loaded in all cases; a match that doesn't want it just
        // keeps it hidden.
        EXPECT_TRUE(list->HasMovieView());
        EXPECT_EQ(list->IsVisible(), c.shown);
        ui.Update(0.0f, false);
        BindingInGamePlayerListPanel* binding = nullptr;
        // Goes through all of the host's bindings and picks the one of the right type. The frame
        // before it matters: bindings are bound during the update, and this one is bound just when
        // its movie is visible.
        for (Binding* candidate : ui.GetBindingHost()->GetBindings())
        {
            if (auto* found = dynamic_cast<BindingInGamePlayerListPanel*>(candidate))
            {
                binding = found;
            }
        }
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(binding->IsBound(), c.shown);
        ModUI::Destroy();
    }
}

}  // namespace

// A script's override stands in for the saved setting until it is cleared; the interface's
// record of the scripts comes and goes with the interface.
TEST_F(ModUITest, OptionOverridesReplaceTheSavedSettingUntilCleared)
{
    SystemConfig& config = SystemConfig::Instance();
    config.SetSetting(Key("StickySelection"), 1);
    ModUI& ui = Create();
    ASSERT_NE(ui.GetScriptState(), nullptr);
    // The shared state and the interface's own must be one and the same object, since scripts
    // write through the first and the settings are read through the second.
    EXPECT_EQ(UIScriptState::GetShared().get(), ui.GetScriptState());
    ui.GetScriptState()->SetOptionOverride(Key("StickySelection"), 0);
    ui.GetScriptState()->SetOptionOverride(Key("GridKeys"), 1);
    // Setting an override only records it; the options change when the settings are applied again.
    // The same goes for clearing one, further down.
    ui.ReapplySettings();
    EXPECT_EQ(ui.GetAppliedSettings().stickySelection, 0);
    EXPECT_EQ(ui.GetAppliedSettings().gridKeys, 1);
    // A saved setting changed meanwhile does not beat the override.
    config.SetSetting(Key("StickySelection"), 1);
    EXPECT_EQ(ui.GetAppliedSettings().stickySelection, 0);
    ASSERT_TRUE(ui.GetScriptState()->ClearOptionOverride(Key("StickySelection")));
    ui.ReapplySettings();
    EXPECT_EQ(ui.GetAppliedSettings().stickySelection, 1);
    // An override of -1 leaves the option as it was.
    ui.GetScriptState()->SetOptionOverride(Key("GridKeys"), -1);
    ui.ReapplySettings();
    EXPECT_EQ(ui.GetAppliedSettings().gridKeys, 1);
    ModUI::Destroy();
    EXPECT_EQ(UIScriptState::GetShared(), nullptr);
}

// The scripts' cover preview switches move the preview's counter in their tasks: after two
// hides it takes two shows before the preview runs again.
TEST_F(ModUITest, TheCoverPreviewHiddenTwiceNeedsTwoShows)
{
    MakeWorld(0, 1);
    UIWorld mirror;
    mirror.AttachToWorld(*m_world);
    testsupport::QueuedTasks tasks;
    // The scripts hand their switches to the game interface's task queue. This one holds the tasks
    // until RunAll, which makes the moment before and after them visible.
    CreateModGameInterface().SetTaskInterface(&tasks);
    ModUI* ui = ModUI::Create(m_world->GetPlayerAt(0), &mirror, m_context);
    MoveCoverPreview* preview = ui->GetMoveCoverPreview();
    ASSERT_NE(preview, nullptr);
    Velloc state("cover preview", true);
    ASSERT_TRUE(LuaUI::Instance().Register(state));
    const int32_t start = preview->GetEnableCount();
    ASSERT_TRUE(state.RunString("UI_CoverPreviewHide() UI_CoverPreviewHide()", false));
    // Running the script has queued two tasks but changed nothing yet; the counter moves when the
    // tasks run.
    EXPECT_EQ(preview->GetEnableCount(), start);
    tasks.RunAll();
    EXPECT_EQ(preview->GetEnableCount(), start - 2);
    ASSERT_TRUE(state.RunString("UI_CoverPreviewShow()", false));
    tasks.RunAll();
    // The preview runs while the counter is at least 1. After two hides and one show it is one
    // below the start and not enough, after the second show it is back and enough. Both can hold
    // for a start of 1 only: 1, -1, 0, 1.
    EXPECT_LT(preview->GetEnableCount(), 1);
    ASSERT_TRUE(state.RunString("UI_CoverPreviewShow()", false));
    tasks.RunAll();
    EXPECT_EQ(preview->GetEnableCount(), start);
    EXPECT_GE(preview->GetEnableCount(), 1);
    // The functions leave the Lua state first, then the interface, the mirror and at last the game
    // interface that holds the pointer to the local task queue.
    LuaUI::Instance().Unregister(state);
    ModUI::Destroy();
    mirror.DetachFromWorld();
    DestroyModGameInterface();
}
