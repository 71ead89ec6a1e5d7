/*
 * Exercises the legacy action code: containers start actions, whose commands are found in a global
 * registry, and a context keeps track of what runs and of the update bindings the commands attach.
 * RecordingFunction notes each call and attaches a FadingBinding on request, which lets tests
 * count stops and step through a fade with Update. Behaviours are tested on top of this, starting
 * and stopping actions as variables change. The remaining tests cover the chunk formats, the index
 * from variables to conditions, and the stored fuzz seeds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chunkbytes.h"
#include "shared/dataconditionaction/legacydcaactioncontainer.h"
#include "shared/dataconditionaction/legacydcabehaviour.h"
#include "shared/dataconditionaction/legacydcacommandfunction.h"
#include "shared/dataconditionaction/legacydcacontext.h"
#include "shared/dataconditionaction/legacydcamodeldata.h"
#include "shared/dataconditionaction/legacyvariableset.h"

namespace
{
using dca::GetKey;
using dca::Key;

// A binding that lives for a number of updates after it is stopped (its fade).
class FadingBinding : public dca::legacy::Context::UpdateBinding
{
public:
    FadingBinding(int* stops, int fadeUpdates) : m_stops(stops), m_fade(fadeUpdates) {}
    bool Update(float /*seconds*/) override
    {
        if (onUpdate)
        {
            onUpdate();
        }
        // Until the binding is stopped, the left side is true and the fade is not used up. After
        // Stop, a fade of 1 gives one more true (1 > 0, leaving 0) and then false, while a fade of
        // 0 ends at the next update.
        return !m_stopped || m_fade-- > 0;
    }
    void SetVisible(bool visible) override { shown = visible; }
    void Stop() override
    {
        m_stopped = true;
        ++*m_stops;
    }
    // Runs at the start of each Update, while the context is going through its bindings, so a test
    // can call back into the context at that moment.
    std::function<void()> onUpdate;
    bool shown = false;

private:
    // Points to a counter of the caller's, so the stops can still be read after the context has
    // destroyed the binding.
    int* m_stops;
    bool m_stopped = false;
    int m_fade;
};

// Records its calls; binds a fading binding when its "bind" argument is "yes".
class RecordingFunction : public dca::legacy::CommandFunction
{
public:
    // The two positions are the indices that Execute reads, and Action below fills its arguments
    // in the same order: the value first, then "bind".
    int32_t GetParameterCount() const override { return 2; }
    const char* GetParameterName(int32_t index) const override
    {
        return index == 0 ? "value" : "bind";
    }
    void Execute(const dca::legacy::CommandCall& call, float /*lateness*/,
                 dca::legacy::Context& context, dca::legacy::VariableSet* variables) override
    {
        seen.push_back(dca::legacy::GetArgumentKey(call, 0));
        // Sampled during the call, because a context can be silent just for the length of a start.
        // The behaviour test sees false here and finds the context audible again right afterwards.
        audible.push_back(context.IsAudible());
        sets.push_back(variables);
        if (dca::legacy::GetArgumentKey(call, 1) == GetKey("yes"))
        {
            // The binding keeps a pointer to the stops member, so this function must outlive any
            // binding that may still be stopped. The tests that attach bindings this way declare
            // Registered before the context, which is therefore destroyed first.
            attached.push_back(
                context.AttachUpdateBinding(std::make_unique<FadingBinding>(&stops, fade)));
        }
    }
    std::vector<Key> seen;
    std::vector<dca::legacy::VariableSet*> sets;
    std::vector<bool> audible;
    std::vector<bool> attached;
    int stops = 0;
    // Read when a binding is created, so a change affects later bindings and not those already
    // attached.
    int fade = 1;
};

// Keeps a recording function registered as "record" for the length of a scope. The registry is
// given a plain pointer, and the destructor body unregisters it before the member is destroyed. A
// key that is taken is refused, so two of these cannot be alive at once without failing the check
// in the constructor.
struct Registered
{
    Registered() { EXPECT_TRUE(dca::legacy::RegisterCommandFunction(GetKey("record"), &function)); }
    ~Registered() { dca::legacy::UnregisterCommandFunction(GetKey("record")); }
    RecordingFunction function;
};

