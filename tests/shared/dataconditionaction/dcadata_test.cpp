/*
 * Exercises a blueprint of declared events, states and variables, the data instances built on it,
 * and the 'DTBP' chunk that stores it. Most data tests start from the same small set of
 * declarations, make an instance, attach a recorder or a condition watcher, change items, and
 * compare what was stored with who was told and in which order. Item ids run through events, then
 * states, then variables in declaration order, so expected ids such as 2 or 6 depend on that
 * shared set. The chunk tests write bytes either with the real writer or by hand in an older or
 * damaged layout, then check that a read gives the expected declarations or leaves the target as
 * it was.
 */
#include "shared/dataconditionaction/dcadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chunkbytes.h"
#include "conditions.h"
#include "engine/debug/fatalhandler.h"
#include "engine/debug/tracehandlers.h"
#include "shared/dataconditionaction/dcaconditionbp.h"

namespace
{
using dca::Data;
using dca::DataBP;
using dca::GetKey;
using dca::Key;

// Events "hit", "fire"; states "door" {closed, open} (default closed) and "mode" {walk};
// variables "health" (default 50, 0..100), "speed" (1.5, -2..4, wraps), "alpha" (defaults).
DataBP Declarations()
{
    // The order of these calls fixes the item ids the tests expect: hit 0, fire 1, door 2, mode 3,
    // health 4, speed 5, alpha 6. A declaration inserted in the middle shifts every id after it,
    // and the literal ids in the tests below would have to follow.
    DataBP data;
    data.AddEvent(GetKey("hit"));
    data.AddEvent(GetKey("fire"));
    data.AddStateValue(GetKey("door"), GetKey("closed"));
    data.AddStateValue(GetKey("door"), GetKey("open"));
    data.AddStateValue(GetKey("mode"), GetKey("walk"));
    // AddVariable returns an index among the variables, not an item id: health is variable 0 here
    // but item 4. Only the default is set, so its range 0 to 100 is the one a new variable starts
    // with.
    data.GetVariable(static_cast<size_t>(data.AddVariable(GetKey("health")))).defaultValue = 50.0f;
    // The last write through this reference comes before alpha is added, so it need not stay valid
    // while the list of variables grows.
    DataBP::Variable& speed =
        data.GetVariable(static_cast<size_t>(data.AddVariable(GetKey("speed"))));
    speed.defaultValue = 1.5f;
    speed.minimum = -2.0f;
    speed.maximum = 4.0f;
    speed.wraps = true;
    data.AddVariable(GetKey("alpha"));
    // Called after the last declaration, so the tables cover all seven items.
    data.BuildRuntimeTables();
    return data;
}

// A change callback that records (item id, context) and runs an optional action.
struct Recorder : DataBP::Callback
{
    explicit Recorder(std::vector<std::string>* log = nullptr, std::string name = "")
        : log(log), name(std::move(name))
    {
    }
    void OnChanged(dca::Context* context, Data& data, int32_t itemId) override
    {
        // The call is recorded before the action runs. When the action causes a nested change, the
        // outer entry therefore stands before the nested ones, which the order checks rely on.
        calls.push_back({itemId, context});
        // Asks about "hit" whichever item changed, so the entries for other items show that the
        // event is no longer active by then.
        eventActive.push_back(data.IsEventActive(GetKey("hit")));
        if (log != nullptr)
        {
            // Gives entries such as "a:6", callback name and item id. Several recorders share one
            // log, so it shows the order of calls between them.
            log->push_back(name + ":" + std::to_string(itemId));
        }
        // The action may change the data or its callback list in the middle of a notification; the
        // tests of nesting and removal are built on this.
        if (onChanged)
        {
            onChanged(data, itemId);
        }
    }
    std::vector<std::pair<int32_t, dca::Context*>> calls;
    std::vector<bool> eventActive;
    std::vector<std::string>* log;
    std::string name;
    std::function<void(Data&, int32_t)> onChanged;
};

// The content messages traced while it lives.
struct ContentCapture
{
    // The handler captures this, so the object must stay at one address from here until the
    // destructor removes the handler.
    ContentCapture()
        : id(dbTrace::AddHandler(
              [this](const char* line)
              {
                  const std::string text(line);
                  // Other traced lines are dropped, so a search finds its text in content messages
                  // alone.
                  if (text.find("CONTENT -- ") != std::string::npos)
                  {
                      lines.push_back(text);
                  }
              }))
    {
    }
    ~ContentCapture() { dbTrace::RemoveHandler(id); }
    bool Has(const std::string& part) const
    {
        // Looks for a part of a line, so a test can leave out the prefix the tracer puts before
        // the message.
        for (const std::string& line : lines)
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
    // Declared before id on purpose: members are initialised in declaration order, so the list
    // exists before the handler that appends to it is added.
    std::vector<std::string> lines;
    int id;
};

TEST(KeyTextLess, OrdersByTextBytesNotByInterningOrder)
{
    // Interned in reverse order of their text.
    const Key late = GetKey("keytextless_zz");
    const Key early = GetKey("keytextless_aa");
    // The byte 0xC3 is negative where char is signed, so a comparison of plain chars would put
    // this key before "zz" instead of after it.
    const Key accented = GetKey("keytextless_\xC3\xA9");  // bytes above 'z' compare greater
    EXPECT_TRUE(dca::KeyTextLess(early, late));
    EXPECT_FALSE(dca::KeyTextLess(late, early));
    // A key must not be less than itself; sorting and binary search need a strict order.
    EXPECT_FALSE(dca::KeyTextLess(late, late));
    EXPECT_TRUE(dca::KeyTextLess(late, accented));
    // The invalid key sorts before a real one, and the reverse comparison is false, so it too has
    // one fixed place in the order.
    EXPECT_TRUE(dca::KeyTextLess(Key::INVALID, early));
    EXPECT_FALSE(dca::KeyTextLess(early, Key::INVALID));
}

TEST(Data, TablesAreSearchedByTextWhateverTheInterningOrder)
{
    // Two blueprints declaring the same names, interned in opposite orders: both find all.
    std::vector<std::string> names;
    // Counts down from 39 to 0. Neither direction is text order, since "tablesort_10" sorts before
    // "tablesort_9", so a table left in declaration order would not be sorted in either pass.
    for (int i = 0; i < 40; ++i)
    {
        names.push_back("tablesort_" + std::to_string(39 - i));
    }
    // The second pass gets the same keys again from the same texts, so what it turns round is the
    // order in which the blueprint declares them.
    for (const bool reversed : {false, true})
    {
        DataBP data;
        for (size_t i = 0; i < names.size(); ++i)
        {
            // The suffixes keep the names of events, states and variables apart, so each lookup
            // can succeed only through the table of its own kind.
            const std::string& name = reversed ? names[names.size() - 1 - i] : names[i];
            data.AddEvent(GetKey(name + "_e"));
            data.AddStateValue(GetKey(name + "_s"), GetKey("on"));
            data.AddVariable(GetKey(name + "_v"));
        }
        // Never built: the instance builds its own tables from the declarations.
        Data instance(data);
        for (const std::string& name : names)
        {
            EXPECT_TRUE(instance.HasEvent(GetKey(name + "_e"))) << name;
            EXPECT_EQ(instance.GetState(GetKey(name + "_s")), GetKey("on")) << name;
            EXPECT_TRUE(instance.SetVariable(GetKey(name + "_v"), 5.0f)) << name;
            EXPECT_EQ(instance.GetVariable(GetKey(name + "_v")), 5.0f) << name;
        }
        EXPECT_FALSE(instance.HasEvent(GetKey("tablesort_missing")));
    }
}

TEST(DataBP, DeclaresStatesAndVariablesOnce)
{
    DataBP data = Declarations();
    // A repeated or invalid declaration returns false, while AddVariable on a known name returns
    // the index it already has, here 1. The count therefore stays at 2 events + 2 states + 3
    // variables = 7.
    EXPECT_FALSE(data.AddEvent(GetKey("hit")));
    EXPECT_FALSE(data.AddEvent(Key::INVALID));
    EXPECT_FALSE(data.AddStateValue(GetKey("door"), GetKey("open")));
    EXPECT_EQ(data.AddVariable(GetKey("speed")), 1);
    EXPECT_EQ(data.GetItemCount(), 7u);

    // This is the index among the states, 0 for door, while its item id in an instance is 2.
    const int32_t door = data.FindState(GetKey("door"));
    ASSERT_EQ(door, 0);
    EXPECT_EQ(data.GetStateValueCount(door), 2);
    EXPECT_EQ(data.GetStateValue(door, 1), GetKey("open"));
    // Index 2 is one past the last value and gives the invalid key; state 9 does not exist and
    // counts 0 values. Neither is treated as fatal, unlike the variable index at the end of this
    // test.
    EXPECT_EQ(data.GetStateValue(door, 2), Key::INVALID);
    EXPECT_EQ(data.GetStateValueCount(9), 0);
    EXPECT_EQ(data.GetStates()[0].defaultValue, GetKey("closed"));

    // The default stays while allowed, else the first value takes its place.
    data.SetStateValues(door, {GetKey("open"), GetKey("closed"), GetKey("open")});
    EXPECT_EQ(data.GetStates()[0].values, (std::vector<Key>{GetKey("open"), GetKey("closed")}));
    EXPECT_EQ(data.GetStates()[0].defaultValue, GetKey("closed"));
    // "closed" is no longer in the list, so the default moves to the first value, "ajar". In the
    // call before, "closed" was still allowed and stayed the default although "open" came first.
    data.SetStateValues(door, {GetKey("ajar")});
    EXPECT_EQ(data.GetStates()[0].defaultValue, GetKey("ajar"));

    // Removing a state moves the later ones down: mode goes from index 1 to 0. An index kept from
    // before a removal may then name another state.
    data.RemoveState(GetKey("door"));
    EXPECT_EQ(data.FindState(GetKey("door")), -1);
    EXPECT_EQ(data.FindState(GetKey("mode")), 0);

    // Turns a fatal error into an exception the test can catch. Valid variable indices are 0 to 2,
    // so 3 is the first one out of range.
    dbFatal::ScopedThrowingHandler fatal;
    EXPECT_THROW(data.GetVariable(3), dbFatal::FatalException);
}

TEST(Data, ItemsStartAtTheirDefaultsAndCarryTheirItemIds)
{
    const DataBP data = Declarations();
    Data instance(data);
    Recorder recorder;
    instance.AddChangeCallback(&recorder);
    // Only the address matters: the recorder stores the pointer and the test compares it, which
    // shows that each notification passes on the context given by the caller.
    alignas(8) char contextStorage[8] = {};
    dca::Context* context = reinterpret_cast<dca::Context*>(contextStorage);

    EXPECT_EQ(instance.GetState(GetKey("door")), GetKey("closed"));
    EXPECT_EQ(instance.GetVariable(GetKey("speed")), 1.5f);
    EXPECT_EQ(instance.GetState(GetKey("missing")), Key::INVALID);

    instance.TriggerEvent(context, GetKey("hit"));               // event 0
    instance.TriggerEvent(context, GetKey("fire"));              // event 1
    instance.SetState(context, GetKey("door"), GetKey("open"));  // state 2
    // "walk" was the first value added to mode and so became its default. Setting it again is no
    // change, and no call with item 3 is expected.
    instance.SetState(context, GetKey("mode"), GetKey("walk"));  // current: nothing
    instance.SetVariable(context, GetKey("alpha"), 3.0f);        // variable 6
    // An event that was never declared is ignored, so the list below ends with alpha.
    instance.TriggerEvent(context, GetKey("missing"));
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<int32_t, dca::Context*>>{
                                  {0, context}, {1, context}, {2, context}, {6, context}}));
    // The event is active only while it is being triggered.
    EXPECT_EQ(recorder.eventActive, (std::vector<bool>{true, false, false, false}));
    EXPECT_FALSE(instance.IsEventActive(GetKey("hit")));
}

