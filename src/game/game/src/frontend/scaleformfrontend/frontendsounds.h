#pragma once

// The front end's interface sounds, played by index from every screen, and its music. Sounds
// play only while the application has a front end and the audio library runs. Main thread.

#include <cstddef>
#include <cstdint>

constexpr size_t kFrontEndSoundCount = 22;
constexpr const char* kFrontEndMusic = "streamed_music/menu_fe/x_music_fe_nethrax";
constexpr float kFrontEndMusicFadeIn = 1.0f;   // seconds
constexpr float kFrontEndMusicFadeOut = 0.0f;  // seconds

// The sound of a table index; null outside 0 to 21.
const char* GetFrontEndSoundName(int32_t index);
// Plays the sound of the index once; false (traced for a bad index) when nothing was played.
bool PlayFrontEndSound(int32_t index);
// Plays a sound of the audio library by name on the default channel, under the same rule;
// false for a null name, without the audio library or when nothing played.
bool PlayNamedFrontEndSound(const char* name);
// The earlier name of PlayNamedFrontEndSound.
inline bool PlayFrontEndSoundNamed(const char* name)
{
    return PlayNamedFrontEndSound(name);
}
// Precaches the front-end music and starts it fading in over a second; false when it did not
// start (the audio library does not run).
bool PlayFrontEndMusic();
// Stops the music, with the front end only.
bool StopFrontEndMusic();
// Whether the front end's sounds may play now; tests set a rule of their own (null restores
// "the application has a front end").
using FrontEndPresentRule = bool (*)();
void SetFrontEndPresentRule(FrontEndPresentRule rule);
