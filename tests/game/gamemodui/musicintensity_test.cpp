// The combat music's intensity: the weight of zones by distance, the filter and its floor, the
// script's lock, the "Combat" control of the silent audio library, the tuning file and the
// debug display.

#include "game/gamemodui/musicintensity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/controlsource.h"
#include "engine/murmel/murmel.h"
#include "engine/util/debugrender.h"

namespace
{
using Zones = std::vector<SpeechCombatZones::ZoneCopy>;

// The silent audio library with the control "Combat" while the object lives.
class CombatControl
{
public:
    CombatControl()
    {
        murmel::AudioDriver* driver = murmel::AudioDriver::Create();
        // The driver may already be initialised when a later test in the same process builds this
        // object, and is then left as it is.
        if (!driver->isInitialized())
        {
            driver->init(false, 44100, 80, 16, 2, 0, 0);
        }
        murmel::Setup setup;
        // The control has to be named in the setup before startup, otherwise the music would have
        // no "Combat" to set and Value could not read it.
        setup.globalControls = {"Combat"};
        murmel::startup(setup);
    }
    // Each test that uses the library closes it again, which the test that needs the library to be
    // absent relies on.
    ~CombatControl() { murmel::shutdown(); }
    // A copy would shut the library down a second time, or while the first object still needs it.
    CombatControl(const CombatControl&) = delete;
    CombatControl& operator=(const CombatControl&) = delete;

