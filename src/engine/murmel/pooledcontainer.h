#pragma once

// Sounds played through the audio library: a play fills a pooled container that the caller
// keeps (a shared pointer). A sound whose wave file "<wavPath><name>.wav" exists is heard on
// the driver's device when there is one (its cursor read from the device) and lasts as long
// as its data (endless when its blueprint loops); every other sound plays on the library's
// virtual clock: the library's updates advance its cursor, and it stays active until it is
// freed or, when a play length is set, until its cursor has passed that many seconds (endless
// by default). Plays fail while the library does not run, for an empty name, a name that is
// not a plain relative path (no "..", alias, drive or leading separator) or a sound whose wave
// file is refused (wavefile.h). Every play and free is counted, so that callers can be
// checked. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/murmel/controlsource.h"
#include "engine/murmel/listener.h"

namespace murmel
{
struct WaveData;

// What a sound's blueprint tells its players: whether it loops and the names of the sound's own
// controls, in order. Sounds not defined (defineSound) are one-shot without controls.
struct ContainerBP
{
    bool looping = false;
    std::vector<std::string> controls;
};

class PooledContainer
{
public:
    PooledContainer() = default;
    ~PooledContainer();
    PooledContainer(const PooledContainer&) = delete;
    PooledContainer& operator=(const PooledContainer&) = delete;

    bool active() const { return m_active; }
    const std::string& name() const { return m_name; }
    // The volume group it is heard in ("SFX" unless played through the ContainerPool).
    const std::string& group() const { return m_group; }
    bool streamed() const { return m_streamed; }
    bool positioned() const { return m_positioned; }
    const Vector3& position() const { return m_position; }
    int32_t priority() const { return m_priority; }
    // 0..1; 1 at the start. The sound is heard at its volume times its group's level.
    float volume() const { return m_volume; }
    void setVolume(float volume);
    // What it is heard at: its volume times its group's level; 0 while all sounds are muted.
    float heardGain() const { return HeardGain(); }
    // Whether it sounds on the driver's device (else on the virtual clock).
    bool audible() const { return m_voice != 0; }
    // The seconds of its wave data (0 for a sound without a file).
    float dataSeconds() const;
    // The play cursor in seconds: how much of the sound has played (the library's updates
    // advance it on the virtual clock; a sound heard on a device reads it from there).
    float elapsed() const { return m_elapsed; }
    // The same in whole milliseconds (the position of the playing cursor).
    int32_t cursorTime() const;
    // No sound was ever put into the container.
    bool isEmpty() const { return m_name.empty(); }

    // Placement while it plays; every setPosition is recorded (positionCalls), so that callers
    // can be checked.
    void setPosition(const Vector3& position);
    const std::vector<Vector3>& positionCalls() const { return m_positionCalls; }
    void setVelocity(const Vector3& velocity) { m_velocity = velocity; }
    const Vector3& velocity() const { return m_velocity; }
    void setOrientation(const Vector3& forward, const Vector3& up);
    const Vector3& forward() const { return m_forward; }
    const Vector3& up() const { return m_up; }
    // Ends the sound: the container is inactive at once and stays filled. A heard sound stops
    // at once with stop method 1 and any other but 2; with 2 it fades out over half a second of
    // the library's updates.
    void stop(int32_t method);
    int32_t stopCount() const { return m_stops; }
    // The blueprint of the sound it plays.
    const ContainerBP& blueprint() const { return m_blueprint; }
    // The sound's own controls.
    ControlSource* controlSource() { return &m_controls; }

private:
    friend class ContainerPool;
    friend void AdvanceContainers(float);
    friend void ReleaseSounds();
    friend void free(std::shared_ptr<PooledContainer>&, int32_t);
    friend bool Start(const char*, const Vector3*, bool, std::shared_ptr<PooledContainer>&,
                      int32_t);

    // Ends its device voice, if any: at once, or fading out for stop method 2.
    void StopVoice(int32_t stopMethod = 1);
    float HeardGain() const;

    bool m_active = false;
    std::string m_name;
    std::string m_group = "SFX";
    bool m_streamed = false;
    bool m_positioned = false;
    Vector3 m_position;
    int32_t m_priority = 0;
    float m_volume = 1.0f;
    float m_elapsed = 0.0f;
    float m_length = 0.0f;  // 0: endless
    std::vector<Vector3> m_positionCalls;
    Vector3 m_velocity;
    Vector3 m_forward;
    Vector3 m_up;
    int32_t m_stops = 0;
    ContainerBP m_blueprint;
    ControlSource m_controls;
    std::shared_ptr<const WaveData> m_data;  // null for a sound without a file
    uint32_t m_voice = 0;                    // the device voice, 0 for none
};
using PooledHandle = std::shared_ptr<PooledContainer>;
// The name callers use for a playing sound.
using Container = PooledContainer;

// Fills `handle` (made when empty, reused otherwise) with the sound; false when it cannot play.
bool play(const char* name, PooledHandle& handle, int32_t priority);
bool play(const char* name, const Vector3& position, PooledHandle& handle, int32_t priority);
bool playStreamed(const char* name, PooledHandle& handle, int32_t priority);
bool playStreamed(const char* name, const Vector3& position, PooledHandle& handle,
                  int32_t priority);
// Stops the container's sound as PooledContainer::stop does; an empty handle does nothing.
void free(PooledHandle& handle, int32_t stopMethod);
// Internal: the one place plays go through.
bool Start(const char* name, const Vector3* position, bool streamed, PooledHandle& handle,
           int32_t priority);

// The length in seconds of the sounds started from now on (0, the default: endless).
void setPlayLength(float seconds);
// Internal: the library's update advances the active containers by dt and ends those whose
// length has passed.
void AdvanceContainers(float dt);
// Internal: the containers still active.
int32_t CountPlaying();
// Internal: loads (once) the wave data of a sound. True with null data for a sound without a
// file; false for a name that is not a plain relative path or a refused file (traced).
bool LoadSoundData(const char* name, std::shared_ptr<const WaveData>& data);
// Internal: the library's shut-down ends every device voice and forgets the loaded data.
void ReleaseSounds();

// The blueprint of the sounds of that name started from now on (replacing an earlier one);
// clearSoundDefinitions forgets them all.
void defineSound(const char* name, const ContainerBP& blueprint);
void clearSoundDefinitions();
// While paused, callers start no sounds of the world (the library itself still plays).
void pauseSounds(bool paused);
bool soundsPaused();
// Every sound at once: muted sounds are heard at gain 0 (they go on playing); pausing all is
// pauseSounds for the whole library (no sound is exempt).
void muteAllSounds(bool muted);
bool allSoundsMuted();
void pauseAllSounds(bool paused);

// Calls since the process started.
int32_t getPlayCount();
// The sounds of that name started since the last clearPlayedNames (those the library played,
// also silently without a device); every caller can check what it played by name.
int32_t getPlayCount(const char* name);
void clearPlayedNames();
int32_t getFreeCount();
}  // namespace murmel
