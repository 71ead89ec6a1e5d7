// The replay controls: the times and progress of the replay's clock (past its end and at a tick
// rate of 0 too), the end-of-replay line, the speed cycle of the fast-forward button with one
// indicator at a time, its key a frame later, and pause and play following the session.
#include "game/gamemodui/bindings/bindingplaybackpanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/panels/playbackpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "hudbindingtestkit.h"
#include "kits/gfx/recordingmovieview.h"

namespace
{
// Stands in for the game session behind the binding. Pause and UnPause only count their calls and
// leave paused alone, so a test has to set paused itself. SetSimulationRate does store its value,
// so the next GetSimulationRate reports what a press chose.
class FakeSession : public PlaybackSession
{
public:
    ReplayClock clock{12000, 754, 10.0f};
    bool paused = false;
    int pauses = 0;
    int unpauses = 0;
    float rate = 10.0f;

    ReplayClock GetReplayClock(const World* /*world*/) override { return clock; }
    bool IsPaused() override { return paused; }
    void Pause() override { ++pauses; }
    void UnPause() override { ++unpauses; }
    float GetSimulationRate() override { return rate; }
    void SetSimulationRate(float value) override { rate = value; }
};

// Casts each UTF-16 unit to one char, which keeps ASCII text only. A null text gives an empty
// string, the same as a text that is present but empty, so a test that expects "" must check the
// pointer first.
std::string Narrow(const SFText* text)
{
    std::string out;
    if (text != nullptr)
    {
        for (const char16_t c : text->GetText().GetText())
        {
            out += static_cast<char>(c);
        }
    }
    return out;
}

class BindingPlaybackPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Each entry is an id, a tab and the text. The times are built from the minutes and
        // seconds pattern, so the expected strings in the tests depend on this table. It is loaded
        // once for the suite and unloaded under the same name.
        ASSERT_TRUE(hudbindingtest::LoadStringTable(
            "1272\t%1MINUTES%:%2SECONDS%\n1753\tEnd of the replay\n", "playbackpanel"));
    }
    static void TearDownTestSuite() { Localizer::ResUnload("playbackpanel"); }

    void SetUp() override
    {
        ASSERT_TRUE(m_binder.LoadKeyText(R"(bindings = { playback_speed_toggle = "X" })", "keys"));
        SFMovieManager::Create();
        m_panel = new PlaybackPanel(m_view.Get());
        SFMovieManager::Instance()->AddMovie(m_panel, PlaybackPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
        m_host = std::make_unique<BindingHost>(&m_binder, nullptr);
        auto session = std::make_unique<FakeSession>();
        // The raw pointer has to be taken before the move, which leaves the local session empty.
        // The tests steer the fake through it while the binding owns the object.
        m_session = session.get();
        m_binding = new BindingPlaybackPanel(m_host.get(), std::move(session));
        m_host->AddBinding(m_binding);
    }
    void TearDown() override
    {
        // This ends the binding and its session too, so m_binding and m_session dangle until SetUp
        // assigns them again.
        m_host.reset();
        SFMovieManager::Destroy();
        ClearPanelMovieID(PlaybackPanel::kPanelSlot);
    }

    // One call both runs a waiting press and refreshes the panel, so the tests can check the new
    // rate and its indicator after a single Frame.
    void Frame()
    {
        m_host->ProcessPending(m_context);
        m_host->Update(m_context);
    }
    void Release(const char* path)
    {
        static_cast<RecordingMovieView&>(*m_view).RaiseFSCommand("OnRelease", path);
    }
    // The indicators shown, by name.
    std::vector<std::string> ShownIndicators() const
    {
        // The names follow the binding's indicator order. The loop indexes them up to
        // kIndicatorCount, so a further indicator needs a name here as well.
        const char* names[] = {".5x", "1x", "2x", "4x"};
        std::vector<std::string> shown;
        for (size_t i = 0; i < BindingPlaybackPanel::kIndicatorCount; ++i)
        {
            const SFWidget* indicator = m_binding->GetIndicator(i);
            if (indicator != nullptr && indicator->IsVisible())
            {
                shown.emplace_back(names[i]);
            }
        }
        return shown;
    }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("playback_panel_v2.uid", 1600.0f, 140.0f)};
    // Initialized from m_definition, so it must stay declared after it. The view belongs to the
    // fixture and survives a TearDown and SetUp pair within one test.
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    // Declared before m_host, which is given its address, so that it is destroyed after the host.
    ModInputBinder m_binder;
    PlaybackPanel* m_panel = nullptr;
    std::unique_ptr<BindingHost> m_host;
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    FakeSession* m_session = nullptr;
    BindingPlaybackPanel* m_binding = nullptr;
};

