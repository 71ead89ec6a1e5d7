// The campaign entry screens: the selection's squad stage, which exists only with a campaign
// session and follows the front end's 3D view ownership, the cursor over its cell, the save
// selection's overwrite answer and way back, and the co-operative party panel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaignformstestsupport.h"
#include "engine/filesystem/filepath.h"
#include "formtestsupport.h"
#include "frontendmodelscenetestsupport.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignsavegameselectionform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/campaignselectionform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/campaignpartypanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "support/tempfolder.h"

namespace
{
// Ends in a slash because the movie test appends a bare file name to it. The sample data macro has
// to be a string literal, since the two parts are joined at compile time.
constexpr const char* kMovies = AFL2_SAMPLE_DATA "/UI/movies/front_end/";

using campaigntest::SoundServices;

// A match layer that is connected or not, with its players; counts disconnects.
class PartyMatch : public Net::NoMatch
{
public:
    bool IsConnected() const override { return connected; }
    // Replaces whatever the caller's list held, so a second call does not add the players again.
    void GetPlayers(std::vector<Net::MatchPlayerInfo>& out) const override { out = players; }
    void DisconnectAsync() override { ++disconnects; }

    bool connected = true;
    std::vector<Net::MatchPlayerInfo> players;
    int32_t disconnects = 0;
};

// ---------------------------------------------------------------------------------------------
// The selection's squad stage

class CampaignSelectionTest
    : public campaigntest::CampaignSelectionFormTest<stagetest::StageBlueprints>
{
protected:
    // The squad stage's blueprints load with the fixture as its preload. An assertion inside
    // OpenForm returns from that function alone, so the no-fatal-failure wrapper is what makes
    // SetUp itself fail, and gtest then skips the test body rather than running it with a null
    // form.
    void SetUp() override
    {
        ASSERT_TRUE(preload.IsLoaded()) << preload.Errors();
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "campaignselectiontest", AFL2_SAMPLE_DATA, 0));
        ASSERT_NO_FATAL_FAILURE(OpenForm());
    }
    // This override hides the base fixture's TearDown, so it has to call it. The form, movie and
    // campaign managers go first, while DATA still resolves, and the alias is removed last under
    // the same pair of names SetUp gave it.
    void TearDown() override
    {
        CampaignSelectionFormTest::TearDown();
        fs::FilePath::RemoveAlias("DATA", "campaignselectiontest");
    }
};

// SetUp creates no campaign session, so showing the form neither builds a stage nor takes the 3D
// view. The hide that follows has nothing to give up and must cope with that.
TEST_F(CampaignSelectionTest, WithoutACampaignSessionThereIsNoScene)
{
    form->OnVisibilityChanged(true);
    EXPECT_EQ(form->GetScene(), nullptr);
    EXPECT_FALSE(frontEnd.IsActiveOwner(CampaignSelectionForm::kActiveOwner));
    form->OnVisibilityChanged(false);
    EXPECT_EQ(form->GetScene(), nullptr);
}

// Hiding gives the 3D view up, which drops the stage; showing again with the session builds a
// new one. Showing while a stage exists keeps it.
TEST_F(CampaignSelectionTest, HideThenShowRebuildsTheScene)
{
    CampaignManager::Create();
    form->OnVisibilityChanged(true);
    const FrontEndModelScene* first = form->GetScene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSceneScript(), CampaignSelectionForm::kSceneScript);
    EXPECT_TRUE(frontEnd.IsActiveOwner(CampaignSelectionForm::kActiveOwner));
    // A second show with no hide between. The same pointer proves that the stage was kept and not
    // rebuilt.
    form->OnVisibilityChanged(true);
    EXPECT_EQ(form->GetScene(), first);

    form->OnVisibilityChanged(false);
    EXPECT_EQ(form->GetScene(), nullptr);
    EXPECT_FALSE(frontEnd.IsActiveOwner(CampaignSelectionForm::kActiveOwner));

    form->OnVisibilityChanged(true);
    // Checked against null and not against the first pointer, because a new stage may be allocated
    // at the address the old one freed.
    EXPECT_NE(form->GetScene(), nullptr);
    EXPECT_TRUE(frontEnd.IsActiveOwner(CampaignSelectionForm::kActiveOwner));

    // The session gone, the next visible moment builds nothing.
    form->OnVisibilityChanged(false);
    // The session ends while the form is hidden and has no stage, so the show that follows is what
    // meets the missing session.
    CampaignManager::Destroy();
    form->OnVisibilityChanged(true);
    EXPECT_EQ(form->GetScene(), nullptr);
}

