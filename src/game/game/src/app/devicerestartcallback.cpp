/*
 * Decides after a settings change whether the devices must restart, and passes the request to the
 * application. The key and its two values give a first answer; with a render device present, the
 * fitted quality levels, the shader option and the display size are then compared with what the
 * device runs now, and each can add a reason. The fitting has to come before these comparisons,
 * because they read the stored settings back.
 */
#include "game/game/src/app/devicerestartcallback.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "game/game/src/app/appdisplay.h"
#include "game/game/src/app/appsettings.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"

namespace
{
// Quality indexes
constexpr size_t kShaderQuality = 0;
constexpr size_t kModelQuality = 1;
constexpr size_t kAntiAliasing = 2;
constexpr size_t kPostProcessing = 6;
constexpr size_t kEffectsFidelity = 9;
constexpr size_t kSoftParticles = 12;

// Settings other than 1 and 2 count as option 0, so moving between two such values causes no
// restart.
int32_t ShaderOption(int32_t setting)
{
    return (setting == 1 || setting == 2) ? setting : 0;
}

// Resets a flag when the scope ends.
class ActiveScope
{
public:
    explicit ActiveScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Runs on every return path of OnSettingChanged; a flag left set would make it ignore all
    // later changes.
    ~ActiveScope() { m_flag = false; }
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

private:
    bool& m_flag;
};
}  // namespace

DeviceRestartCallback& DeviceRestartCallback::Instance()
{
    static DeviceRestartCallback s_instance;
    return s_instance;
}

int DeviceRestartCallback::Register()
{
    if (!SystemConfig::IsInitialized())
    {
        return -1;
    }
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    return SystemConfig::Instance().RegisterCallback(
        &Instance(),
        {keys.screenWidth, keys.screenHeight, keys.soundSpeakerConfig, keys.envReverbChannels,
         keys.soundVoices, keys.quality[kSoftParticles], keys.quality[kPostProcessing],
         keys.quality[kShaderQuality], keys.quality[kModelQuality], keys.quality[kEffectsFidelity],
         keys.quality[kAntiAliasing]});
}

// Shader quality and the screen size are registered keys but absent here: OnSettingChanged
// compares them with the device itself.
bool DeviceRestartCallback::KeyNeedsRestart(Dictionary::Key key, int32_t oldValue, int32_t newValue)
{
    if (key == Dictionary::Key::INVALID || newValue == -1 || oldValue == newValue)
    {
        return false;
    }
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    if (key == keys.quality[kEffectsFidelity])
    {
        // Only a change from or to level 0 or 3 counts: 1 to 2 needs no restart, 2 to 3 does.
        return oldValue == 0 || oldValue == 3 || newValue == 0 || newValue == 3;
    }
    return key == keys.soundVoices || key == keys.soundSpeakerConfig ||
           key == keys.envReverbChannels || key == keys.quality[kSoftParticles] ||
           key == keys.quality[kPostProcessing] || key == keys.quality[kModelQuality] ||
           key == keys.quality[kAntiAliasing];
}

int32_t DeviceRestartCallback::NeededCapabilityLevelA(int32_t deviceLevelA)
{
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    int32_t needed = 0;
    for (size_t i = 0; i < AppSettings::kQualityCount; ++i)
    {
        // A negative setting is looked up as level 0.
        needed = std::max(needed, AppDisplay::GetQualityRequirementA(
                                      i, std::max(AppSettings::GetSetting(keys.quality[i]), 0)));
    }
    // Without the cap, a requirement above the device's level would differ from it at every change
    // and ask for a restart each time.
    return std::min(needed, deviceLevelA);
}

void DeviceRestartCallback::OnSettingChanged(Dictionary::Key key, int32_t oldValue,
                                             int32_t newValue)
{
    // The fitting below stores settings, which calls back here: the outer call decides.
    if (m_active)
    {
        return;
    }
    const ActiveScope scope(m_active);
    bool restart = KeyNeedsRestart(key, oldValue, newValue);
    bool sizeChanged = false;
    const AppSettings::Keys& keys = AppSettings::GetKeys();
    if (pm::Device* device = pm::Device::Instance())
    {
        const pm::DeviceCaps& caps = device->GetCaps();
        AppDisplay::FitQualitySettings(caps);
        if (NeededCapabilityLevelA(caps.capabilityLevelA) != caps.capabilityLevelA ||
            ShaderOption(AppSettings::GetSetting(keys.quality[kShaderQuality])) !=
                device->GetShaderOption())
        {
            restart = true;
        }
        const int32_t width = AppSettings::GetSetting(keys.screenWidth);
        const int32_t height = AppSettings::GetSetting(keys.screenHeight);
        const pm::ModeSettings& mode = device->GetMode();
        // Both sizes must be set, as -1 in either skips the comparison. The running mode is stored
        // as the previous size before the restart replaces it; the active flag keeps that store
        // from re-entering here.
        if (width != -1 && height != -1 && (width != mode.width || height != mode.height))
        {
            SystemConfig::Instance().SetSetting(
                {{keys.screenPrevWidth, mode.width}, {keys.screenPrevHeight, mode.height}});
            restart = true;
            sizeChanged = true;
        }
    }
    if (!restart)
    {
        return;
    }
    GameApp* app = GameApp::Instance();
    // Tested after the fitting, so in a performance test the settings are still adjusted, but no
    // restart is counted or requested.
    if (app != nullptr && app->GetGameInfo().GetPerfTestMode())
    {
        return;
    }
    // Counted even when no application exists to carry out the restart.
    ++m_restarts;
    m_lastMode = sizeChanged ? kRestartSize : kRestartDevice;
    if (app != nullptr)
    {
        app->Restart(m_lastMode);
    }
}
