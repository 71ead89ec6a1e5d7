// The way into the War Room from the campaign's first screens: slot indices from the movie, the
// quick load, the host alone and the waiting partner of the save selection, and the campaign
// selection's squad stage with its selection.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaignformstestsupport.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "formtestsupport.h"
#include "frontendmodelscenepicturesupport.h"
#include "frontendmodelscenetestsupport.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignentrysteps.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignsavegameselectionform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignselectionform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/frontendloaded.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"
#include "game/gameengine/savedgames.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/stationinfo.h"
#include "support/contentcapture.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"

namespace
{
using campaigntest::SoundServices;

// A co-operative match: connected or not, hosted here or not, its players each on a station
// that has acknowledged a change number of the description.
class CoopMatch : public Net::NoMatch
{
public:
    bool IsConnected() const override { return connected; }
    bool IsHost() const override { return host; }
    uint32_t GetPlayerCount() const override { return static_cast<uint32_t>(players.size()); }
    void GetPlayers(std::vector<Net::MatchPlayerInfo>& out) const override { out = players; }
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = Net::MatchInfo();
        out.changeNumber = changeNumber;
        return connected;
    }
    bool GetStationOfPlayer(uint64_t user, Net::StationInfo& out) const override
    {
        for (size_t i = 0; i < players.size(); ++i)
        {
            if (players[i].userID == user)
            {
                out = Net::StationInfo();
                out.ackedChangeNumber = i < acked.size() ? acked[i] : 0;
                return true;
            }
        }
        return false;
    }
    void SetJoinable(bool joinable) override { closed = !joinable; }
    void DisconnectAsync() override { connected = false; }

    void AddPlayer(uint64_t user, std::u16string name, int64_t ackedChange)
    {
        Net::MatchPlayerInfo player;
        player.userID = user;
        player.name = std::move(name);
        players.push_back(player);
        acked.push_back(ackedChange);
    }

    bool connected = true;
    bool host = true;
    int32_t changeNumber = 5;
    std::vector<Net::MatchPlayerInfo> players;
    std::vector<int64_t> acked;
    bool closed = false;
};

// How often a movie's journal holds a call of the name.
size_t CallCount(SFMovie* movie, const std::string& name)
{
    size_t count = 0;
    const GFxPtr<GFxMovieView> held(movie != nullptr ? movie->GetMovieView() : nullptr);
    const auto* view = dynamic_cast<const GFxMovieViewImpl*>(held.Get());
    if (view != nullptr)
    {
        view->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            { count += entry.kind == GFxJournalKind::Invoke && entry.name == name ? 1 : 0; });
    }
    return count;
}

// The last wide text argument of the calls of the name, as ASCII.
std::string LastWideArgument(SFMovie* movie, const std::string& name)
{
    std::string text;
    const GFxPtr<GFxMovieView> held(movie != nullptr ? movie->GetMovieView() : nullptr);
    const auto* view = dynamic_cast<const GFxMovieViewImpl*>(held.Get());
    if (view != nullptr)
    {
        view->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == name &&
                    !entry.args.empty() && entry.args[0].GetType() == GFxValue::StringW)
                {
                    const std::u16string wide(entry.args[0].GetStringW());
                    text.assign(wide.begin(), wide.end());
                }
            });
    }
    return text;
}

