#pragma once

// The settings the application owns in the settings store (SystemConfig): the display, sound
// and quality keys, whether the settings file was read at start-up, the test for automatic
// configuration, the gamma mapping and the gamma change callback. Main thread.

#include <array>
#include <cstdint>

#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"

namespace AppSettings
{
inline constexpr size_t kQualityCount = 14;

struct Keys
{
    // Display
    Dictionary::Key screenWidth, screenHeight, screenPrevWidth, screenPrevHeight, screenGamma,
        vsync;
    // Sound
    Dictionary::Key soundFrequency, masterVolume, musicVolume, speechVolume, sfxVolume, soundVoices,
        soundSpeakerConfig, envReverbChannels, pushToTalk;
    // Quality, in the quality table's order ("ShaderQuality" first, "DynamicLighting" last)
    std::array<Dictionary::Key, kQualityCount> quality;
};

// Made on first use.
const Keys& GetKeys();
// The quality setting's index by name; -1 when it is none.
int32_t FindQualityIndex(const char* name);
const char* GetQualityName(size_t index);

// Whether "settings:configuration.lua" could be read at start-up.
void SetSettingsLoaded(bool loaded);
bool AreSettingsLoaded();
// True when the settings file was not read or the switch "AutoConfig" is given: the display
// and audio set-ups then choose their values and store them.
bool NeedsAutoConfig();

// 1.0 for -1 (unset), else 0.7 + 0.1 x level, the level clamped to the slider's 0 ... 13.
float GammaFromSetting(int32_t level);
// Re-reads "ScreenGamma" and, when a render device runs and the setting is set, applies it.
SystemConfig::Callback& GetGammaCallback();
// A setting, -1 when the store does not exist.
int32_t GetSetting(Dictionary::Key key);
}  // namespace AppSettings
