/*
 * Drives the murmel library through its public calls and checks what it records, since most of
 * these tests need no audible output. State is global: a driver is created and initialised first,
 * startup() then builds the library on it, calls such as play() and update() act on that, and
 * shutdown() comes before the driver is released. The fixture's TearDown undoes both layers, so a
 * test begins with neither driver nor library. Time moves through update(dt), which lets cursors
 * and voice queues be checked with exact numbers where no device sets the pace.
 */
#include "engine/murmel/murmel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/controlsource.h"
#include "engine/murmel/listener.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/voicestream.h"
#include "engine/murmel/volumemanager.h"

namespace
{
class MurmelTest : public ::testing::Test
{
protected:
    // Takes the layers down in reverse order, the library before the driver it was started on. It
    // also runs after a test that failed halfway or never started the library, so both calls have
    // to cope with nothing being there.
    void TearDown() override
    {
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }

    // Create() hands back the existing driver if there is one, so this also starts a driver that a
    // test has created but not initialised. It returns false when the driver already runs.
    static bool StartDriver()
    {
        return murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0);
    }

    // A setup that startup() accepts. Tests copy it and spoil one thing, so a refusal can be put
    // down to that change alone.
    static murmel::Setup Controls()
    {
        murmel::Setup setup;
        setup.rootPath = "sound:";
        setup.globalControls = {"Race", "Combat", "RainIntensity"};
        return setup;
    }
};

TEST_F(MurmelTest, DriverChecksItsSettings)
{
    struct Case
    {
        int32_t sampleRate;
        int32_t softwareChannels;
        int32_t outputs;
        int32_t reverbs;
        bool accepted;
    };
    // Each refused row has one bad value next to otherwise accepted ones: the rate, the channel
    // count, no outputs, or 9 reverbs where 4 are accepted.
    const Case cases[] = {
        {22050, 48, 2, 0, true},   {44100, 80, 2, 4, true},  {-1, 80, 2, 0, false},
        {44100, -17, 2, 0, false},  // voices unset (-1) leave -17 software channels
        {44100, 80, 0, 0, false},  {44100, 80, 2, 9, false},
    };
    for (const Case& c : cases)
    {
        // A running driver refuses a second init, so without a new driver for each row the one
        // after an accepted row would fail whatever its settings.
        murmel::AudioDriver::Release();
        murmel::AudioDriver* driver = murmel::AudioDriver::Create();
        EXPECT_EQ(driver->init(true, c.sampleRate, c.softwareChannels, 16, c.outputs, 0, c.reverbs),
                  c.accepted)
            << c.sampleRate << " Hz, " << c.softwareChannels << " channels";
        EXPECT_EQ(driver->isInitialized(), c.accepted);
    }
    // The last row was refused, yet its driver still exists: Instance() reports a created driver,
    // and isInitialized() tells whether it runs.
    murmel::AudioDriver* driver = murmel::AudioDriver::Instance();
    ASSERT_NE(driver, nullptr);
    driver = murmel::AudioDriver::Create();  // the same driver again
    EXPECT_EQ(driver, murmel::AudioDriver::Instance());

    murmel::AudioDriver::Release();
    ASSERT_TRUE(StartDriver());
    // Release() ended the driver that the pointer referred to, so it has to be fetched again
    // before use.
    driver = murmel::AudioDriver::Instance();
    EXPECT_FALSE(driver->init(false, 22050, 10, 16, 2, 0, 0));  // runs already
    // The refused second init must not leave its 22050 Hz and 10 channels behind in the settings
    // of the running driver.
    EXPECT_EQ(driver->settings().sampleRate, 44100);
    EXPECT_EQ(driver->settings().softwareChannels, 80);
    driver->setCoordinateSystem(0);
    driver->flush();
    EXPECT_EQ(driver->coordinateSystem(), 0);
    EXPECT_EQ(driver->flushCount(), 1);
}

