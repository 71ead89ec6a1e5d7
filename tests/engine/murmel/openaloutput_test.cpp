#include "engine/murmel/openaloutput.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/containerpool.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "support/tempfolder.h"
#include "wavetesting.h"

// These tests hear what is played: OpenAL Soft writes its output into a wave file (its "wave"
// driver), which the tests read back after the device has closed. OpenAL Soft reads its
// settings once per process, before the first device opens, so they are set up here, before
// main.
namespace
{
constexpr float kFrame = 1.0f / 30.0f;

std::string WaveOutputPath()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("afl2-openal-" + std::to_string(getpid()) + ".wav"))
                                        .string();
    return path;
}

const bool g_waveDriver = []
{
    const std::string config = WaveOutputPath() + ".conf";
    std::ofstream(config) << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
                             "sample-type = int16\nperiod_size = 256\n[wave]\nfile = "
                          << WaveOutputPath() << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    std::atexit([] { std::filesystem::remove(WaveOutputPath() + ".conf"); });
    return true;
}();

class OpenALOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_waveDriver);
        m_waves.Put("dev/low", murmeltest::Tone(0.2f, 440.0f));
        m_waves.Put("dev/high", murmeltest::Tone(0.3f, 880.0f));
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 32, 16, 2, 0, 0));
        ASSERT_TRUE(Driver().hasDevice()) << "OpenAL Soft's wave output does not open";
        murmel::Setup setup;
        setup.wavPath = murmeltest::WaveFolder::kWavPath;
        ASSERT_TRUE(murmel::startup(setup));
    }
    void TearDown() override
    {
        murmel::shutdown();
        murmel::AudioDriver::Release();
        std::filesystem::remove(WaveOutputPath());
    }

    static murmel::AudioDriver& Driver() { return *murmel::AudioDriver::Instance(); }
    static murmel::ContainerPool& Pool()
    {
        return murmel::Singleton<murmel::ContainerPool>::instance();
    }
    static double Clock() { return static_cast<double>(Driver().deviceClockNanoseconds()) * 1e-9; }

    // Runs frames of the library until the device has put out `seconds` of sound.
    static void RunUntil(double seconds)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Clock() < seconds)
        {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the device clock stands";
            murmel::update(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        murmel::update(kFrame);
    }

    // Closes the device and reads what it wrote.
    static murmel::WaveData Heard()
    {
        murmel::shutdown();
        murmel::AudioDriver::Release();
        const std::string bytes = testsupport::ReadFile(WaveOutputPath());
        murmel::WaveData wave;
        std::string error;
        EXPECT_TRUE(murmel::ReadWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                     wave, error))
            << error;
        return wave;
    }

    // The loud stretches of the output (louder than `threshold` on any channel, gaps shorter
    // than 5 ms closed), as [start, end) seconds.
    static std::vector<std::pair<double, double>> Sounds(const murmel::WaveData& wave,
                                                         int threshold = 300)
    {
        std::vector<std::pair<double, double>> found;
        const int64_t gap = wave.sampleRate / 200;
        int64_t start = -1;
        int64_t last = -1;
        for (int64_t frame = 0; frame < wave.frameCount(); ++frame)
        {
            bool loud = false;
            for (int32_t c = 0; c < wave.channels; ++c)
            {
                loud =
                    loud || std::abs(wave.samples[static_cast<size_t>(frame * wave.channels + c)]) >
                                threshold;
            }
            if (!loud)
            {
                continue;
            }
            if (start >= 0 && frame - last > gap)
            {
                found.emplace_back(static_cast<double>(start) / wave.sampleRate,
                                   static_cast<double>(last + 1) / wave.sampleRate);
                start = -1;
            }
            start = start < 0 ? frame : start;
            last = frame;
        }
        if (start >= 0)
        {
            found.emplace_back(static_cast<double>(start) / wave.sampleRate,
                               static_cast<double>(last + 1) / wave.sampleRate);
        }
        return found;
    }

    // The largest sample in [from, to) seconds.
    static int Peak(const murmel::WaveData& wave, double from, double to)
    {
        int peak = 0;
        const auto first = static_cast<int64_t>(from * wave.sampleRate) * wave.channels;
        const auto end = static_cast<int64_t>(to * wave.sampleRate) * wave.channels;
        for (int64_t i = std::max<int64_t>(first, 0);
             i < std::min<int64_t>(end, static_cast<int64_t>(wave.samples.size())); ++i)
        {
            peak = std::max(peak, std::abs(static_cast<int>(wave.samples[static_cast<size_t>(i)])));
        }
        return peak;
    }

    murmeltest::WaveFolder m_waves;
};

TEST_F(OpenALOutputTest, TonesAreHeardFromWhenTheyStartUntilTheyEndOrStop)
{
    RunUntil(0.1);
    const double lowStart = Clock();
    murmel::PooledHandle low;
    ASSERT_TRUE(Pool().play("dev/low", "NIS", low));
    EXPECT_TRUE(low->audible());

    RunUntil(lowStart + 0.5);
    EXPECT_FALSE(low->active()) << "a 0.2 s tone has played out";
    EXPECT_NEAR(low->elapsed(), 0.2f, kFrame);

    const double highStart = Clock();
    murmel::PooledHandle high;
    ASSERT_TRUE(Pool().play("dev/high", "NIS", high));
    RunUntil(highStart + 0.15);
    EXPECT_TRUE(high->active());
    EXPECT_NEAR(high->elapsed(), Clock() - highStart, kFrame) << "the cursor follows the device";
    const double highStop = Clock();
    Pool().release(high, 1);
    RunUntil(highStop + 0.3);

    const murmel::WaveData heard = Heard();
    const auto sounds = Sounds(heard);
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
        RunUntil(0.1 + 0.4 * i);
        starts[i] = Clock();
        murmel::PooledHandle tone;
        ASSERT_TRUE(Pool().play("dev/high", "NIS", tone));
        RunUntil(starts[i] + 0.35);
    }
    const murmel::WaveData heard = Heard();
    const int full = Peak(heard, starts[0] + 0.05, starts[0] + 0.25);
    ASSERT_GT(full, 1000);
    for (int i = 1; i < 3; ++i)
    {
        const int peak = Peak(heard, starts[i] + 0.05, starts[i] + 0.25);
        EXPECT_NEAR(static_cast<float>(peak) / static_cast<float>(full), levels[i], 0.05f) << i;
    }
}
}  // namespace