    static float Value()
    {
        // -1 is outside the values the music sets here, so a read that failed cannot pass for a
        // real one.
        float value = -1.0f;
        EXPECT_TRUE(murmel::ControlSource::getGlobal("Combat", value));
        return value;
    }
};

// The distance runs on the ground from the camera to the zone's edge. Up to 60 the weight is 1 and
// past 200 it is 0; between them it is 1 / sqrt(distance - 60). The zone at (5, 165) with radius
// 10 is 170 - 10 = 160 away, so it weighs 1 / sqrt(100) = 0.1. Weights are added without a cap at
// 1.
TEST(MusicIntensityTest, ZonesWeighByTheirDistanceFromTheCamera)
{
    CombatControl audio;
    struct Case
    {
        const char* what;
        Zones zones;
        float immediate;
    };
    // Defaults: factor 0.5, minimum 60, maximum 200; the camera at (5, 0, -5).
    const Case cases[] = {
        {"none", {}, 0.0f},
        {"nearer than the minimum weighs 1", {{35.0f, -5.0f, 10.0f}}, 1.0f},
        {"the camera inside a small zone", {{5.0f, -5.0f, 0.25f}}, 1.0f},
        {"160 past the radius", {{5.0f, 165.0f, 10.0f}}, 0.1f},
        {"exactly at the maximum", {{215.0f, -5.0f, 10.0f}}, 1.0f / std::sqrt(140.0f)},
        {"past the maximum", {{216.0f, -5.0f, 10.0f}}, 0.0f},
        {"two add up", {{35.0f, -5.0f, 10.0f}, {5.0f, 165.0f, 10.0f}}, 1.1f},
    };
    for (const Case& c : cases)
    {
        // A new object for each row, so the filter starts from 0 and one update shows a tenth of
        // the immediate value.
        MusicIntensity music;
        // The camera's height of 50 must not count; otherwise the distances in the table would not
        // come out.
        music.Update(1.0f, {5.0f, 50.0f, -5.0f}, c.zones);
        EXPECT_NEAR(music.GetImmediate(), c.immediate, 1e-5f) << c.what;
        // One second at filter 0.1 moves a tenth of the way, and the control takes it.
        EXPECT_NEAR(music.GetCurrent(), c.immediate * 0.1f, 1e-6f) << c.what;
        EXPECT_FLOAT_EQ(CombatControl::Value(), music.GetCurrent()) << c.what;
        EXPECT_EQ(music.GetControlSetCount(), 1u) << c.what;
    }
}

TEST(MusicIntensityTest, FarFromTheFightingTheMusicDecaysToExactlyZero)
{
    CombatControl audio;
    MusicIntensity music;
    const Zones near = {{0.0f, 0.0f, 10.0f}};
    music.Update(10.0f, {}, near);  // filter x dt = 1: current reaches the immediate value
    ASSERT_FLOAT_EQ(music.GetCurrent(), 1.0f);
    // The zone's edge is 1990 away, far past the maximum of 200, so its weight is exactly 0.
    const Zones far = {{2000.0f, 0.0f, 10.0f}};
    float previous = music.GetCurrent();
    int frames = 0;
    // The limit on frames only keeps a decay that never reaches 0 from hanging the test.
    while (music.GetCurrent() > 0.0f && frames < 10000)
    {
        music.Update(0.5f, {}, far);
        ++frames;
        EXPECT_EQ(music.GetImmediate(), 0.0f);
        if (music.GetCurrent() > 0.0f)
        {
            // Each step closes filter x dt = 0.1 x 0.5 = 0.05 of the gap to 0, which leaves 0.95
            // of the value.
            EXPECT_FLOAT_EQ(music.GetCurrent(), previous * 0.95f);
            EXPECT_GE(music.GetCurrent(), MusicIntensity::kFloor);
            previous = music.GetCurrent();
        }
    }
    EXPECT_EQ(music.GetCurrent(), 0.0f);
    EXPECT_LT(previous * 0.95f, MusicIntensity::kFloor);  // the step that would fall below
    EXPECT_EQ(CombatControl::Value(), 0.0f);
    // One set for the first update and one for each frame of the loop, including the frame that
    // reached 0, so the control also receives the final zero.
    EXPECT_EQ(music.GetControlSetCount(), static_cast<uint32_t>(frames) + 1);

    // An overshoot below 0 (filter x dt above 1) is 0 as well.
    music.SetFilterFactor(3.0f);
    music.Update(10.0f, {}, near);
    // The step is now 3 times the gap, so a value v would land at v - 3v = -2v.
    music.Update(1.0f, {}, far);
    EXPECT_EQ(music.GetCurrent(), 0.0f);
}

TEST(MusicIntensityTest, TheLockedValueWinsOverTheZonesUntilUnlocked)
{
    CombatControl audio;
    MusicIntensity music;
    const Zones near = {{0.0f, 0.0f, 10.0f}};
    music.SetLocked(0.25f);
    EXPECT_TRUE(music.IsLocked());
    // The step is 0.1 x 5 = 0.5 of the gap, so the value goes from 0 to 0.125 and in the next
    // update to 0.1875. The lock replaces the zones' weight but still passes through the filter.
    music.Update(5.0f, {}, near);
    EXPECT_FLOAT_EQ(music.GetImmediate(), 0.25f);
    EXPECT_FLOAT_EQ(music.GetCurrent(), 0.125f);
    music.Update(5.0f, {}, {});  // no zones: still the locked value
    EXPECT_FLOAT_EQ(music.GetImmediate(), 0.25f);
    EXPECT_FLOAT_EQ(music.GetCurrent(), 0.1875f);
    music.Unlock();
    EXPECT_FALSE(music.IsLocked());
    music.Update(5.0f, {}, near);
    EXPECT_FLOAT_EQ(music.GetImmediate(), 1.0f);
}

TEST(MusicIntensityTest, WithoutTheAudioLibraryNothingHappens)
{
    // A precondition: no other test may have left the library running, or the update below would
    // work normally.
    ASSERT_FALSE(murmel::initialized());
    MusicIntensity music;
    music.Update(1.0f, {}, {{0.0f, 0.0f, 10.0f}});
    EXPECT_EQ(music.GetCurrent(), 0.0f);
    EXPECT_EQ(music.GetImmediate(), 0.0f);
    EXPECT_EQ(music.GetControlSetCount(), 0u);
    EXPECT_EQ(music.Describe(), "\"Combat\" set 0 times");
}

TEST(MusicIntensityTest, TheTuningFileSetsTheFourValues)
{
    struct Case
    {
        const char* text;
        bool loads;
        MusicIntensityTuning tuning;
    };
    // Text that loads replaces all four values, and a key that is missing, not a number or NaN
    // (0/0) becomes 0 instead of keeping its default. Text that does not parse changes nothing.
    const Case cases[] = {
        {"combat_factor = 1.5 filter_factor = 0.25 min_distance = 30 max_distance = 90",
         true,
         {1.5f, 0.25f, 30.0f, 90.0f}},
        {"combat_factor = 2", true, {2.0f, 0.0f, 0.0f, 0.0f}},  // a missing key is 0
        {"min_distance = 'far' max_distance = 0/0", true, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"combat_factor = = 3", false, {0.5f, 0.1f, 60.0f, 200.0f}},  // defaults stay
    };
    for (const Case& c : cases)
    {
        MusicIntensity music;
        EXPECT_EQ(music.LoadTuningText(c.text, "musictuning_test"), c.loads) << c.text;
        EXPECT_EQ(music.GetTuning().combatFactor, c.tuning.combatFactor) << c.text;
        EXPECT_EQ(music.GetTuning().filterFactor, c.tuning.filterFactor) << c.text;
        EXPECT_EQ(music.GetTuning().minDistance, c.tuning.minDistance) << c.text;
        EXPECT_EQ(music.GetTuning().maxDistance, c.tuning.maxDistance) << c.text;
    }

    MusicIntensity missing;
    EXPECT_FALSE(missing.LoadTuning(AFL2_SAMPLE_DATA "/no_such_musictuning.lua"));
    EXPECT_EQ(missing.GetTuning().maxDistance, 200.0f);
    MusicIntensity sample;
    ASSERT_TRUE(sample.LoadTuning(AFL2_SAMPLE_DATA "/musictuning.lua"));
    // The sample file holds the same values as the built-in defaults.
    EXPECT_EQ(sample.GetTuning().combatFactor, 0.5f);
    EXPECT_EQ(sample.GetTuning().filterFactor, 0.1f);
    EXPECT_EQ(sample.GetTuning().minDistance, 60.0f);
    EXPECT_EQ(sample.GetTuning().maxDistance, 200.0f);
}

TEST(MusicIntensityTest, TheDebugDisplayShowsTheValues)
{
    CombatControl audio;
    // The debug texts are global, so anything an earlier test left in this frame is cleared first.
    DebugRender::Clear(MusicIntensity::kDebugFrame);
    MusicIntensity music;
    music.ToggleDebug();
    music.ToggleDebug();  // twice: as it was
    EXPECT_FALSE(music.IsDebug());
    // Draws nothing with debugging off, but still moves the music on, which counts in the value
    // displayed later.
    music.Update(1.0f, {}, {{0.0f, 0.0f, 10.0f}});
    EXPECT_TRUE(DebugRender::GetTexts(MusicIntensity::kDebugFrame).empty());

    music.SetDebug(true);
    EXPECT_TRUE(DebugRender::GetDisplay(MusicIntensity::kDebugFrame));
    music.Update(1.0f, {}, {{0.0f, 0.0f, 10.0f}});
    music.Update(1.0f, {}, {{0.0f, 0.0f, 10.0f}});  // drawn again, not added
    const std::vector<DebugRender::StoredText2D> texts =
        DebugRender::GetTexts(MusicIntensity::kDebugFrame);
    // Two lines of text, not four, after two updates: each update replaces what the one before it
    // drew.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Combat:0.500 | Filter:0.100 | Min:60.0 | Max:200.0");
    EXPECT_FLOAT_EQ(texts[0].x, 0.1f);
    EXPECT_FLOAT_EQ(texts[0].y, 0.1f);
    // Three updates have run, the first with debugging off. Each leaves 0.9 of the gap to 1, so
    // the value is 1 - 0.9 x 0.9 x 0.9 = 0.271.
    EXPECT_EQ(texts[1].text, "Combat:0.271 | Immediate:1.000");
    EXPECT_FLOAT_EQ(texts[1].y, 0.12f);
    EXPECT_EQ(texts[1].colour, 0xFFFFFFFFu);

    music.SetDebug(false);
    EXPECT_FALSE(DebugRender::GetDisplay(MusicIntensity::kDebugFrame));
    // Switching off also removes the text already drawn, so no old values stay on the screen.
    EXPECT_TRUE(DebugRender::GetTexts(MusicIntensity::kDebugFrame).empty());
    EXPECT_EQ(music.Describe(), "\"Combat\" set 3 times");
}
}  // namespace
