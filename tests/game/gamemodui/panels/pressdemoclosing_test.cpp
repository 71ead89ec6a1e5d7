// The demonstration build's closing movie, the sample "movies:press_demo.lua", in the real
// full-screen display on the null device: skipping it with Escape leaves the closing screen
// just as playing it to its end does, and continue then quits to the campaign screens.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingpressdemosplashscreen.h"
#include "game/gamemodui/bindings/fullscreendisplaycontrol.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/panels/pressdemosplashpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"

namespace
{
constexpr const char* kAliasSource = "pressdemoclosingtest";

class CampaignSession : public PressDemoSplashSession
{
public:
    int toCampaign = 0;
    int toMenu = 0;

    bool IsCampaignGame() override { return true; }
    bool IsNetworkClient() override { return false; }
    void QuitToMenu() override { ++toMenu; }
    void QuitToCampaign() override { ++toCampaign; }
    FullScreenDisplayControl& GetDisplay() override { return *m_display; }

private:
    std::unique_ptr<FullScreenDisplayControl> m_display = MakeFullScreenDisplayControl();
};

Plat::InputEvent EscapePress()
{
    Plat::InputEvent event;
    event.type = Plat::InputEvent_KeyPress;
    event.device = Plat::InputDevice_Keyboard;
    event.key = Plat::Key_Escape;
    return event;
}

class PressDemoClosingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        const char* root = getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("movies", kAliasSource,
                                           std::string(root) + "/data/GameAssets/Data/movies", 0));
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        Plat::Input::ShowCursor(true);
        SFMovieManager::Create();
        m_host = std::make_unique<BindingHost>(nullptr, nullptr);
        m_display = new FullScreenDisplayPanel(m_displayView.Get());
        m_display->SetVisibleQuiet(false);
        SFMovieManager::Instance()->AddMovie(m_display, 5);
        m_splash = new PressDemoSplashPanel(m_splashView.Get());
        m_splash->SetVisibleQuiet(false);
        SFMovieManager::Instance()->AddMovie(m_splash, PressDemoSplashPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        auto session = std::make_unique<CampaignSession>();
        m_session = session.get();
        m_binding = new BindingPressDemoSplashScreen(m_host.get(), std::move(session));
        m_binding->SetPanelSlot(PressDemoSplashPanel::kPanelSlot);
        m_host->AddBinding(m_binding);
    }
    void TearDown() override
    {
        m_host.reset();
        SFMovieManager::Destroy();
        ClearPanelMovieID(PressDemoSplashPanel::kPanelSlot);
        ClearPanelMovieID(FullScreenDisplayPanel::kPanelSlot);
        MovieManager::Destroy();
        ra::Shutdown();
        fs::FilePath::RemoveAlias("movies", kAliasSource);
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
        Plat::Input::Shutdown();
    }

    GFxPtr<RecordingMovieDef> m_displayDefinition{
        GFxNew<RecordingMovieDef>("fullscreen.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_displayView{m_displayDefinition->CreateInstance(true)};
    GFxPtr<RecordingMovieDef> m_splashDefinition{
        GFxNew<RecordingMovieDef>("press_demo_splash_panel.uid", 1600.0f, 1200.0f)};
    GFxPtr<GFxMovieView> m_splashView{m_splashDefinition->CreateInstance(true)};
    std::unique_ptr<BindingHost> m_host;
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    FullScreenDisplayPanel* m_display = nullptr;
    PressDemoSplashPanel* m_splash = nullptr;
    CampaignSession* m_session = nullptr;
    BindingPressDemoSplashScreen* m_binding = nullptr;
};

TEST_F(PressDemoClosingTest, EscapeLeavesTheClosingScreenAsTheMoviesEndDoes)
{
    for (const bool skip : {false, true})
    {
        SCOPED_TRACE(skip ? "skipped" : "played to its end");
        TearDown();
        SetUp();
        m_binding->Request();
        m_host->Update(m_context);
        ASSERT_TRUE(m_display->IsPlaying());  // the sample clip opened
        EXPECT_TRUE(m_display->IsVisible());
        EXPECT_TRUE(m_splash->IsVisible());
        SFWidget* background = m_splash->FindWidget(PressDemoSplashPanel::kBackground);
        ASSERT_NE(background, nullptr);
        EXPECT_FALSE(background->IsVisible());
        if (skip)
        {
            m_display->Update(0.5f);
            EXPECT_TRUE(m_display->OnInputEvent(EscapePress(), false, true));
        }
        for (int frame = 0; frame < 30 && m_display->IsPlaying(); ++frame)  // the clip is 2 s
        {
            m_display->Update(0.1f);
        }
        EXPECT_FALSE(m_display->IsPlaying());
        EXPECT_FALSE(m_display->IsVisible());
        EXPECT_TRUE(background->IsVisible());
        EXPECT_TRUE(m_binding->GetContinueButton()->IsEnabled());
        EXPECT_EQ(m_session->toCampaign, 0);
        static_cast<RecordingMovieView&>(*m_splashView)
            .RaiseFSCommand("OnRelease", PressDemoSplashPanel::kContinueButton);
        EXPECT_EQ(m_session->toCampaign, 1);
        EXPECT_EQ(m_session->toMenu, 0);
    }
}
}  // namespace
