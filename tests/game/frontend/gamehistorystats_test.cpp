// The statistics tab of the game history on its own description: the user it shows, the
// request and answer cycle (one request at a time, answers to other requests dropped, a
// change after the answer served from the record), the mode's drop-downs and true-skill
// column, and the failure message whose answer reaches the game history form.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/options.h"
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamehistoryform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorystatspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/playerstatsform.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "gamehistorytestsupport.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/listener.h"

namespace
{
using Panel = GameHistoryStatsPanel;
constexpr uint64_t kUser = 0x1100000000000042ull;

// Three races; the second is the Nethrax faction's, the third the never offered one.
class ThreeRaces final : public FrontEndRaceSource
{
public:
    std::vector<FrontEndRace> GetRaces() const override
    {
        std::vector<FrontEndRace> races;
        const std::pair<uint8_t, const char*> all[] = {{0, "qeshari"}, {4, "nethrax"}, {5, "iron"}};
        for (const auto& [id, key] : all)
        {
            FrontEndRace race;
            race.raceId = id;
            race.nameKey = key;
            races.push_back(race);
        }
        return races;
    }
};

class StatsPanelTest : public historytest::HistoryScreens
{
protected:
    void SetUp() override
    {
        HistoryScreens::SetUp();
        FrontEndRaceSource::SetInstance(&m_races);
        FactionRaceIds::Set("nethrax_ordovars", 4);
        FactionRaceIds::Set("ironmark", 5);
        leaderboard.names[kUser] = u"Rook";
    }
    void TearDown() override
    {
        FactionRaceIds::Reset();
        FrontEndRaceSource::SetInstance(nullptr);
        HistoryScreens::TearDown();
    }

    std::vector<bool> Flags(const char* function) const
    {
        std::vector<bool> flags;
        for (const GFxJournalEntry& call : Calls("gamehistory_stats", function))
        {
            flags.push_back(call.args.back().GetBool());
        }
        return flags;
    }
    static void Answer(Net::QueryId request, bool success, uint64_t user = kUser)
    {
        Net::ListenerRegistry::Dispatch(Net::ReceivedUserStatsExtEvent(success, request, user));
    }

    ThreeRaces m_races;
};

// Without a user the panel sends the (empty) name and asks for nothing.
TEST_F(StatsPanelTest, NoUserNoRequest)
{
    Panel panel(nullptr);
    panel.Initialize({});
    EXPECT_TRUE(leaderboard.statsRequests.empty());
    const auto names = Calls("gamehistory_stats", "Receive_SetPlayerName");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].args[0].GetStringW(), u"");
    panel.OnSelectDropDownItem("1;2");
    panel.OnSelectDropDownItem("0;0");
    EXPECT_TRUE(leaderboard.statsRequests.empty());
    EXPECT_EQ(CallCount("gamehistory_stats", "Receive_ToggleTrueSkillVisible"), 0u);
}

// The signed-in user is shown without init data; the init data's user wins over him.
TEST_F(StatsPanelTest, TheUserComesFromTheInitDataElseFromTheAccount)
{
    account.localUser = 77;
    {
        Panel panel(nullptr);
        panel.Initialize({});
        EXPECT_EQ(panel.GetUserId(), 77u);
    }
    BaseForm::ChildRequest request;
    request.initData = std::make_shared<Panel::InitData>(kUser, false);
    Panel panel(nullptr);
    panel.Initialize(request);
    EXPECT_EQ(panel.GetUserId(), kUser);
    EXPECT_EQ(panel.GetRaceFilter(), "nethrax");
    EXPECT_EQ(Calls("gamehistory_stats", "Receive_SetPlayerName").back().args[0].GetStringW(),
              u"Rook");
    // Game data without the Nethrax race starts on the first race offered.
    FactionRaceIds::Set("nethrax_ordovars", 9);
    EXPECT_EQ(Panel(nullptr).GetRaceFilter(), "qeshari");
}

