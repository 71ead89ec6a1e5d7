// The lobby set-up form over its own screen movie (our description, its calls in the journal)
// and a match served from memory: the hero choice, the ready and start buttons, the countdown
// and its cancel, the refused start without a race, a map this machine does not have, and
// leaving the lobby.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/options.h"
#include "formtestsupport.h"
#include "game/game/src/app/gameinfo/gameinfobuilders.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/lobbyarbitratorhost.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/heroselection.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/game/src/gameobj/arbitrators/startbuttonhelper.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "lobbysetuptestsupport.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using namespace lobbysetuptest;
using MatchSetupHelpers::StartButtonHelper;

const std::string kScreenMovie =
    std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/game_setup_movie.uid";

// A hero selection panel as the lobby sees it.
class FakeHeroPanel : public BaseForm, public FEHelpers::HeroSelectionPanelAccess
{
public:
    using BaseForm::BaseForm;
    bool IsHeroSelectShown() const override { return shown; }
    void OpenForSlot(int32_t slot, uint8_t race, bool, Delegate onClose) override
    {
        opened.emplace_back(slot, race);
        closed = onClose;
    }

    Delegate closed;
    std::vector<std::pair<int32_t, uint8_t>> opened;  // (slot, race) of each opening
    bool shown = false;
};

// The calls and events of the form, and the clip names a UI script drives.
TEST(GameSetupFormMovie, OurDescriptionKeepsTheFormsContract)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(kScreenMovie, movie, error)) << error;
    UIContract contract;
    contract.widgetPaths = {"/button_start",       "/button_ready",     "/button_ready/label",
                            "/button_back",        "/button_cancel",    "/button_cancel/label",
                            "/button_select_hero", "/countdown_txt",    "/ready_mark",
                            "/button_ready_tip",   "/button_cancel_tip"};
    contract.calls = {"Receive_SetReadyState",
                      "Receive_SetCountdownMessage",
                      "Receive_UpdateButtonText",
                      "Receive_UpdateCancelButtonText",
                      "Receive_SetEnabledState",
                      "Receive_UpdateCancelButtonState",
                      "Receive_SetHeroSelectButtonEnabled"};
    contract.events = {"OnClickStart", "OnClickReady", "OnClickSelectHero", "OnClickBack",
                       "OnClickCancel"};
    const UINativeCallTest native = [](std::string_view) { return false; };
    EXPECT_EQ(CheckUIContract(movie, contract, native), std::vector<std::string>{});
}

class GameSetupFormTest : public LobbyEnvironment
{
protected:
    void SetUp() override
    {
        LobbyEnvironment::SetUp();
        SFMovieManager::Create();
        GFxMovieData movie;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(kScreenMovie, movie, error)) << error;
        m_definition = GFxPtr<GFxMovieDef>(GFxNew<GFxMovieDefImpl>(std::move(movie)));
        m_view = GFxPtr<GFxMovieView>(m_definition->CreateInstance(true));
        SFMovieManager::Instance()->AddMovie(
            new FormScreenMovie(m_view.Get(), GameSetupForm::kFormId), FormScreenMovie::kLayer);
        m_boxesHost.Recording().SetAnswer("Receive_CreateMessageBox", GFxStoredValue::String("mb"));
        m_boxes = new FEMessageBoxManager(m_boxesHost.view.Get(), nullptr);
        SFMovieManager::Instance()->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        MessageBoxManager::SetFrontEnd(m_boxes);
        SFMovieManager::Instance()->Update(0.0f);

