// The War Room's small panels: the buttons panel's launch arbitration (single player, co-op
// host and client), its countdown lines in the lobby chat and its menu music and ambience; the
// exit menu's buttons and texts; the waiting text; the dimmer's and the centred panels'
// places; the tutorial's pages; and the descriptions of their movies.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/frontend/chattestsupport.h"
#include "game/frontend/formtestsupport.h"
#include "game/frontend/frontendaudiotest.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombuttonspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomexitmenu.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomtutorial.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomuidimmer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomwaitingforpanel.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "game/scaleform/uidriver.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamoffline.h"
#include "shared/network/core/messageevent.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"
#include "warroomtestsupport.h"

namespace
{
using MatchSetupHelpers::SetupArbitrator;

constexpr uint64_t kHostStation = 1;
constexpr uint64_t kClientStation = 2;
constexpr const char* kCountdownSound = "ui/onlineeventsui/countdown";

// The match of a co-operative campaign: host or client, two players whose ready flags follow
// what it is given, recorded in order.
class CoopMatch final : public Net::NoMatch
{
public:
    bool IsHost() const override { return host; }
    bool IsConnected() const override { return true; }
    uint32_t GetPlayerCount() const override { return static_cast<uint32_t>(players.size()); }
    void GetPlayers(std::vector<Net::MatchPlayerInfo>& out) const override { out = players; }
    void SetPlayerReady(uint64_t userID, bool ready) override
    {
        flags.emplace_back(userID, ready);
        for (Net::MatchPlayerInfo& player : players)
        {
            if (player.userID == userID)
            {
                player.slot.isReady = ready;
            }
        }
    }
    // Both players flagged, as in the War Room before a launch; no flags recorded.
    void ResetFlags()
    {
        for (Net::MatchPlayerInfo& player : players)
        {
            player.slot.isReady = true;
        }
        flags.clear();
    }

    bool host = true;
    std::vector<Net::MatchPlayerInfo> players;
    std::vector<std::pair<uint64_t, bool>> flags;
};

class WarRoomNetwork final : public Net::NetworkManager
{
public:
    WarRoomNetwork()
    {
        Net::MatchPlayerInfo first;
        first.userID = 101;
        Net::MatchPlayerInfo second;
        second.userID = 102;
        match.players = {first, second};
        match.ResetFlags();
        InstallForTests(this);
    }
    ~WarRoomNetwork() override { InstallForTests(nullptr); }
    Net::ChatInterface* GetChatInterface() override { return &chat; }
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::MatchInterface* GetMatchInterface() override { return &match; }

    chattest::FakeChat chat;
    chattest::FakeAccount account;
    CoopMatch match;
};

// The launch arbiter's match: a clock the test moves, every client acknowledged at once.
class ArbiterHost final : public SetupArbitrator::Host
{
public:
    int64_t Now() const override { return now; }
    bool IsConnected() const override { return true; }
    bool IsHost() const override { return host; }
    uint64_t GetLocalStation() const override { return host ? kHostStation : kClientStation; }
    uint64_t GetHostStation() const override { return kHostStation; }
    uint64_t GetLocalUser() const override { return host ? 101 : 102; }
    bool GetUserOfStation(uint64_t station, uint64_t& user) const override
    {
        user = 100 + station;
        return station == kHostStation || station == kClientStation;
    }
    std::vector<uint64_t> GetPeerUsers() const override { return {101}; }
    std::vector<uint64_t> GetSlotStations() const override
    {
        return {kHostStation, kClientStation};
    }
    bool AllPlayersReady(bool) const override { return true; }
    bool AllPeersHaveContent() const override { return true; }
    void SetJoinable(bool joinable) override { joinables.push_back(joinable); }
    void MarkLocalNotReady() override {}
    void SendToAll(const SetupMessage&) override {}
    void SendToHost(const SetupMessage&) override {}
    bool PrepareDescription(int32_t kind, size_t& slotCount, std::vector<uint32_t>&) override
    {
        preparedKinds.push_back(kind);
        slotCount = 2;
        return true;
    }
    size_t GetDescriptionSlotCount() const override { return 2; }
    uint8_t GetDescriptionValue() const override { return 0; }
    void MakeGuid(uint8_t (&guid)[16]) override { guid[0] = 0x5A; }

