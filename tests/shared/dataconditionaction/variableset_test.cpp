/*
 * Exercises the chunk reader and writer for variable declarations, and the VariableSet that keeps
 * live values for them. The tests share one set of three declarations, and a Watcher stands in for
 * a condition collection to record the calls a set makes. A set refers to its blueprint by
 * address, so each test declares the blueprint before the sets that use it. Chunks with wrong
 * counts, names or ranges are written field by field through RawData.
 */
#include "shared/dataconditionaction/legacyvariableset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chunkbytes.h"
#include "shared/dataconditionaction/legacydcacondition.h"

namespace
{
using dca::GetKey;
using dca::legacy::DataBlueprint;
using dca::legacy::VariableSet;

// "speed" gives a default, both limits and the wrap flag, so losing one of them on the way through
// a chunk would show. "health" sets only its default; the clamping test relies on its range being
// 0 to 100, as it expects 150 to be stored as 100 and -5 as 0.
DataBlueprint Declarations()
{
    DataBlueprint data;
    dca::legacy::VariableDeclaration& health = data.GetVariable(data.AddVariable(GetKey("health")));
    health.defaultValue = 50.0f;
    dca::legacy::VariableDeclaration& speed = data.GetVariable(data.AddVariable(GetKey("speed")));
    speed.defaultValue = 1.5f;
    speed.minimum = -2.0f;
    speed.maximum = 4.0f;
    speed.wraps = true;
    data.AddVariable(GetKey("alpha"));
    return data;
}

// Writes one 'DTBP' chunk by hand: each variable as (name, default, minimum, maximum).
struct RawVariable
{
    std::string name;
    float defaultValue, minimum, maximum;
};
// The count is passed apart from the list so that a chunk can claim more variables than it holds.
// The order of the writes is the chunk's layout and has to follow the reader's.
dcatest::Bytes RawData(uint32_t count, const std::vector<RawVariable>& variables)
{
    return dcatest::Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk(fs::ChunkId("DTBP"), 1);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteUInt32(count);
            for (const RawVariable& v : variables)
            {
                out.WriteString(v.name);
                out.WriteFloat(v.defaultValue);
                out.WriteFloat(v.minimum);
                out.WriteFloat(v.maximum);
                out.WriteUInt8(0);
            }
            chunky.PopChunk();
        });
}

// Comparing the objects shows that the reader restores the declarations; comparing the bytes as
// well catches a difference that operator== might not look at.
TEST(DataBlueprintChunk, RoundTripsByteForByte)
{
    const DataBlueprint data = Declarations();
    const dcatest::Bytes bytes =
        dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteDataBlueprint(c, data); });
    DataBlueprint read;
    dcatest::Read(bytes, [&](fs::Chunky& c) { dca::legacy::ReadDataBlueprint(c, read); });
    EXPECT_EQ(read, data);
    EXPECT_EQ(dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteDataBlueprint(c, read); }),
              bytes);
}

TEST(DataBlueprintChunk, DamagedInputIsAReadErrorAndChangesNothing)
{
    const DataBlueprint data = Declarations();
    const dcatest::Bytes good =
        dcatest::Write([&](fs::Chunky& c) { dca::legacy::WriteDataBlueprint(c, data); });
    // Starts out equal to the data, so a reader that cleared or partly filled its output before
    // failing would show as a difference after the truncated reads.
    DataBlueprint kept = Declarations();
    dcatest::ExpectEveryTruncationFails(
        good, [&](fs::Chunky& c) { dca::legacy::ReadDataBlueprint(c, kept); });
    EXPECT_EQ(kept, data);

    const std::string longName(256, 'n');
    // Each ordered comparison with a NaN is false, so a plain "minimum > maximum" check would let
    // such a range through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        dcatest::Bytes bytes;
    } cases[] = {
        {"count beyond the chunk", RawData(0xFFFFFFFFu, {{"a", 0, 0, 1}})},
        {"count one too many", RawData(2, {{"a", 0, 0, 1}})},
        {"name beyond its buffer", RawData(1, {{longName, 0, 0, 1}})},
        {"minimum above maximum", RawData(1, {{"a", 0, 5, 1}})},
        {"range not a number", RawData(1, {{"a", 0, nan, 1}})},
    };
    for (const auto& c : cases)
    {
        DataBlueprint out;
        EXPECT_THROW(dcatest::Read(
                         c.bytes, [&](fs::Chunky& ch) { dca::legacy::ReadDataBlueprint(ch, out); }),
                     std::runtime_error)
            << c.what;
        // In "count one too many" a valid "a" comes before the error. A reader that added
        // variables as it went would leave a count of 1 here.
        EXPECT_EQ(out.GetVariableCount(), 0u) << c.what;
    }
}

TEST(DataBlueprintChunk, DefaultOutsideItsRangeIsClampedAndRepeatsAreSkipped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DataBlueprint out;
    dcatest::Read(
        RawData(4, {{"a", 150, 0, 100}, {"b", -3, 0, 100}, {"c", nan, 2, 3}, {"a", 7, 0, 9}}),
        [&](fs::Chunky& c) { dca::legacy::ReadDataBlueprint(c, out); });
    // Four records give three variables. The second "a" is dropped whole, so the range 0 to 100 of
    // the first stays and 150 becomes 100, not 9. A NaN default falls back to the minimum, here 2.
    ASSERT_EQ(out.GetVariableCount(), 3u);
    EXPECT_EQ(out.GetVariableDefault(GetKey("a")), 100.0f);
    EXPECT_EQ(out.GetVariable(0).maximum, 100.0f);
    EXPECT_EQ(out.GetVariableDefault(GetKey("b")), 0.0f);
    EXPECT_EQ(out.GetVariableDefault(GetKey("c")), 2.0f);
}