        ASSERT_TRUE(PlayerProfileMan::Create(m_profiles.Path() + "/"));
        PlayerProfileMan::Instance()->AddProfile(u"Lyra");
        ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    }
    void TearDown() override
    {
        m_form.reset();
        MessageBoxManager::SetFrontEnd(nullptr);
        PlayerProfileMan::Destroy();
        SFMovieManager::Destroy();
        LobbyEnvironment::TearDown();
    }

    // The host's lobby of two players of the current change number, each ready as given.
    void TwoPlayers(bool hostReady, bool clientReady)
    {
        lobby.AddPlayer(kHostUser, kHostStation, 0, hostReady, lobby.match.changeNumber, 0);
        lobby.AddPlayer(kClientUser, kClientStation, 1, clientReady, lobby.match.changeNumber, 1);
    }
    // The same seen from the client's machine.
    void AsClient()
    {
        lobby.host = false;
        lobby.localStation = kClientStation;
        lobby.localUser = kClientUser;
    }

    // The tests lay the slots out by hand: the map's player count keeps them unless asked.
    GameSetupForm& Show(std::string returnForm = "main_menu", bool keepSlots = true,
                        bool populate = false)
    {
        m_form = std::make_unique<GameSetupForm>(&m_host.movie);
        auto init = std::make_shared<GameSetupForm::InitData>();
        init->returnForm = std::move(returnForm);
        init->returnData = 3;
        init->keepSlots = keepSlots ? 1 : 0;
        init->populateComputers = populate ? 1 : 0;
        BaseForm::ChildRequest request;
        request.initData = init;
        m_form->Initialize(request);
        if (auto* host = m_form->GetArbitratorHost())
        {
            host->SetClock([this] { return m_now; });
        }
        return *m_form;
    }
    size_t Calls(const char* function) const
    {
        return m_view->GetJournal().Count(GFxJournalKind::Invoke, function);
    }
    const GFxJournalEntry* Last(const char* function) const
    {
        return m_view->GetJournal().Last(GFxJournalKind::Invoke, function);
    }
    // The calls from now on (LastText, LastEnabled).
    void ForgetCalls() { m_since = m_view->GetJournal().TotalRecorded(); }
    const GFxJournalEntry* LastSince(const char* function) const
    {
        const GFxJournalEntry* entry = Last(function);
        return entry != nullptr && entry->sequence >= m_since ? entry : nullptr;
    }
    // The first argument of the last call; "(none)" (-1) when none was made.
    std::u16string LastText(const char* function) const
    {
        const GFxJournalEntry* entry = LastSince(function);
        return entry != nullptr ? entry->args[0].GetStringW() : u"(none)";
    }
    int LastEnabled(const char* function) const
    {
        const GFxJournalEntry* entry = LastSince(function);
        return entry != nullptr ? (entry->args[0].GetBool() ? 1 : 0) : -1;
    }
    int32_t LastUsedRace() const
    {
        int32_t race = -1;
        PlayerProfileMan::Instance()->GetCurrentProfile()->ReadSettingInt("live", "LastUsedRaceID",
                                                                          race);
        return race;
    }
    void MatchChanged()
    {
        const Net::MatchInfo before = lobby.match;
        m_form->OnMatchEvent(Net::MatchInfoUpdatedEvent(lobby.match, before));
    }

    testsupport::TempFolder m_profiles;
    GFxPtr<GFxMovieDef> m_definition;
    GFxPtr<GFxMovieView> m_view;
    formtest::RecordedMovie m_boxesHost;
    FEMessageBoxManager* m_boxes = nullptr;  // owned by the movie manager
    formtest::RecordedMovie m_host;
    std::unique_ptr<GameSetupForm> m_form;
    int64_t m_now = 1000;
    uint64_t m_since = 0;
};

