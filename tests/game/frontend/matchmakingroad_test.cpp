// The matchmaking screen reached and clicked the way a player does: the screen transition from
// the main menu, the screen's panels loaded with it, a type chosen and the search started by
// clicks through the platform's input queue, the movie manager and the UI runtime.

#include <gtest/gtest.h>

#include <string>

#include "engine/util/resource/warehouse.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/mappreferencespanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "matchmakingtestsupport.h"
#include "support/uiinputroad.h"

namespace
{
using mmtest::kLocalUser;
using mmtest::Metadata;

class MatchMakingRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Net::NetworkManager::InstallForTests(&m_network);
        MonitorServices::SetInstance(&m_services);
        // A screen shown earlier in the process without the movie loader left its movie
        // marked as failed: the warehouse tries such names again after a flush.
        Inv::Warehouse::Instance().Flush();
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("matchmakingroadtest"));
        m_forms = new FormManager();
        SFMovieManager::Instance()->AddMovie(m_forms, FormScreenMovie::kLayer);
        SFMovieManager::Instance()->Update(0.0f);
        ASSERT_TRUE(m_forms->HasMovieView());
        m_network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 3, 40), true);
        m_network.party.AddMember(77, u"Bo", 1, Metadata(1, 0, 2, 50));
    }
    void TearDown() override
    {
        testsupport::CloseUIInputRoad("matchmakingroadtest");
        MonitorServices::SetInstance(nullptr);
        Net::NetworkManager::InstallForTests(nullptr);
    }

    mmtest::FakeNetwork m_network;
    MonitorServicesImpl m_services;
    FormManager* m_forms = nullptr;  // owned by the movie manager
};

// From the main menu to the matchmaking screen with its panels: the party panel lists the two
// members; a
// click on the 3 vs 3 type takes it (the party of two fits), a click on the start button
// starts the search of that type.
TEST_F(MatchMakingRoadTest, ThePartyChoosesATypeAndSearchesByClicks)
{
    m_forms->SetStartScreen("main_menu");
    TransitionToScreen("main_menu");
    UIDriver menu =
        testsupport::Driver("step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n");
    testsupport::RunUIFrames(menu, 40);
    ASSERT_FALSE(menu.HasFailed()) << menu.GetError();
    TransitionToScreen(MatchMakingForm::kFormId);
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/matchmaking' }\n"
        "step { frame = 2, wait = 'ui/movies/front_end/party_panel' }\n"
        "step { frame = 50, click = 'matchmaking:/types_mc/type_2' }\n"
        "step { frame = 60, click = 'matchmaking:/start_btn' }\n");
    testsupport::RunUIFrames(driver, 90);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());

    auto* form = dynamic_cast<MatchMakingForm*>(m_forms->FindForm(MatchMakingForm::kFormId));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTypeIndex(), 2);
    ASSERT_EQ(m_network.quickMatch.searches.size(), 1u);
    EXPECT_EQ(m_network.quickMatch.searches[0].matchTypeID, 3u);
    EXPECT_EQ(m_network.quickMatch.searches[0].playersWanted, 6u);
    EXPECT_EQ(m_network.quickMatch.searches[0].players,
              (std::vector<std::u16string>{u"Ash", u"Bo"}));
    // The panels came with the screen: the options hidden and deaf until a match is found, the
    // map preferences hidden, the hero selection open for the local member's slot.
    const auto* options =
        dynamic_cast<const GameOptionsPanel*>(form->FindChildForm(GameOptionsPanel::kFormId));
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->IsClipVisible());
    EXPECT_FALSE(options->IsInteractive());
    const BaseForm* maps = form->FindChildForm(MapPreferencesPanel::kFormId);
    ASSERT_NE(maps, nullptr);
    EXPECT_FALSE(maps->IsClipVisible());
    const auto* heroes =
        dynamic_cast<const HeroSelectPanel*>(form->FindChildForm(HeroSelectPanel::kFormId));
    ASSERT_NE(heroes, nullptr);
    EXPECT_TRUE(heroes->IsShowing());
    EXPECT_EQ(heroes->GetSlot(), 0);
    auto* party = dynamic_cast<PartyPanel*>(form->FindChildForm(PartyPanel::kFormId));
    ASSERT_NE(party, nullptr);
    std::vector<PartyPanelEntry> rows;
    party->BuildEntries(rows, PartyPanel::kLayoutRows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].name, u"Bo");
    EXPECT_TRUE(rows[2].isPlaceholder);
    EXPECT_TRUE(driver.Finish());
}
}  // namespace
