/*
 * Drives small movies through the runtime the way a game would and checks what comes out. Most
 * tests write a description as text, turn it into a definition and a view, feed the view calls,
 * pointer or key events and time, then read back clips, variables, logged commands, the journal or
 * the display list. The Movie helper holds the view and its command log, and taking the commands
 * empties the log, so an expectation covers only what was raised since the last take. Many case
 * tables run against one view, so their rows depend on order: a row that must change nothing
 * expects the state left by the row before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/fatalstop.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/runtime/gfxtextlayout.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
using Commands = std::vector<std::pair<std::string, std::string>>;

// Keeps the commands in the order they are raised, because the pointer tests compare whole
// sequences. The texts are copied into strings, so the log does not depend on how long the view
// keeps the pointers it passes.
class CommandLog : public GFxFSCommandHandler
{
public:
    void Callback(GFxMovieView*, const char* command, const char* args) override
    {
        commands.push_back({command, args});
    }
    Commands commands;
};

// A view of a description written as .uid text, with its commands logged.
struct Movie
{
    // A description that does not load is reported with ADD_FAILURE and a plain return, since the
    // fatal ASSERT macros cannot be used in a constructor. The view then stays null.
    explicit Movie(const std::string& text, bool initFirstFrame = true)
    {
        GFxMovieData data;
        std::string error;
        if (!LoadUIDescription(text, "t.uid", data, error))
        {
            ADD_FAILURE() << error;
            return;
        }
        // This reference to the definition ends with the constructor; from then on the tests hold
        // only the view.
        GFxPtr<GFxMovieDef> def(GFxNew<GFxMovieDefImpl>(std::move(data)));
        // The tests need members of the implementation class, such as FindClip, so the created
        // view is cast down to it. The cast holds because the definition above is a
        // GFxMovieDefImpl.
        view = GFxPtr<GFxMovieViewImpl>(
            static_cast<GFxMovieViewImpl*>(def->CreateInstance(initFirstFrame)));
        // The handler is attached after the view is made, so commands raised by first-frame
        // actions during CreateInstance do not reach the log. A test that cares about those has to
        // look in the journal instead.
        view->SetFSCommandHandler(log.Get());
    }

    // Returns what Invoke returns, which says whether the movie knows the method and not whether
    // the call had an effect: a known call on a missing clip still gives true. Leave result null
    // when the answer does not matter.
    bool Call(const char* method, std::vector<GFxValue> args, GFxValue* result = nullptr)
    {
        return view->Invoke(method, result, args.data(), static_cast<uint32_t>(args.size()));
    }
    // Frames count from 1. The path must name a clip that exists, as the result of FindClip is
    // used unchecked here and in Text.
    uint32_t Frame(const char* path) const { return view->FindClip(path)->frame; }
    // Narrows each UTF-16 unit to one char, so it is right for ASCII only. Tests that type wider
    // characters compare the clip's own text instead.
    std::string Text(const char* path) const
    {
        const std::u16string& text = view->FindClip(path)->text;
        return std::string(text.begin(), text.end());  // the tests use ASCII
    }
    void Mouse(GFxEvent::Type type, float x, float y)
    {
        view->HandleEvent(GFxEvent::Mouse(type, x, y));
    }
    // Hands over the logged commands and leaves the log empty in one step, so the next take
    // reports only what came later.
    Commands TakeCommands() { return std::exchange(log->commands, {}); }

    // Declared before the view, so it exists when the constructor body attaches it and is
    // destroyed after the view that calls it.
    GFxPtr<CommandLog> log{GFxNew<CommandLog>()};
    GFxPtr<GFxMovieViewImpl> view;
};

// S, W, N and B keep the case tables short. Narrow and wide text stay separate kinds of value, and
// the journal test checks that the kind is kept.
GFxValue S(const char* text)
{
    return GFxValue::MakeString(text);
}
GFxValue W(const char16_t* text)
{
    return GFxValue::MakeStringW(text);
}
GFxValue N(double number)
{
    return GFxValue::MakeNumber(number);
}
GFxValue B(bool value)
{
    return GFxValue::MakeBool(value);
}

// At a rate of 10 one frame lasts 0.1 seconds, so Advance(0.1f, ...) steps exactly one. The
// viewport tests scale from the size of 400 by 300.
const char* const kStage = "stage = { width = 400, height = 300, rate = 10 }\n";

// ---- Timelines

TEST(GFxRuntime, LabelsAndFramesMoveTheTimeline)
{
    // The clip does not play by itself, so its frame changes only through the calls below.
    Movie movie(std::string(kStage) + R"(
clips = { { name = "door", frames = 20, playing = false,
            labels = { open = 5, shut = 12 } } }
)");
    struct Case
    {
        std::vector<GFxValue> args;
        uint32_t frame;
        bool playing;
    };
    // The rows run in order on the same clip. "nowhere" asks for playing = false but expects 12
    // and true, which is what "shut" left behind, so a refused call must leave the play state
    // alone as well as the frame. Frame numbers are clamped to the range 1 to 20, so 500 gives 20
    // and 0 gives 1.
    const Case cases[] = {
        {{S("/door"), S("open"), B(false)}, 5, false},
        {{S("/door"), S("shut"), B(true)}, 12, true},
        {{S("/door"), S("nowhere"), B(false)}, 12, true},  // an unknown label changes nothing
        {{S("/door"), S(""), B(false)}, 12, true},         // nor does the empty one
        {{S("/door"), N(3), B(false)}, 3, false},
        {{S("/door"), N(500), B(false)}, 20, false},  // beyond the last frame: the last
        {{S("/door"), N(0), B(false)}, 1, false},
        {{S("/door"), N(std::nan("")), B(false)}, 1, false},  // not a number: no call
    };
    for (const Case& c : cases)
    {
        // The arguments are the clip's path, a label or frame number, and whether the clip plays
        // on from there.
        movie.Call("Receive_SetFrame", c.args);
        EXPECT_EQ(movie.Frame("/door"), c.frame) << GFxDescribeValue(c.args[1]);
        EXPECT_EQ(movie.view->FindClip("/door")->playing, c.playing) << GFxDescribeValue(c.args[1]);
    }
    // The journal names the clip by its path. The pointer is checked with ASSERT because the next
    // line reads through it.
    const GFxJournalEntry* change = movie.view->GetJournal().Last(GFxJournalKind::FrameChange);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->name, "/door");

    // The root's own timeline answers "gotoAndPlay" by label.
    Movie root(std::string(kStage) + "clips = {}\n");
    // The root has no label "nothing", yet the call gives true, since the result only says that
    // the method is known.
    EXPECT_TRUE(root.Call("gotoAndPlay", {S("nothing")}));
}

// A playing clip steps through a tween, and the actions listed for a frame run in the same Advance
// that reaches it. One of them changes a different clip, named by its path.
TEST(GFxRuntime, FrameActionsRunAsTheTimelineEntersTheirFrame)
{
    Movie movie(std::string(kStage) + R"(
clips = {
  { name = "label", kind = "text", w = 100, h = 20, text = { initial = "idle" } },
  { name = "fade", frames = 4,
    keyframes = { { frame = 1, alpha = 0 }, { frame = 3, alpha = 1, tween = true } },
    actions = { [2] = { { op = "setText", target = "/label", text = "half" } },
                [4] = { { op = "fscommand", command = "OnTransitionComplete", args = "fade" },
                        { op = "stop" } } } },
}
)");
    struct Step
    {
        uint32_t frame;
        float alpha;
        const char* text;
        size_t commands;
    };
    // Alpha tweens from 0 on frame 1 to 1 on frame 3, so frame 2 gives 0.5 and frame 4 holds 1.
    // The text set on frame 2 stays, as no later frame sets it again.
    const Step steps[] = {
        {2, 0.5f, "half", 0},
        {3, 1.0f, "half", 0},
        {4, 1.0f, "half", 1},
        {4, 1.0f, "half", 0},  // stopped on its last frame: no second completion
    };
    // Before any Advance the clip is already on frame 1 with that frame's keyframe values applied.
    EXPECT_EQ(movie.Frame("/fade"), 1u);
    EXPECT_FLOAT_EQ(movie.view->FindClip("/fade")->alpha, 0.0f);
    for (const Step& step : steps)
    {
        movie.view->Advance(0.1f, 2);
        EXPECT_EQ(movie.Frame("/fade"), step.frame);
        EXPECT_NEAR(movie.view->FindClip("/fade")->alpha, step.alpha, 1e-5f);
        EXPECT_EQ(movie.Text("/label"), step.text);
        // Taken on every pass, so the count belongs to this step alone; otherwise the command from
        // frame 4 would be counted again in the last row.
        const Commands commands = movie.TakeCommands();
        // Fatal on a mismatch, because the first command is indexed below.
        ASSERT_EQ(commands.size(), step.commands) << step.frame;
        if (step.commands == 1)
        {
            EXPECT_EQ(commands[0],
                      (std::pair<std::string, std::string>{"OnTransitionComplete", "fade"}));
        }
    }
}

// A jump must give the same state as playing to that frame would. Properties are followed one by
// one: a keyframe that leaves a property out does not disturb the value set by an earlier
// keyframe.
TEST(GFxRuntime, KeyframesGiveTheStateOfTheFrameJumpedTo)
{
    Movie movie(std::string(kStage) + R"(
clips = { { name = "c", kind = "rect", w = 10, h = 10, frames = 20, playing = false,
            keyframes = { { frame = 1, alpha = 0, fill = 0xFF000000, x = 5 },
                          { frame = 11, alpha = 1, fill = 0xFF0000C8, tween = true },
                          { frame = 15, x = 50 } } } }
)");
    struct Case
    {
        double frame;
        float alpha;
        uint32_t fill;
        float x;
    };
    // Frame 6 is (6 - 1) / (11 - 1) = 0.5 of the way, so blue goes from 0 to half of 0xC8 (200),
    // which is 100 or 0x64. Frame 3 is 0.2 of the way and gives 40, or 0x28. The rows also jump
    // backwards, from 20 to 1 and on to 3, so values have to be worked out from the target frame
    // and not carried over from the last one.
    const Case cases[] = {
        {6, 0.5f, 0xFF000064u, 5.0f},  // halfway through the tween; x holds from frame 1
        {11, 1.0f, 0xFF0000C8u, 5.0f},  {14, 1.0f, 0xFF0000C8u, 5.0f},
        {15, 1.0f, 0xFF0000C8u, 50.0f},  // no tween: the value arrives on its frame
        {20, 1.0f, 0xFF0000C8u, 50.0f}, {1, 0.0f, 0xFF000000u, 5.0f},
        {3, 0.2f, 0xFF000028u, 5.0f},
    };
    for (const Case& c : cases)
    {
        movie.Call("Receive_SetFrame", {S("/c"), N(c.frame), B(false)});
        const GFxClipInstance& clip = *movie.view->FindClip("/c");
        EXPECT_NEAR(clip.alpha, c.alpha, 1e-5f) << c.frame;
        EXPECT_EQ(clip.fillColor, c.fill) << c.frame;
        EXPECT_EQ(clip.x, c.x) << c.frame;
    }
}

// Actions of one frame run in the order they are written. Here the order matters: the copy must
// exist before "set" can move it, and it must be made before row0 is hidden, or it would start
// hidden too.
TEST(GFxRuntime, FrameActionsCopyClipsAndChangeTheCopies)
{
    Movie movie(std::string(kStage) + R"(
clips = { { name = "list", frames = 2,
            actions = { [2] = { { op = "duplicate", target = "/list/row0", name = "row1" },
                                { op = "set", target = "/list/row1", property = "y", value = 30 },
                                { op = "setVisible", target = "/list/row0", visible = false },
                                { op = "stop" } } },
            children = { { name = "row0", kind = "rect", w = 10, h = 10 } } } }
)");
    movie.view->Advance(0.1f, 2);
    const GFxClipInstance* copy = movie.view->FindClip("/list/row1");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->y, 30.0f);
    EXPECT_TRUE(copy->visible);  // copied before the original was hidden
    EXPECT_FALSE(movie.view->FindClip("/list/row0")->visible);
    // The root counts as a clip, so the four are the root, the list, row0 and row1.
    EXPECT_EQ(movie.view->GetLiveClipCount(), 4u);
}

TEST(GFxRuntime, AdvanceStepsAtTheStageRateAndCatchesUpAtMostTheGivenFrames)
{
    struct Case
    {
        float dt;
        int32_t catchUp;
        uint32_t frameAfter;  // from frame 1, at 10 frames a second
    };
    // The time step is turned into whole frames and cut to the catch-up limit. At 10 frames a
    // second 0.2 seconds is 2 frames, giving frame 3; 0.05 is half a frame and gives no step yet;
    // 0.5 with a limit of 5 just fits and gives 6. Zero, negative, infinite and not-a-number steps
    // leave the frame where it is.
    const Case cases[] = {
        {0.1f, 2, 2},
        {0.05f, 2, 1},
        {0.2f, 2, 3},
        {1.0f, 2, 3},  // a long stall catches up 2 frames, not 10
        {0.5f, 5, 6},
        {1.0f, 0, 2},  // no catch-up still steps one
        {0.0f, 2, 1},
        {-1.0f, 2, 1},
        {std::numeric_limits<float>::quiet_NaN(), 2, 1},
        {std::numeric_limits<float>::infinity(), 2, 1},
    };
    for (const Case& c : cases)
    {
        // A new movie for each row, as time left over from one Advance counts towards the next.
        Movie movie(std::string(kStage) + R"(clips = { { name = "t", frames = 100 } })");
        movie.view->Advance(c.dt, c.catchUp);
        EXPECT_EQ(movie.Frame("/t"), c.frameAfter) << c.dt << " catch-up " << c.catchUp;
    }

    // Half frames add up; a dropped backlog is not replayed later.
    Movie movie(std::string(kStage) + R"(clips = { { name = "t", frames = 100 } })");
    // Two halves make one frame, so the clip is on 2. Then 3 seconds are worth 30 frames, of which
    // 2 are played, giving 4. The Advance of zero that follows would move the clip if the other 28
    // were still waiting.
    movie.view->Advance(0.05f, 2);
    movie.view->Advance(0.05f, 2);
    EXPECT_EQ(movie.Frame("/t"), 2u);
    movie.view->Advance(3.0f, 2);
    movie.view->Advance(0.0f, 2);
    EXPECT_EQ(movie.Frame("/t"), 4u);
}

// With initFirstFrame the actions of frame 1 run while the view is being created. Without it they
// are held back until the first Advance.
TEST(GFxRuntime, FirstFrameActionsWaitForTheFirstAdvanceWithoutInit)
{
    const std::string text = std::string(kStage) + R"(
clips = { { name = "c", actions = { [1] = { { op = "fscommand", command = "Ready" } } } } }
)";
    Movie early(text, true);
    // Looked up in the journal because the log is attached only after creation and has missed this
    // command.
    EXPECT_EQ(early.view->GetJournal().Count(GFxJournalKind::FSCommand, "Ready"), 1u);

    Movie late(text, false);
    EXPECT_EQ(late.view->GetJournal().Count(GFxJournalKind::FSCommand, "Ready"), 0u);
    // No time has to pass: an Advance of zero is enough to run the pending first-frame actions. By
    // now the log is attached, so the command arrives there.
    late.view->Advance(0.0f, 2);
    ASSERT_EQ(late.TakeCommands().size(), 1u);
}

// ---- Calls

// A list that scrolls by copying texts up: each line takes the text of the one below it, the
// bottom one the call's argument. A copy from a clip that is not there changes nothing.
TEST(GFxRuntime, CopyTextScrollsALineListUp)
{
    // The copy comes before the set. The other way round, the new text would overwrite the bottom
    // line first and both lines would end up showing it.
    Movie movie(std::string(kStage) + R"(
clips = {
  { name = "l1", kind = "text", w = 100, h = 20, text = { initial = "old" } },
  { name = "l2", kind = "text", w = 100, h = 20 },
}
functions = {
  Receive_Add = { { op = "copyText", target = "/l1", from = "/l2" },
                  { op = "setText", target = "/l2", text = "$1" } },
  Receive_CopyMissing = { { op = "copyText", target = "/l1", from = "/gone" } },
}
)");
    // The second field has no initial text, so the first call copies an empty text over "old".
    // Markup moves up as plain characters, exactly as it was added.
    const struct
    {
        const char16_t* added;
        const char* top;
        const char* bottom;
    } steps[] = {
        {u"first", "", "first"},
        {u"<b>second</b>", "first", "<b>second</b>"},
        {u"third", "<b>second</b>", "third"},
    };
    for (const auto& step : steps)
    {
        EXPECT_TRUE(movie.Call("Receive_Add", {W(step.added)}));
        EXPECT_EQ(movie.Text("/l1"), step.top);
        EXPECT_EQ(movie.Text("/l2"), step.bottom);
    }
    // The function itself exists, so the call counts as known although its only action finds no
    // source.
    EXPECT_TRUE(movie.Call("Receive_CopyMissing", {}));
    EXPECT_EQ(movie.Text("/l1"), "<b>second</b>");
}

// Covers how a function's actions see the call's arguments and how an answer gets back, either as
// the single result or through the movie's return array.
TEST(GFxRuntime, DeclaredFunctionsBindArgumentsAndAnswer)
{
    // "$1" stands for the first argument and keeps its kind, and "$$1" gives the literal text
    // "$1". An argument is put in only when it makes up the whole text: in "forms/$2" the "$2"
    // stays as it is.
    Movie movie(std::string(kStage) + R"(
clips = { { name = "title", kind = "text", w = 100, h = 20 } }
functions = {
  Receive_SetTitle = { { op = "setText", target = "/title", text = "$1" } },
  Receive_Echo = { { op = "return", value = "$2" }, { op = "setText", target = "/title", text = "late" } },
  Receive_GetScore = { { op = "returnArray", values = { "$1", 12, true, "$$1" } } },
  Receive_Open = { { op = "loadClip", name = "$1", url = "forms/$2" } },
}
)");
    GFxValue result;
    EXPECT_TRUE(movie.Call("Receive_SetTitle", {W(u"Ready")}, &result));
    // Without a return action the answer is undefined.
    EXPECT_TRUE(result.IsUndefined());
    EXPECT_EQ(movie.Text("/title"), "Ready");

    EXPECT_TRUE(movie.Call("Receive_Echo", {N(1), S("two")}, &result));
    ASSERT_TRUE(result.IsString());
    EXPECT_STREQ(result.string, "two");
    EXPECT_EQ(movie.Text("/title"), "Ready");  // nothing runs after the return

    // The return array, read as values and as floats.
    EXPECT_TRUE(movie.Call("Receive_GetScore", {N(7.5)}, &result));
    // For returnArray the direct result is only a flag that is true. The values themselves are
    // fetched from the array at kReturnArrayPath.
    EXPECT_TRUE(GFxIsTrue(result));
    GFxValue values[4];
    ASSERT_TRUE(movie.view->GetVariableArray(GFxMovieViewImpl::kReturnArrayPath, 0, values, 4));
    EXPECT_EQ(values[0].number, 7.5);
    EXPECT_EQ(values[1].number, 12.0);
    EXPECT_TRUE(values[2].boolean);
    EXPECT_STREQ(values[3].string, "$1");
    float floats[2] = {-1.0f, -1.0f};
    EXPECT_TRUE(movie.view->GetVariableArray(GFxMovieViewImpl::kReturnArrayPath, 0, floats, 2));
    EXPECT_EQ(floats[1], 12.0f);
    struct Read
    {
        uint32_t index;
        uint32_t count;
        bool ok;
    };
    // The array holds 7.5, 12, true and "$1". Reading 3 from index 1 stays inside it but meets a
    // boolean, so it fails; 5 from index 0 runs past the end. Reading nothing at the end, index 4,
    // succeeds. With index 0xFFFFFFFF and count 2 the 32-bit sum wraps round to 1, so a range
    // check that simply adds the two would let it through.
    const Read reads[] = {
        {0, 2, true}, {1, 3, false}, {0, 5, false}, {4, 0, true}, {0xFFFFFFFFu, 2, false}};
    for (const Read& r : reads)
    {
        float out[8] = {};
        EXPECT_EQ(
            movie.view->GetVariableArray(GFxMovieViewImpl::kReturnArrayPath, r.index, out, r.count),
            r.ok)
            << r.index << "+" << r.count;
    }
    // A boolean and a text are no floats: the read fails and writes nothing.
    floats[0] = -1.0f;
    // Element 1 is the number 12 and could be copied, but element 2 is a boolean. The -1 still in
    // floats[0] shows that the elements are all checked before the first one is written.
    EXPECT_FALSE(movie.view->GetVariableArray(GFxMovieViewImpl::kReturnArrayPath, 1, floats, 2));
    EXPECT_EQ(floats[0], -1.0f);

    // The game writes the array too, element by element.
    EXPECT_TRUE(movie.view->SetVariable("_level0.g_ReturnValueArray[5]", N(3)));
    ASSERT_TRUE(movie.view->GetVariableArray(GFxMovieViewImpl::kReturnArrayPath, 5, floats, 1));
    EXPECT_EQ(floats[0], 3.0f);
    // An index as large as 999 is refused and does not grow the array, and an index that is not a
    // number is refused too.
    EXPECT_FALSE(movie.view->SetVariable("_level0.g_ReturnValueArray[999]", N(3)));
    EXPECT_FALSE(movie.view->SetVariable("_level0.g_ReturnValueArray[x]", N(3)));
    // Writing a name that was not used before creates the variable.
    EXPECT_TRUE(movie.view->SetVariable("_level0.score", N(4)));
    GFxValue score;
    ASSERT_TRUE(movie.view->GetVariable(&score, "_level0.score"));
    EXPECT_EQ(score.number, 4.0);

    // loadClip tells the host which clip to load from where, never opening it.
    movie.TakeCommands();
    EXPECT_TRUE(movie.Call("Receive_Open", {S("_root.a.b"), S("ignored")}));
    const Commands commands = movie.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, "OnLoadInit");
    // The clip's name is the argument, while the url keeps its "$2" because that is only part of a
    // longer text.
    EXPECT_EQ(commands[0].second, "name:=_root.a.b;url:=forms/$2");
}

// A function may set the movie's variables, as a movie reports a size it laid out; the
// variable takes the value's kind, and an element path sets one element of an array.
TEST(GFxRuntime, FunctionsSetVariablesTheGameReads)
{
    Movie movie(std::string(kStage) + R"(
functions = {
  Receive_Show = { { op = "setVariable", name = "_level0.g_tooltip_width", value = 300 },
                   { op = "setVariable", name = "_level0.g_tooltip_height", value = "$1" },
                   { op = "setVariable", name = "_level0.g_list[2]", value = true } },
}
)");
    // The height is given as "$1", so it takes the kind of the argument: a number in this call and
    // a string in the later one with "tall".
    EXPECT_TRUE(movie.Call("Receive_Show", {N(96)}));
    GFxValue value;
    ASSERT_TRUE(movie.view->GetVariable(&value, "_level0.g_tooltip_width"));
    ASSERT_TRUE(value.IsNumber());
    EXPECT_EQ(value.number, 300.0);
    ASSERT_TRUE(movie.view->GetVariable(&value, "_level0.g_tooltip_height"));
    ASSERT_TRUE(value.IsNumber());
    EXPECT_EQ(value.number, 96.0);
    GFxValue element;
    // Only element 2 was set, and it can be read by itself with a start index of 2 and a count of
    // 1.
    ASSERT_TRUE(movie.view->GetVariableArray("_level0.g_list", 2, &element, 1));
    EXPECT_TRUE(element.IsBool() && element.boolean);
    EXPECT_TRUE(movie.Call("Receive_Show", {S("tall")}));
    ASSERT_TRUE(movie.view->GetVariable(&value, "_level0.g_tooltip_height"));
    EXPECT_TRUE(value.IsString());  // what the movie wrote, for the game to judge
}

// A call the movie does not know gives false, but it is still written to the journal with its name
// and arguments, so it can be traced later.
TEST(GFxRuntime, UnknownCallsAreJournalledAndAnswerNothing)
{
    Movie movie(std::string(kStage) + R"(clips = { { name = "a", w = 10, h = 10 } })");
    struct Case
    {
        const char* method;
        std::vector<GFxValue> args;
    };
    const Case cases[] = {
        {"Receive_NoSuchThing", {S("/a"), N(2), W(u"x"), B(true)}},
        {"NoReceivePrefix", {}},
        {"receive_settext", {S("/a"), W(u"x")}},  // names are exact
    };
    for (const Case& c : cases)
    {
        // Starts out as true, so an undefined result proves that Invoke clears the answer and does
        // not leave the caller's old value in place.
        GFxValue result = B(true);
        EXPECT_FALSE(movie.Call(c.method, c.args, &result)) << c.method;
        EXPECT_TRUE(result.IsUndefined()) << c.method;
        const GFxJournalEntry* entry = movie.view->GetJournal().Last(GFxJournalKind::Invoke);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, c.method);
        // Fatal on a mismatch, because the loop indexes both lists by the same count.
        ASSERT_EQ(entry->args.size(), c.args.size());
        for (size_t i = 0; i < c.args.size(); ++i)
        {
            EXPECT_EQ(entry->args[i].GetType(), c.args[i].type) << c.method << " " << i;
        }
    }
    GFxValue result;
    // A null method name is turned down like an unknown one.
    EXPECT_FALSE(movie.view->Invoke(nullptr, &result, nullptr, 0));
}

// These calls work without being declared under "functions". An argument of the wrong kind, a
// missing one or one that is not finite makes the call do nothing at all, while the call still
// counts as known.
TEST(GFxRuntime, DefaultClipCallsChangeTheClipAndWrongKindsChangeNothing)
{
    Movie movie(std::string(kStage) + R"(
clips = { { name = "box", kind = "rect", x = 10, y = 20, w = 100, h = 50, fill = 0xFF00FF00,
            children = { { name = "image", kind = "image", w = 100, h = 50 } } },
          { name = "txt", kind = "text", w = 50, h = 10 } }
names = { ok = "/box" }
)");
    // The reference is used only in the loop below, where no call adds or removes a clip. After
    // the copies further down the clips are looked up again.
    const GFxClipInstance& box = *movie.view->FindClip("/box");
    struct Case
    {
        const char* method;
        std::vector<GFxValue> args;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        bool (*check)(const GFxClipInstance&);
    };
    // Rows build on each other, and a refused call is checked against the value the earlier row
    // set: "40" as text and infinity both leave x at 30. Alpha 7 is clamped to 1, while a bad size
    // is refused. A width of 200 on a clip 100 wide is stored as scaleX 2, with the width itself
    // unchanged. The size 100, -1 would bring scaleX back to 1, but the negative height refuses
    // the whole call, so scaleX stays 2.
    const Case cases[] = {
        {"Receive_SetMovieClipX", {S("/box"), N(30)}, [](const auto& c) { return c.x == 30.0f; }},
        {"Receive_SetMovieClipX", {S("/box"), S("40")}, [](const auto& c) { return c.x == 30.0f; }},
        {"Receive_SetMovieClipX",
         {S("/box"), N(std::numeric_limits<double>::infinity())},
         [](const auto& c) { return c.x == 30.0f; }},
        {"Receive_SetMovieClipPosition",
         {S("/box"), N(1), N(2)},
         [](const auto& c) { return c.x == 1.0f && c.y == 2.0f; }},
        {"Receive_SetMovieClipPosition",
         {S("/box"), N(5)},
         [](const auto& c) { return c.x == 1.0f && c.y == 2.0f; }},
        {"Receive_SetMovieClipAlpha",
         {S("/box"), N(0.25)},
         [](const auto& c) { return c.alpha == 0.25f; }},
        {"Receive_SetMovieClipAlpha",
         {S("/box"), N(7)},
         [](const auto& c) { return c.alpha == 1.0f; }},
        {"Receive_SetMovieClipWidth",
         {S("/box"), N(200)},
         [](const auto& c) { return c.scaleX == 2.0f && c.width == 100.0f; }},
        {"Receive_SetMovieClipSize",
         {S("/box"), N(100), N(-1)},
         [](const auto& c) { return c.scaleX == 2.0f && c.scaleY == 1.0f; }},
        {"Receive_SetMovieClipScale",
         {S("/box"), N(1), N(1)},
         [](const auto& c) { return c.scaleX == 1.0f && c.scaleY == 1.0f; }},
        {"Receive_SetVisible", {S("/box"), B(false)}, [](const auto& c) { return !c.visible; }},
        {"Receive_SetVisible", {S("/box"), N(1)}, [](const auto& c) { return !c.visible; }},
        {"Receive_SetVisible", {S("/box"), B(true)}, [](const auto& c) { return c.visible; }},
        {"Receive_TransformMovieClipColor",
         {S("/box"), N(0), N(0), N(0), N(1), N(255), N(128), N(0), N(0)},
         [](const auto& c) { return c.cxform.mul[0] == 0.0f && c.cxform.add[1] == 128.0f; }},
        {"Receive_TransformMovieClipColor",
         {S("/box"), N(1), N(1), N(1), N(1), N(0), N(0), N(0), N(std::nan(""))},
         [](const auto& c) { return c.cxform.mul[0] == 0.0f; }},
        {"Receive_SetTooltipInfo",
         {S("/box"), N(3), W(u"a"), GFxValue{}, W(u"c")},
         [](const auto& c)
         { return c.hasTooltip && c.tooltipNumber == 3.0 && c.tooltipTexts[2] == "c"; }},
    };
    for (const Case& c : cases)
    {
        // True for the refused rows as well, since all these methods are known.
        EXPECT_TRUE(movie.Call(c.method, c.args)) << c.method;
        EXPECT_TRUE(c.check(box)) << c.method << " " << GFxDescribeValue(c.args.back());
    }

    // Answers: one value as the result, several through the return array.
    GFxValue result;
    // The width answered is 100 because the scale row in the table put scaleX back to 1 after the
    // earlier 200.
    EXPECT_TRUE(movie.Call("Receive_GetMovieClipWidth", {S("/box")}, &result));
    EXPECT_EQ(result.number, 100.0);
    EXPECT_TRUE(movie.Call("Receive_GetMovieClipBounds", {S("/box"), B(true)}, &result));
    EXPECT_TRUE(GFxIsTrue(result));
    float bounds[4];
    // The order is x min, x max, y min, y max. The table left the box at 1, 2, and its size of 100
    // by 50 gives 1, 101, 2 and 52.
    ASSERT_TRUE(movie.view->GetVariableArray(GFxMovieViewImpl::kReturnArrayPath, 0, bounds, 4));
    EXPECT_EQ(bounds[0], 1.0f);    // x min, on the stage
    EXPECT_EQ(bounds[1], 101.0f);  // x max
    EXPECT_EQ(bounds[2], 2.0f);
    EXPECT_EQ(bounds[3], 52.0f);
    EXPECT_TRUE(movie.Call("Receive_GetMovieClipWidth", {S("/none")}, &result));
    EXPECT_TRUE(result.IsUndefined());  // a missing clip answers nothing
    EXPECT_TRUE(movie.Call("ConvertNameToTarget", {S("ok")}, &result));
    EXPECT_STREQ(result.string, "/box");
    EXPECT_TRUE(movie.Call("ConvertNameToTarget", {S("nope")}, &result));
    EXPECT_TRUE(result.IsUndefined());

    // A null text arrives as the empty wide text; a colour keeps the field's alpha.
    EXPECT_TRUE(movie.Call("Receive_SetText", {S("/txt"), W(u"hi")}));
    EXPECT_EQ(movie.Text("/txt"), "hi");
    EXPECT_TRUE(movie.Call("Receive_SetText", {S("/txt"), W(u"")}));
    EXPECT_EQ(movie.Text("/txt"), "");
    // The 0xAB in the top byte is dropped and the field's own 0xFF stays; only the lower three
    // bytes are taken.
    EXPECT_TRUE(movie.Call("Receive_SetTextColor", {S("/txt"), N(0xAB123456)}));
    EXPECT_EQ(movie.view->FindClip("/txt")->textColor, 0xFF123456u);

    // Copies take the source's state and a name of their own.
    EXPECT_TRUE(movie.Call("Receive_DuplicateMovieClip", {S("/box"), S("box2")}, &result));
    // The copy brings its children along, so the image exists under the new name as well.
    ASSERT_NE(movie.view->FindClip("/box2/image"), nullptr);
    EXPECT_EQ(movie.view->FindClip("/box2")->x, 1.0f);
    // The result still holds the answer of the first copy, so finding it undefined shows that a
    // failed copy clears it.
    EXPECT_TRUE(movie.Call("Receive_DuplicateMovieClip", {S("/box"), S("box2")}, &result));
    EXPECT_TRUE(result.IsUndefined());  // the name is taken
    struct Name
    {
        std::string name;
        bool made;
    };
    // The limit applies to the whole path and not to the name: the slash and 1023 characters make
    // 1024 bytes and are accepted, while one character more is refused. An empty name and one with
    // a slash in it would not give a single path element.
    const Name names[] = {{"", false},
                          {"a/b", false},
                          {std::string(1023, 'n'), true},  // a path of 1024 bytes
                          {std::string(1024, 'm'), false}};
    for (const Name& n : names)
    {
        movie.Call("Receive_DuplicateMovieClip", {S("/txt"), S(n.name.c_str())}, &result);
        EXPECT_EQ(result.IsString(), n.made) << n.name.size();
    }
}

// Receive_LoadMovie swaps the picture of an image clip. A load that succeeds is reported by a
// command, and one that fails leaves the clip without a picture and raises nothing.
TEST(GFxRuntime, PicturesLoadThroughTheImageLoaderAndReportCompletion)
{
    // Notes the urls it is asked for and plays a missing picture by returning null for one of
    // them.
    class Loader : public GFxImageLoader
    {
    public:
        GImageInfo* LoadImage(const char* url) override
        {
            urls.push_back(url);
            return std::string(url) == "img://missing" ? nullptr : GFxNew<GImageInfo>();
        }
        std::vector<std::string> urls;
    };
    // The movie is not given this loader, so what is set on it reaches views created separately.
    // It is declared before the movie and therefore outlives it.
    GFxLoader loader;
    GFxPtr<Loader> images(GFxNew<Loader>());
    loader.SetImageLoader(images.Get());
    Movie movie(std::string(kStage) + R"(
clips = { { name = "icon", w = 10, h = 10, children = { { name = "image", kind = "image", w = 10, h = 10 } } } }
)");
    struct Case
    {
        const char* url;
        bool picture;
        size_t completions;
    };
    // All rows act on the same clip. The first leaves a picture in place, so the failed load in
    // the second row must also take the old picture away and not just add none.
    const Case cases[] = {
        {"img://ui/icons/a", true, 1},
        {"img://missing", false, 0},
        {"", false, 0},                    // unloads
        {"file:///etc/passwd", false, 0},  // only pictures, never other files
        {"img://", false, 0},
    };
    for (const Case& c : cases)
    {
        movie.Call("Receive_LoadMovie", {S("/icon/image"), S(c.url)});
        EXPECT_EQ(static_cast<bool>(movie.view->FindClip("/icon/image")->picture), c.picture)
            << c.url;
        const Commands commands = movie.TakeCommands();
        ASSERT_EQ(commands.size(), c.completions) << c.url;
        if (c.completions == 1)
        {
            // The command names the parent, "/icon", and not the image clip that the picture was
            // loaded into.
            EXPECT_EQ(commands[0],
                      (std::pair<std::string, std::string>{"OnLoadMovieComplete", "/icon"}));
        }
    }
    EXPECT_EQ(images->urls, (std::vector<std::string>{"img://ui/icons/a", "img://missing"}));
}

// Creating the view must not load pictures. The first Display asks for the picture named in the
// description and the clip keeps it for later frames.
TEST(GFxRuntime, ImageClipsAskForTheirPictureWhenFirstDrawn)
{
    class Loader : public GFxImageLoader
    {
    public:
        GImageInfo* LoadImage(const char* url) override
        {
            urls.push_back(url);
            return GFxNew<GImageInfo>();
        }
        std::vector<std::string> urls;
    };
    GFxLoader loader;
    GFxPtr<Loader> images(GFxNew<Loader>());
    loader.SetImageLoader(images.Get());
    Movie movie(std::string(kStage) + R"(
clips = { { name = "logo", kind = "image", w = 64, h = 32, image = "ui/logo" } }
)");
    EXPECT_TRUE(images->urls.empty());
    // Drawn twice so that a second request for the same picture would show up in the list of urls.
    movie.view->Display();
    movie.view->Display();
    EXPECT_EQ(images->urls, std::vector<std::string>{"img://ui/logo"});  // asked once
    const GFxDisplayList& list = movie.view->GetLastDisplayList();
    ASSERT_EQ(list.quads.size(), 1u);
    ASSERT_NE(list.quads[0].image, nullptr);
    EXPECT_EQ(list.quads[0].textureId, list.quads[0].image->GetTextureId());
}

TEST(GFxRuntime, TheDescriptionReaderMakesPlayableDefinitions)
{
    // The parser is handed the function that makes the definition, which is how a description ends
    // up as one that this runtime can play.
    const GFxMovieParser parser = MakeUIDescriptionParser(GFxMakeMovieDef);
    std::string error;
    GFxPtr<GFxMovieDef> def(parser("DATA:ui/movies/card.uid", std::string(kStage) + R"(
clips = { { name = "a", kind = "text", w = 10, h = 10 } }
functions = { Receive_Hello = { { op = "setText", target = "/a", text = "$1" } } }
)",
                                   &error));
    ASSERT_TRUE(def) << error;
    EXPECT_STREQ(def->GetFileURL(), "DATA:ui/movies/card.uid");
    // The root is counted together with "a".
    EXPECT_EQ(def->GetClipCount(), 2u);
    EXPECT_EQ(def->GetFrameRate(), 10.0f);
    GFxPtr<GFxMovieView> view(def->CreateInstance(true));
    ASSERT_TRUE(view);
    // The view gives back the very definition it was made from, not a copy.
    EXPECT_EQ(view->GetMovieDef(), def.Get());
    const GFxValue args[] = {GFxValue::MakeStringW(u"hi")};
    // The result pointer may be null when the caller wants no answer.
    EXPECT_TRUE(view->Invoke("Receive_Hello", nullptr, args, 1));
    EXPECT_EQ(static_cast<GFxMovieViewImpl*>(view.Get())->FindClip("/a")->text, u"hi");

    // A definition without a stage makes no view.
    GFxPtr<GFxMovieDef> empty(GFxNew<GFxMovieDefImpl>(GFxMovieData{}));
    // Both failures are reported as a null pointer, here for a definition with no stage and below
    // for missing text.
    EXPECT_EQ(empty->CreateInstance(true), nullptr);
    EXPECT_EQ(GFxMakeMovieDef(nullptr, "x"), nullptr);
}

// ---- Pointer and keys

TEST(GFxRuntime, PointerEventsRaiseTheSevenWidgetCommands)
{
    const std::string text = std::string(kStage) + R"(
clips = { { name = "a", x = 0, y = 0, w = 100, h = 100, hit = true },
          { name = "b", x = 200, y = 0, w = 100, h = 100, hit = true },
          { name = "deco", x = 0, y = 0, w = 400, h = 300 } }
)";
    using E = GFxEvent;
    struct Move
    {
        E::Type type;
        float x;
        float y;
    };
    struct Case
    {
        const char* what;
        std::vector<Move> moves;
        Commands expected;
    };
    // A press without a move before it still raises OnRollOver first. While the button is down,
    // the pressed clip alone gets commands: leaving it gives OnDragOut instead of OnRollOut,
    // coming back gives OnDragOver, and another clip under the pointer stays silent. Only after
    // the release does that other clip get its OnRollOver, as the "release over another" row
    // shows.
    const Case cases[] = {
        {"over and out",
         {{E::MouseMove, 50, 50}, {E::MouseMove, 150, 50}},
         {{"OnRollOver", "/a"}, {"OnRollOut", "/a"}}},
        {"from one to the other",
         {{E::MouseMove, 50, 50}, {E::MouseMove, 250, 50}},
         {{"OnRollOver", "/a"}, {"OnRollOut", "/a"}, {"OnRollOver", "/b"}}},
        {"click",
         {{E::MouseDown, 50, 50}, {E::MouseUp, 50, 50}},
         {{"OnRollOver", "/a"}, {"OnPress", "/a"}, {"OnRelease", "/a"}}},
        {"release outside",
         {{E::MouseDown, 50, 50}, {E::MouseMove, 150, 50}, {E::MouseUp, 150, 50}},
         {{"OnRollOver", "/a"},
          {"OnPress", "/a"},
          {"OnDragOut", "/a"},
          {"OnReleaseOutside", "/a"}}},
        {"drag out and back",
         {{E::MouseDown, 50, 50},
          {E::MouseMove, 150, 50},
          {E::MouseMove, 60, 60},
          {E::MouseUp, 60, 60}},
         {{"OnRollOver", "/a"},
          {"OnPress", "/a"},
          {"OnDragOut", "/a"},
          {"OnDragOver", "/a"},
          {"OnRelease", "/a"}}},
        {"release over another",
         {{E::MouseDown, 50, 50}, {E::MouseMove, 250, 50}, {E::MouseUp, 250, 50}},
         {{"OnRollOver", "/a"},
          {"OnPress", "/a"},
          {"OnDragOut", "/a"},
          {"OnReleaseOutside", "/a"},
          {"OnRollOver", "/b"}}},
        {"press on nothing", {{E::MouseDown, 150, 200}, {E::MouseUp, 150, 200}}, {}},
        {"a move inside says nothing new",
         {{E::MouseMove, 10, 10}, {E::MouseMove, 20, 20}},
         {{"OnRollOver", "/a"}}},
    };
    for (const Case& c : cases)
    {
        // A new movie for each case, so that no hover or press carries over from the one before.
        // In it "deco" covers the whole stage and lies on top, but without `hit` it does not block
        // the clips below.
        Movie movie(text);
        for (const Move& m : c.moves)
        {
            movie.Mouse(m.type, m.x, m.y);
        }
        EXPECT_EQ(movie.TakeCommands(), c.expected) << c.what;
    }

    // Right-button presses and hidden clips raise nothing.
    Movie movie(text);
    // The last argument picks the button. The position is over "/b", so even the roll-over is left
    // out for this event.
    movie.view->HandleEvent(GFxEvent::Mouse(E::MouseDown, 250, 50, 1));
    EXPECT_EQ(movie.TakeCommands(), Commands{});
    movie.Call("Receive_SetVisible", {S("/a"), B(false)});
    movie.Mouse(E::MouseDown, 50, 50);
    EXPECT_EQ(movie.TakeCommands(), Commands{});
}

// A clip's onRelease actions run after its own OnPress and OnRelease, and only when both ends of
// the click were over that clip. A "set" without a target acts on the clip that owns the actions.
TEST(GFxRuntime, ReleaseActionsRunOnlyForAClickCompletedOverTheirClip)
{
    // "ok" reports itself and marks itself; "item" is copied, the copy keeping the actions.
    const std::string text = std::string(kStage) + R"(
clips = {
  { name = "ok", kind = "button", x = 0, y = 0, w = 100, h = 100,
    onRelease = { { op = "fscommand", command = "OnButton1", args = 7 },
                  { op = "set", property = "alpha", value = 0.5 } } },
  { name = "item", x = 200, y = 0, w = 100, h = 50, hit = true,
    onRelease = { { op = "fscommand", command = "OnClickItem", args = "1" } } },
}
)";
    using E = GFxEvent;
    struct Case
    {
        const char* what;
        float downX;
        float upX;
        Commands expected;  // without the roll-over and drag commands
    };
    // At y = 25, an x of 50 is over "/ok", 150 is over nothing and 250 is over "/item". The
    // argument 7 is written as a number in the description and arrives as the text "7".
    const Case cases[] = {
        {"a click", 50, 50, {{"OnPress", "/ok"}, {"OnRelease", "/ok"}, {"OnButton1", "7"}}},
        {"released outside", 50, 150, {{"OnPress", "/ok"}, {"OnReleaseOutside", "/ok"}}},
        {"pressed elsewhere", 150, 50, {}},
        {"released over another", 250, 50, {{"OnPress", "/item"}, {"OnReleaseOutside", "/item"}}},
        {"the other clip",
         250,
         250,
         {{"OnPress", "/item"}, {"OnRelease", "/item"}, {"OnClickItem", "1"}}},
    };
    for (const Case& c : cases)
    {
        Movie movie(text);
        movie.Mouse(E::MouseDown, c.downX, 25);
        movie.Mouse(E::MouseMove, c.upX, 25);
        movie.Mouse(E::MouseUp, c.upX, 25);
        Commands got = movie.TakeCommands();
        // Roll-over and drag commands depend on the path between press and release, which other
        // tests check. Searching backwards from position 0 is a test for the prefix.
        std::erase_if(got,
                      [](const auto& command) {
                          return command.first.rfind("OnRoll", 0) == 0 ||
                                 command.first.rfind("OnDrag", 0) == 0;
                      });
        EXPECT_EQ(got, c.expected) << c.what;
        // Compared as a std::string so that the characters are compared and not the two pointers.
        // Alpha drops to 0.5 only if the "set" action of "/ok" ran.
        const bool clicked = c.what == std::string("a click");
        EXPECT_FLOAT_EQ(movie.view->FindClip("/ok")->alpha, clicked ? 0.5f : 1.0f) << c.what;
    }

    // A copy made at run time answers with the actions of the clip it copies.
    Movie movie(text);
    movie.Call("Receive_DuplicateMovieClip", {S("/item"), S("item2")});
    ASSERT_NE(movie.view->FindClip("/item2"), nullptr);
    // The copy starts exactly over its original, so it is moved down to y 100 to 150. The press at
    // y = 125 then misses "/item", which ends at 50.
    movie.Call("Receive_SetMovieClipPosition", {S("/item2"), N(200), N(100)});
    movie.Mouse(E::MouseDown, 250, 125);
    movie.Mouse(E::MouseUp, 250, 125);
    const Commands got = movie.TakeCommands();
    ASSERT_FALSE(got.empty());
    // Only the last command is compared, as the roll-over, press and release of the copy come
    // before it.
    EXPECT_EQ(got.back(), (std::pair<std::string, std::string>{"OnClickItem", "1"}));
}

// A point is tested in the clip's own space, after undoing its position and rotation. Where clips
// overlap, the one written later lies on top and wins.
TEST(GFxRuntime, AHitClipIsTestedWithItsTransformAndTopmostFirst)
{
    Movie movie(std::string(kStage) + R"(
clips = { { name = "under", x = 0, y = 0, w = 100, h = 100, hit = true },
          { name = "over", x = 50, y = 0, w = 100, h = 100, hit = true },
          { name = "turned", x = 200, y = 100, w = 100, h = 20, rotation = 90, hit = true } }
)");
    struct Case
    {
        float x;
        float y;
        const char* hit;  // null: none
    };
    // At x = 75 "under" and "over" overlap and the later one answers. "over" spans 50 to 150, with
    // the right edge itself outside, so 149 hits and 150 does not. Turned by 90 degrees about 200,
    // 100, the third clip covers x 180 to 200 and y 100 to 200, so 190, 150 hits it, while 250,
    // 110 would hit it only if the rotation were ignored.
    const Case cases[] = {
        {25, 50, "/under"},    {75, 50, "/over"},   {149, 50, "/over"}, {150, 50, nullptr},
        {190, 150, "/turned"}, {250, 110, nullptr},  // rotated a quarter turn about its origin
    };
    for (const Case& c : cases)
    {
        movie.Mouse(GFxEvent::MouseDown, c.x, c.y);
        const Commands commands = movie.TakeCommands();
        const auto press = std::find_if(commands.begin(), commands.end(),
                                        [](const auto& p) { return p.first == "OnPress"; });
        if (c.hit == nullptr)
        {
            EXPECT_EQ(press, commands.end()) << c.x << "," << c.y;
        }
        else
        {
            ASSERT_NE(press, commands.end()) << c.x << "," << c.y;
            EXPECT_EQ(press->second, c.hit);
        }
        // Lets go of the button and empties the log, so the next position starts without a pressed
        // clip.
        movie.Mouse(GFxEvent::MouseUp, c.x, c.y);
        movie.TakeCommands();
    }
    GFxValue result;
    movie.Call("Receive_HitTest", {N(25), N(50)}, &result);
    EXPECT_TRUE(GFxIsTrue(result));
    movie.Call("Receive_HitTest", {N(399), N(299)}, &result);
    EXPECT_TRUE(result.IsBool() && !result.boolean);

    // Drawn at half size, the stage takes pointer positions at half size too.
    GFxViewport half;
    // The stage is 400 by 300, so each viewport pixel is worth two of the stage. Taken unscaled,
    // 30, 25 would hit "/under"; only the scaled point 60, 50 reaches "/over", which makes the
    // check below meaningful.
    half.width = 200;
    half.height = 150;
    movie.view->SetViewport(half);
    movie.Mouse(GFxEvent::MouseDown, 30, 25);  // the stage's 60, 50
    const Commands commands = movie.TakeCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(),
                        std::pair<std::string, std::string>{"OnPress", "/over"}),
              commands.end());
    // Receive_HitTest scales its point as well. Without that, 190, 140 would fall on "/turned" and
    // the answer would be true.
    movie.Call("Receive_HitTest", {N(190), N(140)}, &result);  // the stage's 380, 280
    EXPECT_TRUE(result.IsBool() && !result.boolean);
}

// Typed characters go to the field that was pressed last, provided that it has `hit`. The test
// follows the focus from none, to the field, to none again.
TEST(GFxRuntime, TheFocusedFieldTakesTypedCharactersUpToItsLimit)
{
    Movie movie(std::string(kStage) + R"(
clips = { { name = "name", kind = "text", w = 100, h = 20, hit = true },
          { name = "label", kind = "text", x = 0, y = 50, w = 100, h = 20, text = { initial = "L" } } }
)");
    const auto type = [&](char32_t c) { movie.view->HandleEvent(GFxEvent::Character(c)); };
    type(U'x');
    EXPECT_EQ(movie.Text("/name"), "");  // nothing has focus yet

    movie.Mouse(GFxEvent::MouseDown, 10, 10);
    EXPECT_EQ(movie.view->GetFocusPath(), "/name");
    struct Case
    {
        char32_t typed;
        const char* text;
    };
    // Each row types into the text left by the row before. Control characters such as return,
    // escape and delete add nothing, while 8 removes the last character, so "ab" becomes "a".
    const Case cases[] = {
        {U'a', "a"},  {U'b', "ab"}, {U'\r', "ab"},
        {0x1B, "ab"}, {0x7F, "ab"}, {0xD800, "ab"},  // half a pair is no character
        {8, "a"},                                    // backspace
        {U' ', "a "},
    };
    for (const Case& c : cases)
    {
        type(c.typed);
        EXPECT_EQ(movie.Text("/name"), c.text) << static_cast<uint32_t>(c.typed);
    }
    // Backspace also works when it arrives as a key press and not as a character: it takes away
    // the space typed last.
    movie.view->HandleEvent(GFxEvent::Key(GFxEvent::KeyDown, 8));
    EXPECT_EQ(movie.Text("/name"), "a");

    // 1024 bytes at most: a two-byte character that would pass it is refused.
    movie.Call("Receive_SetText", {S("/name"), S(std::string(1023, 'z').c_str())});
    // The character takes two bytes in UTF-8, so 1023 + 2 would pass the limit of 1024. A
    // single-byte character still fits, and the one after it does not. For this text the UTF-16
    // length equals the byte count, which is why size() can be compared directly.
    type(U'\u00E9');
    EXPECT_EQ(movie.view->FindClip("/name")->text.size(), 1023u);
    type(U'y');
    EXPECT_EQ(movie.view->FindClip("/name")->text.size(), 1024u);
    type(U'y');
    EXPECT_EQ(movie.view->FindClip("/name")->text.size(), 1024u);

    // A press on a field without `hit` or on nothing drops the focus.
    movie.Mouse(GFxEvent::MouseDown, 10, 60);
    EXPECT_EQ(movie.view->GetFocusPath(), "");
    type(U'q');
    EXPECT_EQ(movie.Text("/label"), "L");
}

// A function answers with what was typed into a field, wide characters kept; a clip that is
// not there leaves the call unanswered and the function's later actions run.
TEST(GFxRuntime, ReturnTextAnswersWithTheTypedText)
{
    Movie movie(std::string(kStage) + R"(
clips = { { name = "input", kind = "text", w = 100, h = 20, hit = true } }
functions = {
  Receive_GetInputText = { { op = "returnText", from = "/input" }, { op = "setText", target = "/input", text = "late" } },
  Receive_GetTextOf = { { op = "returnText", from = "$1" }, { op = "return", value = 7 } },
}
)");
    movie.Mouse(GFxEvent::MouseDown, 10, 10);
    // The characters are typed one at a time into the field focused by the press above. What looks
    // like markup has to come back as the plain characters typed.
    for (const char32_t c : {U'<', U'b', U'>', U'\u00E9'})
    {
        movie.view->HandleEvent(GFxEvent::Character(c));
    }
    GFxValue result;
    ASSERT_TRUE(movie.Call("Receive_GetInputText", {}, &result));
    // The answer is wide text, so a character outside ASCII survives the trip back.
    ASSERT_TRUE(result.IsStringW());
    EXPECT_EQ(std::u16string(result.stringW), u"<b>\u00E9");
    EXPECT_EQ(movie.view->FindClip("/input")->text, u"<b>\u00E9");  // nothing ran after it

    struct Case
    {
        const char* path;
        bool text;
    };
    // In the last row the path has no leading slash. Given as an argument it is simply a clip that
    // is not found, so the function goes on and its second action answers 7.
    const Case cases[] = {{"/input", true}, {"/missing", false}, {"input", false}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(movie.Call("Receive_GetTextOf", {S(c.path)}, &result)) << c.path;
        EXPECT_EQ(result.IsStringW(), c.text) << c.path;
        EXPECT_EQ(result.IsNumber(), !c.text) << c.path;
    }

    // A literal path must be a clip path.
    GFxMovieData data;
    std::string error;
    // The same path written directly in the description is rejected when it is loaded, as it can
    // be checked before any call is made.
    EXPECT_FALSE(LoadUIDescription(std::string(kStage) + R"(
functions = { Receive_Get = { { op = "returnText", from = "input" } } }
)",
                                   "t.uid", data, error));
    EXPECT_NE(error.find("is not a clip path"), std::string::npos) << error;
}

// Sliders, drop-down boxes and buttons are created by calls at run time. Their events put the
// control's path straight after the event's name in the command, with the value as the argument.
TEST(GFxRuntime, ControlsAnswerTheirCallsAndRaiseTheirEvents)
{
    Movie movie(std::string(kStage) + R"(
clips = { { name = "panel", w = 400, h = 300 } }
)");
    GFxValue result;
    // Sliders clamp what they are given.
    movie.Call("Receive_CreateSlider", {S("/panel/volume")});
    ASSERT_NE(movie.view->FindClip("/panel/volume"), nullptr);
    struct Position
    {
        double set;
        double read;
    };
    // Positions run from 0 to 1: -0.2 reads back as 0, 1.7 as 1, and a value in between is kept as
    // it was given.
    const Position positions[] = {{-0.2, 0.0}, {1.7, 1.0}, {0.35, 0.35}};
    for (const Position& p : positions)
    {
        movie.Call("Receive_SliderSetPosition", {S("/panel/volume"), N(p.set)});
        movie.Call("Receive_SliderGetPosition", {S("/panel/volume")}, &result);
        EXPECT_DOUBLE_EQ(result.number, p.read) << p.set;
    }
    // A press on the slider moves it and says where.
    movie.Call("Receive_SetMovieClipPosition", {S("/panel/volume"), N(100), N(100)});
    // The slider was moved to x = 100, so the press is 50 pixels into its width and gives 50 / 200
    // = 0.25.
    movie.Mouse(GFxEvent::MouseDown, 150, 110);  // a quarter of its 200 pixels
    movie.Mouse(GFxEvent::MouseUp, 150, 110);
    const Commands slid = movie.TakeCommands();
    // Searched for, not compared as a whole, because the press also raises the ordinary pointer
    // commands.
    EXPECT_NE(std::find(slid.begin(), slid.end(),
                        std::pair<std::string, std::string>{
                            "Send_OnSliderPositionChanged/panel/volume", "0.25"}),
              slid.end());

    // Drop-down boxes keep their items and selection.
    movie.Call("Receive_CreateDropDownBox", {S("/panel/list"), N(0), B(false)});
    for (const char16_t* item : {u"low", u"mid", u"high"})
    {
        movie.Call("Receive_DropDownBoxAddItem", {S("/panel/list"), W(item), B(true)});
    }
    // The index is cut to a whole number, not rounded: 2.9 selects 2, the last of the three items,
    // where rounding would give 3 and no item.
    movie.Call("Receive_DropDownBoxSelectItem", {S("/panel/list"), N(2.9)});
    movie.Call("Receive_DropDownBoxGetSelectedItem", {S("/panel/list")}, &result);
    EXPECT_EQ(result.number, 2.0);
    // Open it, then pick the second row below the box (24 pixels each).
    movie.Mouse(GFxEvent::MouseDown, 10, 10);
    movie.Mouse(GFxEvent::MouseUp, 10, 10);
    movie.TakeCommands();
    // The box sits at the panel's origin and takes the first 24 pixels itself. Item 0 then covers
    // y 24 to 48 and item 1 covers 48 to 72, so y = 53 picks item 1. The move raises the roll-over
    // event and the press the selection.
    movie.Mouse(GFxEvent::MouseMove, 10, 24 * 2 + 5);
    movie.Mouse(GFxEvent::MouseDown, 10, 24 * 2 + 5);
    const Commands picked = movie.TakeCommands();
    EXPECT_NE(std::find(picked.begin(), picked.end(),
                        std::pair<std::string, std::string>{
                            "Send_OnDropDownBoxRollOverItem/panel/list", "1"}),
              picked.end());
    EXPECT_NE(std::find(picked.begin(), picked.end(),
                        std::pair<std::string, std::string>{
                            "Send_OnDropDownBoxSelectItem/panel/list", "1"}),
              picked.end());
    movie.Mouse(GFxEvent::MouseUp, 10, 24 * 2 + 5);
    movie.Call("Receive_DropDownBoxClear", {S("/panel/list")});
    movie.Call("Receive_DropDownBoxGetSelectedItem", {S("/panel/list")}, &result);
    // With no items left, -1 stands for no selection.
    EXPECT_EQ(result.number, -1.0);

    // Buttons "/a" and "/ab" raise their own events; a destroyed one raises none.
    movie.Call("Receive_CreateCustomButton", {S("/a")});
    // One path is the beginning of the other, so an event matched by prefix alone would also reach
    // the wrong button.
    movie.Call("Receive_CreateCustomButton", {S("/ab")});
    // Both buttons start at the same place; this one is moved down so that the press at y = 205
    // can only be meant for it.
    movie.Call("Receive_SetMovieClipPosition", {S("/ab"), N(0), N(200)});
    movie.TakeCommands();
    movie.Mouse(GFxEvent::MouseDown, 5, 205);
    movie.Mouse(GFxEvent::MouseUp, 5, 205);
    const Commands released = movie.TakeCommands();
    EXPECT_NE(std::find(released.begin(), released.end(),
                        std::pair<std::string, std::string>{"Send_OnButtonRelease/ab", "/ab"}),
              released.end());
    // No command for the shorter path may turn up among those raised by "/ab".
    for (const auto& [command, args] : released)
    {
        EXPECT_NE(command, "Send_OnButtonRelease/a");
    }
    movie.Call("Receive_DestroyCustomButton", {S("/ab")});
    // Destroying the button removes its clip too, so the same press now lands on nothing.
    EXPECT_EQ(movie.view->FindClip("/ab"), nullptr);
    movie.Mouse(GFxEvent::MouseDown, 5, 205);
    movie.Mouse(GFxEvent::MouseUp, 5, 205);
    EXPECT_EQ(movie.TakeCommands(), Commands{});

    // Calls for a control that is not there change nothing and answer nothing.
    EXPECT_TRUE(movie.Call("Receive_SliderGetPosition", {S("/a")}, &result));
    EXPECT_TRUE(result.IsUndefined());
    EXPECT_TRUE(movie.Call("Receive_CreateSlider", {S("/no/parent")}));
    EXPECT_EQ(movie.view->FindClip("/no/parent"), nullptr);
}

// An argument that is too long is shortened to the limit, and the command is still sent, once.
TEST(GFxRuntime, FSCommandArgumentsAreCutAtTheLimit)
{
    Movie movie(std::string(kStage) + R"(
functions = { Receive_Say = { { op = "fscommand", command = "Said", args = "$1" } } }
)");
    const std::string long_(5000, 'w');
    movie.Call("Receive_Say", {S(long_.c_str())});
    const Commands commands = movie.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].second.size(), kGFxFSCommandArgumentLimit);
}

TEST(GFxRuntime, HandlersCallingBackWithoutEndAreCutOff)
{
    // Each "Again" command calls the function that raises it once more.
    class Echo : public GFxFSCommandHandler
    {
    public:
        void Callback(GFxMovieView* view, const char* command, const char*) override
        {
            // Counted before the nested call, so the counter gives the number of commands that
            // really arrived.
            ++calls;
            if (std::string(command) == "Again")
            {
                view->Invoke("Receive_Loop", nullptr, nullptr, 0);
            }
        }
        int calls = 0;
    };
    Movie movie(std::string(kStage) + R"(
functions = { Receive_Loop = { { op = "fscommand", command = "Again" } } }
)");
    GFxPtr<Echo> echo(GFxNew<Echo>());
    // Takes the place of the log that the Movie helper attached.
    movie.view->SetFSCommandHandler(echo.Get());
    EXPECT_TRUE(movie.Call("Receive_Loop", {}));
    // Each level of calls raises one command, so the count equals the depth at which the next
    // nested call is refused.
    EXPECT_EQ(echo->calls, GFxMovieViewImpl::kMaxCallDepth);
    EXPECT_TRUE(movie.Call("Receive_Loop", {}));  // the view still answers afterwards
    // The count doubles exactly, which shows that the depth goes back to zero once the outer call
    // returns. If it did not, the second round would be cut off early.
    EXPECT_EQ(echo->calls, 2 * GFxMovieViewImpl::kMaxCallDepth);
}

// ---- Text

TEST(GFxRuntime, HtmlMarkupIsReadOnlyWhereTheFieldAsksForIt)
{
    struct Case
    {
        const char16_t* text;
        bool html;
        std::vector<std::pair<std::u16string, uint32_t>> spans;
    };
    const uint32_t base = 0xFFFFFFFFu;
    // A closed colour tag splits the text into spans, with the base colour returning after it.
    // Either kind of quote works, and the six digits get a full alpha of 0xFF. When the colour is
    // not valid hexadecimal, the whole tag is kept as text in the base colour.
    const Case cases[] = {
        {u"<font color='#FF0000'>red</font>", false, {{u"<font color='#FF0000'>red</font>", base}}},
        {u"a<font color='#FF0000'>red</font>b",
         true,
         {{u"a", base}, {u"red", 0xFFFF0000u}, {u"b", base}}},
        {u"<font color=\"#00ff00\">g</font>", true, {{u"g", 0xFF00FF00u}}},
        {u"one<br>two", true, {{u"one\ntwo", base}}},
        {u"one<br>two", false, {{u"one<br>two", base}}},
        {u"<b>bold</b>", true, {{u"<b>bold</b>", base}}},  // other markup as written
        {u"<font color='#GG0000'>x", true, {{u"<font color='#GG0000'>x", base}}},
        {u"</font>x", true, {{u"</font>x", base}}},  // nothing open to close
    };
    for (const Case& c : cases)
    {
        const std::vector<GFxTextSpan> spans = GFxParseFieldText(c.text, c.html, base);
        // The message shows the first three characters of the row's text, which is enough to tell
        // which row failed.
        ASSERT_EQ(spans.size(), c.spans.size()) << std::string(c.text, c.text + 3);
        for (size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_EQ(spans[i].text, c.spans[i].first);
            EXPECT_EQ(spans[i].colour, c.spans[i].second);
        }
    }
}

// Checks where lines break and where their first character starts, using the plain glyph source
// with its fixed character width, so the results can be worked out by hand.
TEST(GFxRuntime, TextLaysOutByAlignmentAndWrapsAtWords)
{
    GFxPtr<GFxGlyphSource> glyphs(GFxNew<GFxGlyphSource>());  // 6 pixels a character at 10
    struct Case
    {
        const char16_t* text;
        GFxTextAlign align;
        bool wrap;
        std::vector<std::pair<std::u16string, float>> runs;  // text and first pen
    };
    // At 6 pixels a character, the width of 60 holds ten. "abc" is 18 wide, so it starts at 60 -
    // 18 = 42 on the right and at 21 in the centre. "aaa bbb ccc" needs 66 and breaks at the
    // second space, which is dropped. Twelve letters without a space are cut after the tenth. A
    // newline breaks the line even when wrapping is off.
    const Case cases[] = {
        {u"abc", GFxTextAlign::Left, false, {{u"abc", 0.0f}}},
        {u"abc", GFxTextAlign::Right, false, {{u"abc", 42.0f}}},
        {u"abc", GFxTextAlign::Center, false, {{u"abc", 21.0f}}},
        {u"aaa bbb ccc", GFxTextAlign::Left, true, {{u"aaa bbb", 0.0f}, {u"ccc", 0.0f}}},
        {u"aaaaaaaaaaaa", GFxTextAlign::Left, true, {{u"aaaaaaaaaa", 0.0f}, {u"aa", 0.0f}}},
        {u"a\nb", GFxTextAlign::Left, false, {{u"a", 0.0f}, {u"b", 0.0f}}},
    };
    for (const Case& c : cases)
    {
        GFxTextLayoutParams params;
        params.size = 10.0f;
        params.align = c.align;
        params.wrap = c.wrap;
        params.width = 60.0f;
        const auto runs = GFxLayoutText({{c.text, 0xFFFFFFFFu}}, params, *glyphs);
        ASSERT_EQ(runs.size(), c.runs.size()) << std::string(c.text, c.text + 3);
        for (size_t i = 0; i < runs.size(); ++i)
        {
            EXPECT_EQ(runs[i].text, c.runs[i].first);
            EXPECT_FLOAT_EQ(runs[i].penX.front(), c.runs[i].second);
            // At size 10 the first baseline lies 8 pixels down and the lines are 12 apart, so the
            // second is at 20.
            EXPECT_FLOAT_EQ(runs[i].baseline, 8.0f + 12.0f * static_cast<float>(i));
        }
    }
}

// ---- The display list

TEST(GFxRuntime, DisplayListHoldsTheTreeInBufferPixels)
{
    // Counts the draws and keeps the number of quads, so the test can tell what the renderer
    // itself was given.
    class Renderer : public GFxRenderer
    {
    public:
        void Draw(const GFxDisplayList& list) override
        {
            ++draws;
            quads = list.quads.size();
        }
        int draws = 0;
        size_t quads = 0;
    };
    GFxLoader loader;
    GFxPtr<Renderer> renderer(GFxNew<Renderer>());
    GFxPtr<GFxRenderConfig> config(GFxNew<GFxRenderConfig>(renderer.Get()));
    loader.SetRenderConfig(config.Get());

    Movie movie(std::string(kStage) + R"(
clips = {
  { name = "panel", kind = "rect", x = 100, y = 50, w = 200, h = 100, fill = 0xFF102030, alpha = 0.5,
    children = {
      { name = "bar", kind = "rect", x = 10, y = 10, w = 50, h = 20, fill = 0x80FFFFFF },
      { name = "label", kind = "text", x = 10, y = 40, w = 100, h = 20,
        text = { size = 10, color = 0xFF00FF00, initial = "OK" } },
      { name = "gone", kind = "rect", w = 5, h = 5, fill = 0xFFFFFFFF, visible = false } } } }
)");
    // The stage (400 x 300) is drawn twice its size, at 10, 20 in the buffer.
    GFxViewport viewport;
    // The viewport is twice the stage in both directions and offset, so a stage point maps to 10 +
    // 2x and 20 + 2y in the buffer.
    viewport.bufferWidth = 1000;
    viewport.bufferHeight = 800;
    viewport.left = 10;
    viewport.top = 20;
    viewport.width = 800;
    viewport.height = 600;
    movie.view->SetViewport(viewport);
    // The numbers are four multipliers followed by four offsets, in the order red, green, blue,
    // alpha.
    movie.Call("Receive_TransformMovieClipColor",
               {S("/panel"), N(1), N(0.5), N(1), N(1), N(0), N(10), N(0), N(0)});
    movie.Call("Receive_TransformMovieClipColor",
               {S("/panel/bar"), N(0.5), N(1), N(1), N(1), N(20), N(0), N(0), N(0)});
    movie.view->Display();
    EXPECT_EQ(renderer->draws, 1);

    const GFxDisplayList& list = movie.view->GetLastDisplayList();
    ASSERT_EQ(list.quads.size(), 2u);  // the panel and the bar; the hidden clip draws nothing
    ASSERT_EQ(list.glyphRuns.size(), 1u);
    // The items give the drawing order across both kinds: the panel, its bar, then the text.
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].kind, GFxDisplayList::QuadItem);
    EXPECT_EQ(list.items[2].kind, GFxDisplayList::GlyphRunItem);

    struct Corner
    {
        size_t quad;
        int corner;
        float x;
        float y;
    };
    // Corners run from the top left round by the top right. The panel starts at 10 + 2 * 100 = 210
    // and 20 + 2 * 50 = 120 and is 400 by 200 in the buffer. The bar is placed inside the panel,
    // so it starts at stage 110, 60, which is 230, 140.
    const Corner corners[] = {
        {0, 0, 210, 120}, {0, 1, 610, 120}, {0, 2, 610, 320},
        {0, 3, 210, 320}, {1, 0, 230, 140}, {1, 2, 330, 180},
    };
    for (const Corner& c : corners)
    {
        EXPECT_FLOAT_EQ(list.quads[c.quad].corners[c.corner].x, c.x) << c.quad << ":" << c.corner;
        EXPECT_FLOAT_EQ(list.quads[c.quad].corners[c.corner].y, c.y) << c.quad << ":" << c.corner;
    }
    // The panel's transform with its alpha; the bar's inside it.
    const GFxCxform& panel = list.quads[0].cxform;
    EXPECT_FLOAT_EQ(panel.mul[1], 0.5f);
    // The clip's own alpha of 0.5 ends up in the alpha multiplier.
    EXPECT_FLOAT_EQ(panel.mul[3], 0.5f);
    EXPECT_FLOAT_EQ(panel.add[1], 10.0f);
    const GFxCxform& bar = list.quads[1].cxform;
    struct Channel
    {
        int channel;
        float mul;
        float add;
    };
    // The bar's transform is applied first and the panel's after it: multipliers are multiplied,
    // and the bar's offset is scaled by the panel before the panel's offset is added. Red gives
    // 0.5 * 1 and 20 * 1 + 0, green gives 1 * 0.5 and 0 * 0.5 + 10, and alpha takes the panel's
    // 0.5.
    const Channel channels[] = {
        {0, 0.5f, 20.0f}, {1, 0.5f, 10.0f}, {2, 1.0f, 0.0f}, {3, 0.5f, 0.0f}};
    for (const Channel& c : channels)
    {
        EXPECT_FLOAT_EQ(bar.mul[c.channel], c.mul) << c.channel;
        EXPECT_FLOAT_EQ(bar.add[c.channel], c.add) << c.channel;
    }
    // The fill is passed on unchanged and the transform travels beside it, so it must not be
    // applied twice. A quad without a picture has texture 0.
    EXPECT_EQ(list.quads[1].colour, 0x80FFFFFFu);
    EXPECT_EQ(list.quads[1].textureId, 0u);

    // The text: its colour through the panel's transform, its box as the scissor.
    const GFxGlyphRun& run = list.glyphRuns[0];
    EXPECT_EQ(run.text, u"OK");
    // Unlike a quad, a glyph run already has the transform worked into its colour.
    EXPECT_EQ(run.colour, panel.Apply(0xFF00FF00u));
    EXPECT_FLOAT_EQ(run.size, 20.0f);
    ASSERT_EQ(run.positions.size(), 2u);
    // The label starts at stage 110, 90, which is 230, 200 in the buffer.
    EXPECT_FLOAT_EQ(run.positions[0].x, 230.0f);
    EXPECT_FLOAT_EQ(run.positions[1].x, 242.0f);          // 6 pixels of stage a character, twice
    EXPECT_FLOAT_EQ(run.positions[0].y, 200.0f + 16.0f);  // baseline at 8 of 10, twice
    // The run refers to its scissor by index. The box of 100 by 20 becomes 200 by 40 in the
    // buffer, so it ends at 430 and 240.
    ASSERT_EQ(run.scissor, 0);
    EXPECT_FLOAT_EQ(list.scissors[0].left, 230.0f);
    EXPECT_FLOAT_EQ(list.scissors[0].top, 200.0f);
    EXPECT_FLOAT_EQ(list.scissors[0].right, 430.0f);
    EXPECT_FLOAT_EQ(list.scissors[0].bottom, 240.0f);

    // An invisible parent hides its children.
    movie.Call("Receive_SetVisible", {S("/panel"), B(false)});
    movie.view->Display();
    // Read from the renderer and not from the view, so this shows that an empty list was drawn.
    EXPECT_EQ(renderer->quads, 0u);
}

TEST(GFxRuntime, CallsOffTheMainThreadStop)
{
    GFxLoader loader;  // this thread is the main one
    Movie movie(std::string(kStage) + "clips = {}\n");
    // The replacement handler throws, so the stop can be observed and the test goes on. The old
    // handler is kept to be put back at the end.
    const base::FatalStopHandler previous = base::SetFatalStopHandler(
        [](const char*, int, const char* message) { throw std::runtime_error(message); });
    std::string message;
    std::thread other(
        [&]
        {
            // The exception has to be caught inside this thread, as one that leaves a thread's
            // function ends the whole program.
            try
            {
                movie.view->Advance(0.1f, 2);
            }
            catch (const std::runtime_error& e)
            {
                message = e.what();
            }
        });
    // Joining first makes it safe to read the message, and keeps the handler in place for as long
    // as the other thread may need it.
    other.join();
    base::SetFatalStopHandler(previous);
    // The stop message names the call that was made from the wrong thread.
    EXPECT_NE(message.find("Advance"), std::string::npos) << message;
}
}  // namespace