// The hero choice goes where the slot says: a player's as a request to the host (with ready in
// a ranked lobby), a computer's on the host as the slot itself. The local user's race is
// remembered, except random; a cancelled choice sends nothing.
TEST_F(GameSetupFormTest, AChosenHeroReachesTheSlot)
{
    struct Case
    {
        const char* what;
        bool client;
        int32_t slot;
        int32_t race;
        bool ranked;
        size_t requests;
        size_t slotWrites;
        size_t readies;
        int32_t remembered;
    };
    const Case cases[] = {
        {"the client's own slot", true, 1, gameinfotest::kVesk, false, 1, 0, 0,
         gameinfotest::kVesk},
        {"random is not remembered", true, 1, Net::kRandomRace, false, 1, 0, 0, 5},
        {"in a ranked lobby also ready", true, 1, gameinfotest::kVesk, true, 1, 0, 1,
         gameinfotest::kVesk},
        {"the host's computer", false, 2, gameinfotest::kVesk, false, 0, 1, 0, 5},
        {"a cancelled choice", true, -1, gameinfotest::kVesk, false, 0, 0, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetLobby();
        TwoPlayers(false, false);
        lobby.AddSlot(Net::kSlotComputer, 0, 1, gameinfotest::kOrdovars, 0, u"");
        if (c.client)
        {
            AsClient();
        }
        PlayerProfileMan::Instance()->GetCurrentProfile()->SetSettingInt("live", "LastUsedRaceID",
                                                                         5);
        GameSetupForm& form = Show();
        if (c.ranked)
        {
            form.GetArbitrator()->SetSetupKind(kSetupKindRanked);
        }
        form.OnHeroChosen(c.slot, c.race, 0, 0);
        EXPECT_EQ(lobby.requests.size(), c.requests);
        EXPECT_EQ(lobby.slotWrites.size(), c.slotWrites);
        EXPECT_EQ(lobby.readyRequests.size(), c.readies);
        EXPECT_EQ(LastUsedRace(), c.remembered);
        if (!lobby.requests.empty())
        {
            EXPECT_EQ(lobby.requests[0].race, c.race);
            EXPECT_FALSE(lobby.requests[0].metaData.empty());
        }
        if (!lobby.slotWrites.empty())
        {
            EXPECT_EQ(lobby.slotWrites[0].status, Net::kSlotComputer);
            EXPECT_EQ(lobby.slotWrites[0].race, c.race);
        }
    }
}

// The two buttons follow the lobby: the host alone starts at once (559092); a host whose
// players are not all ready begins the countdown, one whose players are all ready starts at
// once; during a countdown the cancel button shows the seconds and, while a player is not
// ready, the start button is disabled; a client's button is always the ready toggle. A press
// of the button does what its caption says.
TEST_F(GameSetupFormTest, TheButtonsFollowTheLobby)
{
    enum Press
    {
        kStarts,
        kCountsDown,
        kTogglesReady,
    };
    struct Case
    {
        const char* what;
        int players;  // 1: the host alone (and a computer); 2: host and client
        bool client;
        bool clientReady;
        bool countdown;
        int32_t state;
        const char16_t* text;
        int startEnabled;
        int cancelEnabled;
        const char16_t* cancelText;
        Press press;
    };
    const Case cases[] = {
        {"the host alone", 1, false, false, false, StartButtonHelper::kStateStartAlone,
         u"Start alone", 1, 0, u"(none)", kStarts},
        {"a player not ready", 2, false, false, false, StartButtonHelper::kStateBeginCountdown,
         u"Start countdown", 1, 0, u"(none)", kCountsDown},
        {"every player ready", 2, false, true, false, StartButtonHelper::kStateStartNow,
         u"Start now", 1, 0, u"(none)", kStarts},
        {"a countdown, a player not ready", 2, false, false, true,
         StartButtonHelper::kStateBeginCountdown, u"Start countdown", 0, 1, u"Cancel 4",
         kCountsDown},
        {"a countdown, every player ready", 2, false, true, true,
         StartButtonHelper::kStateStopCountdown, u"Start now", 1, 1, u"Cancel 4", kCountsDown},
        {"a client not ready", 2, true, false, false, StartButtonHelper::kStateToggleReady,
         u"Ready", 1, 0, u"(none)", kTogglesReady},
        {"a client ready", 2, true, true, false, StartButtonHelper::kStateToggleReady, u"Not ready",
         1, 0, u"(none)", kTogglesReady},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetLobby();
        ForgetCalls();
        const bool hostReady = c.client || c.clientReady;
        lobby.AddPlayer(kHostUser, kHostStation, 0, hostReady, lobby.match.changeNumber, 0);
        if (c.players == 2)
        {
            lobby.AddPlayer(kClientUser, kClientStation, 1, c.clientReady, lobby.match.changeNumber,
                            1);
        }
        else
        {
            lobby.AddSlot(Net::kSlotComputer, 0, 1, gameinfotest::kOrdovars, 0, u"");
        }
        if (c.client)
        {
            AsClient();
        }
        GameSetupForm& form = Show();
        if (c.countdown)
        {
            form.GetArbitrator()->StartCountdown();
            m_now += 1;
        }
        form.OnUpdate(0.03f);
        StartButtonHelper& button = *form.GetStartButtonHelper();
        EXPECT_EQ(button.GetState(), c.state);
        EXPECT_EQ(LastText("Receive_UpdateButtonText"), c.text);
        EXPECT_EQ(LastEnabled("Receive_SetEnabledState"), c.startEnabled);
        EXPECT_EQ(LastEnabled("Receive_UpdateCancelButtonState"), c.cancelEnabled);
        EXPECT_EQ(button.IsCancelButtonFree(), !c.countdown);
        // A countdown's first tick: 4 of a local match's 5 seconds left.
        EXPECT_EQ(LastText("Receive_UpdateCancelButtonText"), c.cancelText);
        if (c.countdown)
        {
            continue;  // pressing in a countdown: CancelStopsOnlyASkirmishCountdown
        }
        form.OnClickReady("");
        EXPECT_EQ(form.GetArbitrator()->IsStarted(), c.press == kStarts);
        EXPECT_EQ(form.GetArbitrator()->IsCountingDown(), c.press == kCountsDown);
        if (c.press == kTogglesReady)
        {
            ASSERT_EQ(lobby.readyRequests.size(), 1u);
            EXPECT_EQ(lobby.readyRequests[0], std::make_pair(kClientUser, !c.clientReady));
        }
        if (c.press == kStarts)
        {
            // A launching start disables both buttons.
            form.GetStartButtonHelper()->Refresh(false);
            EXPECT_EQ(LastEnabled("Receive_SetEnabledState"), 0);
            EXPECT_EQ(LastEnabled("Receive_UpdateCancelButtonState"), 0);
        }
    }
}

// Cancel during a skirmish's countdown stops it and opens the match to joins again; in a
// ranked lobby, or with no countdown, it changes nothing.
TEST_F(GameSetupFormTest, CancelStopsOnlyASkirmishCountdown)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        bool countdown;
        bool stopped;
    };
    const Case cases[] = {
        {"a skirmish's countdown", kSetupKindSkirmish, true, true},
        {"a ranked lobby's countdown", kSetupKindRanked, true, false},
        {"no countdown", kSetupKindSkirmish, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetLobby();
        TwoPlayers(true, false);
        GameSetupForm& form = Show();
        form.GetArbitrator()->SetSetupKind(c.kind);
        form.OnUpdate(0.03f);
        if (c.countdown && c.kind == kSetupKindSkirmish)
        {
            // A player is not ready yet: the ready button begins the countdown.
            ASSERT_EQ(form.GetStartButtonHelper()->GetState(),
                      StartButtonHelper::kStateBeginCountdown);
            form.OnClickReady("");
        }
        else if (c.countdown)
        {
            form.GetArbitrator()->StartCountdown();
        }
        m_now += 1;
        form.OnUpdate(0.03f);
        // The match's updates during a skirmish's countdown (nothing of the lobby changed) do
        // not cut it short. (An update sets the game kind from the options: 0 here.)
        if (c.kind == kSetupKindSkirmish)
        {
            MatchChanged();
            form.OnUpdate(0.03f);
        }
        EXPECT_EQ(form.GetArbitrator()->IsCountingDown(), c.countdown);
        EXPECT_FALSE(form.GetArbitrator()->IsStarted());
        const size_t joinableBefore = lobby.joinableWrites.size();

        form.OnClickCancel("");
        EXPECT_EQ(form.GetArbitrator()->IsCountingDown(), c.countdown && !c.stopped);
        EXPECT_EQ(lobby.joinableWrites.size(), joinableBefore + (c.stopped ? 1 : 0));
        if (c.stopped && !lobby.joinableWrites.empty())
        {
            EXPECT_TRUE(lobby.joinableWrites.back());
            EXPECT_EQ(Last("Receive_SetCountdownMessage")->args[0].GetStringW(), u"Stopped");
        }
    }
}

