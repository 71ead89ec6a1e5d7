// Gamma and the volumes of a settings file beyond their controls' ranges (0 to 13, 0 to 255)
// reach the device and the audio library at the nearest end.

#include <gtest/gtest.h>

#include "apptestfolder.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/appaudio.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appsettings.h"

namespace
{
// Checks gamma as a plain conversion without any set-up, and volume end to end: values stored in
// the live settings are read back from the audio library's volume manager, which needs
// configuration and audio started first.
TEST(AppSettingsRangesTest, GammaLevelsOutsideTheSliderAreClamped)
{
    // Levels in range step by 0.1 from 0.7, so 3 gives 1.0; -1 also gives 1.0, while -5 is clamped
    // to 0.7.
    const struct
    {
        int32_t level;
        float gamma;
    } cases[] = {{-1, 1.0f}, {0, 0.7f}, {3, 1.0f}, {13, 2.0f}, {20, 2.0f}, {-5, 0.7f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(AppSettings::GammaFromSetting(c.level), c.gamma) << c.level;
    }
}

class AppVolumeRangesTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        SystemConfig::Initialize();
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ends the test early; the base class goes last because it
        // deletes the scratch folder.
        AppAudio::StopAudio();
        murmel::AudioDriver::Release();
        AppConfig::Discard();
        SystemConfig::Shutdown();
        AppTestFolder::TearDown();
    }
};

TEST_F(AppVolumeRangesTest, VolumesOutsideTheSliderAreClamped)
{
    WriteFile("Lumenar.ini", "sound_enabled = 1\n");
    ASSERT_TRUE(SetupUserStorage());
    ASSERT_TRUE(AppConfig::Initialize());
    ASSERT_TRUE(AppAudio::StartAudio(""));
    ASSERT_TRUE(murmel::initialized());
    murmel::VolumeManager& volumes = murmel::Singleton<murmel::VolumeManager>::instance();
    const Dictionary::Key music = AppSettings::GetKeys().musicVolume;
    // 51 / 255 is 0.2; -1 means full volume, whereas -40 is clamped to silence.
    const struct
    {
        int32_t value;
        float level;
    } cases[] = {{51, 0.2f}, {9999, 1.0f}, {-40, 0.0f}, {-1, 1.0f}, {0, 0.0f}};
    for (const auto& c : cases)
    {
        // No apply call follows, so storing the setting must itself update the volume.
        SystemConfig::Instance().SetSetting(music, c.value);
        EXPECT_FLOAT_EQ(volumes.get("Menu", murmel::VolumeManager::kMusic), c.level) << c.value;
    }
}
}  // namespace