    bool host = true;
    int64_t now = 1000;
    std::vector<bool> joinables;
    std::vector<int32_t> preparedKinds;
};

// The movie manager with the lobby chat panel (the match channel joined) and the buttons
// panel, hidden; a campaign manager, a War Room controller and the front-end sounds recorded.
// Each launch arbiter the panel makes runs on an ArbiterHost.
class ButtonsPanelTest : public formtest::FrontEndAudioTest
{
protected:
    void SetUp() override
    {
        FrontEndAudioTest::SetUp();
        ASSERT_TRUE(m_texts.loaded);
        SFMovieManager::Create();
        m_network.chat.SetJoined(ChatChannelsPanel::kMatchChannel, u"#Match", true);
        m_chat = new ChatChannelsPanel(m_chatView.Get());
        m_chat->SetVisible(false);
        SFMovieManager::Instance()->AddMovie(m_chat, ChatChannelsPanel::kLayer);
        m_panel = new WarRoomButtonsPanel(nullptr);
        m_panel->SetVisible(false);
        SFMovieManager::Instance()->AddMovie(m_panel, WarRoomButtonsPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        WarRoomButtonsPanel::SetArbiterHostFactory(
            [this]
            {
                auto host = std::make_unique<ArbiterHost>();
                host->host = m_network.match.host;
                m_host = host.get();
                return host;
            });
        CampaignManager::Create();
        CreateWarRoomController();
    }
    void TearDown() override
    {
        DestroyWarRoomController();
        CampaignManager::Destroy();
        SFMovieManager::Destroy();
        WarRoomButtonsPanel::SetArbiterHostFactory(nullptr);
        FrontEndAudioTest::TearDown();
    }
    // A co-operative campaign with this machine as host or client.
    void MakeCoop(bool host)
    {
        m_network.match.host = host;
        CampaignManager::Instance()->GetNetwork()->SetID(77);
    }
    std::vector<std::u16string> MatchLines() const
    {
        std::vector<std::u16string> lines;
        if (const auto* history = m_chat->FindHistory(ChatChannelsPanel::kMatchChannel))
        {
            for (const auto& record : history->records)
            {
                lines.push_back(record.text);
            }
        }
        return lines;
    }
    int32_t Announced() const
    {
        return CampaignManager::Instance()->GetNetwork()->GetAnnouncedLaunchMission();
    }
    static std::u16string Seconds(int32_t seconds)
    {
        LocString out;
        Localizer::FormatText(out, FEHelper::kCountdownText, seconds);
        return out.GetText();
    }
    static std::u16string Text(uint32_t id) { return Localizer::GetString(id).GetText(); }

    chattest::ChatTexts m_texts;
    WarRoomNetwork m_network;
    GFxPtr<RecordingMovieDef> m_chatDefinition{
        GFxNew<RecordingMovieDef>("chat_channels_panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_chatView{m_chatDefinition->CreateInstance(true)};
    ChatChannelsPanel* m_chat = nullptr;     // the movie manager owns it
    WarRoomButtonsPanel* m_panel = nullptr;  // the movie manager owns it
    ArbiterHost* m_host = nullptr;           // the panel's arbiter owns it
};

// A client's arbiter hears the host's countdown: every value sounds; the chat hears 10, 3 and
// the stop (-1), not 7, in order.
TEST_F(ButtonsPanelTest, LaunchTicksPostTheirLinesInOrder)
{
    MakeCoop(false);
    m_panel->SetVisible(true);
    ASSERT_NE(m_panel->GetLaunchArbiter(), nullptr);
    ASSERT_NE(m_host, nullptr);
    EXPECT_EQ(m_panel->GetLaunchArbiter()->GetSetupKind(), WarRoomButtonsPanel::kLaunchSetupKind);
    murmel::clearPlayedNames();
    for (const int32_t seconds : {10, 7, 3, -1})
    {
        SetupMessage message;
        message.WriteCountdown(seconds);
        Net::MessageEvent event;
        event.channel = kSetupChannel;
        event.sender = kHostStation;
        event.body = message.GetBody();
        m_panel->GetLaunchArbiter()->OnMessageEvent(event);
        EXPECT_EQ(m_panel->GetLaunchCountdown(), seconds);
        EXPECT_EQ(m_panel->IsLaunchRunning(), seconds != -1);
    }
    EXPECT_EQ(murmel::getPlayCount(kCountdownSound), 4);
    EXPECT_EQ(MatchLines(), (std::vector<std::u16string>{Seconds(10), Seconds(3),
                                                         Text(FEHelper::kCountdownStoppedText)}));

    // A stop that keeps the match closed has its own line.
    WarRoomButtonsPanel::OnLaunchTick({-1, true});
    EXPECT_EQ(MatchLines().back(), Text(FEHelper::kCountdownClosedText));
}

// The campaign named "xp1", and only that name, plays the expansion campaign's music; the
// ambience plays while the panel shows and is freed with the arbiter when it hides.
TEST_F(ButtonsPanelTest, TheMenuMusicFollowsTheCampaignName)
{
    struct Case
    {
        const char* campaign;
        const char* music;
    };
    const Case cases[] = {
        {"xp1", WarRoomButtonsPanel::kExpansionMusic},
        {"xp10", WarRoomButtonsPanel::kCampaignMusic},
        {"xp", WarRoomButtonsPanel::kCampaignMusic},
        {"XP1", WarRoomButtonsPanel::kCampaignMusic},
        {"xp2_ordovar", WarRoomButtonsPanel::kCampaignMusic},
        {"", WarRoomButtonsPanel::kCampaignMusic},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.campaign);
        CampaignManager::Instance()->SetCurrentCampaignKey(c.campaign);
        murmel::clearMusicCalls();
        m_panel->SetVisible(true);
        const std::vector<murmel::MusicCall> calls = murmel::getMusicCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, murmel::MusicCall::Kind::Play);
        EXPECT_EQ(calls[0].name, c.music);
        EXPECT_FLOAT_EQ(calls[0].fadeIn, 1.0f);
        EXPECT_FLOAT_EQ(calls[0].fadeOut, 0.0f);
        EXPECT_EQ(murmel::currentMusic(), c.music);
        ASSERT_NE(m_panel->GetAmbience(), nullptr);
        const murmel::PooledHandle ambience = m_panel->GetAmbience();
        EXPECT_TRUE(ambience->active());
        EXPECT_EQ(ambience->name(), WarRoomButtonsPanel::kAmbience);
        EXPECT_NE(m_panel->GetLaunchArbiter(), nullptr);

        m_panel->SetVisible(false);
        EXPECT_FALSE(ambience->active());
        EXPECT_EQ(m_panel->GetAmbience(), nullptr);
        EXPECT_EQ(m_panel->GetLaunchArbiter(), nullptr);
        EXPECT_EQ(m_panel->GetLaunchCountdown(), -1);
    }
}

// Without the audio library nothing plays: the ambience's failure is traced and the panel
// still makes its arbiter.
TEST_F(ButtonsPanelTest, AnAmbienceThatCannotStartIsTraced)
{
    murmel::shutdown();
    testsupport::TraceCapture trace("Failed to start bridge ambience.");
    m_panel->SetVisible(true);
    EXPECT_EQ(trace.Count(), 1u);
    EXPECT_TRUE(m_panel->GetAmbience() == nullptr || !m_panel->GetAmbience()->active());
    EXPECT_NE(m_panel->GetLaunchArbiter(), nullptr);
    m_panel->SetVisible(false);
    ASSERT_TRUE(murmel::startup(murmel::Setup{}));  // for the fixture's tear-down
}

// The launch button on a co-op host: the first press starts the countdown (the mission
// announced, every player's flag cleared), the second cancels it (the partner told -1, the
// flags set again, the match kept closed).
TEST_F(ButtonsPanelTest, TheHostsLaunchButtonStartsThenCancels)
{
    MakeCoop(true);
    WarRoomController::Instance()->SetLaunchMission(2);
    WarRoomController::Instance()->SetLaunchMission(-1);  // selected 2, nothing pending
    m_panel->SetVisible(true);
    ASSERT_NE(m_host, nullptr);

    murmel::clearPlayedNames();
    m_panel->OnLaunchButton();
    EXPECT_EQ(murmel::getPlayCount(GetFrontEndSoundName(WarRoomButtonsPanel::kStartLaunchSound)),
              1);
    EXPECT_TRUE(m_panel->IsLaunchRunning());
    EXPECT_EQ(m_panel->GetLaunchCountdown(), WarRoomButtonsPanel::kLaunchCountdownSeconds);
    EXPECT_EQ(Announced(), 2);
    EXPECT_EQ(m_network.match.flags,
              (std::vector<std::pair<uint64_t, bool>>{{101, false}, {102, false}}));

    m_network.match.flags.clear();
    m_panel->OnLaunchButton();
    EXPECT_EQ(murmel::getPlayCount(GetFrontEndSoundName(WarRoomButtonsPanel::kCancelLaunchSound)),
              1);
    EXPECT_FALSE(m_panel->IsLaunchRunning());
    EXPECT_EQ(Announced(), -1);
    EXPECT_EQ(m_network.match.flags,
              (std::vector<std::pair<uint64_t, bool>>{{101, true}, {102, true}}));
    EXPECT_EQ(MatchLines().back(), Text(FEHelper::kCountdownClosedText));
    for (const bool joinable : m_host->joinables)
    {
        EXPECT_FALSE(joinable);
    }
}

// Who acts on a launch: outside co-op the mission launches at once (no countdown, nothing
// announced); a co-op client does nothing; the host counts down, or with `automatic` starts
// the co-operative campaign kind at once.
TEST_F(ButtonsPanelTest, OnlyTheHostArbitratesALaunch)
{
    struct Case
    {
        const char* what;
        bool coop;
        bool host;
        bool automatic;
        bool running;
        bool started;
        int32_t announced;
    };
    const Case cases[] = {
        {"single player", false, true, false, false, false, -1},
        {"single player, automatic", false, true, true, false, false, -1},
        {"client", true, false, false, false, false, -1},
        {"host", true, true, false, true, false, 1},
        {"host, automatic", true, true, true, false, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CampaignManager::Destroy();
        CampaignManager::Create();
        if (c.coop)
        {
            MakeCoop(c.host);
        }
        m_network.match.host = c.host;
        m_network.match.ResetFlags();
        WarRoomController::Instance()->SetLaunchMission(1);
        WarRoomController::Instance()->SetLaunchMission(-1);
        m_panel->SetVisible(true);
        ASSERT_NE(m_host, nullptr);

        m_panel->StartLaunch(c.automatic);
        EXPECT_EQ(m_panel->IsLaunchRunning(), c.running);
        EXPECT_EQ(m_panel->GetLaunchArbiter()->IsStarted(), c.started);
        EXPECT_EQ(Announced(), c.announced);
        EXPECT_EQ(m_network.match.flags.size(), c.announced == -1 ? 0u : 2u);
        if (c.started)
        {
            EXPECT_EQ(m_host->preparedKinds,
                      std::vector<int32_t>{WarRoomButtonsPanel::kLaunchSetupKind});
            // A started launch is not stopped; the announcement is still withdrawn.
            m_panel->CancelLaunch();
            EXPECT_TRUE(m_panel->GetLaunchArbiter()->IsStarted());
            EXPECT_EQ(Announced(), -1);
        }
        m_panel->SetVisible(false);
    }
}

// The arbiter advances with the panel's update: the countdown from 5 sounds every second and
// starts the launch when it reaches 0.
TEST_F(ButtonsPanelTest, TheCountdownRunsToTheStartWithThePanelsUpdate)
{
    MakeCoop(true);
    m_panel->SetVisible(true);
    m_panel->StartLaunch(false);
    ASSERT_NE(m_host, nullptr);
    murmel::clearPlayedNames();
    for (int32_t second = 1; second <= WarRoomButtonsPanel::kLaunchCountdownSeconds; ++second)
    {
        ++m_host->now;
        m_panel->OnUpdate(1.0f);
    }
    EXPECT_TRUE(m_panel->GetLaunchArbiter()->IsStarted());
    EXPECT_EQ(murmel::getPlayCount(kCountdownSound), WarRoomButtonsPanel::kLaunchCountdownSeconds);
    EXPECT_EQ(MatchLines(), (std::vector<std::u16string>{Seconds(4), Seconds(3), Seconds(2),
                                                         Seconds(1), Seconds(0)}));
    EXPECT_FALSE(m_panel->IsLaunchRunning());
}

// ---- The exit menu

// The exit menu on a recording view with the front end's message boxes; the controller in
// the exit-menu mode; the application's quit recorded.
class ExitMenuTest : public formtest::FrontEndAudioTest
{
protected:
    void SetUp() override
    {
        FrontEndAudioTest::SetUp();
        SFMovieManager::Create();
        m_boxes = new FEMessageBoxManager(m_boxesView.Get(), nullptr);
        static_cast<RecordingMovieView&>(*m_boxesView)
            .SetAnswer("Receive_CreateMessageBox", GFxStoredValue::String("quit_box"));
        SFMovieManager::Instance()->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        m_menu = new WarRoomExitMenu(m_view.Get());
        m_menu->SetVisible(false);
        SFMovieManager::Instance()->AddMovie(m_menu, WarRoomExitMenu::kLayer);
        SFMovieManager::Instance()->Update(0.0f);
        WarRoomExitMenu::SetQuitHandler([this](int32_t code) { m_quits.push_back(code); });
        SteamKit::ResetOfflineFriends();
        SteamKit::SetFriendsForTesting(&m_friends);
        CampaignManager::Create();
        CreateWarRoomController()->SetMode(WarRoomController::kModeExitMenu);
    }
    void TearDown() override
    {
        DestroyWarRoomController();
        CampaignManager::Destroy();
        SteamKit::SetFriendsForTesting(nullptr);
        WarRoomExitMenu::SetQuitHandler(nullptr);
        SFMovieManager::Destroy();
        FrontEndAudioTest::TearDown();
    }
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    int Played(int32_t sound) const { return murmel::getPlayCount(GetFrontEndSoundName(sound)); }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("menu_panel.uid", 400.0f, 440.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    GFxPtr<RecordingMovieDef> m_boxesDefinition{
        GFxNew<RecordingMovieDef>("message_box.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_boxesView{m_boxesDefinition->CreateInstance(true)};
    WarRoomNetwork m_network;
    FEMessageBoxManager* m_boxes = nullptr;  // the movie manager owns it
    WarRoomExitMenu* m_menu = nullptr;       // the movie manager owns it
    SteamKit::OfflineFriends m_friends;
    std::vector<int32_t> m_quits;
};

// Releases the movie reports: close and save return to the plain view; the exit to the menu
// leaves and destroys the controller; the overlay button opens the overlay without a dialog;
// the quit asks first. A release with another flag, and roll-overs, do nothing but sound.
TEST_F(ExitMenuTest, EachButtonDoesItsPart)
{
    struct Case
    {
        const char* button;
        uint32_t mode;  // the controller's mode afterwards
        bool controller;
        std::vector<std::pair<int32_t, int>> sounds;
        size_t boxes;
        int overlays;
    };
    const Case cases[] = {
        {WarRoomExitMenu::kCloseButton, WarRoomController::kModeStarMap, true, {}, 0, 0},
        {WarRoomExitMenu::kSaveButton, WarRoomController::kModeStarMap, true, {}, 0, 0},
        {WarRoomExitMenu::kHomeButton, WarRoomController::kModeExitMenu, true, {{2, 1}}, 0, 1},
        {WarRoomExitMenu::kExitToDesktopButton,
         WarRoomController::kModeExitMenu,
         true,
         {{1, 1}},
         1,
         0},
        {WarRoomExitMenu::kExitToMenuButton, 0, false, {{1, 1}, {17, 1}}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        CreateWarRoomController()->SetMode(WarRoomController::kModeExitMenu);
        m_boxes->DeleteAllMessageBoxes();
        murmel::clearPlayedNames();
        const int overlaysBefore = SteamKit::GetOfflineOverlayRequestCount();

        // Not a release of the movie: nothing.
        m_menu->OnButtonRelease(m_menu->FindWidget(c.button), 1);
        EXPECT_EQ(WarRoomController::Instance()->GetMode(), WarRoomController::kModeExitMenu);
        EXPECT_EQ(m_boxes->GetBoxCount(), 0u);

        Recording().RaiseFSCommand("OnRollOver", c.button);
        EXPECT_EQ(Played(6), 1);
        Recording().RaiseFSCommand("OnRelease", c.button);
        EXPECT_EQ(WarRoomController::Exists(), c.controller);
        if (c.controller)
        {
            EXPECT_EQ(WarRoomController::Instance()->GetMode(), c.mode);
        }
        for (const auto& [sound, count] : c.sounds)
        {
            EXPECT_EQ(Played(sound), count) << "sound " << sound;
        }
        EXPECT_EQ(m_boxes->GetBoxCount(), c.boxes);
        EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount() - overlaysBefore, c.overlays);
        if (c.overlays > 0)
        {
            EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "");
        }
    }
    EXPECT_TRUE(m_quits.empty());
}

// The quit question: "no" keeps everything; "yes" traces, unloads the campaign and quits with
// exit code 0.
TEST_F(ExitMenuTest, QuittingAsksFirst)
{
    Recording().RaiseFSCommand("OnRelease", WarRoomExitMenu::kExitToDesktopButton);
    ASSERT_EQ(m_boxes->GetBoxCount(), 1u);
    const auto* args =
        static_cast<RecordingMovieView&>(*m_boxesView).LastInvokeArgs("Receive_CreateMessageBox");
    ASSERT_NE(args, nullptr);
    ASSERT_GE(args->size(), 2u);
    EXPECT_EQ((*args)[0].GetStringW(), Localizer::GetString(WarRoomExitMenu::kQuitTitle).GetText());
    EXPECT_EQ((*args)[1].GetStringW(), Localizer::GetString(WarRoomExitMenu::kQuitText).GetText());
    m_boxes->OnButton2("quit_box");
    EXPECT_TRUE(m_quits.empty());
    EXPECT_TRUE(CampaignManager::Exists());

    Recording().RaiseFSCommand("OnRelease", WarRoomExitMenu::kExitToDesktopButton);
    testsupport::TraceCapture trace(WarRoomExitMenu::kQuitTrace);
    m_boxes->OnButton1("quit_box");
    EXPECT_EQ(trace.Count(), 1u);
    EXPECT_FALSE(CampaignManager::Exists());
    EXPECT_EQ(m_quits, std::vector<int32_t>{0});
}

// Shown, the menu speaks for the campaign where the local player may act for it: saving and
// the host's texts outside co-op and on the host; a client cannot save (its save button does
// not answer) and gets its own texts.
TEST_F(ExitMenuTest, TheTextsFollowWhoMayActForTheCampaign)
{
    struct Case
    {
        const char* what;
        bool coop;
        bool host;
        bool mayAct;
        uint32_t menuLabel;
        uint32_t menuTooltip;
        uint32_t desktopLabel;
        uint32_t desktopTooltip;
    };
    const Case cases[] = {
        {"single player", false, false, true, 9076284, 9108505, 9076285, 9108506},
        {"host", true, true, true, 9076284, 9108505, 9076285, 9108506},
        {"client", true, false, false, 9102338, 707504, 9032357, 707503},
    };
    auto text = [this](const char* path)
    { return static_cast<SFText*>(m_menu->FindWidget(path))->GetText().GetText(); };
    auto tooltip = [this](const char* path)
    { return m_menu->FindWidget(path)->GetTooltip().GetText1().GetText(); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_network.match.host = c.host;
        CampaignManager::Instance()->GetNetwork()->SetID(c.coop ? 77 : CampaignNetwork::kNoID);
        EXPECT_EQ(WarRoomExitMenu::MayActForCampaign(), c.mayAct);
        m_menu->SetVisible(true);
        EXPECT_EQ(m_menu->FindWidget(WarRoomExitMenu::kSaveButton)->IsEnabled(), c.mayAct);
        EXPECT_EQ(text(WarRoomExitMenu::kExitToMenuText),
                  Localizer::GetString(c.menuLabel).GetText());
        EXPECT_EQ(tooltip(WarRoomExitMenu::kExitToMenuHitArea),
                  Localizer::GetString(c.menuTooltip).GetText());
        EXPECT_EQ(text(WarRoomExitMenu::kExitToDesktopText),
                  Localizer::GetString(c.desktopLabel).GetText());
        EXPECT_EQ(tooltip(WarRoomExitMenu::kExitToDesktopHitArea),
                  Localizer::GetString(c.desktopTooltip).GetText());
        // A client's save button does not answer.
        Recording().RaiseFSCommand("OnRelease", WarRoomExitMenu::kSaveButton);
        EXPECT_EQ(WarRoomController::Instance()->GetMode(),
                  c.mayAct ? WarRoomController::kModeStarMap : WarRoomController::kModeExitMenu);
        WarRoomController::Instance()->SetMode(WarRoomController::kModeExitMenu);
        m_menu->SetVisible(false);
    }
}

// ---- Registration

// Each panel holds its slot of the panel movie-id table while it lives and is found by it in
// the movie manager; the buttons panel loads no movie (no content message, no view).
TEST(WarRoomSmallPanelSlots, EachPanelHoldsItsSlotWhileItLives)
{
    testsupport::ContentCapture content;
    SFMovieManager::Create();
    formtest::RecordedMovie host;
    struct Case
    {
        int32_t slot;
        std::function<SFMovie*()> make;
        std::function<SFMovie*()> find;
    };
    const Case cases[] = {
        {37, [] { return new WarRoomButtonsPanel(); }, [] { return WarRoomButtonsPanel::Find(); }},
        {39, [&host] { return new WarRoomExitMenu(host.view.Get()); },
         [] { return WarRoomExitMenu::Find(); }},
        {48, [&host] { return new WarRoomTutorial(host.view.Get()); },
         [] { return WarRoomTutorial::Find(); }},
        {49, [&host] { return new WarRoomUIDimmer(host.view.Get()); },
         [] { return WarRoomUIDimmer::Find(); }},
        {50, [&host] { return new WarRoomWaitingForPanel(host.view.Get()); },
         [] { return WarRoomWaitingForPanel::Find(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        std::unique_ptr<SFMovie> movie(c.make());
        EXPECT_EQ(GetPanelMovieID(c.slot), movie->GetMovieId());
        EXPECT_EQ(c.find(), nullptr);  // not in the movie manager yet
        SFMovie* added = movie.release();
        SFMovieManager::Instance()->AddMovie(added, 0);
        SFMovieManager::Instance()->ProcessRequestQueue();
        EXPECT_EQ(c.find(), added);
        SFMovieManager::Instance()->RemoveMovie(added);
        SFMovieManager::Instance()->ProcessRequestQueue();
        EXPECT_EQ(GetPanelMovieID(c.slot), PanelMovieIDs::kNoMovie);
    }
    EXPECT_FALSE(WarRoomButtonsPanel().HasMovieView());
    EXPECT_EQ(content.Count(), 0u);
    SFMovieManager::Destroy();
}

// ---- The waiting text, the dimmer and the places of the centred panels

TEST(WarRoomWaitingPanel, OpensOnceAndClosesOnce)
{
    formtest::RecordedMovie host;
    WarRoomWaitingForPanel panel(host.view.Get());
    auto& recording = host.Recording();
    auto labels = [&recording]()
    {
        std::vector<std::string> played;
        recording.Journal().ForEach(
            [&played](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == "gotoAndPlay" &&
                    !entry.args.empty())
                {
                    played.push_back(entry.args[0].GetString());
                }
            });
        return played;
    };
    auto shown = [&panel]()
    {
        return static_cast<SFText*>(panel.FindWidget(WarRoomWaitingForPanel::kTextPath))
            ->GetText()
            .GetText();
    };
    panel.Close();  // not open: nothing
    EXPECT_TRUE(labels().empty());
    panel.SetText(u"Waiting for Ana");
    panel.SetText(u"Waiting for Ben");
    EXPECT_TRUE(panel.IsOpen());
    EXPECT_EQ(shown(), u"Waiting for Ben");
    panel.SetText(std::nullopt);
    EXPECT_EQ(shown(), u"");
    panel.Close();
    panel.Close();
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_EQ(labels(), (std::vector<std::string>{"opening", "closing"}));
}

// The dimmer covers the whole area; the exit menu, the tutorial and the waiting panel are
// fitted as every War Room panel is and centred both ways.
TEST(WarRoomSmallPanelPlaces, TheDimmerCoversAndTheOthersAreCentred)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        float scale;
    };
    const Case cases[] = {
        {1024, 768, 1.0f}, {1920, 1080, 1.0f}, {800, 800, 1.0f}, {1600, 900, 0.8f}};
    formtest::RecordedMovie host;
    WarRoomUIDimmer dimmer(host.view.Get());
    WarRoomExitMenu menu(host.view.Get());
    WarRoomTutorial tutorial(host.view.Get());
    WarRoomWaitingForPanel waiting(host.view.Get());
    SFMovie* centred[] = {&menu, &tutorial, &waiting};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        int32_t left = 7;
        int32_t top = 7;
        int32_t w = 400;
        int32_t h = 300;
        dimmer.AdjustViewport(c.width, c.height, c.scale, left, top, w, h);
        EXPECT_EQ(std::vector<int32_t>({left, top, w, h}),
                  std::vector<int32_t>({0, 0, c.width, c.height}));
        const WarRoomFit fit = FitWarRoomPanel(c.width, c.height, c.scale, 400, 300);
        for (SFMovie* movie : centred)
        {
            left = top = 7;
            w = 400;
            h = 300;
            movie->AdjustViewport(c.width, c.height, c.scale, left, top, w, h);
            EXPECT_EQ(std::vector<int32_t>({left, top, w, h}),
                      std::vector<int32_t>({(c.width - fit.width) / 2, (c.height - fit.height) / 2,
                                            fit.width, fit.height}))
                << movie->GetMovieName();
        }
    }
}

// ---- The tutorial

// A campaign folder of tutorial pages under a "DATA" alias of its own, and the tutorial on a
// recording view.
class TutorialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, m_folder.Path(), 1000));
        CreateWarRoomController()->SetMode(WarRoomController::kModeTutorial);
    }
    void TearDown() override
    {
        DestroyWarRoomController();
        fs::FilePath::RemoveAlias("DATA", kSource);
    }
    void WritePages(const std::string& campaign, const std::string& text)
    {
        const auto folder = std::filesystem::path(m_folder.Path()) / "campaign" / campaign;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "bridge_tutorial_data.lua") << text;
    }
    size_t Invokes(const char* call) const { return m_host.Recording().InvokeCount(call); }

    static constexpr const char* kSource = "war room tutorial test";
    testsupport::TempFolder m_folder;
    formtest::RecordedMovie m_host;
    WarRoomTutorial m_tutorial{m_host.view.Get()};
};

