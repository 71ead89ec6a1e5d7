#include "game/scaleform/uidriver.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/testcardmovie.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"

namespace
{
using testsupport::Driver;

constexpr float kFrameTime = 1.0f / 30.0f;

// The program's road for UI input over the sample data: the platform queue, the input
// handler stack with the "Scaleform" handler, the movie manager and the movie loader.
class UIDriverTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("uidrivertest")); }
    void TearDown() override { testsupport::CloseUIInputRoad("uidrivertest"); }

    // Frames as the program runs them: input first, then the movies, then the script.
    static void RunFrames(UIDriver& driver, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            Plat::Input::Poll();
            InputHandlerStack::Instance()->DispatchEvents();
            SFMovieManager::Instance()->Update(kFrameTime);
            driver.RunFrame(-1);
        }
    }
};

TEST_F(UIDriverTest, AScriptedClickReachesTheButtonsPressDelegateThroughTheInputStack)
{
    testsupport::TraceCapture traces("UI -- ");
    UIDriver driver = Driver(
        "step { frame = 1, open = 'ui/movies/test_card' }\n"
        "step { frame = 3, click = 'test_card:/button_ok' }\n");
    RunFrames(driver, 2);
    auto* card = dynamic_cast<TestCardMovie*>(driver.FindMovie("test_card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetClickCount(), 0);
    EXPECT_EQ(traces.Count("UI -- test card: " + std::to_string(card->GetClipCount()) + " clips"),
              1u);
    RunFrames(driver, 3);
    EXPECT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    EXPECT_EQ(card->GetClickCount(), 1);
    EXPECT_EQ(traces.Count("UI -- test card: click reached /button_ok"), 1u);
    EXPECT_TRUE(driver.Finish());
}

// The events each step puts on the platform queue, as the top handler of the stack sees them.
TEST_F(UIDriverTest, StepsPushThePlayersEvents)
{
    struct Seen
    {
        Plat::InputEventType type;
        Plat::InputDevice device;
        Plat::InputKey key;
        float x;
        float y;
        char16_t character;
    };
    std::vector<Seen> seen;
    InputHandlerStack::Instance()->PushHandler(
        "probe",
        [&](const Plat::InputEvent& e, bool)
        {
            seen.push_back({e.type, e.device, e.key, e.x, e.y, e.character});
            return false;
        });
    UIDriver driver = Driver(
        "step { frame = 1, open = 'ui/movies/test_card' }\n"
        "step { frame = 2, move = 'test_card:/button_ok' }\n"
        "step { frame = 3, press = { 0.25, 0.5 }, button = 'right' }\n"
        "step { frame = 3, release = { 1, 0 } }\n"
        "step { frame = 4, key = 'Enter' }\n"
        "step { frame = 4, text = 'a\\195\\169' }\n");
    RunFrames(driver, 5);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    using namespace Plat;
    // The button's box is 200, 160, 200 x 64 on a 1024 x 768 window.
    const Seen expected[] = {
        {InputEvent_MouseMove, InputDevice_Mouse, Key_None, 300.0f / 1024.0f, 0.25f, 0},
        {InputEvent_KeyPress, InputDevice_Mouse, Key_MouseRight, 0.25f, 0.5f, 0},
        {InputEvent_KeyRelease, InputDevice_Mouse, Key_MouseLeft, 1.0f, 0.0f, 0},
        // The right button is still held far from its press: the platform begins its drag.
        {InputEvent_DragBegin, InputDevice_Mouse, Key_MouseRight, 1.0f, 0.0f, 0},
        {InputEvent_KeyPress, InputDevice_Keyboard, Key_Enter, 0.0f, 0.0f, 0},
        {InputEvent_KeyRelease, InputDevice_Keyboard, Key_Enter, 0.0f, 0.0f, 0},
        {InputEvent_Character, InputDevice_Keyboard, Key_None, 0.0f, 0.0f, u'a'},
        {InputEvent_Character, InputDevice_Keyboard, Key_None, 0.0f, 0.0f, u'\u00e9'},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].type, expected[i].type) << i;
        EXPECT_EQ(seen[i].device, expected[i].device) << i;
        EXPECT_EQ(seen[i].key, expected[i].key) << i;
        EXPECT_FLOAT_EQ(seen[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(seen[i].y, expected[i].y) << i;
        EXPECT_EQ(seen[i].character, expected[i].character) << i;
    }
}

// What the probe on top of the input stack saw, with the UI frame whose steps pushed it (the
// frame before the poll that delivered it). Drag-begin events are the platform's own.
struct SeenEvent
{
    int32_t frame;
    Plat::InputEventType type;
    Plat::InputKey key;
    float x;
    float y;
    char16_t character;
};

// Keeps every event but the platform's drag-begin in `seen`, with the UI frame that pushed it
// (the frame counter's value less one: events are seen in the poll of the next frame).
void ProbeEvents(std::vector<SeenEvent>& seen, const int32_t& frame)
{
    InputHandlerStack::Instance()->PushHandler(
        "probe",
        [&seen, &frame](const Plat::InputEvent& e, bool)
        {
            if (e.type != Plat::InputEvent_DragBegin)
            {
                seen.push_back({frame - 1, e.type, e.key, e.x, e.y, e.character});
            }
            return false;
        });
}

// A projection of the test's ground: a window fraction per 100 m, x to the right and z up
// from the centre; points beyond x = 45 are off the window.
bool TestProjection(float x, float z, float& sx, float& sy)
{
    sx = 0.5f + x / 100.0f;
    sy = 0.5f - z / 100.0f;
    return x <= 45.0f;
}

// A world click is a move and a press at the projected point, and the release there a frame
// later; a world box presses
// the left button at its first corner and moves a frame at a time to the second, letting go a
// frame after the last move; a key with modifiers holds them around the key and lets them go
// a frame later. The steps after one played over frames wait for its end.
TEST_F(UIDriverTest, WorldStepsAndKeyCombinationsPushThePlayersEventsOverTheirFrames)
{
    testsupport::TraceCapture traces("UI -- world");
    std::vector<SeenEvent> seen;
    int32_t frame = 0;
    ProbeEvents(seen, frame);
    UIDriver driver = Driver(
        "step { frame = 1, world_click = { 10, 20 }, button = 'right' }\n"
        "step { frame = 2, world_box = { -10, 10, 30, -30 } }\n"
        "step { after = 0, key = 'Shift+Ctrl+1' }\n"
        "step { after = 0, text = 'a' }\n");
    driver.SetWorldProjection(TestProjection);
    for (frame = 1; frame <= 9; ++frame)
    {
        RunFrames(driver, 1);
    }
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    using namespace Plat;
    const SeenEvent expected[] = {
        {1, InputEvent_MouseMove, Key_None, 0.6f, 0.3f, 0},
        {1, InputEvent_KeyPress, Key_MouseRight, 0.6f, 0.3f, 0},
        {2, InputEvent_KeyRelease, Key_MouseRight, 0.6f, 0.3f, 0},
        {2, InputEvent_MouseMove, Key_None, 0.4f, 0.4f, 0},
        {2, InputEvent_KeyPress, Key_MouseLeft, 0.4f, 0.4f, 0},
        {3, InputEvent_MouseMove, Key_None, 0.5f, 0.5f, 0},
        {4, InputEvent_MouseMove, Key_None, 0.6f, 0.6f, 0},
        {5, InputEvent_MouseMove, Key_None, 0.7f, 0.7f, 0},
        {6, InputEvent_MouseMove, Key_None, 0.8f, 0.8f, 0},
        {7, InputEvent_KeyRelease, Key_MouseLeft, 0.8f, 0.8f, 0},
        {7, InputEvent_KeyPress, Key_Control, 0.0f, 0.0f, 0},
        {7, InputEvent_KeyPress, Key_Shift, 0.0f, 0.0f, 0},
        {7, InputEvent_KeyPress, Key_1, 0.0f, 0.0f, 0},
        {7, InputEvent_KeyRelease, Key_1, 0.0f, 0.0f, 0},
        {8, InputEvent_KeyRelease, Key_Shift, 0.0f, 0.0f, 0},
        {8, InputEvent_KeyRelease, Key_Control, 0.0f, 0.0f, 0},
        {8, InputEvent_Character, Key_None, 0.0f, 0.0f, u'a'},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].frame, expected[i].frame) << i;
        EXPECT_EQ(seen[i].type, expected[i].type) << i;
        EXPECT_EQ(seen[i].key, expected[i].key) << i;
        EXPECT_NEAR(seen[i].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(seen[i].y, expected[i].y, 1e-6f) << i;
        EXPECT_EQ(seen[i].character, expected[i].character) << i;
    }
    EXPECT_EQ(traces.Count("UI -- world click (10, 20) at window (0.600, 0.300)"), 1u);
    EXPECT_EQ(traces.Count("UI -- world box (-10, 10) to (30, -30) from window (0.400, 0.400)"),
              1u);
}

// A minimap click aims through the minimap's projection, pressing and releasing like a world
// click; a point off the minimap fails.
TEST_F(UIDriverTest, AMinimapClickPressesWhereTheMinimapShowsThePoint)
{
    testsupport::TraceCapture traces("UI -- minimap");
    std::vector<SeenEvent> seen;
    int32_t frame = 0;
    ProbeEvents(seen, frame);
    UIDriver driver = Driver(
        "step { frame = 1, minimap_click = { 10, 20 }, button = 'right' }\n"
        "step { after = 1, minimap_click = { 50, 0 } }\n");
    driver.SetMiniMapProjection(TestProjection);
    for (frame = 1; frame <= 4; ++frame)
    {
        RunFrames(driver, 1);
    }
    using namespace Plat;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, InputEvent_MouseMove);
    EXPECT_EQ(seen[1].type, InputEvent_KeyPress);
    EXPECT_EQ(seen[1].key, Key_MouseRight);
    EXPECT_NEAR(seen[1].x, 0.6f, 1e-6f);
    EXPECT_NEAR(seen[1].y, 0.3f, 1e-6f);
    EXPECT_EQ(seen[2].type, InputEvent_KeyRelease);
    EXPECT_EQ(seen[2].frame, seen[1].frame + 1);
    EXPECT_EQ(traces.Count("UI -- minimap click (10, 20) at window (0.600, 0.300)"), 1u);
    EXPECT_EQ(driver.GetError(), "UI -- t.lua:2: the world point (50, 0) is off the minimap");
}

