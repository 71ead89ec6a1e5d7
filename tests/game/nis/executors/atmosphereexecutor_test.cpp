/*
 * Plays an atmosphere stream through a player and compares what reaches a recording atmosphere.
 * Each test fills the optional properties of one stream with curves or events before it calls
 * Start, then seeks or updates and reads the recorded values. Curves are sampled at the current
 * time, while events are replayed in order up to it.
 */
#include "game/nis/executors/atmosphereexecutor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/nis/colourcontroller.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/streams/kindstreams.h"
#include "scenetestcinematic.h"

namespace
{
constexpr uint32_t kStream = 11;

// Adds the optional controller first, as the stream has none for an index until then, and the
// expectation fails if it gets no slot. Ramp calls this itself; AddEvent does not, so an event
// property must be added before its first event.
NIS::Controller& Property(NIS::AtmosphereStreamInfo& info, int32_t index)
{
    EXPECT_NE(info.AddOptionalController(index, 0), 0);
    return const_cast<NIS::Controller&>(*info.GetPropertyController(index));
}

// Two settings of every curve the executor applies: `from` at 0 s and `to` at 2 s.
void Ramp(NIS::AtmosphereStreamInfo& info, int32_t index, float from, float to)
{
    // The reference cast throws if the index belongs to a property that is not a float curve.
    auto& curve = dynamic_cast<NIS::FloatController&>(Property(info, index));
    curve.SetValueAtTime(0.0f, from);
    curve.SetValueAtTime(2.0f, to);
}

// Hands the event to the channel but returns a reference, so a caller can fill in its fields
// afterwards. Moving the unique_ptr leaves the event at its address. The time is fixed at
// construction, because the key is placed by it.
template <class EventT>
EventT& AddEvent(NIS::AtmosphereStreamInfo& info, int32_t index, float time)
{
    NIS::Channel& channel =
        *const_cast<NIS::Controller*>(info.GetPropertyController(index))->GetChannel();
    auto event = std::make_unique<EventT>(NIS::EventIdCounter::Next(), time);
    EventT& kept = *event;
    channel.AddKey(std::move(event));
    return kept;
}

// One curve and the name its value is recorded under. Indices 10 and 13 are missing from the table
// because they must not be recorded.
struct Setting
{
    int32_t index;
    const char* applied;  // as the recorder names it
    float from;
    float to;
};
const Setting kSettings[] = {
    {1, "sun intensity", 1.0f, 3.0f}, {2, "shadow intensity", 0.2f, 0.6f},
    {3, "inclination", 10.0f, 50.0f}, {4, "declination", 40.0f, 80.0f},
    {5, "sky rotation", 0.0f, 90.0f}, {6, "sky scale", 1.0f, 5.0f},
    {7, "desaturation", 0.0f, 1.0f},  {8, "exposure low", 0.1f, 0.3f},
    {9, "exposure high", 0.6f, 1.0f}, {11, "fog start", 100.0f, 300.0f},
    {12, "fog end", 400.0f, 800.0f},
};

struct AtmosphereCinematic : nistest::SceneTestCinematic
{
    AtmosphereCinematic()
    {
        auto made = std::make_unique<NIS::AtmosphereStreamInfo>();
        // Taken before the move below empties `made`; the stream owns the object from then on.
        info = made.get();
        cinematic->AddStream(std::make_unique<NIS::AtmosphereStream>(kStream, std::move(made)));
    }
    NIS::AtmosphereStreamInfo* info = nullptr;
};

TEST(AtmosphereExecutorTest, ValuesLieBetweenTwoSettings)
{
    AtmosphereCinematic c;
    for (const Setting& s : kSettings)
    {
        Ramp(*c.info, s.index, s.from, s.to);
    }
    Ramp(*c.info, 10, 0.0f, 1.0f);  // the blur threshold is not applied
    Ramp(*c.info, 13, 0.0f, 100.0f);
    auto& sun = dynamic_cast<NIS::ColourController&>(Property(*c.info, 0));
    // An initial value with no keys, so the same colour must be applied at every sampled time.
    sun.SetInitialValue(0xFF8040C0u);
    struct Case
    {
        float time;
        float share;  // of the way from the first setting to the second
    };
    // The share is time / 2 s, held at 1 past the second setting. Sun intensity at 1 s is 1 + (3 -
    // 1) * 0.5 = 2, and at 3 s it stays at 3.
    for (const Case& k : {Case{0.0f, 0.0f}, Case{1.0f, 0.5f}, Case{2.0f, 1.0f}, Case{3.0f, 1.0f}})
    {
        SCOPED_TRACE(k.time);
        c.Start().SetTime(k.time);
        for (const Setting& s : kSettings)
        {
            SCOPED_TRACE(s.applied);
            ASSERT_EQ(c.atmosphere.values.count(s.applied), 1u);
            // The tolerance grows with the value: 0.004 for a sun intensity of 3, about 0.8 for a
            // fog end of 800.
            EXPECT_NEAR(c.atmosphere.values[s.applied], s.from + (s.to - s.from) * k.share,
                        1.0e-3f * (1.0f + s.to));
        }
        EXPECT_EQ(c.atmosphere.values["sun colour"], static_cast<float>(0xFF8040C0u));
        // The eleven curves and the sun colour. Anything recorded for curves 10 or 13 would raise
        // the count.
        EXPECT_EQ(c.atmosphere.values.size(), std::size(kSettings) + 1);
        // Without this, a value left from the time before could hide one that was not applied.
        c.atmosphere.values.clear();
    }
    // Between the settings the values move on: a quarter of the way is below halfway.
    c.Start().SetTime(0.5f);
    // Just a range, so the test does not depend on the shape of the curve between its settings.
    EXPECT_GT(c.atmosphere.values["sun intensity"], 1.0f);
    EXPECT_LT(c.atmosphere.values["sun intensity"], 2.0f);
}

TEST(AtmosphereExecutorTest, TheSunTurnsOnlyWithBothAnglesAndOnlyOnNewFrames)
{
    AtmosphereCinematic c;
    Ramp(*c.info, 3, 10.0f, 50.0f);
    NIS::Player& player = c.Start();
    player.Update(0.5f);
    // There is an inclination curve but no declination, so the sun is not turned at all.
    EXPECT_EQ(c.atmosphere.values.count("inclination"), 0u);

    AtmosphereCinematic d;
    Ramp(*d.info, 1, 1.0f, 3.0f);
    d.Start();
    // A second executor on the same player and recorder, called by hand so that the test can
    // choose the newFrame flag. The same step is sent twice and differs in that flag alone.
    NIS::AtmosphereExecutor executor(*d.player, &d.atmosphere);
    NIS::StreamInstance& instance =
        *d.player->GetInstance(NIS::StreamKindKey(NIS::StreamKind::Atmosphere), kStream);
    d.atmosphere.values.clear();
    NIS::UpdateInfo between;
    between.time = 1.0f;
    between.frameTime = 1.0f;
    between.frameRate = 8.0f;
    between.newFrame = false;
    executor.Update(between, instance);
    EXPECT_TRUE(d.atmosphere.values.empty());
    between.newFrame = true;
    executor.Update(between, instance);
    EXPECT_NEAR(d.atmosphere.values["sun intensity"], 2.0f, 1.0e-3f);
}

TEST(AtmosphereExecutorTest, ASeekReplaysTheEventsUpToItsTimeOnly)
{
    AtmosphereCinematic c;
    Property(*c.info, 20);
    Property(*c.info, 21);
    AddEvent<NIS::EventFog>(*c.info, 20, 1.0f).gradientA = {{0.0f, 0xFF000001u}};
    AddEvent<NIS::EventFog>(*c.info, 20, 3.0f).gradientA = {{0.0f, 0xFF000003u}};
    AddEvent<NIS::EventBool>(*c.info, 21, 0.5f).value = false;
    AddEvent<NIS::EventBool>(*c.info, 21, 1.5f).value = true;
    AddEvent<NIS::EventBool>(*c.info, 21, 2.5f).value = false;
    NIS::Player& player = c.Start();
    // At 2 s the fog of 1 s has been applied and the one of 3 s has not. Both earlier reflection
    // switches arrive, in order, not just the last.
    player.SetTime(2.0f);
    ASSERT_EQ(c.atmosphere.fogs.size(), 1u);
    EXPECT_EQ(c.atmosphere.fogs[0][0].colour, 0xFF000001u);
    EXPECT_EQ(c.atmosphere.reflections, (std::vector<bool>{false, true}));
    // Played on from there: the later events follow in their frames.
    player.Play();
    // Goes from 2 s to 3.5 s and so passes the events at 2.5 s and 3 s, without repeating the
    // earlier ones.
    player.Update(1.5f);
    ASSERT_EQ(c.atmosphere.fogs.size(), 2u);
    EXPECT_EQ(c.atmosphere.fogs[1][0].colour, 0xFF000003u);
    EXPECT_EQ(c.atmosphere.reflections, (std::vector<bool>{false, true, false}));
}

TEST(AtmosphereExecutorTest, NisModeKeyValuesRaiseAndLowerTheCinematicMode)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> pairs;
        int32_t count;
    };
    // The count does not stack. From 1 after the start, "on" twice leaves it at 1 and a single
    // "off" brings it to 0; a further "off" does not take it below 0. Other keys and unknown
    // values change nothing.
    const Case cases[] = {
        {{{"nismode", "on"}, {"nismode", "on"}, {"nismode", "off"}}, 0},
        {{{"nismode", "off"}, {"nismode", "on"}}, 1},
        {{{"nismode", "off"}, {"nismode", "off"}}, 0},
        {{{"nismode", "off"}, {"other", "on"}, {"nismode", "maybe"}}, 0},
    };
    for (const Case& k : cases)
    {
        AtmosphereCinematic c;
        Property(*c.info, 22);
        // Half a second apart, so the pairs run in the order listed and the last, at 1.5 s, lies
        // well inside the update of 3 s.
        float time = 0.5f;
        for (const auto& [key, value] : k.pairs)
        {
            auto& event = AddEvent<NIS::EventKeyValue>(*c.info, 22, time);
            event.key = NIS::NISDictionary().GetKey(key);
            event.value = NIS::NISDictionary().GetKey(value);
            time += 0.5f;
        }
        NIS::Player& player = c.Start();
        EXPECT_EQ(player.GetCinematicModeCount(), 1);  // raised by the start
        player.Update(3.0f);
        EXPECT_EQ(player.GetCinematicModeCount(), k.count);
    }
}
}  // namespace
