/*
 * Drives a dca::Context through the life of an action instance: starting, running due commands,
 * holding them back in deferred mode, stopping, killing and destruction. The fixture registers
 * functions that note their calls, so effects are read from the recorded calls, the running list
 * and a binding log. StartActionInstance runs what is already due; Update adds time and runs the
 * rest, and an attached binding keeps its instance alive until the binding's Update returns false.
 * The counters are static, so a test resets them before relying on them. Separate tests cover
 * target names, base defaults and argument lookup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dcacommandtest.h"
#include "engine/util/dcakey.h"
#include "engine/util/debugrender.h"
#include "engine/util/debugrenderframes.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace
{
using dca::GetKey;
using dca::Key;
using dcatest::Call;
using dcatest::Command;
using dcatest::MakeAction;
using dcatest::RecordingFunction;

class TestContext : public dca::Context
{
public:
    const char* GetName() const override { return "TestContext"; }
    // Falls back to the base's matrix while `world` is null. A reference is returned, so the
    // matrix behind the pointer has to stay alive while it is used.
    const Math::Matrix43f& GetTransform() const override
    {
        return world != nullptr ? *world : dca::Context::GetTransform();
    }
    int32_t FindMarker(const char* /*name*/) const override { return -1; }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        // Puts the marker number in x, where FixedTarget puts it in y, so a test can tell which of
        // the two answered.
        out.m[3][0] = static_cast<float>(marker);
        return true;
    }
    const Math::Matrix43f* world = nullptr;
    bool IntersectRay(const Math::Rayf& /*ray*/, Math::Vector3f& /*hit*/) const override
    {
        return false;
    }
};

// Lives for `fade` updates after Stop; counts stops, options and deletions.
class FadingBinding : public dca::Context::UpdateBinding
{
public:
    // Kept outside the binding so that the counts, the deletion among them, can be read after the
    // binding is gone.
    struct Log
    {
        int stops = 0;
        int updates = 0;
        int deleted = 0;
        std::vector<uint8_t> options;
    };
    FadingBinding(Log* log, int fade) : m_log(log), m_fade(fade) {}
    ~FadingBinding() override { ++m_log->deleted; }
    bool Update(dca::Context& /*context*/, float /*dt*/) override
    {
        ++m_log->updates;
        // The short circuit keeps m_fade untouched until Stop. With a fade of 2 the next two
        // updates return true and the third returns false; with 0 the first already does.
        return !m_stopped || m_fade-- > 0;
    }
    void SetOption(uint8_t option) override { m_log->options.push_back(option); }
    void Stop() override
    {
        m_stopped = true;
        ++m_log->stops;
    }

private:
    Log* m_log;
    bool m_stopped = false;
    int m_fade;
};

// The test database with "record" (value, bind: "fx" binds a fading binding), "modify" (a
// data-changing command) and "orphan" (no function).
class ContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* record = new RecordingFunction({"value", "bind"}, &records);
        // Runs during each "record" command. `fade` and `requireSustained` are read at that
        // moment, so a test may change them between starts.
        record->onExecute = [this](const dca::CommandCall& call, dca::Context& context)
        {
            if (dca::GetArgumentKey(call, 1) == GetKey("fx"))
            {
                attached.push_back(context.AttachUpdateBinding(new FadingBinding(&bindings, fade),
                                                               requireSustained));
            }
            // Called after the attachment, so a hook that stops or kills acts on an instance that
            // already has its binding.
            if (onRecord)
            {
                onRecord(context);
            }
        };
        ASSERT_NE(0, database->RegisterFunction("record", record));
        // The final `true` marks the function as changing data, which lets it run at once in
        // deferred mode.
        ASSERT_NE(0, database->RegisterFunction("modify",
                                                new RecordingFunction({"value"}, &modifies, true)));
    }

    dcatest::TempDatabase database;
    std::vector<Call> records;
    std::vector<Call> modifies;
    std::vector<bool> attached;
    // Declared before `context` and so destroyed after it: bindings still alive when the context
    // goes write their deletion into this log.
    FadingBinding::Log bindings;
    int fade = 1;
    bool requireSustained = false;
    std::function<void(dca::Context&)> onRecord;
    TestContext context;
};

