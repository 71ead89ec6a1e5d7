/*
 * Checks the free functions that turn a path and a widget into one ActionScript call, and the way
 * their answers are read back. The outgoing side is compared with the recorded journal, including
 * the argument types and the cases in which no call may be made. The incoming side is driven by
 * preset answers: single values are returned directly, while bounds and positions come through an
 * array variable in the movie. Outputs are filled with marker values first, so that a failed query
 * which still writes to them is noticed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfwidget.h"
#include "recordedmovie.h"
#include "support/tracecapture.h"

namespace
{
using sftest::B;
using sftest::N;
using sftest::RecordedMovie;
using sftest::S;
using sftest::W;

using Call = std::function<void(const std::string& path, const SFWidget* widget)>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every helper on a clip, with arguments that would make a call.
const std::vector<std::pair<const char*, Call>>& AllHelpers()
{
    // The table is built once and returned by reference. The same entries run without a usable
    // target and then on a live view with no preset answers, so the expectations inside the
    // getters must hold in both situations: false or zero, with the outputs untouched.
    static const std::vector<std::pair<const char*, Call>> helpers = {
        {"GetMouseOver", [](auto& p, auto* w) { EXPECT_FALSE(SFCallGetMouseOver(p, w)); }},
        {"GetWidth", [](auto& p, auto* w) { EXPECT_EQ(SFCallGetMovieClipWidth(p, w), 0.0f); }},
        {"GetHeight", [](auto& p, auto* w) { EXPECT_EQ(SFCallGetMovieClipHeight(p, w), 0.0f); }},
        {"GetBounds",
         [](auto& p, auto* w)
         {
             // The 7s are markers: a failed query must leave the caller's array as it was.
             float out[4] = {7, 7, 7, 7};
             EXPECT_FALSE(SFCallGetMovieClipBounds(p, w, out, 2));
             EXPECT_EQ(out[0], 7.0f);
         }},
        {"GetPosition",
         [](auto& p, auto* w)
         {
             float x = 7, y = 7;
             EXPECT_FALSE(SFCallGetMovieClipPosition(p, w, x, y));
             EXPECT_EQ(x, 7.0f);
         }},
        {"LoadMovie", [](auto& p, auto* w) { SFCallLoadMovie("pic", p, w); }},
        {"SetText", [](auto& p, auto* w) { SFCallSetText(p, w, u"x"); }},
        {"SetVisible", [](auto& p, auto* w) { SFCallSetVisible(p, w, true); }},
        {"SetTextColor", [](auto& p, auto* w) { SFCallSetTextColor(p, w, 1); }},
        {"Fill", [](auto& p, auto* w) { SFCallFillMovieClipColor(p, w, 1); }},
        {"Tint", [](auto& p, auto* w) { SFCallTintMovieClipColor(p, w, 1); }},
        {"Transform", [](auto& p, auto* w) { SFCallTransformMovieClipColor(p, w, 1, 1); }},
        {"SetFrame", [](auto& p, auto* w) { SFCallSetFrame(p, w, 2, false); }},
        {"SetFrameLabel", [](auto& p, auto* w) { SFCallSetFrameLabel(p, w, "on", false); }},
        {"SetWidth", [](auto& p, auto* w) { SFCallSetMovieClipWidth(p, w, 1); }},
        {"SetHeight", [](auto& p, auto* w) { SFCallSetMovieClipHeight(p, w, 1); }},
        {"SetSize", [](auto& p, auto* w) { SFCallSetMovieClipSize(p, w, 1, 1); }},
        {"SetRotation", [](auto& p, auto* w) { SFCallSetMovieClipRotation(p, w, 1); }},
        {"SetPosition", [](auto& p, auto* w) { SFCallSetMovieClipPosition(p, w, 1, 1); }},
        {"SetX", [](auto& p, auto* w) { SFCallSetMovieClipX(p, w, 1); }},
        {"SetY", [](auto& p, auto* w) { SFCallSetMovieClipY(p, w, 1); }},
        {"SetFocus", [](auto& p, auto* w) { SFCallSetMovieClipFocus(p, w); }},
        {"SetAlpha", [](auto& p, auto* w) { SFCallSetMovieClipAlpha(p, w, 1); }},
        {"SetScale", [](auto& p, auto* w) { SFCallSetMovieClipScale(p, w, 1, 1); }},
        {"SetTooltipInfo",
         [](auto& p, auto* w) { SFCallSetTooltipInfo(p, w, 1, u"a", u"b", u"c", u"d"); }},
        {"RegisterDefaultCallbacks",
         [](auto& p, auto* w) { SFCallRegisterDefaultCallbacks(p, w); }},
    };
    return helpers;
}

TEST(SFCalls, NoHelperCallsWithoutPathMovieOrView)
{
    RecordedMovie recorded;
    SFWidget onMovie(&recorded.movie, "/clip");
    SFWidget withoutMovie(nullptr, "/clip");
    SFMovie noView(nullptr, "none");
    SFWidget onMovieWithoutView(&noView, "/clip");

    for (const auto& [name, call] : AllHelpers())
    {
        recorded.ClearJournal();
        // Each of the four calls lacks one thing a helper needs: the path, the movie, the widget
        // and the view.
        call("", &onMovie);
        call("/clip", &withoutMovie);
        call("/clip", nullptr);
        call("/clip", &onMovieWithoutView);
        EXPECT_EQ(recorded.Invokes(), 0u) << name;
    }
    // The same calls with a path on a movie with a view do reach it.
    for (const auto& [name, call] : AllHelpers())
    {
        recorded.ClearJournal();
        call("/clip", &onMovie);
        // Exactly one invoke is expected, so a helper that split its work over several calls would
        // fail here. This pass also shows that the zero counts above do not come from arguments
        // that would never make a call.
        EXPECT_EQ(recorded.Invokes(), 1u) << name;
    }
}

TEST(SFCalls, EachHelperSendsItsFunctionWithTypedArguments)
{
    RecordedMovie recorded;
    SFWidget widget(&recorded.movie, "/clip");
    const std::string path = "/clip";
    struct Case
    {
        const char* what;
        // The calls capture path and widget by reference, so both are declared before the table
        // and outlive it.
        std::function<void()> call;
        const char* function;  // null: no call
        // For Receive_TransformMovieClipColor the arguments after the path are four multipliers
        // and then four offsets, each in the order red, green, blue, alpha. The packed colours
        // hold alpha in the top byte, so that byte is sent last in its group.
        std::vector<GFxStoredValue> args;
    };
    const Case cases[] = {
        {"text",
         [&] { SFCallSetText(path, &widget, u"hi"); },
         "Receive_SetText",
         {S("/clip"), W(u"hi")}},
        {"a null text is the empty text",
         [&] { SFCallSetText(path, &widget, nullptr); },
         "Receive_SetText",
         {S("/clip"), W(u"")}},
        {"text colour drops alpha",
         [&] { SFCallSetTextColor(path, &widget, 0x80123456u); },
         "Receive_SetTextColor",
         {S("/clip"), N(0x123456)}},
        {"visible",
         [&] { SFCallSetVisible(path, &widget, false); },
         "Receive_SetVisible",
         {S("/clip"), B(false)}},
        {"fill keeps alpha",
         [&] { SFCallFillMovieClipColor(path, &widget, 0x80102030u); },
         "Receive_TransformMovieClipColor",
         {S("/clip"), N(0), N(0), N(0), N(1), N(0x10), N(0x20), N(0x30), N(0)}},
        {"white tint changes nothing",
         [&] { SFCallTintMovieClipColor(path, &widget, 0xFFFFFFFFu); },
         "Receive_TransformMovieClipColor",
         {S("/clip"), N(1), N(1), N(1), N(1), N(0), N(0), N(0), N(0)}},
        {"tint darkens",
         [&] { SFCallTintMovieClipColor(path, &widget, 0x80102030u); },
         "Receive_TransformMovieClipColor",
         {S("/clip"), N(1), N(1), N(1), N(1), N(16 - 255), N(32 - 255), N(48 - 255), N(128 - 255)}},
        {"transform",
         [&] { SFCallTransformMovieClipColor(path, &widget, 0xFF00FF33u, 0x01020304u); },
         "Receive_TransformMovieClipColor",
         {S("/clip"), N(0), N(1), N(0.2), N(1), N(2), N(3), N(4), N(1)}},
        {"frame",
         [&] { SFCallSetFrame(path, &widget, 12, true); },
         "Receive_SetFrame",
         {S("/clip"), N(12), B(true)}},
        {"frame label",
         [&] { SFCallSetFrameLabel(path, &widget, "on", false); },
         "Receive_SetFrame",
         {S("/clip"), S("on"), B(false)}},
        {"empty label", [&] { SFCallSetFrameLabel(path, &widget, "", false); }, nullptr, {}},
        {"null label", [&] { SFCallSetFrameLabel(path, &widget, nullptr, false); }, nullptr, {}},
        {"size",
         [&] { SFCallSetMovieClipSize(path, &widget, 5, 0); },
         "Receive_SetMovieClipSize",
         {S("/clip"), N(5), N(0)}},
        {"size with a negative height",
         [&] { SFCallSetMovieClipSize(path, &widget, 5, -1); },
         nullptr,
         {}},
        {"size with a negative width",
         [&] { SFCallSetMovieClipSize(path, &widget, -1, 5); },
         nullptr,
         {}},
        {"position",
         [&] { SFCallSetMovieClipPosition(path, &widget, 3, -4); },
         "Receive_SetMovieClipPosition",
         {S("/clip"), N(3), N(-4)}},
        {"scale",
         [&] { SFCallSetMovieClipScale(path, &widget, 2, 0.5f); },
         "Receive_SetMovieClipScale",
         {S("/clip"), N(2), N(0.5)}},
        {"focus",
         [&] { SFCallSetMovieClipFocus(path, &widget); },
         "Receive_SetMovieClipFocus",
         {S("/clip")}},
        {"tooltip: absent texts are undefined",
         [&] { SFCallSetTooltipInfo(path, &widget, 3, u"a", nullptr, u"", nullptr); },
         "Receive_SetTooltipInfo",
         {S("/clip"), N(3), W(u"a"), GFxStoredValue(), W(u""), GFxStoredValue()}},
        {"picture",
         [&] { SFCallLoadMovie("icons/a", path, &widget); },
         "Receive_LoadMovie",
         {S("/clip/image"), S("img://icons/a")}},
        {"no picture unloads",
         [&] { SFCallLoadMovie("", path, &widget); },
         "Receive_LoadMovie",
         {S("/clip/image"), S("")}},
        {"a null picture unloads",
         [&] { SFCallLoadMovie(nullptr, path, &widget); },
         "Receive_LoadMovie",
         {S("/clip/image"), S("")}},
    };
    for (const Case& c : cases)
    {
        // Clearing the journal ties the count below to this case alone, as many cases share a
        // function.
        recorded.ClearJournal();
        c.call();
        if (c.function == nullptr)
        {
            EXPECT_EQ(recorded.Invokes(), 0u) << c.what;
            // Without a call there are no arguments to compare.
            continue;
        }
        EXPECT_EQ(recorded.Invokes(c.function), 1u) << c.what;
        const std::vector<GFxStoredValue> args = recorded.Args(c.function);
        // Stops at a different count, because the loop indexes both lists with the same i.
        ASSERT_EQ(args.size(), c.args.size()) << c.what;
        for (size_t i = 0; i < args.size(); ++i)
        {
            // Numbers are compared with a tolerance, since a channel divided by 255, such as 0.2,
            // need not be exact. If only one side is a number, the exact comparison in the other
            // branch reports the mismatch.
            if (c.args[i].GetType() == GFxValue::Number && args[i].GetType() == GFxValue::Number)
            {
                EXPECT_NEAR(args[i].GetNumber(), c.args[i].GetNumber(), 1e-6) << c.what << i;
            }
            else
            {
                EXPECT_TRUE(args[i] == c.args[i]) << c.what << " argument " << i;
            }
        }
    }
}

TEST(SFCalls, AnAnswerOfTheWrongKindIsNoAnswer)
{
    RecordedMovie recorded;
    SFWidget widget(&recorded.movie, "/clip");
    struct Case
    {
        GFxStoredValue answer;
        float width;
        bool mouseOver;
    };
    // Each answer is given to both a numeric and a Boolean query, so one row tests a right kind
    // and a wrong kind together. True is a valid mouse-over answer but gives width 0, and 12.5 is
    // a valid width but does not count as mouse over. A numeric text is not converted, and
    // non-finite widths read as 0.
    const Case cases[] = {
        {N(12.5), 12.5f, false},         {S("12"), 0.0f, false},  {N(kNaN), 0.0f, false},
        {N(kInf), 0.0f, false},          {N(-kInf), 0.0f, false}, {B(true), 0.0f, true},
        {GFxStoredValue(), 0.0f, false},
    };
    for (const Case& c : cases)
    {
        recorded.Recording().SetAnswer("Receive_GetMovieClipWidth", c.answer);
        recorded.Recording().SetAnswer("Receive_GetMouseOver", c.answer);
        EXPECT_EQ(SFCallGetMovieClipWidth("/clip", &widget), c.width);
        EXPECT_EQ(SFCallGetMouseOver("/clip", &widget), c.mouseOver);
    }
    // Here the function itself is marked as missing, rather than answering with a wrong kind; the
    // height still falls back to 0.
    recorded.Recording().SetMissing("Receive_GetMovieClipHeight");
    EXPECT_EQ(SFCallGetMovieClipHeight("/clip", &widget), 0.0f);
}

TEST(SFCalls, BoundsAnswerThroughTheReturnArray)
{
    // As the first element this marks a case in which the array variable is not set at all, which
    // differs from setting an array that is too short.
    constexpr double kNoArray = -1.0;
    struct Case
    {
        const char* what;
        float nativeWidth;
        bool answerTrue;
        std::vector<double> array;
        // 0 asks for local coordinates, 1 for stage coordinates and 2 for window pixels.
        int32_t mode;
        bool ok;
        // The first two values are horizontal and the last two vertical, as the window pixel case
        // shows: 100 + 1 * 2 = 102 and 100 + 2 * 2 = 104, then 50 + 3 * 2 = 56 and 50 + 4 * 2 =
        // 58.
        float expect[4];
    };
    // A native width of 0 matters only for window pixels, where the scale is the viewport width
    // over the native width. The stage case with the same movie therefore still succeeds. A
    // failure leaves all four outputs at 9, even when only one element is bad.
    const Case cases[] = {
        {"local", 400, true, {1, 2, 3, 4}, 0, true, {1, 2, 3, 4}},
        {"stage", 400, true, {1, 2, 3, 4}, 1, true, {1, 2, 3, 4}},
        // Viewport 800 wide at (100, 50) over a native 400: scale 2.
        {"window pixels", 400, true, {1, 2, 3, 4}, 2, true, {102, 104, 56, 58}},
        {"the answer false leaves the output", 400, false, {1, 2, 3, 4}, 0, false, {9, 9, 9, 9}},
        {"a short array", 400, true, {1, 2, 3}, 0, false, {9, 9, 9, 9}},
        {"no array", 400, true, {kNoArray}, 0, false, {9, 9, 9, 9}},
        {"a NaN element", 400, true, {1, kNaN, 3, 4}, 0, false, {9, 9, 9, 9}},
        {"no native width", 0, true, {1, 2, 3, 4}, 2, false, {9, 9, 9, 9}},
        {"no native width, stage", 0, true, {1, 2, 3, 4}, 1, true, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a movie of its own, so an array set by an earlier case cannot be found by
        // the one that expects none.
        RecordedMovie recorded(c.nativeWidth, 300.0f);
        SFWidget widget(&recorded.movie, "/clip");
        GFxViewport viewport;
        viewport.left = 100;
        viewport.top = 50;
        viewport.width = 800;
        viewport.height = 600;
        recorded.view->SetViewport(viewport);
        // The Boolean answer tells whether the array may be read; with false, a complete array is
        // ignored.
        recorded.Recording().SetAnswer("Receive_GetMovieClipBounds", B(c.answerTrue));
        // The emptiness test comes first so that array[0] is never read from an empty vector.
        if (c.array.empty() || c.array[0] != kNoArray)
        {
            std::vector<GFxStoredValue> values;
            for (double v : c.array)
            {
                values.push_back(N(v));
            }
            recorded.Recording().SetVariableArray("_level0.g_ReturnValueArray", values);
        }
        float out[4] = {9, 9, 9, 9};
        EXPECT_EQ(SFCallGetMovieClipBounds("/clip", &widget, out, c.mode), c.ok) << c.what;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(out[i], c.expect[i]) << c.what << " value " << i;
        }
        // The movie is told only whether the mode is non-zero. Modes 1 and 2 send the same call,
        // so the conversion to window pixels happens on this side.
        EXPECT_TRUE(recorded.Args("Receive_GetMovieClipBounds")[1] == B(c.mode != 0)) << c.what;
    }
}

TEST(SFCalls, PositionAnswersThroughTheReturnArray)
{
    RecordedMovie recorded;
    SFWidget widget(&recorded.movie, "/clip");
    // One preset covers both halves of the answer here, the success flag and the array, which the
    // bounds test sets separately.
    recorded.Recording().SetArrayAnswer("Receive_GetMovieClipPosition", {N(5), N(-6)});
    float x = 0, y = 0;
    EXPECT_TRUE(SFCallGetMovieClipPosition("/clip", &widget, x, y));
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, -6.0f);

    // A numeric 1 is not accepted in place of the Boolean true, so the outputs keep their 9.
    recorded.Recording().SetAnswer("Receive_GetMovieClipPosition", N(1));  // not true
    x = y = 9;
    EXPECT_FALSE(SFCallGetMovieClipPosition("/clip", &widget, x, y));
    EXPECT_EQ(x, 9.0f);
}

TEST(SFCalls, ThePictureTargetIsCutAt255Characters)
{
    RecordedMovie recorded;
    SFWidget widget(&recorded.movie, "/clip");
    const std::string image = "/image";
    struct Case
    {
        size_t pathLength;
        size_t targetLength;
    };
    // The suffix has 6 characters. A path of 249 gives exactly 255 and fits, while 250 would give
    // 256 and loses the final 'e'. At 300 the whole suffix and part of the path are lost. A path
    // of 1 gives "/" plus "/image", which is 7.
    const Case cases[] = {{255 - image.size(), 255}, {256 - image.size(), 255}, {300, 255}, {1, 7}};
    for (const Case& c : cases)
    {
        // The length includes the leading slash, so it must be at least 1; a length of 0 would
        // wrap in the subtraction.
        const std::string path = "/" + std::string(c.pathLength - 1, 'p');
        SFCallLoadMovie("pic", path, &widget);
        const std::string target = recorded.Args("Receive_LoadMovie")[0].GetString();
        EXPECT_EQ(target.size(), c.targetLength) << c.pathLength;
        EXPECT_EQ(target, (path + image).substr(0, 255)) << c.pathLength;
    }
}

TEST(SFCalls, IntegerAnswersTruncateWithARangeCheck)
{
    struct Case
    {
        GFxStoredValue answer;
        bool ok;
        int32_t expect;
    };
    // Both ends of the int32_t range are accepted, and one step beyond either is refused. The
    // check has to come before the conversion, because converting an out-of-range double to an
    // integer is undefined in C++. The lowest value is written as a subtraction because 2147483648
    // does not fit an int literal.
    const Case cases[] = {
        {N(41.9), true, 41},
        {N(-3.7), true, -3},
        {N(2147483647.0), true, 2147483647},
        {N(-2147483648.0), true, -2147483647 - 1},
        {N(2147483648.0), false, 0},
        {N(-2147483649.0), false, 0},
        {N(kNaN), false, 0},
        {N(kInf), false, 0},
        {B(true), false, 0},
        {S("3"), false, 0},
        {GFxStoredValue(), false, 0},
    };
    // Created before the loop so that it is in place for the traces of every case.
    testsupport::TraceCapture traces;
    for (const Case& c : cases)
    {
        int32_t number = 0;
        EXPECT_EQ(SFAnswerInteger(c.answer.View(), "Get", number), c.ok) << c.answer.GetNumber();
        EXPECT_EQ(number, c.expect) << c.answer.GetNumber();
    }
    // NaN and infinity are refused too, but without adding to this count.
    EXPECT_EQ(traces.Count("beyond the integer range"), 2u);  // only the two out of range
}
}  // namespace
