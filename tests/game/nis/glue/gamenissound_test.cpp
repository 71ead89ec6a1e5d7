#include "game/game/src/gameobj/gamenissound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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
#include "shared/dataconditionaction/dcacommandtest.h"
#include "support/openalwave.h"
#include "support/tempfolder.h"

// The cinematic glue's sound heard through OpenAL Soft's wave-file output, set up for this
// process before main.
namespace
{
const bool g_waveDriver = testsupport::OpenALWave::Configure();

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
    dynamic_cast<NIS::FloatController&>(*info->GetController(1)).SetInitialValue(volume);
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
        std::filesystem::remove(testsupport::OpenALWave::OutputPath());
    }

    // The glue with the cinematic current and playing.
    NIS::Player& Play(NIS::Cinematic& cinematic)
    {
        m_nis = std::make_unique<GameNIS>();
        NIS::Player& player = *m_nis->GetPlayer();
        player.SetCinematic(&cinematic);
        player.Play();
        return player;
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
    for (const Case& c : {Case{"SFX", false}, Case{"NIS", false}, Case{"Speech", true}})
    {
        SCOPED_TRACE(c.group);
        auto cinematic = SoundCinematic(m_registry, 2.0f, c.group, 0.4f, {});
        NIS::Player& player = Play(*cinematic);
        player.Update(0.5f);
        EXPECT_FLOAT_EQ(volumes.get(NIS::kNISVolumeOwner, c.group), 0.4f);
        EXPECT_NEAR(volumes.effectiveLevel(c.group), 0.4f, 1.0e-5f);
        if (c.skip)
        {
            player.SkipToEnd();
        }
        else
        {
            EXPECT_EQ(player.Update(2.0f), NIS::PlaybackState::Ended);
        }
        EXPECT_FLOAT_EQ(volumes.get(NIS::kNISVolumeOwner, c.group), 1.0f);
        EXPECT_FLOAT_EQ(volumes.effectiveLevel(c.group), 1.0f);
    }
}

// A command function that keeps the byte option it was given.
class OptionFunction final : public dca::CommandFunction
{
public:
    explicit OptionFunction(uint8_t& option) : m_option(option) {}
    int32_t GetParameterCount() const override { return 0; }
    const char* GetParameterName(int32_t /*index*/) const override { return ""; }
    void Execute(const dca::CommandCall&, float, dca::Context&, dca::Data*) override {}
    void SetByteOption(uint8_t option) override { m_option = option; }

private:
    uint8_t& m_option;
};

TEST_F(GameNISSoundTest, TheEndSwitchesTheSoundFollowingCommandFunctionsOff)
{
    const dcatest::TempDatabase database(R"(
CommandBPDatabase = {
    { name = "sound_orphan", parameters = {} },
    { name = "sound_attach", parameters = {} },
}
)");
    uint8_t orphan = 1;
    uint8_t attach = 1;
    ASSERT_NE(database->RegisterFunction("sound_orphan", new OptionFunction(orphan)), 0);
    ASSERT_NE(database->RegisterFunction("sound_attach", new OptionFunction(attach)), 0);
    auto cinematic = SoundCinematic(m_registry, 1.0f, "SFX", 1.0f, {});
    NIS::Player& player = Play(*cinematic);
    player.Update(0.5f);
    EXPECT_EQ(orphan, 1);
    player.End();
    EXPECT_EQ(orphan, 0);
    EXPECT_EQ(attach, 0);
}

TEST_F(GameNISSoundTest, TheVirtualClockDrivesTheMasterAndASeekStopsTheSounds)
{
    // Sounds without a wave file play on the library's virtual clock: its updates move the
    // master's cursor.
    auto cinematic =
        SoundCinematic(m_registry, 2.0f, "NIS", 1.0f, {{0.0f, "nis/a"}, {1.0f, "nis/b"}});
    NIS::Player& player = Play(*cinematic);
    ASSERT_TRUE(player.GetSoundSync().HasMaster());
    ASSERT_EQ(m_nis->GetSound().GetHeldCount(), 1u);
    NISAppTimer timer(player);
    for (int frame = 0; frame < 30; ++frame)
    {
        murmel::update(0.05f);
        float seconds = 0.05f;
        ASSERT_TRUE(timer.GetFrameTime(seconds));
        player.Update(seconds);
    }
    EXPECT_NEAR(player.GetElapsedTime(), 1.5f, 0.06f);
    EXPECT_EQ(m_nis->GetSound().GetHeldCount(), 2u);
    player.SetTime(0.0f);  // a seek releases them
    EXPECT_EQ(m_nis->GetSound().GetHeldCount(), 0u);
}

TEST_F(GameNISSoundTest, ACinematicHeardThroughTheDeviceHoldsItsSoundsAtTheirTimes)
{
    ASSERT_TRUE(murmel::AudioDriver::Instance()->hasDevice())
        << "OpenAL Soft's wave output does not open";
    // The master at 0 s, a second sound at 0.75 s; the cinematic follows the master's cursor.
    auto cinematic =
        SoundCinematic(m_registry, 1.5f, "NIS", 1.0f, {{0.0f, "nis/low"}, {0.75f, "nis/high"}});
    using testsupport::OpenALWave;
    ASSERT_TRUE(OpenALWave::RunUntil(0.1)) << "the device clock stands";
    const double start = OpenALWave::Clock();
    NIS::Player& player = Play(*cinematic);
    NISAppTimer timer(player);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    double last = start;
    bool followed = false;
    while (player.GetState() == NIS::PlaybackState::Playing)
    {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the cinematic does not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double now = OpenALWave::Clock();
        murmel::update(static_cast<float>(now - last));
        float seconds = static_cast<float>(now - last);
        last = now;
        // The master plays 0.2 s; after it the frame clock applies.
        followed = timer.GetFrameTime(seconds) || followed;
        player.Update(seconds);
    }
    EXPECT_TRUE(followed);
    ASSERT_TRUE(OpenALWave::RunUntil(OpenALWave::Clock() + 0.4));
    m_nis.reset();
    const auto sounds = OpenALWave::Sounds(OpenALWave::Heard());
    std::vector<double> starts;
    for (const auto& [from, to] : sounds)
    {
        starts.push_back(from);
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0], start, kFrame);
    EXPECT_NEAR(starts[1], start + 0.75, kFrame);
}
}  // namespace
