// Channels and curve keys: ordering of keys in time, the tangent rules, the redundancy pass,
// copies with and without ids, and the channel and key chunks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/nis/channel.h"
#include "game/nis/curvechannel.h"
#include "game/nis/curvekey.h"
#include "nistestutil.h"

namespace
{
using nistest::Bytes;
using nistest::KeySpec;
using nistest::MakeCurve;
using nistest::MakeKey;

// Ids in channel order. Tests follow keys by id because several keys may share the same time and
// value.
std::vector<int32_t> IdsOf(const NIS::Channel& channel)
{
    std::vector<int32_t> ids;
    for (size_t i = 0; i < channel.GetKeyCount(); ++i)
    {
        ids.push_back(channel.GetKey(i)->GetId());
    }
    return ids;
}

TEST(Channel, KeysOfEqualTimeGoInFrontAndARepeatedIdIsRefused)
{
    NIS::CurveChannel channel(-10.0f, 10.0f);
    auto a = MakeKey({1.0f, 0.0f});
    auto b = MakeKey({1.0f, 0.0f});
    auto c = MakeKey({1.0f, 0.0f});
    // The ids are noted now, since each pointer is empty once AddKey has taken its key.
    const int32_t ida = a->GetId();
    const int32_t idb = b->GetId();
    const int32_t idc = c->GetId();
    // AddKey answers the index the key got, in front of the first key that is not earlier. b goes
    // before a (0), the key at 0.5 before both (0), and c behind 0.5 but before b and a (1), which
    // gives 0.5, c, b, a.
    EXPECT_EQ(channel.AddKey(std::move(a)), 0);
    EXPECT_EQ(channel.AddKey(std::move(b)), 0);
    EXPECT_EQ(channel.AddKey(MakeKey({0.5f, 0.0f})), 0);
    EXPECT_EQ(channel.AddKey(std::move(c)), 1);
    EXPECT_EQ(IdsOf(channel)[1], idc);
    EXPECT_EQ(IdsOf(channel)[2], idb);
    EXPECT_EQ(IdsOf(channel)[3], ida);

    // Time 7 is used by no other key, so it is the repeated id that causes the refusal. The
    // pointer has the base type so that AddKey works on this very pointer; one of the derived type
    // would be converted to a temporary, and the refused key would be lost with it.
    std::unique_ptr<NIS::Event> again = std::make_unique<NIS::EventCurveKey>(idb, 7.0f);
    EXPECT_EQ(channel.AddKey(std::move(again)), -1);
    ASSERT_NE(again, nullptr);  // still the caller's
    EXPECT_EQ(channel.GetKeyCount(), 4u);
}

TEST(Channel, SetKeyTimeBubblesToItsPlaceAndStopsInFrontOfAnEqualTime)
{
    struct Case
    {
        uint32_t index;
        float time;
        uint32_t expected;
    };
    // The keys start at 0, 1, 2 and 3. A moved key passes just those strictly between its old and
    // new time, so an equal time stops it: in front when it moves later, behind when it moves
    // earlier. An index out of range comes back as it was given.
    const Case cases[] = {
        {0, 2.0f, 1},  // later, past 1 but in front of the key at 2
        {0, 2.5f, 2},  // later, past both
        {3, 0.5f, 1},  // earlier, behind the key at 0
        {3, 0.0f, 1},  // earlier, stops behind the key of equal time
        {1, 1.0f, 1},  // its own time: unchanged
        {9, 5.0f, 9},  // out of range
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so the indexes in the table refer to keys that have not been
        // moved.
        auto channel = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 2.0f}, {3.0f, 3.0f}});
        const std::vector<int32_t> before = IdsOf(*channel);
        const uint32_t index = channel->SetKeyTime(c.index, c.time);
        EXPECT_EQ(index, c.expected) << c.index << " to " << c.time;
        if (c.index < before.size())
        {
            // The index that comes back must belong to the moved key itself, which is why its id
            // is compared and not just its time.
            EXPECT_EQ(channel->GetKey(index)->GetId(), before[c.index]);
            EXPECT_EQ(channel->GetKey(index)->GetTime(), c.time);
        }
        // Runs for the out-of-range case as well: whatever the move, the times must not fall from
        // one key to the next.
        for (size_t i = 1; i < channel->GetKeyCount(); ++i)
        {
            EXPECT_LE(channel->GetKey(i - 1)->GetTime(), channel->GetKey(i)->GetTime());
        }
    }
}

