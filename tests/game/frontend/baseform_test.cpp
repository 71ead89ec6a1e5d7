/*
 * Exercises BaseForm without a running front end: its list of children, its queue of requests for
 * children to come, and the calls and callbacks it addresses by clip path. A RecordedMovie stands
 * in for the player and keeps what a form sends, so tests compare recorded calls instead of
 * pictures. LoggingForm writes to a log shared by its instances, and CountedData keeps a count of
 * living objects to show who deletes initialisation data. Forms get their names before anything
 * that depends on the clip path, since lookups, requests and handlers build on it.
 */
#include "game/game/src/frontend/scaleformfrontend/baseform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/util/dictionary.h"
#include "formtestsupport.h"
#include "support/tracecapture.h"

namespace
{
using formtest::CountedData;
using formtest::LoggingForm;
using formtest::RecordedMovie;

// The vector owns the new form and the caller gets a bare pointer to pass to AddChild. That
// pointer stays valid as the vector grows, because growing moves the owners and not the forms.
BaseForm* MakeChild(RecordedMovie& host, std::vector<std::unique_ptr<BaseForm>>& keep,
                    const std::string& formId, const std::string& clipPath)
{
    keep.push_back(std::make_unique<LoggingForm>(&host.movie));
    keep.back()->SetNames(clipPath, "forms/" + formId + ".swf", formId);
    return keep.back().get();
}

// The child is added in mixed case and the request queued in lower case, so one id can find the
// child and still miss the request.
TEST(BaseFormTest, FindChildIgnoresCaseButRequestsDoNot)
{
    RecordedMovie host;
    BaseForm parent(&host.movie);
    std::vector<std::unique_ptr<BaseForm>> children;
    parent.AddChild(MakeChild(host, children, "Player_Stats_Frame", "_root.a"));
    parent.QueueChildRequest("player_stats_frame", nullptr);

    struct Case
    {
        const char* id;
        bool found;
        bool taken;
    };
    // For example, "PLAYER_STATS_FRAME" finds the child but takes no request, as the queued id is
    // lower case. "player_stats" is a mere prefix and matches neither.
    const Case cases[] = {
        {"player_stats_frame", true, true},
        {"PLAYER_STATS_FRAME", true, false},
        {"Player_Stats_Frame", true, false},
        {"player_stats", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(parent.FindChildForm(c.id) != nullptr, c.found);
        BaseForm::ChildRequest out;
        // A marker: when no request fits, TakeChildRequest leaves the output as it was, so a
        // changed id means one was taken.
        out.formId = "untouched";
        parent.TakeChildRequest(c.id, "_root.a", out);
        EXPECT_EQ(out.formId != "untouched", c.taken);
    }
}

// With two candidates the clip path decides, and the request without a path serves the other
// clips. Asked for "_root.B", the form skips forA and hands out forAny.
TEST(BaseFormTest, RequestsMatchTheClipPathOrFallBackToAnyClip)
{
    int alive = 0;
    auto* forA = new CountedData(&alive);
    auto* forAny = new CountedData(&alive);
    auto* forSingle = new CountedData(&alive);
    struct Case
    {
        bool both;
        const char* clipPath;
        const BaseForm::InitInfoData* expected;
    };
    const Case cases[] = {
        {true, "_root.A", forA},
        {true, "_root.B", forAny},
        {false, "_root.B", forSingle},  // a single candidate is taken whatever its clip path
        {false, "_root.A", forSingle},
    };
    BaseForm both(nullptr);
    BaseForm single(nullptr);
    // Both requests carry the same form id and are still accepted, since one names a clip and the
    // other doesn't. Acceptance is asserted because a refused request would leave the data with
    // the caller.
    ASSERT_TRUE(both.QueueChildRequestAt("player_stats_frame", "_root.A", forA));
    ASSERT_TRUE(both.QueueChildRequest("player_stats_frame", forAny));
    ASSERT_TRUE(single.QueueChildRequestAt("player_stats_frame", "_root.A", forSingle));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.clipPath) + (c.both ? " of two" : " of one"));
        BaseForm::ChildRequest out;
        (c.both ? both : single).TakeChildRequest("player_stats_frame", c.clipPath, out);
        // Compares addresses: the output must refer to the very object that was queued, not to an
        // equal one.
        EXPECT_EQ(out.initData.get(), c.expected);
    }
    // Taking leaves the requests queued.
    EXPECT_EQ(both.GetChildRequests().size(), 2u);
}