// Modes 0-2 show the true-skill column, the survival mode and modes 4 and 5 hide it; the
// survival mode swaps the race drop-down and title for the hero's.
TEST_F(StatsPanelTest, ModesFourAndFiveHideTrueSkill)
{
    BaseForm::ChildRequest request;
    request.initData = std::make_shared<Panel::InitData>(kUser, false);
    Panel panel(nullptr);
    panel.Initialize(request);
    const struct
    {
        int mode;
        bool trueSkill;
        bool raceTitle;
    } cases[] = {{0, true, true},   {1, true, true},  {2, true, true},
                 {3, false, false}, {4, false, true}, {5, false, true}};
    for (const auto& c : cases)
    {
        ClearJournal("gamehistory_stats");
        panel.OnSelectDropDownItem(("1;" + std::to_string(c.mode)).c_str());
        EXPECT_EQ(panel.GetMode(), c.mode);
        EXPECT_EQ(Flags("Receive_ToggleTrueSkillVisible"), std::vector<bool>{c.trueSkill})
            << c.mode;
        EXPECT_EQ(Flags("Receive_SetRaceTitleVisible"), std::vector<bool>{c.raceTitle}) << c.mode;
        EXPECT_EQ(Flags("Receive_SetHeroTitleVisible"), std::vector<bool>{!c.raceTitle}) << c.mode;
    }
    panel.OnSelectDropDownItem("1;6");  // outside the list
    EXPECT_EQ(panel.GetMode(), 5);
}

// One request at a time: the first is forgotten at the show and its answer dropped; a race
// or mode change before the answer sends nothing and decides what the answer shows; after
// the answer a change is served from the record without asking again.
TEST_F(StatsPanelTest, ARaceChangeBeforeTheAnswerSendsNothing)
{
    BaseForm::ChildRequest request;
    request.initData = std::make_shared<Panel::InitData>(kUser, false);
    Panel panel(nullptr);
    panel.Initialize(request);
    ASSERT_EQ(leaderboard.statsRequests.size(), 2u);
    const Net::QueryId pending = panel.GetPendingRequest();
    ASSERT_NE(pending, Net::kNoQuery);

    panel.OnSelectDropDownItem("0;0");  // the first race
    panel.OnSelectDropDownItem("1;1");
    EXPECT_EQ(leaderboard.statsRequests.size(), 2u);
    EXPECT_EQ(panel.GetRaceFilter(), "qeshari");

    Answer(pending - 1, true);  // the forgotten request
    Answer(pending, true);
    EXPECT_EQ(CallCount("gamehistory_stats", "Receive_PopulateHeader"), 1u);
    EXPECT_EQ(panel.GetPendingRequest(), Net::kNoQuery);
    EXPECT_TRUE(panel.HasReceived());
    Answer(pending, true);  // once only
    EXPECT_EQ(CallCount("gamehistory_stats", "Receive_PopulateHeader"), 1u);

    panel.OnSelectDropDownItem("1;2");
    panel.OnSelectDropDownItem("0;1");  // the last race offered, beyond the excluded one
    EXPECT_EQ(leaderboard.statsRequests.size(), 2u);
    EXPECT_EQ(CallCount("gamehistory_stats", "Receive_PopulateHeader"), 3u);
    EXPECT_EQ(panel.GetRaceFilter(), "nethrax");

    // The survival statistics of the hero, from the record as well.
    panel.OnSelectDropDownItem("1;3");
    EXPECT_EQ(CallCount("gamehistory_stats", "Receive_PopulateBastionHeader"), 1u);
    EXPECT_EQ(leaderboard.statsRequests.size(), 2u);
    EXPECT_FALSE(boxes.HasMessageBoxes());
}

TEST_F(StatsPanelTest, TheSurvivalFlagOpensTheSurvivalStatistics)
{
    BaseForm::ChildRequest request;
    request.initData = std::make_shared<Panel::InitData>(kUser, true);
    Panel panel(nullptr);
    panel.Initialize(request);
    EXPECT_EQ(panel.GetMode(), Panel::kModeSurvival);
    ASSERT_EQ(leaderboard.statsRequests.size(), 2u);
    // Another user's answer to the survival request reads nothing: the failure message.
    Answer(panel.GetPendingRequest(), true, kUser + 1);
    EXPECT_EQ(CallCount("gamehistory_stats", "Receive_PopulateBastionHeader"), 0u);
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    boxes.DeleteAllMessageBoxes();
}

TEST(StatsPanelText, PairsGoThroughTheirPattern)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(loc::StringTableSource::Compile("9101143\t%1% of %2%\n", bytes, &error)) << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "pairtest", &error)) << error;
    EXPECT_EQ(Panel::FormatStatPair(3, 7), u"3 of 7");
    Localizer::ResUnload("pairtest");
}

