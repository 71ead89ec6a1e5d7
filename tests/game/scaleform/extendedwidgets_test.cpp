/*
 * Checks the Scaleform widgets in both directions against a recording view. Calls on a widget must
 * arrive in the view's journal as invokes that carry the widget's path, and commands raised on the
 * view must reach the delegate of the widget whose path ends the command name. Answers from the
 * movie are untyped, so several tests feed wrong kinds and extreme numbers and expect harmless
 * defaults. Destroying a widget must both tell the movie and remove its events, which is why some
 * tests control lifetimes with inner blocks or explicit deletes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "game/scaleform/extendedwidgets.h"
#include "recordedmovie.h"

namespace
{
using namespace ExtendedWidgets;
using sftest::B;
using sftest::N;
using sftest::RecordedMovie;
using sftest::S;
using sftest::W;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Collects what the delegates report. Slider positions have a list of their own so that they
// compare as numbers, while button and drop-down events share one list of texts that also shows
// their order. Delegates keep the address of the log, so it must exist whenever a command is
// raised.
struct EventLog
{
    void Released(CustomButton* button) { calls.push_back("release " + button->GetPath()); }
    void Moved(Slider*, double position) { positions.push_back(position); }
    void Selected(DropDownBox*, int32_t index)
    {
        calls.push_back("select " + std::to_string(index));
    }
    void RolledOver(DropDownBox*, int32_t index)
    {
        calls.push_back("over " + std::to_string(index));
    }
    std::vector<std::string> calls;
    std::vector<double> positions;
};

TEST(ExtendedWidgets, SliderAnswersAreClampedAndWrongKindsReadAsZero)
{
    RecordedMovie recorded;
    Slider slider("/s", &recorded.movie);
    struct Case
    {
        GFxStoredValue answer;
        double expect;
    };
    // Finite numbers are clamped into 0..1, so 1.7 gives 1. Infinity is not clamped to the upper
    // end but reads as 0, like NaN and the answers that are not numbers.
    const Case cases[] = {
        {N(-0.2), 0.0}, {N(1.7), 1.0},   {N(0.35), 0.35}, {N(kNaN), 0.0},
        {N(kInf), 0.0}, {S("0.5"), 0.0}, {B(true), 0.0},  {GFxStoredValue(), 0.0},
    };
    for (const Case& c : cases)
    {
        recorded.Recording().SetAnswer("Receive_SliderGetPosition", c.answer);
        EXPECT_EQ(slider.GetPosition(), c.expect) << c.answer.GetNumber();
    }
    // The query sends the path alone, and Args returns the newest of the calls made in the loop.
    EXPECT_TRUE(recorded.Args("Receive_SliderGetPosition") ==
                (std::vector<GFxStoredValue>{S("/s")}));
}

TEST(ExtendedWidgets, DropDownAnswersAreTruncated)
{
    RecordedMovie recorded;
    DropDownBox box(&recorded.movie, "/d", 1, true);
    struct Case
    {
        GFxStoredValue answer;
        int32_t expect;
    };
    // Truncation goes towards zero, so 2.9 gives 2 and -1.5 gives -1; negative indices are passed
    // on. 3e10 does not fit an int32_t and gives 0 instead of a wrapped value.
    const Case cases[] = {
        {N(2.9), 2},  {N(-1.5), -1}, {N(kNaN), 0}, {N(kInf), 0},
        {N(3e10), 0}, {S("4"), 0},   {B(true), 0}, {GFxStoredValue(), 0},
    };
    for (const Case& c : cases)
    {
        recorded.Recording().SetAnswer("Receive_DropDownBoxGetSelectedItem", c.answer);
        EXPECT_EQ(box.GetSelectedItem(), c.expect) << c.answer.GetNumber();
    }
}

TEST(ExtendedWidgets, EventArgumentsAreReadAsTheirLeadingNumber)
{
    RecordedMovie recorded;
    Slider slider("/s", &recorded.movie);
    DropDownBox box(&recorded.movie, "/d", 0, false);
    EventLog log;
    slider.SetPositionDelegate({&log, &EventLog::Moved});
    box.SetSelectHandler({&log, &EventLog::Selected});
    box.SetRollOverHandler({&log, &EventLog::RolledOver});

    struct Case
    {
        const char* args;
        std::vector<double> positions;   // the slider's delegate calls
        std::vector<std::string> calls;  // the drop-down's delegate calls
    };
    // The slider reads a floating-point number and the drop-down an integer, so "1e2" is 100 for
    // one and 1 for the other, whose reading stops at the 'e'. Leading blanks and a plus sign are
    // accepted and trailing text is ignored. Without a finite leading number no delegate is
    // called. Positions are not clamped here, unlike those from GetPosition: 3 and -2.5 arrive
    // unchanged.
    const Case cases[] = {
        {"0.25", {0.25}, {"select 0", "over 0"}},
        {"  +3", {3.0}, {"select 3", "over 3"}},
        {"-2.5x", {-2.5}, {"select -2", "over -2"}},
        {"1e2", {100.0}, {"select 1", "over 1"}},
        {"x", {}, {}},
        {"", {}, {}},
        {"nan", {}, {}},
        {"inf", {}, {}},
        {"99999999999", {99999999999.0}, {}},  // beyond the integer range
    };
    for (const Case& c : cases)
    {
        // Both lists start empty in each case, so a case that expects no calls cannot pass or fail
        // on leftovers.
        log.positions.clear();
        log.calls.clear();
        // The widget's path follows directly after the event name and so selects the receiver.
        recorded.Recording().RaiseFSCommand("Send_OnSliderPositionChanged/s", c.args);
        recorded.Recording().RaiseFSCommand("Send_OnDropDownBoxSelectItem/d", c.args);
        recorded.Recording().RaiseFSCommand("Send_OnDropDownBoxRollOverItem/d", c.args);
        EXPECT_EQ(log.positions, c.positions) << c.args;
        EXPECT_EQ(log.calls, c.calls) << c.args;
    }
}

TEST(ExtendedWidgets, EachPathHasItsOwnEventsAndDestructionRemovesThem)
{
    RecordedMovie recorded;
    EventLog log;
    // Created with new so that each button can be destroyed at a chosen point. The path "/a" is a
    // prefix of "/ab", which would expose a lookup that matches only the start of a path.
    auto* a = new CustomButton("/a", &recorded.movie);
    auto* ab = new CustomButton("/ab", &recorded.movie);
    a->SetReleaseDelegate({&log, &EventLog::Released});
    ab->SetReleaseDelegate({&log, &EventLog::Released});
    EXPECT_EQ(recorded.Invokes("Receive_CreateCustomButton"), 2u);

    recorded.Recording().RaiseFSCommand("Send_OnButtonRelease/a", "");
    recorded.Recording().RaiseFSCommand("Send_OnButtonRelease/ab", "ignored");
    // An empty path belongs to neither button, so nothing is added to the log.
    recorded.Recording().RaiseFSCommand("Send_OnButtonRelease/", "");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"release /a", "release /ab"}));

    delete a;
    EXPECT_TRUE(recorded.Args("Receive_DestroyCustomButton") ==
                (std::vector<GFxStoredValue>{S("/a")}));
    log.calls.clear();
    recorded.Recording().RaiseFSCommand("Send_OnButtonRelease/a", "");  // unhandled now
    recorded.Recording().RaiseFSCommand("Send_OnButtonRelease/ab", "");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"release /ab"}));
    delete ab;
    recorded.Recording().RaiseFSCommand("Send_OnButtonRelease/ab", "");
    // The single entry is still the release of "/ab" from before its deletion.
    EXPECT_EQ(log.calls.size(), 1u);

    // A drop-down's two events go with it too.
    {
        DropDownBox box(&recorded.movie, "/d", 0, false);
        box.SetSelectHandler({&log, &EventLog::Selected});
    }
    recorded.Recording().RaiseFSCommand("Send_OnDropDownBoxSelectItem/d", "1");
    // Had the handler outlived its box, "select 1" would be the second entry.
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST(ExtendedWidgets, CallsCarryThePathFirst)
{
    RecordedMovie recorded;
    struct Expect
    {
        const char* function;
        std::vector<GFxStoredValue> args;
    };
    {
        // The widgets live in an inner block so that their destructors have already sent the
        // destroy calls when the journal is read.
        DropDownBox box(&recorded.movie, "/d", 1, true);
        box.Clear();
        box.AddItem(u"Low", true);
        box.SelectItem(2);
        box.Hide();
        Slider slider("/s", &recorded.movie);
        slider.SetPosition(0.75);
        CustomButton button("/c", &recorded.movie);
        button.SetToggledOn(true);
    }
    const Expect expects[] = {
        {"Receive_CreateDropDownBox", {S("/d"), N(1), B(true)}},
        {"Receive_DropDownBoxAddItem", {S("/d"), W(u"Low"), B(true)}},
        {"Receive_DropDownBoxSelectItem", {S("/d"), N(2)}},
        {"Receive_DropDownBoxSetVisible", {S("/d"), B(false)}},
        {"Receive_DestroyDropDownBox", {S("/d")}},
        {"Receive_CreateSlider", {S("/s")}},
        {"Receive_SliderSetPosition", {S("/s"), N(0.75)}},
        {"Receive_DestroySlider", {S("/s")}},
        {"Receive_CreateCustomButton", {S("/c")}},
        {"Receive_CustomButtonSetToggledOn", {S("/c"), B(true)}},
        {"Receive_DestroyCustomButton", {S("/c")}},
    };
    // Args gives the newest call of a function, so each expected list describes the last time that
    // function was invoked.
    for (const Expect& e : expects)
    {
        EXPECT_TRUE(recorded.Args(e.function) == e.args) << e.function;
    }
    // Clear, then the clear and destroy of the destruction.
    EXPECT_EQ(recorded.Invokes("Receive_DropDownBoxClear"), 2u);
    // Keeps only the invokes whose single argument is "/d". The create, add, select and visibility
    // calls carry more arguments and drop out, which leaves the two clears followed by the
    // destroy. The size is tested before args[0] is read.
    std::vector<std::string> order;
    recorded.Recording().GetJournal().ForEach(
        [&order](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.args.size() == 1 &&
                entry.args[0].GetString() == "/d")
            {
                order.push_back(entry.name);
            }
        });
    EXPECT_EQ(order,
              (std::vector<std::string>{"Receive_DropDownBoxClear", "Receive_DropDownBoxClear",
                                        "Receive_DestroyDropDownBox"}));
}

TEST(ExtendedWidgets, NothingIsCalledWithoutAView)
{
    // This movie exists but has no view. Setters must return quietly and getters must give their
    // zero defaults.
    SFMovie noView(nullptr, "none");
    Slider slider("/s", &noView);
    DropDownBox box(&noView, "/d", 0, false);
    slider.SetPosition(0.5);
    EXPECT_EQ(slider.GetPosition(), 0.0);
    EXPECT_EQ(box.GetSelectedItem(), 0);
}
}  // namespace