// The save selection over the sample campaigns, the account and the saved games in a
// temporary folder, its screen movie made by the movie loader.
class CampaignSaveEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.IsLoaded());
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("campaignentrytest"));
        ASSERT_TRUE(fs::FilePath::AddAlias("SAVE", "campaignentrytest", folder.Path(), 0));
        Net::SetLocalAccountFolder(folder.Path());
        Net::SignInLocalProfile();
        MonitorServices::SetInstance(&services);
        clock.SetCalendarSeconds(1000);
        Plat::Time::SetClock(&clock);
        form.SetNames("_root.screen", "campaign_save_game_selection_form.swf",
                      CampaignSaveGameSelectionForm::kFormId);
        form.SetMatch(&match);
        form.SetHostFunction(
            [this]
            {
                ++hosts;
                return false;  // no online service answers
            });
        form.SetQuickLoadFunction(
            [this](const std::string& name)
            {
                loaded.push_back(name);
                return true;
            });
    }
    void TearDown() override
    {
        DestroyWarRoomController();
        CampaignManager::Destroy();
        Plat::Time::SetClock(nullptr);
        MonitorServices::SetInstance(nullptr);
        Net::SetLocalAccountFolder({});
        fs::FilePath::RemoveAlias("SAVE", "campaignentrytest");
        testsupport::CloseUIInputRoad("campaignentrytest");
    }

    // The form shown over `named` saved slots, read back as the show step reads them, and
    // `unnamed` slots of states never written.
    CampaignManager& ShowWithSlots(int32_t named, int32_t unnamed)
    {
        CampaignManager::Create();
        CampaignManager& manager = *CampaignManager::Instance();
        for (int32_t i = 0; i < named; ++i)
        {
            const std::u16string name = u"Rook" + std::u16string(1, char16_t(u'A' + i));
            const int32_t slot = manager.AddNewCampaign("xp2_ordovar", LocString(name), 1);
            manager.ActivateSaveSlot(slot, true, false);
            manager.SaveCampaignState(false, false);
        }
        form.Initialize(BaseForm::ChildRequest());
        EXPECT_EQ(manager.GetSaveSlotCount(), named);
        for (int32_t i = 0; i < unnamed; ++i)
        {
            EXPECT_EQ(manager.AddNewCampaign("xp2_ordovar", LocString(u"Fresh"), 1), named + i);
        }
        return manager;
    }
    // A quick save of that name in the saved games.
    void WriteQuickSave(const std::string& name) { folder.Write(name + ".sv", "a quick save"); }
    SFMovie* Screen() const
    {
        return FormScreenMovie::Find(CampaignSaveGameSelectionForm::kFormId);
    }

    testsupport::SampleCampaignData data;
    testsupport::TempFolder folder;
    SoundServices services;
    Plat::VirtualClock clock;
    CoopMatch match;
    formtest::RecordedMovie host;
    CampaignSaveGameSelectionForm form{&host.movie};
    int32_t hosts = 0;
    std::vector<std::string> loaded;
};