// The host's draw for a random slot as its countdown begins is no change of the lobby: the
// countdown runs on and nobody is marked not ready.
TEST_F(GameSetupFormTest, TheRandomDrawDoesNotStopTheCountdownItBegins)
{
    TwoPlayers(true, false);
    lobby.match.slots[1].raceID = Net::kRandomRace;
    GameSetupForm& form = Show();
    form.OnUpdate(0.03f);
    const Net::MatchInfo before = lobby.match;
    form.OnClickReady("");
    ASSERT_TRUE(form.GetArbitrator()->IsCountingDown());
    ASSERT_EQ(lobby.slotWrites.size(), 1u);
    form.OnMatchEvent(Net::MatchInfoUpdatedEvent(lobby.match, before));
    form.OnUpdate(0.03f);
    EXPECT_TRUE(form.GetArbitrator()->IsCountingDown());
    EXPECT_TRUE(lobby.readyRequests.empty());
}

// Without a race to draw for a random slot the host's start is refused, by the ready button's
// countdown and by the start button alike: a message box and a trace, and the lobby stays as
// it was (no countdown, the match still open, nobody disconnected).
TEST_F(GameSetupFormTest, NoRaceToDrawRefusesTheStart)
{
    TwoPlayers(true, false);
    lobby.match.slots[1].raceID = Net::kRandomRace;
    heroes.playable.clear();
    heroes.all.clear();
    GameSetupForm& form = Show();
    form.OnUpdate(0.03f);
    ASSERT_EQ(form.GetStartButtonHelper()->GetState(), StartButtonHelper::kStateBeginCountdown);

    for (const char* button : {"ready", "start"})
    {
        SCOPED_TRACE(button);
        testsupport::TraceCapture traces;
        const size_t boxesBefore = m_boxes->GetBoxCount();
        if (std::string(button) == "ready")
        {
            form.OnClickReady("");
        }
        else
        {
            form.OnClickStart("");
        }
        EXPECT_EQ(m_boxes->GetBoxCount(), boxesBefore + 1);
        EXPECT_EQ(traces.Count("GameSetupForm - start refused: no race available for a random "
                               "choice"),
                  1u);
        EXPECT_FALSE(form.GetArbitrator()->IsCountingDown());
        EXPECT_FALSE(form.GetArbitrator()->IsStarted());
        m_boxes->DeleteAllMessageBoxes();
    }
    EXPECT_TRUE(lobby.joinableWrites.empty());
    EXPECT_EQ(lobby.disconnects, 0);
    EXPECT_TRUE(lobby.randomChoices.empty());
}