TEST(Data, ChangesOutsideTheDeclarationsChangeNothingAndTellNobody)
{
    const DataBP data = Declarations();
    Data instance(data);
    Recorder recorder;
    instance.AddChangeCallback(&recorder);

    // A state set to a value outside its list keeps its value.
    instance.SetState(nullptr, GetKey("door"), GetKey("ajar"));
    EXPECT_EQ(instance.GetState(GetKey("door")), GetKey("closed"));
    instance.SetState(nullptr, GetKey("door"), Key::INVALID);
    instance.SetState(nullptr, GetKey("nothing"), GetKey("open"));
    // False means that the variable does not exist. A value that is clamped, unchanged or not a
    // number still returns true for a declared variable, as the steps below check.
    EXPECT_FALSE(instance.SetVariable(nullptr, GetKey("nothing"), 1.0f));
    EXPECT_TRUE(recorder.calls.empty());

    // Clamped to the maximum: 150 stores 100 and notifies; 100 again notifies nobody.
    const struct
    {
        // The call counts are running totals, because one recorder serves all the steps. The value
        // left by one step is also where the next one starts.
        float value, stored;
        size_t calls;
    } steps[] = {
        {150.0f, 100.0f, 1},
        {100.0f, 100.0f, 1},
        {-5.0f, 0.0f, 2},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 2},
    };
    for (const auto& s : steps)
    {
        EXPECT_TRUE(instance.SetVariable(nullptr, GetKey("health"), s.value));
        EXPECT_EQ(instance.GetVariable(GetKey("health")), s.stored) << s.value;
        EXPECT_EQ(recorder.calls.size(), s.calls) << s.value;
    }
}

