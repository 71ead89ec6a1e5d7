/*
 * Exercises conditions end to end: evaluating them against live data and blueprint defaults,
 * indexing them by the items they read, reporting changed results, and reading and writing their
 * 'CNBP' chunk. Small builders make sub-conditions, and Fixture supplies a DataBP of declarations
 * with a Data made from it. Collection tests add conditions, finish the index, attach to the Data
 * and then change it, while Recorder keeps what was reported. Chunk tests build bytes in memory
 * and read them back; a refused read must leave its output as it was.
 */
#include "shared/dataconditionaction/dcaconditionbp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chunkbytes.h"
#include "conditions.h"
#include "engine/debug/fatalhandler.h"
#include "engine/util/random.h"
#include "shared/dataconditionaction/dcadata.h"

namespace
{
using dca::CompareOp;
using dca::ConditionBP;
using dca::Data;
using dca::DataBP;
using dca::GetKey;
using dca::Key;
using dca::SubCondition;
using dca::SubConditionType;
using Changes = std::vector<std::pair<int32_t, bool>>;

using dcatest::Compare;

// `name` is used for events and states alone; for another type it is dropped, so a Never or Chance
// does not end up carrying "ev". Callers that need a named variable set sub.name themselves.
SubCondition Typed(SubConditionType type, const char* name = "ev", bool negate = false,
                   int32_t group = 0)
{
    SubCondition sub;
    sub.type = type;
    if (type == SubConditionType::Event || type == SubConditionType::State)
    {
        sub.name = GetKey(name);
    }
    sub.negate = negate;
    sub.group = group;
    return sub;
}

SubCondition StateIs(const char* state, const char* value, bool negate = false)
{
    SubCondition sub = Typed(SubConditionType::State, state, negate);
    sub.stateValue = GetKey(value);
    return sub;
}

// Event "ev" (item 0), state "door" {closed, open} (item 1), variables "x" (default 2, item 2)
// and "y" (item 3).
struct Fixture
{
    // The order of these calls fixes the item numbers that the index test looks up (0 to 3), so a
    // new declaration belongs after "y" if those numbers are to hold.
    Fixture()
    {
        data.AddEvent(GetKey("ev"));
        data.AddStateValue(GetKey("door"), GetKey("closed"));
        // A second value for a present state extends that state and takes no item number, which is
        // why "x" is item 2 and not 3. The first value added, "closed", is what the state starts
        // with.
        data.AddStateValue(GetKey("door"), GetKey("open"));
        // The default of 2 lets a declared variable be told from an absent one, which reads 0.
        data.GetVariable(static_cast<size_t>(data.AddVariable(GetKey("x")))).defaultValue = 2.0f;
        data.AddVariable(GetKey("y"));
        data.BuildRuntimeTables();
        set = std::make_unique<Data>(data);
    }
    // Declared ahead of `set`: members are destroyed in reverse order, so the Data goes before the
    // blueprint it was made from.
    DataBP data;
    // Held by pointer so that a test can destroy the Data while a collection is still attached.
    std::unique_ptr<Data> set;
};

// A collection recording what it is told; `onChange` runs inside OnConditionChanged.
class Recorder : public dca::ConditionCollection
{
public:
    // Built this way, the collection has a blueprint of its own and takes conditions through
    // Register; built from a given blueprint, it treats Register as a fatal error.
    Recorder() = default;
    explicit Recorder(const dca::ConditionCollectionBP& bp) : ConditionCollection(bp) {}
    void OnConditionChanged(dca::Context*, Data&, int32_t id, bool value) override
    {
        // Recorded ahead of the hook, so a report whose hook detaches the collection is still in
        // the list.
        changes.push_back({id, value});
        if (onChange)
        {
            onChange();
        }
    }
    // Counts updates, not conditions: two results changed by one item add two entries to `changes`
    // but 1 here.
    void OnConditionsChanged(dca::Context*, Data&) override { ++updates; }
    Changes changes;
    int updates = 0;
    std::function<void()> onChange;
};

// Runs `check` while the event is being triggered.
struct DuringEvent : DataBP::Callback
{
    // Data calls this while the triggered event still holds, so `check` can see an event condition
    // true, which it no longer is once TriggerEvent has returned.
    void OnChanged(dca::Context*, Data& data, int32_t) override { check(data); }
    std::function<void(Data&)> check;
};

// The table fixes the combining rule. Ungrouped sub-conditions (group 0) must hold together, while
// members of one group need a single true one: with x = 2 and y = 0, "x == 5 or y == 0" in group 1
// is true, yet an ungrouped x == 5 makes the whole condition false whatever the group says. An
// empty condition is true.
TEST(EvaluateCondition, CombinesGroupsNegationAndOperators)
{
    Fixture f;  // x = 2, y = 0, door closed, ev not triggered
    SubCondition range;
    range.type = SubConditionType::VariableRange;
    range.name = GetKey("x");
    // Both ends belong to the range, and x = 2 sits exactly on the lower one.
    range.value = 2.0f;
    range.maximum = 3.0f;
    // Starts from a comparison that holds, so a false result comes from the type alone.
    SubCondition unknownType = Compare("x", CompareOp::Equal, 2);
    unknownType.type = static_cast<SubConditionType>(9);
    SubCondition unknownNegated = unknownType;
    // Negation must not turn an unrecognised type true; it stays false both ways.
    unknownNegated.negate = true;
    // An operator of 42 counts as always true, whereas a type of 9 counts as false. An absent
    // variable reads 0, an absent event is not triggered, and an absent state matches a
    // sub-condition whose value was left at its default.
    const struct
    {
        const char* what;
        ConditionBP condition;
        bool expected;
    } cases[] = {
        {"empty", {}, true},
        {"equal", {Compare("x", CompareOp::Equal, 2)}, true},
        {"not equal", {Compare("x", CompareOp::NotEqual, 2)}, false},
        {"less", {Compare("x", CompareOp::Less, 2)}, false},
        {"greater", {Compare("x", CompareOp::Greater, 1)}, true},
        {"less equal", {Compare("x", CompareOp::LessEqual, 2)}, true},
        {"greater equal", {Compare("x", CompareOp::GreaterEqual, 3)}, false},
        {"operator 6 always", {Compare("x", CompareOp::Always, 99)}, true},
        {"operator 42 always", {Compare("x", static_cast<CompareOp>(42), 99)}, true},
        {"absent reads 0", {Compare("nothing", CompareOp::Equal, 0)}, true},
        {"negated", {Compare("x", CompareOp::Equal, 2, 0, true)}, false},
        {"range inclusive", {range}, true},
        {"never", {Typed(SubConditionType::Never)}, false},
        {"event not triggered", {Typed(SubConditionType::Event)}, false},
        {"negated event not triggered", {Typed(SubConditionType::Event, "ev", true)}, true},
        {"absent event", {Typed(SubConditionType::Event, "none")}, false},
        {"state matches", {StateIs("door", "closed")}, true},
        {"state differs", {StateIs("door", "open")}, false},
        {"negated state", {StateIs("door", "open", true)}, true},
        {"absent state has the invalid value", {Typed(SubConditionType::State, "none")}, true},
        {"grouped only, one true",
         {Compare("x", CompareOp::Equal, 5, 1), Compare("y", CompareOp::Equal, 0, 1)},
         true},
        {"grouped only, none true",
         {Compare("x", CompareOp::Equal, 5, 1), Compare("y", CompareOp::Equal, 5, 1)},
         false},
        {"ungrouped false beats grouped",
         {Compare("x", CompareOp::Equal, 5), Compare("y", CompareOp::Equal, 0, 1)},
         false},
        {"ungrouped and grouped true",
         {Compare("x", CompareOp::Equal, 2), Compare("y", CompareOp::Equal, 0, 3)},
         true},
        {"ungrouped true, grouped none true",
         {Compare("x", CompareOp::Equal, 2), Compare("y", CompareOp::Equal, 5, 3)},
         false},
        {"unknown type made in code", {unknownType}, false},
        {"unknown type negated", {unknownNegated}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(dca::EvaluateCondition(*f.set, c.condition), c.expected) << c.what;
        // Nothing changed yet: the defaults give the same answer (events are never active).
        EXPECT_EQ(dca::EvaluateConditionDefaults(f.data, c.condition), c.expected) << c.what;
    }
    // Live data and defaults now part: 4 lies outside 2 to 3, while the blueprint still supplies
    // 2.
    f.set->SetVariable(GetKey("x"), 4.0f);
    EXPECT_FALSE(dca::EvaluateCondition(*f.set, {range}));
    EXPECT_TRUE(dca::EvaluateConditionDefaults(f.data, {range}));
    f.set->SetState(nullptr, GetKey("door"), GetKey("open"));
    EXPECT_TRUE(dca::EvaluateCondition(*f.set, {StateIs("door", "open")}));
    EXPECT_FALSE(dca::EvaluateConditionDefaults(f.data, {StateIs("door", "open")}));
}

TEST(EvaluateCondition, AnEventHoldsOnlyWhileItIsTriggered)
{
    Fixture f;
    const ConditionBP event = {Typed(SubConditionType::Event)};
    const ConditionBP negated = {Typed(SubConditionType::Event, "ev", true)};
    DuringEvent during;
    std::vector<bool> seen;
    during.check = [&](Data& d)
    {
        seen.push_back(dca::EvaluateCondition(d, event));
        seen.push_back(dca::EvaluateCondition(d, negated));
    };
    f.set->AddChangeCallback(&during);
    f.set->TriggerEvent(nullptr, GetKey("ev"));
    // Two entries mean that one trigger notified once, with the event already active at that
    // point.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(dca::EvaluateCondition(*f.set, event));
    EXPECT_TRUE(dca::EvaluateCondition(*f.set, negated));
    EXPECT_FALSE(dca::EvaluateConditionDefaults(f.data, event));
    // One event among the sub-conditions is enough; here it comes second, after a plain
    // comparison.
    EXPECT_TRUE(dca::IsEventDriven({Compare("x", CompareOp::Equal, 1), event[0]}));
    EXPECT_FALSE(dca::IsEventDriven({Compare("x", CompareOp::Equal, 1)}));
}

TEST(EvaluateCondition, ChanceFollowsTheSeededGenerator)
{
    Fixture f;
    SubCondition chance = Typed(SubConditionType::Chance);
    chance.value = 0.5f;
    // Makes 64 evaluations in a row with the given generator, or with the library's own when
    // `random` is null.
    auto draw = [&](Random* random)
    {
        std::vector<bool> out;
        for (int i = 0; i < 64; ++i)
        {
            out.push_back(dca::EvaluateCondition(*f.set, {chance}, random));
        }
        return out;
    };
    // The library's generator.
    dca::SetConditionRandomSeed(11);
    const std::vector<bool> first = draw(nullptr);
    // The first run advanced the generator, so it must be seeded again to repeat the sequence.
    dca::SetConditionRandomSeed(11);
    EXPECT_EQ(draw(nullptr), first);
    const size_t hits = static_cast<size_t>(std::count(first.begin(), first.end(), true));
    // At a chance of 0.5 about 32 of 64 are expected, with a standard deviation of 4. The wide
    // limits rule out a result that is stuck or badly skewed, and the fixed seed keeps the outcome
    // the same on each run.
    EXPECT_GT(hits, 10u);
    EXPECT_LT(hits, 54u);

    // A given generator: the same seed gives the same run, drawn as GetUnitInclusive() <= value.
    Random one(0xABCDu), two(0xABCDu), reference(0xABCDu);
    const std::vector<bool> given = draw(&one);
    EXPECT_EQ(draw(&two), given);
    for (size_t i = 0; i < given.size(); ++i)
    {
        // `reference` draws once per evaluation, so the sequences stay in step only if a chance
        // sub-condition consumes exactly one number each time.
        EXPECT_EQ(given[i], reference.GetUnitInclusive() <= 0.5f) << i;
    }
    // These two results do not depend on the draw: a number from 0 to 1 is always <= 1 and never
    // <= -0.1, so it does not matter how far `one` has advanced.
    chance.value = 1.0f;
    EXPECT_TRUE(dca::EvaluateCondition(*f.set, {chance}, &one));
    chance.value = -0.1f;
    EXPECT_FALSE(dca::EvaluateConditionDefaults(f.data, {chance}, &one));
}

TEST(ConditionCollectionBP, IndexesTheItemsTheConditionsRead)
{
    Fixture f;
    dca::ConditionCollectionBP bp;
    EXPECT_FALSE(bp.NeedsIndex());
    bp.SetDataBP(&f.data);  // four items, no index yet
    EXPECT_TRUE(bp.NeedsIndex());
    // Ids and positions differ: the index stores positions in the order of adding, so id 10 is
    // position 0 and id 40 is position 3.
    bp.AddCondition(10, {Typed(SubConditionType::Event), Compare("x", CompareOp::Greater, 1)});
    bp.AddCondition(20, {StateIs("door", "open"), Compare("x", CompareOp::Less, 9)});
    // Neither name is declared. The condition still takes position 2 but appears under no item, so
    // no change of data leads to it.
    bp.AddCondition(
        30, {Compare("undeclared", CompareOp::Equal, 0), Typed(SubConditionType::Event, "lost")});
    bp.AddCondition(40, {Compare("x", CompareOp::Equal, 2)});
    EXPECT_TRUE(bp.NeedsIndex());
    bp.BuildIndex();
    EXPECT_FALSE(bp.NeedsIndex());

    // A kind of 1, 2 or 3 goes with an item read as event, state or variable; 0 marks one that no
    // condition reads. "x" lists positions 0, 1 and 3 because the conditions with ids 10, 20 and
    // 40 compare it.
    const struct
    {
        int32_t item;
        const char* name;
        int32_t kind;
        std::vector<int32_t> positions;
    } expected[] = {
        {0, "ev", 1, {0}},
        {1, "door", 2, {1}},
        {2, "x", 3, {0, 1, 3}},
        {3, "", 0, {}},  // "y": no condition reads it
    };
    for (const auto& e : expected)
    {
        const dca::ConditionCollectionBP::IndexEntry* entry = bp.FindIndexEntry(e.item);
        ASSERT_NE(entry, nullptr) << e.item;
        EXPECT_EQ(entry->name, GetKey(e.name)) << e.item;
        EXPECT_EQ(entry->kind, e.kind) << e.item;
        EXPECT_EQ(entry->positions, e.positions) << e.item;
    }
    // Item numbers outside 0 to 3 give null instead of reading past the table.
    EXPECT_EQ(bp.FindIndexEntry(4), nullptr);
    EXPECT_EQ(bp.FindIndexEntry(-1), nullptr);
    ASSERT_NE(bp.FindDependents(GetKey("x")), nullptr);
    EXPECT_EQ(*bp.FindDependents(GetKey("x")), (std::vector<int32_t>{0, 1, 3}));
    // Item 3 has an entry with no positions, yet the lookup by name answers null, not an empty
    // list, so callers have to test the pointer.
    EXPECT_EQ(bp.FindDependents(GetKey("y")), nullptr);
    // A name the blueprint lacks stays out of the index.
    EXPECT_EQ(bp.FindDependents(GetKey("undeclared")), nullptr);

    // Initial results: against the defaults, events false.
    EXPECT_FALSE(bp.GetInitialResult(0));
    // Position 1 wants "open" while the default is "closed". In position 2 the absent variable
    // reads 0 and matches, but the absent event is false and decides. Position 4 is past the last
    // condition and reads false.
    EXPECT_FALSE(bp.GetInitialResult(1));
    EXPECT_FALSE(bp.GetInitialResult(2));
    EXPECT_TRUE(bp.GetInitialResult(3));
    EXPECT_FALSE(bp.GetInitialResult(4));
}

TEST(ConditionIndexRefresh, RebuildsWhenEntriesOrDeclarationsChange)
{
    DataBP data;
    dca::ConditionTable table;
    table.SetBlueprint(&data);
    table.Add(0, {Compare("late", CompareOp::Equal, 1)});
    EXPECT_TRUE(table.NeedsRefresh());
    dca::ConditionIndexRefresh(table);
    EXPECT_FALSE(table.NeedsRefresh());
    EXPECT_EQ(table.FindDependents(GetKey("late")), nullptr);  // not declared

    // The table's entries are untouched here; the blueprint alone has grown. Unless NeedsRefresh
    // notices that, a condition on a variable declared late would stay without dependents.
    data.AddVariable(GetKey("late"));
    EXPECT_TRUE(table.NeedsRefresh());
    dca::ConditionIndexRefresh(table);
    ASSERT_NE(table.FindDependents(GetKey("late")), nullptr);
    EXPECT_EQ(*table.FindDependents(GetKey("late")), (std::vector<int32_t>{0}));
}

// One step of a collection case: a change to the data, then what the collection reports.
struct Step
{
    std::function<void(Data&)> change;
    Changes changes;  // reported by this step
    int updates;      // OnConditionsChanged calls by this step
};

TEST(ConditionCollection, ReportsWhatChangedAfterEachItemChange)
{
    // The value is captured by copy because the step runs after setX has returned.
    auto setX = [](float v) { return [v](Data& d) { d.SetVariable(nullptr, GetKey("x"), v); }; };
    auto trigger = [](Data& d) { d.TriggerEvent(nullptr, GetKey("ev")); };
    auto open = [](Data& d) { d.SetState(nullptr, GetKey("door"), GetKey("open")); };
    // Results start from the defaults, x = 2 and y = 0. In the first case 10 is false and 30 true;
    // x = 3 changes neither, x = 6 makes 10 true, and x = 7 leaves it so, hence one report in
    // three steps. An event condition is reported true at each trigger with no false report
    // between, and its negation is not reported at all. Reports within one update follow the order
    // of registration.
    const struct
    {
        const char* what;
        std::vector<std::pair<int32_t, ConditionBP>> conditions;
        std::vector<Step> steps;
    } cases[] = {
        {"a change leaving every result as it was calls neither callback",
         {{10, {Compare("x", CompareOp::Greater, 5)}},
          {30, {Compare("x", CompareOp::Greater, 1), Compare("y", CompareOp::Less, 9)}}},
         {{setX(3.0f), {}, 0}, {setX(6.0f), {{10, true}}, 1}, {setX(7.0f), {}, 0}}},
        {"an event reports its conditions true each time it is triggered",
         {{1, {Typed(SubConditionType::Event)}}, {2, {Typed(SubConditionType::Event, "ev", true)}}},
         {{trigger, {{1, true}}, 1}, {trigger, {{1, true}}, 1}}},
        {"two results changed by one item: one update",
         {{1, {Compare("x", CompareOp::Greater, 5)}}, {2, {Compare("x", CompareOp::Less, 5)}}},
         {{setX(9.0f), {{1, true}, {2, false}}, 1}}},
        {"a state change",
         {{4, {StateIs("door", "open")}}, {5, {StateIs("door", "closed")}}},
         {{open, {{4, true}, {5, false}}, 1}, {open, {}, 0}}},
        {"operator 6 never changes",
         {{6, {Compare("x", CompareOp::Always, 0)}}},
         {{setX(0.0f), {}, 0}, {setX(50.0f), {}, 0}}},
        {"a name the blueprint lacks is never re-evaluated",
         {{7, {Compare("x", CompareOp::Greater, 5), Compare("lost", CompareOp::Equal, 0)}}},
         {{setX(9.0f), {{7, true}}, 1}}},
    };
    for (const auto& c : cases)
    {
        // Fresh data for each case, since steps leave their changes behind.
        Fixture f;
        // Both forms: the collection's own blueprint and a shared one.
        dca::ConditionCollectionBP shared;
        shared.SetDataBP(&f.data);
        for (const auto& [id, condition] : c.conditions)
        {
            shared.AddCondition(id, condition);
        }
        shared.BuildIndex();
        Recorder own;
        for (const auto& [id, condition] : c.conditions)
        {
            own.Register(id, condition);
        }
        // Until Finish the collection counts as needing a rebuild, and changes of the data are not
        // evaluated.
        own.Finish();
        Recorder given(shared);
        for (Recorder* r : {&own, &given})
        {
            // Both collections hang on one Data, so a single change has to produce the same
            // reports in each.
            r->AttachToData(*f.set);
        }
        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            const size_t before[] = {own.changes.size(), given.changes.size()};
            const int updates[] = {own.updates, given.updates};
            c.steps[s].change(*f.set);
            int which = 0;
            for (Recorder* r : {&own, &given})
            {
                // Copies the tail added by this step. If 2 reports existed before and 3 do now,
                // `got` holds the last one; an unchanged count gives an empty list.
                const Changes got(r->changes.begin() + static_cast<std::ptrdiff_t>(before[which]),
                                  r->changes.end());
                EXPECT_EQ(got, c.steps[s].changes) << c.what << ", step " << s;
                EXPECT_EQ(r->updates - updates[which], c.steps[s].updates)
                    << c.what << ", step " << s;
                ++which;
            }
        }
    }
}

TEST(ConditionCollection, ReportsOnlyTheDependentConditionsThatChanged)
{
    Fixture f;
    Recorder r;
    r.Register(10, {Compare("x", CompareOp::Greater, 5)});
    r.Register(20, {Compare("y", CompareOp::Greater, 5)});
    r.Register(30, {Compare("x", CompareOp::Greater, 1), Compare("y", CompareOp::Less, 9)});
    r.Register(40, {Compare("undeclared", CompareOp::Equal, 0)});
    EXPECT_TRUE(r.NeedsRebuild());
    r.Finish();
    EXPECT_FALSE(r.NeedsRebuild());
    f.set->Register(r);
    EXPECT_FALSE(r.GetResult(0));
    // GetResult takes a position, not an id. At x = 2 and y = 0 position 2 (id 30) holds, position
    // 3 (id 40) holds because an undeclared variable reads 0, and position 4 does not exist and
    // reads false.
    EXPECT_TRUE(r.GetResult(2));
    EXPECT_TRUE(r.GetResult(3));
    EXPECT_FALSE(r.GetResult(4));

    f.set->SetVariable(GetKey("x"), 3.0f);  // 10 stays false, 30 stays true
    EXPECT_TRUE(r.changes.empty());
    EXPECT_EQ(r.updates, 0);

    f.set->SetVariable(GetKey("x"), 6.0f);
    EXPECT_EQ(r.changes, (Changes{{10, true}}));
    EXPECT_EQ(r.updates, 1);

    f.set->SetVariable(GetKey("y"), 9.5f);  // 20 turns true, 30 false: one update for both
    EXPECT_EQ(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[1], (std::pair<int32_t, bool>{20, true}));
    EXPECT_EQ(r.changes[2], (std::pair<int32_t, bool>{30, false}));
    EXPECT_EQ(r.updates, 2);

    // EraseAll drops the conditions without unregistering the collection, so the Data may still
    // change while there is nothing to report.
    r.EraseAll();
    EXPECT_TRUE(r.NeedsRebuild());
    EXPECT_EQ(r.GetConditionCount(), 0u);
    f.set->SetVariable(GetKey("x"), 0.0f);  // not finished: nothing is evaluated
    EXPECT_EQ(r.changes.size(), 3u);
}

TEST(ConditionCollection, ACollectionUnregisteredDuringANotificationIsNotToldLater)
{
    Fixture f;
    Recorder first, second;
    for (Recorder* r : {&first, &second})
    {
        r->Register(1, {Compare("x", CompareOp::Greater, 5)});
        r->Finish();
        f.set->Register(*r);
    }
    // `first` is notified first and removes `second` while the Data is still going through its
    // collections, so the removal has to count for the notification already under way.
    first.onChange = [&]() { f.set->Unregister(second); };
    f.set->SetVariable(GetKey("x"), 9.0f);
    EXPECT_EQ(first.changes.size(), 1u);
    EXPECT_TRUE(second.changes.empty());
    EXPECT_EQ(f.set->GetRegisteredCount(), 1u);

    // A collection that sets another variable of the set: the nested notification completes.
    first.onChange = [&]() { f.set->SetVariable(GetKey("y"), 1.0f); };
    first.EraseAll();
    first.Register(1, {Compare("x", CompareOp::Greater, 5)});
    first.Register(2, {Compare("y", CompareOp::Greater, 0.5f)});
    first.Finish();
    // x goes from 9 to 7 and crosses no limit; a report comes because the rebuilt result began at
    // the default 2, which is not > 5. That report sets y to 1, whose nested notification reports
    // condition 2. Its hook sets y to 1 again, which changes no result, and the recursion ends.
    f.set->SetVariable(GetKey("x"), 7.0f);  // the results restarted from the defaults
    ASSERT_EQ(first.changes.size(), 3u);
    EXPECT_EQ(first.changes[1], (std::pair<int32_t, bool>{1, true}));
    EXPECT_EQ(first.changes[2], (std::pair<int32_t, bool>{2, true}));
}

TEST(ConditionCollection, AnOwnBlueprintFollowsTheDataItIsAttachedTo)
{
    // Two blueprints numbering "x" differently: the index follows the attached data's.
    Fixture f;
    // Here "y" is item 0 and "x" item 1, against 3 and 2 in the fixture. With the fixture's index
    // left in place, these would be looked up as "ev" and "door", and neither condition would be
    // reported.
    DataBP other;
    other.AddVariable(GetKey("y"));
    other.AddVariable(GetKey("x"));
    other.AddEvent(GetKey("ev"));
    Data second(other);
    Recorder r;
    r.Register(1, {Compare("x", CompareOp::Greater, 5)});
    r.Register(2, {Compare("y", CompareOp::Greater, 5)});
    r.Finish();
    r.AttachToData(*f.set);
    // Attaching again moves the collection to the new Data without a Detach in between.
    r.AttachToData(second);
    second.SetVariable(GetKey("x"), 9.0f);
    second.SetVariable(GetKey("y"), 9.0f);
    EXPECT_EQ(r.changes, (Changes{{1, true}, {2, true}}));
    EXPECT_EQ(r.GetTable().GetDataBP(), &other);
}

TEST(ConditionCollection, DetachingInsideItsOwnReportStopsIt)
{
    Fixture f;
    Recorder r;
    r.Register(1, {Compare("x", CompareOp::Greater, 5)});
    r.Register(2, {Compare("x", CompareOp::Greater, 6)});
    r.Finish();
    r.AttachToData(*f.set);
    // Both conditions turn true at x = 9. Detaching in the report of the first has to suppress the
    // second report and the closing OnConditionsChanged too.
    r.onChange = [&]() { r.Detach(); };
    f.set->SetVariable(GetKey("x"), 9.0f);
    EXPECT_EQ(r.changes, (Changes{{1, true}}));
    EXPECT_EQ(r.updates, 0);
    EXPECT_EQ(r.GetData(), nullptr);
    EXPECT_EQ(f.set->GetChangeCallbackCount(), 0u);

    // The data instance going first leaves the collection detached.
    r.onChange = nullptr;
    r.AttachToData(*f.set);
    // x is still 9 in the Data, yet the result reads false: attaching begins from the blueprint's
    // defaults, where x is 2.
    EXPECT_FALSE(r.GetResult(0));
    f.set.reset();
    // The Data must clear the collection's pointer as it goes; otherwise the Detach below would
    // work on a destroyed object.
    EXPECT_EQ(r.GetData(), nullptr);
    r.Detach();

    // For the rest of the scope a fatal error is thrown as FatalException, so the refusal can be
    // checked without ending the process.
    dbFatal::ScopedThrowingHandler fatal;
    dca::ConditionCollectionBP shared;
    Recorder given(shared);
    EXPECT_THROW(given.Register(1, {}), dbFatal::FatalException);
}

// ---------------------------------------------------------------------------------------------
// 'CNBP' chunk

ConditionBP EverySubConditionType()
{
    // The list mixes types, groups and negation, so a field lost in writing or reading shows up as
    // an inequality.
    SubCondition state = StateIs("door", "closed", true);
    state.group = 2;
    SubCondition range = Typed(SubConditionType::VariableRange);
    // Typed ignores names for this type, so the variable is set by hand.
    range.name = GetKey("y");
    range.value = -1.0f;
    range.maximum = 8.5f;
    SubCondition chance = Typed(SubConditionType::Chance, "", false, 1);
    chance.value = 0.25f;
    return {Typed(SubConditionType::Never),
            Typed(SubConditionType::Event, "ev", true),
            state,
            Compare("x", CompareOp::LessEqual, 3.5f, 1),
            range,
            chance};
}

dcatest::Bytes WriteCondition(const ConditionBP& condition)
{
    return dcatest::Write([&](fs::Chunky& c) { dca::WriteConditionBP(c, condition); });
}

TEST(ConditionChunk, RoundTripsEveryTypeAndRefusesEveryCut)
{
    const ConditionBP condition = EverySubConditionType();
    const dcatest::Bytes bytes = WriteCondition(condition);
    ConditionBP read;
    dcatest::Read(bytes, [&](fs::Chunky& c) { EXPECT_TRUE(dca::ReadConditionBP(c, read)); });
    EXPECT_EQ(read, condition);
    // Writing the result again must give identical bytes, which would also catch a difference that
    // operator== does not see.
    EXPECT_EQ(WriteCondition(read), bytes);

    // The target already holds a full condition; a reader that filled it piece by piece would
    // leave it altered after a cut in the middle.
    ConditionBP kept = condition;
    dcatest::ExpectEveryTruncationFails(
        bytes, [&](fs::Chunky& c) { dca::ReadConditionBlueprint(c, kept); });
    EXPECT_EQ(kept, condition);
}

// A condition in the version-1 layout: group, type and negation first, the fields inline.
dcatest::Bytes WriteConditionV1(const ConditionBP& condition)
{
    return dcatest::Write(
        [&](fs::Chunky& c)
        {
            c.WriteDataChunk(fs::ChunkId("CNBP"), 1);
            fs::ByteStreamAdapter& out = c.GetAdapter();
            out.WriteUInt32(static_cast<uint32_t>(condition.size()));
            for (const SubCondition& sub : condition)
            {
                out.WriteInt32(sub.group);
                out.WriteInt32(static_cast<int32_t>(sub.type));
                out.WriteUInt8(sub.negate ? 1 : 0);
                // The fields depend on the type, and their order is part of the format: a
                // comparison puts its value before the operator, a range its lower limit before
                // the upper.
                switch (sub.type)
                {
                    case SubConditionType::Event:
                        out.WriteString(dca::GetString(sub.name));
                        break;
                    case SubConditionType::State:
                        out.WriteString(dca::GetString(sub.name));
                        out.WriteString(dca::GetString(sub.stateValue));
                        break;
                    case SubConditionType::VariableCompare:
                        out.WriteString(dca::GetString(sub.name));
                        out.WriteFloat(sub.value);
                        out.WriteInt32(sub.op);
                        break;
                    case SubConditionType::VariableRange:
                        out.WriteString(dca::GetString(sub.name));
                        out.WriteFloat(sub.value);
                        out.WriteFloat(sub.maximum);
                        break;
                    case SubConditionType::Chance:
                        out.WriteFloat(sub.value);
                        break;
                    // Never has no fields, so its entry ends after the 9 common bytes.
                    default:
                        break;
                }
            }
            c.PopChunk();
        });
}

TEST(ConditionChunk, ReadsTheEarlierVersions)
{
    const ConditionBP condition = EverySubConditionType();
    ConditionBP fromV1;
    dcatest::Read(WriteConditionV1(condition),
                  [&](fs::Chunky& c) { EXPECT_TRUE(dca::ReadConditionBP(c, fromV1)); });
    EXPECT_EQ(fromV1, condition);

    // Version 2: no groups.
    ConditionBP fromV2;
    dcatest::Read(dcatest::Write(
                      [](fs::Chunky& c)
                      {
                          c.WriteDataChunk(fs::ChunkId("CNBP"), 2);
                          fs::ByteStreamAdapter& out = c.GetAdapter();
                          // Two sub-conditions follow: type 2, negated, with state "door" and
                          // value "open", then type 5, a chance of 0.75. An entry starts at its
                          // type.
                          out.WriteUInt32(2);
                          out.WriteInt32(2);
                          out.WriteUInt8(1);
                          out.WriteString("door");
                          out.WriteString("open");
                          out.WriteInt32(5);
                          out.WriteUInt8(0);
                          out.WriteFloat(0.75f);
                          c.PopChunk();
                      }),
                  [&](fs::Chunky& c) { EXPECT_TRUE(dca::ReadConditionBP(c, fromV2)); });
    SubCondition chance = Typed(SubConditionType::Chance);
    chance.value = 0.75f;
    EXPECT_EQ(fromV2, (ConditionBP{StateIs("door", "open", true), chance}));
}

// A one-sub-condition 'CNBP' of version 3 written by hand.
dcatest::Bytes RawCondition(uint32_t version, uint32_t count, int32_t type, const std::string& name)
{
    return dcatest::Write(
        [&](fs::Chunky& c)
        {
            c.WriteDataChunk(fs::ChunkId("CNBP"), version);
            fs::ByteStreamAdapter& out = c.GetAdapter();
            // The count is written as given while one sub-condition follows, so 1000 claims far
            // more than the chunk holds.
            out.WriteUInt32(count);
            out.WriteInt32(type);
            out.WriteUInt8(0);
            out.WriteString(name);
            out.WriteInt32(0);
            c.PopChunk();
        });
}

TEST(ConditionChunk, DamagedInputIsRefusedAndChangesNothing)
{
    const ConditionBP original = EverySubConditionType();
    // Types 6 and -1 lie just outside the known numbers, and 256 bytes is one more than the
    // longest name accepted. The name with a zero byte is built with an explicit length, since a
    // plain literal would stop at the zero.
    const struct
    {
        const char* what;
        dcatest::Bytes bytes;
    } bad[] = {
        {"count beyond the chunk", RawCondition(3, 1000, 1, "ev")},
        {"count beyond the chunk, version 2", RawCondition(2, 1000, 1, "ev")},
        {"unknown type", RawCondition(3, 1, 6, "ev")},
        {"negative type", RawCondition(3, 1, -1, "ev")},
        {"256-byte name", RawCondition(3, 1, 1, std::string(256, 'e'))},
        {"a name holding a zero byte", RawCondition(3, 1, 1, std::string("e\0v", 3))},
        {"unknown version 4", RawCondition(4, 1, 1, "ev")},
        {"unknown version 0", RawCondition(0, 1, 1, "ev")},
    };
    for (const auto& b : bad)
    {
        ConditionBP out = original;
        dcatest::Read(b.bytes,
                      [&](fs::Chunky& c) { EXPECT_FALSE(dca::ReadConditionBP(c, out)) << b.what; });
        EXPECT_EQ(out, original) << b.what;
        // The same bytes go through the second reader, which throws where ReadConditionBP returns
        // false; `out` is passed again and may not matter to the caller after that.
        EXPECT_THROW(
            dcatest::Read(b.bytes, [&](fs::Chunky& c) { dca::ReadConditionBlueprint(c, out); }),
            std::runtime_error)
            << b.what;
    }
    // A 255-byte name is read; a refused chunk leaves the reader at the next one.
    ConditionBP longest;
    dcatest::Read(RawCondition(3, 1, 1, std::string(255, 'e')),
                  [&](fs::Chunky& c) { EXPECT_TRUE(dca::ReadConditionBP(c, longest)); });
    EXPECT_EQ(longest,
              (ConditionBP{Typed(SubConditionType::Event, std::string(255, 'e').c_str())}));
    const dcatest::Bytes both = dcatest::Write(
        [&](fs::Chunky& c)
        {
            c.WriteDataChunk(fs::ChunkId("CNBP"), 3);
            c.GetAdapter().WriteUInt32(1);
            c.GetAdapter().WriteInt32(7);
            c.GetAdapter().WriteUInt8(0);
            c.GetAdapter().WriteInt32(0);
            c.PopChunk();
            dca::WriteConditionBP(c, original);
        });
    dcatest::Read(both,
                  [&](fs::Chunky& c)
                  {
                      ConditionBP out;
                      EXPECT_FALSE(dca::ReadConditionBP(c, out));
                      // The second call succeeds only if the refused read went on to the end of
                      // its chunk; stopping midway would leave the reader inside it.
                      EXPECT_TRUE(dca::ReadConditionBP(c, out));
                      EXPECT_EQ(out, original);
                  });

    // The writer refuses what no reader takes.
    SubCondition unknown;
    unknown.type = static_cast<SubConditionType>(6);
    for (const ConditionBP& refused :
         {ConditionBP{unknown},
          ConditionBP{Typed(SubConditionType::Event, std::string(256, 'e').c_str())}})
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        fs::Chunky chunky(stream);
        EXPECT_THROW(dca::WriteConditionBP(chunky, refused), std::runtime_error);
        // After the throw no chunk may be left open, or a later write to the same Chunky would
        // land inside the unfinished one.
        EXPECT_EQ(chunky.GetDepth(), 0u);
    }
}
}  // namespace
