#include "game/game/src/app/appsettings.h"

#include <algorithm>
#include <cstring>

#include "engine/prismel/device.h"
#include "game/game/src/app/appswitches.h"

namespace AppSettings
{
namespace
{
constexpr const char* kQualityNames[kQualityCount] = {
    "ShaderQuality",  "ModelQuality",   "AntiAliasing",  "TextureDetail",  "Shadows",
    "Reflections",    "PostProcessing", "Physics",       "TerrainDetail",  "EffectsFidelity",
    "EffectsDensity", "RainDetail",     "SoftParticles", "DynamicLighting"};

bool g_settingsLoaded = false;

class GammaCallback : public SystemConfig::Callback
{
public:
    void OnSettingChanged(Dictionary::Key, int32_t, int32_t) override
    {
        const int32_t level = GetSetting(GetKeys().screenGamma);
        if (pm::Device* device = pm::Device::Instance(); device != nullptr && level != -1)
        {
            device->SetGamma(GammaFromSetting(level));
        }
    }
};
GammaCallback g_gammaCallback;
}  // namespace

const Keys& GetKeys()
{
    static const Keys keys = []
    {
        Dictionary& d = Dictionary::Instance();
        Keys k;
        k.screenWidth = d.GetKey("ScreenWidth");
        k.screenHeight = d.GetKey("ScreenHeight");
        k.screenPrevWidth = d.GetKey("ScreenPrevWidth");
        k.screenPrevHeight = d.GetKey("ScreenPrevHeight");
        k.screenGamma = d.GetKey("ScreenGamma");
        k.vsync = d.GetKey("vsync");
        k.soundFrequency = d.GetKey("SoundFrequency");
        k.masterVolume = d.GetKey("MasterVolume");
        k.musicVolume = d.GetKey("MusicVolume");
        k.speechVolume = d.GetKey("SpeechVolume");
        k.sfxVolume = d.GetKey("SfxVolume");
        k.soundVoices = d.GetKey("SoundVoices");
        k.soundSpeakerConfig = d.GetKey("SoundSpeakerConfig");
        k.envReverbChannels = d.GetKey("envReverbChannels");
        k.pushToTalk = d.GetKey("PushToTalk");
        for (size_t i = 0; i < kQualityCount; ++i)
        {
            k.quality[i] = d.GetKey(kQualityNames[i]);
        }
        return k;
    }();
    return keys;
}

int32_t FindQualityIndex(const char* name)
{
    for (size_t i = 0; i < kQualityCount; ++i)
    {
        if (name != nullptr && std::strcmp(name, kQualityNames[i]) == 0)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

const char* GetQualityName(size_t index)
{
    return index < kQualityCount ? kQualityNames[index] : "";
}

void SetSettingsLoaded(bool loaded)
{
    g_settingsLoaded = loaded;
}

bool AreSettingsLoaded()
{
    return g_settingsLoaded;
}

bool NeedsAutoConfig()
{
    return !g_settingsLoaded || AppSwitches::Exist("AutoConfig");
}

float GammaFromSetting(int32_t level)
{
    return level == -1 ? 1.0f : 0.7f + 0.1f * static_cast<float>(std::clamp(level, 0, 13));
}

SystemConfig::Callback& GetGammaCallback()
{
    return g_gammaCallback;
}

int32_t GetSetting(Dictionary::Key key)
{
    return SystemConfig::IsInitialized() ? SystemConfig::Instance().GetSetting(key)
                                         : SystemConfig::kUnset;
}
}  // namespace AppSettings