// A widget of another type, or without one, adds only its type -1; types are matched in any
// case; the list goes to the movie whole when the tutorial shows, then the tutorial starts.
TEST_F(TutorialTest, PagesReachTheMovieAndOtherWidgetTypesGiveMinusOne)
{
    WritePages("ashes", R"(
        bridge_tutorial_data = {
          { page_title = "Deploying", button_title = "Deploy",
            widgets = {
              { widget_type = "movie", data = "intro", x_pos = 1, y_pos = 2 },
              { widget_type = "TEXT", data = "Drag a squad", x_pos = 10, y_pos = 20 },
              { widget_type = "Image", data = "tutorial/drag", x_pos = 30, y_pos = 40 },
              { data = "untyped", x_pos = 5, y_pos = 6 },
            } },
        })");
    m_tutorial.LoadPages("ashes");
    ASSERT_TRUE(m_tutorial.HasPages());
    const std::vector<GFxStoredValue> expected = {
        GFxStoredValue::Number(1),
        GFxStoredValue::StringW(u"Deploying"),
        GFxStoredValue::StringW(u"Deploy"),
        GFxStoredValue::Number(4),
        GFxStoredValue::Number(-1),
        GFxStoredValue::Number(0),
        GFxStoredValue::StringW(u"Drag a squad"),
        GFxStoredValue::Number(10),
        GFxStoredValue::Number(20),
        GFxStoredValue::Number(1),
        GFxStoredValue::String("tutorial/drag"),
        GFxStoredValue::Number(30),
        GFxStoredValue::Number(40),
        GFxStoredValue::Number(-1),
    };
    ASSERT_EQ(*m_tutorial.GetPages(), expected);

    m_tutorial.SetVisible(false);
    m_tutorial.SetVisible(true);
    ASSERT_EQ(Invokes(WarRoomTutorial::kAddPagesCall), 1u);
    EXPECT_EQ(*m_host.Recording().LastInvokeArgs(WarRoomTutorial::kAddPagesCall), expected);
    ASSERT_EQ(Invokes(WarRoomTutorial::kInitializeCall), 1u);
    EXPECT_TRUE(m_host.Recording().LastInvokeArgs(WarRoomTutorial::kInitializeCall)->empty());

    // The movie's exit returns the War Room to its plain view.
    m_host.Recording().RaiseFSCommand(WarRoomTutorial::kExitEvent, "");
    EXPECT_EQ(WarRoomController::Instance()->GetMode(), WarRoomController::kModeStarMap);
}

