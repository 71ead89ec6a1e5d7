// "UI_PlayAnimatic" in the in-game interface of a campaign match, playing the sample start-up
// clip on the null device in the interface's own full-screen display: the match's steps are held
// from the show's start and given back once on each way out (the clip's end, Escape, a later
// clip that does not open, the interface's destruction).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/luauispeech.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "speechtesting.h"
#include "support/queuedtasks.h"
#include "support/quietgameui.h"
#include "support/renderdevice.h"
#include "support/uiinputroad.h"

namespace
{
// OpenUIInputRoad and CloseUIInputRoad are both given this one name, so SetUp and TearDown must
// keep using the same constant.
constexpr const char* kSource = "luauianimatic_test";
constexpr const char* kClip = "Data:movies/startup.lua";  // 2 s

// The rules answer 2, the same game type SetUp writes into the ModSetup, so code asking either one
// sees the same kind of match. Changing one number without the other would split them.
class CampaignRules : public ModMatchRules
{
public:
    uint32_t GetGameType() const override { return 2; }
};

// Each test runs a script call, checks that nothing has changed yet, then drains m_tasks to let
// the queued work happen. The hooks write what the interface reports into steps and seen, in
// order, so a test compares whole histories and not just the final state.
class LuaUIAnimaticTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper only returns from that helper. This wrapper also ends
        // SetUp, so the device is not started after a failed opening.
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad(kSource));
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
        Plat::Input::ShowCursor(true);
        SystemConfig::Initialize();
        // Reset comes before the game type is written, so that the type is set on a freshly reset
        // setup.
        m_setup.Reset();
        m_setup.SetGameType(2);
        ModSetup::SetInstance(&m_setup);
        ModMatchRules::SetInstance(&m_rules);
        ASSERT_TRUE(LuaUI::Instance().Register(m_state));
        // Script calls put their work into m_tasks, where it waits until a test calls RunAll. That
        // makes the state between the call and the task observable.
        CreateModGameInterface().SetTaskInterface(&m_tasks);
        ScriptAnimaticHooks hooks;
        // Both hooks capture this fixture, so they must not outlive it. TearDown replaces them
        // with empty ones before the vectors are destroyed.
        hooks.setStepAllowed = [this](bool allowed) { steps.push_back(allowed); };
        hooks.markVideoSeen = [this](const char* name) { seen.push_back(name); };
        SetScriptAnimaticHooks(std::move(hooks));
        m_context.gameUI = &m_gameUI;
        ASSERT_NE(ModUI::Create(nullptr, nullptr, m_context), nullptr);
    }
    void TearDown() override
    {
        // The interface may already be gone here, because the last pass of the first test destroys
        // it itself.
        if (ModUI::Instance() != nullptr)
        {
            // The interface goes first, while the hooks, the script state, the movie manager and
            // the device it was created over are still there.
            ModUI::Destroy();
        }
        SetScriptAnimaticHooks({});
        LuaUI::Instance().Unregister(m_state);
        DestroyModGameInterface();
        GameEventSys::SetInstance(nullptr);
        ModSetup::SetInstance(nullptr);
        ModMatchRules::SetInstance(nullptr);
        SystemConfig::Shutdown();
        MovieManager::Destroy();
        ra::Shutdown();
        testsupport::StopTestDevice();
        testsupport::CloseUIInputRoad(kSource);
    }
    // Gives null when the movie is not found or is of another type, which is why the first test
    // asserts on it before dereferencing.
    static FullScreenDisplayPanel* Display()
    {
        return dynamic_cast<FullScreenDisplayPanel*>(SFMovieManager::Instance()->FindMovie(
            GetPanelMovieID(FullScreenDisplayPanel::kPanelSlot)));
    }
    // An empty result means the script ran. Otherwise it is the state's last error, so comparing
    // with "" prints the script's message when a test fails.
    std::string Error(const std::string& text)
    {
        return m_state.RunString(text.c_str(), false) ? std::string() : m_state.GetLastError();
    }

    std::vector<bool> steps;
    std::vector<std::string> seen;

private:
    Velloc m_state{"modui animatic test", true};
    ModSetup m_setup;
    CampaignRules m_rules;
    testsupport::QuietGameUI m_gameUI;
    UICreationContext m_context;

protected:
    testsupport::QueuedTasks m_tasks;
};