// In a ranked lobby the start waits for every station to hold the current description: a
// client that acknowledged change 5 of 6 keeps the start from happening.
TEST_F(GameSetupFormTest, ARankedStartWaitsForEveryStationsAcknowledgement)
{
    for (const int64_t acked : {5, 6})
    {
        SCOPED_TRACE(acked);
        ResetLobby();
        lobby.match.changeNumber = 6;
        lobby.AddPlayer(kHostUser, kHostStation, 0, true, 6, 0);
        lobby.AddPlayer(kClientUser, kClientStation, 1, true, acked, 1);
        GameSetupForm& form = Show();
        form.GetArbitrator()->SetSetupKind(kSetupKindRanked);
        testsupport::TraceCapture traces;
        form.OnClickStart("");
        EXPECT_EQ(form.GetArbitrator()->IsStarted(), acked == 6);
        EXPECT_EQ(traces.Count("Not sending start message, not all players are ready"),
                  acked == 6 ? 0u : 1u);
    }
}

// The hero selection panel is queued with the form's hero-chosen delegate, so its choices
// reach the lobby; with the remember-race switch on, the remembered race is chosen for the
// local slot at once when the panel joins.
TEST_F(GameSetupFormTest, TheHeroPanelReportsToTheLobby)
{
    TwoPlayers(false, false);
    AsClient();
    PlayerProfile& profile = *PlayerProfileMan::Instance()->GetCurrentProfile();
    profile.SetSettingBool("live", "RememberRaceSelection", true);
    profile.SetSettingInt("live", "LastUsedRaceID", gameinfotest::kVesk);
    GameSetupForm& form = Show();
    FakeHeroPanel panel(&m_host.movie);
    panel.SetNames("_root.hero", "hero_selection_panel.swf", GameSetupForm::kHeroSelectionPanel);
    form.OnChildAdded(&panel);
    ASSERT_EQ(lobby.requests.size(), 1u);
    EXPECT_EQ(lobby.requests[0].slot, 1);
    EXPECT_EQ(lobby.requests[0].race, gameinfotest::kVesk);

    BaseForm::ChildRequest request;
    form.TakeChildRequest(GameSetupForm::kHeroSelectionPanel, "", request);
    const auto* init = dynamic_cast<const HeroSelectPanel::InitData*>(request.initData.get());
    ASSERT_NE(init, nullptr);
    ASSERT_FALSE(init->heroChosen.empty());
    init->heroChosen(1, gameinfotest::kOrdovars, 2, 0);
    ASSERT_EQ(lobby.requests.size(), 2u);
    EXPECT_EQ(lobby.requests[1].race, gameinfotest::kOrdovars);
    EXPECT_EQ(lobby.requests[1].hero, 2);
    EXPECT_EQ(LastUsedRace(), gameinfotest::kOrdovars);
}

