/*
 * Brings up the audio driver, then the sound library on top of it, and keeps the menu volumes in
 * step with the settings. StartAudio settles voices, sample rate and reverb, starts the driver,
 * stores automatic choices, starts the library and registers the volume callback. g_started is set
 * only once both driver and library are up, so IsStarted, not the result of StartAudio, tells
 * whether there is sound. StopAudio clears it, after which StartAudio can run again.
 */
#include "game/game/src/app/appaudio.h"

#include <algorithm>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/platform/system.h"
#include "engine/util/configfile.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appsettings.h"
#include "game/game/src/app/appswitches.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace AppAudio
{
namespace
{
constexpr const char* kGlobalControls[] = {
    "Race",           "Combat",        "TacMap",    "Wetness", "RainDuration",
    "TimeOfDay",      "RainIntensity", "CameraFoW", "VUMeter", "VyrmidWeatherLevel",
    "CorruptionLevel"};
constexpr float kVolumeFade = 0.5f;
constexpr int32_t kHardwareChannels = 16;
constexpr int32_t kOutputChannels = 2;
constexpr int32_t kDriverFlags = 0;
// Taken off the voice total to get the driver's software channels: 64 voices leave 64 - 16 = 48.
constexpr int32_t kReservedVoices = 16;
// The silent library has no sound files to measure, so every sound it starts lasts this long:
// a spoken line frees its speech channel slot, and chatter its place, as a heard line would.
constexpr float kSilentSoundSeconds = 2.0f;

bool g_started = false;
// -1 while no callback is registered; StopAudio relies on that to know whether there is one to
// remove.
int g_callbackId = -1;

// A value of the settings file outside 0 ... 255 plays at the nearest end.
float VolumeFromSetting(int32_t value)
{
    // The -1 test must come before the clamp, which would turn it into silence instead of full
    // volume. Otherwise 51 gives 51 / 255 = 0.2, and 300 is clamped to 255 and gives 1.
    return value == -1 ? 1.0f : static_cast<float>(std::clamp(value, 0, 255)) / 255.0f;
}

class SoundCallback : public SystemConfig::Callback
{
public:
    // Ignores its arguments and reads every level again, so one handler serves several keys and
    // StartAudio can call it with placeholder values. Volumes are skipped while there is no volume
    // manager, and push-to-talk while there is no network manager or voice interface.
    void OnSettingChanged(Dictionary::Key, int32_t, int32_t) override
    {
        const AppSettings::Keys& keys = AppSettings::GetKeys();
        if (murmel::Singleton<murmel::VolumeManager>::valid())
        {
            murmel::VolumeManager& volumes = murmel::Singleton<murmel::VolumeManager>::instance();
            const struct
            {
                const char* group;
                Dictionary::Key key;
            } layers[] = {{murmel::VolumeManager::kMaster, keys.masterVolume},
                          {murmel::VolumeManager::kMusic, keys.musicVolume},
                          {murmel::VolumeManager::kSfx, keys.sfxVolume},
                          {murmel::VolumeManager::kSpeech, keys.speechVolume}};
            for (const auto& layer : layers)
            {
                const float level = VolumeFromSetting(AppSettings::GetSetting(layer.key));
                // The comparison only keeps unchanged levels out of the trace; set is called for
                // each layer either way.
                if (volumes.get("Menu", layer.group) != level)
                {
                    dbTracef("SOUND -- Menu %s level %.2f", layer.group,
                             static_cast<double>(level));
                }
                volumes.set("Menu", layer.group, level, kVolumeFade, false);
            }
        }
        Net::NetworkManager* network = Net::NetworkManager::Get();
        if (Net::VoiceInterface* voice =
                network != nullptr ? network->GetVoiceInterface() : nullptr)
        {
            voice->SetPushToTalk(AppSettings::GetSetting(keys.pushToTalk) == 1);
        }
    }
};
SoundCallback g_soundCallback;

// "sound_enabled" of the engine settings; 1 when absent.
bool SoundEnabledInSettings()
{
    AppConfig* config = AppConfig::Instance();
    if (config == nullptr)
    {
        return true;
    }
    ConfigFile& engine = config->GetEngineConfig();
    engine.SelectSection("");
    int32_t enabled = 1;
    // A missing key leaves sound on. When the key is read, only 1 means on, so 0 and 2 both run
    // silent.
    return !engine.GetInt("sound_enabled", enabled) || enabled == 1;
}

// Both limits are inclusive: 512 MB gives 32 voices, 513 to 1024 MB give 64, and anything above
// gives 96.
int32_t AutoVoices(uint64_t memoryMB)
{
    if (memoryMB <= 512)
    {
        return 32;
    }
    return memoryMB <= 1024 ? 64 : 96;
}
}  // namespace

bool StartAudio(const std::string& scenarioFolder)
{
    // A repeated start changes nothing: a different scenarioFolder is not taken up until StopAudio
    // has run.
    if (g_started)
    {
        return true;
    }
    if (!SoundEnabledInSettings())
    {
        dbTracef("SOUND: sound_enabled set to 0 in lumenar.ini, running with no sound!");
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, "MURMEL",
                              "Running the game with sound_enabled set to 0 in lumenar.ini, will "
                              "not be responsible for audio content errors in this session!");
        return true;
    }
    if (AppSwitches::Exist("nosound"))
    {
        dbTracef("SOUND: -nosound commandline detected, running with no sound!");
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Audio, "MURMEL",
                              "Running the game with -nosound, will not be responsible for audio "
                              "content errors in this session!");
        return true;
    }

    const AppSettings::Keys& keys = AppSettings::GetKeys();
    const bool autoConfig = AppSettings::NeedsAutoConfig();
    const uint64_t memoryMB = Plat::System::GetPhysicalMemoryTotal();
    // A settings file that does not name the voices or the sample rate (-1) takes the automatic
    // value: the driver refuses a rate or a channel count below one.
    const int32_t savedVoices = autoConfig ? 0 : AppSettings::GetSetting(keys.soundVoices);
    const int32_t voices = savedVoices > 0 ? savedVoices : AutoVoices(memoryMB);
    const int32_t softwareChannels = voices - kReservedVoices;

    murmel::Setup setup;
    setup.wavPath = "sound:wav\\";
    setup.rootPath = "sound:";
    setup.effectBehaviorPattern = "sound:EffectBehaviors\\*.bsc";
    setup.channelDefinitionPath = "sound:EffectBehaviors\\CHANNELS";
    setup.templatePattern = "sound:z_templates\\*.bsc";
    setup.voiceGroupPath = "sound:VoiceGroups";
    setup.emitterPath = "sound:Emitters";
    setup.overridePath = "sound:EffectBehaviors\\Override\\";
    setup.scenarioPath = scenarioFolder;
    setup.streamContainers = !AppSwitches::Exist("noStreamContainers");

    bool alternativeSpeakers = false;
    if (autoConfig)
    {
        if (SystemConfig::IsInitialized())
        {
            // Stores the speaker setting that matches alternativeSpeakers staying false for this
            // run.
            SystemConfig::Instance().SetSetting(keys.soundSpeakerConfig, 0);
        }
    }
    else
    {
        alternativeSpeakers = AppSettings::GetSetting(keys.soundSpeakerConfig) == 1;
    }
    const int32_t savedRate = autoConfig ? 0 : AppSettings::GetSetting(keys.soundFrequency);
    // The saved rate wins when positive; otherwise a machine with 768 MB gets 22050 and one with
    // 769 MB gets 44100.
    const int32_t sampleRate = savedRate > 0 ? savedRate : (memoryMB < 769 ? 22050 : 44100);
    int32_t reverbChannels = AppSettings::GetSetting(keys.envReverbChannels);
    if (reverbChannels == -1)
    {
        dbTracef(
            "SOUND: Warning! Unable to load environmental reverb settings, defaulting to "
            "off.");
        reverbChannels = 0;
    }
    if (AppSwitches::Exist("noReverb"))
    {
        reverbChannels = 0;
        dbTracef("SOUND -- noReverb commandline detected, running with no reverbs!");
    }

    // An existing driver is kept as it was set up, and the values worked out above are not applied
    // to it. When init fails the new driver is released, so a later StartAudio creates a fresh one
    // instead of finding a half-made instance.
    if (murmel::AudioDriver::Instance() == nullptr)
    {
        murmel::AudioDriver* driver = murmel::AudioDriver::Create();
        if (!driver->init(alternativeSpeakers, sampleRate, softwareChannels, kHardwareChannels,
                          kOutputChannels, kDriverFlags, reverbChannels))
        {
            murmel::AudioDriver::Release();
            dbTracef("SOUND -- Failed to initialize FMOD driver!");
            return true;
        }
    }
    // Stored only after the driver step has passed, so values the driver refused at init do not
    // end up in the settings.
    if (autoConfig && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().SetSetting(
            {{keys.soundVoices, voices}, {keys.soundFrequency, sampleRate}});
    }
    murmel::AudioDriver::Instance()->setCoordinateSystem(0);

    setup.globalControls.assign(std::begin(kGlobalControls), std::end(kGlobalControls));
    // On failure the library is shut down again and g_started stays false, so IsStarted reports
    // silence and StartAudio may be tried again.
    if (!murmel::startup(setup))
    {
        murmel::shutdown();
        dbTracef("SOUND -- Failed to initialize Murmel!");
        return true;
    }
    g_started = true;
    murmel::setPlayLength(kSilentSoundSeconds);
    if (SystemConfig::IsInitialized())
    {
        g_callbackId = SystemConfig::Instance().RegisterCallback(
            &g_soundCallback,
            {keys.masterVolume, keys.musicVolume, keys.speechVolume, keys.sfxVolume});
    }
    // The callback otherwise runs on a change only, so this call applies the saved volumes at
    // start. It comes after the library start because the volumes are skipped while the volume
    // manager does not exist.
    g_soundCallback.OnSettingChanged(Dictionary::Key(), -1, -1);
    if (AppSwitches::Exist("containerDebug"))
    {
        murmel::setContainerDebug(true);
    }
    return true;
}

void StopAudio()
{
    // The callback goes first, so no settings change reaches it while the library is being shut
    // down. The shutdown below runs even if StartAudio had left the game silent.
    if (g_started && g_callbackId != -1 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(g_callbackId);
    }
    g_callbackId = -1;
    murmel::shutdown();
    murmel::setPlayLength(0.0f);
    g_started = false;
}

bool IsStarted()
{
    return g_started;
}
}  // namespace AppAudio