TEST(CampaignSlotIndexTest, OnlyADecimalIndexOfAListedSlotCounts)
{
    struct Case
    {
        const char* text;
        int32_t index;  // -1: none
    };
    const Case cases[] = {
        {"0", 0},  {"2", 2},   {"3", -1},  {"-1", -1},          {"", -1},
        {"x", -1}, {"1x", -1}, {" 1", -1}, {"99999999999", -1}, {"+1", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::optional<int32_t> index =
            CampaignSaveGameSelectionForm::ParseSlotIndex(c.text, 3);
        EXPECT_EQ(index.value_or(-1), c.index);
    }
    EXPECT_FALSE(CampaignSaveGameSelectionForm::ParseSlotIndex(nullptr, 3));
}

// Texts that are no index of a listed slot change nothing for any of the three slot events;
// the first slot's own text does act.
TEST_F(CampaignSaveEntryTest, ASlotTextOutsideTheListDoesNothing)
{
    CampaignManager& manager = ShowWithSlots(2, 0);
    WriteQuickSave(manager.GetSaveSlotName(0));
    for (const char* text : {"2", "-1", "", "one", "0x0", "4294967296"})
    {
        SCOPED_TRACE(text);
        form.OnChooseCampaign(text);
        form.OnQuickLoad(text);
        form.OnDeleteCampaign(text);
        EXPECT_EQ(form.GetChosenSaveIndex(), -1);
        EXPECT_EQ(form.GetDeleteIndex(), -1);
        EXPECT_TRUE(loaded.empty());
        EXPECT_FALSE(WarRoomController::Exists());
        EXPECT_EQ(manager.GetSaveSlotCount(), 2);
    }
    // The older row buttons take no text but a decimal index either.
    for (const char* text : {"-1", "", "one", "0x0", "4294967296"})
    {
        SCOPED_TRACE(text);
        form.OnChooseSave(text);
        form.OnReplaceSave(text);
        EXPECT_EQ(form.GetSelectedIndex(), -1);
        EXPECT_EQ(form.GetChosenSaveIndex(), -1);
    }
    form.OnQuickLoad("0");
    EXPECT_EQ(loaded, std::vector<std::string>{manager.GetSaveSlotName(0)});
    form.OnDeleteCampaign("1");
    EXPECT_EQ(form.GetDeleteIndex(), 1);
}

// A quick load plays its sounds in every case, and loads only a slot that has a file name and a
// quick save of that name.
TEST_F(CampaignSaveEntryTest, AQuickLoadNeedsTheSlotsNameAndItsQuickSave)
{
    CampaignManager& manager = ShowWithSlots(2, 1);
    WriteQuickSave(manager.GetSaveSlotName(0));
    ASSERT_STRNE(manager.GetSaveSlotName(1), "");
    ASSERT_STREQ(manager.GetSaveSlotName(2), "");
    struct Case
    {
        const char* slot;
        bool loads;
    };
    const Case cases[] = {{"2", false}, {"1", false}, {"0", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        loaded.clear();
        services.sounds.clear();
        form.OnQuickLoad(c.slot);
        EXPECT_EQ(services.sounds, (std::vector<int32_t>{2, 14}));
        EXPECT_EQ(loaded.size(), c.loads ? 1u : 0u);
    }
    // Without a campaign session nothing plays and nothing loads.
    CampaignManager::Destroy();
    services.sounds.clear();
    loaded.clear();
    form.OnQuickLoad("0");
    EXPECT_TRUE(services.sounds.empty());
    EXPECT_TRUE(loaded.empty());
}

// Offline the show step still lists the slots: the refused host goes on alone, and a new
// campaign (button 1: the prologue) opens the War Room at once, the menus hidden. A host alone
// in a connected match does the same.
TEST_F(CampaignSaveEntryTest, AHostAloneEntersTheWarRoomAtOnce)
{
    for (const bool connected : {false, true})
    {
        SCOPED_TRACE(connected);
        match.connected = connected;
        match.players.clear();
        match.acked.clear();
        match.AddPlayer(11, u"Aldric", 0);
        hosts = 0;
        form.Initialize(BaseForm::ChildRequest());
        EXPECT_EQ(hosts, connected ? 0 : 1);
        EXPECT_EQ(CallCount(Screen(), "SetCampaignInfo"), connected ? 2u : 1u);
        ASSERT_TRUE(Screen()->IsVisible());

        form.OnNewCampaignAnswer(0, 1);
        ASSERT_TRUE(WarRoomController::Exists());
        const CampaignState* state = CampaignManager::Instance()->GetCurrentState();
        ASSERT_NE(state, nullptr);
        EXPECT_STREQ(state->GetCampaignId(), "xp2_prologue");
        EXPECT_FALSE(form.IsCampaignStarting());
        EXPECT_FALSE(Screen()->IsVisible());
        DestroyWarRoomController();
    }
}

// A host with a partner waits until every station has acknowledged the description's change
// and the campaign network is not busy; fewer than two players are ready at once.
TEST_F(CampaignSaveEntryTest, TheStartWaitsForThePartnersStation)
{
    struct Case
    {
        const char* what;
        std::vector<int64_t> acked;  // one per player
        bool busy;
        bool ready;
    };
    const Case cases[] = {
        {"alone", {3}, false, true},
        {"partner behind", {5, 4}, false, false},
        {"partner in step", {5, 5}, false, true},
        {"network busy", {5, 5}, true, false},
    };
    ShowWithSlots(1, 0);
    CampaignNetwork* network = CampaignManager::Instance()->GetNetwork();
    ASSERT_NE(network, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        match.players.clear();
        match.acked.clear();
        for (size_t i = 0; i < c.acked.size(); ++i)
        {
            match.AddPlayer(11 + i, i == 0 ? u"Aldric" : u"Bren", c.acked[i]);
        }
        network->SetBusy(c.busy);
        EXPECT_EQ(CampaignEntrySteps::IsPartnerReady(&match), c.ready);

        WarRoomController* controller = CreateWarRoomController();
        const int32_t modal = controller->GetModalCount();
        Screen()->SetVisible(true);
        form.SetCampaignStarting(true);
        form.OnUpdate(0.1f);
        EXPECT_EQ(form.IsCampaignStarting(), !c.ready);
        EXPECT_EQ(controller->GetModalCount(), c.ready ? modal - 1 : modal);
        EXPECT_EQ(Screen()->IsVisible(), !c.ready);
        DestroyWarRoomController();
    }
    network->SetBusy(false);
}

// The partner's screen shows the host's name and asks the campaign network for its waiting
// notice no more often than every three seconds.
TEST_F(CampaignSaveEntryTest, ThePartnersNoticeGoesAtMostOnceInThreeSeconds)
{
    match.host = false;
    match.AddPlayer(11, u"Aldric", 5);
    match.AddPlayer(12, u"Bren", 5);
    form.Initialize(BaseForm::ChildRequest());
    CampaignNetwork* network = CampaignManager::Instance()->GetNetwork();
    ASSERT_NE(network, nullptr);
    std::vector<int32_t> requests;
    for (int32_t second = 0; second <= 7; ++second)
    {
        form.OnUpdate(1.0f);
        requests.push_back(network->GetWaitingNoticeRequests());
        clock.Advance(1000000);
    }
    EXPECT_EQ(requests, (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 2, 2}));
    const std::u16string waiting = CampaignEntrySteps::MakeWaitingForText(u"Aldric");
    EXPECT_EQ(LastWideArgument(Screen(), "SetWaitingFor"),
              std::string(waiting.begin(), waiting.end()));
    // A partner's screen gets no slot details.
    EXPECT_EQ(CallCount(Screen(), "SetCampaignInfo"), 0u);
}

// A partner joining sends the slots without details once two players are in; a player
// leaving sends them again with details, but only while the session has a current campaign.
TEST_F(CampaignSaveEntryTest, MatchEventsSendTheSlotsAgain)
{
    struct Case
    {
        const char* what;
        int32_t event;
        size_t players;
        const char* campaign;  // the current campaign key
        size_t resets;
        size_t slotLists;
    };
    const Case cases[] = {
        {"partner joined", Net::kMatchEventAddPlayer, 2, "", 1, 1},
        {"host alone", Net::kMatchEventAddPlayer, 1, "", 0, 0},
        {"player left", Net::kMatchEventRemovePlayer, 1, "xp2_ordovar", 1, 1},
        {"left without a campaign", Net::kMatchEventRemovePlayer, 1, "", 0, 0},
        {"other event", Net::kMatchEventMatchInfoUpdated, 2, "xp2_ordovar", 0, 0},
    };
    form.Initialize(BaseForm::ChildRequest());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        match.players.clear();
        match.acked.clear();
        for (size_t i = 0; i < c.players; ++i)
        {
            match.AddPlayer(11 + i, i == 0 ? u"Aldric" : u"Bren", 5);
        }
        CampaignManager::Instance()->SetCurrentCampaignKey(c.campaign);
        const size_t resets = CallCount(Screen(), "Reset");
        const size_t lists = CallCount(Screen(), "SetCampaignInfo");
        if (c.event == Net::kMatchEventAddPlayer)
        {
            form.OnMatchEvent(Net::AddPlayerEvent(match.players.back()));
        }
        else if (c.event == Net::kMatchEventRemovePlayer)
        {
            Net::DepartedPlayerInfo departed;
            departed.userID = 12;
            departed.name = u"Bren";
            form.OnMatchEvent(Net::RemovePlayerEvent(departed));
        }
        else
        {
            form.OnMatchEvent(Net::MatchInfoUpdatedEvent(Net::MatchInfo(), Net::MatchInfo()));
        }
        EXPECT_EQ(CallCount(Screen(), "Reset") - resets, c.resets);
        EXPECT_EQ(CallCount(Screen(), "SetCampaignInfo") - lists, c.slotLists);
    }
}