// Every countdown step shows on the lobby's screen and, while it is open, on the hero
// selection panel, with the stop flag.
TEST_F(GameSetupFormTest, TheCountdownReachesTheHeroPanelWhileItShows)
{
    TwoPlayers(true, true);
    GameSetupForm& form = Show();
    FakeHeroPanel panel(&m_host.movie);
    panel.SetNames("_root.hero", "hero_selection_panel.swf", GameSetupForm::kHeroSelectionPanel);
    form.AddChild(&panel);
    for (const bool shown : {false, true})
    {
        panel.shown = shown;
        form.OnCountdownChanged({3, false});
        form.OnCountdownChanged({-1, false});
    }
    form.RemoveChild(&panel);
    EXPECT_EQ(Calls("Receive_SetCountdownMessage"), 4u);
    EXPECT_EQ(Last("Receive_SetCountdownMessage")->args[0].GetStringW(), u"Stopped");
    EXPECT_TRUE(Last("Receive_SetCountdownMessage")->args[1].GetBool());
    EXPECT_EQ(m_host.Recording().InvokeCount("_root.hero.Receive_SetCountdownMessage"), 2u);
    const auto* heroCall = m_host.Recording().Journal().Last(
        GFxJournalKind::Invoke, "_root.hero.Receive_SetCountdownMessage");
    ASSERT_NE(heroCall, nullptr);
    EXPECT_EQ(heroCall->args[0].GetStringW(), u"Stopped");
}

// Every update of the match sets the arbitrator's game kind: 4 for a free-for-all set-up
// (solo or team), else 0.
TEST_F(GameSetupFormTest, TheGameKindFollowsTheFreeForAllChoice)
{
    class Choice : public FreeForAllChoice
    {
    public:
        bool IsSoloFreeForAll() const override { return solo; }
        bool IsTeamFreeForAll() const override { return team; }
        bool solo = false;
        bool team = false;
    };
    TwoPlayers(false, false);
    GameSetupForm& form = Show();
    Choice choice;
    FreeForAllChoice::SetInstance(&choice);
    const struct
    {
        bool solo;
        bool team;
        int32_t kind;
    } cases[] = {{true, false, kSetupKindFreeForAll},
                 {false, true, kSetupKindFreeForAll},
                 {false, false, kSetupKindSkirmish}};
    for (const auto& c : cases)
    {
        choice.solo = c.solo;
        choice.team = c.team;
        MatchChanged();
        EXPECT_EQ(form.GetArbitrator()->GetSetupKind(), c.kind) << c.solo << c.team;
    }
    FreeForAllChoice::SetInstance(nullptr);
}

// Back asks first when others are in the match and leaves on yes; alone it leaves at once. A
// local player removed for want of a slot or kicked is told and leaves. Leaving disconnects
// once and forgets the return form.
TEST_F(GameSetupFormTest, LeavingTheLobby)
{
    TwoPlayers(false, false);
    GameSetupForm& form = Show();
    form.OnClickBack("");
    ASSERT_EQ(m_boxes->GetBoxCount(), 1u);
    EXPECT_EQ(lobby.disconnects, 0);
    form.OnClickBack("");  // refused while the question is open
    EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
    m_boxes->DeleteAllMessageBoxes();

    form.LeaveToPreviousForm();
    EXPECT_EQ(lobby.disconnects, 1);
    EXPECT_TRUE(form.GetReturnForm().empty());
    form.LeaveToPreviousForm();  // nothing to go back to
    EXPECT_EQ(lobby.disconnects, 1);

    struct Case
    {
        int32_t reason;
        bool local;
        bool leaves;
    };
    const Case cases[] = {
        {Net::MemberRemovedInfo::kReasonKicked, true, true},
        {Net::MemberRemovedInfo::kReasonNoSlot, true, true},
        {Net::MemberRemovedInfo::kReasonLeft, true, false},
        {Net::MemberRemovedInfo::kReasonKicked, false, false},
    };
    for (const Case& c : cases)
    {
        GameSetupForm& again = Show();
        const int before = lobby.disconnects;
        Net::MemberRemovedInfo removed;
        removed.reasonKind = c.reason;
        removed.isLocal = c.local;
        again.OnMatchEvent(Net::RemovePlayerEvent(removed));
        EXPECT_EQ(lobby.disconnects - before, c.leaves ? 1 : 0) << c.reason << c.local;
        EXPECT_EQ(m_boxes->GetBoxCount(), c.leaves ? 1u : 0u) << c.reason << c.local;
        m_boxes->DeleteAllMessageBoxes();
    }
}

