/*
 * Drives the Scaleform widgets through their public methods and checks the calls that reach the
 * movie. RecordedMovie supplies a movie whose view journals those calls and answers queries with
 * values a test sets beforehand, so a typical case clears the journal, performs one action, then
 * compares counts, arguments or visibility lists. Widgets remember what they last sent, so the
 * steps in many of the tables build on each other and cannot be reordered freely. The video cases
 * also start a test device, the renderer and the movie manager, and the last case plays a real
 * description in place of the recording view.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/sfrendertarget.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "recordedmovie.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/renderanim.h"
#include "support/renderdevice.h"

namespace
{
using sftest::B;
using sftest::N;
using sftest::RecordedMovie;
using sftest::S;
using sftest::W;

// Fed to the progress and time setters, which are expected to treat it as 0. Comparisons with it
// are false, so a plain clamp written with < and > could let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Logs the delegates a widget calls.
struct DelegateLog
{
    // Both kinds of delegate append to one list, so a test can check which kind ran and in what
    // order with a single comparison.
    void Hover(SFWidget*) { calls.push_back("hover"); }
    // Appends the argument to a std::string, so args must not be null.
    void Press(SFWidget*, const char* args) { calls.push_back(std::string("press ") + args); }
    std::vector<std::string> calls;
};

// The frames "Receive_SetFrame" was sent for `path`, in order.
std::vector<int32_t> FramesSent(const RecordedMovie& recorded, const std::string& path)
{
    // Covers what was journaled since the last ClearJournal. A frame label goes out under the same
    // function name with the same number of arguments, so this suits clips that are sent frame
    // numbers.
    std::vector<int32_t> frames;
    recorded.Recording().GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            // The argument count is tested before args[0] is read, so a shorter call is skipped
            // without indexing past its end.
            if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                entry.args.size() == 3 && entry.args[0].GetString() == path)
            {
                frames.push_back(static_cast<int32_t>(entry.args[1].GetNumber()));
            }
        });
    return frames;
}

// Bind compares the new owner with the current one and returns early when they match. The toggled
// state and the tooltip are set first because a real rebind would lose such state, which makes an
// early return visible.
TEST(SFWidget, BindingToTheSameOwnerChangesNothing)
{
    RecordedMovie recorded;
    SFButton button(&recorded.movie, "/b");
    int owner = 0;
    // Besides setting the owner this enables the button, which SetToggledOn below relies on: a
    // disabled button refuses to be toggled on.
    button.Bind(&owner);
    EXPECT_TRUE(button.IsEnabled());
    EXPECT_TRUE(button.IsVisible());
    button.SetToggledOn(true);
    button.GetTooltip().SetText1(u"tip");
    recorded.ClearJournal();

    button.Bind(&owner);
    EXPECT_EQ(recorded.Invokes(), 0u);
    EXPECT_TRUE(button.IsToggledOn());
    EXPECT_TRUE(button.GetTooltip().HasContent());
}

TEST(SFWidget, ARebindKeepsPressDelegatesAndDropsHoverAndTooltip)
{
    RecordedMovie recorded;
    SFWidget widget(&recorded.movie, "/w");
    DelegateLog log;
    // An owner is only an address to compare here, so two ints are enough to stand for two
    // different owners.
    int first = 0, second = 0;
    widget.Bind(&first);
    widget.SetPressDelegate(SFWidget::Press_Press, {&log, &DelegateLog::Press});
    widget.SetHoverDelegate(SFWidget::Hover_RollOver, {&log, &DelegateLog::Hover});
    widget.GetTooltip().SetText1(u"tip");
    widget.GetTooltip().SetUserValue(0, 7);

    // Moving to another owner resets part of the widget. After the two events below the log holds
    // "press a" alone, so the press delegate survived and the roll-over delegate was dropped.
    widget.Bind(&second);
    EXPECT_EQ(widget.GetOwner(), &second);
    widget.OnPress("a");
    widget.OnRollOver();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"press a"}));
    EXPECT_FALSE(widget.GetTooltip().HasContent());
    // An unset user value reads as -1, not 0, so the 7 stored before the rebind is gone.
    EXPECT_EQ(widget.GetTooltip().GetUserValue(0), -1);

    // Unbinding by another owner does nothing; by the owner it disables and hides.
    widget.Unbind(&first);
    EXPECT_TRUE(widget.IsEnabled());
    // Cleared here so that the visibility list below holds just what the owner's Unbind sends,
    // written as the clip path, "=" and 0 or 1.
    recorded.ClearJournal();
    widget.Unbind(&second);
    EXPECT_EQ(widget.GetOwner(), nullptr);
    EXPECT_FALSE(widget.IsEnabled());
    EXPECT_EQ(recorded.VisibilityCalls(), (std::vector<std::string>{"/w=0"}));
    log.calls.clear();
    widget.OnPress("b");  // disabled
    EXPECT_TRUE(log.calls.empty());
}

// A drag event falls back to the matching hover delegate when it has no press delegate of its own.
// Both hover delegates are set in both cases, so the second case shows that a press delegate
// replaces the hover call and does not add to it.
TEST(SFWidget, DragEventsPreferPressDelegatesOverHover)
{
    struct Case
    {
        bool pressSet;
        std::vector<std::string> expect;
    };
    const Case cases[] = {{false, {"hover", "hover"}}, {true, {"press x", "press y"}}};
    for (const Case& c : cases)
    {
        RecordedMovie recorded;
        SFWidget widget(&recorded.movie, "/w");
        DelegateLog log;
        // Enables the widget directly; Bind would do this too, but no owner is needed for the
        // events.
        widget.SetEnabled(true);
        widget.SetHoverDelegate(SFWidget::Hover_RollOver, {&log, &DelegateLog::Hover});
        widget.SetHoverDelegate(SFWidget::Hover_RollOut, {&log, &DelegateLog::Hover});
        if (c.pressSet)
        {
            widget.SetPressDelegate(SFWidget::Press_DragOver, {&log, &DelegateLog::Press});
            widget.SetPressDelegate(SFWidget::Press_DragOut, {&log, &DelegateLog::Press});
        }
        widget.SetPressDelegate(9, {&log, &DelegateLog::Press});  // out of range: ignored
        widget.OnDragOver("x");
        widget.OnDragOut("y");
        EXPECT_EQ(log.calls, c.expect) << c.pressSet;
    }
}

TEST(SFWidget, CallsOnItsClipSendTheirFunctionWithItsPath)
{
    RecordedMovie recorded;
    SFWidget widget(&recorded.movie, "/w");
    float x = 0.0f, y = 0.0f;
    // Lambdas without captures convert to plain function pointers, which lets one table hold
    // methods with different signatures. The two floats exist for GetPosition and are ignored by
    // the other rows.
    const struct
    {
        void (*call)(SFWidget&, float&, float&);
        const char* function;
        // For example, SetColourTransform sends 9: the path and eight numbers. SetTooltipNumber
        // sends 6: the path, the number and four text slots.
        size_t argCount;  // with the path
    } cases[] = {
        {[](SFWidget& w, float&, float&) { w.GetMouseOver(); }, "Receive_GetMouseOver", 1},
        {[](SFWidget& w, float&, float&) { w.GetHeight(); }, "Receive_GetMovieClipHeight", 1},
        {[](SFWidget& w, float& px, float& py) { w.GetPosition(px, py); },
         "Receive_GetMovieClipPosition", 1},
        {[](SFWidget& w, float&, float&) { w.SetFrame(3, true); }, "Receive_SetFrame", 3},
        {[](SFWidget& w, float&, float&) { w.SetFrameLabel("a", false); }, "Receive_SetFrame", 3},
        {[](SFWidget& w, float&, float&) { w.SetWidth(1); }, "Receive_SetMovieClipWidth", 2},
        {[](SFWidget& w, float&, float&) { w.SetHeight(1); }, "Receive_SetMovieClipHeight", 2},
        {[](SFWidget& w, float&, float&) { w.SetPosition(1, 2); }, "Receive_SetMovieClipPosition",
         3},
        {[](SFWidget& w, float&, float&) { w.SetX(1); }, "Receive_SetMovieClipX", 2},
        {[](SFWidget& w, float&, float&) { w.SetY(1); }, "Receive_SetMovieClipY", 2},
        {[](SFWidget& w, float&, float&) { w.SetAlpha(1); }, "Receive_SetMovieClipAlpha", 2},
        {[](SFWidget& w, float&, float&) { w.SetScale(1, 2); }, "Receive_SetMovieClipScale", 3},
        {[](SFWidget& w, float&, float&) { w.SetColourTransform(1, 2); },
         "Receive_TransformMovieClipColor", 9},
        {[](SFWidget& w, float&, float&) { w.SetTooltipNumber(4); }, "Receive_SetTooltipInfo", 6},
        {[](SFWidget& w, float&, float&) { w.SetTooltipInfo(4, u"a", u"b", u"c", u"d"); },
         "Receive_SetTooltipInfo", 6},
        {[](SFWidget& w, float&, float&) { w.RegisterDefaultCallbacks(); },
         "Receive_RegisterDefaultCallbacks", 1},
    };
    for (const auto& c : cases)
    {
        recorded.ClearJournal();
        c.call(widget, x, y);
        // Counts calls of every name, so a method that sent an extra call beside the expected one
        // would fail here.
        EXPECT_EQ(recorded.Invokes(), 1u) << c.function;
        const std::vector<GFxStoredValue> args = recorded.Args(c.function);
        // Must stop the test on a mismatch, because args[0] is read next and the list could be
        // empty.
        ASSERT_EQ(args.size(), c.argCount) << c.function;
        EXPECT_TRUE(args[0] == S("/w")) << c.function;
    }
    // The tooltip number alone sends no texts.
    widget.SetTooltipInfo(4, u"a", u"b", u"c", u"d");
    // Index 2 is the first text, after the path and the number. Both methods send six arguments,
    // so the type of this slot is what tells them apart: a wide string here, undefined when only
    // the number is given.
    EXPECT_EQ(recorded.Args("Receive_SetTooltipInfo").at(2).GetType(), GFxValue::StringW);
    widget.SetTooltipNumber(4);
    EXPECT_EQ(recorded.Args("Receive_SetTooltipInfo").at(2).GetType(), GFxValue::Undefined);
    // A path longer than 511 bytes is cut.
    SFWidget longPath(&recorded.movie, std::string(600, 'p').c_str());
    EXPECT_EQ(longPath.GetClipPath().size(), SFWidget::kMaxClipPath);
}

// A state image starts out unset, which differs from empty, so the first empty name is still sent
// and unloads whatever the clip holds. After that, null counts as empty and names are compared
// without case. In each pass "" and "Icon" are sent, while null and "ICON" are not, which gives
// two calls.
TEST(SFButton, TheFirstEmptyStateImageUnloads)
{
    RecordedMovie recorded;
    SFButton button(&recorded.movie, "/b");
    // Indexed by the state number, so the order must match the button's state constants.
    const char* const states[] = {"/b/up", "/b/toggled_on", "/b/over", "/b/down", "/b/disabled"};
    for (int32_t state = 0; state < SFButton::State_Count; ++state)
    {
        recorded.ClearJournal();
        button.SetStateImage(state, "");
        EXPECT_EQ(recorded.Invokes("Receive_LoadMovie"), 1u) << state;
        // Args returns the latest call of that name: after the second load, further down, the same
        // expression yields the Icon arguments without the journal being cleared in between.
        EXPECT_TRUE(recorded.Args("Receive_LoadMovie")[0] ==
                    S((std::string(states[state]) + "/image").c_str()));
        EXPECT_TRUE(recorded.Args("Receive_LoadMovie")[1] == S(""));
        button.SetStateImage(state, nullptr);  // the same empty name
        button.SetStateImage(state, "Icon");
        button.SetStateImage(state, "ICON");  // the same, case ignored
        EXPECT_EQ(recorded.Invokes("Receive_LoadMovie"), 2u) << state;
        EXPECT_TRUE(recorded.Args("Receive_LoadMovie")[1] == S("img://Icon"));
    }
    recorded.ClearJournal();
    // One past the last state and one before the first: both are ignored without a call.
    button.SetStateImage(5, "x");
    button.SetStateImage(-1, "x");
    EXPECT_EQ(recorded.Invokes(), 0u);
}

TEST(SFButton, ToggledOnIsRefusedWhileDisabled)
{
    RecordedMovie recorded;
    SFButton button(&recorded.movie, "/b");
    // The button starts disabled, so this request is refused. It is not remembered either:
    // enabling the button afterwards leaves it off.
    button.SetToggledOn(true);
    EXPECT_FALSE(button.IsToggledOn());
    button.SetEnabled(true);
    EXPECT_FALSE(button.IsToggledOn());

    recorded.ClearJournal();
    button.SetToggledOn(true);
    // A repeat of the current state sends nothing, so the list below has one entry.
    button.SetToggledOn(true);
    EXPECT_TRUE(button.IsToggledOn());
    EXPECT_EQ(recorded.VisibilityCalls(), (std::vector<std::string>{"/b/toggled_on=1"}));

    // Disabling turns it off.
    button.SetEnabled(false);
    EXPECT_FALSE(button.IsToggledOn());
}

TEST(SFButton, DisabledProgressShowsItsFrameOnChangeAndAlwaysRefreshes)
{
    RecordedMovie recorded;
    SFButton button(&recorded.movie, "/b");
    button.SetEnabled(true);
    struct Step
    {
        float fraction;
        std::vector<int32_t> frames;  // sent by this step
        bool disabledShown;
    };
    // Each step starts from the frame the previous one left. That is why -0.2 sends frame 1 after
    // 101, and NaN sends it again after 26.
    const Step steps[] = {
        {0.004f, {}, true},  // still frame 1, but above 0
        {0.0f, {}, false},   {0.5f, {51}, true}, {0.509f, {}, true},
        {1.0f, {101}, true}, {1.7f, {}, true},    // clamped to 1
        {-0.2f, {1}, false},                      // clamped to 0
        {0.25f, {26}, true}, {kNaN, {1}, false},  // read as 0
    };
    for (const Step& step : steps)
    {
        recorded.ClearJournal();
        button.SetDisabledProgress(step.fraction);
        EXPECT_EQ(FramesSent(recorded, "/b/disabled/progress"), step.frames) << step.fraction;
        const std::vector<std::string> visibility = recorded.VisibilityCalls();
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(visibility.empty()) << step.fraction;
        // The refresh sends "/b/disabled" after the over and down clips, so the last entry is the
        // one that answers for this step.
        EXPECT_EQ(visibility.back(), step.disabledShown ? "/b/disabled=1" : "/b/disabled=0")
            << step.fraction;
        // These bounds also catch a stored NaN, since both comparisons would be false.
        EXPECT_GE(button.GetDisabledProgress(), 0.0f);
        EXPECT_LE(button.GetDisabledProgress(), 1.0f);
    }
}

// State clips are set in two ways: pointer events switch them directly, while a refresh asks the
// movie whether the mouse is over the button and the platform whether the left button is held. The
// lists are compared in order, so they pin the sequence of calls as well as the final state.
TEST(SFButton, StateClipsFollowThePointer)
{
    RecordedMovie recorded;
    SFButton button(&recorded.movie, "/b");
    DelegateLog log;
    button.SetPressDelegate(SFWidget::Press_Press, {&log, &DelegateLog::Press});
    button.SetPressDelegate(SFWidget::Press_Release, {&log, &DelegateLog::Press});
    button.OnPress("p");  // disabled: nothing
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(recorded.VisibilityCalls().empty());

    // Binding shows the button; the pointer is over it, the mouse button up.
    recorded.Recording().SetAnswer("Receive_GetMouseOver", B(true));
    int owner = 0;
    button.Bind(&owner);
    // The state clips are refreshed once before the button's own clip "/b" is shown and once after
    // it. Both times "over" is 1 and "down" is 0, matching the answer above and the released mouse
    // button.
    EXPECT_EQ(recorded.VisibilityCalls(),
              (std::vector<std::string>{"/b/toggled_on=0", "/b/over=1", "/b/down=0",
                                        "/b/disabled=0", "/b=1", "/b/over=1", "/b/down=0",
                                        "/b/disabled=0", "/b/toggled_on=0"}));

    // The events run in sequence on one button. Only press and release have delegates, so the
    // roll-out and drag rows expect an empty log while their clips still change.
    const struct
    {
        void (*event)(SFButton&);
        std::vector<std::string> visibility;
        std::vector<std::string> delegates;
    } cases[] = {
        {[](SFButton& b) { b.OnPress("p"); }, {"/b/over=1", "/b/down=1"}, {"press p"}},
        {[](SFButton& b) { b.OnRelease("r"); }, {"/b/down=0", "/b/over=1"}, {"press r"}},
        {[](SFButton& b) { b.OnRollOut(); }, {"/b/over=0"}, {}},
        {[](SFButton& b) { b.OnDragOver("d"); }, {"/b/over=1", "/b/down=1"}, {}},
        {[](SFButton& b) { b.OnDragOut("d"); }, {"/b/over=0", "/b/down=0"}, {}},
    };
    for (const auto& c : cases)
    {
        recorded.ClearJournal();
        log.calls.clear();
        c.event(button);
        EXPECT_EQ(recorded.VisibilityCalls(), c.visibility);
        EXPECT_EQ(log.calls, c.delegates);
    }

    // The left mouse button held over the button shows "/down" alone.
    Plat::InputEvent press;
    press.type = Plat::InputEvent_KeyPress;
    press.key = Plat::Key_MouseLeft;
    // The press goes through the platform input and not through OnPress, so the refresh has to
    // find the held button by itself.
    Plat::Input::PushEvent(press);
    Plat::Input::Poll();
    recorded.ClearJournal();
    // Used as a way to force a refresh: the progress is already 0, so no frame changes, yet the
    // visibility of the state clips is sent again.
    button.SetDisabledProgress(0.0f);
    EXPECT_EQ(recorded.VisibilityCalls(),
              (std::vector<std::string>{"/b/over=0", "/b/down=1", "/b/disabled=0"}));
    // The input is static and outlives this test, so it is shut down here and the held button is
    // not carried further.
    Plat::Input::Shutdown();

    // Away from the pointer both hide.
    recorded.Recording().SetAnswer("Receive_GetMouseOver", B(false));
    recorded.ClearJournal();
    // Hiding sends the button's own clip first and then the same three-clip refresh, which now
    // reports the pointer as elsewhere.
    button.SetVisible(false);
    EXPECT_EQ(recorded.VisibilityCalls(),
              (std::vector<std::string>{"/b=0", "/b/over=0", "/b/down=0", "/b/disabled=0"}));
}

// The text widget keeps the last text it sent and skips an equal one unless forced. Construction
// sends an empty text, so the first step, also empty, is already unchanged.
TEST(SFText, AnUnchangedTextIsSentOnceAndAForcedOneEveryTime)
{
    RecordedMovie recorded;
    SFText text(&recorded.movie, "/t");
    EXPECT_EQ(recorded.Invokes("Receive_SetText"), 1u);  // cleared at construction
    EXPECT_TRUE(recorded.Args("Receive_SetText")[1] == W(u""));

    struct Step
    {
        const char16_t* text;
        bool force;
        bool sent;
    };
    // The steps share one widget. Null means empty: it is skipped at the second step, where the
    // text is empty, but sent near the end, where it replaces "ho", and skipped again after that.
    const Step steps[] = {
        {u"", false, false},    {nullptr, false, false}, {u"", true, true},   {u"hi", false, true},
        {u"hi", false, false},  {u"hi", true, true},     {u"hi", true, true}, {u"ho", false, true},
        {nullptr, false, true}, {nullptr, false, false},
    };
    for (const Step& step : steps)
    {
        recorded.ClearJournal();
        text.SetText(step.text, step.force);
        EXPECT_EQ(recorded.Invokes("Receive_SetText"), step.sent ? 1u : 0u)
            << (step.text != nullptr) << step.force;
        if (step.sent)
        {
            EXPECT_TRUE(recorded.Args("Receive_SetText")[1] ==
                        W(step.text != nullptr ? step.text : u""));
        }
    }

    recorded.ClearJournal();
    text.SetTextColor(0xFFFFFFFFu);  // white is sent the first time
    text.SetTextColor(0xFFFFFFFFu);
    text.SetTextColor(0xFF102030u);
    EXPECT_EQ(recorded.Invokes("Receive_SetTextColor"), 2u);
    // The top byte of the colour is dropped before sending: 0xFF102030 goes out as 0x102030.
    EXPECT_TRUE(recorded.Args("Receive_SetTextColor")[1] == N(0x102030));
}

TEST(SFImage, SendsOnlyChanges)
{
    RecordedMovie recorded;
    SFImage image(&recorded.movie, "/i");
    struct Step
    {
        const char* name;
        const char* url;  // null: nothing sent
    };
    // Run in order on one image. "UNIT" matches the "Unit" sent just before, and the first ""
    // after "other" unloads it while the next one is unchanged.
    const Step steps[] = {
        {"", nullptr},     {nullptr, nullptr},       {"Unit", "img://Unit"},
        {"UNIT", nullptr}, {"other", "img://other"}, {"", ""},
        {"", nullptr},
    };
    for (const Step& step : steps)
    {
        recorded.ClearJournal();
        image.SetImage(step.name);
        EXPECT_EQ(recorded.Invokes("Receive_LoadMovie"), step.url != nullptr ? 1u : 0u)
            << (step.name != nullptr ? step.name : "null");
        if (step.url != nullptr)
        {
            EXPECT_TRUE(recorded.Args("Receive_LoadMovie")[0] == S("/i/image"));
            EXPECT_TRUE(recorded.Args("Receive_LoadMovie")[1] == S(step.url));
        }
    }

    recorded.ClearJournal();
    image.SetColour(0xFFFFFFFFu, false);  // white is a colour, sent the first time
    image.SetColour(0xFFFFFFFFu, false);
    // The last argument forces the call although the colour is the same. With the first white and
    // the later red that makes three calls, the unforced repeat being skipped.
    image.SetColour(0xFFFFFFFFu, true);
    image.SetColour(0x80FF0000u, false);
    EXPECT_EQ(recorded.Invokes("Receive_TransformMovieClipColor"), 3u);
}

// The bar reads the mask's width once as its full width and scales it by the progress. A width
// that is missing, NaN, zero or negative turns mask and end cap updates off, but the progress is
// still stored.
TEST(SFProgressBar, TheMaskFollowsTheProgressAndABarWithoutMaskSendsNothing)
{
    struct Case
    {
        const char* what;
        GFxStoredValue maskWidth;
        bool endcap;
        // For a mask 200 wide, construction sends 200 and then 0 for the initial progress, and 0.5
        // sends 200 * 0.5 = 100. The repeated SetProgress(0.5) adds nothing.
        std::vector<double> widths;  // mask widths sent by construction and SetProgress(0.5)
    };
    const Case cases[] = {
        {"200 wide", N(200), true, {200, 0, 100}},
        {"no end cap", N(200), false, {200, 0, 100}},
        {"0 wide", N(0), true, {}},
        {"negative", N(-5), true, {}},
        {"no mask", GFxStoredValue(), true, {}},
        {"NaN wide", N(std::numeric_limits<double>::quiet_NaN()), true, {}},
    };
    for (const Case& c : cases)
    {
        RecordedMovie recorded;
        // Given a path, the answer applies to the mask clip alone.
        recorded.Recording().SetAnswer("Receive_GetMovieClipWidth", S("/p/mask"), c.maskWidth);
        if (c.endcap)
        {
            recorded.Recording().SetArrayAnswer("Receive_GetMovieClipPosition", S("/p/endcap"),
                                                {N(7), N(3)});
        }
        else
        {
            // A false answer in place of the x and y pair tells the bar that there is no end cap.
            recorded.Recording().SetAnswer("Receive_GetMovieClipPosition", B(false));
        }
        SFProgressBar bar(&recorded.movie, "/p");
        EXPECT_EQ(bar.GetProgress(), 0.0f) << c.what;
        // The initial tint does not depend on the mask, so the rows with an unusable width expect
        // it too.
        EXPECT_EQ(recorded.Invokes("Receive_TransformMovieClipColor"), 1u) << c.what;
        bar.SetProgress(0.5f);
        bar.SetProgress(0.5f);  // unchanged

        std::vector<double> widths;
        std::vector<double> endcapX;
        recorded.Recording().GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                // The journal also holds entries that are not calls, and these are skipped before
                // their name and arguments are looked at.
                if (entry.kind != GFxJournalKind::Invoke)
                {
                    return;
                }
                if (entry.name == "Receive_SetMovieClipWidth")
                {
                    EXPECT_EQ(entry.args[0].GetString(), "/p/mask");
                    widths.push_back(entry.args[1].GetNumber());
                }
                if (entry.name == "Receive_SetMovieClipPosition")
                {
                    EXPECT_EQ(entry.args[0].GetString(), "/p/endcap");
                    EXPECT_EQ(entry.args[2].GetNumber(), 3.0);  // keeps its y
                    // The end cap moves to the mask's width. Its original x of 7 is not added as
                    // an offset, which is why the list can be compared with the mask widths below.
                    endcapX.push_back(entry.args[1].GetNumber());
                }
            });
        EXPECT_EQ(widths, c.widths) << c.what;
        EXPECT_EQ(endcapX, c.endcap ? c.widths : std::vector<double>{}) << c.what;
        EXPECT_EQ(bar.GetProgress(), 0.5f) << c.what;
    }
}

TEST(SFProgressBar, TheColourTintsTheImageOnChange)
{
    RecordedMovie recorded;
    SFProgressBar bar(&recorded.movie, "/p");
    // Construction already sends white, as four ones followed by four zeros. Setting white again
    // is therefore no change, and green is the second call.
    EXPECT_TRUE(recorded.Args("Receive_TransformMovieClipColor") ==
                (std::vector<GFxStoredValue>{S("/p/image"), N(1), N(1), N(1), N(1), N(0), N(0),
                                             N(0), N(0)}));
    bar.SetColour(0xFFFFFFFFu);
    bar.SetColour(0xFF00FF00u);
    EXPECT_EQ(recorded.Invokes("Receive_TransformMovieClipColor"), 2u);
}

// The dial uses the same frame rule as the button's disabled progress but sends frames to its own
// clip and starts by sending frame 1. For example, 0.019 gives 1 + 1 = 2, the frame 0.01 already
// showed.
TEST(SFProgressDial, ShowsAFrameOnlyWhenItChanges)
{
    RecordedMovie recorded;
    SFProgressDial dial(&recorded.movie, "/dial");
    EXPECT_EQ(FramesSent(recorded, "/dial"), (std::vector<int32_t>{1}));

    const struct
    {
        float progress;
        std::vector<int32_t> shown;  // frames shown by this call
    } steps[] = {
        {0.005f, {}},                                           // frame 1 both times
        {0.01f, {2}},                                           // 100 * 0.01 is 1 in float
        {0.019f, {}}, {0.5f, {51}}, {1.0f, {101}}, {2.0f, {}},  // clamped to 1
        {-1.0f, {1}},                                           // clamped to 0
        {kNaN, {}},
    };
    for (const auto& step : steps)
    {
        recorded.ClearJournal();
        dial.SetProgress(step.progress);
        EXPECT_EQ(FramesSent(recorded, "/dial"), step.shown) << step.progress;
        EXPECT_GE(dial.GetProgress(), 0.0f);
        EXPECT_LE(dial.GetProgress(), 1.0f);
    }
}

TEST(SFTooltipInfo, TextsOfValuesAboveZeroAndClear)
{
    SFTooltipInfo tooltip;
    // An empty text does not count as content, so setting one leaves the tooltip without any.
    tooltip.SetText4(u"");
    EXPECT_FALSE(tooltip.HasContent());
    tooltip.SetText4(u"four");
    EXPECT_TRUE(tooltip.HasContent());

    tooltip.SetCosts(12.0f, 0.0f, -3.0f, 2.9f);
    tooltip.SetCosts(12.0f, 0.0f, -3.0f, 2.9f);
    // Costs are cut to whole numbers, so 2.9 reads "2"; zero and below give no text. Setting the
    // same costs twice must leave the same texts.
    const char16_t* const costTexts[] = {u"12", u"", u"", u"2"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tooltip.GetCostText(i).GetText(), costTexts[i]) << i;
    }
    struct Time
    {
        float seconds;
        const char16_t* text;
    };
    // Times round up where costs round down: 2.1 seconds reads "3", while a whole 5.0 stays "5".
    // Zero, negative and NaN give no text.
    const Time times[] = {{2.1f, u"3"}, {0.0f, u""}, {-1.0f, u""}, {kNaN, u""}, {5.0f, u"5"}};
    for (const Time& t : times)
    {
        tooltip.SetTime(t.seconds);
        EXPECT_EQ(tooltip.GetTimeText().GetText(), t.text) << t.seconds;
    }
    tooltip.SetNumber(7);
    EXPECT_EQ(tooltip.GetNumberText().GetText(), u"7");
    tooltip.SetNumber(0);
    EXPECT_TRUE(tooltip.GetNumberText().IsEmpty());
    tooltip.SetIcon(std::string(300, 'i').c_str());
    EXPECT_EQ(tooltip.GetIcon().size(), SFTooltipInfo::kMaxIcon);

    // Set so that Clear has something to undo: user values go back to -1, while costs go back to
    // 0.
    tooltip.SetUserValue(1, 4);
    tooltip.Clear();
    EXPECT_FALSE(tooltip.HasContent());
    EXPECT_TRUE(tooltip.GetText4().IsEmpty());
    EXPECT_EQ(tooltip.GetCost(0), 0.0f);
    EXPECT_TRUE(tooltip.GetCostText(0).IsEmpty());
    EXPECT_EQ(tooltip.GetUserValue(1), -1);
    EXPECT_TRUE(tooltip.GetTimeText().IsEmpty());
    EXPECT_TRUE(tooltip.GetIcon().empty());
}

// Follows one registration through its life: attached under a name, found by movie definition and
// name without regard to case, replaced, detached with a null texture, and finally removed by the
// destructor.
TEST(SFRenderTarget, RegistersItsTextureByNameForTheMovie)
{
    RecordedMovie recorded;
    SFRenderTextureRegistry& registry = SFRenderTextureRegistry::Instance();
    // The registry is shared by the whole process, so counts are compared with this starting value
    // instead of 0.
    const size_t before = registry.GetCount();
    // The registry keeps texture pointers only; it never reads through them.
    int storage[2] = {};
    auto* texture = reinterpret_cast<pm::Texture*>(&storage[0]);

    {
        SFRenderTarget target(&recorded.movie, "/rt");
        EXPECT_TRUE(target.SetRenderTexture("Scene", texture));
        GFxPtr<GImageInfo> checker(registry.FindImage(recorded.definition.Get(), "scene"));
        ASSERT_TRUE(checker);
        EXPECT_EQ(checker->GetWidth(), SFRenderTextureRegistry::kCheckerSize);
        // The name in white over the dark band ('S' starts with an unlit pixel), the checker
        // below it.
        const GImage& pixels = *checker->GetImage();
        // Pixels take four bytes and only the first is read, which is enough to tell the grey
        // levels apart. Rows are pitch bytes long, so point (4, 2) is at 2 * pitch + 16.
        const auto level = [&pixels](uint32_t x, uint32_t y)
        { return pixels.data[static_cast<size_t>(y) * pixels.pitch + static_cast<size_t>(x) * 4]; };
        const struct
        {
            uint32_t x, y;
            uint8_t level;
        } points[] = {{1, 1, 0x20}, {3, 1, 0xFF}, {4, 2, 0xFF}, {0, 32, 0x60}, {8, 32, 0xA0}};
        for (const auto& point : points)
        {
            EXPECT_EQ(level(point.x, point.y), point.level) << point.x << "," << point.y;
        }
        // Another movie's texture of the same name: the image loader's look-up by name finds
        // the newest.
        RecordedMovie other;
        SFRenderTarget otherTarget(&other.movie, "/rt");
        EXPECT_TRUE(otherTarget.SetRenderTexture("SCENE", texture));
        // This look-up takes no movie, so both registrations named "scene" match. Comparing it
        // with the second movie's own image shows that the later one wins.
        GFxPtr<GImageInfo> newest(registry.FindImageByName("scene"));
        GFxPtr<GImageInfo> ofOther(registry.FindImage(other.definition.Get(), "scene"));
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest.Get(), ofOther.Get());
        // Takes the second registration of this texture away, leaving the first as the one that
        // MarkFilled applies to below.
        EXPECT_TRUE(otherTarget.SetRenderTexture("SCENE", nullptr));
        // The texture is registered but not yet marked as filled, so it is not handed out for
        // drawing. MarkFilled changes that for the same texture id.
        EXPECT_EQ(registry.FindFilledTexture(checker->GetTextureId()), nullptr);
        registry.MarkFilled(texture);
        EXPECT_EQ(registry.FindFilledTexture(checker->GetTextureId()), texture);

        // Another name detaches the first; no texture detaches.
        EXPECT_TRUE(target.SetRenderTexture("other", texture));
        EXPECT_EQ(registry.FindImage(recorded.definition.Get(), "Scene"), nullptr);
        // One above the start, not two: a target holds a single registration, so the new name
        // replaced the old one.
        EXPECT_EQ(registry.GetCount(), before + 1);
        EXPECT_TRUE(target.SetRenderTexture("other", nullptr));
        EXPECT_EQ(registry.GetCount(), before);
        EXPECT_TRUE(target.GetRenderTextureName().empty());
        // Left attached so that the end of the scope has a registration to remove.
        EXPECT_TRUE(target.SetRenderTexture("kept", texture));
    }
    EXPECT_EQ(registry.GetCount(), before);  // the destructor detaches

    // A movie without a view has no definition to register a texture for, so the call fails and
    // the count stays put.
    SFMovie noView(nullptr, "none");
    SFRenderTarget withoutView(&noView, "/rt");
    EXPECT_FALSE(withoutView.SetRenderTexture("x", texture));
    EXPECT_EQ(registry.GetCount(), before);
}
// Plays the sample movie (three seconds of bars) on the null device.
class SFDivXMovieTest : public testing::Test
{
protected:
    // Starts the device first, then the renderer, then the movie manager. A failed ASSERT here
    // skips the test body, but googletest still runs TearDown, so its calls may follow a stage
    // that did not start.
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 320, 180, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
        ASSERT_TRUE(MovieManager::Create());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order and closes the window last.
        MovieManager::Destroy();
        ra::Shutdown();
        testsupport::StopTestDevice();
        Plat::Window::Shutdown();
    }

public:
    // Public because each TEST_F body belongs to a derived class, which may not form a pointer to
    // a protected member through the base class name.
    void Ended() { ++ends; }

    int ends = 0;
};

// Hiding acts as a close: the video leaves the movie manager, its texture leaves the registry and
// its time returns to 0. Showing it again would need another Open.
TEST_F(SFDivXMovieTest, HidingTheWidgetReleasesItsVideo)
{
    RecordedMovie recorded;
    SFRenderTextureRegistry& registry = SFRenderTextureRegistry::Instance();
    SFDivXMovie video(&recorded.movie, "/video");
    int owner = 0;
    video.Bind(&owner);
    // Adds one movie to the manager and registers its texture under "Intro", which is then found
    // in lower case.
    ASSERT_TRUE(video.Open("Data:movies/testpattern.lua", "Intro"));
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 1u);
    GFxPtr<GImageInfo> image(registry.FindImage(recorded.definition.Get(), "intro"));
    ASSERT_TRUE(image);
    // The decoder fills the texture: it is drawn from the start, not the checker.
    EXPECT_NE(registry.FindFilledTexture(image->GetTextureId()), nullptr);
    video.Update(0.5f);
    EXPECT_GT(video.GetTime(), 0.0f);

    // Drops the calls made by Bind, so the check on "Receive_SetVisible" sees just what hiding
    // sends.
    recorded.ClearJournal();
    video.SetVisible(false);
    EXPECT_FALSE(video.IsOpen());
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
    EXPECT_EQ(registry.FindImage(recorded.definition.Get(), "intro"), nullptr);
    EXPECT_EQ(recorded.Invokes("Receive_SetVisible"), 0u);  // the clip stays as it is
    EXPECT_EQ(video.GetTime(), 0.0f);

    // A failed Open, whether for a missing file or for a movie without a view, must leave no movie
    // behind in the manager.
    EXPECT_FALSE(video.Open("Data:movies/no_such_movie.lua", "Intro"));
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
    SFMovie noView(nullptr, "none");
    SFDivXMovie withoutView(&noView, "/video");
    EXPECT_FALSE(withoutView.Open("Data:movies/testpattern.lua", "Intro"));
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);
}

TEST_F(SFDivXMovieTest, TheEndCallsItsDelegateOnceAndALoopRestarts)
{
    RecordedMovie recorded;
    struct Case
    {
        bool loop;
        bool openAfterEnd;
    };
    const Case cases[] = {{false, true}, {true, true}};
    for (const Case& c : cases)
    {
        // Both cases run on the same fixture object, so the count starts over for each.
        ends = 0;
        SFDivXMovie video(&recorded.movie, "/video");
        ASSERT_TRUE(video.Open("Data:movies/testpattern.lua", "clip"));
        video.SetLoop(c.loop);
        // Inside the test, this points to the derived test class; the cast makes it match the
        // class of the member pointer.
        video.SetEndDelegate({static_cast<SFDivXMovieTest*>(this), &SFDivXMovieTest::Ended});
        video.SeekTo(2.9f);
        // Ten steps of 0.1 from 2.9 run well past the three-second end. The first steps reach it
        // and the rest check that the delegate is not called again.
        for (int frame = 0; frame < 10; ++frame)
        {
            video.Update(0.1f);
        }
        EXPECT_EQ(ends, 1) << c.loop;
        EXPECT_EQ(video.IsOpen(), c.openAfterEnd) << c.loop;
        if (c.loop)
        {
            // About 0.9 is expected after wrapping at three seconds. A video held at its end would
            // be near 3, so the limit of 2 separates the two.
            EXPECT_LT(video.GetTime(), 2.0f);  // playing again from the start
        }
    }
    EXPECT_EQ(MovieManager::Instance()->GetMovieCount(), 0u);  // the destructor closes
}
// The widgets on our runtime playing a description, rather than on a recording view.
TEST(SFWidgetsOnTheRuntime, ABarSizesItsMaskAndMovesItsEndCap)
{
    // The end cap starts at x = 200, the right edge of the 200-wide mask. The second clip has a
    // mask of zero width and neither image nor end cap.
    constexpr const char* kDescription = R"(
stage = { width = 400, height = 300 }
clips = {
  { name = "bar", x = 10, y = 20, children = {
      { name = "image", kind = "rect", w = 200, h = 10, fill = 0xFF00FF00 },
      { name = "mask", kind = "rect", w = 200, h = 10 },
      { name = "endcap", kind = "rect", x = 200, y = 2, w = 4, h = 6 },
  } },
  { name = "empty", children = { { name = "mask", kind = "rect", w = 0, h = 10 } } },
}
)";
    GFxMovieData data;
    std::string error;
    ASSERT_TRUE(LoadUIDescription(kDescription, "bar.uid", data, error)) << error;
    // The data is moved into a shared, constant object here, so the local variable is not used
    // after this point.
    GFxPtr<GFxMovieDef> definition(
        GFxMakeMovieDef(std::make_shared<const GFxMovieData>(std::move(data)), "bar.uid"));
    ASSERT_TRUE(definition);
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    ASSERT_TRUE(view);
    // Receives the raw view pointer. The view is declared earlier and so is destroyed later, as
    // the movie is for the widgets below.
    SFMovie movie(view.Get(), "bar");

    SFProgressBar bar(&movie, "/bar");
    // Taken from the mask before construction shrinks it, so it stays 200 although the clip now
    // measures 0.
    EXPECT_EQ(bar.GetFullWidth(), 200.0f);
    EXPECT_EQ(SFCallGetMovieClipWidth("/bar/mask", &bar), 0.0f);  // shrunk at construction
    bar.SetProgress(0.25f);
    // 200 * 0.25 = 50, read back from the clip itself. The end cap lands at the same x and keeps
    // its y of 2.
    EXPECT_EQ(SFCallGetMovieClipWidth("/bar/mask", &bar), 50.0f);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(SFCallGetMovieClipPosition("/bar/endcap", &bar, x, y));
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 2.0f);

    SFProgressBar empty(&movie, "/empty");
    EXPECT_EQ(empty.GetFullWidth(), 0.0f);
    // With a full width of 0 there is nothing to scale, but the progress is still remembered.
    empty.SetProgress(0.5f);
    EXPECT_EQ(empty.GetProgress(), 0.5f);

    // The description has no slider clip, so the position read back comes from the slider's own
    // state. It is kept as a double: 0.35 stored as a float would fail the comparison.
    ExtendedWidgets::Slider slider("/bar/slider", &movie);
    slider.SetPosition(0.35);
    EXPECT_DOUBLE_EQ(slider.GetPosition(), 0.35);
}
}  // namespace