TEST_F(BindingPlaybackPanelTest, ShowsTheReplaysTimesProgressAndEnd)
{
    // Both times drop the fraction of a second. Tick 754 at 10 Hz is 75.4 s, shown as 01:15, and
    // the 11246 ticks left are 1124.6 s, shown as 18:44, so the two need not add up to the full
    // 20:00.
    const struct
    {
        const char* what;
        uint32_t length;
        uint32_t tick;
        float rate;
        const char* elapsed;
        const char* remaining;
        float progress;
        bool ended;
    } cases[] = {
        {"tick 754 of 12000 at 10 Hz", 12000, 754, 10.0f, "01:15", "18:44", 0.0628f, false},
        {"the start", 12000, 0, 10.0f, "00:00", "20:00", 0.0f, false},
        {"the last tick", 12000, 12000, 10.0f, "20:00", "00:00", 1.0f, true},
        // Past the recorded end no negative time shows.
        {"past the end", 12000, 12050, 10.0f, "20:05", "00:00", 1.0f, true},
        // A tick rate of 0 counts no time rather than endless time.
        {"no tick rate", 12000, 754, 0.0f, "00:00", "00:00", 0.0628f, false},
        {"a fractional rate", 300, 45, 7.5f, "00:06", "00:34", 0.15f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Gives each case a new panel, host and binding, so no text or end line is left from the
        // case before. The clock is set after SetUp because SetUp makes a new session.
        TearDown();
        SetUp();
        m_session->clock = {c.length, c.tick, c.rate};
        Frame();
        ASSERT_TRUE(m_binding->IsBound());
        EXPECT_EQ(Narrow(m_binding->GetElapsedText()), c.elapsed);
        EXPECT_EQ(Narrow(m_binding->GetRemainingText()), c.remaining);
        ASSERT_NE(m_binding->GetProgressBar(), nullptr);
        // The expected values are rounded to four places: 754 / 12000 is 0.06283, which lies
        // within 0.00005 of 0.0628.
        EXPECT_NEAR(m_binding->GetProgressBar()->GetProgress(), c.progress, 0.00005f);
        ASSERT_NE(m_binding->GetMessageText(), nullptr);
        EXPECT_EQ(m_binding->GetMessageText()->IsVisible(), c.ended);
        EXPECT_EQ(Narrow(m_binding->GetMessageText()), c.ended ? "End of the replay" : "");
    }
}

TEST_F(BindingPlaybackPanelTest, OnlyAReplayBindsIt)
{
    // A length of 0 stands for no replay, even with a tick and a rate set. The same binding binds
    // later, once the clock reports a length.
    m_session->clock = {0, 754, 10.0f};
    Frame();
    EXPECT_FALSE(m_binding->IsBound());
    m_session->clock.length = 12000;
    Frame();
    EXPECT_TRUE(m_binding->IsBound());
}

TEST_F(BindingPlaybackPanelTest, FastForwardStepsThroughFourSpeedsWithOneIndicatorEach)
{
    Frame();
    EXPECT_EQ(ShownIndicators(), std::vector<std::string>{"1x"});
    const struct
    {
        float rate;
        const char* indicator;
    } presses[] = {{20.0f, "2x"}, {40.0f, "4x"}, {5.0f, ".5x"}, {10.0f, "1x"}};
    // The rate carries over from one press to the next, so the order of the rows matters. The last
    // row wraps from 5 back to the normal 10.
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.indicator);
        const float before = m_session->rate;
        Release(PlaybackPanel::kFastForwardButton);
        EXPECT_EQ(m_session->rate, before);  // the press runs at the next frame
        Frame();
        EXPECT_EQ(m_session->rate, press.rate);
        // Comparing the whole list also fails when the previous indicator stays visible.
        EXPECT_EQ(ShownIndicators(), std::vector<std::string>{press.indicator});
    }
}

TEST_F(BindingPlaybackPanelTest, ARateOffTheIndicatorsStartsTheCycleAtItsFirst)
{
    // The index counts speeds, not indicators. 7.5 has index 1 but no indicator, so the press goes
    // to 5, while 13 counts as index 2, normal speed, and goes on to 20.
    const struct
    {
        float rate;
        int32_t index;
        float next;
    } cases[] = {
        {7.5f, 1, 5.0f},    // not an indicator's speed
        {13.0f, 2, 20.0f},  // no entry: normal speed
        {0.0f, 0, 10.0f},   // clamped to the slowest
        {100.0f, 4, 5.0f},  // clamped to the fastest
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(GetPlaybackSpeedIndex(c.rate), c.index);
        m_session->rate = c.rate;
        Frame();
        Release(PlaybackPanel::kFastForwardButton);
        Frame();
        EXPECT_EQ(m_session->rate, c.next);
        EXPECT_EQ(ShownIndicators().size(), 1u);
    }
}

TEST_F(BindingPlaybackPanelTest, TheSpeedKeyPressesFastForwardOneFrameLater)
{
    Frame();
    Plat::InputEvent event;
    event.type = Plat::InputEvent_KeyPress;
    event.device = Plat::InputDevice_Keyboard;
    event.key = Plat::Key_Y;
    // Y is not in the loaded key text, so the host leaves the event unhandled. X is bound to
    // playback_speed_toggle and is taken.
    EXPECT_FALSE(m_host->OnInput(&event));
    event.key = Plat::Key_X;
    EXPECT_TRUE(m_host->OnInput(&event));
    EXPECT_EQ(m_session->rate, 10.0f);
    Frame();
    EXPECT_EQ(m_session->rate, 20.0f);
    EXPECT_EQ(ShownIndicators(), std::vector<std::string>{"2x"});
}

TEST_F(BindingPlaybackPanelTest, PauseAndPlayFollowTheSession)
{
    Frame();
    ASSERT_NE(m_binding->GetPauseButton(), nullptr);
    ASSERT_NE(m_binding->GetPlayButton(), nullptr);
    EXPECT_TRUE(m_binding->GetPauseButton()->IsVisible());
    EXPECT_FALSE(m_binding->GetPlayButton()->IsVisible());
    Release(PlaybackPanel::kPauseButton);
    Frame();
    EXPECT_EQ(m_session->pauses, 1);
    // The click alone changed nothing in the fake. The buttons swap only after the session itself
    // reports that it is paused.
    m_session->paused = true;
    Frame();
    EXPECT_FALSE(m_binding->GetPauseButton()->IsVisible());
    EXPECT_TRUE(m_binding->GetPlayButton()->IsVisible());
    Release(PlaybackPanel::kPlayButton);
    Frame();
    EXPECT_EQ(m_session->unpauses, 1);
    // The play press must not reach Pause as well, so its count stays at 1.
    EXPECT_EQ(m_session->pauses, 1);
}
}  // namespace