// Two requests, each tied to another clip, give nothing for "_root.z". A lone request would have
// been taken despite its path, so the second one is what makes this case.
TEST(BaseFormTest, SeveralRequestsWithoutAMatchTakeTheLastAnyClipOrNothing)
{
    BaseForm parent(nullptr);
    parent.QueueChildRequestAt("news", "_root.x", nullptr);
    parent.QueueChildRequestAt("news", "_root.y", nullptr);
    BaseForm::ChildRequest out;
    out.formId = "untouched";
    parent.TakeChildRequest("news", "_root.z", out);
    EXPECT_EQ(out.formId, "untouched");
}

// Follows the count of living data: 3 with the news data, the refused one and the chat panel's; 2
// once the parent is gone; 1 after the block; 0 when the copy is cleared.
TEST(BaseFormTest, InitialisationDataIsDeletedOnceAlsoThroughAChildsCopy)
{
    int alive = 0;
    BaseForm::ChildRequest childCopy;
    {
        auto parent = std::make_unique<BaseForm>(nullptr);
        auto* data = new CountedData(&alive);
        ASSERT_TRUE(parent->QueueChildRequest("news", data));
        // A second request for the same form id leaves its data with the caller.
        CountedData kept(&alive);
        // The refused object lives on the stack, so a form that took ownership while returning
        // false would delete memory that never came from new.
        EXPECT_FALSE(parent->QueueChildRequest("news", &kept));
        parent->QueueChildRequest("chat_panel", new CountedData(&alive));
        parent->TakeChildRequest("news", "_root.n", childCopy);
        EXPECT_EQ(alive, 3);
        parent.reset();
        // The chat panel's data went with the form; the child's copy keeps the news data.
        EXPECT_EQ(alive, 2);
    }
    // The refused object ended with the block, leaving the news data, which the child's copy alone
    // still holds.
    EXPECT_EQ(alive, 1);
    childCopy = BaseForm::ChildRequest();
    EXPECT_EQ(alive, 0);
}

// The stranger has the same form id as the first child but was never added, so a removal that went
// by form id would take out the wrong form.
TEST(BaseFormTest, RemovingAChildCancelsItsRequestsAndAnUnknownOneOnlyTraces)
{
    RecordedMovie host;
    LoggingForm parent(&host.movie);
    parent.SetNames("_root", "forms/main_menu.swf", "main_menu");
    std::vector<std::unique_ptr<BaseForm>> children;
    BaseForm* first = MakeChild(host, children, "news", "_root.n");
    BaseForm* second = MakeChild(host, children, "chat_panel", "_root.c");
    BaseForm* stranger = MakeChild(host, children, "news", "_root.s");
    parent.AddChild(first);
    parent.AddChild(second);
    // One request names the first child's clip and the other none; removing that child must cancel
    // the former and spare the latter.
    parent.QueueChildRequestAt("news", "_root.n", nullptr);
    parent.QueueChildRequest("news", nullptr);
    // The log is shared between forms, so entries from the setup are dropped before the removals
    // are checked.
    LoggingForm::SharedLog().clear();

    testsupport::TraceCapture traces("Trying to remove child");
    parent.RemoveChild(stranger);
    EXPECT_EQ(traces.Count("Trying to remove child[_root.s] that the parent[_root] doesn't know "
                           "about"),
              1u);
    EXPECT_TRUE(LoggingForm::SharedLog().empty());
    EXPECT_EQ(parent.GetChildren().size(), 2u);

    parent.RemoveChild(first);
    EXPECT_EQ(LoggingForm::SharedLog(), std::vector<std::string>{"_root removed _root.n"});
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    EXPECT_EQ(parent.GetChildren()[0], second);
    // Only the request of that form id and clip path went.
    ASSERT_EQ(parent.GetChildRequests().size(), 1u);
    EXPECT_TRUE(parent.GetChildRequests()[0].clipPath.empty());
}