TEST_F(MurmelTest, StartupNeedsARunningDriverAndValidControls)
{
    EXPECT_FALSE(murmel::startup(Controls()));  // no driver
    murmel::AudioDriver::Create();
    EXPECT_FALSE(murmel::startup(Controls()));  // driver not started
    ASSERT_TRUE(StartDriver());

    // "Combat" is already among the three declared names, and one duplicate is enough to refuse
    // the whole setup.
    murmel::Setup twice = Controls();
    twice.globalControls.push_back("Combat");
    EXPECT_FALSE(murmel::startup(twice));
    murmel::Setup empty = Controls();
    empty.globalControls.push_back("");
    EXPECT_FALSE(murmel::startup(empty));
    // Three kinds of failed startup lie behind this point. None may leave a singleton half built,
    // or the valid startup below would begin from a dirty state.
    EXPECT_FALSE(murmel::initialized());
    EXPECT_FALSE(murmel::Singleton<murmel::VolumeManager>::valid());

    ASSERT_TRUE(murmel::startup(Controls()));
    EXPECT_TRUE(murmel::initialized());
    EXPECT_FALSE(murmel::startup(Controls()));  // runs already
    EXPECT_EQ(murmel::setup().rootPath, "sound:");
    EXPECT_TRUE(murmel::Singleton<murmel::VolumeManager>::valid());
    EXPECT_TRUE(murmel::Singleton<murmel::Listener>::valid());

    murmel::shutdown();
    EXPECT_FALSE(murmel::initialized());
    EXPECT_FALSE(murmel::Singleton<murmel::VolumeManager>::valid());
    EXPECT_FALSE(murmel::Singleton<murmel::Listener>::valid());
    EXPECT_NE(murmel::AudioDriver::Instance(), nullptr);  // the driver outlives the library
    ASSERT_TRUE(murmel::startup(Controls()));             // and starts it again
}

TEST_F(MurmelTest, GlobalControlsExistOnlyAsDeclared)
{
    // A start value that differs from the expected 0, so the later check proves that getGlobal
    // wrote to it.
    float value = -1.0f;
    EXPECT_FALSE(murmel::ControlSource::setGlobal("RainIntensity", 0.5f));
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(murmel::startup(Controls()));
    ASSERT_TRUE(murmel::ControlSource::getGlobal("RainIntensity", value));
    // A declared control exists from startup on and begins at 0, before anything has set it.
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(murmel::ControlSource::setGlobal("RainIntensity", 0.5f));
    ASSERT_TRUE(murmel::ControlSource::getGlobal("RainIntensity", value));
    EXPECT_EQ(value, 0.5f);
    // Setting does not create a control: a name missing from the setup is refused, and so is a
    // null name.
    EXPECT_FALSE(murmel::ControlSource::setGlobal("Undeclared", 1.0f));
    EXPECT_FALSE(murmel::ControlSource::setGlobal(nullptr, 1.0f));

    murmel::shutdown();
    EXPECT_FALSE(murmel::ControlSource::getGlobal("RainIntensity", value));
}

TEST_F(MurmelTest, VolumesAreRecordedInOrder)
{
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(murmel::startup(Controls()));
    murmel::VolumeManager& volumes = murmel::Singleton<murmel::VolumeManager>::instance();
    using V = murmel::VolumeManager;
    // A level that nobody has set reads as full volume, and reading it adds no record to
    // changes().
    EXPECT_EQ(volumes.get("Menu", V::kMusic), 1.0f);
    EXPECT_TRUE(volumes.set("Menu", V::kMaster, 0.5f, 0.5f, false));
    // Both numbers lie outside their range and are pulled in, not refused: level 2.0 becomes 1.0
    // and fade -1.0 becomes 0.0.
    EXPECT_TRUE(volumes.set("Menu", V::kMusic, 2.0f, -1.0f, true));
    // NaN cannot be clamped to a meaningful level, so it is refused, unlike the out-of-range
    // numbers above.
    EXPECT_FALSE(
        volumes.set("Menu", V::kSfx, std::numeric_limits<float>::quiet_NaN(), 0.5f, false));
    EXPECT_FALSE(volumes.set(nullptr, V::kSfx, 0.5f, 0.5f, false));
    EXPECT_FALSE(volumes.set("Menu", "", 0.5f, 0.5f, false));

    const auto changes = volumes.changes();
    // Five calls to set() were made and three refused, so two records remain, in call order.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].group, "Master");
    EXPECT_EQ(changes[0].fade, 0.5f);
    EXPECT_EQ(changes[1].level, 1.0f);  // clamped
    EXPECT_EQ(changes[1].fade, 0.0f);
    EXPECT_TRUE(changes[1].final);
    EXPECT_EQ(volumes.get("Menu", V::kMaster), 0.5f);
    EXPECT_EQ(volumes.get("LUA", V::kMaster), 1.0f);  // owners are separate
}