TEST(Data, CallbacksRemovedDuringANotificationAreNotCalledLaterInIt)
{
    const DataBP data = Declarations();
    const struct
    {
        const char* what;
        int remover;  // which callback removes
        int removed;  // which one it removes
        bool nested;  // removal from inside a nested notification
        std::vector<std::string> expected;
    } cases[] = {
        {"removes a later one", 0, 1, false, {"a:6", "c:6"}},
        {"removes itself", 0, 0, false, {"a:6", "b:6", "c:6"}},
        {"removes an earlier one", 2, 0, false, {"a:6", "b:6", "c:6"}},
        // b sets "health" (item 4): the nested notification runs a, b, c; b removes c inside it,
        // so neither the nested nor the outer notification calls c.
        {"removes a later one while nested", 1, 2, true, {"a:6", "b:6", "a:4", "b:4"}},
    };
    // Each case gets its own instance and recorders, so a removal in one cannot affect the next.
    for (const auto& c : cases)
    {
        Data instance(data);
        std::vector<std::string> log;
        Recorder a(&log, "a"), b(&log, "b"), cc(&log, "c");
        Recorder* all[] = {&a, &b, &cc};
        for (Recorder* r : all)
        {
            instance.AddChangeCallback(r);
        }
        Recorder* remover = all[c.remover];
        Recorder* removed = all[c.removed];
        remover->onChanged = [&, nested = c.nested](Data& d, int32_t itemId)
        {
            // In the nested case b first sees item 6 and sets health from 50 to 75. That notifies
            // a and b with item 4, and only on this inner call does b remove c. In the other cases
            // the removal happens on the first call.
            if (!nested || itemId == 4)
            {
                d.RemoveChangeCallback(removed);
            }
            else
            {
                d.SetVariable(nullptr, GetKey("health"), 75.0f);
            }
        };
        // Alpha is item 6, which is why the outer entries in the expected logs end in 6.
        instance.SetVariable(nullptr, GetKey("alpha"), 1.0f);
        EXPECT_EQ(log, c.expected) << c.what;
        // Three callbacks were added and one removed, whichever position it had.
        EXPECT_EQ(instance.GetChangeCallbackCount(), 2u) << c.what;

        // Afterwards the removed one stays out; the others keep their order.
        remover->onChanged = nullptr;
        log.clear();
        // Must differ from the 1.0 set before, since an equal value notifies nobody and the log
        // would stay empty.
        instance.SetVariable(nullptr, GetKey("alpha"), 2.0f);
        EXPECT_EQ(log.size(), 2u) << c.what;
    }
}