TEST(Channel, OutOfRangeEditsChangeNothing)
{
    auto channel = MakeCurve({{0.0f, 0.0f}});
    const NIS::EventCurveKey source(0, 0.0f);
    // Index 1 is the first one past a single key, so a bounds check that is off by one would let
    // it through.
    EXPECT_FALSE(channel->RemoveKey(1));
    EXPECT_FALSE(channel->SetKeyValue(1, source));
    EXPECT_FALSE(channel->SetKey(1, 2.0f, source));
    EXPECT_EQ(channel->GetKeyCount(), 1u);
}

TEST(Channel, FindKeyAtTimeAllowsATenThousandth)
{
    auto channel = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    // Both this time and the next are half a ten-thousandth away from the key at 1, yet the
    // tolerance helps the earlier one and not a time beyond the last key.
    EXPECT_EQ(channel->FindKeyAtTime(1.00005f), -1);  // past the last key
    EXPECT_EQ(channel->FindKeyAtTime(0.99995f), 1);
    EXPECT_EQ(channel->FindKeyAtTime(0.5f), -1);
    EXPECT_EQ(channel->FindKeyAtTime(0.0f), 0);
}

// The expected handles are the two that face each other across the segment: the out-handle of the
// first key and the in-handle of the second.
struct TangentCase
{
    int32_t outMode;
    int32_t inMode;
    Math::Vector2f out;
    Math::Vector2f in;
};

TEST(CurveChannel, TangentsFollowTheirModesWhenTheSecondKeyArrives)
{
    // Keys (0, 0) and (3, 4): chord (3, 4), length 5, smooth handles 1.5 long.
    const TangentCase cases[] = {
        {NIS::TangentSmooth, NIS::TangentSmooth, {1.5f, 0.0f}, {-1.5f, 0.0f}},
        {NIS::TangentLinear, NIS::TangentLinear, {3.0f, 4.0f}, {-3.0f, -4.0f}},
        {NIS::TangentStep, NIS::TangentStep, {0.0f, 0.0f}, {-7.0f, 2.0f}},
        {9, 9, {2.0f, 2.0f}, {-7.0f, 2.0f}},  // unknown modes leave both
    };
    // Linear gives the whole chord, forwards as (3, 4) and backwards as (-3, -4). Step zeroes the
    // out-handle but leaves the in-handle at its starting (-7, 2).
    for (const TangentCase& c : cases)
    {
        NIS::CurveChannel channel(-10.0f, 10.0f);
        // A spec lists time, value, in-handle, out-handle, in mode and out mode. The handles (2,
        // 2) here and (-7, 2) below are what the row of unknown modes expects back, so any write
        // to them shows.
        auto first = MakeKey({0.0f, 0.0f, -1.0f, 0.0f, 2.0f, 2.0f, 0, c.outMode});
        auto second = MakeKey({3.0f, 4.0f, -7.0f, 2.0f, 1.0f, 0.0f, c.inMode, 0});
        // Unit handles for the smooth row, so that the result is simply these drawn out to 1.5:
        // (1, 0) becomes (1.5, 0).
        if (c.outMode == NIS::TangentSmooth)
        {
            first->outTangent = {1.0f, 0.0f};
            second->inTangent = {-1.0f, 0.0f};
        }
        channel.AddKey(std::move(first));
        EXPECT_EQ(channel.GetCurveKey(0)->outTangent.x,
                  c.outMode == NIS::TangentSmooth ? 1.0f : 2.0f);  // one key: no tangent work
        channel.AddKey(std::move(second));
        EXPECT_FLOAT_EQ(channel.GetCurveKey(0)->outTangent.x, c.out.x) << c.outMode;
        EXPECT_FLOAT_EQ(channel.GetCurveKey(0)->outTangent.y, c.out.y) << c.outMode;
        EXPECT_FLOAT_EQ(channel.GetCurveKey(1)->inTangent.x, c.in.x) << c.inMode;
        EXPECT_FLOAT_EQ(channel.GetCurveKey(1)->inTangent.y, c.in.y) << c.inMode;
    }
}

