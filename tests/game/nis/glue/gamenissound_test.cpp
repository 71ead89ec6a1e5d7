/*
 * Plays sound streams through `GameNIS` and checks them three ways: by the volume group's level,
 * by the library's virtual clock, and by the audio OpenAL Soft writes to a file. A static
 * initialiser points OpenAL Soft at its wave driver, and the fixture then supplies two tones and
 * starts the sound library. `SoundCinematic` builds the cinematic and `Play` starts it. In the
 * timed tests each step updates the library first, lets `NISAppTimer` replace the step with the
 * master sound's progress, and only then updates the player.
 */
#include "game/game/src/gameobj/gamenissound.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/murmel/wavefile.h"
#include "engine/murmel/wavetesting.h"
#include "game/game/src/gameobj/gamenis.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/soundsync.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/streamfactories.h"
#include "support/tempfolder.h"

// The cinematic glue's sound heard: OpenAL Soft writes its output into a wave file (its "wave"
// driver) that the tests read back once the device has closed. OpenAL Soft reads its settings
// once per process, before the first device opens, so they are set here, before main.
namespace
{
// The process id keeps test processes running side by side from writing the same file. The path is
// a function-local static, so it is ready when the initialiser below asks for it before `main`.
std::string WaveOutputPath()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("afl2-nis-openal-" + std::to_string(getpid()) + ".wav"))
                                        .string();
    return path;
}

const bool g_waveDriver = []
{
    const std::string config = WaveOutputPath() + ".conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before OpenAL Soft can read it.
    std::ofstream(config) << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
                             "sample-type = int16\nperiod_size = 256\n[wave]\nfile = "
                          << WaveOutputPath() << "\n";
    // The last argument lets these settings replace values already in the environment.
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    // The path was first built above, before this registration, so it is destroyed only after the
    // handler has run.
    std::atexit([] { std::filesystem::remove(WaveOutputPath() + ".conf"); });
    return true;
}();

constexpr float kFrame = 1.0f / 8.0f;  // the test cinematics' frame

// A cinematic of `length` seconds at 8 frames per second with one sound stream of `group`
// (constant "Volume" `volume`) playing each (time, name).
std::unique_ptr<NIS::Cinematic> SoundCinematic(
    const NIS::StreamFactoryRegistry& registry, float length, const char* group, float volume,
    const std::vector<std::pair<float, const char*>>& sounds)
{
    auto cinematic = std::make_unique<NIS::Cinematic>(&registry);
    NIS::CinematicHeader header;
    header.frameRate = 8;
    header.length = header.endTime = length;
    cinematic->SetHeader(header);
    auto info = NIS::SoundStreamInfo::CreateDefault(group, "sounds", 0.0f, 0.0f);
    // Controller 1 is the volume. It gets no keys, so the level stays constant.
    dynamic_cast<NIS::FloatController&>(*info->GetController(1)).SetInitialValue(volume);
    // An empty list is allowed and leaves a stream that only sets its group's volume.
    for (const auto& [time, name] : sounds)
    {
        auto event = std::make_unique<NIS::EventSound>(NIS::EventIdCounter::Next(), time);
        event->soundName = name;
        info->GetController(0)->GetChannel()->AddKey(std::move(event));
    }
    cinematic->AddStream(std::make_unique<NIS::SoundStream>(1, std::move(info)));
    return cinematic;
}

class GameNISSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_waveDriver);
        // The tones last 0.2 and 0.3 s. Their names are what the cinematics use; any other name
        // has no wave file behind it.
        m_waves.Put("nis/low", murmeltest::Tone(0.2f, 440.0f));
        m_waves.Put("nis/high", murmeltest::Tone(0.3f, 880.0f));
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 32, 16, 2, 0, 0));
        murmel::Setup setup;
        setup.wavPath = murmeltest::WaveFolder::kWavPath;
        ASSERT_TRUE(murmel::startup(setup));
        NIS::RegisterStreamFactories(m_registry, nullptr);
    }
    void TearDown() override
    {
        m_nis.reset();
        murmel::shutdown();
        murmel::AudioDriver::Release();
        // Removed only after the driver is released, as the open device still writes to it. The
        // device test has by then already shut down the library and driver, so both calls above
        // must bear being repeated.
        std::filesystem::remove(WaveOutputPath());
    }

    // The glue with the cinematic current and playing.
    NIS::Player& Play(NIS::Cinematic& cinematic)
    {
        // On a repeated call the new glue is built before the old one is destroyed.
        m_nis = std::make_unique<GameNIS>();
        NIS::Player& player = *m_nis->GetPlayer();
        player.SetCinematic(&cinematic);
        player.Play();
        return player;
    }

    static double DeviceClock()
    {
        return static_cast<double>(murmel::AudioDriver::Instance()->deviceClockNanoseconds()) *
               1e-9;
    }

    NIS::StreamFactoryRegistry m_registry;
    murmeltest::WaveFolder m_waves;
    std::unique_ptr<GameNIS> m_nis;
};

TEST_F(GameNISSoundTest, TheNisVolumeGroupIsSetWhilePlayingAndRestoredAtTheEnd)
{
    murmel::VolumeManager& volumes = murmel::Singleton<murmel::VolumeManager>::instance();
    struct Case
    {
        const char* group;
        bool skip;  // ended by a skip instead of playing out
    };
    // Two groups play out and the third is skipped, so both ways of ending have to restore the
    // level.
    for (const Case& c : {Case{"SFX", false}, Case{"NIS", false}, Case{"Speech", true}})
    {
        SCOPED_TRACE(c.group);
        auto cinematic = SoundCinematic(m_registry, 2.0f, c.group, 0.4f, {});
        NIS::Player& player = Play(*cinematic);
        player.Update(0.5f);
        EXPECT_FLOAT_EQ(volumes.get(NIS::kNISVolumeOwner, c.group), 0.4f);
        // The effective level matches the cinematic's own 0.4, so nothing else is lowering the
        // group.
        EXPECT_NEAR(volumes.effectiveLevel(c.group), 0.4f, 1.0e-5f);
        if (c.skip)
        {
            player.SkipToEnd();
        }
        else
        {
            // 0.5 + 2.0 passes the length of 2 s, so this single update must end playback.
            EXPECT_EQ(player.Update(2.0f), NIS::PlaybackState::Ended);
        }
        EXPECT_FLOAT_EQ(volumes.get(NIS::kNISVolumeOwner, c.group), 1.0f);
        EXPECT_FLOAT_EQ(volumes.effectiveLevel(c.group), 1.0f);
    }
}

TEST_F(GameNISSoundTest, TheVirtualClockDrivesTheMasterAndASeekStopsTheSounds)
{
    // Sounds without a wave file play on the library's virtual clock: its updates move the
    // master's cursor.
    auto cinematic =
        SoundCinematic(m_registry, 2.0f, "NIS", 1.0f, {{0.0f, "nis/a"}, {1.0f, "nis/b"}});
    NIS::Player& player = Play(*cinematic);
    ASSERT_TRUE(player.GetSoundSync().HasMaster());
    // The sound at 0 s is already held before the first update; `Play` alone starts it.
    ASSERT_EQ(m_nis->GetSound().GetHeldCount(), 1u);
    NISAppTimer timer(player);
    for (int frame = 0; frame < 30; ++frame)
    {
        // Comes before the timer is asked: it is this update that moves the master's cursor.
        murmel::update(0.05f);
        // Passed by reference: the timer may overwrite it with the master's progress, and returns
        // true when the master drives the step.
        float seconds = 0.05f;
        ASSERT_TRUE(timer.GetFrameTime(seconds));
        player.Update(seconds);
    }
    // 30 steps of 0.05 s make 1.5 s; the tolerance is just over one step.
    EXPECT_NEAR(player.GetElapsedTime(), 1.5f, 0.06f);
    // The sound at 1.0 s has joined the first one, which is still held.
    EXPECT_EQ(m_nis->GetSound().GetHeldCount(), 2u);
    player.SetTime(0.0f);  // a seek releases them
    // Zero even though a sound sits at 0 s: the seek itself starts nothing.
    EXPECT_EQ(m_nis->GetSound().GetHeldCount(), 0u);
}

