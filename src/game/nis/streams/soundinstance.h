#pragma once

// A playing sound stream: the pooled sounds its events started, kept by event id so that one
// event never plays twice at once, and its music. The sound executor binds the audio library
// to it before it plays anything.

#include <cstdint>
#include <string>
#include <vector>

#include "game/nis/streams/kindstreams.h"

namespace NIS
{
class SoundServices;

class SoundInstance final : public KindInstance<SoundStream, 36>
{
public:
    struct PlayingSound
    {
        int32_t eventId = 0;
        uint32_t handle = 0;  // the audio library's sound
        bool stopWithFade = false;
    };

    using KindInstance::KindInstance;
    // Stops every sound (fading those that ask for it) and the music it started to stop.
    void Release() override { StopAll(true); }

    // The audio library (not owned; may be null: nothing plays).
    void SetSoundServices(SoundServices* sounds) { sounds_ = sounds; }
    SoundServices* GetSoundServices() const { return sounds_; }

    // Plays the sound for the event, first stopping one the event still plays; false without
    // a sound pool, for the event of the last seek, for a name that is not a plain relative
    // name (traced) or when the sound does not start.
    bool PlaySound(const std::string& name, int32_t eventId, bool stopWithFade);
    // Plays the music (fading in over 0.5 s); `keep`: the music goes on after `StopAll`.
    bool PlayMusic(const std::string& name, bool keep);
    // Stops every sound (with its fade only from `Release` and when its event asked for it)
    // and forgets the last seek event; stops music started without `keep`.
    void StopAll(bool fromRelease);
    // The handle of the container playing for the event; 0 when none.
    uint32_t FindPlayingContainer(int32_t eventId) const;
    const std::vector<PlayingSound>& GetPlayingSounds() const { return playing_; }

    float volume = -1.0f;    // -1 until the sound executor sets it
    int32_t musicState = 0;  // 0 none, 1 kept, 2 stopped with the sounds
    int32_t enabled = 1;
    int32_t lastSeekEventId = 0;  // the master sound's event, started at `Play`

private:
    SoundServices* sounds_ = nullptr;
    std::vector<PlayingSound> playing_;  // sorted by event id
};
}  // namespace NIS