// The game history screen: its tabs made at "<clip>.tab" one at a time, the statistics
// failure answered there returns to the main menu.
class HistoryFormTest : public StatsPanelTest
{
protected:
    void SetUp() override
    {
        StatsPanelTest::SetUp();
        m_forms = std::make_unique<FormManager>(m_formsView.Get());
    }
    void TearDown() override
    {
        m_forms.reset();
        StatsPanelTest::TearDown();
    }
    GameHistoryForm* Open()
    {
        auto* form = dynamic_cast<GameHistoryForm*>(
            m_forms->CreateClipForm("_root.history", "gamehistory_tabs.swf"));
        m_forms->OnUpdate(0.0f);  // the first update opens the first tab
        return form;
    }

    GFxPtr<RecordingMovieDef> m_formsDefinition{
        GFxNew<RecordingMovieDef>("formmanager.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_formsView{m_formsDefinition->CreateInstance(true)};
    std::unique_ptr<FormManager> m_forms;
};

TEST_F(HistoryFormTest, EachTabMakesItsPanelAndTheFailureAnswerMovesOn)
{
    account.localUser = kUser;
    GameHistoryForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetCurrentTab(), GameHistoryForm::kTabStats);
    ASSERT_NE(form->GetTabPanel(), nullptr);
    EXPECT_EQ(form->GetTabPanel()->GetFormId(), "gamehistory_stats");
    EXPECT_EQ(form->GetTabPanel()->GetClipPath(), "_root.history.tab");

    const std::pair<const char*, const char*> tabs[] = {
        {"4", "gamehistory_replays"}, {"1", "gamehistory_leaderboard"}, {"0", "gamehistory_stats"}};
    for (const auto& [tab, panel] : tabs)
    {
        form->OnSelectTab(tab);
        ASSERT_NE(form->GetTabPanel(), nullptr) << tab;
        EXPECT_EQ(form->GetTabPanel()->GetFormId(), panel);
        EXPECT_EQ(form->GetChildren().size(), 1u);
        EXPECT_EQ(Calls("gamehistory_tabs", "Receive_ShowTab").back().args[0].GetNumber(),
                  std::stod(tab));
    }
    form->OnSelectTab("3");
    EXPECT_EQ(form->GetCurrentTab(), GameHistoryForm::kTabStats);

    auto* stats = dynamic_cast<Panel*>(form->GetTabPanel());
    ASSERT_NE(stats, nullptr);
    Answer(stats->GetPendingRequest(), false);
    ASSERT_EQ(boxes.GetBoxCount(), 1u);
    services.sounds.clear();
    boxes.Answer(1);
    EXPECT_EQ(services.sounds, std::vector<int32_t>{2});
    EXPECT_EQ(services.screens, std::vector<std::string>{"main_menu"});
}

// A hidden game history form is not handed the answer.
TEST_F(HistoryFormTest, AHiddenFormHearsNoAnswer)
{
    account.localUser = kUser;
    GameHistoryForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->SetClipVisible(false);
    auto* stats = dynamic_cast<Panel*>(form->GetTabPanel());
    ASSERT_NE(stats, nullptr);
    Answer(stats->GetPendingRequest(), false);
    boxes.Answer(1);
    EXPECT_EQ(form->GetCurrentTab(), GameHistoryForm::kTabStats);
    EXPECT_TRUE(services.screens.empty());
}

// A sign-in or sign-out makes the shown tab's panel afresh; other account events do not.
TEST_F(HistoryFormTest, SignInAndOutReloadTheShownTab)
{
    account.localUser = kUser;
    GameHistoryForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->OnSelectTab("1");
    const size_t made = leaderboard.boards.size();
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(Net::kAccountEventPresenceUpdated, 1));
    EXPECT_EQ(leaderboard.boards.size(), made);
    for (const int32_t event : {Net::kAccountEventLogin, Net::kAccountEventSignedOut})
    {
        Net::ListenerRegistry::Dispatch(Net::AccountEvent(event, 1));
        EXPECT_EQ(form->GetCurrentTab(), GameHistoryForm::kTabLeaderboard);
        ASSERT_NE(form->GetTabPanel(), nullptr);
        EXPECT_EQ(form->GetTabPanel()->GetFormId(), "gamehistory_leaderboard");
        EXPECT_EQ(form->GetChildren().size(), 1u);
    }
}

