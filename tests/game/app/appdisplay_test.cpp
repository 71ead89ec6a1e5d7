// The graphics step: device and mode choice on the null render device, and the fitting of the
// quality settings to the device and the machine.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "apptestfolder.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/nullhardware.h"
#include "engine/util/systemconfig.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appdisplay.h"
#include "game/game/src/app/appsettings.h"
#include "game/game/src/app/devicerestartcallback.h"
#include "game/game/src/frontend/scaleformfrontend/hardwareclassification.h"

namespace
{
class AppDisplayTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        SystemConfig::Initialize();
        AppSettings::SetSettingsLoaded(true);
    }
    void TearDown() override
    {
        AppDisplay::ShutdownDisplay();
        pm::SetNullHardware(pm::NullHardware::Standard());
        AppSettings::SetSettingsLoaded(false);
        SystemConfig::Shutdown();
        AppTestFolder::TearDown();
    }

    static int32_t Setting(Dictionary::Key key) { return SystemConfig::Instance().GetSetting(key); }
    static const AppSettings::Keys& Keys() { return AppSettings::GetKeys(); }
    static Dictionary::Key Quality(const char* name)
    {
        return Keys().quality[static_cast<size_t>(AppSettings::FindQualityIndex(name))];
    }
};

// Without stored settings the desktop's size is detected: the widest mode of at least 1024 and
// at most the desktop's width with its aspect ratio, else 1024 x 768.
TEST_F(AppDisplayTest, FirstStartDetectsTheResolution)
{
    struct Case
    {
        std::vector<pm::DisplayMode> modes;
        int32_t width, height;
    };
    const Case cases[] = {
        {{}, 1920, 1080},  // the standard table
        {{{1024, 768, 32}, {1280, 1024, 32}, {800, 600, 32}}, 1024, 768},
        {{{1280, 720, 32}, {1366, 768, 32}, {2560, 1440, 32}, {1024, 768, 32}}, 1366, 768},
    };
    for (const Case& c : cases)
    {
        pm::NullHardware hardware = pm::NullHardware::Standard();
        if (!c.modes.empty())
        {
            hardware.adapters[0].info.modes = c.modes;
        }
        pm::SetNullHardware(hardware);
        SystemConfig::Instance().SetSetting(Keys().screenWidth, -1);
        SystemConfig::Instance().SetSetting(Keys().screenHeight, -1);
        m_trace.clear();
        ASSERT_TRUE(AppDisplay::SetUpDisplay(false));
        EXPECT_EQ(Setting(Keys().screenWidth), c.width);
        EXPECT_EQ(Setting(Keys().screenHeight), c.height);
        EXPECT_EQ(pm::Device::Instance()->GetMode().width, c.width);
        EXPECT_TRUE(Traced("VIDEO -- No previous resultion setting found, detected resolution <" +
                           std::to_string(c.width) + ">x<" + std::to_string(c.height) + ">"));
        EXPECT_FLOAT_EQ(pm::Device::Instance()->GetGamma(), 1.0f);  // unset gamma
        AppDisplay::ShutdownDisplay();
    }
}

// Anti-aliasing needs the multisampling test of surface kinds 0 and 3; gamma follows the
// setting (0.7 + 0.1 x level) and its later changes.
TEST_F(AppDisplayTest, AntiAliasingNeedsBothSurfaceKindsAndGammaFollowsItsSetting)
{
    WriteFile("Lumenar.ini", "screendevice = null render device\n");
    ASSERT_TRUE(SetupUserStorage());
    ASSERT_TRUE(AppConfig::Initialize());
    SystemConfig::Instance().SetSetting({{Keys().screenWidth, 1280},
                                         {Keys().screenHeight, 720},
                                         {Keys().screenGamma, 0},
                                         {Quality("AntiAliasing"), 1}});
    for (const uint32_t kinds : {0x1u, 0x9u})
    {
        SCOPED_TRACE(kinds);
        pm::NullHardware hardware = pm::NullHardware::Standard();
        hardware.adapters[0].multisampleSurfaceKinds = kinds;
        pm::SetNullHardware(hardware);
        ASSERT_TRUE(AppDisplay::SetUpDisplay(false));
        EXPECT_EQ(pm::Device::Instance()->GetMode().antiAliasing, kinds == 0x9u ? 1 : 0);
        EXPECT_EQ(pm::Device::Instance()->GetMode().width, 1280);
        EXPECT_FLOAT_EQ(pm::Device::Instance()->GetGamma(), 0.7f);
        SystemConfig::Instance().SetSetting(Keys().screenGamma, 3);
        EXPECT_FLOAT_EQ(pm::Device::Instance()->GetGamma(), 1.0f);
        SystemConfig::Instance().SetSetting(Keys().screenGamma, 0);
        AppDisplay::ShutdownDisplay();
    }
    // The device chosen is remembered in the user settings.
    std::string device;
    AppConfig::Instance()->GetLocalConfig().SelectSection("");
    EXPECT_TRUE(AppConfig::Instance()->GetLocalConfig().GetString("screendevice", device));
    EXPECT_EQ(device, "Null Render Device");
    AppConfig::Discard();
}