TEST_F(GameNISSoundTest, ACinematicHeardThroughTheDeviceHoldsItsSoundsAtTheirTimes)
{
    ASSERT_TRUE(murmel::AudioDriver::Instance()->hasDevice())
        << "OpenAL Soft's wave output does not open";
    // The master at 0 s, a second sound at 0.75 s; the cinematic follows the master's cursor.
    auto cinematic =
        SoundCinematic(m_registry, 1.5f, "NIS", 1.0f, {{0.0f, "nis/low"}, {0.75f, "nis/high"}});
    // One deadline shared by the loops below, so a device that stops fails the test instead of
    // hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until the device is seen to run, so that `start` is read from a moving clock.
    while (DeviceClock() < 0.1)
    {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the device clock stands";
        murmel::update(1.0f / 30.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Read right before `Play`. The device clock and the wave file both count from the device's
    // start, so this is also where the first tone should appear in the file.
    const double start = DeviceClock();
    NIS::Player& player = Play(*cinematic);
    NISAppTimer timer(player);
    double last = start;
    bool followed = false;
    while (player.GetState() == NIS::PlaybackState::Playing)
    {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the cinematic does not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        murmel::update(1.0f / 30.0f);
        const double now = DeviceClock();
        float seconds = static_cast<float>(now - last);
        // Stored before the timer runs, because the timer may rewrite `seconds`, while the device
        // interval must still be measured from `now`.
        last = now;
        // The master plays 0.2 s; after it the frame clock applies.
        followed = timer.GetFrameTime(seconds) || followed;
        player.Update(seconds);
    }
    // One step led by the master is enough. The timer stands left of the `||`, so it is called on
    // each pass, also after the first success.
    EXPECT_TRUE(followed);
    const double end = DeviceClock();
    // Lets the device run 0.4 s longer, leaving room for output still on its way to the file.
    while (DeviceClock() < end + 0.4)
    {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
        murmel::update(1.0f / 30.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The glue, the library and the driver close here and not in `TearDown`, because the file is
    // read next and must be finished.
    m_nis.reset();
    murmel::shutdown();
    murmel::AudioDriver::Release();

    const std::string bytes = testsupport::ReadFile(WaveOutputPath());
    murmel::WaveData heard;
    std::string error;
    ASSERT_TRUE(murmel::ReadWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 heard, error))
        << error;
    // The loud stretches of the output: starts of runs above the threshold after 5 ms of quiet.
    std::vector<double> starts;
    // Set one second before the first frame, so a loud frame 0 counts as a start.
    int64_t lastLoud = -heard.sampleRate;
    for (int64_t frame = 0; frame < heard.frameCount(); ++frame)
    {
        bool loud = false;
        // Samples are interleaved: in stereo, frame 10 is at indices 20 and 21. One loud channel
        // is enough.
        for (int32_t c = 0; c < heard.channels; ++c)
        {
            loud = loud ||
                   std::abs(heard.samples[static_cast<size_t>(frame * heard.channels + c)]) > 300;
        }
        if (!loud)
        {
            continue;
        }
        // At 44100 Hz this is 220 frames. A 440 Hz tone repeats about every 100 frames, so its
        // quiet zero crossings are too short to count as new starts.
        if (frame - lastLoud > heard.sampleRate / 200)
        {
            starts.push_back(static_cast<double>(frame) / heard.sampleRate);
        }
        lastLoud = frame;
    }
    // Exactly two: a tone played twice or broken by a gap would add a start, and a missing one
    // would leave fewer.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0], start, kFrame);
    // The first tone lasts 0.2 s, so from there until 0.75 s the frame clock leads; one cinematic
    // frame of drift is allowed.
    EXPECT_NEAR(starts[1], start + 0.75, kFrame);
}
}  // namespace