// Builds an action from pairs of command and value. The value also decides the second argument:
// "fx" sets "bind" to "yes" and anything else sets it to "no", so {"record", "fx"} is the command
// that attaches a binding.
dca::legacy::ActionDefinition Action(const char* name,
                                     std::vector<std::pair<std::string, std::string>> commands)
{
    dca::legacy::ActionDefinition action;
    action.key = GetKey(name);
    for (const auto& [command, value] : commands)
    {
        dca::legacy::CommandEntry entry;
        entry.command = GetKey(command);
        entry.arguments = {{GetKey("value"), GetKey(value)},
                           {GetKey("bind"), GetKey(value == "fx" ? "yes" : "no")}};
        action.commands.push_back(entry);
    }
    return action;
}

class TestContext : public dca::legacy::Context
{
};

TEST(ActionContainer, StartActionRunsTheRegisteredFunctionsInOrder)
{
    Registered r;
    dca::legacy::ActionContainer actions;
    // The middle command has no registered function. It is skipped without failing the start, and
    // the commands around it still run in order.
    actions.Add(Action("hit", {{"record", "a"}, {"unregistered", "b"}, {"record", "c"}}));
    dca::legacy::DataBlueprint data;
    dca::legacy::VariableSet set(data);
    TestContext context;
    // The id set here is the one the next started action runs under, which is why GetRunningKey(5)
    // finds "hit" further down.
    context.SetCurrentAction(5, nullptr, false);

    // Neither an unknown name nor the invalid key runs anything: the keys checked below come from
    // "hit" alone.
    EXPECT_FALSE(actions.StartAction(GetKey("miss"), context, &set, 0.0f));
    EXPECT_FALSE(actions.StartAction(Key::INVALID, context, &set, 0.0f));
    EXPECT_TRUE(actions.StartAction(GetKey("hit"), context, &set, 0.0f));
    EXPECT_EQ(r.function.seen, (std::vector<Key>{GetKey("a"), GetKey("c")}));
    EXPECT_EQ(r.function.sets, (std::vector<dca::legacy::VariableSet*>{&set, &set}));
    EXPECT_EQ(context.GetRunningKey(5), GetKey("hit"));

    // The older form starts the same way, without a variable set.
    EXPECT_TRUE(actions.StartAction(GetKey("hit"), context, 0.0f));
    EXPECT_EQ(r.function.sets.back(), nullptr);
    // The key is still taken by r, so a second registration is refused even for the same function.
    EXPECT_FALSE(dca::legacy::RegisterCommandFunction(GetKey("record"), &r.function));
}

TEST(GetArgumentKey, RemapsBindsVariablesAndBoundsTheIndex)
{
    dca::legacy::CommandEntry entry;
    entry.command = GetKey("record");
    // A leading percent sign makes the rest of the text the name of a context variable. A percent
    // sign alone names nothing and is returned as plain text.
    entry.arguments = {{GetKey("p0"), GetKey("plain")},
                       {GetKey("p1"), GetKey("%colour")},
                       {GetKey("p2"), GetKey("%unset")},
                       {GetKey("p3"), GetKey("%")}};
    TestContext context;
    context.SetVariable(GetKey("colour"), GetKey("red"));
    // Maps the index asked for to the index of an argument. Index 0 reads argument 1 and gives
    // "red", 1 maps to -1 and has no argument, 2 maps to 7, beyond the four arguments, and 3 reads
    // argument 0. The 4 passed with it is the length of the map, so index 4 is refused before any
    // lookup.
    const int32_t remap[] = {1, -1, 7, 0};
    dca::legacy::CommandCall call{&entry, &context, nullptr, 0};
    dca::legacy::CommandCall remapped{&entry, &context, remap, 4};
    // With no context there is nowhere to look a variable up, so the text "%colour" comes back
    // unchanged. That differs from an unset variable in a context, which gives the invalid key.
    dca::legacy::CommandCall noContext{&entry, nullptr, nullptr, 0};
    const struct
    {
        const char* what;
        const dca::legacy::CommandCall& call;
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
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(dca::legacy::GetArgumentKey(c.call, c.index), c.expected) << c.what;
    }
    // The variable is looked up on each read, so the same call sees the new value.
    context.SetVariable(GetKey("colour"), GetKey("blue"));
    EXPECT_EQ(dca::legacy::GetArgumentKey(call, 1), GetKey("blue"));
}

