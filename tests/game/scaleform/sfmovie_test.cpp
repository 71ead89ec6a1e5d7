/*
 * Checks how a movie object drives its view and its widgets, using a recording view in place of a
 * real renderer. A test builds a movie on a view, raises commands on the view as its content
 * would, then reads what reached a widget's log, a callback sink, the view's journal or the
 * arguments of the last call. The fixture sets the window to 1024 x 768 before a test and destroys
 * the movie manager after it, since window and manager are shared by the whole process. Movies are
 * locals of the test body, so they are gone before the fixture's view is.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/platform/window.h"
#include "engine/util/dictionary.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/tracecapture.h"

namespace
{
// A recording view of a 400 x 300 stage, one reference held.
struct RecordedView
{
    // The definition must be declared before the view, because the view's initialiser calls it.
    // Members are destroyed in reverse, so the view is also released first.
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("test.uid", 400.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};

    // The cast is unchecked and holds because the view was made by a RecordingMovieDef. Pointing
    // the view at another kind of definition would make this undefined behaviour.
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
};

// A movie that counts its hooks and may place itself.
class TestMovie : public SFMovie
{
public:
    // A null view is accepted, and several tests use that to check the fallbacks of a movie
    // without one.
    explicit TestMovie(GFxMovieView* view) : SFMovie(view, "test") {}

    // The position is an in-out pair: unless placeAt is set it keeps the values the caller
    // computed, so the monitor layout test sees the plain result. The size is left alone in both
    // cases, which keeps the 400 x 300 stage in the edge calculations. The casts to void only mark
    // the parameters as used.
    void AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left, int32_t& top,
                        int32_t& movieWidth, int32_t& movieHeight) override
    {
        if (placeAt)
        {
            left = placeLeft;
            top = placeTop;
        }
        static_cast<void>(width);
        static_cast<void>(height);
        static_cast<void>(scale);
        static_cast<void>(movieWidth);
        static_cast<void>(movieHeight);
    }
    void OnVisibilityChanged() override { ++visibilityChanges; }
    void OnUpdate(float) override { ++updates; }

    bool placeAt = false;
    int32_t placeLeft = 0;
    int32_t placeTop = 0;
    int32_t visibilityChanges = 0;
    int32_t updates = 0;
};

// A widget that logs which pointer events reached it.
class LoggingWidget : public SFWidget
{
public:
    // The log is borrowed, not owned, so the vector has to be alive whenever an event can still
    // reach the widget.
    LoggingWidget(SFMovie* movie, const char* path, std::vector<std::string>* log)
        : SFWidget(movie, path), m_log(log)
    {
    }
    // An entry is the clip path, a space and a word for the event, for example "/w press", so one
    // comparison checks both the receiver and the hook.
    void OnPress(const char*) override { m_log->push_back(GetClipPath() + " press"); }
    void OnRelease(const char*) override { m_log->push_back(GetClipPath() + " release"); }
    void OnReleaseOutside(const char*) override { m_log->push_back(GetClipPath() + " outside"); }
    void OnRollOver() override { m_log->push_back(GetClipPath() + " over"); }
    void OnRollOut() override { m_log->push_back(GetClipPath() + " out"); }
    void OnDragOver(const char*) override { m_log->push_back(GetClipPath() + " dragover"); }
    void OnDragOut(const char*) override { m_log->push_back(GetClipPath() + " dragout"); }
    void OnLoadMovieComplete() override { m_log->push_back(GetClipPath() + " loaded"); }

private:
    std::vector<std::string>* m_log;
};

class SFMovieTest : public ::testing::Test
{
protected:
    // The client size is process-wide and one test changes it, so it is set again before each
    // test. The expected buffer width of 1024 and the right edge at 1023 rest on these numbers.
    void SetUp() override { ASSERT_TRUE(Plat::Window::SetClientSize(1024, 768)); }
    // Runs after the test body has returned, so the movies of the test are already destroyed when
    // the manager goes. It also runs for tests that never created a manager.
    void TearDown() override { SFMovieManager::Destroy(); }

    // Belongs to the fixture and therefore outlives the movies built on it in a test body, which
    // the test of a view without its movie depends on.
    RecordedView recorded;
};

TEST_F(SFMovieTest, MovieIdsRiseAndTheViewIsSetUp)
{
    // Ids are compared with each other and with zero, not with fixed numbers, because movies made
    // by earlier tests in the same process may have used some up.
    TestMovie first(recorded.view.Get());
    TestMovie second(nullptr);
    EXPECT_GT(first.GetMovieId(), 0);
    EXPECT_EQ(second.GetMovieId(), first.GetMovieId() + 1);
    // Nothing in the test sets the alpha or the command handler, so both come from constructing
    // the first movie on this view.
    EXPECT_FLOAT_EQ(recorded.Recording().GetBackgroundAlpha(), 0.0f);
    EXPECT_NE(recorded.view->GetFSCommandHandler(), nullptr);
    EXPECT_FALSE(second.HasMovieView());
    EXPECT_EQ(second.GetMovieView(), nullptr);
}

// A lookup by an unknown path has to fail without adding the path to the dictionary. Otherwise
// content asking for odd names would make the shared dictionary grow for good.
TEST_F(SFMovieTest, FindWidgetNeverInternsAName)
{
    TestMovie movie(recorded.view.Get());
    std::vector<std::string> log;
    auto* widget = new LoggingWidget(&movie, "/panel/ok", &log);
    movie.AddWidget(widget);

    struct Case
    {
        const char* what;
        const char* path;
        SFWidget* expect;
    };
    // The rows separate the reasons for a null result: no text, a name the dictionary does not
    // know, and a known name that has no widget. The last row shows that the lookup can succeed.
    const Case cases[] = {
        {"null", nullptr, nullptr},
        {"empty", "", nullptr},
        {"never interned", "/no/such/clip/ever/9f3a", nullptr},
        {"interned but no widget", "OnPress", nullptr},
        {"the widget's path", "/panel/ok", widget},
    };
    for (const Case& c : cases)
    {
        // Counted anew for each row, because the dictionary is shared and already holds the names
        // that other code interned.
        const size_t keys = Dictionary::Instance().GetCount();
        EXPECT_EQ(movie.FindWidget(c.path), c.expect) << c.what;
        EXPECT_EQ(Dictionary::Instance().GetCount(), keys) << c.what;
    }
}

TEST_F(SFMovieTest, TwoWidgetsOnOnePathAreKeptAndCommandsReachTheFirst)
{
    TestMovie movie(recorded.view.Get());
    std::vector<std::string> log;
    auto* first = new LoggingWidget(&movie, "/same", &log);
    auto* second = new LoggingWidget(&movie, "/same", &log);
    movie.AddWidget(first);
    movie.AddWidget(second);
    EXPECT_EQ(movie.GetWidgetCount(), 2u);
    EXPECT_EQ(movie.FindWidget("/same"), first);

    // Both widgets would log the same text, so the size of 1 shows that one widget was called and
    // the other was not. Which of them comes first is settled by the FindWidget check above.
    recorded.Recording().RaiseFSCommand("OnPress", "/same");
    ASSERT_EQ(log.size(), 1u);

    // DeleteWidget takes the pointer by reference and sets it to null. It needs a variable of type
    // SFWidget*, since a LoggingWidget* cannot bind to that reference. The variable "first" keeps
    // its old value and must not be used afterwards.
    SFWidget* doomed = first;
    movie.DeleteWidget(doomed);
    EXPECT_EQ(doomed, nullptr);
    // The second widget stayed registered behind the first and now answers for the path.
    EXPECT_EQ(movie.FindWidget("/same"), second);
}

// The pointer commands go to the widget of the clip path in their arguments; four of them only
// while pointer input is enabled. A command for a clip without a widget is dropped silently.
TEST_F(SFMovieTest, DefaultCommandsReachTheWidget)
{
    struct Case
    {
        const char* command;
        const char* expect;  // with pointer input
        bool needsPointerInput;
    };
    const Case cases[] = {
        {"OnPress", "/w press", true},
        {"OnRelease", "/w release", true},
        {"OnReleaseOutside", "/w outside", false},
        {"OnRollOver", "/w over", true},
        {"OnRollOut", "/w out", true},
        {"OnDragOver", "/w dragover", false},
        {"OnDragOut", "/w dragout", false},
        {"OnLoadMovieComplete", "/w loaded", false},
    };
    for (const Case& c : cases)
    {
        // Eight commands, with pointer input on and off, give 16 runs.
        for (const bool pointerInput : {true, false})
        {
            // A new view, movie and log for each run, so that a count of 1 cannot be left over
            // from the run before.
            RecordedView fresh;
            TestMovie movie(fresh.view.Get());
            std::vector<std::string> log;
            movie.AddWidget(new LoggingWidget(&movie, "/w", &log));
            movie.SetPointerInputEnabled(pointerInput);
            testsupport::TraceCapture trace("Unhandled callback");

            fresh.Recording().RaiseFSCommand(c.command, "/w");
            // Nobody owns this path, so the command adds no log entry and no trace line. With it
            // the expected log size is still 1, not 2.
            fresh.Recording().RaiseFSCommand(c.command, "/nobody");

            // For OnReleaseOutside without pointer input this is false || !false, so the event
            // arrives. For OnPress it is false || !true, so it does not.
            const bool reaches = pointerInput || !c.needsPointerInput;
            ASSERT_EQ(log.size(), reaches ? 1u : 0u) << c.command << " " << pointerInput;
            if (reaches)
            {
                EXPECT_EQ(log[0], c.expect);
            }
            EXPECT_EQ(trace.Count(), 0u) << c.command;
        }
    }
}

TEST_F(SFMovieTest, CallbacksAreReplacedRemovedAndTheUnhandledTracedOncePerName)
{
    TestMovie movie(recorded.view.Get());
    std::vector<std::string> got;
    // A delegate stores the address of its sink, so both sinks have to live for as long as the
    // callbacks can fire.
    struct Sink
    {
        std::vector<std::string>* got;
        std::string tag;
        void Take(const char* args) { got->push_back(tag + args); }
    };
    Sink a{&got, "a:"};
    Sink b{&got, "b:"};
    // GetKey puts the name into the dictionary. It stays there after the callback is removed,
    // which is why the later commands of this name count as unhandled and not as unknown.
    const Dictionary::Key key = Dictionary::Instance().GetKey("Send_TestCommand");
    movie.AddCallback(key, fastdelegate::MakeDelegate(&a, &Sink::Take));
    // Adding a second callback under the same key replaces the first: sink a receives nothing in
    // this test.
    movie.AddCallback(key, fastdelegate::MakeDelegate(&b, &Sink::Take));
    testsupport::TraceCapture trace("Unhandled callback");

    RecordingMovieView& view = recorded.Recording();
    view.RaiseFSCommand("Send_TestCommand", "1");
    // From here on the name has no receiver. Command "2" is traced, and "3" is not because its
    // name was already reported. The name sent with "4" is unknown to the dictionary and leaves no
    // trace line.
    movie.RemoveCallback(key);
    view.RaiseFSCommand("Send_TestCommand", "2");
    view.RaiseFSCommand("Send_TestCommand", "3");
    view.RaiseFSCommand("NeverRegisteredAnywhere_77", "4");  // unknown to the dictionary

    EXPECT_EQ(got, std::vector<std::string>{"b:1"});
    ASSERT_EQ(trace.Count(), 1u);
    // The line names the command and the file of the view's definition, "test.uid", and not the
    // name "test" that was given to the movie.
    EXPECT_NE(trace.Lines()[0].find("\"Send_TestCommand\" from movie \"test.uid\""),
              std::string::npos);
}

TEST_F(SFMovieTest, LongCommandArgumentsAreCut)
{
    TestMovie movie(recorded.view.Get());
    std::string got;
    struct Sink
    {
        std::string* got;
        void Take(const char* args) { *got = args; }
    };
    Sink sink{&got};
    movie.AddCallback(Dictionary::Instance().GetKey("Send_Long"),
                      fastdelegate::MakeDelegate(&sink, &Sink::Take));
    // The first length is the longest that passes whole, and the second is one more and loses its
    // last character. Both therefore deliver exactly kMaxCommandArgs characters.
    for (const size_t length : {SFMovie::kMaxCommandArgs, SFMovie::kMaxCommandArgs + 1})
    {
        const std::string args(length, 'x');
        recorded.Recording().RaiseFSCommand("Send_Long", args.c_str());
        EXPECT_EQ(got.size(), SFMovie::kMaxCommandArgs) << length;
    }
}

// Deleting must depend on the movie that holds the widget. If a movie deleted whatever pointer it
// was given, the owner would keep a dangling entry.
TEST_F(SFMovieTest, DeleteWidgetOfAnotherMovieLeavesItAlone)
{
    RecordedView other;
    TestMovie mine(recorded.view.Get());
    TestMovie theirs(other.view.Get());
    std::vector<std::string> log;
    auto* widget = new LoggingWidget(&theirs, "/shared/path", &log);
    theirs.AddWidget(widget);

    SFWidget* pointer = widget;
    mine.DeleteWidget(pointer);
    // The pointer is set to null only when the widget was really deleted, so callers can read it
    // as the result.
    EXPECT_EQ(pointer, widget);
    EXPECT_EQ(theirs.FindWidget("/shared/path"), widget);
    EXPECT_EQ(theirs.GetWidgetCount(), 1u);

    theirs.DeleteWidget(pointer);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(theirs.GetWidgetCount(), 0u);
}

TEST_F(SFMovieTest, SetVisibleOnlyActsOnAChange)
{
    // The pending relayout is a flag of the manager, so this test needs one. TearDown destroys it
    // again.
    SFMovieManager::Create();
    SFMovieManager& manager = *SFMovieManager::Instance();
    TestMovie movie(recorded.view.Get());

    movie.SetVisible(true);  // already visible
    EXPECT_EQ(movie.visibilityChanges, 0);
    EXPECT_FALSE(manager.IsRelayoutPending());

    movie.SetVisible(false);
    EXPECT_EQ(movie.visibilityChanges, 1);
    // Hiding calls the hook but asks for no relayout. Showing the movie again below does both.
    EXPECT_FALSE(manager.IsRelayoutPending());

    movie.SetVisible(true);
    EXPECT_EQ(movie.visibilityChanges, 2);
    EXPECT_TRUE(manager.IsRelayoutPending());
    GFxViewport viewport;
    recorded.view->GetViewport(&viewport);
    // The buffer width is the window's 1024, so the view has its viewport by the time the movie is
    // shown again.
    EXPECT_EQ(viewport.bufferWidth, 1024);

    // The quiet setter changes the flag alone: the hook count stays at 2.
    movie.SetVisibleQuiet(false);
    EXPECT_FALSE(movie.IsVisible());
    EXPECT_EQ(movie.visibilityChanges, 2);
}

// One monitor's area is centred horizontally and lies on the bottom row of monitors.
TEST_F(SFMovieTest, ViewportFollowsTheMonitorLayout)
{
    // One monitor's share is the window size divided by the counts. For 3840 x 2160 on 2 x 2 it is
    // 1920 x 1080, so left is (3840 - 1920) / 2 = 960 and top is 2160 - 1080 = 1080. For 5760 on
    // three monitors left is (5760 - 1920) / 2 = 1920.
    struct Case
    {
        int32_t windowWidth, windowHeight, horizontal, vertical;
        int32_t left, top;
    };
    const Case cases[] = {
        {1024, 768, 1, 1, 0, 0},
        {5760, 1080, 3, 1, 1920, 0},
        {3840, 2160, 2, 2, 960, 1080},
        {1024, 768, 0, -4, 0, 0},  // counts below 1 are 1
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Plat::Window::SetClientSize(c.windowWidth, c.windowHeight));
        TestMovie movie(recorded.view.Get());
        // The counts are set before UpdateViewport because the position is worked out there.
        movie.SetHorizontalMonitorCount(c.horizontal);
        movie.SetVerticalMonitorCount(c.vertical);
        movie.UpdateViewport();
        GFxViewport viewport;
        recorded.view->GetViewport(&viewport);
        EXPECT_EQ(viewport.left, c.left) << c.windowWidth << " " << c.horizontal;
        EXPECT_EQ(viewport.top, c.top) << c.windowWidth << " " << c.vertical;
        // The movie keeps the size of its stage in every row. Only the position and the buffer
        // size follow the window.
        EXPECT_EQ(viewport.width, 400);
        EXPECT_EQ(viewport.height, 300);
        EXPECT_EQ(viewport.bufferWidth, c.windowWidth);
        EXPECT_EQ(viewport.bufferHeight, c.windowHeight);
    }
    // Without a view there is nothing to centre, and the offset is 0 whatever width is passed.
    EXPECT_EQ(TestMovie(nullptr).CentreOffsetX(1920), 0);
}

// A movie outside the window or only in its one-pixel border is updated but not drawn.
TEST_F(SFMovieTest, RenderSkipsMoviesOutsideTheWindow)
{
    // With a 400 x 300 movie, top -300 ends at -300 + 300 = 0 and is skipped, while -299 ends at 1
    // and is drawn. Left -401 ends at -1 and is skipped. On the right the start counts: 1023 is
    // drawn, 1024 is not.
    struct Case
    {
        const char* what;
        bool visible;
        int32_t left, top;
        bool drawn;
    };
    const Case cases[] = {
        {"on screen", true, 10, 10, true},
        {"invisible", false, 10, 10, false},
        {"right of the window", true, 1100, 10, false},
        {"in the right border", true, 1023, 10, true},  // edge x = 1023 = buffer width - 1
        {"just beyond the right border", true, 1024, 10, false},
        {"above, touching the top border", true, 10, -300, false},
        {"above, reaching row 1", true, 10, -299, true},
        {"left, ending at column 0", true, -401, 10, false},
    };
    for (const Case& c : cases)
    {
        RecordedView fresh;
        TestMovie movie(fresh.view.Get());
        // The placement has to be stored before UpdateViewport, which asks AdjustViewport for the
        // final position.
        movie.placeAt = true;
        movie.placeLeft = c.left;
        movie.placeTop = c.top;
        movie.UpdateViewport();
        movie.SetVisibleQuiet(c.visible);
        movie.Render();
        movie.Update(0.5f);
        // The journal belongs to this row's own view, so it counts the one Render call and nothing
        // earlier.
        const size_t displays = fresh.Recording().Journal().Count(GFxJournalKind::Display);
        EXPECT_EQ(displays, c.drawn ? 1u : 0u) << c.what;
        // Holds for the undrawn and the invisible rows as well, so a movie's logic goes on while
        // it is out of sight.
        EXPECT_EQ(movie.updates, 1) << c.what;
    }
}

TEST_F(SFMovieTest, HitTestNeedsTheBooleanTrue)
{
    // The answer must be of boolean kind and true. The number 1 counts as a miss, so content that
    // returns a number never takes the pointer.
    struct Case
    {
        const char* what;
        bool missing;
        GFxStoredValue answer;
        bool hit;
    };
    const Case cases[] = {
        {"true", false, GFxStoredValue::Bool(true), true},
        {"false", false, GFxStoredValue::Bool(false), false},
        {"the number 1", false, GFxStoredValue::Number(1.0), false},
        {"no such function", true, GFxStoredValue(), false},
    };
    for (const Case& c : cases)
    {
        RecordedView fresh;
        if (c.missing)
        {
            fresh.Recording().SetMissing("Receive_HitTest");
        }
        else
        {
            fresh.Recording().SetAnswer("Receive_HitTest", c.answer);
        }
        TestMovie movie(fresh.view.Get());
        EXPECT_EQ(movie.HitTest(12.0f, 34.0f), c.hit) << c.what;
        // The arguments are recorded for the missing function too, which shows that the movie
        // always tries the call and passes x first, then y.
        const auto* args = fresh.Recording().LastInvokeArgs("Receive_HitTest");
        ASSERT_NE(args, nullptr);
        ASSERT_EQ(args->size(), 2u);
        EXPECT_EQ((*args)[0].GetNumber(), 12.0);
        EXPECT_EQ((*args)[1].GetNumber(), 34.0);
    }
    // Without a view there is nobody to ask, and the movie reports no hit.
    EXPECT_FALSE(TestMovie(nullptr).HitTest(1.0f, 1.0f));
}

// Six values of the return array: the clip path (cut at 511 bytes), the number (a wrong kind,
// NaN or infinity reads as 0) and four texts.
TEST_F(SFMovieTest, TooltipInfoReadsTheReturnArray)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The number is cut towards zero: 7.9 gives 7 and -2.5 gives -2. A value like 1e12 does not
    // fit an int32_t and reads as 0, as NaN does, so the conversion never sees a value out of
    // range.
    struct Case
    {
        const char* what;
        size_t pathLength;
        GFxStoredValue number;
        size_t expectPath;
        int32_t expectNumber;
    };
    const Case cases[] = {
        {"511 bytes", 511, GFxStoredValue::Number(7.9), 511, 7},
        {"512 bytes", 512, GFxStoredValue::Number(-2.5), 511, -2},
        {"NaN", 4, GFxStoredValue::Number(nan), 4, 0},
        {"infinity", 4, GFxStoredValue::Number(inf), 4, 0},
        {"beyond int", 4, GFxStoredValue::Number(1e12), 4, 0},
        {"a text", 4, GFxStoredValue::String("12"), 4, 0},
    };
    for (const Case& c : cases)
    {
        RecordedView fresh;
        const std::string path(c.pathLength, 'p');
        // Both parts are needed: the function has to answer true, and the values themselves are
        // read from the return array variable.
        fresh.Recording().SetAnswer("Receive_GetTooltipInfo", GFxStoredValue::Bool(true));
        // Elements 2 to 5 become texts[0] to texts[3]. Narrow and wide strings are both accepted
        // as text.
        fresh.Recording().SetVariableArray(
            kGFxReturnValueArray, {GFxStoredValue::String(path), c.number,
                                   GFxStoredValue::String("one"), GFxStoredValue::StringW(u"two"),
                                   GFxStoredValue::Number(3.0), GFxStoredValue::String("")});
        TestMovie movie(fresh.view.Get());
        TooltipRequest query;
        movie.QueryTooltipInfo(query);
        EXPECT_EQ(query.movie, &movie) << c.what;
        EXPECT_EQ(query.identifier.size(), c.expectPath) << c.what;
        EXPECT_EQ(query.kind, c.expectNumber) << c.what;
        EXPECT_EQ(query.texts[0].GetText(), u"one") << c.what;
        EXPECT_EQ(query.texts[1].GetText(), u"two") << c.what;
        EXPECT_TRUE(query.texts[2].IsEmpty()) << c.what;  // a number is no text
        EXPECT_TRUE(query.texts[3].IsEmpty()) << c.what;
    }
}

TEST_F(SFMovieTest, TooltipInfoNeedsAVisibleMovieThatSaysYes)
{
    struct Case
    {
        const char* what;
        bool visible;
        bool haveAnswer;
        bool haveArray;
    };
    const Case cases[] = {
        {"invisible", false, true, true},
        {"answer not true", true, false, true},
        {"array missing", true, true, false},
    };
    // Each row withholds exactly one of the three conditions, so a failure points at the check
    // that was lost.
    for (const Case& c : cases)
    {
        RecordedView fresh;
        if (c.haveAnswer)
        {
            fresh.Recording().SetAnswer("Receive_GetTooltipInfo", GFxStoredValue::Bool(true));
        }
        if (c.haveArray)
        {
            fresh.Recording().SetVariableArray(kGFxReturnValueArray,
                                               std::vector<GFxStoredValue>(6));
        }
        TestMovie movie(fresh.view.Get());
        movie.SetVisibleQuiet(c.visible);
        TooltipRequest query;
        // Filled with old values on purpose: a query that fails still has to clear the request, or
        // the caller would show the tooltip of an earlier clip.
        query.kind = 5;
        query.identifier = "stale";
        movie.QueryTooltipInfo(query);
        EXPECT_EQ(query.kind, -1) << c.what;
        EXPECT_EQ(query.movie, nullptr) << c.what;
        EXPECT_TRUE(query.identifier.empty()) << c.what;
    }
}

TEST_F(SFMovieTest, CallsIntoTheMovie)
{
    // The answer is tied to the argument "okButton". Any other argument gets an undefined value,
    // which the movie turns into an empty string below.
    recorded.Recording().SetAnswer("ConvertNameToTarget", GFxStoredValue::String("okButton"),
                                   GFxStoredValue::String("/root/ok"));
    TestMovie movie(recorded.view.Get());
    movie.GotoAndPlay("intro");
    const auto* args = recorded.Recording().LastInvokeArgs("gotoAndPlay");
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 1u);
    EXPECT_EQ((*args)[0].GetString(), "intro");

    EXPECT_EQ(movie.ConvertNameToTarget("okButton"), "/root/ok");
    EXPECT_EQ(movie.ConvertNameToTarget("other"), "");  // undefined answer

    // Resolves the name to a clip path through the view, then makes a widget for that path and
    // registers it, so it can be found by the path and not by the short name.
    SFWidget* named = movie.CreateNamedWidget("okButton");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetClipPath(), "/root/ok");
    EXPECT_EQ(named->GetOwner(), &movie);
    EXPECT_EQ(movie.FindWidget("/root/ok"), named);

    movie.RemoveWidget(named);
    EXPECT_EQ(movie.FindWidget("/root/ok"), nullptr);
    EXPECT_EQ(movie.GetWidgetCount(), 0u);
}

TEST_F(SFMovieTest, AViewThatOutlivesItsMovieRoutesNothing)
{
    std::vector<std::string> log;
    {
        TestMovie movie(recorded.view.Get());
        movie.AddWidget(new LoggingWidget(&movie, "/w", &log));
    }
    // The movie has to take its handler off the view when it is destroyed, or the next command
    // would call into a dead object.
    EXPECT_EQ(recorded.view->GetFSCommandHandler(), nullptr);
    // This command does not depend on pointer input, so an empty log cannot be explained by that
    // switch.
    recorded.Recording().RaiseFSCommand("OnReleaseOutside", "/w");
    EXPECT_TRUE(log.empty());
}
}  // namespace

namespace
{
TEST_F(SFMovieTest, AMovieThatCannotLoadHasNoViewAndDoesNothing)
{
    // This constructor takes a movie name and loads the view itself. When that fails the object is
    // still usable, and the calls below must each cope with the null view.
    SFMovie movie("ui\\movies\\no_such_movie_here");
    EXPECT_FALSE(movie.HasMovieView());
    EXPECT_EQ(movie.GetMovieView(), nullptr);
    movie.OnAdded();
    movie.Update(0.5f);
    movie.Render();
    EXPECT_FALSE(movie.HitTest(1.0f, 1.0f));
    EXPECT_EQ(movie.ConvertNameToTarget("x"), "");
    // The scale falls back to 1, so code that multiplies or divides by it needs no special case.
    EXPECT_FLOAT_EQ(movie.GetViewScale(), 1.0f);
    TooltipRequest query;
    movie.QueryTooltipInfo(query);
    EXPECT_EQ(query.kind, -1);
}

TEST_F(SFMovieTest, TextAndButtonLookupsCheckTheClass)
{
    TestMovie movie(recorded.view.Get());
    auto* text = new SFText(&movie, "/text");
    auto* button = new SFButton(&movie, "/button");
    movie.AddWidget(text);
    movie.AddWidget(button);
    movie.AddWidget(new SFWidget(&movie, "/plain"));
    // A path that exists but belongs to another class gives null, the same as a path without a
    // widget. Callers therefore never get a wrongly typed pointer.
    struct Case
    {
        const char* path;
        SFText* text;
        SFButton* button;
    };
    const Case cases[] = {
        {"/text", text, nullptr},
        {"/button", nullptr, button},
        {"/plain", nullptr, nullptr},
        {"/none", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(movie.FindTextWidget(c.path), c.text) << c.path;
        EXPECT_EQ(movie.FindButtonWidget(c.path), c.button) << c.path;
    }
}
}  // namespace