TEST_F(MurmelTest, MusicRequestsAreRecordedWhileRunning)
{
    // The library is not running yet, so the request is refused and must not turn up among the
    // recorded calls below.
    EXPECT_FALSE(murmel::playMusic("streamed_music/menu", 1.0f, 0.0f));
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(murmel::startup(Controls()));

    EXPECT_TRUE(murmel::precache("streamed_music/menu"));
    EXPECT_TRUE(murmel::isPrecached("streamed_music/menu"));
    EXPECT_FALSE(murmel::precache(""));
    EXPECT_TRUE(murmel::playMusic("streamed_music/menu", 1.0f, 0.0f));
    EXPECT_TRUE(murmel::queueMusic("streamed_music/next", 0.0f, 0.0f));
    // Queueing behind playing music leaves the playing piece current.
    EXPECT_EQ(murmel::currentMusic(), "streamed_music/menu");
    EXPECT_FALSE(murmel::playMusic(nullptr, 0.0f, 0.0f));
    EXPECT_TRUE(murmel::stopMusic(0.5f, 0.0f));
    // Stopping leaves nothing current: the piece queued earlier does not step in for the stopped
    // one.
    EXPECT_EQ(murmel::currentMusic(), "");
    // With nothing playing there is nothing to wait for, so this queued piece becomes current at
    // once.
    EXPECT_TRUE(murmel::queueMusic("streamed_music/next", 0.0f, 0.0f));
    EXPECT_EQ(murmel::currentMusic(), "streamed_music/next");

    const auto calls = murmel::getMusicCalls();
    // Play, queue, stop and queue make four. The refused null name and the play before startup are
    // not counted.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, murmel::MusicCall::Kind::Play);
    EXPECT_EQ(calls[0].fadeIn, 1.0f);
    EXPECT_EQ(calls[1].kind, murmel::MusicCall::Kind::Queue);
    EXPECT_EQ(calls[2].kind, murmel::MusicCall::Kind::Stop);
    // A stop has no fade-in of its own; its record keeps the first argument, 0.5, in this field.
    EXPECT_EQ(calls[2].fadeIn, 0.5f);
    EXPECT_EQ(calls[3].name, "streamed_music/next");

    // The recorded calls and the precached names belong to one run of the library and go with it.
    murmel::shutdown();
    EXPECT_TRUE(murmel::getMusicCalls().empty());
    EXPECT_FALSE(murmel::isPrecached("streamed_music/menu"));
}