TEST_F(AppDisplayTest, NoHardwareAndFailingSetupShowTheirMessages)
{
    pm::NullHardware hardware = pm::NullHardware::Standard();
    hardware.adapters[0].setupFails = true;
    pm::SetNullHardware(hardware);
    EXPECT_FALSE(AppDisplay::SetUpDisplay(false));
    EXPECT_TRUE(Traced("GAME -- Failed to initialize PRISMEL"));
    hardware.adapters.clear();
    pm::SetNullHardware(hardware);
    EXPECT_FALSE(AppDisplay::SetUpDisplay(false));
    EXPECT_TRUE(Traced("GAME -- Unable to find valid hardware."));
    EXPECT_EQ(pm::Device::Instance(), nullptr);
}

// A stored device that is no longer present gives way to the first device, whose name is
// stored from then on.
TEST_F(AppDisplayTest, AMissingStoredDeviceFallsBackToTheFirst)
{
    WriteFile("Lumenar.ini", "screendevice = removed card\n");
    ASSERT_TRUE(SetupUserStorage());
    ASSERT_TRUE(AppConfig::Initialize());
    SystemConfig::Instance().SetSetting({{Keys().screenWidth, 1280},
                                         {Keys().screenHeight, 720},
                                         {Keys().screenGamma, 0},
                                         {Quality("AntiAliasing"), 0}});
    ASSERT_TRUE(AppDisplay::SetUpDisplay(false));
    EXPECT_TRUE(
        Traced("GAME -- The stored screen device 'removed card' is not present, using "
               "'Null Render Device'."));
    std::string device;
    AppConfig::Instance()->GetLocalConfig().SelectSection("");
    EXPECT_TRUE(AppConfig::Instance()->GetLocalConfig().GetString("screendevice", device));
    EXPECT_EQ(device, "Null Render Device");
    AppConfig::Discard();
}

// "-render gl" puts the GL adapter first and starts it over the stored device; without the
// switch, or with another back end named, the null device runs.
TEST_F(AppDisplayTest, RenderSwitchChoosesTheGLDevice)
{
    setenv("LP_NUM_THREADS", "0", 0);
    WriteFile("Lumenar.ini", "screendevice = Null Render Device\n");
    ASSERT_TRUE(SetupUserStorage());
    ASSERT_TRUE(AppConfig::Initialize());
    SystemConfig::Instance().SetSetting({{Keys().screenWidth, 640},
                                         {Keys().screenHeight, 480},
                                         {Keys().screenGamma, 0},
                                         {Quality("AntiAliasing"), 0}});
    const struct
    {
        const char* value;  // null: no switch
        bool gl;
    } cases[] = {{"gl", true}, {"GL", true}, {"null", false}, {nullptr, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "no switch");
        const char* argv[] = {"afl2", "-render", c.value};
        Plat::Options::SetCommandLine(c.value != nullptr ? 3 : 1, argv);
        const bool set = AppDisplay::SetUpDisplay(false);
        const std::string reason = pm::Device::GetGLUnavailableReason();
        const bool isGL = pm::Device::Instance() != nullptr && pm::Device::Instance()->IsGL();
        AppDisplay::ShutdownDisplay();
        ASSERT_TRUE(set);
        if (c.gl && !reason.empty())
        {
            continue;  // no EGL device here: the null device ran
        }
        EXPECT_EQ(isGL, c.gl);
    }
    const char* none[] = {"afl2"};
    Plat::Options::SetCommandLine(1, none);
    AppConfig::Discard();
}