// A world step without a projection, or at a point the camera does not show, fails with its
// line and runs no further; a box whose second corner leaves the window lets its button go.
TEST_F(UIDriverTest, AWorldStepFailsWithoutAProjectionOrAPointOnTheWindow)
{
    struct Case
    {
        const char* step;
        bool projection;
        int32_t frames;
        const char* error;
        int32_t presses;
        int32_t releases;
    } cases[] = {
        {"step { frame = 1, world_click = { 1, 2 } }", false, 2,
         "UI -- t.lua:2: no world projection for the world point (1, 2) (no match is running)", 0,
         0},
        {"step { frame = 1, world_click = { 46, 2.5 } }", true, 2,
         "UI -- t.lua:2: the world point (46, 2.5) is behind the camera or off the window", 0, 0},
        // Projected, but beyond the window's bottom.
        {"step { frame = 1, world_box = { 0, 0, 10, -60 } }", true, 2,
         "UI -- t.lua:2: the world point (10, -60) is behind the camera or off the window", 0, 0},
        {"step { frame = 1, world_box = { 0, 0, 10, -10 } }", false, 2,
         "UI -- t.lua:2: no world projection for the world point (0, 0) (no match is running)", 0,
         0},
        // The minimap's projection is its own: the world's does not serve it.
        {"step { frame = 1, minimap_click = { 1, 2 } }", true, 2,
         "UI -- t.lua:2: no minimap for the world point (1, 2) (no match is running)", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        int32_t presses = 0;
        int32_t releases = 0;
        InputHandlerStack::Instance()->PushHandler(
            "probe",
            [&](const Plat::InputEvent& e, bool)
            {
                presses += e.type == Plat::InputEvent_KeyPress ? 1 : 0;
                releases += e.type == Plat::InputEvent_KeyRelease ? 1 : 0;
                return false;
            });
        UIDriver driver = Driver(std::string("step { frame = 1, text = 'a' }\n") + c.step + "\n" +
                                 "step { frame = 1, key = 'Enter' }\n");
        if (c.projection)
        {
            driver.SetWorldProjection(TestProjection);
        }
        RunFrames(driver, c.frames);
        EXPECT_EQ(driver.GetError(), c.error);
        EXPECT_EQ(driver.GetStepsRun(), 1u);
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ(releases, c.releases);
        InputHandlerStack::Instance()->RemoveHandler("probe");
    }

    // The camera turns away during the drag: the button goes up where the pointer was.
    bool shown = true;
    std::vector<SeenEvent> seen;
    InputHandlerStack::Instance()->PushHandler(
        "probe",
        [&](const Plat::InputEvent& e, bool)
        {
            if (e.type == Plat::InputEvent_KeyPress || e.type == Plat::InputEvent_KeyRelease)
            {
                seen.push_back({0, e.type, e.key, e.x, e.y, 0});
            }
            return false;
        });
    UIDriver driver = Driver("step { frame = 1, world_box = { -10, 10, 30, -30 } }\n");
    driver.SetWorldProjection([&](float x, float z, float& sx, float& sy)
                              { return TestProjection(x, z, sx, sy) && shown; });
    RunFrames(driver, 2);
    shown = false;
    RunFrames(driver, 2);
    EXPECT_EQ(driver.GetError(),
              "UI -- t.lua:1: the world point (30, -30) is behind the camera or off the window");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, Plat::InputEvent_KeyPress);
    EXPECT_EQ(seen[1].type, Plat::InputEvent_KeyRelease);
    EXPECT_EQ(seen[1].key, Plat::Key_MouseLeft);
    EXPECT_NEAR(seen[1].x, 0.5f, 1e-6f);
    EXPECT_NEAR(seen[1].y, 0.5f, 1e-6f);
}