// Only the replays tab opens without a signed-in user of full access; the others open the
// needs-online box and keep the shown tab. A tab text that is no number is ignored.
TEST_F(HistoryFormTest, TabsOtherThanTheReplaysNeedAnOnlineUser)
{
    struct Case
    {
        uint64_t user;
        bool limited;
        const char* tab;
        int32_t shown;  // the tab shown afterwards
        size_t boxes;
    };
    const Case cases[] = {
        {0, false, "4", GameHistoryForm::kTabReplays, 0},
        {0, false, "0", GameHistoryForm::kTabReplays, 1},
        {kUser, true, "1", GameHistoryForm::kTabReplays, 1},
        {kUser, false, "1", GameHistoryForm::kTabLeaderboard, 0},
        {0, false, "x", GameHistoryForm::kTabReplays, 0},
        {0, false, "", GameHistoryForm::kTabReplays, 0},
    };
    GameHistoryForm* form = Open();
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(form->ShowTab(GameHistoryForm::kTabReplays));
        while (boxes.GetBoxCount() > 0)
        {
            boxes.Answer(1);
        }
        account.localUser = c.user;
        account.limited = c.limited;
        const size_t before = boxes.GetBoxCount();
        services.sounds.clear();
        form->OnSelectTab(c.tab);
        EXPECT_EQ(form->GetCurrentTab(), c.shown);
        EXPECT_EQ(boxes.GetBoxCount() - before, c.boxes);
        EXPECT_EQ(services.sounds.size(),
                  c.shown != GameHistoryForm::kTabReplays || std::string(c.tab) == "4" ? 1u : 0u);
    }
}

// Account event 4 away from the replays tab shows that tab and the lost-access box; on the
// replays tab it does nothing.
TEST_F(HistoryFormTest, LostAccessFallsBackToTheReplaysTab)
{
    account.localUser = kUser;
    GameHistoryForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->OnSelectTab("1");
    const size_t before = boxes.GetBoxCount();
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(GameHistoryForm::kAccountEventAccessLost, 1));
    EXPECT_EQ(form->GetCurrentTab(), GameHistoryForm::kTabReplays);
    ASSERT_NE(form->GetTabPanel(), nullptr);
    EXPECT_EQ(form->GetTabPanel()->GetFormId(), "gamehistory_replays");
    EXPECT_EQ(boxes.GetBoxCount(), before + 1);
    boxes.Answer(1);
    const size_t shown = Calls("gamehistory_tabs", "Receive_ShowTab").size();
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(GameHistoryForm::kAccountEventAccessLost, 1));
    EXPECT_EQ(boxes.GetBoxCount(), before);
    EXPECT_EQ(Calls("gamehistory_tabs", "Receive_ShowTab").size(), shown);
}

// A form of the player statistics frame's id that takes the answer.
class StatsFrame : public BaseForm, public GameHistoryStatsPanel::FailureReceiver
{
public:
    static constexpr const char* kFormId = "player_stats_frame";
    explicit StatsFrame(SFMovie* movie) : BaseForm(movie) {}
    void OnStatsFailureAnswer(int32_t answer) override { answers.push_back(answer); }
    std::vector<int32_t> answers;
};