TEST_F(MurmelTest, FrameUpdateAndListener)
{
    // An update before startup is ignored, not saved up for later.
    murmel::update(0.016f);
    EXPECT_EQ(murmel::updateCount(), 0);
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(murmel::startup(Controls()));
    murmel::update(0.016f);
    murmel::update(-1.0f);
    murmel::update(std::nanf(""));
    murmel::update(0.0f);
    // Of the four updates since startup, 0.016 and 0.0 count, while the negative and the NaN step
    // are dropped. A zero step is a valid frame.
    EXPECT_EQ(murmel::updateCount(), 2);
    const murmel::Info info = murmel::getInfo();
    EXPECT_EQ(info.usedVoices, 0);
    EXPECT_EQ(info.totalCpu, 0.0f);

    murmel::setContainerDebug(true);
    EXPECT_TRUE(murmel::containerDebug());

    murmel::Listener& listener = murmel::Singleton<murmel::Listener>::instance();
    listener.beginUpdate();
    EXPECT_TRUE(listener.inUpdate());
    listener.setPosition({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    listener.endUpdate();
    // Had this call counted, updateCount() would be 2 for a single begin.
    listener.endUpdate();  // unmatched end does not count
    EXPECT_EQ(listener.updateCount(), 1);
    EXPECT_EQ(listener.position().y, 2.0f);
}
}  // namespace

namespace
{
TEST_F(MurmelTest, UpdatesAdvanceTheCursorOfEveryPlayingContainer)
{
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(murmel::startup(Controls()));
    // Three ways for a sound to go on or end: one without a length, one that runs out after its
    // set length, and one that is freed by hand.
    murmel::PooledHandle endless;
    murmel::PooledHandle timed;
    murmel::PooledHandle freed;
    ASSERT_TRUE(murmel::playStreamed("movie_music", endless, -1));
    // The length applies to sounds started after the call. "movie_music" already plays and stays
    // endless, and setting 0 again makes "click" endless too.
    murmel::setPlayLength(0.5f);
    ASSERT_TRUE(murmel::playStreamed("short_speech", timed, -1));
    murmel::setPlayLength(0.0f);
    ASSERT_TRUE(murmel::play("click", freed, 0));
    EXPECT_FALSE(endless->isEmpty());
    EXPECT_EQ(endless->cursorTime(), 0);

    // Cursors count milliseconds, so this step puts all three at 250. "click" is freed there, and
    // three more steps take the endless one to 1000 while the timed one halts at 500.
    murmel::update(0.25f);
    murmel::free(freed, 1);
    for (int i = 0; i < 3; ++i)
    {
        murmel::update(0.25f);
    }
    EXPECT_TRUE(endless->active());
    EXPECT_EQ(endless->cursorTime(), 1000);
    EXPECT_FALSE(timed->active());  // its half second has passed
    EXPECT_EQ(timed->cursorTime(), 500);
    EXPECT_EQ(freed->cursorTime(), 250);  // a freed sound stops where it was

    // Playing again into the same container starts its cursor from 0.
    ASSERT_TRUE(murmel::playStreamed("movie_music", endless, -1));
    // Without the restart the cursor would go on from 1000, and the next step of 0.1 would give
    // 1100, not 100.
    EXPECT_EQ(endless->cursorTime(), 0);
    murmel::update(0.1f);
    EXPECT_EQ(endless->cursorTime(), 100);
    EXPECT_TRUE(murmel::PooledContainer{}.isEmpty());
}

TEST_F(MurmelTest, ThreadRateStartsFromTheSetupAndIsRecorded)
{
    ASSERT_TRUE(StartDriver());
    murmel::Setup setup = Controls();
    // The rate comes from the setup at startup, so it has to be set before that call.
    setup.threadFPS = 40;
    ASSERT_TRUE(murmel::startup(setup));
    EXPECT_EQ(murmel::threadFPS(), 40);
    EXPECT_TRUE(murmel::setThreadFPS(100));
    EXPECT_EQ(murmel::threadFPS(), 100);
    // A rate of 0 is refused and the earlier rate of 100 stays in force.
    EXPECT_FALSE(murmel::setThreadFPS(0));
    EXPECT_EQ(murmel::threadFPS(), 100);
    // setThreadFPS changes the running rate but not the stored setup, which still holds 40 and so
    // serves to restore it.
    EXPECT_TRUE(murmel::setThreadFPS(murmel::setup().threadFPS));
    EXPECT_EQ(murmel::threadFPS(), 40);
}
}  // namespace

namespace
{
TEST_F(MurmelTest, PlayingSoundsRecordTheirPlacementAndCarryTheirBlueprint)
{
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(murmel::startup(Controls()));
    // The order of the control names matters: "sound_fow" gets index 0 and "rpm" index 1 in the
    // control source. The definition has to precede play(), which gives it to the container.
    murmel::defineSound("engine_loop", {true, {"sound_fow", "rpm"}});
    murmel::PooledHandle loop;
    murmel::PooledHandle click;
    ASSERT_TRUE(murmel::play("engine_loop", murmel::Vector3{1.0f, 2.0f, 3.0f}, loop, 1));
    ASSERT_TRUE(murmel::play("click", click, 1));
    EXPECT_TRUE(loop->blueprint().looping);
    EXPECT_EQ(loop->blueprint().controls, (std::vector<std::string>{"sound_fow", "rpm"}));
    EXPECT_FALSE(click->blueprint().looping);  // undefined: one-shot without controls
    EXPECT_TRUE(click->blueprint().controls.empty());

    loop->setPosition({4.0f, 0.0f, 0.0f});
    loop->setPosition({5.0f, 0.0f, 0.0f});
    loop->setVelocity({1.0f, 0.0f, 0.0f});
    // The place given to play() is not a recorded call, so the two setPosition() calls make two
    // entries, and the later one is the current position.
    ASSERT_EQ(loop->positionCalls().size(), 2u);
    EXPECT_EQ(loop->positionCalls()[1].x, 5.0f);
    EXPECT_EQ(loop->position().x, 5.0f);
    EXPECT_EQ(loop->velocity().x, 1.0f);
    // Index 1 is "rpm". Index 0 was never set and index 9 is past the two controls; both read as
    // 0.
    loop->controlSource()->setData(1, 0.75f);
    EXPECT_EQ(loop->controlSource()->data(1), 0.75f);
    EXPECT_EQ(loop->controlSource()->data(0), 0.0f);
    EXPECT_EQ(loop->controlSource()->data(9), 0.0f);

    loop->stop(1);
    EXPECT_FALSE(loop->active());
    EXPECT_EQ(loop->stopCount(), 1);
    // A new play into the container starts its records afresh.
    ASSERT_TRUE(murmel::play("engine_loop", murmel::Vector3{}, loop, 1));
    EXPECT_TRUE(loop->positionCalls().empty());
    EXPECT_EQ(loop->stopCount(), 0);

    murmel::pauseSounds(true);
    EXPECT_TRUE(murmel::soundsPaused());
    murmel::pauseSounds(false);
    EXPECT_FALSE(murmel::soundsPaused());
    // Clearing affects the next play: the same name now has no definition and falls back to a
    // one-shot sound.
    murmel::clearSoundDefinitions();
    ASSERT_TRUE(murmel::play("engine_loop", murmel::Vector3{}, loop, 1));
    EXPECT_FALSE(loop->blueprint().looping);
}
// Voice chat streams: one per talker, refused beyond a second of voice waiting; on the frame
// clock (no device) the voice drains with the updates.
TEST_F(MurmelTest, VoiceStreamsQueueUpToASecondAndDrain)
{
    const std::vector<int16_t> voice(1600, 100);                                  // 0.1 s at 16 kHz
    EXPECT_FALSE(murmel::playVoiceStream(7, voice.data(), voice.size(), 16000));  // not running
    ASSERT_TRUE(StartDriver());
    ASSERT_TRUE(murmel::startup(Controls()));
    struct Case
    {
        const int16_t* samples;
        size_t count;
        int32_t rate;
        bool taken;
    };
    // Each row spoils one argument: no samples, a count of zero, a rate too low and a rate too
    // high.
    const Case refused[] = {{nullptr, 10, 16000, false},
                            {voice.data(), 0, 16000, false},
                            {voice.data(), voice.size(), 7999, false},
                            {voice.data(), voice.size(), 192001, false}};
    for (const Case& c : refused)
    {
        EXPECT_EQ(murmel::playVoiceStream(7, c.samples, c.count, c.rate), c.taken) << c.rate;
    }
    // A refused piece must not leave an empty stream behind for its talker.
    EXPECT_EQ(murmel::voiceStreamCount(), 0u);

    // Nine pieces of 0.1 s make 0.9 s, which stays below the limit of one second.
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_TRUE(murmel::playVoiceStream(7, voice.data(), voice.size(), 16000)) << i;
    }
    // Another talker has a queue of its own, so the 0.9 s waiting for talker 7 do not count here.
    ASSERT_TRUE(murmel::playVoiceStream(8, voice.data(), voice.size(), 16000));
    murmel::VoiceStreamState state;
    ASSERT_TRUE(murmel::getVoiceStream(7, state));
    EXPECT_EQ(state.queuedSamples, 9 * 1600);
    // 0.9 s waiting: 0.2 s more is too much.
    const std::vector<int16_t> longer(3200, 100);
    EXPECT_FALSE(murmel::playVoiceStream(7, longer.data(), longer.size(), 16000));
    // A device drains the queue at its own pace, so exact waiting times can be checked only on the
    // frame clock.
    if (!state.onDevice)
    {
        EXPECT_NEAR(state.pendingSeconds, 0.9, 1e-9);
        // Half a second of the 0.9 s is used up, leaving 0.4 s. The 0.2 s refused above now make
        // 0.6 s and fit.
        murmel::update(0.5f);
        ASSERT_TRUE(murmel::getVoiceStream(7, state));
        EXPECT_NEAR(state.pendingSeconds, 0.4, 1e-6);
        EXPECT_TRUE(murmel::playVoiceStream(7, longer.data(), longer.size(), 16000));
    }
    // On the frame clock talker 8's 0.1 s has drained by now, yet the stream still counts: running
    // empty does not end it.
    EXPECT_EQ(murmel::voiceStreamCount(), 2u);
    murmel::stopVoiceStream(7);
    EXPECT_FALSE(murmel::getVoiceStream(7, state));
    murmel::shutdown();
    EXPECT_EQ(murmel::voiceStreamCount(), 0u);
}
}  // namespace