TEST_F(UIDriverTest, AMovieOpenedInAFrameTakesStepsOfThatFrame)
{
    UIDriver driver = Driver(
        "step { frame = 1, open = 'ui/movies/test_card' }\n"
        "step { frame = 1, settext = 'test_card:/title', value = 'Now' }\n"
        "step { frame = 2, expect = 'Receive_SetText', movie = 'test_card', "
        "args = { '/title', 'Now' }, count = 1 }\n");
    RunFrames(driver, 2);
    EXPECT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.Finish());
}

// An argument given as false holds its place for any argument (a text the script cannot know,
// such as a date); the others must still match, and the failure shows the place as "*".
TEST_F(UIDriverTest, AFalseArgumentIsMetByAnyArgumentInItsPlace)
{
    const std::string steps =
        "step { frame = 1, open = 'ui/movies/test_card' }\n"
        "step { frame = 1, settext = 'test_card:/title', value = 'Now' }\n"
        "step { frame = 2, expect = 'Receive_SetText', movie = 'test_card', "
        "args = { false, 'Now' }, count = 1 }\n";
    UIDriver met = Driver(steps);
    RunFrames(met, 2);
    EXPECT_FALSE(met.HasFailed()) << met.GetError();
    EXPECT_TRUE(met.Finish());

    UIDriver unmet = Driver(steps +
                            "step { frame = 3, expect = 'Receive_SetText', movie = 'test_card', "
                            "args = { false, 'Later' } }\n");
    RunFrames(unmet, 3);
    EXPECT_TRUE(unmet.HasFailed());
    EXPECT_NE(unmet.GetError().find("with *, Later"), std::string::npos) << unmet.GetError();
}