// Another owner taking the 3D view ends the form's ownership: the stage goes with it.
TEST_F(CampaignSelectionTest, AnotherOwnerOfTheViewDropsTheScene)
{
    CampaignManager::Create();
    form->OnVisibilityChanged(true);
    ASSERT_NE(form->GetScene(), nullptr);
    // No second owner is named here: clearing the form's own ownership is enough, and the stage
    // must be gone as soon as the call returns, with no hide of the form.
    frontEnd.ClearActiveOwner(CampaignSelectionForm::kActiveOwner);
    EXPECT_EQ(form->GetScene(), nullptr);
}

// The result is the cursor's offset into the cell as a fraction of its size. For (299, 149) that
// is (299 - 100) / 200 = 0.995 and (149 - 50) / 100 = 0.99. The left edge at x = 100 and the
// bottom edge at y = 50 + 100 = 150 already count as outside.
TEST(CampaignSelectionCursor, OnlyAPointStrictlyInsideTheCellMaps)
{
    struct Case
    {
        const char* what;
        float mouseX, mouseY;
        bool mapped;
        float x, y;
    };
    // A cell of 200 x 100 at (100, 50).
    const Case cases[] = {
        {"centre", 200.0f, 100.0f, true, 0.5f, 0.5f},
        {"near the far corner", 299.0f, 149.0f, true, 0.995f, 0.99f},
        {"on the left edge", 100.0f, 100.0f, false, -1.0f, -1.0f},
        {"on the bottom edge", 200.0f, 150.0f, false, -1.0f, -1.0f},
        {"outside", 20.0f, 20.0f, false, -1.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both outputs start at -1, which no mapped point can give, so the rows that do not map
        // also check that no fraction was written.
        float x = -1.0f;
        float y = -1.0f;
        EXPECT_EQ(CampaignSelectionForm::MapCursorToCell(c.mouseX, c.mouseY, 100.0f, 50.0f, 200.0f,
                                                         100.0f, x, y),
                  c.mapped);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
}

// ---------------------------------------------------------------------------------------------
// The save selection

class CampaignSaveSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MonitorServices::SetInstance(&services);
        form.SetMatch(&match);
        // Stands in for the form's own start of a new campaign: it notes the index it is given and
        // reports success, so these tests need no campaign data.
        form.SetNewCampaignFunction(
            [this](int32_t index)
            {
                started.push_back(index);
                return true;
            });
    }
    // Runs after a failed assertion too, so no session leaks into the next test. The services are
    // a member of the fixture and die with it, so the global pointer to them has to be cleared
    // here.
    void TearDown() override
    {
        CampaignManager::Destroy();
        MonitorServices::SetInstance(nullptr);
    }

    SoundServices services;
    PartyMatch match;
    // Must stay declared before the form, whose initializer takes the address of the movie inside
    // it; members are built in declaration order.
    formtest::RecordedMovie movie;
    CampaignSaveGameSelectionForm form{&movie.movie};
    std::vector<int32_t> started;
};