// A match on a map this machine finds in neither scenario list is no lobby: no arbitrator and
// no start button, a message box tells why and the next frame leaves the
// match for the game list. A map of either list makes the lobby.
TEST_F(GameSetupFormTest, AMapInNeitherListGoesBackToTheGameList)
{
    struct Case
    {
        const char* what;
        const char16_t* map;
        bool lobbyMade;
    };
    const Case cases[] = {
        {"a player-versus-player map", u"ashen_ridge", true},
        {"a free-for-all map", u"crucible", true},
        {"no such map", u"nowhere", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetLobby();
        TwoPlayers(false, false);
        lobby.match.mapName = c.map;
        testsupport::TraceCapture traces;
        GameSetupForm& form = Show();
        EXPECT_EQ(form.GetArbitrator() != nullptr, c.lobbyMade);
        EXPECT_EQ(form.GetStartButtonHelper() != nullptr, c.lobbyMade);
        EXPECT_EQ(m_boxes->GetBoxCount(), c.lobbyMade ? 0u : 1u);
        EXPECT_EQ(form.GetReturnForm(), c.lobbyMade ? "main_menu" : "game_list_movie");
        EXPECT_EQ(form.GetReturnInitData() != nullptr, !c.lobbyMade);
        form.OnUpdate(0.03f);
        EXPECT_EQ(lobby.disconnects, c.lobbyMade ? 0 : 1);
        EXPECT_EQ(form.GetReturnForm().empty(), !c.lobbyMade);
        EXPECT_EQ(traces.Count("back to the game list"), c.lobbyMade ? 0u : 1u);
        m_boxes->DeleteAllMessageBoxes();
    }
}

// The host's show lays the slots out for the map's player count: the two teams of four, a
// computer staying a computer; with keep-slots the slots inside the count are left alone.
TEST_F(GameSetupFormTest, TheMapsPlayerCountLaysOutTheSlots)
{
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep);
        ResetLobby();
        TwoPlayers(false, false);  // the client sits in slot 1 on team 1
        lobby.AddSlot(Net::kSlotComputer, 1, 1, gameinfotest::kOrdovars, 0, u"");
        lobby.AddSlot(Net::kSlotClosed, 0, 1, Net::kNoRace, 255, u"");
        Show("main_menu", keep);
        EXPECT_EQ(lobby.match.slots[1].teamID, keep ? 1 : 0);
        EXPECT_EQ(lobby.match.slots[2].status, Net::kSlotComputer);
        EXPECT_EQ(lobby.match.slots[3].status, keep ? Net::kSlotClosed : Net::kSlotPlayer);
    }
}