TEST(CurveChannel, ASmoothTangentOfAZeroLengthSegmentIsKept)
{
    NIS::CurveChannel channel(-10.0f, 10.0f);
    // Both keys have the same time and value, so the chord is (0, 0). Scaling a handle by way of
    // its length would divide by zero and give NaN.
    channel.AddKey(MakeKey({1.0f, 2.0f, -1.0f, 0.5f, 0.25f, 0.75f}));
    channel.AddKey(MakeKey({1.0f, 2.0f, -0.5f, 0.125f, 1.0f, 0.0f}));
    // The newer key went in front: its out-handle and the older key's in-handle are kept.
    EXPECT_EQ(channel.GetCurveKey(0)->outTangent, (Math::Vector2f{1.0f, 0.0f}));
    // These are the values of the key added first, which now stands at index 1.
    EXPECT_EQ(channel.GetCurveKey(1)->inTangent, (Math::Vector2f{-1.0f, 0.5f}));
}

TEST(CurveChannel, RemoveRedundantKeys)
{
    const int32_t lin = NIS::TangentLinear;
    const int32_t smooth = NIS::TangentSmooth;
    struct Case
    {
        std::vector<KeySpec> keys;
        std::vector<float> remainingTimes;
    };
    // The line from (0, 0) to (2, 2) passes through 1 at time 1. A middle key at 1.005 is 0.005
    // off and goes; one at 1.02 is 0.02 off and stays. The second row differs from the first just
    // in the smooth in mode of its middle key, which is enough to keep it. In the last row two
    // keys 0.00005 apart with equal values become one, and the later time survives.
    const Case cases[] = {
        {{{0.0f, 0.0f, -1, 0, 1, 0, lin, lin},
          {1.0f, 1.005f, -1, 0, 1, 0, lin, lin},
          {2.0f, 2.0f, -1, 0, 1, 0, lin, lin}},
         {0.0f, 2.0f}},
        {{{0.0f, 0.0f, -1, 0, 1, 0, lin, lin},
          {1.0f, 1.005f, -1, 0, 1, 0, smooth, lin},
          {2.0f, 2.0f, -1, 0, 1, 0, lin, lin}},
         {0.0f, 1.0f, 2.0f}},
        {{{0.0f, 0.0f, -1, 0, 1, 0, lin, lin},
          {1.0f, 1.02f, -1, 0, 1, 0, lin, lin},
          {2.0f, 2.0f, -1, 0, 1, 0, lin, lin}},
         {0.0f, 1.0f, 2.0f}},
        {{{1.0f, 3.0f}, {1.00005f, 3.0f}}, {1.00005f}},
    };
    for (const Case& c : cases)
    {
        NIS::CurveChannel channel(-10.0f, 10.0f);
        for (const KeySpec& spec : c.keys)
        {
            channel.AddKey(MakeKey(spec));
        }
        channel.RemoveRedundantKeys();
        std::vector<float> times;
        for (size_t i = 0; i < channel.GetKeyCount(); ++i)
        {
            times.push_back(channel.GetKey(i)->GetTime());
        }
        EXPECT_EQ(times, c.remainingTimes);
    }
}

TEST(Channel, CopiesKeepTheirIdsOnlyWhenAsked)
{
    auto source = MakeCurve({{0.0f, 1.0f, -1, 0, 0.5f, 0.25f}, {2.0f, 3.0f}});
    // Set by hand to a value of its own, so that a copy which took over just time, value and
    // tangents would be noticed.
    source->GetCurveKey(0)->flag = 7;
    for (const bool keepIds : {true, false})
    {
        NIS::CurveChannel copy(source->minimum, source->maximum);
        copy.AddKey(MakeKey({5.0f, 5.0f}));  // replaced
        // The counter points at the next id to be given. It is read after the throwaway key has
        // taken its own, so the two copied keys must get next and next + 1.
        const int32_t next = *NIS::EventIdCounter::Get();
        copy.CopyFrom(*source, keepIds);
        ASSERT_EQ(copy.GetKeyCount(), 2u);
        EXPECT_EQ(copy.GetCurveKey(0)->flag, 7);
        EXPECT_EQ(copy.GetCurveKey(0)->outTangent, source->GetCurveKey(0)->outTangent);
        EXPECT_EQ(copy.GetKey(1)->GetTime(), 2.0f);
        if (keepIds)
        {
            EXPECT_EQ(IdsOf(copy), IdsOf(*source));
        }
        else
        {
            EXPECT_EQ(IdsOf(copy), (std::vector<int32_t>{next, next + 1}));
        }
        // The bytes agree even for the copy with new ids, which shows that key ids are not part of
        // the saved form.
        EXPECT_EQ(nistest::SaveBytes(copy), nistest::SaveBytes(*source));
    }
}

