// The lobby's player list and hero selection as the front end shows them over the set-up
// screen, clicked through the program's input road the way the lobby's UI scripts click them:
// the ready mark of the own row, the own row's hero button, a hero and accept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/playerlistpanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "kits/gfx/runtime/gfxclipinstance.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "lobbysetuptestsupport.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "support/uiinputroad.h"

namespace
{
using namespace lobbysetuptest;

// The lobby's screens on the input road, with the front end's popup menu.
class LobbyPanelsRoadTest : public LobbyScreenEnvironment
{
protected:
    void SetUp() override
    {
        LobbyScreenEnvironment::SetUp();
        SFMovieManager::Instance()->AddMovie(new PopupMenuManager(), PopupMenuManager::kLayer);
        SFMovieManager::Instance()->Update(0.0f);
    }
    void ShowLobby()
    {
        auto* init = new GameSetupForm::InitData();
        init->returnForm = "main_menu";
        init->keepSlots = 1;  // the tests lay the slots out by hand
        m_forms->SetStartScreen(GameSetupForm::kFormId);
        TransitionToScreenWithCallback(GameSetupForm::kFormId, init);
    }
};

TEST_F(LobbyPanelsRoadTest, TheOwnRowsReadyMarkAndHeroButtonLeadToAChosenRaceAndHero)
{
    lobby.AddPlayer(kHostUser, kHostStation, 0, false, lobby.match.changeNumber, 0);
    lobby.AddPlayer(kClientUser, kClientStation, 1, true, lobby.match.changeNumber, 1);
    ShowLobby();
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/game_setup_movie' }\n"
        "step { frame = 1, wait = 'ui/movies/front_end/player_list_panel' }\n"
        "step { after = 4, expect = 'Receive_ShowSlot1', movie = 'player_list_panel' }\n"
        "step { after = 2, click = 'player_list_panel:/slot_0_ready' }\n"
        "step { after = 2, expect = 'OnReadyClick', movie = 'player_list_panel', args = { '0' } }\n"
        "step { after = 2, click = 'player_list_panel:/slot_0_hero' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/hero_selection_panel', frames = 30 }\n"
        "step { after = 2, click = 'hero_selection_panel:/heroes_mc/hero_2' }\n"
        "step { after = 2, click = 'hero_selection_panel:/heroes_mc/race_1' }\n"
        "step { after = 2, click = 'hero_selection_panel:/heroes_mc/hero_0' }\n"
        "step { after = 2, click = 'hero_selection_panel:/heroes_mc/button_accept' }\n"
        "step { after = 2, expect = 'OnClickAccept', movie = 'hero_selection_panel' }\n");
    testsupport::RunUIFrames(driver, 80);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());

    // The ready mark made the host ready.
    ASSERT_FALSE(lobby.readyRequests.empty());
    EXPECT_EQ(lobby.readyRequests[0], std::make_pair(kHostUser, true));
    // Opening the panel reports the slot's race with its hero, a race button the second race
    // of the mod, accept the hero picked of it.
    ASSERT_GE(lobby.requests.size(), 2u);
    const LobbyMatch::SlotRequest& accepted = lobby.requests.back();
    EXPECT_EQ(accepted.user, kHostUser);
    EXPECT_EQ(accepted.slot, 0);
    EXPECT_EQ(accepted.hero, 0);
    EXPECT_EQ(accepted.race, gameinfotest::kVesk);
    const auto* heroes =
        dynamic_cast<const HeroSelectPanel*>(m_forms->FindForm(HeroSelectPanel::kFormId));
    ASSERT_NE(heroes, nullptr);
    EXPECT_FALSE(heroes->IsShowing());
    EXPECT_EQ(heroes->GetRememberedHero(gameinfotest::kOrdovars), 2);
    // Its army drop-down was made on its own screen.
    const FormScreenMovie* heroScreen = FormScreenMovie::Find(HeroSelectPanel::kFormId);
    ASSERT_NE(heroScreen, nullptr);
    const GFxPtr<GFxMovieView> heroView(heroScreen->GetMovieView());
    EXPECT_EQ(heroView->GetJournal().Count(GFxJournalKind::Invoke, "Receive_CreateDropDownBox"),
              1u);

    // A match update refreshes the rows at once: both players ready (green marks), with their
    // names; the rows past the two slots hidden. The list itself is pushed once, by the game
    // options panel of the set-up form: the player list leaves it to that panel.
    ASSERT_NE(m_forms->FindForm(PlayerListPanel::kOptionsPanelFormId), nullptr);
    FormScreenMovie* screen = FormScreenMovie::Find(PlayerListPanel::kFormId);
    ASSERT_NE(screen, nullptr);
    const GFxPtr<GFxMovieView> held(screen->GetMovieView());
    const auto* view = dynamic_cast<const GFxMovieViewImpl*>(held.Get());
    ASSERT_NE(view, nullptr);
    const uint64_t before = held->GetJournal().TotalRecorded();
    Net::ListenerRegistry::Instance().DispatchEvent(
        Net::MatchInfoUpdatedEvent(lobby.match, lobby.match));
    size_t pushes = 0;
    held->GetJournal().ForEach(
        [&pushes, before](const GFxJournalEntry& entry)
        {
            pushes += entry.sequence >= before && entry.kind == GFxJournalKind::Invoke &&
                      entry.name == "Receive_PopulatePlayerList";
        });
    EXPECT_EQ(pushes, 1u);
    for (int32_t row = 0; row < 2; ++row)
    {
        SCOPED_TRACE(row);
        const std::string path = "/slot_" + std::to_string(row);
        const GFxClipInstance* mark = view->FindClip(path + "_ready/up");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->fillColor, 0xFF2E8B3Au);
        ASSERT_NE(view->FindClip(path + "/label"), nullptr);
        EXPECT_EQ(view->FindClip(path + "/label")->text, lobby.match.slots[row].name);
    }
    ASSERT_NE(view->FindClip("/slot_2"), nullptr);
    EXPECT_FALSE(view->FindClip("/slot_2")->visible);
}
// The host gives a closed slot to a computer player through the slot's popup menu.
TEST_F(LobbyPanelsRoadTest, TheHostAddsAComputerThroughAClosedSlotsPopup)
{
    lobby.AddPlayer(kHostUser, kHostStation, 0, false, lobby.match.changeNumber, 0);
    lobby.AddSlot(Net::kSlotClosed, 0, 1, Net::kNoRace, 255, u"");
    ShowLobby();
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/player_list_panel' }\n"
        "step { after = 4, click = 'player_list_panel:/slot_1' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/popup_menu', frames = 30 }\n"
        "step { after = 2, click = 'popup_menu:/menu/item2' }\n");
    testsupport::RunUIFrames(driver, 60);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    ASSERT_FALSE(lobby.slotWrites.empty());
    const LobbyMatch::SlotWrite& write = lobby.slotWrites.back();
    EXPECT_EQ(write.slot, 1);
    EXPECT_EQ(write.status, Net::kSlotComputer);
    EXPECT_EQ(lobby.match.slots[1].raceStat1, 2);  // the third difficulty
}
// The lobby run's road to a computer player of difficulty 2: the host clicks an empty row,
// its menu opens, and the third difficulty entry fills the slot. Online the menu begins with
// the invitation, so the entry is item 3; on the local network item 2.
TEST_F(LobbyPanelsRoadTest, TheHostAddsAComputerThroughAnEmptySlotsPopup)
{
    struct Case
    {
        const char* name;
        uint32_t serviceType;
        const char* entry;
    };
    for (const Case& c :
         {Case{"online", Net::AdvertisementInfo::kServiceLobby, "item3"},
          Case{"local network", Net::AdvertisementInfo::kServiceLocalNetwork, "item2"}})
    {
        SCOPED_TRACE(c.name);
        lobby.match.slots.clear();
        lobby.match.stations.clear();
        lobby.slotWrites.clear();
        lobby.match.serviceType = c.serviceType;
        lobby.AddPlayer(kHostUser, kHostStation, 0, false, lobby.match.changeNumber, 0);
        lobby.AddPlayer(kClientUser, kClientStation, 1, true, lobby.match.changeNumber, 1);
        lobby.AddSlot(Net::kSlotPlayer, 0, 0, Net::kNoRace, 255, u"");
        ShowLobby();
        const std::string script =
            "step { frame = 1, wait = 'ui/movies/front_end/player_list_panel' }\n"
            "step { after = 4, click = 'player_list_panel:/slot_2' }\n"
            "step { after = 0, wait = 'ui/movies/front_end/popup_menu', frames = 30 }\n"
            "step { after = 2, click = 'popup_menu:/menu/" +
            std::string(c.entry) + "' }\n";
        UIDriver driver = testsupport::Driver(script);
        testsupport::RunUIFrames(driver, 60);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_TRUE(driver.IsDone());
        ASSERT_FALSE(lobby.slotWrites.empty());
        EXPECT_EQ(lobby.slotWrites.back().slot, 2);
        EXPECT_EQ(lobby.match.slots[2].status, Net::kSlotComputer);
        EXPECT_EQ(lobby.match.slots[2].raceStat1, 2);
    }
}
// The set-up form's own hero button on a slot without a race yet: the panel shows the first
// race of the mod with its heroes, and a hero picked there makes that race the choice.
TEST_F(LobbyPanelsRoadTest, ASlotWithoutARaceShowsTheFirstRaceToChooseFrom)
{
    lobby.AddPlayer(kHostUser, kHostStation, 0, false, lobby.match.changeNumber, 0);
    lobby.match.slots[0].raceID = Net::kNoRace;
    lobby.match.slots[0].factionID = Net::kNoRace;
    ShowLobby();
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/game_setup_movie' }\n"
        "step { frame = 1, wait = 'ui/movies/front_end/player_list_panel' }\n"
        "step { after = 4, click = 'game_setup_movie:/button_select_hero' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/hero_selection_panel', frames = 30 }\n"
        "step { after = 2, expect = 'Receive_SetRaceTitle', movie = 'hero_selection_panel' }\n"
        "step { after = 0, click = 'hero_selection_panel:/heroes_mc/hero_1' }\n"
        "step { after = 2, click = 'hero_selection_panel:/heroes_mc/button_accept' }\n");
    testsupport::RunUIFrames(driver, 60);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    ASSERT_FALSE(lobby.requests.empty());
    EXPECT_EQ(lobby.requests.back().race, gameinfotest::kOrdovars);
    EXPECT_EQ(lobby.requests.back().hero, 1);
}
}  // namespace