TEST(Context, StopBySourceLetsBindingsFinishAndOnlyMarksWhileUpdating)
{
    Registered r;
    r.function.fade = 1;
    dca::legacy::ActionContainer actions;
    actions.Add(Action("loop", {{"record", "fx"}}));
    TestContext context;
    // Id and source are set for this one start. The running action keeps its source after the
    // reset, which is what lets StopActionsBySource find it later.
    auto start = [&](uint32_t id, uint32_t source)
    {
        context.SetCurrentAction(id, nullptr, false);
        context.SetActionSource(source, 0, 0, 1);
        EXPECT_TRUE(actions.StartAction(GetKey("loop"), context, nullptr, 0.0f));
        context.ResetActionSource();
    };
    start(1, 100);
    start(2, 100);
    start(3, 200);
    EXPECT_EQ(r.function.attached, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(context.GetRunningSource(1), 100u);
    EXPECT_EQ(context.GetBindingCount(1), 1u);

    context.StopActionsBySource(100);  // not updating: stopped now, ending after the fade
    EXPECT_EQ(r.function.stops, 2);
    EXPECT_TRUE(context.IsActionRunning(1));
    context.Update(0.1f);  // the fade's last update
    EXPECT_TRUE(context.IsActionRunning(1));
    context.Update(0.1f);
    EXPECT_FALSE(context.IsActionRunning(1));
    EXPECT_FALSE(context.IsActionRunning(2));
    EXPECT_TRUE(context.IsActionRunning(3));

    // From inside the update (a binding's own update): only marked until the update ends.
    start(4, 300);
    start(5, 400);
    const int stopsBefore = r.function.stops;
    // A binding of action 3 stops source 300 and releases source 400 while updating.
    auto stopper = std::make_unique<FadingBinding>(&r.function.stops, 0);
    // The stopper acts in one update only. std::exchange returns true the first time and false
    // from then on, so later updates return early instead of repeating the checks against counts
    // that no longer hold.
    bool first = true;
    stopper->onUpdate = [&]()
    {
        if (!std::exchange(first, false))
        {
            return;
        }
        context.StopActionsBySource(300);
        context.ReleaseActionsBySource(400);
        EXPECT_EQ(r.function.stops, stopsBefore);
        EXPECT_TRUE(context.IsActionRunning(4));
        EXPECT_FALSE(context.IsActionRunning(5));   // released: finished at once
        EXPECT_EQ(context.GetBindingCount(5), 1u);  // but not yet erased
    };
    // A binding attaches to the action that is executing, so this stands in for a command of
    // action 3. That action was left alone by the stop of source 100 and still gets updates.
    context.BeginExecuting(3);
    EXPECT_TRUE(context.AttachUpdateBinding(std::move(stopper)));
    context.EndExecuting();
    context.Update(0.1f);
    EXPECT_EQ(r.function.stops, stopsBefore + 1);  // action 4's binding, after the update
    EXPECT_TRUE(context.IsActionRunning(4));       // fading
    EXPECT_EQ(context.GetBindingCount(5), 0u);
    // Action 4's binding was stopped at the end of the last update with a fade of 1. The first of
    // these two updates uses that up and the second ends the action.
    context.Update(0.1f);
    context.Update(0.1f);
    EXPECT_FALSE(context.IsActionRunning(4));

    // Released outside an update: gone at once.
    context.ReleaseActionsBySource(200);
    EXPECT_FALSE(context.IsActionRunning(3));
    EXPECT_EQ(context.GetRunningCount(), 0u);
}

TEST(Context, ABindingWithoutAnExecutingActionIsStoppedAndRefused)
{
    TestContext context;
    int stops = 0;
    // No action is executing, so the binding has no owner. It is refused, but Stop is still called
    // on it, which raises the counter to 1.
    EXPECT_FALSE(context.AttachUpdateBinding(std::make_unique<FadingBinding>(&stops, 0)));
    EXPECT_EQ(stops, 1);
    // Executing is not enough by itself: id 9 has not been begun as an action, so the binding is
    // again stopped and refused.
    context.BeginExecuting(9);  // not running
    EXPECT_FALSE(context.AttachUpdateBinding(std::make_unique<FadingBinding>(&stops, 0)));
    context.EndExecuting();
    EXPECT_EQ(stops, 2);

    context.BeginAction(9, GetKey("shown"));
    // A binding attached while everything is hidden must not appear, yet a later ShowAllActions
    // has to reach it.
    context.HideAllActions();
    auto binding = std::make_unique<FadingBinding>(&stops, 0);
    // Ownership moves to the context below. The raw pointer stays usable because action 9 keeps
    // running and no update happens that could end it.
    FadingBinding* raw = binding.get();
    context.BeginExecuting(9);
    EXPECT_TRUE(context.AttachUpdateBinding(std::move(binding)));
    context.EndExecuting();
    EXPECT_FALSE(raw->shown);
    context.ShowAllActions();
    EXPECT_TRUE(raw->shown);
}

TEST(ActionContainerChunk, RoundTripsAndSkipsForeignChunks)
{
    dca::legacy::ActionContainer actions;
    actions.Add(Action("one", {{"record", "a"}}));
    actions.Add(Action("two", {{"record", "fx"}, {"other", "b"}}));
    const dcatest::Bytes bytes =
        dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteActionContainer(c, actions); });
    dca::legacy::ActionContainer read;
    dcatest::Read(bytes, [&](fs::Chunky& c) { dca::legacy::ReadActionContainer(c, read); });
    EXPECT_EQ(read, actions);
    // Writing what was read must give the same bytes, so nothing is lost or reordered in either
    // direction.
    EXPECT_EQ(dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteActionContainer(c, read); }),
              bytes);

    // The same target is used for every damaged input. It has to stay empty, so a failed read must
    // not leave behind actions it had already read before the cut.
    dca::legacy::ActionContainer kept;
    dcatest::ExpectEveryTruncationFails(
        bytes, [&](fs::Chunky& c) { dca::legacy::ReadActionContainer(c, kept); });
    EXPECT_EQ(kept.GetCount(), 0u);

    const dcatest::Bytes foreign = dcatest::Write(
        [&](fs::Chunky& c)
        {
            // Builds a container by hand with an unknown chunk ahead of its one action. The first
            // PopChunk closes JUNK, so that the action becomes its sibling inside ACTC, and the
            // second closes ACTC. The reader has to step over JUNK and still find the action.
            c.WriteFolderChunk(fs::ChunkId("ACTC"), 1);
            c.WriteDataChunk(fs::ChunkId("JUNK"), 1);
            c.GetAdapter().WriteUInt32(77);
            c.PopChunk();
            dca::legacy::ActionContainer::SaveAction(c, actions.Get(0));
            c.PopChunk();
        });
    dca::legacy::ActionContainer one;
    dcatest::Read(foreign, [&](fs::Chunky& c) { dca::legacy::ReadActionContainer(c, one); });
    ASSERT_EQ(one.GetCount(), 1u);
    EXPECT_EQ(one.Get(0), actions.Get(0));
}