// Save, load, save: equal bytes, for a curve channel with every header field set and for a
// plain channel of curve keys.
TEST(ChannelChunks, SaveLoadSaveGivesEqualBytes)
{
    auto curve = MakeCurve({{0.0f, 1.0f, -0.5f, 0.1f, 0.5f, 0.2f, 1, 2}, {1.5f, -2.0f}});
    curve->bezierMode = true;
    curve->constant = true;
    curve->clipBefore = 1;
    curve->clipAfter = 3;
    curve->GetCurveKey(1)->flag = 9;
    const Bytes curveBytes = nistest::SaveBytes(*curve);
    // The value range is not among the stored header fields, so the loading side has to supply it.
    NIS::CurveChannel loaded(curve->minimum, curve->maximum);
    testsupport::Read(curveBytes, [&](fs::Chunky& c)
                      { NIS::LoadChannel(c, loaded, NIS::EventIdCounter::Get()); });
    EXPECT_EQ(loaded.GetKeyCount(), 2u);
    EXPECT_TRUE(loaded.bezierMode);
    EXPECT_EQ(loaded.clipAfter, 3u);
    EXPECT_EQ(nistest::SaveBytes(loaded), curveBytes);

    NIS::Channel plain(NIS::kEventCurveKey);
    plain.AddKey(MakeKey({0.25f, 4.0f}));
    const Bytes plainBytes = nistest::SaveBytes(plain);
    NIS::Channel plainLoaded(NIS::kEventCurveKey);
    testsupport::Read(plainBytes, [&](fs::Chunky& c)
                      { NIS::LoadChannel(c, plainLoaded, NIS::EventIdCounter::Get()); });
    EXPECT_EQ(plainLoaded.GetKeyCount(), 1u);
    EXPECT_EQ(nistest::SaveBytes(plainLoaded), plainBytes);
}

// A 'CHNL' folder of the given stored kind holding one curve key chunk of the given time.
Bytes ChannelOfKind(uint32_t storedKind, float time, int32_t count = 1)
{
    return testsupport::Write(
        [&](fs::Chunky& c)
        {
            c.WriteFolderChunk("CHNL", 2000);
            c.WriteDataChunk("HEAD", 2000);
            // Count and kind are written as given, while one curve key always follows. That lets a
            // test claim more keys than there are, or a kind that does not fit.
            c.GetAdapter().WriteInt32(count);
            c.GetAdapter().WriteUInt32(storedKind);
            c.PopChunk();
            NIS::EventCurveKey key(1, time);
            key.Save(c);
            c.PopChunk();
        });
}

// keyKind is what the receiving channel holds and need not match the kind stored in the bytes.
// firstTime is left alone when no key was loaded.
size_t LoadedKeys(const Bytes& bytes, uint32_t keyKind, float* firstTime = nullptr)
{
    NIS::Channel channel(keyKind);
    testsupport::Read(
        bytes, [&](fs::Chunky& c) { NIS::LoadChannel(c, channel, NIS::EventIdCounter::Get()); });
    if (firstTime != nullptr && channel.GetKeyCount() > 0)
    {
        *firstTime = channel.GetKey(0)->GetTime();
    }
    return channel.GetKeyCount();
}

TEST(ChannelChunks, LoadingRules)
{
    float time = 0.0f;
    // A time above the limit is lowered to kMaxEventTime and the key still counts, while the
    // negative time below is kept as it stands.
    EXPECT_EQ(LoadedKeys(ChannelOfKind(4, 5000.0f), 4, &time), 1u);
    EXPECT_EQ(time, NIS::kMaxEventTime);
    EXPECT_EQ(LoadedKeys(ChannelOfKind(4, -3.0f), 4, &time), 1u);
    EXPECT_EQ(time, -3.0f);
    // The dialogue kind and unknown kinds have no loader: no keys, the folder is passed over.
    EXPECT_EQ(LoadedKeys(ChannelOfKind(9, 1.0f), 9), 0u);
    EXPECT_EQ(LoadedKeys(ChannelOfKind(77, 1.0f), 4), 0u);
    // Keys of another kind than the channel holds are not taken in.
    EXPECT_EQ(LoadedKeys(ChannelOfKind(4, 1.0f), 5), 0u);
}