std::vector<Key> Values(const std::vector<Call>& calls)
{
    std::vector<Key> values;
    values.reserve(calls.size());
    for (const Call& call : calls)
    {
        // A recorded call must have a first argument, so commands used with this helper need at
        // least one.
        values.push_back(call.arguments[0]);
    }
    return values;
}

TEST_F(ContextTest, AnActionDueAtOnceRunsInsideTheStartAndCountsWhatItRan)
{
    dca::Context::ResetCounters();
    dcatest::TraceCapture trace;
    // The command without a function stands in the middle, so "c" shows that it does not end the
    // loop.
    const dca::Action action =
        MakeAction("hit", {Command("record", 0.0f, {"a", "no"}), Command("orphan", 0.0f, {"b"}),
                           Command("record", 0.0f, {"c", "no"})});
    auto* data = reinterpret_cast<dca::Data*>(&records);  // opaque: only passed on
    context.StartActionInstance(action, data, 0.0f);
    context.StartActionInstance(action, nullptr, 0.0f);

    EXPECT_EQ(context.GetRunningCount(), 0u);
    EXPECT_EQ(Values(records),
              (std::vector<Key>{GetKey("a"), GetKey("c"), GetKey("a"), GetKey("c")}));
    EXPECT_EQ(records[0].data, data);
    EXPECT_EQ(records[2].data, nullptr);
    const dca::Context::Counters counters = dca::Context::GetCounters();
    EXPECT_EQ(counters.actionsRun, 2u);
    // Three commands in each of two runs; the one without a function is included.
    EXPECT_EQ(counters.commandsRun, 6u);
    EXPECT_EQ(counters.commandsWithoutFunction, 2u);
    // Logged the first time only.
    EXPECT_EQ(trace.Count("Command [orphan] has no function."), 1u);
    dca::Context::ResetCounters();
    EXPECT_EQ(dca::Context::GetCounters().commandsRun, 0u);
}

TEST_F(ContextTest, CommandsRunWhenElapsedReachesTheirTimePlusTheStartDelay)
{
    // A command is due at its time plus the delay. For 0.25 + 0.5 = 0.75 the elapsed time goes
    // 0.3, 0.6, 0.9, so it runs at the third update, 0.15 late. A sum of zero or less is due
    // inside the start and has lateness 0, even for -0.25.
    const struct
    {
        const char* what;
        float startDelay;
        float time;
        int runsAtUpdate;  // 0: inside the start; updates are 0.3 s each
        float lateness;
    } cases[] = {
        {"no delay, time 0", 0.0f, 0.0f, 0, 0.0f},
        {"no delay, time 0.5", 0.0f, 0.5f, 2, 0.1f},
        {"delay 0.5, time 0.25: due at 0.75", 0.5f, 0.25f, 3, 0.15f},
        {"negative delay covering the time", -0.5f, 0.25f, 0, 0.0f},
        {"negative delay covering exactly the time", -0.5f, 0.5f, 0, 0.0f},
        {"negative delay short of the time: due at 0.25", -0.5f, 0.75f, 1, 0.05f},
    };
    for (const auto& c : cases)
    {
        records.clear();
        const dca::Action action = MakeAction("timed", {Command("record", c.time, {"x", "no"})});
        context.StartActionInstance(action, nullptr, c.startDelay);
        int update = 0;
        // The limit ends the loop when a command never becomes due, and the size check below then
        // fails.
        while (records.empty() && update < 10)
        {
            context.Update(0.3f);
            ++update;
        }
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(update, c.runsAtUpdate) << c.what;
        EXPECT_NEAR(records[0].lateness, c.lateness, 1e-5f) << c.what;
        EXPECT_EQ(context.GetRunningCount(), 0u) << c.what;
    }
}

TEST_F(ContextTest, EachOfManyCommandsRunsOnceInTimeOrderWhateverTheirListOrder)
{
    // 40 commands (beyond the inline word of the executed set), listed in reverse time order.
    std::vector<dca::ActionCommand> commands;
    for (int i = 39; i >= 0; --i)
    {
        // The temporary string lives until the whole statement ends, so its c_str() is valid
        // throughout the call to Command.
        commands.push_back(
            Command("record", static_cast<float>(i), {std::to_string(i).c_str(), "no"}));
    }
    const dca::Action action = MakeAction("many", std::move(commands));
    context.StartActionInstance(action, nullptr, 0.0f);
    // The start runs command 0 and the nth step the command at time n, so 39 steps suffice; the
    // further ones would expose a command run twice.
    for (int step = 0; step < 45; ++step)
    {
        context.Update(1.0f);
    }
    std::vector<Key> expected;
    for (int i = 0; i < 40; ++i)
    {
        expected.push_back(GetKey(std::to_string(i)));
    }
    EXPECT_EQ(Values(records), expected);
    EXPECT_EQ(context.GetRunningCount(), 0u);
}