// Only answer 3 replaces the chosen save (and forgets the index); any other answer keeps it.
// Without a campaign session the answer does nothing at all.
TEST_F(CampaignSaveSelectionTest, AnOverwriteAnswerOtherThanThreeKeepsTheIndex)
{
    struct Case
    {
        bool session;
        int32_t answer;
        std::vector<int32_t> started;
        int32_t index;
        size_t sounds;
    };
    // Row one: answer 3 with a session starts a campaign for index 2, resets the index to -1 and
    // plays one sound. Answers 4, 1 and 2 play their sound but start nothing and keep 2. The last
    // row repeats answer 3 without a session, and then not even a sound is played.
    const Case cases[] = {
        {true, 3, {2}, -1, 1}, {true, 4, {}, 2, 1},  {true, 1, {}, 2, 1},
        {true, 2, {}, 2, 1},   {false, 3, {}, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        // All rows share one fixture, so what the row before recorded is cleared before this one
        // is counted.
        started.clear();
        services.sounds.clear();
        if (c.session)
        {
            CampaignManager::Create();
        }
        form.OnReplaceSave("2");
        // Setting the index outright gives each row the same start of 2, also after the first
        // row's answer has reset it to -1.
        form.SetChosenSaveIndex(2);  // as the replace button chose it
        form.OnOverwriteAnswer(0, c.answer);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(form.GetChosenSaveIndex(), c.index);
        EXPECT_EQ(services.sounds.size(), c.sounds);
        // Ends this row's session so that the last row really runs without one. That row also gets
        // here with no session to destroy, as does TearDown afterwards.
        CampaignManager::Destroy();
    }
}

// The movie passes the index as text. Without a session the choice is dropped and the selection
// stays at -1; with one, "4" becomes index 4.
TEST_F(CampaignSaveSelectionTest, ChoosingASaveNeedsACampaignSession)
{
    form.OnChooseSave("4");
    EXPECT_EQ(form.GetSelectedIndex(), -1);
    CampaignManager::Create();
    form.OnChooseSave("4");
    EXPECT_EQ(form.GetSelectedIndex(), 4);
}

// Leaving disconnects a connected co-operative match first; either way the session is deleted
// with the cancel and wipe sounds.
TEST_F(CampaignSaveSelectionTest, LeavingDisconnectsAConnectedMatchFirst)
{
    for (const bool connected : {true, false})
    {
        SCOPED_TRACE(connected);
        match.connected = connected;
        match.disconnects = 0;
        services.sounds.clear();
        // Leaving deletes the session, so each round needs a fresh one.
        CampaignManager::Create();
        form.LeaveMatchAndBack();
        EXPECT_EQ(match.disconnects, connected ? 1 : 0);
        EXPECT_FALSE(CampaignManager::Exists());
        // Compares the whole list, so it checks the order, cancel before wipe, and that no other
        // sound is played.
        EXPECT_EQ(services.sounds,
                  (std::vector<int32_t>{CampaignSaveGameSelectionForm::kCancelSound,
                                        CampaignSaveGameSelectionForm::kWipeSound}));
    }
}

// Without a test's own start, answer 3 replaces the chosen save over the sample campaign: the
// save is deleted and a new campaign under its commander is made and entered.
TEST(CampaignSaveReplaceTest, AnswerThreeReplacesTheSaveWithANewCampaign)
{
    // A plain test without the save selection fixture, because that fixture replaces the start
    // function and the form's own start is what is tested here.
    testsupport::SampleCampaignData data;
    ASSERT_TRUE(data.IsLoaded());
    testsupport::TempFolder folder;
    // Points the local account at a temporary folder for the length of the test; the last line
    // sets it back to an empty path.
    Net::SetLocalAccountFolder(folder.Path());
    SoundServices services;
    MonitorServices::SetInstance(&services);
    CampaignManager::Create();
    CampaignManager* manager = CampaignManager::Instance();
    manager->SetCurrentCampaignKey("xp2_ordovar");
    ASSERT_GE(manager->AddNewCampaign("xp2_ordovar", LocString(u"Old Guard"), 1), 0);
    ASSERT_EQ(manager->GetSaveSlotCount(), 1);
    // Kept for comparing addresses alone. The replace deletes the save it points to, so it must
    // not be read after the answer.
    const CampaignState* before = manager->GetSaveSlotState(0);

    formtest::RecordedMovie movie;
    CampaignSaveGameSelectionForm form(&movie.movie);
    form.OnReplaceSave("0");
    form.OnOverwriteAnswer(0, CampaignSaveGameSelectionForm::kOverwriteYes);
    EXPECT_EQ(form.GetChosenSaveIndex(), -1);
    ASSERT_EQ(manager->GetSaveSlotCount(), 1);
    EXPECT_NE(manager->GetSaveSlotState(0), before);
    // The new campaign is also the current one, and it carries the name of the commander whose
    // save it replaced.
    const CampaignState* current = manager->GetCurrentState();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetCommanderName().GetText(), u"Old Guard");

    // An index of no save deletes nothing.
    form.OnReplaceSave("5");
    form.OnOverwriteAnswer(0, CampaignSaveGameSelectionForm::kOverwriteYes);
    EXPECT_EQ(manager->GetSaveSlotCount(), 1);

    // Undone by hand, since no fixture does it. The war room controller goes before the campaign
    // manager, and the monitor services are cleared before the local object they point to leaves
    // scope.
    DestroyWarRoomController();
    CampaignManager::Destroy();
    MonitorServices::SetInstance(nullptr);
    Net::SetLocalAccountFolder({});
}

// ---------------------------------------------------------------------------------------------
// The party panel

Net::MatchPlayerInfo Player(uint64_t user, std::u16string name)
{
    Net::MatchPlayerInfo player;
    player.userID = user;
    player.name = std::move(name);
    return player;
}