// The host fills the open slots with computer players when the opening form asks or the
// command line says "force_populate_ai"; a client's lobby never does.
TEST_F(GameSetupFormTest, OpenSlotsBecomeComputersOnRequest)
{
    struct Case
    {
        const char* what;
        bool populate;
        bool forced;
        bool client;
        size_t computers;
    };
    const Case cases[] = {
        {"the opening form asks", true, false, false, 1},
        {"the command line says so", false, true, false, 1},
        {"nobody asks", false, false, false, 0},
        {"a client's lobby", true, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetLobby();
        TwoPlayers(false, false);
        lobby.AddSlot(Net::kSlotPlayer, 0, 1, Net::kNoRace, 255, u"");
        if (c.client)
        {
            AsClient();
        }
        const char* argv[] = {"afl2", "-force_populate_ai"};
        Plat::Options::SetCommandLine(c.forced ? 2 : 1, argv);
        Show("main_menu", true, c.populate);
        Plat::Options::SetCommandLine(0, nullptr);
        size_t computers = 0;
        for (const Net::MatchSlotInfo& slot : lobby.match.slots)
        {
            computers += slot.status == Net::kSlotComputer ? 1 : 0;
        }
        EXPECT_EQ(computers, c.computers);
    }
}

// Once the hero selection panel joins: with "RememberRaceSelection" the remembered race (and
// the panel's hero for it) is chosen for the local slot and the panel stays shut; without it
// the panel opens for the local slot with that race, and its cancel leaves as back does (the
// question, another player being in the match). A panel of another name is not the hero panel.
TEST_F(GameSetupFormTest, TheRememberedRaceSkipsTheHeroPanel)
{
    struct Case
    {
        const char* what;
        bool remember;
        const char* panelName;
        size_t requests;
        size_t openings;
    };
    const Case cases[] = {
        {"the race remembered", true, GameSetupForm::kHeroSelectionPanel, 1, 0},
        {"the race chosen anew", false, GameSetupForm::kHeroSelectionPanel, 0, 1},
        {"another panel", false, "bastion_hero_selection_panel", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetLobby();
        TwoPlayers(false, false);
        AsClient();
        PlayerProfile& profile = *PlayerProfileMan::Instance()->GetCurrentProfile();
        profile.SetSettingBool("live", "RememberRaceSelection", c.remember);
        profile.SetSettingInt("live", "LastUsedRaceID", gameinfotest::kVesk);
        GameSetupForm& form = Show();
        FakeHeroPanel panel(&m_host.movie);
        panel.SetNames("_root.hero", "hero_selection_panel.swf", c.panelName);
        form.AddChild(&panel);
        ASSERT_EQ(lobby.requests.size(), c.requests);
        ASSERT_EQ(panel.opened.size(), c.openings);
        if (c.requests != 0)
        {
            EXPECT_EQ(lobby.requests[0].slot, 1);
            EXPECT_EQ(lobby.requests[0].race, gameinfotest::kVesk);
            EXPECT_EQ(lobby.requests[0].hero, 0);
        }
        if (c.openings != 0)
        {
            EXPECT_EQ(panel.opened[0], std::make_pair(1, gameinfotest::kVesk));
            ASSERT_FALSE(panel.closed.empty());
            panel.closed(1);
            EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
            m_boxes->DeleteAllMessageBoxes();
        }
        form.RemoveChild(&panel);
    }
}

// The hero select button follows the local player's slot: disabled in an observer slot.
TEST_F(GameSetupFormTest, AnObserverCannotSelectAHero)
{
    const struct
    {
        int32_t status;
        bool enabled;
    } cases[] = {{Net::kSlotPlayer, true}, {Net::kSlotObserver, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        ResetLobby();
        TwoPlayers(false, false);
        AsClient();
        lobby.match.slots[1].status = c.status;
        GameSetupForm& form = Show();
        form.OnUpdate(0.03f);
        EXPECT_EQ(LastEnabled("Receive_SetHeroSelectButtonEnabled"), c.enabled ? 1 : 0);
    }
}

// The lobby as the front end shows it, clicked through the program's input road: the client's
// ready button marks him ready, back asks (the host is in the match) and yes leaves for the
// main menu, disconnecting.
using GameSetupScreenClickTest = LobbyScreenEnvironment;

TEST_F(GameSetupScreenClickTest, ReadyThenBackAndYes)
{
    lobby.AddPlayer(kHostUser, kHostStation, 0, true, lobby.match.changeNumber, 0);
    lobby.AddPlayer(kClientUser, kClientStation, 1, false, lobby.match.changeNumber, 1);
    lobby.host = false;
    lobby.localStation = kClientStation;
    lobby.localUser = kClientUser;
    auto* init = new GameSetupForm::InitData();
    init->returnForm = "main_menu";
    init->keepSlots = 1;
    m_forms->SetStartScreen(GameSetupForm::kFormId);
    TransitionToScreenWithCallback(GameSetupForm::kFormId, init);
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/game_setup_movie' }\n"
        "step { frame = 1, wait = 'ui/movies/front_end/message_box' }\n"
        "step { frame = 20, click = 'game_setup_movie:/button_ready' }\n"
        "step { frame = 22, expect = 'OnClickReady', movie = 'game_setup_movie', count = 1 }\n"
        "step { frame = 24, click = 'game_setup_movie:/button_back' }\n"
        "step { frame = 28, click = 'message_box:/box/button1' }\n");
    testsupport::RunUIFrames(driver, 40);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    ASSERT_EQ(lobby.readyRequests.size(), 1u);
    EXPECT_EQ(lobby.readyRequests[0], std::make_pair(kClientUser, true));
    EXPECT_EQ(lobby.disconnects, 1);
    EXPECT_EQ(m_boxes->GetBoxCount(), 0u);
}
}  // namespace