// Makes a condition with a single part that holds while the variable is greater than the value.
// Above("frost", 1) holds at 5 and fails at 0.
dca::legacy::ConditionBP Above(const char* variable, float value)
{
    dca::legacy::SubCondition sub;
    sub.type = dca::legacy::SubConditionType::VariableCompare;
    sub.name = GetKey(variable);
    sub.value = value;
    sub.op = static_cast<int32_t>(dca::legacy::CompareOp::Greater);
    return {sub};
}

// Each entry gives a name, a condition, the action started on entering, the one started on
// leaving, and a flag for restarts. The order matters to the behaviour test, since the source of
// the started actions follows the position: 4096 for the first entry and 4098 for the third.
// "always" has an empty condition and "cold" has no action for leaving.
dca::legacy::BehaviourData Behaviours()
{
    dca::legacy::BehaviourData data;
    data.behaviours.push_back(
        {"burning", Above("heat", 50), GetKey("flames"), GetKey("smoke"), true});
    data.behaviours.push_back({"always", {}, GetKey("flames"), GetKey("smoke"), false});
    data.behaviours.push_back({"cold", Above("frost", 1), GetKey("ice"), Key::INVALID, false});
    return data;
}

TEST(BehaviourContainerChunk, RoundTripsAndRefusesDamage)
{
    const dca::legacy::BehaviourData data = Behaviours();
    const dcatest::Bytes bytes =
        dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteBehaviourContainer(c, data); });
    dca::legacy::BehaviourData read;
    dcatest::Read(bytes, [&](fs::Chunky& c) { dca::legacy::ReadBehaviourContainer(c, read); });
    EXPECT_EQ(read, data);
    EXPECT_EQ(dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteBehaviourContainer(c, read); }),
              bytes);
    dca::legacy::BehaviourData kept;
    dcatest::ExpectEveryTruncationFails(
        bytes, [&](fs::Chunky& c) { dca::legacy::ReadBehaviourContainer(c, kept); });
    EXPECT_TRUE(kept.behaviours.empty());
}