// The front end's return from a campaign mission (kind 9) and from a game with a campaign
// (kind 2); other kinds are left to the front end's own steps.
TEST_F(CampaignSaveEntryTest, TheReturnFromACampaignMissionGoesBackIntoTheWarRoom)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        const char* campaign;  // the current campaign; null: no session
        bool complete;         // the campaign has come to its end
        bool settled;
        bool menus;
        const char* screen;
        bool warRoom;
        bool session;     // a campaign session afterwards
        bool newSession;  // a new session made once the front end has loaded
    };
    const Case cases[] = {
        {"mission over", 9, "xp2_ordovar", false, true, false, "", true, true, false},
        {"campaign over", 9, "xp2_ordovar", true, true, false, "", false, true, false},
        // The prologue's session ends; the new one waits for the mod the loading reads again.
        {"prologue over", 9, "xp2_prologue", false, true, true, "campaign_selection_form", false,
         false, true},
        {"no campaign", 9, nullptr, false, true, true, "main_menu", false, false, false},
        {"game left", 2, "xp2_ordovar", false, true, true, "main_menu", false, false, false},
        {"game without campaign", 2, nullptr, false, false, true, "", false, false, false},
        {"first start", 1, "xp2_ordovar", false, false, true, "", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CampaignManager::Destroy();
        if (c.campaign != nullptr)
        {
            CampaignManager::Create();
            CampaignManager& manager = *CampaignManager::Instance();
            const int32_t slot = manager.AddNewCampaign(c.campaign, LocString(u"Rook"), 1);
            ASSERT_GE(slot, 0);
            manager.ActivateSaveSlot(slot, true, false);
            if (c.complete)
            {
                manager.GetCurrentState()->SetComplete();
            }
        }
        FrontEndEntryRoute route;
        testsupport::TraceCapture back("FE -- Back in the War Room of ");
        EXPECT_EQ(OnFrontEndLoaded(c.kind, route), c.settled);
        EXPECT_EQ(route.menus, c.menus);
        EXPECT_EQ(route.screen, c.screen);
        EXPECT_EQ(WarRoomController::Exists(), c.warRoom);
        EXPECT_EQ(CampaignManager::Exists(), c.session);
        EXPECT_EQ(route.newCampaignSession, c.newSession);
        if (c.warRoom)
        {
            const WarRoomController& controller = *WarRoomController::Instance();
            EXPECT_TRUE(controller.IsActive());
            // The campaign was saved on the way back, after the reward choice was queued (it
            // plays first when the War Room shows, so the queue may be empty again).
            EXPECT_FALSE(CampaignManager::Instance()->GetCurrentSlot().fileName.empty());
            EXPECT_EQ(back.Lines(),
                      std::vector<std::string>{"FE -- Back in the War Room of xp2_ordovar, the "
                                               "reward choice queued, the campaign saved"});
        }
        else
        {
            EXPECT_TRUE(back.Lines().empty());
        }
        // A joined invitation readies the front end: an open War Room closes.
        services.RestoreFrontEndMovies();
        EXPECT_FALSE(WarRoomController::Exists());
    }
}

