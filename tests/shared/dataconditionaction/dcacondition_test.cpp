/*
 * Checks how conditions are evaluated against a set of variables, how they are stored in chunks,
 * and how collections hear about results that change. A variable set is made from a blueprint and
 * starts with its defaults; a collection is filled, finished and then registered with the set,
 * which notifies it when a variable it depends on is set. The last test covers the index from
 * variable names to conditions, which goes stale when either the entries or the declarations
 * change.
 */
#include "shared/dataconditionaction/legacydcacondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chunkbytes.h"
#include "shared/dataconditionaction/legacyvariableset.h"

namespace
{
using dca::GetKey;
using dca::legacy::CompareOp;
using dca::legacy::ConditionBP;
using dca::legacy::SubCondition;
using dca::legacy::SubConditionType;

// Group 0 means ungrouped, and such a sub-condition must hold by itself. Of those sharing another
// group number, one that holds is enough. The operator is stored as a plain integer, so a value
// outside the enum can be passed too.
SubCondition Compare(const char* variable, CompareOp op, float value, int32_t group = 0,
                     bool negate = false)
{
    SubCondition sub;
    sub.type = SubConditionType::VariableCompare;
    sub.name = GetKey(variable);
    sub.op = static_cast<int32_t>(op);
    sub.value = value;
    sub.group = group;
    sub.negate = negate;
    return sub;
}

SubCondition Typed(SubConditionType type, bool negate = false, int32_t group = 0)
{
    SubCondition sub;
    sub.type = type;
    // Only these two types look up a name here; for the others the caller sets a name if one is
    // needed.
    if (type == SubConditionType::Event || type == SubConditionType::State)
    {
        sub.name = GetKey("ev");
    }
    sub.negate = negate;
    sub.group = group;
    return sub;
}

// The set is built over the blueprint, so the blueprint is declared first and destroyed last. The
// default of x has to be in place before the set is made, as the set takes its starting values
// from there.
struct Fixture
{
    Fixture()
    {
        data.GetVariable(data.AddVariable(GetKey("x"))).defaultValue = 2.0f;
        data.AddVariable(GetKey("y"));
        set = std::make_unique<dca::legacy::VariableSet>(data);
    }
    dca::legacy::DataBlueprint data;
    std::unique_ptr<dca::legacy::VariableSet> set;
};

TEST(EvaluateCondition, CombinesGroupsNegationAndOperators)
{
    Fixture f;  // x = 2, y = 0
    SubCondition range;
    range.type = SubConditionType::VariableRange;
    range.name = GetKey("x");
    // The range is 2 to 3 and x is 2, so the case sits exactly on the lower bound and shows that
    // the bound is included.
    range.value = 2.0f;
    range.maximum = 3.0f;
    SubCondition state = Typed(SubConditionType::State);
    state.stateValue = GetKey("open");
    // Leaves the wanted state value at its initial value, which equals that of a state never set.
    // It therefore matches, while the one asking for "open" does not.
    SubCondition anyState = Typed(SubConditionType::State);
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
        {"negated event", {Typed(SubConditionType::Event, true)}, true},
        {"state unset", {state}, false},
        {"state unset, invalid value", {anyState}, true},
        {"grouped, one true",
         {Compare("x", CompareOp::Equal, 5, 1), Compare("y", CompareOp::Equal, 0, 1)},
         true},
        {"grouped, none true",
         {Compare("x", CompareOp::Equal, 5, 1), Compare("y", CompareOp::Equal, 5, 1)},
         false},
        {"ungrouped false beats grouped",
         {Compare("x", CompareOp::Equal, 5), Compare("y", CompareOp::Equal, 0, 1)},
         false},
        {"ungrouped and grouped true",
         {Compare("x", CompareOp::Equal, 2), Compare("y", CompareOp::Equal, 0, 3)},
         true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(dca::legacy::EvaluateCondition(*f.set, c.condition), c.expected) << c.what;
        // The two functions must agree on each case, so a change to the rules has to be made for
        // both.
        EXPECT_EQ(dca::legacy::TestConditionSet(*f.set, c.condition), c.expected) << c.what;
    }
    // The set now reads x as 4, outside 2 to 3. The defaults variant reads the blueprint, where x
    // is still 2, so it keeps holding.
    f.set->SetVariable(GetKey("x"), 4.0f);
    EXPECT_FALSE(dca::legacy::EvaluateCondition(*f.set, {range}));
    EXPECT_TRUE(dca::legacy::EvaluateConditionDefaults(f.data, {range}));
}

TEST(EvaluateCondition, ChanceFollowsTheSeededGenerator)
{
    Fixture f;
    SubCondition chance = Typed(SubConditionType::Chance);
    chance.value = 0.5f;
    auto draw = [&]()
    {
        std::vector<bool> out;
        for (int i = 0; i < 64; ++i)
        {
            out.push_back(dca::legacy::EvaluateCondition(*f.set, {chance}));
        }
        return out;
    };
    // The generator is shared and not part of the set, so seeding it again must repeat the same 64
    // results.
    dca::legacy::SetConditionRandomSeed(11);
    const std::vector<bool> first = draw();
    dca::legacy::SetConditionRandomSeed(11);
    EXPECT_EQ(draw(), first);
    const size_t hits = static_cast<size_t>(std::count(first.begin(), first.end(), true));
    // A chance of 0.5 gives about 32 hits in 64 draws. The wide limits, 11 to 53, catch a chance
    // that is ignored without tying the test to one generator.
    EXPECT_GT(hits, 10u);
    EXPECT_LT(hits, 54u);
    chance.value = 1.0f;
    EXPECT_TRUE(dca::legacy::EvaluateCondition(*f.set, {chance}));
}

// One sub-condition of each type, with differing groups, negation and values, so that a field lost
// or swapped in the chunk makes the comparison fail.
ConditionBP EverySubConditionType()
{
    SubCondition state = Typed(SubConditionType::State, true, 2);
    state.stateValue = GetKey("closed");
    SubCondition range = Typed(SubConditionType::VariableRange);
    range.name = GetKey("y");
    range.value = -1.0f;
    range.maximum = 8.5f;
    SubCondition chance = Typed(SubConditionType::Chance, false, 1);
    chance.value = 0.25f;
    return {Typed(SubConditionType::Never),
            Typed(SubConditionType::Event, true),
            state,
            Compare("x", CompareOp::LessEqual, 3.5f, 1),
            range,
            chance};
}

TEST(ConditionChunk, RoundTripsEveryTypeAndRefusesDamage)
{
    const ConditionBP condition = EverySubConditionType();
    const dcatest::Bytes bytes =
        dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteConditionBlueprint(c, condition); });
    ConditionBP read;
    dcatest::Read(bytes, [&](fs::Chunky& c) { dca::legacy::ReadConditionBlueprint(c, read); });
    EXPECT_EQ(read, condition);
    EXPECT_EQ(dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteConditionBlueprint(c, read); }),
              bytes);

    // Starts out holding the full condition, so a failed read that leaves it cleared or shortened
    // is noticed.
    ConditionBP kept = condition;
    dcatest::ExpectEveryTruncationFails(
        bytes, [&](fs::Chunky& c) { dca::legacy::ReadConditionBlueprint(c, kept); });
    EXPECT_EQ(kept, condition);

    // Writes the beginning of a single entry whatever the count says, so a count of 1000 promises
    // far more than the chunk holds.
    auto raw = [](uint32_t count, int32_t type, const std::string& name)
    {
        return dcatest::Write(
            [&](fs::Chunky& c)
            {
                c.WriteDataChunk(fs::ChunkId("CNBP"), 1);
                fs::ByteStreamAdapter& out = c.GetAdapter();
                out.WriteUInt32(count);
                out.WriteInt32(0);
                out.WriteInt32(type);
                out.WriteUInt8(0);
                out.WriteString(name);
                c.PopChunk();
            });
    };
    const struct
    {
        const char* what;
        dcatest::Bytes bytes;
    } bad[] = {
        {"count beyond the chunk", raw(1000, 1, "ev")},
        {"unknown type", raw(1, 6, "ev")},
        {"negative type", raw(1, -1, "ev")},
        {"name beyond its buffer", raw(1, 1, std::string(300, 'e'))},
    };
    for (const auto& b : bad)
    {
        ConditionBP out;
        EXPECT_THROW(dcatest::Read(b.bytes, [&](fs::Chunky& c)
                                   { dca::legacy::ReadConditionBlueprint(c, out); }),
                     std::runtime_error)
            << b.what;
        // The reader throws on damage and must not hand out entries it had read up to then.
        EXPECT_TRUE(out.empty()) << b.what;
    }
}

