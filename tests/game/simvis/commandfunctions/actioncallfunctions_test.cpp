// Action calls: what a call starts and with what, binding only in a sustained instance, the
// rate-limited report of failed bindings (the eleventh is silent), the repeat interval, and the
// attachment replacement's failure.
#include "game/simvis/commandfunctions/actioncallfunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"

#include "game/simvis/commandfunctions/commandcalls.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "support/tracecapture.h"

namespace
{
using cmdtest::RecordingContext;
using cmdtest::RunCommand;

// These two texts are matched as substrings of traced lines, so they must follow the wording of
// the reports.
constexpr const char* kBindFailure = "Unable to bind updater for action call";
constexpr const char* kMuted = "Muting spew of bind updater.  Fix art and re-test.";

// Runs each command outside any action instance, where an updater has nothing to be bound to. A
// sustained "action_call" of "fire" is therefore started with flag 1, fails to bind, is reported
// once and stopped once. A call that is not sustained does not try to bind, so it leaves the
// action running and reports nothing.
TEST(ActionCallFunctions, WhatACallStartsAndWhenItIsStoppedAgain)
{
    struct Case
    {
        const char* command;
        std::vector<const char*> arguments;
        bool sustained;
        int32_t persist;
        size_t stops;     // a sustained call outside an instance cannot bind: stopped at once
        size_t failures;  // binding failures reported
    };
    const Case cases[] = {
        {"action_call", {"fire"}, false, 0, 0, 0},
        {"action_call", {"fire"}, true, 1, 1, 1},
        {"action_call", {"missing"}, true, 1, 0, 0},  // nothing started: nothing to bind
        {"action_call_no_action_transform", {"fire"}, false, 0, 0, 0},
        {"action_call_no_action_transform", {"fire"}, true, 1, 1, 1},
        // The repeat always binds, and never persists.
        {"action_call_repeat", {"fire", "1"}, false, 0, 1, 1},
        {"action_call_repeat", {"fire", "1"}, true, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        // The failure count outlives a single call and limits the reports, so without this reset
        // the counts of one case would run into the next.
        SimVis::ResetCommandBindFailures();
        testsupport::TraceCapture trace(kBindFailure);
        RecordingContext context;
        context.SetSustained(c.sustained);
        RunCommand(c.command, c.arguments, context, 0.25f);
        // A start is recorded for "missing" as well: the request reaches the context, but no
        // running action comes of it.
        ASSERT_EQ(1u, context.starts.size()) << c.command;
        EXPECT_EQ(c.arguments[0], context.starts[0].action) << c.command;
        EXPECT_EQ(c.persist, context.starts[0].flag) << c.command;
        EXPECT_FLOAT_EQ(0.25f, context.starts[0].parameter) << c.command;
        // This context was given no action transform, so even the plain "action_call" has none to
        // pass on.
        EXPECT_FALSE(context.starts[0].withTransform) << c.command;
        EXPECT_EQ(c.stops, context.stops.size()) << c.command << " " << c.sustained;
        EXPECT_EQ(static_cast<int32_t>(c.failures), SimVis::GetActionCallBindFailures())
            << c.command;
        // The counter and the traced lines agree here because one failure is far below the limit
        // of ten reports.
        EXPECT_EQ(c.failures, trace.Count()) << c.command;
    }
}

TEST(ActionCallFunctions, TheEleventhBindingFailureIsSilent)
{
    SimVis::ResetCommandBindFailures();
    // The filter takes in both the failure reports and the muting line, so their order can be
    // checked; Count with a text then tells them apart.
    testsupport::TraceCapture trace("SIMVIS -- ");
    RecordingContext context;
    context.SetSustained(true);
    for (int32_t i = 1; i <= 12; ++i)
    {
        RunCommand("action_call", {"fire"}, context);
        // Calls 1 to 10 each add a report. Calls 11 and 12 leave the count at 10, and the muting
        // line appears once, together with the tenth.
        const size_t reported = static_cast<size_t>(std::min(i, 10));
        EXPECT_EQ(reported, trace.Count(kBindFailure)) << i;
        EXPECT_EQ(i >= 10 ? 1u : 0u, trace.Count(kMuted)) << i;
    }
    // The muting line follows the tenth report.
    const std::vector<std::string> lines = trace.Lines();
    // Has to be an assertion that ends the test, since the next lines index the entries 9 and 10.
    ASSERT_EQ(11u, lines.size());
    EXPECT_NE(std::string::npos, lines[9].find(kBindFailure));
    EXPECT_NE(std::string::npos, lines[10].find(kMuted));
    // Only the report is muted: all twelve actions that could not be bound are still stopped.
    EXPECT_EQ(12u, context.stops.size());
    // Leaves the count at zero, so that later tests in the same process get their reports again.
    SimVis::ResetCommandBindFailures();
}

// The limit is exclusive: 0.01 itself never restarts, nor do zero and negative intervals. Time
// past the interval is dropped at a restart instead of carried over. With steps of 0.1 s, 0.55 is
// reached at every sixth update, so 40 updates give 6 restarts; 0.25 is reached at every third,
// which gives 13.
TEST(ActionCallFunctions, RepeatRestartsOnlyForIntervalsAboveAHundredth)
{
    struct Case
    {
        float interval;
        size_t restarts;  // over 40 updates of 0.1 s
    };
    const Case cases[] = {{0.0f, 0}, {0.01f, 0}, {-1.0f, 0}, {0.55f, 6}, {0.25f, 13}};
    for (const Case& c : cases)
    {
        RecordingContext context;
        // The updater takes over an action that is already running. This start is recorded too,
        // hence the restarts + 1 below.
        const dca::ActionHandle first = context.StartAction(dca::GetKey("fire"), 0, 0.0f, nullptr);
        {
            // The inner scope destroys the updater while the context is still alive, so that the
            // stop it makes can be checked afterwards.
            SimVis::ActionCallRepeatUpdater repeat(context, first, dca::GetKey("fire"), c.interval);
            for (int32_t i = 0; i < 40; ++i)
            {
                EXPECT_TRUE(repeat.Update(context, 0.1f));
            }
            EXPECT_EQ(c.restarts + 1, context.starts.size()) << c.interval;
            EXPECT_TRUE(context.stops.empty()) << c.interval;  // restarts stop nothing
        }
        // The end stops the current action, once.
        ASSERT_EQ(1u, context.stops.size()) << c.interval;
        // The context numbers its actions from 1, so the handle stopped is that of the latest
        // start: for 0.25 that is 14, after 13 restarts.
        EXPECT_EQ(static_cast<int32_t>(c.restarts + 1), context.stops[0]) << c.interval;
    }
}

TEST(ActionCallFunctions, ActionCallUpdaterStopsItsActionOnce)
{
    RecordingContext context;
    {
        // The handle 5 is made up and was never started by the context; the updater only has to
        // pass it on when it stops.
        SimVis::ActionCallUpdater updater(context, {5, Dictionary::Key::INVALID});
        EXPECT_TRUE(updater.Update(context, 0.1f));
        updater.Stop();
        // After a stop the updater reports that it is finished, where before it asked to go on.
        EXPECT_FALSE(updater.Update(context, 0.1f));
        updater.Stop();
    }
    // Two calls of Stop and the destructor together make a single stop.
    EXPECT_EQ(std::vector<int32_t>{5}, context.stops);
}

TEST(ActionCallFunctions, ReplacementOutsideASustainedInstanceIsUndoneAndReported)
{
    SimVis::ResetCommandBindFailures();
    testsupport::TraceCapture trace("Cannot bind attachment_replace_animator");
    cmdtest::MarkedVisual visual;
    // Without an attachment name there is nothing to replace, so no binding is tried and no
    // failure counted.
    RunCommand("attachment_replace_animator", {nullptr}, visual.GetDCAContext());
    EXPECT_EQ(0, SimVis::GetAttachmentReplaceBindFailures());
    RunCommand("attachment_replace_animator", {"art/props/flag"}, visual.GetDCAContext());
    // With a name the replacement is tried, but the visual's context is not inside a sustained
    // instance, so the binding fails.
    EXPECT_EQ(1, SimVis::GetAttachmentReplaceBindFailures());
    EXPECT_EQ(1u, trace.Count());
    // Wrong context: nothing.
    RecordingContext other;
    // The command needs the context of an animator visual. With another kind it does nothing, and
    // the count stays at 1.
    RunCommand("attachment_replace_animator", {"art/props/flag"}, other);
    EXPECT_EQ(1, SimVis::GetAttachmentReplaceBindFailures());
    // The same reset clears the count of replacement failures along with that of the action calls.
    SimVis::ResetCommandBindFailures();
}
}  // namespace

namespace
{
// Actions run through the registered functions of the sample command blueprints.
class SustainedActionCallTest : public testing::Test
{
protected:
    // The order matters: the alias must exist before the database is created from it, and the
    // tests look up their commands in that database. The environment variable AFL2_SOURCE_DIR has
    // to name the source tree.
    void SetUp() override
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        // Checked first, because building a std::string from a null pointer is undefined.
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("CALLTEST", "action calls",
                                           std::string(source) + "/data/GameAssets/Data", 0));
        ASSERT_TRUE(CommandBPDatabase::Create("CALLTEST:"));
        ASSERT_TRUE(SimVis::RegisterAnimatorCommandFunctions());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the functions go before the database and the database
        // before the alias it was created from.
        SimVis::UnregisterAnimatorCommandFunctions();
        CommandBPDatabase::Release();
        fs::FilePath::RemoveAlias("CALLTEST", "action calls");
    }
    // Builds an action named "outer" with a single command. Unlike RunCommand, starting it creates
    // an instance that the command's updater can be bound to. It needs the database, so it can be
    // called only after SetUp.
    static dca::Action Calling(const char* command, const std::vector<const char*>& arguments)
    {
        dca::Action action;
        action.name = dca::GetKey("outer");
        dca::ActionCommand call = cmdtest::Command(arguments);
        call.bp = CommandBPDatabase::Instance()->FindCommandBP(command);
        action.commands.push_back(call);
        return action;
    }
};