// The visible player statistics frame is handed the answer before the game history form.
TEST_F(HistoryFormTest, TheVisibleStatisticsFrameTakesTheAnswerFirst)
{
    // In place of the program's own frame, whose answer handling comes with the rest of it.
    m_forms->ReplaceFactory(std::make_unique<FactoryT<StatsFrame>>());
    account.localUser = kUser;
    GameHistoryForm* form = Open();
    ASSERT_NE(form, nullptr);
    auto* frame =
        dynamic_cast<StatsFrame*>(m_forms->CreateClipForm("_root.frame", "player_stats_frame.swf"));
    ASSERT_NE(frame, nullptr);
    auto* stats = dynamic_cast<Panel*>(form->GetTabPanel());
    ASSERT_NE(stats, nullptr);
    Answer(stats->GetPendingRequest(), false);
    boxes.Answer(1);
    EXPECT_EQ(frame->answers, std::vector<int32_t>{3});  // the kind of the box's one button
    EXPECT_EQ(form->GetCurrentTab(), GameHistoryForm::kTabStats);
    EXPECT_TRUE(services.screens.empty());

    frame->SetClipVisible(false);
    stats->Refresh();  // the failure left nothing received: it asks again
    Answer(stats->GetPendingRequest(), false);
    boxes.Answer(1);
    EXPECT_EQ(frame->answers.size(), 1u);
    EXPECT_EQ(services.screens, std::vector<std::string>{"main_menu"});
}
// The program's own statistics frame: it makes the panel for its user, and its back button or
// a failed load closes it with sound 1; the lobby chat panel comes back unless the frame was
// opened from the game history screen or "nochatlobby" is given.
TEST_F(HistoryFormTest, ThePlayerStatisticsFrameShowsAndCloses)
{
    GFxPtr<RecordingMovieDef> chatDefinition{
        GFxNew<RecordingMovieDef>("chat_channels_panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> chatView{chatDefinition->CreateInstance(true)};
    auto* chat = new ChatChannelsPanel(chatView.Get());
    SFMovieManager::Instance()->AddMovie(chat, ChatChannelsPanel::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();

    struct Case
    {
        const char* owner;  // the owner's movie
        bool noChatLobby;
        bool failedLoad;  // closed by the failure box, not the back button
        bool chatShown;
    };
    const Case cases[] = {
        {"gamehistory_leaderboard.swf", false, false, true},
        {"gamehistory_leaderboard.swf", true, false, false},
        {"gamehistory_tabs.swf", false, false, false},
        {"gamehistory_leaderboard.swf", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.owner);
        const std::vector<const char*> argv = c.noChatLobby
                                                  ? std::vector<const char*>{"afl2", "-nochatlobby"}
                                                  : std::vector<const char*>{"afl2"};
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        chat->RequestVisible(false);
        BaseForm* owner = m_forms->CreateClipForm("_root.owner", c.owner);
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(owner->QueueChildRequest(
            PlayerStatsForm::kFormId,
            new FEHelpers::PopupMenuHelper::PlayerStatsFrameData(kUser, true, 0)));
        auto* frame = dynamic_cast<PlayerStatsForm*>(
            m_forms->CreateClipForm("_root.owner.frame", "player_stats_frame.swf"));
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->GetParent(), owner);
        m_forms->OnUpdate(0.0f);
        auto* stats = dynamic_cast<Panel*>(frame->FindChildForm(GameHistoryStatsPanel::kFormId));
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(stats->GetClipPath(), "_root.owner.frame.stats");
        services.sounds.clear();
        if (c.failedLoad)
        {
            Answer(stats->GetPendingRequest(), false);
            ASSERT_EQ(boxes.GetBoxCount(), 1u);
            boxes.Answer(1);
            EXPECT_EQ(services.sounds, (std::vector<int32_t>{2, 1}));
        }
        else
        {
            frame->Close();
            EXPECT_EQ(services.sounds, std::vector<int32_t>{1});
        }
        EXPECT_FALSE(frame->IsClipVisible());
        EXPECT_EQ(chat->IsVisibleRequested(), c.chatShown);
        m_forms->RemoveForm("_root.owner", c.owner);
    }
    const char* const plain[] = {"afl2"};
    Plat::Options::SetCommandLine(1, plain);
}

// With the front end's statistics-overlay flag set, closing the frame clears the flag and
// hides the owner's screen movie before "Receive_HidePlayerStats"; without it the owner's
// movie stays as it is.
TEST_F(HistoryFormTest, TheStatisticsOverlayFlagHidesTheOwnersMovie)
{
    ScaleformFrontEnd frontEnd;
    FormScreenMovie* ownerScreen = FormScreenMovie::Find("gamehistory_leaderboard");
    ASSERT_NE(ownerScreen, nullptr);
    for (const bool overlay : {true, false})
    {
        SCOPED_TRACE(overlay);
        BaseForm* owner = m_forms->CreateClipForm("_root.owner", "gamehistory_leaderboard.swf");
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(owner->QueueChildRequest(
            PlayerStatsForm::kFormId,
            new FEHelpers::PopupMenuHelper::PlayerStatsFrameData(kUser, false, 0)));
        auto* frame = dynamic_cast<PlayerStatsForm*>(
            m_forms->CreateClipForm("_root.owner.frame", "player_stats_frame.swf"));
        ASSERT_NE(frame, nullptr);
        frame->SetFrontEnd(&frontEnd);
        ownerScreen->SetVisible(true);
        frontEnd.SetStatsOverlay(overlay);
        const size_t hidden = CallCount("gamehistory_leaderboard", "Receive_HidePlayerStats");
        frame->Close();
        EXPECT_FALSE(frontEnd.IsStatsOverlay());
        EXPECT_EQ(ownerScreen->IsVisible(), !overlay);
        EXPECT_EQ(CallCount("gamehistory_leaderboard", "Receive_HidePlayerStats"), hidden + 1);
        m_forms->RemoveForm("_root.owner", "gamehistory_leaderboard.swf");
    }
}
}  // namespace