TEST(BehaviourContainer, EntersAndLeavesUnderTheBehavioursSource)
{
    Registered r;
    dca::legacy::ActionContainer actions;
    actions.Add(Action("flames", {{"record", "fx"}}));
    actions.Add(Action("smoke", {{"record", "s"}}));
    actions.Add(Action("ice", {{"record", "fx"}}));
    dca::legacy::DataBlueprint data;
    data.AddVariable(GetKey("heat"));
    // With a default of 5, frost is above 1 and "cold" holds from the outset, while heat is not
    // above 50.
    data.GetVariable(data.AddVariable(GetKey("frost"))).defaultValue = 5.0f;
    const dca::legacy::BehaviourData behaviours = Behaviours();
    dca::legacy::VariableSet set(data);
    dca::legacy::BehaviourContainer container(set, behaviours, actions);
    // Registration connects the two: from here on SetVariable on the set makes the container check
    // its behaviours, with no further call from the test.
    set.Register(container);
    TestContext context;

    container.Start(context);  // only "cold" holds; the empty condition never starts
    EXPECT_EQ(r.function.attached.size(), 1u);
    EXPECT_EQ(context.GetRunningCount(), 1u);
    EXPECT_EQ(r.function.audible, (std::vector<bool>{false}));  // silent on restart
    EXPECT_TRUE(context.IsAudible());

    // 80 is above 50, so "burning" is entered and "flames" attaches the second binding.
    set.SetVariable(GetKey("heat"), 80.0f);
    ASSERT_EQ(r.function.attached.size(), 2u);
    EXPECT_EQ(context.GetRunningCount(), 2u);
    // Actions started by behaviours get ids from 0x40000000 upwards. The loop adds up the sources
    // of sixteen ids, where those not running must count as 0, and so finds both actions without
    // relying on which got which id.
    uint32_t sources = 0;
    for (uint32_t id = 0x40000000; id < 0x40000010; ++id)
    {
        sources += context.GetRunningSource(id);
    }
    EXPECT_EQ(sources, 4096u + 4098u);

    const int stopsBefore = r.function.stops;
    set.SetVariable(GetKey("heat"), 10.0f);  // the flames' binding stops; smoke starts
    EXPECT_EQ(r.function.stops, stopsBefore + 1);
    EXPECT_EQ(r.function.seen.back(), GetKey("s"));
    // Two updates use up the default fade of 1, which ends "flames".
    context.Update(0.1f);
    context.Update(0.1f);
    // Left: the ice (source 4098) and the exit action, which carries no behaviour source.
    EXPECT_EQ(context.GetRunningCount(), 2u);

    container.Stop();  // "cold" holds: its actions stop
    EXPECT_EQ(r.function.stops, stopsBefore + 2);
    EXPECT_EQ(container.GetContext(), nullptr);
    set.SetVariable(GetKey("heat"), 90.0f);  // no context: nothing starts
    EXPECT_EQ(r.function.attached.size(), 2u);

    // A later start outside restarts is audible whatever the flag says.
    container.Start(context);
    // Falling to 0 leaves "cold" and rising to 3 enters it again, this time through a variable
    // change and not through Start. That last entry is the one whose audibility is checked.
    set.SetVariable(GetKey("frost"), 0.0f);
    set.SetVariable(GetKey("frost"), 3.0f);
    EXPECT_EQ(r.function.audible.back(), true);
    EXPECT_EQ(r.function.seen.back(), GetKey("fx"));
}