TEST_F(SustainedActionCallTest, BoundInASustainedInstanceUntilItEnds)
{
    struct Case
    {
        const char* command;
        bool withTransform;
    };
    const Case cases[] = {{"action_call", true}, {"action_call_no_action_transform", false}};
    // The context is given a pointer to this matrix, so it is declared outside the loop and
    // outlives each context.
    const Math::Matrix43f at = cmdtest::At(1.0f, 2.0f, 3.0f);
    for (const Case& c : cases)
    {
        testsupport::TraceCapture trace(kBindFailure);
        const dca::Action outer = Calling(c.command, {"fire"});
        RecordingContext context;
        context.SetSustained(true);
        context.SetActionTransform(&at);
        context.StartActionInstance(outer, nullptr, 0.0f);
        // The recorded start is that of the inner "fire"; starting the outer instance adds none of
        // its own.
        ASSERT_EQ(1u, context.starts.size()) << c.command;
        EXPECT_EQ(1, context.starts[0].flag) << c.command;
        EXPECT_EQ(c.withTransform, context.starts[0].withTransform) << c.command;
        EXPECT_EQ(1u, context.GetRunningCount()) << c.command;  // kept by its binding
        context.Update(0.1f);
        // An update leaves the bound action running; it is stopped only when its instance ends.
        EXPECT_TRUE(context.stops.empty()) << c.command;
        context.KillAllActions();
        EXPECT_EQ(std::vector<int32_t>{1}, context.stops) << c.command;
        EXPECT_EQ(0u, trace.Count()) << c.command;
    }
}

// Nine updates of 0.1 s pass the interval of 0.25 at the third, sixth and ninth, which makes three
// restarts after the first start.
TEST_F(SustainedActionCallTest, RepeatInASustainedInstanceRestartsEveryInterval)
{
    const dca::Action outer = Calling("action_call_repeat", {"fire", "0.25"});
    RecordingContext context;
    context.SetSustained(true);
    context.StartActionInstance(outer, nullptr, 0.0f);
    for (int32_t i = 0; i < 9; ++i)
    {
        context.Update(0.1f);
    }
    EXPECT_EQ(4u, context.starts.size());  // the first and one every 0.3 s
    for (const auto& start : context.starts)
    {
        EXPECT_EQ(0, start.flag);
    }
    context.KillAllActions();
    // Only the fourth action is stopped at the end. The three before it were replaced without a
    // stop of their own.
    EXPECT_EQ(std::vector<int32_t>{4}, context.stops);
}
}  // namespace
