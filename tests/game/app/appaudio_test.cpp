// The audio set-up of the "Sound" step: silent starts that still succeed, the values chosen on
// an automatic configuration, and the volume callback.
#include "game/game/src/app/appaudio.h"

#include <gtest/gtest.h>

#include "apptestfolder.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/platform/system.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appsettings.h"

namespace
{
class AppAudioTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        SystemConfig::Initialize();
    }
    void TearDown() override
    {
        AppAudio::StopAudio();
        murmel::AudioDriver::Release();
        AppConfig::Discard();
        SystemConfig::Shutdown();
        AppSettings::SetSettingsLoaded(false);
        AppTestFolder::TearDown();
    }
    void StartConfig(const char* engineSettings)
    {
        WriteFile("Lumenar.ini", engineSettings);
        ASSERT_TRUE(SetupUserStorage());
        ASSERT_TRUE(AppConfig::Initialize());
    }
    static int32_t Setting(Dictionary::Key key) { return SystemConfig::Instance().GetSetting(key); }
};

TEST_F(AppAudioTest, DisabledSoundLeavesTheGameSilentAndSucceeds)
{
    struct Case
    {
        const char* settings;
        std::initializer_list<const char*> switches;
        const char* trace;
    };
    const Case cases[] = {
        {"sound_enabled = 0\n",
         {},
         "SOUND: sound_enabled set to 0 in lumenar.ini, running with no sound!"},
        {"sound_enabled = 1\n",
         {"-nosound"},
         "SOUND: -nosound commandline detected, running with no sound!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace);
        StartConfig(c.settings);
        SetSwitches(c.switches);
        EXPECT_TRUE(AppAudio::StartAudio(""));
        EXPECT_FALSE(AppAudio::IsStarted());
        EXPECT_FALSE(murmel::initialized());
        EXPECT_TRUE(Traced(c.trace));
        AppConfig::Discard();
    }
}

// A first start (no settings file read) chooses voices and sample rate from the memory and
// stores them with the speaker mode 0; "noReverb" with no reverb setting traces both lines.
TEST_F(AppAudioTest, AutomaticConfigurationChoosesAndStoresItsValues)
{
    StartConfig("sound_enabled = 1\n");
    SetSwitches({"-noReverb"});
    AppSettings::SetSettingsLoaded(false);
    ASSERT_TRUE(AppAudio::StartAudio("Data:Maps/Campaign/"));
    ASSERT_TRUE(murmel::initialized());
    const uint64_t memory = Plat::System::GetPhysicalMemoryTotal();
    const int32_t voices = memory <= 512 ? 32 : (memory <= 1024 ? 64 : 96);
    const int32_t rate = memory < 769 ? 22050 : 44100;
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    EXPECT_EQ(Setting(keys.soundVoices), voices);
    EXPECT_EQ(Setting(keys.soundFrequency), rate);
    EXPECT_EQ(Setting(keys.soundSpeakerConfig), 0);
    EXPECT_EQ(murmel::AudioDriver::Instance()->settings().softwareChannels, voices - 16);
    EXPECT_EQ(murmel::AudioDriver::Instance()->settings().reverbChannels, 0);
    EXPECT_EQ(murmel::setup().scenarioPath, "Data:Maps/Campaign/");
    EXPECT_EQ(murmel::setup().globalControls.size(), 11u);
    EXPECT_TRUE(Traced("SOUND: Warning! Unable to load environmental reverb settings"));
    EXPECT_TRUE(Traced("SOUND -- noReverb commandline detected, running with no reverbs!"));

    // The volume callback: the menu layer follows the settings (255 is full volume).
    murmel::VolumeManager& volumes = murmel::Singleton<murmel::VolumeManager>::instance();
    EXPECT_FLOAT_EQ(volumes.get("Menu", murmel::VolumeManager::kMaster), 1.0f);
    SystemConfig::Instance().SetSetting(keys.musicVolume, 51);
    EXPECT_FLOAT_EQ(volumes.get("Menu", murmel::VolumeManager::kMusic), 0.2f);
    AppAudio::StopAudio();
    EXPECT_FALSE(murmel::initialized());
    SystemConfig::Instance().SetSetting(keys.musicVolume, 255);  // no callback any more
}
// A settings file read without the voices or the sample rate (unset, -1) starts with the
// automatic values rather than handing the driver a rate or a channel count below one.
TEST_F(AppAudioTest, UnsetVoicesAndRateOfALoadedSettingsFileTakeTheAutomaticValues)
{
    StartConfig("sound_enabled = 1\n");
    AppSettings::SetSettingsLoaded(true);
    ASSERT_FALSE(AppSettings::NeedsAutoConfig());
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    ASSERT_LE(AppSettings::GetSetting(keys.soundVoices), 0);
    ASSERT_TRUE(AppAudio::StartAudio(""));
    ASSERT_TRUE(murmel::initialized());
    const uint64_t memory = Plat::System::GetPhysicalMemoryTotal();
    const int32_t voices = memory <= 512 ? 32 : (memory <= 1024 ? 64 : 96);
    EXPECT_EQ(murmel::AudioDriver::Instance()->settings().softwareChannels, voices - 16);
    EXPECT_EQ(murmel::AudioDriver::Instance()->settings().sampleRate, memory < 769 ? 22050 : 44100);
}
}  // namespace
