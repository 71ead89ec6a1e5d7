// The army painter on the program's input road: opened from the main menu, a new chapter named
// in the input box and accepted, which writes it into the current profile, back to the menu.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/armypainter.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "support/tempfolder.h"
#include "support/uiinputroad.h"

namespace
{
// SetUp binds this id to "nethrax_ordovars", and the test reads the finished chapter back under
// the same id.
constexpr uint8_t kRaceFour = 40;  // the race id of race tab 4
constexpr const char* kSource = "armypainterroadtest";

// Registered as the monitor services during the test; the empty override swallows front end
// sounds, so clicks need no audio.
class QuietServices : public MonitorServicesImpl
{
public:
    void PlayFrontEndSound(int32_t) override {}
};

// Builds the globals the painter works on (race ids, team colours, a current profile in a
// temporary folder) and then stacks the front end's movies on the input road, so a test can drive
// them with scripted clicks.
class ArmyPainterRoadTest : public ::testing::Test
{
protected:
    // The order matters: race id, team colours and current profile are in place before the painter
    // is constructed, and the movie manager is fetched after the input road has been opened.
    void SetUp() override
    {
        FactionRaceIds::Set("nethrax_ordovars", kRaceFour);
        TeamColourManager::Create();
        TeamColourManager::Instance()->ResetLastUsedChapters({kRaceFour});
        ASSERT_TRUE(PlayerProfileMan::Create(m_folder.Path() + "/"));
        ASSERT_TRUE(PlayerProfileMan::Instance()->CreateProfile(u"Painter"));
        ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Painter"));
        MonitorServices::SetInstance(&m_services);
        // A fatal assertion inside a helper returns from that helper alone. The macro ends SetUp
        // as well, so the lines below don't go on without an opened road.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad(kSource));
        SFMovieManager* movies = SFMovieManager::Instance();
        m_forms = new FormManager();
        movies->AddMovie(m_forms, 2);
        // This manager and the input box manager share one modal tracker, which RunFrames updates
        // in every frame.
        m_boxes = new FEMessageBoxManager(&m_modal);
        movies->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        MessageBoxManager::SetFrontEnd(m_boxes);
        auto* inputs = new InputBoxManager(&m_modal);
        inputs->SetVisibleQuiet(false);
        movies->AddMovie(inputs, InputBoxManager::kLayer);
        m_painter = new ArmyPainter();
        m_painter->SetVisibleQuiet(false);
        movies->AddMovie(m_painter, ArmyPainter::kLayer);
        // A zero-second update runs before the widget check, so no animation time has passed when
        // the script starts.
        movies->Update(0.0f);
        ASSERT_TRUE(m_painter->HasWidgets());
    }
    // GoogleTest calls this even when an assertion ended SetUp early. The front end pointer is
    // cleared first, so it doesn't outlast the movie it points to; the managers go after the road
    // is closed.
    void TearDown() override
    {
        MessageBoxManager::SetFrontEnd(nullptr);
        testsupport::CloseUIInputRoad(kSource);
        MonitorServices::SetInstance(nullptr);
        PlayerProfileMan::Destroy();
        TeamColourManager::Destroy();
        FactionRaceIds::Reset();
    }

    // Runs at most the given number of frames and stops early once the driver has failed. Input is
    // polled and dispatched before the movies update. The driver comes last, so it sees the state
    // after this frame's update, and its own input is handled from the next pass on.
    void RunFrames(UIDriver& driver, int32_t frames)
    {
        SFMovieManager::Instance()->RelayoutAll();
        for (int32_t i = 0; i < frames && !driver.HasFailed(); ++i)
        {
            Plat::Input::Poll();
            InputHandlerStack::Instance()->DispatchEvents();
            SFMovieManager::Instance()->Update(1.0f / 30.0f);
            m_modal.Update();  // as the front end's frame does
            driver.RunFrame(-1);
        }
    }

    testsupport::TempFolder m_folder;
    QuietServices m_services;
    // A member, so it outlives the movies that hold its address: members are destroyed after
    // TearDown has run.
    ModalTracker m_modal;
    FormManager* m_forms = nullptr;  // the movies are the movie manager's
    FEMessageBoxManager* m_boxes = nullptr;
    ArmyPainter* m_painter = nullptr;
};

// The script walks from the menu to the painter, adds a chapter, clicks into the entry before
// typing the name, confirms the box and accepts the painter.
TEST_F(ArmyPainterRoadTest, ANewChapterAcceptedIsSavedToTheProfile)
{
    m_forms->SetStartScreen(MainMenuForm::kFormId);
    TransitionToScreen(MainMenuForm::kFormId);
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
        "step { after = 1, click = 'main_menu:/button_armypainter' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/army_painter', frames = 60 }\n"
        "step { after = 1, click = 'army_painter:/heroes_mc/panel_container_mc/add_btn' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/input_box', frames = 30 }\n"
        "step { after = 1, click = 'input_box:/entry/input' }\n"
        "step { after = 1, text = 'Tour Host' }\n"

        "step { after = 1, click = 'input_box:/button_ok' }\n"
        "step { after = 2, click = 'army_painter:/heroes_mc/accept_btn' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/main_menu', frames = 30 }\n");
    // The 90 frames cap the whole script, which is 3 seconds of interface time at 1/30 s a frame.
    RunFrames(driver, 90);
    // Fatal, so a failed step is reported with the driver's own error instead of the wrong chapter
    // list it would lead to.
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.Finish());
    EXPECT_FALSE(m_painter->IsVisible());
    const std::vector<Chapter> user = TeamColourManager::Instance()->GetRaceChapterList(kRaceFour);
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].keyName, u"Tour Host");
    // Reads the settings file back from disk, because the list above proves just the change in
    // memory. The name is searched as narrow text although the chapter holds it as UTF-16.
    const std::string saved =
        testsupport::ReadFile(PlayerProfileMan::Instance()->GetCurrentProfile()->GetSettingsPath());
    EXPECT_NE(saved.find("Tour Host"), std::string::npos) << saved;
    EXPECT_NE(saved.find("userDefinedColours"), std::string::npos);
}
}  // namespace