TEST(CampaignPartyPanelTest, VisibleExactlyWhileConnectedAndRefreshedOnMatchChanges)
{
    struct Case
    {
        const char* what;
        bool connected;
        // The -1 picks no event branch below, so such a row tests the first show by itself.
        int32_t event;  // -1: the show only
        bool local;     // the removed player is this machine's
        bool visible;
        size_t lists;  // "Receive_PopulateList" calls
    };
    // The first show fills the list once, even when the match is not connected and the panel stays
    // hidden. Only the match info event fills it again, giving 1 + 1 = 2, and it does so for a
    // disconnected match too. A removed player or a host migration leaves the count at 1.
    const Case cases[] = {
        {"shown connected", true, -1, false, true, 1},
        {"shown not connected", false, -1, false, false, 1},
        {"the local player removed", true, Net::kMatchEventRemovePlayer, true, false, 1},
        {"another player removed", true, Net::kMatchEventRemovePlayer, false, true, 1},
        {"match changed", true, Net::kMatchEventMatchInfoUpdated, false, true, 2},
        {"match changed, disconnected", false, Net::kMatchEventMatchInfoUpdated, false, false, 2},
        {"host migration", true, Net::kMatchEventHostMigration, false, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PartyMatch match;
        match.players = {Player(11, u"Host"), Player(12, u"Partner")};
        formtest::RecordedMovie movie;
        CampaignPartyPanel panel(&movie.movie);
        panel.SetNames("_root.party", "campaign_party_panel.swf", CampaignPartyPanel::kFormId);
        panel.SetMatch(&match);
        // Rows with an event are first shown connected, and the row's own state is set after
        // Initialize. "match changed, disconnected" therefore opens visible and has to be hidden
        // by the event.
        match.connected = c.event == -1 ? c.connected : true;
        panel.Initialize(BaseForm::ChildRequest());
        match.connected = c.connected;
        if (c.event == Net::kMatchEventRemovePlayer)
        {
            Net::DepartedPlayerInfo departed;
            // The local player is 12, the partner, and the other is the host, 11. The panel hides
            // when the local one is removed.
            departed.userID = c.local ? 12 : 11;
            departed.isLocal = c.local;
            panel.OnMatchEvent(Net::RemovePlayerEvent(departed));
        }
        else if (c.event == Net::kMatchEventMatchInfoUpdated)
        {
            // Both match infos are empty and equal, so the refresh comes from the event itself and
            // not from a difference between them.
            panel.OnMatchEvent(Net::MatchInfoUpdatedEvent(Net::MatchInfo(), Net::MatchInfo()));
        }
        else if (c.event == Net::kMatchEventHostMigration)
        {
            panel.OnMatchEvent(Net::HostMigrationEvent(11, 12, Net::StationInfo()));
        }
        EXPECT_EQ(panel.IsClipVisible(), c.visible);
        EXPECT_EQ(movie.Recording().InvokeCount("_root.party.Receive_PopulateList"), c.lists);
        // Two voice updates go with each filling of the two-player list, so a row with 2 lists
        // expects 4.
        EXPECT_EQ(movie.Recording().InvokeCount("_root.party.Receive_UpdateVoice"), 2u * c.lists);
    }
}

// ---------------------------------------------------------------------------------------------
// The movies

TEST(CampaignFormMovies, OurDescriptionsKeepTheFormsContracts)
{
    struct Case
    {
        const char* movie;
        UIContract contract;
    };
    const Case cases[] = {
        {"campaign_selection_form.uid",
         {{"/squad_view", "/title", "/clickable_background", "/start_campaign", "/button_back"},
          {"Reset", "SetWaitingFor", "Receive_ShowNewCampaign", "GetDifficulty",
           "ResetNewCampaignName"},
          {"OnClickBackground", "OnNewCampaign", "OnBack"}}},
        {"campaign_save_game_selection_form.uid",
         {{"/save_0", "/save_4", "/replace_0", "/replace_4", "/quickload_0", "/delete_4",
           "/new_campaign", "/button_back"},
          {"Reset", "SetCampaignInfo", "SetPageText", "SetWaitingFor"},
          {"OnChooseCampaign", "OnQuickLoad", "OnDeleteCampaign", "OnReplaceSave",
           "Send_NewCampaign", "OnBack"}}},
        {"campaign_party_panel.uid",
         {{"/row_0", "/row_1/name"},
          {"Receive_PopulateList", "Receive_UpdateVoice", "Receive_SetVisible"},
          {"OnItemClick"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.movie);
        GFxMovieData movie;
        std::string error;
        // A description that fails to load ends the whole test, since the contract check below
        // needs a loaded movie; the loader's error text is printed with the failure.
        ASSERT_TRUE(LoadUIDescriptionFile((std::string(kMovies) + c.movie).c_str(), movie, error))
            << error;
        // An empty result means the contract is met. Comparing with an empty list, rather than
        // testing for emptiness, makes gtest print the entries that were returned.
        EXPECT_EQ(CheckUIContract(movie, c.contract, nullptr), std::vector<std::string>{});
    }
}
}  // namespace