// Both sample campaigns carry the War Room's tutorial: three pages, the first with a text and
// a picture.
TEST_F(CampaignSaveEntryTest, TheSampleCampaignsHaveTheirTutorialPages)
{
    for (const char* campaign : {"xp2_ordovar", "xp2_prologue"})
    {
        SCOPED_TRACE(campaign);
        std::vector<GFxStoredValue> pages;
        ASSERT_TRUE(FEHelpers::WarRoom::LoadTutorialPages(campaign, pages));
        ASSERT_GE(pages.size(), 4u);
        EXPECT_EQ(pages[0].GetNumber(), 3.0);
        EXPECT_EQ(pages[3].GetNumber(), 2.0);  // the first page's widgets
    }
}

// ---------------------------------------------------------------------------------------------
// The campaign selection's stage over the sample campaigns

class CampaignStageTest
    : public campaigntest::CampaignSelectionFormTest<testsupport::SampleCampaignData>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(preload.IsLoaded());
        ASSERT_NO_FATAL_FAILURE(OpenForm());
        CampaignManager::Create();
        form->OnVisibilityChanged(true);
        ASSERT_NE(form->GetScene(), nullptr);
    }

    size_t Shown() const { return Recording().InvokeCount("_root.screen.Receive_ShowNewCampaign"); }
};

