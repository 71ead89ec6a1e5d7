// The post-game statistics screen as the front end shows it after a match: the form manager's
// transition to "mp_postgame", its screen movie loaded from the sample data and clicked through
// the platform's input queue, the input handler stack, the movie manager and the UI runtime.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/postgamestatsform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "postgametestsupport.h"
#include "support/uiinputroad.h"

namespace
{
using PartyProgressionHelper::PartyProgresser;
using testsupport::Driver;

using postgametest::kAnn;

// Drives the post-game screen by scripted clicks instead of calling the form directly. SetUp
// installs the fixture's services, network and set-up as process-wide instances, opens the input
// road and adds the form, popup and message box managers to the movie manager. A test then shows
// the form and runs UIDriver scripts frame by frame. The installed pointers refer to members, so
// TearDown must take them back before the fixture goes.
class PostGameClickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Progressions live in a process-wide instance, so a decision recorded by an earlier test
        // would still count here.
        PartyProgresser::Instance().Reinitialise();
        MonitorServices::SetInstance(&m_services);
        Net::NetworkManager::InstallForTests(&m_network);
        // Without the computer the match has row 0 for Ann and row 1 for Bo, so the script's
        // player_1 is Bo.
        postgametest::FillMatch(m_setup, m_match, false);
        ModSetup::SetInstance(&m_setup);

        // A fatal assertion inside the helper returns only from the helper; this wrapper stops
        // SetUp before it uses a movie manager that was not set up.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("postgameclicktest"));
        SFMovieManager* movies = SFMovieManager::Instance();
        m_forms = new FormManager();
        movies->AddMovie(m_forms, 2);
        m_popup = new PopupMenuManager();
        movies->AddMovie(m_popup, PopupMenuManager::kLayer);
        m_boxes = new FEMessageBoxManager(&m_modal);
        movies->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        movies->Update(0.0f);
        ASSERT_TRUE(m_forms->HasMovieView());
    }
    void TearDown() override
    {
        // The road closes first, while the set-up, network and services are still installed for
        // whatever runs during closing.
        testsupport::CloseUIInputRoad("postgameclicktest");
        ModSetup::SetInstance(nullptr);
        Net::NetworkManager::InstallForTests(nullptr);
        MonitorServices::SetInstance(nullptr);
        PartyProgresser::Instance().Reinitialise();
    }

    // The screen the front end shows first after a match.
    PostGameStatsForm* ShowPostGame()
    {
        m_forms->SetStartScreen(PostGameStatsForm::kFormId);
        TransitionToScreen(PostGameStatsForm::kFormId);
        auto* form =
            dynamic_cast<PostGameStatsForm*>(m_forms->FindForm(PostGameStatsForm::kFormId));
        if (form != nullptr)
        {
            // The form is looked up after the transition, and the match goes to the form that was
            // found. A null result is passed on for the test to assert.
            form->SetMatch(&m_match);
        }
        return form;
    }

    MonitorServicesImpl m_services;
    postgametest::Network m_network;
    ModSetup m_setup;
    GameInfo m_match;
    ModalTracker m_modal;
    FormManager* m_forms = nullptr;  // owned by the movie manager
    PopupMenuManager* m_popup = nullptr;
    FEMessageBoxManager* m_boxes = nullptr;
};

// The other player's row opens his popup with the friend item; the back button leads to the
// main menu.
TEST_F(PostGameClickTest, ARowOpensItsPopupAndBackLeadsToTheMainMenu)
{
    PostGameStatsForm* form = ShowPostGame();
    ASSERT_NE(form, nullptr);
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/mp_postgame' }\n"
        "step { frame = 2, click = 'mp_postgame:/player_1' }\n"
        "step { frame = 4, expect = 'OnClickPlayer', movie = 'mp_postgame', count = 1 }\n");
    testsupport::RunUIFrames(driver, 10);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    // A script that merely runs out of frames need not report a failure, so completion is checked
    // separately.
    EXPECT_TRUE(driver.IsDone());
    EXPECT_TRUE(m_popup->IsShown());
    EXPECT_EQ(std::u16string(m_popup->GetTitle().GetText()), u"Bo");
    EXPECT_EQ(m_popup->GetItemCount(), 3u);  // gamer card, statistics, friend
    EXPECT_TRUE(driver.Finish());
    // The second script starts without the popup, so its click concerns the screen's back button
    // alone.
    m_popup->Close();

    UIDriver back = Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/mp_postgame' }\n"
        "step { frame = 2, click = 'mp_postgame:/button_back' }\n"
        "step { frame = 3, wait = 'ui/movies/front_end/main_menu' }\n");
    // This run gets 80 frames instead of 10 because its last step waits for another screen's
    // movie.
    testsupport::RunUIFrames(back, 80);
    ASSERT_FALSE(back.HasFailed()) << back.GetError();
    EXPECT_TRUE(back.IsDone());
    // No test code sets Ann's progression; the value must come from the back button's path through
    // the form.
    EXPECT_EQ(PartyProgresser::Instance().GetUserProgression(kAnn),
              PostGameStatsForm::kDecidedLeave);
    EXPECT_NE(m_forms->FindForm(MainMenuForm::kFormId), nullptr);
    EXPECT_TRUE(back.Finish());
}
}  // namespace