// A missing file or table, or a campaign name that is not a plain folder name, keeps what was
// loaded (none at first: showing sends nothing); new pages replace the old; released pages are
// gone; a picture name is cut to 255 characters.
TEST_F(TutorialTest, OnlyAReadableFileReplacesThePages)
{
    m_tutorial.LoadPages("nowhere");
    m_tutorial.LoadPages(nullptr);
    EXPECT_FALSE(m_tutorial.HasPages());
    m_tutorial.SetVisible(false);
    m_tutorial.SetVisible(true);
    EXPECT_EQ(Invokes(WarRoomTutorial::kAddPagesCall), 0u);
    EXPECT_EQ(Invokes(WarRoomTutorial::kInitializeCall), 0u);

    const std::string longName(300, 'p');
    WritePages("first",
               "bridge_tutorial_data = { { page_title = 'One', widgets = { "
               "{ widget_type = 'image', data = '" +
                   longName + "' } } } }");
    WritePages("second",
               "bridge_tutorial_data = { { page_title = 'Two' }, { page_title = 'Three' } }");
    WritePages("empty", "other_table = {}");
    m_tutorial.LoadPages("first");
    ASSERT_TRUE(m_tutorial.HasPages());
    ASSERT_EQ(m_tutorial.GetPages()->size(), 8u);
    EXPECT_EQ((*m_tutorial.GetPages())[5].GetString(), longName.substr(0, 255));
    // No table, or a name that leaves the campaign folder: the pages stay.
    for (const char* campaign : {"empty", "../first", "first/.."})
    {
        m_tutorial.LoadPages(campaign);
        EXPECT_EQ(m_tutorial.GetPages()->size(), 8u) << campaign;
    }
    m_tutorial.LoadPages("second");
    ASSERT_EQ(m_tutorial.GetPages()->size(), 7u);
    EXPECT_EQ((*m_tutorial.GetPages())[4].GetStringW(), u"Three");
    m_tutorial.ReleasePages();
    EXPECT_FALSE(m_tutorial.HasPages());
}