// The two sample campaigns share their leader squad: one model each, and selecting either
// model shows the first campaign in description order.
TEST_F(CampaignStageTest, TwoCampaignsOfOneSquadShowTheFirst)
{
    const CampaignManager& campaigns = *CampaignManager::Instance();
    ASSERT_EQ(campaigns.GetCampaignCount(), 2);
    ASSERT_EQ(campaigns.GetCampaignDescription(0)->GetLeaderSquadBlueprint(),
              campaigns.GetCampaignDescription(1)->GetLeaderSquadBlueprint());
    ASSERT_EQ(form->GetScene()->GetModelCount(), 2u);
    for (const int32_t model : {1, 0})
    {
        SCOPED_TRACE(model);
        CampaignManager::Instance()->SetCurrentCampaignKey("");
        EXPECT_TRUE(form->SelectModel(model));
        EXPECT_STREQ(CampaignManager::Instance()->GetCurrentCampaignKey(),
                     campaigns.GetCampaignEntry(0));
    }
}

// A click where no model stands, or a model index of none, changes nothing.
TEST_F(CampaignStageTest, AClickOnTheEmptyBackgroundChangesNothing)
{
    CampaignManager::Instance()->SetCurrentCampaignKey("xp2_prologue");
    form->OnClickBackground("");
    EXPECT_FALSE(form->SelectModel(2));
    EXPECT_FALSE(form->SelectModel(-1));
    EXPECT_EQ(Shown(), 0u);
    EXPECT_STREQ(CampaignManager::Instance()->GetCurrentCampaignKey(), "xp2_prologue");
    for (const std::shared_ptr<stagetest::VisualLog>& log : factory.logs)
    {
        EXPECT_TRUE(log->started.empty());
    }
}

// The stage over the build's sample models (the visualisation's animator visuals, not
// recording ones): each campaign's model stands on its numbered marker of the squad window.
class CampaignStageModelsTest
    : public campaigntest::CampaignSelectionFormTest<testsupport::SampleCampaignData>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(preload.IsLoaded());
        std::string error;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 48, error)) << error;  // null device
        device = true;
        ASSERT_TRUE(renderer.Start(error)) << error;
        FrontEndModelFactory::Install(nullptr);  // the visualisation's models
        ASSERT_NO_FATAL_FAILURE(OpenForm());
        CampaignManager::Create();
        form->OnVisibilityChanged(true);
        ASSERT_NE(form->GetScene(), nullptr);
    }
    void TearDown() override
    {
        campaigntest::CampaignSelectionFormTest<testsupport::SampleCampaignData>::TearDown();
        renderer.Stop();
        if (device)
        {
            testsupport::StopTestDevice();
        }
    }

    bool device = false;
    stagetest::StageRenderer renderer;
};

TEST_F(CampaignStageModelsTest, EachCampaignStandsOnItsMarker)
{
    testsupport::ContentCapture content;
    form->PopulateStage();
    const FrontEndModelScene& stage = *form->GetScene();
    ASSERT_EQ(stage.GetModelCount(), 2u);
    // The squad window's markers "unit_01" and "unit_02" (data/modelmake/samplearts.lua).
    const float markerX[] = {-1.8f, -0.6f};
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const Math::Matrix43f placed = stage.GetModel(i)->GetVisual().GetTransform();
        EXPECT_NEAR(placed.Row(3).x, markerX[i], 1e-4f);
        EXPECT_NEAR(placed.Row(3).y, 0.0f, 1e-4f);
        EXPECT_NEAR(placed.Row(3).z, 0.0f, 1e-4f);
    }
    EXPECT_EQ(content.Count("doesn't exist on the background model"), 0u);
    EXPECT_EQ(content.Count("Background model wasn't loaded"), 0u);
}
}  // namespace