TEST(CompleteModelData, IndexesTheKeyedConditionsAgainstTheModelsVariables)
{
    dca::legacy::ModelData model;
    model.data.AddVariable(GetKey("damage"));
    // Added conditions are not indexed yet, hence the pending refresh. CompleteModelData builds
    // the index from the variables the model declares, so the condition on "undeclared" gets no
    // entry.
    model.conditions.Add(0, Above("damage", 0.5f));
    model.conditions.Add(1, Above("undeclared", 0.5f));
    EXPECT_TRUE(model.conditions.NeedsRefresh());
    dca::legacy::CompleteModelData(model);
    EXPECT_FALSE(model.conditions.NeedsRefresh());
    ASSERT_NE(model.conditions.FindDependents(GetKey("damage")), nullptr);
    EXPECT_EQ(model.conditions.FindDependents(GetKey("undeclared")), nullptr);
}

// The fuzz target's seeds are what the writers write; with AFL2_WRITE_FUZZ_SEEDS set they are
// written instead.
TEST(DcaChunks, FuzzSeedsAreTheWritersBytes)
{
    // The seeds are located below this directory, so the test fails straight away when the
    // variable is not set.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const bool write = std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr;
    dca::legacy::DataBlueprint data;
    data.GetVariable(data.AddVariable(GetKey("heat"))).defaultValue = 20.0f;
    data.GetVariable(data.AddVariable(GetKey("frost"))).wraps = true;
    dca::legacy::ConditionBP condition = Above("heat", 50);
    dca::legacy::SubCondition chance;
    chance.type = dca::legacy::SubConditionType::Chance;
    chance.group = 1;
    chance.value = 0.5f;
    condition.push_back(chance);
    dca::legacy::ActionContainer actions;
    // "%heat" is written as it stands, because a percent name is only resolved when an argument is
    // read for a call.
    actions.Add(Action("flames", {{"record", "fx"}, {"other", "%heat"}}));
    // Any change to what a writer produces changes these bytes and fails the comparison below
    // until the stored seeds are written again.
    const std::vector<std::pair<const char*, dcatest::Bytes>> seeds = {
        {"data.chunk",
         dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteDataBlueprint(c, data); })},
        {"condition.chunk",
         dcatest::Write([&](fs::Chunky& c)
                        { dca::legacy::WriteConditionBlueprint(c, condition); })},
        {"actions.chunk",
         dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteActionContainer(c, actions); })},
        {"behaviours.chunk",
         dcatest::Write([&](fs::Chunky& c)
                        { dca::legacy::WriteBehaviourContainer(c, Behaviours()); })},
    };
    for (const auto& [file, bytes] : seeds)
    {
        const std::filesystem::path path =
            std::filesystem::path(source) / "fuzz/corpus/fuzz_dca" / file;
        // In this mode the files are replaced and nothing is compared, so such a run says nothing
        // about the seeds that were stored before.
        if (write)
        {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        // Binary on both sides, since text mode would alter newline bytes on Windows.
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as no bytes and shows up as a mismatch. The extra
        // parentheses around the first iterator keep the line from being parsed as a function
        // declaration.
        const dcatest::Bytes stored((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << path;
    }
}
}  // namespace