TEST(ChannelChunks, NonFiniteTimesCountsAndTruncationsAreRefused)
{
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()})
    {
        // Infinity is refused outright and not lowered to the limit as 5000 is.
        EXPECT_THROW(LoadedKeys(ChannelOfKind(4, bad), 4), fs::Chunky::Exception) << bad;
    }
    // A count the folder cannot back ends at the first missing chunk; a negative one is refused.
    EXPECT_THROW(LoadedKeys(ChannelOfKind(4, 1.0f, 2000000000), 4), fs::ByteStream::Exception);
    EXPECT_THROW(LoadedKeys(ChannelOfKind(4, 1.0f, -1), 4), fs::ByteStream::Exception);

    auto curve = MakeCurve({{0.0f, 1.0f}, {1.5f, -2.0f}});
    const Bytes bytes = nistest::SaveBytes(*curve);
    // Runs over each proper prefix, the empty one included, and stops one byte short of the whole,
    // which would load.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        NIS::CurveChannel channel(0.0f, 1.0f);
        EXPECT_ANY_THROW(testsupport::Read(
            prefix, [&](fs::Chunky& c) { NIS::LoadChannel(c, channel, nullptr); }))
            << size;
    }
}

TEST(ChannelChunks, NonFiniteKeyValuesAndTangentsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int field = 0; field < 5; ++field)
    {
        NIS::EventCurveKey key(1, 0.5f);
        // The five floats of a key as pointers, so that each pass spoils exactly one and leaves
        // the other four valid.
        float* fields[] = {&key.value, &key.inTangent.x, &key.inTangent.y, &key.outTangent.x,
                           &key.outTangent.y};
        *fields[field] = nan;
        const Bytes bytes = nistest::SaveBytes(key);
        EXPECT_THROW(testsupport::Read(
                         bytes, [](fs::Chunky& c) { (void)NIS::EventCurveKey::Load(c, nullptr); }),
                     fs::Chunky::Exception)
            << field;
    }
}
TEST(ChannelChunks, KeysOfOneTimeLoadInTheFilesOrder)
{
    // Written as they stand (not through AddKey, which puts a newer key of a time in front).
    const Bytes bytes = testsupport::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("CUCH", 2000);
            c.WriteDataChunk("HEAD", 2000);
            c.GetAdapter().WriteInt32(3);
            c.GetAdapter().WriteUInt32(4);
            // The curve header goes on after the count and kind with two bytes and two 32-bit
            // numbers, which the plain 'CHNL' header above does not have.
            c.GetAdapter().WriteUInt8(0);
            c.GetAdapter().WriteUInt8(0);
            c.GetAdapter().WriteUInt32(0);
            c.GetAdapter().WriteUInt32(0);
            c.PopChunk();
            for (const float value : {1.0f, 2.0f, 3.0f})
            {
                // Values 1 and 2 get time 1.0 and value 3 gets 0.5, so the file itself is out of
                // time order.
                NIS::EventCurveKey key(1, value == 3.0f ? 0.5f : 1.0f);
                key.value = value;
                key.Save(c);
            }
            c.PopChunk();
        });
    NIS::CurveChannel channel(-10.0f, 10.0f);
    testsupport::Read(
        bytes, [&](fs::Chunky& c) { NIS::LoadChannel(c, channel, NIS::EventIdCounter::Get()); });
    ASSERT_EQ(channel.GetKeyCount(), 3u);
    // The key at 0.5 moves to the front, and 1 stays ahead of 2 as in the file. Adding the same
    // three through AddKey would give 3, 2, 1.
    EXPECT_EQ(channel.GetCurveKey(0)->value, 3.0f);
    EXPECT_EQ(channel.GetCurveKey(1)->value, 1.0f);
    EXPECT_EQ(channel.GetCurveKey(2)->value, 2.0f);
    const Bytes saved = nistest::SaveBytes(channel);
    NIS::CurveChannel again(-10.0f, 10.0f);
    testsupport::Read(
        saved, [&](fs::Chunky& c) { NIS::LoadChannel(c, again, NIS::EventIdCounter::Get()); });
    // A loader that turned keys of equal time round would swap them on each load, and the second
    // save would differ from the first.
    EXPECT_EQ(nistest::SaveBytes(again), saved);
}
}  // namespace