TEST_F(ContextTest, DeferredModeHoldsBackAllButDataChangesUntilTheNextUpdate)
{
    const dca::Action action =
        MakeAction("mixed", {Command("record", 0.0f, {"effect", "no"}),
                             Command("modify", 0.0f, {"set"}), Command("orphan", 0.0f, {"o"})});
    dca::Context::ResetCounters();
    context.SetDeferred(true);
    context.StartActionInstance(action, nullptr, 0.0f);
    EXPECT_EQ(Values(modifies), (std::vector<Key>{GetKey("set")}));
    EXPECT_TRUE(records.empty());
    // A name without a function is not held back.
    EXPECT_EQ(dca::Context::GetCounters().commandsWithoutFunction, 1u);
    EXPECT_EQ(context.GetRunningCount(), 1u);

    // No time passes, so the held command runs because Update was called, not because it became
    // due. Deferred mode is still on, and "modify" must not run a second time.
    context.Update(0.0f);
    EXPECT_EQ(Values(records), (std::vector<Key>{GetKey("effect")}));
    EXPECT_EQ(modifies.size(), 1u);
    EXPECT_EQ(context.GetRunningCount(), 0u);
}

TEST_F(ContextTest, DeferredStopsKillsAndOptionsWaitForTheNextUpdate)
{
    // Without a fade a stopped binding ends at its first update.
    fade = 0;
    const dca::Action action = MakeAction("fx", {Command("record", 0.0f, {"v", "fx"})});
    for (int32_t tag : {1, 2, 3})
    {
        context.SetOwnerTag(tag);
        context.StartActionInstance(action, nullptr, 0.0f);
    }
    // An instance keeps the tag it was started with, so resetting the context's tag leaves the
    // three as they are.
    context.SetOwnerTag(0);
    ASSERT_EQ(context.GetRunningCount(), 3u);

    context.SetDeferred(true);
    // In deferred mode these three calls take no effect yet; bindings and the running list stay as
    // they were until Update.
    context.StopActionsByOwner(1);
    context.KillActionsByOwner(2);
    context.SetByteOption(7);
    EXPECT_EQ(bindings.stops, 0);
    EXPECT_TRUE(bindings.options.empty());
    EXPECT_EQ(context.GetRunningCount(), 3u);

    context.Update(0.1f);
    // Tag 1 stopped (and ends after its fade of 0), tag 2 removed without Stop, tag 3 told
    // the option; the killed one hears no option.
    EXPECT_EQ(bindings.stops, 1);
    EXPECT_EQ(bindings.options, (std::vector<uint8_t>{7, 7}));
    EXPECT_EQ(bindings.deleted, 2);
    ASSERT_EQ(context.GetRunningCount(), 1u);
    EXPECT_EQ(context.GetRunning()[0]->ownerTag, 3);

    context.SetDeferred(false);
    context.SetByteOption(9);
    EXPECT_EQ(bindings.options.back(), 9);
}