TEST(Data, ANestedChangeCompletesBeforeTheOuterNotificationGoesOn)
{
    const DataBP data = Declarations();
    Data instance(data);
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b");
    instance.AddChangeCallback(&a);
    instance.AddChangeCallback(&b);
    // Reacts to item 6 alone, so the health notification, which reaches a as well, sets nothing
    // further.
    a.onChanged = [](Data& d, int32_t itemId)
    {
        if (itemId == 6)
        {
            d.SetVariable(nullptr, GetKey("health"), 10.0f);
        }
    };
    instance.SetVariable(nullptr, GetKey("alpha"), 1.0f);
    // b hears of health (4) before it hears of alpha (6), although alpha changed first. A callback
    // can thus be told of an older change after a newer one and should read current values from
    // the data.
    EXPECT_EQ(log, (std::vector<std::string>{"a:6", "a:4", "b:4", "b:6"}));

    // A callback added during a notification is not called by it.
    Recorder late(&log, "late");
    b.onChanged = [&](Data& d, int32_t) { d.AddChangeCallback(&late); };
    log.clear();
    // Zero lies within the range of speed, -2 to 4, and differs from its default 1.5, so a
    // notification does go out. Setting health again would not do: it already holds 10.
    instance.SetVariable(nullptr, GetKey("speed"), 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:5", "b:5"}));
}

TEST(Data, TheCallbackListGrowsWithoutALimit)
{
    const DataBP data = Declarations();
    Data instance(data);
    // Created at its full size because the instance is given the addresses of the elements;
    // growing the vector later could move them and leave those pointers dangling.
    std::vector<Recorder> recorders(600);
    for (Recorder& r : recorders)
    {
        instance.AddChangeCallback(&r);
    }
    EXPECT_EQ(instance.GetChangeCallbackCount(), 600u);
    // The last removes the first hundred during the notification: the copy spilled to the heap
    // forgets them too.
    recorders.back().onChanged = [&](Data& d, int32_t)
    {
        for (size_t i = 0; i < 100; ++i)
        {
            d.RemoveChangeCallback(&recorders[i]);
        }
    };
    instance.TriggerEvent(nullptr, GetKey("fire"));
    instance.TriggerEvent(nullptr, GetKey("fire"));
    // One call from the first event and none from the second, while recorders 100 to 599 stay
    // registered and hear both: 600 - 100 = 500 remain.
    EXPECT_EQ(recorders[0].calls.size(), 1u);
    EXPECT_EQ(recorders[100].calls.size(), 2u);
    EXPECT_EQ(recorders[599].calls.size(), 2u);
    EXPECT_EQ(instance.GetChangeCallbackCount(), 500u);
}

TEST(Data, CopiesTakeValuesAndAssignmentNotifiesItsOwnCallbacks)
{
    const DataBP data = Declarations();
    Data source(data);
    source.SetState(nullptr, GetKey("door"), GetKey("open"));
    source.SetVariable(nullptr, GetKey("health"), 80.0f);
    Recorder onSource;
    source.AddChangeCallback(&onSource);

    const Data copy(source);
    EXPECT_EQ(copy.GetVariable(GetKey("health")), 80.0f);
    EXPECT_EQ(copy.GetState(GetKey("door")), GetKey("open"));
    // A copy takes the values but none of the callbacks, so a change to it cannot reach the
    // listeners of its source.
    EXPECT_EQ(copy.GetChangeCallbackCount(), 0u);
    // Both instances point to the same blueprint object rather than to a copy of their own, so the
    // blueprint has to outlive them.
    EXPECT_EQ(copy.GetBlueprint(), &data);

    Data target(data);
    Recorder onTarget;
    target.AddChangeCallback(&onTarget);
    target = source;  // state 2, then variable 4
    EXPECT_EQ(target.GetState(GetKey("door")), GetKey("open"));
    EXPECT_EQ(target.GetVariable(GetKey("health")), 80.0f);
    // Mode, speed and alpha are equal on both sides and cause no call. Assignment has no context
    // to pass on, hence the null pointers.
    EXPECT_EQ(onTarget.calls,
              (std::vector<std::pair<int32_t, dca::Context*>>{{2, nullptr}, {4, nullptr}}));
    EXPECT_TRUE(onSource.calls.empty());

    // A source lacking a variable gives 0, clamped into the target's range.
    DataBP other;
    other.AddVariable(GetKey("unrelated"));
    const Data foreign(other);
    // Speed falls from 1.5 to 0, which its range -2 to 4 allows. States behave differently: door
    // is missing in the source too, but keeps "open" instead of being reset.
    target.CopyFrom(nullptr, foreign);
    EXPECT_EQ(target.GetVariable(GetKey("speed")), 0.0f);
    EXPECT_EQ(target.GetState(GetKey("door")), GetKey("open"));

    // An instance made without a blueprint takes over the blueprint of its source together with
    // the values.
    Data empty;
    empty = source;
    EXPECT_EQ(empty.GetVariable(GetKey("health")), 80.0f);
    EXPECT_EQ(empty.GetBlueprint(), &data);
}

// ---------------------------------------------------------------------------------------------
// Cases of the earlier variable set, on the data instance.

class Watcher : public dca::ConditionCollection
{
public:
    void OnConditionChanged(dca::Context*, Data&, int32_t id, bool value) override
    {
        // Called for one condition whose result flipped, with the id under which that condition
        // was registered.
        changes.push_back({id, value});
    }
    // Counts the summary call, which lets a test tell single condition changes from the updates
    // that contain them.
    void OnConditionsChanged(dca::Context*, Data&) override { ++updates; }
    std::vector<std::pair<int32_t, bool>> changes;
    int updates = 0;
};

using dcatest::Above;

TEST(DataAsVariableSet, SetClampsIntoTheRangeAndNotifiesOnlyOnChange)
{
    const DataBP data = Declarations();
    Data set(data);
    Watcher watcher;
    // Conditions are added first, then Finish is called, and only then is the collection
    // registered with the data. At the default health of 50 the condition "above 99" starts out
    // false.
    watcher.Register(7, Above("health", 99.0f));
    watcher.Finish();
    set.Register(watcher);

    EXPECT_EQ(set.GetVariable(GetKey("health")), 50.0f);
    // An undeclared variable gives a null pointer from FindVariable but a plain 0 from
    // GetVariable, so only the first can tell a missing variable from one that holds 0.
    EXPECT_EQ(set.FindVariable(GetKey("missing")), nullptr);
    EXPECT_EQ(set.GetVariable(GetKey("missing")), 0.0f);
    EXPECT_FALSE(set.SetVariable(GetKey("missing"), 3.0f));

    const struct
    {
        float value, stored;
        // A running total of condition flips, not of value changes: going from 0 to 20 changes
        // health but not the answer to "above 99". The last step starts from 20, so it shows that
        // a value that is not a number leaves the old one in place rather than falling to the
        // minimum.
        size_t changes;
    } steps[] = {
        {150.0f, 100.0f, 1},  // clamped to the maximum; condition turns true
        {100.0f, 100.0f, 1},  // the same value: nobody is told
        {-5.0f, 0.0f, 2},     // clamped to the minimum; condition turns false
        {20.0f, 20.0f, 2},    // changed, but the condition stays false
        {std::numeric_limits<float>::quiet_NaN(), 20.0f, 2},
    };
    for (const auto& s : steps)
    {
        EXPECT_TRUE(set.SetVariable(GetKey("health"), s.value));
        EXPECT_EQ(set.GetVariable(GetKey("health")), s.stored) << s.value;
        EXPECT_EQ(watcher.changes.size(), s.changes) << s.value;
    }
    EXPECT_EQ(watcher.changes[0], (std::pair<int32_t, bool>{7, true}));
    EXPECT_EQ(watcher.changes[1], (std::pair<int32_t, bool>{7, false}));
    // One summary call for each of the two changes that flipped the condition; the step to 20
    // flipped nothing and adds none.
    EXPECT_EQ(watcher.updates, 2);
}

TEST(DataAsVariableSet, CopyTakesValuesAndAssignNotifiesItsOwnCollections)
{
    const DataBP data = Declarations();
    Data source(data);
    Watcher onSource;
    onSource.Register(1, Above("health", 60.0f));
    onSource.Finish();
    source.Register(onSource);
    // Health goes from 50 to 80 and passes 60, which gives onSource its single change. The later
    // assignments must not add to it.
    source.SetVariable(GetKey("health"), 80.0f);

    Data copy(source);
    EXPECT_EQ(copy.GetVariable(GetKey("health")), 80.0f);
    EXPECT_EQ(copy.GetRegisteredCount(), 0u);

    Data target(data);
    Watcher onTarget;
    onTarget.Register(2, Above("health", 60.0f));
    onTarget.Finish();
    target.Register(onTarget);
    target = source;
    EXPECT_EQ(target.GetVariable(GetKey("health")), 80.0f);
    // Assignment replaces the values but keeps the collections registered with the target, and it
    // does not bring over those of the source.
    EXPECT_EQ(target.GetRegisteredCount(), 1u);
    ASSERT_EQ(onTarget.changes.size(), 1u);
    EXPECT_EQ(onTarget.changes[0], (std::pair<int32_t, bool>{2, true}));
    EXPECT_EQ(onSource.changes.size(), 1u);

    // The copy holds the same values as the target, so no condition is evaluated to a new result
    // and the count stays at 1.
    target.Assign(copy);
    EXPECT_EQ(onTarget.changes.size(), 1u);

    Data empty;
    empty = source;
    EXPECT_EQ(empty.GetVariable(GetKey("health")), 80.0f);
    EXPECT_EQ(empty.GetBlueprint(), &data);
}

TEST(DataAsVariableSet, RegistrationEndsWithEitherSide)
{
    const DataBP data = Declarations();
    auto set = std::make_unique<Data>(data);
    {
        // Destroyed at the end of this block while still registered; its destruction must take it
        // out of the set.
        Watcher gone;
        set->Register(gone);
        EXPECT_EQ(set->GetRegisteredCount(), 1u);
    }
    EXPECT_EQ(set->GetRegisteredCount(), 0u);
    // Changes a value after the watcher is gone: a pointer left behind in the set would be
    // followed here.
    set->SetVariable(GetKey("health"), 3.0f);

    Watcher outlives;
    set->Register(outlives);
    // The opposite order: the data goes first and has to clear the pointer the collection holds to
    // it.
    set.reset();
    EXPECT_EQ(outlives.GetData(), nullptr);

    // A second set takes the collection over from the first.
    Data first(data), second(data);
    first.Register(outlives);
    // A collection belongs to one set at a time, so registering it here also removes it from the
    // first.
    second.Register(outlives);
    EXPECT_EQ(first.GetRegisteredCount(), 0u);
    EXPECT_EQ(outlives.GetData(), &second);
    // Must check that the collection is really registered with this set; clearing its pointer
    // regardless would cut the link to the second.
    first.Unregister(outlives);  // not registered there: nothing
    EXPECT_EQ(outlives.GetData(), &second);
    second.Unregister(outlives);
    EXPECT_EQ(outlives.GetData(), nullptr);
    EXPECT_EQ(second.GetRegisteredCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// 'DTBP' chunk

dcatest::Bytes WriteBP(const DataBP& data)
{
    // Produces the bytes of one chunk as the real writer makes it, so that two blueprints can be
    // compared by their stored form.
    return dcatest::Write([&](fs::Chunky& c) { dca::WriteDataBP(c, data); });
}

struct RawVariable
{
    // Plain text rather than a key, so that the tests can write names a blueprint would not hold,
    // such as empty ones or ones with a zero byte inside.
    std::string name;
    float defaultValue, minimum, maximum;
    uint8_t wraps = 0;
};

struct RawState
{
    std::string name;
    std::vector<std::string> values;
    std::string defaultValue;
};

// One 'DTBP' chunk written by hand in the layout of `version`; `count` overrides the variable
// count when not ~0.
void WriteRawData(fs::Chunky& chunky, uint32_t version, const std::vector<std::string>& events,
                  const std::vector<RawState>& states, const std::vector<RawVariable>& variables,
                  uint32_t count = ~0u)
{
    // The chunk name "model" turns up again in the logged messages, where a test looks for it.
    chunky.WriteDataChunk(fs::ChunkId("DTBP"), version, fs::Chunky::kAnyReader, "model");
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // Version 1 has no events or states. The test is for "not 1", so the unknown versions 0 and 4
    // also get these sections and their chunks are otherwise complete.
    if (version != 1)
    {
        out.WriteUInt32(static_cast<uint32_t>(events.size()));
        for (const std::string& e : events)
        {
            out.WriteString(e);
        }
        out.WriteUInt32(static_cast<uint32_t>(states.size()));
        for (const RawState& s : states)
        {
            out.WriteString(s.name);
            out.WriteUInt32(static_cast<uint32_t>(s.values.size()));
            for (const std::string& v : s.values)
            {
                out.WriteString(v);
            }
            out.WriteString(s.defaultValue);
        }
    }
    // The override lets the count disagree with the records that follow, for example 2 announced
    // and 1 written.
    out.WriteUInt32(count != ~0u ? count : static_cast<uint32_t>(variables.size()));
    for (const RawVariable& v : variables)
    {
        out.WriteString(v.name);
        out.WriteFloat(v.defaultValue);
        out.WriteFloat(v.minimum);
        out.WriteFloat(v.maximum);
        // Version 1 puts the wraps byte straight after each variable. Version 2 has none at all,
        // and from version 3 they follow as a block after the last variable: for a and b the order
        // is a, b, wraps of a, wraps of b.
        if (version == 1)
        {
            out.WriteUInt8(v.wraps);
        }
    }
    if (version >= 3)
    {
        for (const RawVariable& v : variables)
        {
            out.WriteUInt8(v.wraps);
        }
    }
    chunky.PopChunk();
}

dcatest::Bytes RawData(uint32_t version, const std::vector<std::string>& events,
                       const std::vector<RawState>& states,
                       const std::vector<RawVariable>& variables, uint32_t count = ~0u)
{
    // Wraps the raw chunk into a byte block that can be read like a stored file, with the same
    // override for the variable count.
    return dcatest::Write([&](fs::Chunky& chunky)
                          { WriteRawData(chunky, version, events, states, variables, count); });
}

std::vector<RawVariable> ManyVariables(size_t count)
{
    std::vector<RawVariable> variables;
    for (size_t i = 0; i < count; ++i)
    {
        // Each name is different, so none is skipped as a repeat and the count alone decides
        // whether the chunk is accepted.
        variables.push_back({"v" + std::to_string(i), 0, 0, 1});
    }
    return variables;
}

TEST(DataBPChunk, RoundTripsByteForByteAndRefusesEveryCut)
{
    DataBP data = Declarations();
    // Makes the default differ from the first value of door, so a reader that simply took the
    // first value would fail the comparison.
    data.SetStateDefault(GetKey("door"), GetKey("open"));
    const dcatest::Bytes bytes = WriteBP(data);
    DataBP read;
    dcatest::Read(bytes, [&](fs::Chunky& c) { EXPECT_TRUE(dca::ReadDataBP(c, read)); });
    EXPECT_EQ(read, data);
    // Writing the read blueprint again also catches a difference that the comparison operator
    // might not look at.
    EXPECT_EQ(WriteBP(read), bytes);
    // Read blueprints have their runtime tables: an instance finds the items.
    EXPECT_EQ(Data(read).GetState(GetKey("door")), GetKey("open"));

    // Starts with declarations of its own, so a cut chunk that was partly applied before the
    // failure would show in the comparison.
    DataBP kept = Declarations();
    dcatest::ExpectEveryTruncationFails(bytes,
                                        [&](fs::Chunky& c) { dca::ReadDataBlueprint(c, kept); });
    EXPECT_EQ(kept, Declarations());
}

TEST(DataBPChunk, ReadsTheEarlierVersions)
{
    // Version 1 as the earlier writer wrote it: variables only, each with its wraps byte.
    DataBP fromV1;
    // Spelled out here instead of going through WriteRawData, so the version 1 layout is fixed
    // independently of that helper.
    dcatest::Read(dcatest::Write(
                      [](fs::Chunky& c)
                      {
                          c.WriteDataChunk(fs::ChunkId("DTBP"), 1);
                          fs::ByteStreamAdapter& out = c.GetAdapter();
                          out.WriteUInt32(2);
                          out.WriteString("speed");
                          out.WriteFloat(1.5f);
                          out.WriteFloat(-2.0f);
                          out.WriteFloat(4.0f);
                          out.WriteUInt8(1);
                          out.WriteString("alpha");
                          out.WriteFloat(0.0f);
                          out.WriteFloat(0.0f);
                          out.WriteFloat(100.0f);
                          out.WriteUInt8(0);
                          c.PopChunk();
                      }),
                  [&](fs::Chunky& c) { dca::ReadDataBlueprint(c, fromV1); });
    ASSERT_EQ(fromV1.GetVariableCount(), 2u);
    EXPECT_TRUE(fromV1.GetEvents().empty());
    EXPECT_EQ(fromV1.GetVariables()[0],
              (DataBP::Variable{GetKey("speed"), 1.5f, -2.0f, 4.0f, true}));
    EXPECT_EQ(fromV1.GetVariables()[1], (DataBP::Variable{GetKey("alpha"), 0.0f, 0.0f, 100.0f}));

    // Version 2: no wraps bytes.
    DataBP fromV2;
    // Repeats are dropped and the first occurrence sets the order: "hit" is kept once and door
    // keeps {closed, open}. Its default "open" is not the first value, so it must come from the
    // stored default.
    dcatest::Read(RawData(2, {"hit", "hit", "fire"},
                          {{"door", {"closed", "open", "closed"}, "open"}, {"mode", {}, ""}},
                          {{"health", 50, 0, 100}}),
                  [&](fs::Chunky& c) { EXPECT_TRUE(dca::ReadDataBP(c, fromV2)); });
    EXPECT_EQ(fromV2.GetEvents(), (std::vector<Key>{GetKey("hit"), GetKey("fire")}));
    ASSERT_EQ(fromV2.GetStates().size(), 1u);  // "mode" declares no value
    EXPECT_EQ(fromV2.GetStates()[0],
              (DataBP::State{GetKey("door"), GetKey("open"), {GetKey("closed"), GetKey("open")}}));
    EXPECT_EQ(fromV2.GetVariables()[0],
              (DataBP::Variable{GetKey("health"), 50.0f, 0.0f, 100.0f, false}));
}

TEST(DataBPChunk, InvalidDefaultsAreLoggedAndClampedAndRepeatsSkipped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ContentCapture content;
    DataBP out;
    // Expected results: a goes from 150 to 100, b from -3 to 0, and c, which is not a number, to
    // its minimum 2. The second a is dropped and the first stays, leaving four variables. "flat"
    // has equal limits, which is reported but does not refuse the chunk.
    dcatest::Read(RawData(3, {}, {},
                          {{"a", 150, 0, 100, 1},
                           {"b", -3, 0, 100},
                           {"c", nan, 2, 3},
                           {"a", 7, 0, 9},
                           {"flat", 4, 4, 4, 1}}),
                  [&](fs::Chunky& c) { dca::ReadDataBlueprint(c, out); });
    ASSERT_EQ(out.GetVariableCount(), 4u);
    EXPECT_EQ(out.GetVariables()[0], (DataBP::Variable{GetKey("a"), 100.0f, 0.0f, 100.0f, true}));
    EXPECT_EQ(out.GetVariableDefault(GetKey("b")), 0.0f);
    EXPECT_EQ(out.GetVariableDefault(GetKey("c")), 2.0f);
    // The wraps bytes are 1, 0, 0, 0, 1 for five records, of which four are kept. A reader that
    // took one byte per kept variable would give "flat" the 0 of the repeat.
    EXPECT_TRUE(out.GetVariables()[3].wraps);  // the repeat's wraps byte is skipped with it
    EXPECT_TRUE(content.Has("ERROR [1] model: Invalid default value for dca::variable [a]."));
    EXPECT_TRUE(content.Has("Invalid default value for dca::variable [c]."));
    EXPECT_TRUE(content.Has("Max and Max value [4.000000] is the same for dca::variable [flat]."));
}

// A chunk of many names, with repeats, empty names and states declared twice, merges into the
// declarations there as AddEvent, AddStateValue and SetStateDefault would declare them.
TEST(DataBPChunk, ManyNamesAndRepeatsMergeAsTheDeclaringCallsWould)
{
    // Each round adds 3000 new-looking names, an empty one and "hit", which is already declared.
    // The second round consists of repeats only.
    std::vector<std::string> events;
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 3000; ++i)
        {
            events.push_back("e" + std::to_string(i));
        }
        events.insert(events.end(), {"", "hit"});
    }
    // "lift" comes twice: the second entry adds "stuck" to {up, down} and sets the default back to
    // "up", a value only the first entry lists. "lock" has no values and so is never declared.
    const std::vector<RawState> states = {
        {"door", {"ajar", "open", "", "ajar"}, "ajar"},
        {"lift", {"up", "down", "up"}, "down"},
        {"", {"x"}, "x"},
        {"lock", {}, "on"},
        {"lift", {"stuck"}, "up"},
        {"mode", {}, ""},
    };
    // The reference result, built one call at a time; the reader may merge in bulk but has to end
    // with the same items in the same order.
    DataBP expected = Declarations();
    for (const std::string& event : events)
    {
        expected.AddEvent(GetKey(event));
    }
    for (const RawState& state : states)
    {
        for (const std::string& value : state.values)
        {
            expected.AddStateValue(GetKey(state.name), GetKey(value));
        }
        expected.SetStateDefault(GetKey(state.name), GetKey(state.defaultValue));
    }
    DataBP read = Declarations();
    dcatest::Read(RawData(3, events, states, {}),
                  [&](fs::Chunky& c) { EXPECT_TRUE(dca::ReadDataBP(c, read)); });
    EXPECT_EQ(read, expected);
    // The 3000 numbered names plus "hit" and "fire" from the declarations. The three states are
    // door, mode and lift.
    EXPECT_EQ(read.GetEvents().size(), 3002u);
    EXPECT_EQ(read.GetStates().size(), 3u);
}

TEST(DataBPChunk, DamagedInputIsRefusedAndChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One byte more than the longest name that is accepted; the end of this test reads one of 255.
    const std::string longName(256, 'n');
    // Each entry breaks one rule. The strings with a zero byte are built with an explicit length,
    // because a plain literal would end at the zero and the damage would be lost.
    const struct
    {
        const char* what;
        dcatest::Bytes bytes;
    } cases[] = {
        {"variable count beyond the chunk", RawData(3, {}, {}, {{"a", 0, 0, 1}}, 0xFFFFFFF0u)},
        {"variable count one too many", RawData(3, {}, {}, {{"a", 0, 0, 1}}, 2)},
        {"258 variables", RawData(3, {}, {}, ManyVariables(258))},
        {"258 variables, version 1", RawData(1, {}, {}, ManyVariables(258))},
        {"event count beyond the chunk", dcatest::Write(
                                             [](fs::Chunky& c)
                                             {
                                                 c.WriteDataChunk(fs::ChunkId("DTBP"), 3);
                                                 // Announces 1000 events, but the chunk ends right
                                                 // after the count.
                                                 c.GetAdapter().WriteUInt32(1000);
                                                 c.PopChunk();
                                             })},
        {"state value count beyond the chunk", dcatest::Write(
                                                   [](fs::Chunky& c)
                                                   {
                                                       c.WriteDataChunk(fs::ChunkId("DTBP"), 3);
                                                       fs::ByteStreamAdapter& out = c.GetAdapter();
                                                       out.WriteUInt32(0);
                                                       out.WriteUInt32(1);
                                                       out.WriteString("door");
                                                       // Claims 1,073,741,824 values while a single string
                                                       // follows, so the count cannot be trusted for
                                                       // reading or for reserving space.
                                                       out.WriteUInt32(0x40000000u);
                                                       out.WriteString("open");
                                                       c.PopChunk();
                                                   })},
        {"256-byte variable name", RawData(3, {}, {}, {{longName, 0, 0, 1}})},
        {"256-byte event name", RawData(3, {longName}, {}, {})},
        {"256-byte state value", RawData(2, {}, {{"door", {longName}, "x"}}, {})},
        {"an event name holding a zero byte", RawData(3, {std::string("ev\0x", 4)}, {}, {})},
        {"a state value holding a zero byte",
         RawData(3, {}, {{"door", {std::string("\0open", 5), "shut"}, "shut"}}, {})},
        {"minimum above maximum", RawData(3, {}, {}, {{"a", 0, 5, 1}})},
        {"range not a number", RawData(2, {}, {}, {{"a", 0, nan, 1}})},
        {"unknown version 4", RawData(4, {}, {}, {})},
        {"unknown version 0", RawData(0, {}, {}, {})},
    };
    for (const auto& c : cases)
    {
        // Filled beforehand, so that both added and lost declarations would be noticed after the
        // refusal.
        DataBP out = Declarations();
        dcatest::Read(c.bytes,
                      [&](fs::Chunky& ch) { EXPECT_FALSE(dca::ReadDataBP(ch, out)) << c.what; });
        EXPECT_EQ(out, Declarations()) << c.what;
        DataBP thrown;
        // The two readers report the same failure differently: ReadDataBP returns false, while
        // ReadDataBlueprint throws.
        EXPECT_THROW(
            dcatest::Read(c.bytes, [&](fs::Chunky& ch) { dca::ReadDataBlueprint(ch, thrown); }),
            std::runtime_error)
            << c.what;
    }

    // The most variables a chunk may declare, and a 255-byte name, are read.
    DataBP most;
    // 257 is accepted and 258 is refused above, so together they fix the limit from both sides.
    std::vector<RawVariable> variables = ManyVariables(257);
    variables[0].name = std::string(255, 'n');
    dcatest::Read(RawData(3, {}, {}, variables),
                  [&](fs::Chunky& c) { EXPECT_TRUE(dca::ReadDataBP(c, most)); });
    EXPECT_EQ(most.GetVariableCount(), 257u);
}

TEST(DataBPChunk, ARefusedChunkLeavesTheReaderAtTheNextOne)
{
    const dcatest::Bytes both = dcatest::Write(
        [&](fs::Chunky& c)
        {
            // The first variable is invalid (minimum 5, maximum 1) and a second follows, so the
            // reader gives up with part of the chunk still unread.
            WriteRawData(c, 3, {}, {}, {{"a", 0, 5, 1}, {"b", 0, 0, 1}});
            dca::WriteDataBP(c, Declarations());
        });
    dcatest::Read(both,
                  [](fs::Chunky& c)
                  {
                      DataBP out;
                      EXPECT_FALSE(dca::ReadDataBP(c, out));
                      // Depth 0 means the refused chunk has been closed. If it were still open,
                      // the next read would start inside it instead of at the second chunk.
                      EXPECT_EQ(c.GetDepth(), 0u);
                      EXPECT_TRUE(dca::ReadDataBP(c, out));
                      EXPECT_EQ(out, Declarations());
                  });
}

TEST(DataBPChunk, TheWriterRefusesWhatNoReaderTakes)
{
    DataBP tooMany;
    // One variable over the limit. The names differ, so each call really adds one.
    for (size_t i = 0; i < DataBP::kMaxVariables + 1; ++i)
    {
        tooMany.AddVariable(GetKey("w" + std::to_string(i)));
    }
    DataBP longName;
    longName.AddEvent(GetKey(std::string(256, 'e')));
    for (const DataBP* data : {&tooMany, &longName})
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        fs::Chunky chunky(stream);
        // The blueprint itself accepts both of these, so the check happens at writing. Afterwards
        // no chunk may be left open, as the depth of 0 shows.
        EXPECT_THROW(dca::WriteDataBP(chunky, *data), std::runtime_error);
        EXPECT_EQ(chunky.GetDepth(), 0u);
    }
}
}  // namespace