TEST_F(UIDriverTest, AnEqualTextTwiceIsSentOnce)
{
    UIDriver driver = Driver(
        "step { frame = 1, open = 'ui/movies/test_card' }\n"
        "step { frame = 3, settext = 'test_card:/title', value = 'Ready' }\n"
        "step { frame = 4, settext = 'test_card:/title', value = 'Ready' }\n"
        "step { frame = 5, expect = 'Receive_SetText', movie = 'test_card', args = { '/title', "
        "'Ready' }, count = 1 }\n");
    RunFrames(driver, 6);
    EXPECT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.Finish());
}

// A wait holds the steps after it until the movie shows, and fails when it never does.
TEST_F(UIDriverTest, AWaitHoldsTheLaterStepsUntilTheMovieIsVisible)
{
    UIDriver driver = Driver(
        "step { frame = 1, wait = 'UI/Movies/test_card', frames = 10 }\n"
        "step { frame = 1, settext = 'test_card:/title', value = 'Shown' }\n");
    RunFrames(driver, 3);
    EXPECT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_EQ(driver.GetStepsRun(), 0u);

    // Opened by someone else than the script: the script finds it by its name.
    SFMovieManager::Instance()->AddMovie(new TestCardMovie(), 0);
    RunFrames(driver, 3);
    EXPECT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_EQ(driver.GetStepsRun(), 2u);

    UIDriver never = Driver("step { frame = 1, wait = 'ui/movies/no_such_menu', frames = 4 }\n");
    RunFrames(never, 4);
    EXPECT_FALSE(never.HasFailed());
    RunFrames(never, 1);
    EXPECT_TRUE(never.HasFailed());
    EXPECT_EQ(never.GetError(),
              "UI -- t.lua:1: the movie ui/movies/no_such_menu was not visible after 4 frames");
}