TEST_F(ContextTest, ACommandThatStopsItsOwnInstanceEndsTheCommandLoop)
{
    const dca::Action action = MakeAction(
        "self", {Command("record", 0.0f, {"first", "no"}), Command("record", 0.0f, {"stop", "no"}),
                 Command("record", 0.0f, {"never", "no"})});
    onRecord = [this](dca::Context& c)
    {
        if (records.back().arguments[0] == GetKey("stop"))
        {
            // GetExecuting gives the instance whose command is running, here the one to be
            // stopped.
            c.StopActionsByOwner(c.GetExecuting()->ownerTag);
        }
    };
    context.SetOwnerTag(5);
    // Delayed, so that its commands run from Update, where it is among the running ones.
    context.StartActionInstance(action, nullptr, 0.1f);
    ASSERT_EQ(context.GetRunningCount(), 1u);
    context.Update(0.2f);
    EXPECT_EQ(Values(records), (std::vector<Key>{GetKey("first"), GetKey("stop")}));
    EXPECT_EQ(context.GetRunningCount(), 0u);
    // A further update shows that "never" was dropped, not postponed.
    context.Update(0.2f);
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(ContextTest, StopByOwnerLetsFadingBindingsFinish)
{
    fade = 2;
    // The command at 5.0 later tells stopped instances from live ones: for the stopped pair it
    // must not run.
    const dca::Action loop = MakeAction(
        "loop", {Command("record", 0.0f, {"v", "fx"}), Command("record", 5.0f, {"late", "no"})});
    context.SetOwnerTag(100);
    context.StartActionInstance(loop, nullptr, 0.0f);
    context.StartActionInstance(loop, nullptr, 0.0f);
    context.SetOwnerTag(200);
    context.StartActionInstance(loop, nullptr, 0.0f);
    EXPECT_EQ(attached, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(context.GetRunningCount(), 3u);

    context.StopActionsByOwner(100);
    EXPECT_EQ(bindings.stops, 2);
    for (int update = 0; update < 2; ++update)
    {
        // With a fade of 2 the stopped bindings last through these two updates, and their
        // instances leave at the third.
        context.Update(0.1f);
        EXPECT_EQ(context.GetRunningCount(), 3u) << "fading, update " << update;
    }
    context.Update(0.1f);
    EXPECT_EQ(context.GetRunningCount(), 1u);
    EXPECT_EQ(bindings.deleted, 2);
    // The stopped instances' pending commands never ran; the other's still does.
    context.Update(5.0f);
    EXPECT_EQ(Values(records),
              (std::vector<Key>{GetKey("v"), GetKey("v"), GetKey("v"), GetKey("late")}));

    // A kill outside deferred mode removes at once, with Stop.
    context.KillActionsByOwner(200);
    EXPECT_EQ(context.GetRunningCount(), 0u);
    // The third stop is the kill's. Its binding still had its whole fade ahead, but a kill does
    // not wait for it.
    EXPECT_EQ(bindings.stops, 3);
    EXPECT_EQ(bindings.deleted, 3);
}

TEST_F(ContextTest, KillsFromInsideACommandOrBindingDuringUpdateAreSafe)
{
    // Long enough that instances which were merely stopped would still be in the list after the
    // update.
    fade = 5;
    const dca::Action loop = MakeAction("loop", {Command("record", 0.0f, {"v", "fx"})});
    const dca::Action killer = MakeAction("killer", {Command("record", 0.5f, {"kill", "no"})});
    for (int32_t tag : {1, 2, 1})
    {
        context.SetOwnerTag(tag);
        context.StartActionInstance(loop, nullptr, 0.0f);
    }
    context.SetOwnerTag(1);
    context.StartActionInstance(killer, nullptr, 0.0f);
    // Set after the starts: the "v" commands also call "record", and the hook would act on them at
    // once.
    onRecord = [](dca::Context& c)
    {
        c.KillActionsByOwner(1);  // the executing instance among them
    };
    // The killer is due at 0.5, so the kill comes while Update is going through the running
    // instances and removes three of the four.
    context.Update(1.0f);
    ASSERT_EQ(context.GetRunningCount(), 1u);
    EXPECT_EQ(context.GetRunning()[0]->ownerTag, 2);

    onRecord = [](dca::Context& c) { c.KillAllActions(); };
    context.SetOwnerTag(2);
    context.StartActionInstance(killer, nullptr, 0.0f);
    context.Update(1.0f);
    EXPECT_EQ(context.GetRunningCount(), 0u);
    // The three loops had bindings and the killers none; a higher count would mean a double
    // deletion.
    EXPECT_EQ(bindings.deleted, 3);
}

TEST_F(ContextTest, BoundArgumentsOfADelayedActionReadTheStartTimeValues)
{
    const dca::Action action = MakeAction("colour", {Command("record", 0.0f, {"%colour", "no"})});
    context.SetVariable(GetKey("colour"), GetKey("red"));
    // The delayed instance keeps the value "colour" has now, so the later change to blue does not
    // reach it.
    context.StartActionInstance(action, nullptr, 0.5f);
    context.StartActionInstance(action, nullptr, 0.0f);
    context.SetVariable(GetKey("colour"), GetKey("blue"));
    EXPECT_EQ(Values(records), (std::vector<Key>{GetKey("red")}));
    context.Update(1.0f);
    EXPECT_EQ(Values(records), (std::vector<Key>{GetKey("red"), GetKey("red")}));
    // The context keeps its current value.
    Key value;
    ASSERT_TRUE(context.FindVariable(GetKey("colour"), value));
    EXPECT_EQ(value, GetKey("blue"));
    context.StartActionInstance(action, nullptr, 0.0f);
    EXPECT_EQ(records.back().arguments[0], GetKey("blue"));
}

TEST_F(ContextTest, BindingsGoToTheExecutingInstanceOnlyWhenAllowed)
{
    // Nothing executing: stopped and deleted.
    EXPECT_FALSE(context.AttachUpdateBinding(new FadingBinding(&bindings, 0), false));
    // The caller gives the binding up in either case: with no instance to hold it, the context
    // disposes of it and returns false.
    EXPECT_EQ(bindings.stops, 1);
    EXPECT_EQ(bindings.deleted, 1);
    EXPECT_FALSE(context.AttachUpdateBinding(nullptr, false));

    const dca::Action action = MakeAction("fx", {Command("record", 0.0f, {"v", "fx"})});
    requireSustained = true;
    // The binding asks for a sustained instance while the context is not set so. It is refused and
    // deleted, and the instance, with nothing left to do, ends.
    context.StartActionInstance(action, nullptr, 0.0f);
    context.SetSustained(true);
    context.StartActionInstance(action, nullptr, 0.0f);
    requireSustained = false;
    context.SetSustained(false);
    context.StartActionInstance(action, nullptr, 0.0f);
    EXPECT_EQ(attached, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(bindings.deleted, 2);
    EXPECT_EQ(context.GetRunningCount(), 2u);
    EXPECT_EQ(context.GetExecuting(), nullptr);
}

TEST_F(ContextTest, TheDestructorReturnsRunningInstancesAndDeletesTheirBindings)
{
    fade = 100;
    // The binding and the command due at 60 keep these instances running until the context itself
    // goes.
    const dca::Action action = MakeAction(
        "fx", {Command("record", 0.0f, {"v", "fx"}), Command("record", 60.0f, {"w", "no"})});
    {
        // The inner scope makes the destructor run before the checks.
        TestContext local;
        // More than one pool block.
        for (int i = 0; i < 600; ++i)
        {
            local.StartActionInstance(action, nullptr, 0.0f);
        }
        EXPECT_EQ(local.GetRunningCount(), 600u);
    }
    EXPECT_EQ(bindings.deleted, 600);
    EXPECT_EQ(bindings.stops, 0);
    // The instances are reused.
    context.StartActionInstance(action, nullptr, 0.0f);
    // An instance must start clean, with no time or binding left over from an earlier use.
    EXPECT_EQ(context.GetRunning()[0]->elapsed, 0.0f);
    EXPECT_EQ(context.GetRunning()[0]->bindings.size(), 1u);
}

TEST_F(ContextTest, ActionsOutliveTheReleaseOfTheDatabase)
{
    const dca::Action action = MakeAction("late", {Command("record", 1.0f, {"v", "no"})});
    context.StartActionInstance(action, nullptr, 0.0f);
    CommandBPDatabase::Release();
    ASSERT_EQ(CommandBPDatabase::Instance(), nullptr);
    dca::Context::ResetCounters();
    // The function is needed when the command is due, not at the start; with the database gone the
    // command is counted as having none and passed over.
    context.Update(2.0f);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(dca::Context::GetCounters().commandsWithoutFunction, 1u);
    EXPECT_STREQ(action.commands[0].GetName(), "record");
    EXPECT_TRUE(action.UsesCommand("record"));
    EXPECT_FALSE(action.UsesCommand("modify"));
}

TEST_F(ContextTest, OwnerSettingsAreStampedAndTransformsFollowTheOwner)
{
    fade = 10;
    const dca::Action action = MakeAction("fx", {Command("record", 0.0f, {"v", "fx"})});
    Math::Matrix43f start;
    start.m[3][0] = 4.0f;
    context.SetOwnerTag(3);
    // The instance carries the matrix values from its start on, so passing null below does not
    // take them from the first instance.
    context.SetActionTransform(&start);
    context.SetSustained(true);
    context.StartActionInstance(action, nullptr, 0.0f);
    context.SetActionTransform(nullptr);
    context.SetSustained(false);
    context.StartActionInstance(action, nullptr, 0.0f);
    context.SetOwnerTag(0);
    context.StartActionInstance(action, nullptr, 0.0f);
    ASSERT_EQ(context.GetRunningCount(), 3u);
    const auto& running = context.GetRunning();
    EXPECT_TRUE(running[0]->hasTransform);
    EXPECT_TRUE(running[0]->sustained);
    EXPECT_EQ(running[0]->transform.m[3][0], 4.0f);
    EXPECT_FALSE(running[1]->hasTransform);
    EXPECT_EQ(running[2]->ownerTag, 0);

    Math::Matrix43f moved;
    moved.m[3][1] = 2.0f;
    // Replaces the stored matrix in both instances of tag 3. hasTransform is left alone, so the
    // second one still counts as having none.
    context.SetActionTransformByOwner(moved, 3);
    EXPECT_EQ(running[0]->transform.m[3][1], 2.0f);
    EXPECT_EQ(running[0]->transform.m[3][0], 0.0f);  // the whole matrix
    EXPECT_EQ(running[1]->transform.m[3][1], 2.0f);
    EXPECT_FALSE(running[1]->hasTransform);
    EXPECT_EQ(running[2]->transform.m[3][1], 0.0f);

    // Debug drawing: a line per instance, a white label for the one with a transform, at its
    // origin in world space.
    Math::Matrix43f world;
    world.m[3][0] = 10.0f;
    context.world = &world;
    DebugRenderFrames frames;
    DebugRender::Register(&frames);
    std::string text;
    context.DebugDraw(text);
    DebugRender::Unregister(&frames);
    EXPECT_EQ(text, "\n\n\n");
    DebugRenderFrames::Frame frame;
    ASSERT_TRUE(frames.CopyFrame(DebugRender::GlobalFrame, frame));
    ASSERT_EQ(frame.texts3D.size(), 1u);
    EXPECT_STREQ(frame.TextAt(frame.texts3D[0].textOffset), "fx");
    EXPECT_EQ(frame.texts3D[0].colour, 0xFFFFFFFFu);
    // x = 10 comes from the context's matrix and y = 2 from the instance's, so the label shows
    // that both are applied.
    EXPECT_EQ(frame.texts3D[0].position.x, 10.0f);
    EXPECT_EQ(frame.texts3D[0].position.y, 2.0f);
}

class FixedTarget final : public dca::Context::Target
{
public:
    int32_t FindMarker(const char* /*name*/) const override { return -1; }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        out.m[3][1] = static_cast<float>(marker);
        return true;
    }
    bool IntersectRay(const Math::Rayf& /*ray*/, Math::Vector3f& /*hit*/) const override
    {
        return false;
    }
};

TEST(DcaContextTargets, NamesKeepTheirIdsAndOnlyTheHolderRemovesThem)
{
    TestContext context;
    FixedTarget first;
    FixedTarget second;
    EXPECT_EQ(-1, context.FindTargetId(GetKey("rally")));
    context.SetTarget(GetKey("rally"), &first);
    context.SetTarget(GetKey("escort"), &second);
    EXPECT_EQ(1, context.FindTargetId(GetKey("rally")));
    EXPECT_EQ(2, context.FindTargetId(GetKey("escort")));

    // A new target under a present name keeps the name's id.
    context.SetTarget(GetKey("rally"), &second);
    EXPECT_EQ(1, context.FindTargetId(GetKey("rally")));
    // The id now leads to `second`, so a holder of the id follows the name to its new target.
    EXPECT_EQ(&second, context.FindTarget(1));
    EXPECT_EQ(nullptr, context.FindTarget(3));

    // Removing with a target the name no longer holds changes nothing.
    context.RemoveTarget(GetKey("rally"), &first);
    EXPECT_EQ(2u, context.GetTargetCount());
    context.RemoveTarget(GetKey("rally"), &second);
    EXPECT_EQ(-1, context.FindTargetId(GetKey("rally")));
    // Ids are not given again.
    context.SetTarget(GetKey("rally"), &first);
    EXPECT_EQ(3, context.FindTargetId(GetKey("rally")));

    // Marker transforms: id -1 is the context's own, unknown ids and null targets fail.
    Math::Matrix43f out;
    ASSERT_TRUE(context.GetTargetMarkerTransform(-1, 6, out));
    EXPECT_EQ(out.m[3][0], 6.0f);
    // Id 3 belongs to `first`, whose marker number shows in y; the context's own markers above
    // show theirs in x.
    ASSERT_TRUE(context.GetTargetMarkerTransform(3, 2, out));
    EXPECT_EQ(out.m[3][1], 2.0f);
    EXPECT_FALSE(context.GetTargetMarkerTransform(9, 0, out));
    // A null target still receives an id; the failure comes when its transform is asked for.
    context.SetTarget(GetKey("empty"), nullptr);
    EXPECT_FALSE(context.GetTargetMarkerTransform(context.FindTargetId(GetKey("empty")), 0, out));
}

TEST(DcaContextBase, DefaultsOfTheVirtuals)
{
    TestContext context;
    EXPECT_EQ(context.StartAction(GetKey("a"), 0, 0.0f, nullptr), dca::ActionHandle{});
    EXPECT_EQ(context.GetRadius(), 0.0f);
    EXPECT_TRUE(context.IsVisible());
    EXPECT_TRUE(context.IsAudible());
    TestContext other;
    // Equal addresses: the base hands out one shared matrix, not one per context.
    EXPECT_EQ(&context.GetTransform(), &other.GetTransform());
    EXPECT_EQ(context.GetTransform().m[3][0], 0.0f);
}

TEST(GetArgumentKey, RemapsBindsVariablesAndBoundsTheIndex)
{
    // Builds an argument by hand: `value` keeps the full text, and a leading % also sets the rest
    // as the variable to read.
    auto argument = [](const char* text)
    {
        dca::ActionCommand::Argument a;
        a.value = GetKey(text);
        if (text[0] == '%')
        {
            a.variable = GetKey(text + 1);
        }
        return a;
    };
    dca::ActionCommand command;
    command.arguments = {argument("plain"), argument("%colour"), argument("%unset"), argument("%")};
    TestContext context;
    context.SetVariable(GetKey("colour"), GetKey("red"));
    // Entry i gives the argument that index i stands for: 0 leads to "%colour", 3 to "plain", 1 to
    // none, and 2 to index 7, past the four arguments.
    const std::vector<int32_t> remap = {1, -1, 7, 0};
    const dca::CommandCall call{&command, &context, nullptr};
    const dca::CommandCall remapped{&command, &context, &remap};
    const dca::CommandCall noContext{&command, nullptr, nullptr};
    const dca::CommandCall noCommand{nullptr, &context, nullptr};
    // The result is invalid for a bound variable that is not set, an index outside the arguments
    // or the remap, and a missing command. Without a context a variable cannot be looked up, and
    // the argument's own text comes back.
    const struct
    {
        const char* what;
        const dca::CommandCall& call;
        int32_t index;
        Key expected;
    } cases[] = {
        {"plain", call, 0, GetKey("plain")},
        {"bound", call, 1, GetKey("red")},
        {"bound but unset", call, 2, Key::INVALID},
        {"a lone percent sign", call, 3, GetKey("%")},
        {"beyond", call, 4, Key::INVALID},
        {"negative", call, -1, Key::INVALID},
        {"remapped", remapped, 0, GetKey("red")},
        {"remapped to -1", remapped, 1, Key::INVALID},
        {"remapped beyond", remapped, 2, Key::INVALID},
        {"beyond the remap", remapped, 4, Key::INVALID},
        {"remapped plain", remapped, 3, GetKey("plain")},
        {"no context", noContext, 1, GetKey("%colour")},
        {"no command", noCommand, 0, Key::INVALID},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(dca::GetArgumentKey(c.call, c.index), c.expected) << c.what;
    }
    // The same call object gives the new value, so the variable is read at each lookup and not
    // stored in the call.
    context.SetVariable(GetKey("colour"), GetKey("blue"));
    EXPECT_EQ(dca::GetArgumentKey(call, 1), GetKey("blue"));
}
}  // namespace