// A form starts out visible, so a first call with true sends nothing. The sequence false, false,
// true, true sends twice, once for each change.
TEST(BaseFormTest, ClipVisibilitySendsOnlyChanges)
{
    struct Case
    {
        std::vector<bool> calls;
        size_t sent;
    };
    const Case cases[] = {
        {{true}, 0},
        {{false, false}, 1},
        {{false, true}, 2},
        {{false, false, true, true}, 2},
    };
    for (const Case& c : cases)
    {
        RecordedMovie host;
        BaseForm form(&host.movie);
        form.SetNames("_root.menu", "main_menu.swf", "main_menu");
        for (bool visible : c.calls)
        {
            form.SetClipVisible(visible);
        }
        EXPECT_EQ(host.Recording().InvokeCount("Receive_SetVisible"), c.sent);
        EXPECT_EQ(form.IsClipVisible(), c.calls.back());
    }
    // A fresh movie and form, so the last recorded call is surely the one made here. Its arguments
    // are the clip path and then the flag.
    RecordedMovie host;
    BaseForm form(&host.movie);
    form.SetNames("_root.menu", "main_menu.swf", "main_menu");
    form.SetClipVisible(false);
    const auto* args = host.Recording().LastInvokeArgs("Receive_SetVisible");
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 2u);
    EXPECT_EQ((*args)[0].GetString(), "_root.menu");
    EXPECT_FALSE((*args)[1].GetBool());
}

// Collects the arguments of callbacks. The text is copied into a string, so it doesn't matter how
// long the caller's pointer stays valid.
struct HandlerProbe
{
    void OnEvent(const char* args) { received.push_back(args); }
    std::vector<std::string> received;
};

// The form puts its clip path in front of short names: "Receive_GetValue" is invoked as
// "_root.Menu.Receive_GetValue", and a handler for "OnClickAccept" answers
// "_root.Menu.OnClickAccept" but not the bare name.
TEST(BaseFormTest, InvokeAndHandlersUseTheClipPath)
{
    RecordedMovie host;
    BaseForm form(&host.movie);
    form.SetNames("_root.Menu", "main_menu.swf", "main_menu");
    host.Recording().SetAnswer("_root.Menu.Receive_GetValue", GFxStoredValue::Number(4.0));
    host.Recording().SetMissing("_root.Menu.Receive_Missing");

    GFxValue result = GFxValue::MakeNumber(0.0);
    EXPECT_TRUE(form.Invoke("Receive_GetValue", &result, nullptr, 0));
    EXPECT_EQ(result.number, 4.0);
    // Starts at 7 so that a failed call can be seen to leave the result alone.
    GFxValue untouched = GFxValue::MakeNumber(7.0);
    EXPECT_FALSE(form.Invoke("Receive_Missing", &untouched, nullptr, 0));
    EXPECT_EQ(untouched.number, 7.0);

    HandlerProbe probe;
    form.RegisterHandler("OnClickAccept",
                         fastdelegate::MakeDelegate(&probe, &HandlerProbe::OnEvent));
    host.Recording().RaiseFSCommand("_root.Menu.OnClickAccept", "yes");
    host.Recording().RaiseFSCommand("OnClickAccept", "no");
    EXPECT_EQ(probe.received, std::vector<std::string>{"yes"});

    {
        // This form dies at the end of the block and must take its handler with it; the probe
        // lives on and would otherwise record "late".
        BaseForm gone(&host.movie);
        gone.SetNames("_root.Gone", "news.swf", "news");
        gone.RegisterHandler("OnClickAccept",
                             fastdelegate::MakeDelegate(&probe, &HandlerProbe::OnEvent));
    }
    // Capturing starts after the bare command above, so the count of one belongs to the late
    // command.
    testsupport::TraceCapture traces("Unhandled callback");
    host.Recording().RaiseFSCommand("_root.Gone.OnClickAccept", "late");
    EXPECT_EQ(probe.received, std::vector<std::string>{"yes"});
    EXPECT_EQ(traces.Count(), 1u);

    // Widget paths are appended to the clip path as they stand, with no dot between, and the movie
    // finds the widget under the joined path.
    SFWidget* widget = form.CreateWidget("/heroes_mc/hero_image");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(host.movie.FindWidget("_root.Menu/heroes_mc/hero_image"), widget);
    form.ReleaseWidget(widget);
    EXPECT_EQ(host.movie.GetWidgetCount(), 0u);
}
}  // namespace
