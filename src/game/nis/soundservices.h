#pragma once

// The audio library as the sound streams reach it: pooled sounds known by handles, the music
// player and the cinematic's own volume layer "NIS". The cinematic glue implements it over the
// audio library; tests install their own. Every part may be absent (its Has... answers false),
// and the operations on an absent part do nothing.

#include <cstdint>
#include <string>

namespace NIS
{
class SoundServices
{
public:
    // How a playing sound is stopped.
    static constexpr int32_t kStopAtOnce = 1;
    static constexpr int32_t kStopWithFade = 2;

    virtual ~SoundServices() = default;

    // Pooled sounds; 0 is no sound.
    virtual bool HasSoundPool() const = 0;
    // Takes a pooled container for `name` and plays it at the origin in the volume group
    // `group`; 0 when it cannot.
    virtual uint32_t StartSound(const std::string& name, const std::string& group) = 0;
    // Stops the sound with `stopMethod` and gives its container back to the pool.
    virtual void ReturnSound(uint32_t handle, int32_t stopMethod) = 0;
    // The play cursor of a sound that is still active, in seconds; false otherwise.
    virtual bool GetSoundCursor(uint32_t handle, float& seconds) const = 0;

    // Music
    virtual bool HasMusic() const = 0;
    virtual bool PlayMusic(const std::string& name, float fadeIn, float fadeOut) = 0;
    virtual void StopMusic(float fadeIn, float fadeOut) = 0;

    // The "NIS" volume layer: a group's level (0 to 1) reached over `fade` seconds, and every
    // group of the layer at once.
    virtual bool HasVolumes() const = 0;
    virtual void SetLayerVolume(const std::string& group, float level, float fade) = 0;
    virtual void SetAllLayerVolumes(float level, float fade) = 0;
};

// The volume layer owner of the cinematics.
inline constexpr const char* kNISVolumeOwner = "NIS";
}  // namespace NIS
