/*
 * Plays tones and voice through a real OpenAL device that writes a wave file, then examines that
 * file for when sounds start, when they end and how loud they are. Each test notes the output
 * clock when it acts, lets the output run on with RunUntil, and compares the noted times with
 * those found in the recording. The wave output has to be configured before a driver opens its
 * device, so that happens once, ahead of the tests. The fixture then starts driver and library for
 * each test and removes the recording at the end.
 */
#include "engine/murmel/openaloutput.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/containerpool.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/voicestream.h"
#include "engine/murmel/volumemanager.h"
#include "support/openalwave.h"
#include "wavetesting.h"

// These tests hear what is played, through OpenAL Soft's wave-file output.
namespace
{
// The tolerance for times in the recording, about 33 ms.
constexpr float kFrame = 1.0f / 30.0f;
using testsupport::OpenALWave;

// Initialised at namespace scope so that it runs before a test creates a driver. SetUp checks the
// result.
const bool g_waveDriver = OpenALWave::Configure();

class OpenALOutputTest : public ::testing::Test
{
protected:
    // A failed assertion here ends SetUp, and the test body is then skipped. TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(g_waveDriver);
        m_waves.Put("dev/low", murmeltest::Tone(0.2f, 440.0f));
        m_waves.Put("dev/high", murmeltest::Tone(0.3f, 880.0f));
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 32, 16, 2, 0, 0));
        // init() can succeed without a device, as the library then falls back to the frame clock.
        // Nothing would be recorded, so that case has to fail here.
        ASSERT_TRUE(Driver().hasDevice()) << "OpenAL Soft's wave output does not open";
        murmel::Setup setup;
        setup.wavPath = murmeltest::WaveFolder::kWavPath;
        ASSERT_TRUE(murmel::startup(setup));
    }
    void TearDown() override
    {
        // The library goes before the driver, and the recording is removed last, when the driver
        // no longer plays into it.
        murmel::shutdown();
        murmel::AudioDriver::Release();
        std::filesystem::remove(OpenALWave::OutputPath());
    }

    static murmel::AudioDriver& Driver() { return *murmel::AudioDriver::Instance(); }
    static murmel::ContainerPool& Pool()
    {
        return murmel::Singleton<murmel::ContainerPool>::instance();
    }

    // As a member it is destroyed after TearDown, so the wave files outlast the library that plays
    // them.
    murmeltest::WaveFolder m_waves;
};

TEST_F(OpenALOutputTest, TonesAreHeardFromWhenTheyStartUntilTheyEndOrStop)
{
    // A short silence first, so that the start of the tone stands out in the recording.
    ASSERT_TRUE(OpenALWave::RunUntil(0.1));
    const double lowStart = OpenALWave::Clock();
    murmel::PooledHandle low;
    ASSERT_TRUE(Pool().play("dev/low", "NIS", low));
    EXPECT_TRUE(low->audible());

    // The tone ends after 0.2 s, which leaves about 0.3 s of silence, enough to keep the two tones
    // apart in the recording.
    ASSERT_TRUE(OpenALWave::RunUntil(lowStart + 0.5));
    EXPECT_FALSE(low->active()) << "a 0.2 s tone has played out";
    EXPECT_NEAR(low->elapsed(), 0.2f, kFrame);

    const double highStart = OpenALWave::Clock();
    murmel::PooledHandle high;
    ASSERT_TRUE(Pool().play("dev/high", "NIS", high));
    // Halfway through the 0.3 s tone, so it must still be active and stopping it must cut it
    // short.
    ASSERT_TRUE(OpenALWave::RunUntil(highStart + 0.15));
    EXPECT_TRUE(high->active());
    // The cursor follows the device: read in an update, between two readings of its clock.
    const double before = OpenALWave::Clock();
    // A zero step adds no frame time but refreshes the cursor from the device. The true position
    // then lies between the two clock readings, each widened by one frame.
    murmel::update(0.0f);
    const double after = OpenALWave::Clock();
    EXPECT_GE(static_cast<double>(high->elapsed()), before - highStart - double{kFrame});
    EXPECT_LE(static_cast<double>(high->elapsed()), after - highStart + double{kFrame});
    const double highStop = OpenALWave::Clock();
    Pool().release(high, 1);
    ASSERT_TRUE(OpenALWave::RunUntil(highStop + 0.3));

    const murmel::WaveData heard = OpenALWave::Heard();
    const auto sounds = OpenALWave::Sounds(heard);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_NEAR(sounds[0].first, lowStart, kFrame);
    EXPECT_NEAR(sounds[0].second, lowStart + 0.2, kFrame);
    EXPECT_NEAR(sounds[1].first, highStart, kFrame);
    EXPECT_NEAR(sounds[1].second, highStop, kFrame) << "the stopped tone ends where it stopped";
}

