// The demonstration build's closing screen: active only in a campaign once requested, the
// closing movie started skippable and modal, the background shown alike when the movie ends or
// is skipped, and the continue button's two ways out (a network client leaves the match, the
// host or a single player quits to the campaign screens).
#include "game/gamemodui/bindings/bindingpressdemosplashscreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/fullscreendisplaycontrol.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/pressdemosplashpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// The full-screen display as a record of what was asked of it.
class FakeDisplay : public FullScreenDisplayControl
{
public:
    bool exists = true;
    bool loads = true;
    // Holds each file asked for, including those that fail to load, so its size counts the
    // attempts.
    std::vector<std::string> loaded;
    // Empty until the binding registers one. A test calls it by hand to play the part of a movie
    // that ends.
    FinishedDelegate finished;
    bool skippable = false;
    bool modal = false;
    int plays = 0;
    bool visible = false;

    bool Exists() override { return exists; }
    void SetFinishedCallback(FinishedDelegate callback) override { finished = callback; }
    bool LoadMovie(const char* file) override
    {
        loaded.emplace_back(file);
        return loads;
    }
    void SetSkippable(bool on) override { skippable = on; }
    void SetModal(bool on) override { modal = on; }
    // A looping play adds 100, so a count of exactly 1 proves both a single start and no loop.
    void Play(bool loop) override { plays += loop ? 100 : 1; }
    bool IsVisible() override { return visible; }
    void SetVisible(bool on) override { visible = on; }
};

// Answers the questions about the match from plain fields and counts the two exits without leaving
// anything. The display is a member, so it lives as long as the session.
class FakeSession : public PressDemoSplashSession
{
public:
    bool campaign = true;
    bool client = false;
    int toMenu = 0;
    int toCampaign = 0;
    FakeDisplay display;

    bool IsCampaignGame() override { return campaign; }
    bool IsNetworkClient() override { return client; }
    void QuitToMenu() override { ++toMenu; }
    void QuitToCampaign() override { ++toCampaign; }
    FullScreenDisplayControl& GetDisplay() override { return display; }
};

// Runs the real binding and panel against a recorded movie view, with the session and the display
// faked. Tests with several cases call TearDown and SetUp again for each, so both must stay
// repeatable.
class PressDemoSplashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SFMovieManager::Create();
        m_panel = new PressDemoSplashPanel(m_view.Get());
        SFMovieManager::Instance()->AddMovie(m_panel, PressDemoSplashPanel::kLayer);
        // Carries out the queued add, so the panel is in place before the first frame.
        SFMovieManager::Instance()->ProcessRequestQueue();
        // Starts hidden, so that a visible panel later is the binding's doing.
        m_panel->SetVisible(false);
        m_host = std::make_unique<BindingHost>(nullptr, nullptr);
        auto session = std::make_unique<FakeSession>();
        // Taken before the move below, which leaves the local pointer empty. The binding owns the
        // session from then on, so this pointer is good until the host is reset.
        m_session = session.get();
        m_binding = new BindingPressDemoSplashScreen(m_host.get(), std::move(session));
        m_binding->SetPanelSlot(PressDemoSplashPanel::kPanelSlot);
        m_host->AddBinding(m_binding);
    }
    void TearDown() override
    {
        // The host goes first, taking the binding with it while the panel and its widgets still
        // exist. The movies and the slot follow.
        m_host.reset();
        SFMovieManager::Destroy();
        ClearPanelMovieID(PressDemoSplashPanel::kPanelSlot);
    }

    void Frame() { m_host->Update(m_context); }
    SFWidget* Background() const { return m_panel->FindWidget(PressDemoSplashPanel::kBackground); }
    // Raises a release event as the movie would. The argument names the widget, so another path
    // imitates a release elsewhere.
    void PressContinue(const char* argument = PressDemoSplashPanel::kContinueButton)
    {
        static_cast<RecordingMovieView&>(*m_view).RaiseFSCommand("OnRelease", argument);
    }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("press_demo_splash_panel.uid", 1600.0f, 1200.0f)};
    // Needs the definition above it: members are initialised in the order they are declared.
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    PressDemoSplashPanel* m_panel = nullptr;
    std::unique_ptr<BindingHost> m_host;
    // All null: whether this is a campaign is asked of the session, not read from the context.
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    FakeSession* m_session = nullptr;
    BindingPressDemoSplashScreen* m_binding = nullptr;
};