// ---- The movies' descriptions

// The panels' movies hold the clips the panels' widgets stand for, answer their calls and
// raise their events.
TEST(WarRoomSmallPanelMovies, TheirDescriptionsKeepThePanelsContracts)
{
    struct Case
    {
        const char* file;
        std::vector<std::string> widgets;
        std::vector<std::string> calls;
        std::vector<std::string> events;
    };
    std::vector<std::string> menuButtons;
    for (int32_t i = 0; i < WarRoomTutorial::kMenuButtonCount; ++i)
    {
        char path[32];
        std::snprintf(path, sizeof(path), WarRoomTutorial::kMenuButtonFormat, static_cast<int>(i));
        menuButtons.emplace_back(path);
    }
    const Case cases[] = {
        {"menu_panel.uid",
         {WarRoomExitMenu::kCloseButton, WarRoomExitMenu::kSaveButton,
          WarRoomExitMenu::kExitToMenuButton, WarRoomExitMenu::kExitToMenuText,
          WarRoomExitMenu::kExitToMenuHitArea, WarRoomExitMenu::kExitToDesktopButton,
          WarRoomExitMenu::kExitToDesktopText, WarRoomExitMenu::kExitToDesktopHitArea,
          WarRoomExitMenu::kHomeButton},
         {},
         {"OnRelease", "OnRollOver"}},
        {"waiting_for_panel.uid", {WarRoomWaitingForPanel::kTextPath}, {"gotoAndPlay"}, {}},
        {"dimmer.uid", {}, {}, {}},
        {"tutorial.uid",
         menuButtons,
         {WarRoomTutorial::kAddPagesCall, WarRoomTutorial::kInitializeCall},
         {WarRoomTutorial::kExitEvent}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        UIContract contract;
        contract.widgetPaths = c.widgets;
        contract.calls = c.calls;
        contract.events = c.events;
        EXPECT_EQ(warroomtest::CheckMovieContract(c.file, contract), std::vector<std::string>{});
    }
}
}  // namespace