TEST_F(OpenALOutputTest, AVolumeLayerLowersItsGroupUntilItIsRestored)
{
    murmel::VolumeManager& volumes = murmel::Singleton<murmel::VolumeManager>::instance();
    double starts[3] = {};
    // The expected loudness of each round relative to the first: untouched, lowered by a layer,
    // and restored.
    const float levels[3] = {1.0f, 0.25f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        if (i == 1)
        {
            ASSERT_TRUE(volumes.set("NIS", "NIS", 0.25f, 0.0f, false));
        }
        if (i == 2)
        {
            ASSERT_TRUE(volumes.setAll("NIS", 1.0f, 0.0f));
        }
        // Rounds are due at 0.1, 0.5 and 0.9 s. Each runs for 0.35 s, so the 0.3 s tone is over
        // before the next one begins.
        ASSERT_TRUE(OpenALWave::RunUntil(0.1 + 0.4 * i));
        starts[i] = OpenALWave::Clock();
        murmel::PooledHandle tone;
        ASSERT_TRUE(Pool().play("dev/high", "NIS", tone));
        ASSERT_TRUE(OpenALWave::RunUntil(starts[i] + 0.35));
    }
    const murmel::WaveData heard = OpenALWave::Heard();
    // The window from 0.05 to 0.25 s lies well inside the 0.3 s tone, so small timing errors do
    // not let silence in.
    const int full = OpenALWave::Peak(heard, starts[0] + 0.05, starts[0] + 0.25);
    // Later peaks are divided by this one, so a silent or nearly silent recording has to stop the
    // test first.
    ASSERT_GT(full, 1000);
    for (int i = 1; i < 3; ++i)
    {
        const int peak = OpenALWave::Peak(heard, starts[i] + 0.05, starts[i] + 0.25);
        // With a full peak of 8000, the lowered round would have to peak between 1600 and 2400.
        EXPECT_NEAR(static_cast<float>(peak) / static_cast<float>(full), levels[i], 0.05f) << i;
    }
}
TEST_F(OpenALOutputTest, StopMethodTwoFadesAHeardSoundOutOverHalfASecond)
{
    // The tone would last until about 2.1 s, while the test listens until about 1.4 s, so silence
    // before that comes from the stop and not from the end of the data.
    m_waves.Put("dev/long", murmeltest::Tone(2.0f, 660.0f));
    ASSERT_TRUE(OpenALWave::RunUntil(0.1));
    murmel::PooledHandle tone;
    ASSERT_TRUE(Pool().play("dev/long", "NIS", tone));
    ASSERT_TRUE(OpenALWave::RunUntil(0.4));
    const double stop = OpenALWave::Clock();
    Pool().release(tone, 2);
    ASSERT_TRUE(OpenALWave::RunUntil(stop + 1.0));

    const murmel::WaveData heard = OpenALWave::Heard();
    const int before = OpenALWave::Peak(heard, stop - 0.2, stop);
    // The window is centred on 0.25 s, the middle of the fade, where about half the loudness
    // should be left. The bounds of a quarter and three quarters rule out both an immediate stop
    // and no fade at all.
    const int halfway = OpenALWave::Peak(heard, stop + 0.2, stop + 0.3);
    ASSERT_GT(before, 1000);
    EXPECT_LT(halfway, before * 3 / 4) << "fading";
    EXPECT_GT(halfway, before / 4) << "still heard";
    const auto sounds = OpenALWave::Sounds(heard);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0].second, stop + 0.5, 2.0 * double{kFrame}) << "silent once faded";
}
// A talker's voice arrives in pieces and is heard as one sound, from when it starts for as long
// as it lasts.
TEST_F(OpenALOutputTest, AVoiceStreamIsHeardAsItsPiecesArrive)
{
    const murmel::WaveData tone = murmeltest::Tone(0.3f, 440.0f, 16000);
    // Pieces are cut by sample count, which equals the frame count only for one channel.
    ASSERT_EQ(tone.channels, 1);
    ASSERT_TRUE(OpenALWave::RunUntil(0.1));
    const double start = OpenALWave::Clock();
    const size_t piece = tone.samples.size() / 3;
    // Three pieces of about 0.1 s each are handed over at once. The bound is 3 * piece, so up to
    // two samples left over by the division are dropped.
    for (size_t at = 0; at < 3 * piece; at += piece)
    {
        ASSERT_TRUE(murmel::playVoiceStream(9, tone.samples.data() + at, piece, 16000));
    }
    murmel::VoiceStreamState state;
    ASSERT_TRUE(murmel::getVoiceStream(9, state));
    EXPECT_TRUE(state.onDevice);
    ASSERT_TRUE(OpenALWave::RunUntil(start + 0.6));
    ASSERT_TRUE(murmel::getVoiceStream(9, state));
    EXPECT_EQ(state.pendingSeconds, 0.0);
    murmel::stopVoiceStream(9);

    const auto sounds = OpenALWave::Sounds(OpenALWave::Heard());
    // A noticeable gap between the pieces would split the voice into several sounds.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0].first, start, kFrame);
    EXPECT_NEAR(sounds[0].second, start + 0.3, kFrame);
}
}  // namespace