// Both conditions are needed, so each inactive case lacks just one of them.
TEST_F(PressDemoSplashTest, OnlyARequestInACampaignStartsTheClosingMovie)
{
    const struct
    {
        const char* what;
        bool campaign;
        bool requested;
        bool active;
    } cases[] = {
        {"campaign, requested", true, true, true},
        {"skirmish, requested", false, true, false},
        {"campaign, not requested", true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so each case starts by taking that down. The
        // last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        m_session->campaign = c.campaign;
        if (c.requested)
        {
            m_binding->Request();
        }
        Frame();
        // A second frame shows that the movie is not started again while the screen is active.
        Frame();
        EXPECT_EQ(m_binding->IsBound(), c.active);
        EXPECT_EQ(m_panel->IsVisible(), c.active);
        EXPECT_EQ(m_session->display.plays, c.active ? 1 : 0);
        if (!c.active)
        {
            EXPECT_TRUE(m_session->display.loaded.empty());
            continue;
        }
        EXPECT_EQ(m_session->display.loaded, std::vector<std::string>{"movies:press_demo.lua"});
        // Escape skips a modal, skippable show.
        EXPECT_TRUE(m_session->display.skippable);
        EXPECT_TRUE(m_session->display.modal);
        EXPECT_TRUE(m_session->display.visible);
        ASSERT_NE(Background(), nullptr);
        EXPECT_FALSE(Background()->IsVisible());  // until the movie ends
        EXPECT_EQ(m_session->toMenu + m_session->toCampaign, 0);
    }
}

// Both ways of finishing must lead to the same picture: display hidden, background and button
// shown, and no exit taken yet.
TEST_F(PressDemoSplashTest, SkippingWithEscapeShowsTheScreenAsTheNaturalEndDoes)
{
    for (const int32_t reason :
         {FullScreenDisplayPanel::Finish_Ended, FullScreenDisplayPanel::Finish_Skipped})
    {
        SCOPED_TRACE(reason);
        TearDown();
        SetUp();
        m_binding->Request();
        Frame();
        // Checked before the call on the next line, which needs a registered callback.
        ASSERT_TRUE(m_session->display.finished);
        m_session->display.finished(reason);
        EXPECT_FALSE(m_session->display.visible);
        EXPECT_TRUE(Background()->IsVisible());
        ASSERT_NE(m_binding->GetContinueButton(), nullptr);
        EXPECT_TRUE(m_binding->GetContinueButton()->IsVisible());
        EXPECT_TRUE(m_binding->GetContinueButton()->IsEnabled());
        EXPECT_EQ(m_session->toMenu + m_session->toCampaign, 0);  // the player still decides
    }
}

TEST_F(PressDemoSplashTest, ContinueLeavesAClientsMatchAndQuitsAHostToTheCampaign)
{
    const struct
    {
        const char* what;
        bool client;
        int toMenu;
        int toCampaign;
    } cases[] = {
        {"co-operative client", true, 1, 0},
        {"host or single player", false, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Set after SetUp, which made a new session, and before the press that reads it.
        m_session->client = c.client;
        m_binding->Request();
        Frame();
        PressContinue("/somewhere_else");  // an event with an argument of its own
        EXPECT_EQ(m_session->toMenu + m_session->toCampaign, 0);
        // Continue before the movie ended also closes the display first.
        PressContinue();
        // Both counters are compared, so a case fails if the wrong exit is taken, or the right one
        // twice.
        EXPECT_EQ(m_session->toMenu, c.toMenu);
        EXPECT_EQ(m_session->toCampaign, c.toCampaign);
        // The finished callback was not called in this test, so the press itself closed the
        // display and showed the background.
        EXPECT_FALSE(m_session->display.visible);
        EXPECT_TRUE(Background()->IsVisible());
    }
}

TEST_F(PressDemoSplashTest, WithoutAMovieToPlayTheScreenShowsWholeAtOnce)
{
    for (const bool exists : {true, false})
    {
        SCOPED_TRACE(exists ? "the movie does not open" : "no display");
        TearDown();
        SetUp();
        m_session->display.exists = exists;
        // Off in both cases; with no display there is nothing to load, so it matters just for the
        // first.
        m_session->display.loads = false;
        m_binding->Request();
        Frame();
        EXPECT_TRUE(m_binding->IsBound());
        EXPECT_TRUE(m_panel->IsVisible());
        EXPECT_EQ(m_session->display.plays, 0);
        EXPECT_FALSE(m_session->display.visible);
        EXPECT_FALSE(m_session->display.finished);  // nothing calls back later
        EXPECT_TRUE(Background()->IsVisible());
        // One attempt when there is a display that fails to load, none when there is no display at
        // all.
        EXPECT_EQ(m_session->display.loaded.size(), exists ? 1u : 0u);
    }
}
}  // namespace