// Counts the notifications a collection gets.
class Watcher : public dca::legacy::ConditionCollection
{
public:
    void OnConditionChanged(int32_t id, bool value) override { changes.push_back({id, value}); }
    void OnConditionsUpdated() override { ++updates; }
    std::vector<std::pair<int32_t, bool>> changes;
    int updates = 0;
};

// Builds a condition with a single comparison, variable > value. It is strict, so a variable equal
// to the threshold does not meet it.
dca::legacy::ConditionBP Above(const char* variable, float value)
{
    dca::legacy::SubCondition sub;
    sub.type = dca::legacy::SubConditionType::VariableCompare;
    sub.name = GetKey(variable);
    sub.value = value;
    sub.op = static_cast<int32_t>(dca::legacy::CompareOp::Greater);
    return {sub};
}

TEST(VariableSet, SetClampsIntoTheRangeAndNotifiesOnlyOnChange)
{
    const DataBlueprint data = Declarations();
    VariableSet set(data);
    Watcher watcher;
    watcher.Register(7, Above("health", 99.0f));
    watcher.Finish();
    set.Register(watcher);

    EXPECT_EQ(set.GetVariable(GetKey("health")), 50.0f);
    EXPECT_EQ(set.FindVariable(GetKey("missing")), nullptr);
    EXPECT_EQ(set.GetVariable(GetKey("missing")), 0.0f);
    EXPECT_FALSE(set.SetVariable(GetKey("missing"), 3.0f));

    // The steps run in order on one set, and the change counts are cumulative. The threshold is
    // 99, so storing 100 turns the condition true and storing 0 turns it false. A NaN leaves the
    // last value, 20, in place.
    const struct
    {
        float value, stored;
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
        // The result tells whether the name is known, not whether the value changed: it is true
        // even for the repeated 100 and the NaN.
        EXPECT_TRUE(set.SetVariable(GetKey("health"), s.value));
        EXPECT_EQ(set.GetVariable(GetKey("health")), s.stored) << s.value;
        EXPECT_EQ(watcher.changes.size(), s.changes) << s.value;
    }
    EXPECT_EQ(watcher.changes[0], (std::pair<int32_t, bool>{7, true}));
    EXPECT_EQ(watcher.changes[1], (std::pair<int32_t, bool>{7, false}));
    // One update for each of the two calls that flipped the condition; registering and the other
    // three steps add none.
    EXPECT_EQ(watcher.updates, 2);
}

TEST(VariableSet, CopyTakesValuesAndAssignNotifiesItsOwnCollections)
{
    const DataBlueprint data = Declarations();
    VariableSet source(data);
    Watcher onSource;
    onSource.Register(1, Above("health", 60.0f));
    onSource.Finish();
    source.Register(onSource);
    source.SetVariable(GetKey("health"), 80.0f);

    VariableSet copy(source);
    EXPECT_EQ(copy.GetVariable(GetKey("health")), 80.0f);
    // Registrations belong to one set and are not copied with the values.
    EXPECT_EQ(copy.GetRegisteredCount(), 0u);

    VariableSet target(data);
    Watcher onTarget;
    onTarget.Register(2, Above("health", 60.0f));
    onTarget.Finish();
    target.Register(onTarget);
    // Assignment keeps the target's own registrations. Its health goes from 50 to 80 and passes
    // 60, so onTarget hears of it, while onSource stays at the one change from SetVariable.
    target = source;
    EXPECT_EQ(target.GetVariable(GetKey("health")), 80.0f);
    EXPECT_EQ(target.GetRegisteredCount(), 1u);
    ASSERT_EQ(onTarget.changes.size(), 1u);
    EXPECT_EQ(onTarget.changes[0], (std::pair<int32_t, bool>{2, true}));
    EXPECT_EQ(onSource.changes.size(), 1u);

    VariableSet empty;
    empty = source;
    EXPECT_EQ(empty.GetVariable(GetKey("health")), 80.0f);
    // The assigned set points to the very blueprint of the source, not to a copy.
    EXPECT_EQ(empty.GetBlueprint(), &data);
}

TEST(VariableSet, RegistrationEndsWithEitherSide)
{
    const DataBlueprint data = Declarations();
    // Held by pointer so that the set can be destroyed before a collection that is still
    // registered.
    auto set = std::make_unique<VariableSet>(data);
    {
        Watcher gone;
        set->Register(gone);
        EXPECT_EQ(set->GetRegisteredCount(), 1u);
    }
    EXPECT_EQ(set->GetRegisteredCount(), 0u);
    // Would call into the destroyed Watcher if its registration had outlived it.
    set->SetVariable(GetKey("health"), 3.0f);

    Watcher outlives;
    set->Register(outlives);
    set.reset();
    EXPECT_EQ(outlives.GetVariableSet(), nullptr);

    // A second set takes the collection over from the first.
    VariableSet first(data), second(data);
    first.Register(outlives);
    second.Register(outlives);
    EXPECT_EQ(first.GetRegisteredCount(), 0u);
    EXPECT_EQ(outlives.GetVariableSet(), &second);
}
}  // namespace