namespace
{
// ---- Clicked on the window

// The exit menu and the tutorial loaded from their descriptions in the sample data, placed on
// a 1024 x 768 window and clicked through the program's input road.
class WarRoomSmallPanelClickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad(kSource));
        SFMovieManager* movies = SFMovieManager::Instance();
        m_menu = new WarRoomExitMenu();
        m_tutorial = new WarRoomTutorial();
        ASSERT_TRUE(m_menu->HasMovieView());
        ASSERT_TRUE(m_tutorial->HasMovieView());
        m_tutorial->SetVisible(false);
        movies->AddMovie(m_menu, WarRoomExitMenu::kLayer);
        movies->AddMovie(m_tutorial, WarRoomTutorial::kLayer);
        movies->Update(0.0f);
        CreateWarRoomController();
    }
    void TearDown() override
    {
        DestroyWarRoomController();
        testsupport::CloseUIInputRoad(kSource);
    }
    static constexpr const char* kSource = "warroomsmallpanelclicktest";
    WarRoomExitMenu* m_menu = nullptr;      // the movie manager owns it
    WarRoomTutorial* m_tutorial = nullptr;  // the movie manager owns it
};

// The menu's close button and the tutorial's exit button each bring the War Room back to its
// plain view.
TEST_F(WarRoomSmallPanelClickTest, CloseAndExitReturnToTheStarMap)
{
    WarRoomController::Instance()->SetMode(WarRoomController::kModeExitMenu);
    UIDriver close = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/war_room/menu_panel' }\n"
        "step { frame = 2, click = 'menu_panel:/button_close' }\n"
        "step { frame = 4, expect = 'OnRelease', movie = 'menu_panel', count = 1 }\n");
    testsupport::RunUIFrames(close, 10);
    ASSERT_FALSE(close.HasFailed()) << close.GetError();
    EXPECT_TRUE(close.Finish());
    EXPECT_EQ(WarRoomController::Instance()->GetMode(), WarRoomController::kModeStarMap);

    m_menu->SetVisible(false);
    m_tutorial->SetVisible(true);
    WarRoomController::Instance()->SetMode(WarRoomController::kModeTutorial);
    UIDriver exit = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/war_room/tutorial' }\n"
        "step { frame = 2, click = 'tutorial:/exit_btn' }\n"
        "step { frame = 4, expect = 'OnExit', movie = 'tutorial', count = 1 }\n");
    testsupport::RunUIFrames(exit, 10);
    ASSERT_FALSE(exit.HasFailed()) << exit.GetError();
    EXPECT_TRUE(exit.Finish());
    EXPECT_EQ(WarRoomController::Instance()->GetMode(), WarRoomController::kModeStarMap);
}
}  // namespace