class Recorder : public dca::legacy::ConditionCollection
{
public:
    void OnConditionChanged(int32_t id, bool value) override
    {
        changes.push_back({id, value});
        // Runs after the change is stored, so a change caused by the callback itself lands later
        // in the list. The callback may change the set or its registrations while a notification
        // is in progress.
        if (onChange)
        {
            onChange();
        }
    }
    void OnConditionsUpdated() override { ++updates; }
    std::vector<std::pair<int32_t, bool>> changes;
    int updates = 0;
    std::function<void()> onChange;
};

TEST(ConditionCollection, ReportsOnlyTheDependentConditionsThatChanged)
{
    Fixture f;
    Recorder r;
    // Register takes a free id, which is what notifications report, whereas GetResult takes the
    // position. Position 2 below is thus the condition with id 30.
    r.Register(10, {Compare("x", CompareOp::Greater, 5)});
    r.Register(20, {Compare("y", CompareOp::Greater, 5)});
    r.Register(30, {Compare("x", CompareOp::Greater, 1), Compare("y", CompareOp::Less, 9)});
    r.Register(40, {Compare("undeclared", CompareOp::Equal, 0)});
    EXPECT_TRUE(r.NeedsRebuild());
    r.Finish();
    EXPECT_FALSE(r.NeedsRebuild());
    f.set->Register(r);
    EXPECT_FALSE(r.GetResult(0));
    EXPECT_TRUE(r.GetResult(2));
    // A variable that was never declared reads as 0, so the comparison with 0 holds.
    EXPECT_TRUE(r.GetResult(3));

    f.set->SetVariable(GetKey("x"), 3.0f);  // 10 stays false, 30 stays true
    EXPECT_TRUE(r.changes.empty());
    EXPECT_EQ(r.updates, 0);

    // Both 10 and 30 depend on x, but 30 was true before and stays true, so only 10 is reported.
    f.set->SetVariable(GetKey("x"), 6.0f);
    EXPECT_EQ(r.changes, (std::vector<std::pair<int32_t, bool>>{{10, true}}));
    EXPECT_EQ(r.updates, 1);

    f.set->SetVariable(GetKey("y"), 9.5f);  // 20 turns true, 30 false: one update for both
    EXPECT_EQ(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[1], (std::pair<int32_t, bool>{20, true}));
    EXPECT_EQ(r.changes[2], (std::pair<int32_t, bool>{30, false}));
    EXPECT_EQ(r.updates, 2);

    // The collection stays registered with the set, so the next SetVariable still meets it in its
    // unfinished state.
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
    // Both collections have a condition that 9 turns true. The first one told removes the other,
    // so the set has to cope with its list changing during the notification.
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
    f.set->SetVariable(GetKey("x"), 7.0f);  // the results restarted from the defaults
    ASSERT_EQ(first.changes.size(), 3u);
    EXPECT_EQ(first.changes[1], (std::pair<int32_t, bool>{1, true}));
    EXPECT_EQ(first.changes[2], (std::pair<int32_t, bool>{2, true}));
}

TEST(ConditionIndexRefresh, RebuildsWhenEntriesOrDeclarationsChange)
{
    dca::legacy::DataBlueprint data;
    dca::legacy::ConditionTable table;
    table.SetBlueprint(&data);
    table.Add(0, {Compare("late", CompareOp::Equal, 1)});
    EXPECT_TRUE(table.NeedsRefresh());
    dca::legacy::ConditionIndexRefresh(table);
    EXPECT_FALSE(table.NeedsRefresh());
    // Null, and not an empty list, is the answer for a name without an index entry, so callers
    // have to test for it.
    EXPECT_EQ(table.FindDependents(GetKey("late")), nullptr);  // not declared

    // The table's entries are untouched here; it must notice the new declaration through the
    // blueprint it was given. Without that the index would go on missing "late".
    data.AddVariable(GetKey("late"));
    EXPECT_TRUE(table.NeedsRefresh());
    dca::legacy::ConditionIndexRefresh(table);
    ASSERT_NE(table.FindDependents(GetKey("late")), nullptr);
    EXPECT_EQ(*table.FindDependents(GetKey("late")), (std::vector<int32_t>{0}));
}
}  // namespace