// An expectation with frames waits for new journal entries: the later steps run once those
// recorded from the frame it became due meet it; one that is never met fails when its frames
// are over, naming them. Entries from before it do not count.
TEST_F(UIDriverTest, AnExpectationWithFramesWaitsUntilTheJournalMeetsIt)
{
    UIDriver driver = Driver(
        "step { frame = 1, open = 'ui/movies/test_card' }\n"
        "step { frame = 2, expect = 'Receive_SetText', movie = 'test_card', args = { '/title', "
        "'Before' },\n"
        "       count = 1, frames = 20 }\n"
        "step { frame = 2, settext = 'test_card:/title', value = 'After' }\n");
    RunFrames(driver, 5);
    EXPECT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_EQ(driver.GetStepsRun(), 1u);  // held at the expectation
    SFMovie* card = driver.FindMovie("test_card");
    ASSERT_NE(card, nullptr);
    SFText* title = card->FindTextWidget("/title");
    ASSERT_NE(title, nullptr);
    title->SetText(u"Before", false);
    RunFrames(driver, 1);
    EXPECT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());

    // Two entries that came in one frame meet two waiting expectations in a row: the second
    // reads that frame's entries too.
    UIDriver together = Driver(
        "step { frame = 1, open = 'ui/movies/test_card' }\n"
        "step { frame = 2, expect = 'Receive_SetText', movie = 'test_card', args = { '/title', "
        "'One' },\n"
        "       count = 1, frames = 20 }\n"
        "step { after = 0, expect = 'Receive_SetText', movie = 'test_card', args = { '/title', "
        "'Two' },\n"
        "       count = 1, frames = 20 }\n");
    RunFrames(together, 3);
    SFMovie* shown = together.FindMovie("test_card");
    ASSERT_NE(shown, nullptr);
    SFText* line = shown->FindTextWidget("/title");
    ASSERT_NE(line, nullptr);
    line->SetText(u"One", false);
    line->SetText(u"Two", false);
    RunFrames(together, 1);
    EXPECT_FALSE(together.HasFailed()) << together.GetError();
    EXPECT_TRUE(together.IsDone());

    struct Case
    {
        const char* script;
        int32_t framesBeforeFailure;
        const char* error;
    } cases[] = {
        {"step { frame = 1, open = 'ui/movies/test_card' }\n"
         "step { frame = 1, expect = 'Receive_Nothing', movie = 'test_card', frames = 3 }\n",
         3,
         "UI -- t.lua:2: expected at least 1 of 'Receive_Nothing' on test_card, found 0 in 3 "
         "frames"},
        {"step { frame = 1, open = 'ui/movies/test_card' }\n"
         "step { frame = 2, settext = 'test_card:/title', value = 'Early' }\n"
         "step { frame = 3, expect = 'Receive_SetText', movie = 'test_card',\n"
         "       args = { '/title', 'Early' }, frames = 2 }\n",
         4,
         "UI -- t.lua:3: expected at least 1 of 'Receive_SetText' on test_card with /title, "
         "Early, found 0 in 2 frames"},
        // A movie that is not there yet is waited for too.
        {"step { frame = 1, expect = 'Receive_SetText', movie = 'later', frames = 2 }\n", 2,
         "UI -- t.lua:1: unknown movie 'later'"},
    };
    for (const Case& c : cases)
    {
        UIDriver failing = Driver(c.script);
        RunFrames(failing, c.framesBeforeFailure);
        EXPECT_FALSE(failing.HasFailed()) << failing.GetError();
        RunFrames(failing, 1);
        EXPECT_EQ(failing.GetError(), c.error);
    }
}