// Each quality setting is lowered until its requirement row fits; rows of all zeros always
// fit, an unset setting is stored as the level found, and the device rules of the
// post-processing and soft-particle settings apply last.
TEST_F(AppDisplayTest, QualitySettingsFitTheDevice)
{
    struct Case
    {
        int32_t levelB;
        uint32_t flags;
        int32_t shadows;
        int32_t expectedShadows;
        int32_t postProcessing;
        int32_t expectedPostProcessing;
    };
    const Case cases[] = {
        {1, 0x6, 3, 1, 1, 0},    // video tier 0: shadows down to 1; post-processing row 1 needs it
        {0, 0x6, 3, 0, 0, 0},    // capability level B 0: shadows 0
        {0, 0x6, 4, 4, 0, 0},    // shadows 4 fits anywhere
        {1, 0x6, -1, 0, -1, 0},  // unset: stored as the level found
        {3, 0x2, 0, 0, 2, 0},    // without the flag 0x4 post-processing is off
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shadows);
        pm::DeviceCaps caps;
        caps.videoMemoryMB = 64;  // video tier 0
        caps.capabilityLevelB = c.levelB;
        caps.featureFlags = c.flags;
        ComputeHardwareTiers(caps);
        SystemConfig::Instance().SetSetting(
            {{Quality("Shadows"), c.shadows}, {Quality("PostProcessing"), c.postProcessing}});
        AppDisplay::FitQualitySettings(caps);
        EXPECT_EQ(Setting(Quality("Shadows")), c.expectedShadows);
        EXPECT_EQ(Setting(Quality("PostProcessing")), c.expectedPostProcessing);
    }
    // A setting above its highest level is stored clamped to the level that fits.
    pm::DeviceCaps strong;
    strong.videoMemoryMB = 4096;
    strong.capabilityLevelB = 3;
    strong.featureFlags = 0x6;
    ComputeHardwareTiers(strong);
    SystemConfig::Instance().SetSetting(Quality("TextureDetail"), 7);
    AppDisplay::FitQualitySettings(strong);
    EXPECT_EQ(Setting(Quality("TextureDetail")), 4);
}
}  // namespace

namespace
{
TEST(DeviceRestartKeysTest, WhichChangesOfAKeyNeedARestart)
{
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    const Dictionary::Key effects =
        keys.quality[static_cast<size_t>(AppSettings::FindQualityIndex("EffectsFidelity"))];
    const Dictionary::Key shader =
        keys.quality[static_cast<size_t>(AppSettings::FindQualityIndex("ShaderQuality"))];
    const struct
    {
        Dictionary::Key key;
        int32_t oldValue, newValue;
        bool restart;
    } cases[] = {
        {effects, 1, 2, false},
        {effects, 2, 3, true},
        {effects, 0, 1, true},
        {keys.soundVoices, 32, -1, false},
        {keys.soundVoices, 32, 64, true},
        {keys.soundVoices, 64, 64, false},
        {keys.screenWidth, 800, 1024, false},  // only through the size check
        {shader, 0, 2, false},                 // only through the shader check
        {Dictionary::Key::INVALID, 1, 2, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DeviceRestartCallback::KeyNeedsRestart(c.key, c.oldValue, c.newValue), c.restart)
            << c.oldValue << " to " << c.newValue;
    }
}

// Storing the fitted quality levels calls the store's callbacks again; the nested calls are
// ignored, so each change asks for one restart at most. A size change keeps the old size.
TEST_F(AppDisplayTest, OneChangeRequestsAtMostOneRestart)
{
    SystemConfig::Instance().SetSetting({{Keys().screenWidth, 1280},
                                         {Keys().screenHeight, 720},
                                         {Keys().soundVoices, 32},
                                         {Quality("Shadows"), 9}});
    ASSERT_TRUE(AppDisplay::SetUpDisplay(false));
    DeviceRestartCallback& callback = DeviceRestartCallback::Instance();
    const int id = DeviceRestartCallback::Register();
    ASSERT_NE(id, -1);
    const int before = callback.GetRestartCount();

    // A change whose fitting stores a registered quality key again.
    SystemConfig::Instance().SetSetting(Quality("PostProcessing"), 2);
    EXPECT_EQ(callback.GetRestartCount(), before + 1);
    EXPECT_EQ(callback.GetLastRestartMode(), DeviceRestartCallback::kRestartDevice);
    SystemConfig::Instance().SetSetting(Keys().soundVoices, 32);  // no change: no call
    EXPECT_EQ(callback.GetRestartCount(), before + 1);

    const pm::ModeSettings mode = pm::Device::Instance()->GetMode();
    SystemConfig::Instance().SetSetting(Keys().screenWidth, 1024);
    EXPECT_EQ(callback.GetRestartCount(), before + 2);
    EXPECT_EQ(callback.GetLastRestartMode(), DeviceRestartCallback::kRestartSize);
    EXPECT_EQ(Setting(Keys().screenPrevWidth), mode.width);  // the running mode's
    EXPECT_EQ(Setting(Keys().screenPrevHeight), mode.height);
    SystemConfig::Instance().UnregisterCallback(id);
}
}  // namespace