TEST_F(LuaUIAnimaticTest, TheStepsAreHeldWhileTheClipPlaysAndGivenBackOnEveryWayOut)
{
    enum End
    {
        kEnded,
        kSkipped,
        kMissingClipAfter,  // a second animatic whose clip does not open
        kInterfaceGone
    };
    // The destroyed interface has to come last: the other three passes share one interface, and
    // each must leave it idle for the next.
    const End ends[] = {kEnded, kSkipped, kMissingClipAfter, kInterfaceGone};
    for (const End end : ends)
    {
        SCOPED_TRACE(end);
        // The histories are compared whole, so each pass starts empty. Without this the second
        // pass would see {false, true, false} at its first check.
        steps.clear();
        seen.clear();
        ASSERT_NE(Display(), nullptr);
        ASSERT_EQ(Error(std::string("UI_PlayAnimatic('") + kClip + "')"), "");
        EXPECT_TRUE(steps.empty());  // a task: nothing inside the script's step
        m_tasks.RunAll();
        // This pointer was taken before the pass's way out, so it must not be used once the
        // interface has been destroyed.
        FullScreenDisplayPanel* display = Display();
        ASSERT_TRUE(display->IsPlaying());
        EXPECT_TRUE(display->IsVisible());
        EXPECT_TRUE(display->IsCursorHidden());
        EXPECT_TRUE(IsScriptAnimaticHolding());
        EXPECT_EQ(steps, (std::vector<bool>{false}));
        EXPECT_EQ(seen, (std::vector<std::string>{kClip}));

        if (end == kSkipped)
        {
            Plat::InputEvent escape;
            escape.type = Plat::InputEvent_KeyPress;
            escape.device = Plat::InputDevice_Keyboard;
            escape.key = Plat::Key_Escape;
            // Escape has to be reported as handled, and it ends the show at once: the size check
            // below already expects the second entry before any Update.
            EXPECT_TRUE(display->OnInputEvent(escape, false, true));
        }
        else if (end == kMissingClipAfter)
        {
            // The script call itself raises nothing for a clip that cannot be opened. The failure
            // shows only when the task runs, and it ends the show that was already playing.
            ASSERT_EQ(Error("UI_PlayAnimatic('Data:movies/no_such_animatic.lua')"), "");
            m_tasks.RunAll();
        }
        else if (end == kInterfaceGone)
        {
            ModUI::Destroy();
            EXPECT_EQ(steps, (std::vector<bool>{false, true}));
            EXPECT_FALSE(IsScriptAnimaticHolding());
            // Leaves before the updates below, which would go through the display pointer of the
            // destroyed interface.
            break;
        }
        // Only the pass that plays to its end is still holding the steps here, with {false}. The
        // skip and the missing clip have already added their true.
        EXPECT_EQ(steps.size(), end == kEnded ? 1u : 2u);
        // For the passes that ended early, the same frames show that running on past the clip's
        // length does not add a second true.
        for (int frame = 0; frame < 30; ++frame)  // 3 s: past the 2 s clip
        {
            display->Update(0.1f);
        }
        EXPECT_EQ(steps, (std::vector<bool>{false, true}));  // once, however it ended
        EXPECT_FALSE(IsScriptAnimaticHolding());
        EXPECT_FALSE(display->IsVisible());
        EXPECT_FALSE(display->IsPlaying());
    }
}

// The animatic's own volume group fades out as the show starts and back in at its end.
TEST_F(LuaUIAnimaticTest, TheAnimaticVolumeFadesOutForTheShowAndBackAfterIt)
{
    const speechtest::AudioRunning audio;
    ASSERT_TRUE(murmel::Singleton<murmel::VolumeManager>::valid());
    murmel::VolumeManager& volumes = murmel::Singleton<murmel::VolumeManager>::instance();
    // Drops whatever was recorded before the show, so that the count of two below covers this clip
    // alone.
    volumes.clearChanges();
    ASSERT_EQ(Error(std::string("UI_PlayAnimatic('") + kClip + "')"), "");
    m_tasks.RunAll();
    for (int frame = 0; frame < 30; ++frame)
    {
        Display()->Update(0.1f);
    }
    const std::vector<murmel::VolumeManager::Change> changes = volumes.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].group, "ANIMATIC");
    EXPECT_FLOAT_EQ(changes[0].level, 0.0f);
    EXPECT_FLOAT_EQ(changes[0].fade, 0.5f);
    EXPECT_EQ(changes[1].group, "ANIMATIC");
    EXPECT_FLOAT_EQ(changes[1].level, 1.0f);
    EXPECT_FLOAT_EQ(changes[1].fade, 1.0f);
    EXPECT_EQ(steps, (std::vector<bool>{false, true}));
}

// A line that blocks input leaves the world view's modes once it is queued; one that does not
// leaves them as they are.
TEST_F(LuaUIAnimaticTest, ABlockingLineLeavesTheWorldViewsModes)
{
    WorldViewSM* view = ModUI::Instance()->GetWorldView();
    ASSERT_NE(view, nullptr);
    // The mode is set back to 1 in each pass, so the result depends only on the flag: it stays 1
    // for false and becomes 0 for true.
    for (const bool block : {false, true})
    {
        SCOPED_TRACE(block);
        view->SetMode(1);
        // The blocking flag is the fifth argument; the others are the same in both passes.
        ASSERT_EQ(Error(std::string("Subtitle_PlaySpeech('sarge', 7, false, false, ") +
                        (block ? "true" : "false") + ", false, '', 0, true)"),
                  "");
        EXPECT_EQ(view->GetMode(), 1);  // nothing inside the script's step
        m_tasks.RunAll();
        EXPECT_EQ(view->GetMode(), block ? 0 : 1);
    }
}
}  // namespace