// A step "after" counts UI frames from the frame the step before it ran, or the frame a
// wait before it ended.
TEST_F(UIDriverTest, AStepAfterThePreviousCountsFramesFromIt)
{
    UIDriver driver = Driver(
        "step { frame = 3, text = 'a' }\n"
        "step { after = 0, text = 'b' }\n"
        "step { after = 2, wait = 'ui/movies/test_card', frames = 50 }\n"
        "step { after = 4, text = 'c' }\n");
    struct Expected
    {
        int32_t frames;  // run in total
        size_t stepsRun;
    } expected[] = {{2, 0u}, {3, 2u}, {4, 2u}, {5, 2u}, {10, 3u}, {13, 3u}, {14, 4u}};
    int32_t run = 0;
    for (const Expected& e : expected)
    {
        if (e.frames == 10)
        {
            RunFrames(driver, 9 - run);
            run = 9;
            SFMovieManager::Instance()->AddMovie(new TestCardMovie(), 0);
        }
        RunFrames(driver, e.frames - run);
        run = e.frames;
        EXPECT_EQ(driver.GetStepsRun(), e.stepsRun) << "after frame " << e.frames;
    }
    EXPECT_FALSE(driver.HasFailed()) << driver.GetError();
}

struct FailingStep
{
    const char* step;  // the script's second line
    const char* message;
};

// The case's name in test listings: the letters and digits of its text, every other run of
// characters one '_'.
std::string CaseName(const char* text)
{
    std::string name;
    for (const char* c = text; *c != '\0' && name.size() < 120; ++c)
    {
        const bool keep =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (keep || (!name.empty() && name.back() != '_'))
        {
            name += keep ? *c : '_';
        }
    }
    return name;
}

void PrintTo(const FailingStep& c, std::ostream* os)
{
    *os << CaseName(c.step);
}

class UIDriverFails : public UIDriverTest, public testing::WithParamInterface<FailingStep>
{
};

TEST_P(UIDriverFails, WithTheStepsLineAndRunsNoFurther)
{
    const std::string text = std::string("step { frame = 1, open = 'ui/movies/test_card' }\n") +
                             GetParam().step +
                             "\nstep { frame = 4, click = 'test_card:/button_ok' }\n";
    UIDriver driver = Driver(text.c_str());
    RunFrames(driver, 6);
    EXPECT_TRUE(driver.HasFailed());
    EXPECT_EQ(driver.GetError(), std::string("UI -- t.lua:2: ") + GetParam().message);
    EXPECT_EQ(driver.GetStepsRun(), 1u);
    auto* card = dynamic_cast<TestCardMovie*>(driver.FindMovie("test_card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetClickCount(), 0);
    EXPECT_FALSE(driver.Finish());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UIDriverFails,
    testing::Values(
        FailingStep{"step { frame = 3, click = 'nope:/button_ok' }", "unknown movie 'nope'"},
        FailingStep{"step { frame = 3, press = 'test_card:/nothing' }",
                    "the movie 'test_card' has no clip '/nothing'"},
        FailingStep{"step { frame = 3, settext = 'test_card:/bar', value = 'x' }",
                    "the movie 'test_card' has no text widget '/bar'"},
        FailingStep{"step { frame = 3, expect = 'Receive_SetText', movie = 'test_card', "
                    "args = { '/title', 'Never' } }",
                    "expected at least 1 of 'Receive_SetText' on test_card with /title, Never, "
                    "found 0"},
        FailingStep{"step { frame = 3, open = 'ui/movies/test_card' }",
                    "the movie 'test_card' is open already"},
        FailingStep{"step { frame = 3, open = 'ui/movies/no_such_movie' }",
                    "the movie 'ui/movies/no_such_movie' could not be loaded"}));

TEST_F(UIDriverTest, StepsLeftWhenTheProgramStopsAreAFailure)
{
    UIDriver driver = Driver(
        "step { frame = 1, open = 'ui/movies/test_card' }\n"
        "step { frame = 100, shot = 'late' }\n");
    RunFrames(driver, 2);
    EXPECT_FALSE(driver.Finish());
    EXPECT_EQ(driver.GetError(), "UI -- t.lua: stopped with 1 of 2 steps run");
}

TEST_F(UIDriverTest, AShotWithoutADeviceDrawingPicturesPasses)
{
    testsupport::TraceCapture traces("UI -- shot");
    UIDriver driver = Driver("step { frame = 1, shot = 'card' }\nstep { frame = 2, shot = 'b' }");
    int32_t written = 0;
    driver.SetShotFunction(
        [&](const std::string& name)
        {
            ++written;
            return name == "card" ? UIDriver::ShotResult::NoDevice : UIDriver::ShotResult::Failed;
        });
    RunFrames(driver, 2);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(traces.Count("UI -- shot card: no picture (no GL device)"), 1u);
    EXPECT_EQ(driver.GetError(), "UI -- t.lua:2: the picture 'b' could not be written");
}

// A popup step hands its title and items to the program's popup menu; without one to show
// them, or when the menu is not shown, the step fails.
TEST_F(UIDriverTest, APopupStepOpensTheProgramsPopupMenu)
{
    const char* text =
        "step { frame = 1, popup = 'Squad', items = { 'Hold', 'Retreat' } }\n"
        "step { frame = 2, text = 'a' }\n";
    {
        testsupport::TraceCapture traces("UI -- popup");
        UIDriver driver = Driver(text);
        std::vector<std::string> shown;
        driver.SetPopupFunction(
            [&](const std::string& title, const std::vector<std::string>& items)
            {
                shown.push_back(title);
                shown.insert(shown.end(), items.begin(), items.end());
                return true;
            });
        RunFrames(driver, 2);
        EXPECT_TRUE(driver.IsDone());
        EXPECT_EQ(shown, (std::vector<std::string>{"Squad", "Hold", "Retreat"}));
        EXPECT_EQ(traces.Count("UI -- popup Squad: 2 items"), 1u);
    }
    struct Case
    {
        bool hasMenu;
        const char* error;
    } cases[] = {
        {false, "UI -- t.lua:1: no popup menu to show 'Squad' in"},
        {true, "UI -- t.lua:1: the popup menu 'Squad' was not shown"},
    };
    for (const Case& c : cases)
    {
        UIDriver driver = Driver(text);
        if (c.hasMenu)
        {
            driver.SetPopupFunction([](const std::string&, const std::vector<std::string>&)
                                    { return false; });
        }
        RunFrames(driver, 2);
        EXPECT_EQ(driver.GetError(), c.error);
        EXPECT_EQ(driver.GetStepsRun(), 0u);
    }
}

// A chat step hands its line and address to the program's match chat; "to" is "team" by
// default and else "all"; without a chat that takes it the step fails.
TEST_F(UIDriverTest, AChatStepSendsItsLineThroughTheMatchChat)
{
    const char* text =
        "step { frame = 1, chat = 'hold the ford' }\n"
        "step { frame = 2, chat = 'gl hf', to = 'all' }\n";
    std::vector<std::pair<std::string, bool>> sent;
    UIDriver driver = Driver(text);
    driver.SetChatFunction(
        [&](const std::string& line, bool toAll)
        {
            sent.emplace_back(line, toAll);
            return true;
        });
    RunFrames(driver, 2);
    EXPECT_TRUE(driver.IsDone());
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, bool>>{{"hold the ford", false},
                                                               {"gl hf", true}}));
    UIDriver refused = Driver(text);
    refused.SetChatFunction([](const std::string&, bool) { return false; });
    RunFrames(refused, 2);
    EXPECT_EQ(refused.GetError(), "UI -- t.lua:1: no match chat to send 'hold the ford' in");
    UIScript script;
    std::string error;
    EXPECT_FALSE(
        ReadUIScriptText("step { frame = 1, chat = 'x', to = 'foes' }\n", "t.lua", script, error));
    EXPECT_NE(error.find("'to' is \"all\" or \"team\""), std::string::npos) << error;
}
}  // namespace
