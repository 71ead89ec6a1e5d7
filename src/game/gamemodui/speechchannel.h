#pragma once

// The two-slot player every spoken line but battle chatter goes through. A line of another
// speaker that is at least as urgent takes the primary slot and pushes the playing line into
// the secondary slot, where it fades to the ducking percentage over the ducking time; a less
// urgent line plays in the secondary slot at the ducking percentage. Lower priority values
// are more urgent. Guarded by the speech manager's mutex.

#include <array>
#include <cstdint>

#include "engine/math/vector.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/gamemodui/speechevents.h"

class SpeechTuning;

class SpeechChannel
{
public:
    enum : int32_t
    {
        kPrimary = 0,
        kSecondary = 1,
    };

    struct Slot
    {
        murmel::PooledHandle sound;
        uint32_t owner = 0;
        int32_t event = kSpeechEventNone;
        float elapsed = 0.0f;
        uint32_t priority = 0;

        bool IsPlaying() const { return sound != nullptr && sound->active(); }
    };

    // The priority comes from the tuning's default records.
    explicit SpeechChannel(const SpeechTuning& tuning) : m_tuning(&tuning) {}

    // Starts the line by the slot rules; false when it is refused.
    bool Play(const char* path, const Math::Vector3f& position, bool positioned, uint32_t owner,
              int32_t event);
    // Ends slots whose sound ended and applies the channel volume and the ducking fade.
    void Update(float seconds);
    void StopSlot(int32_t slot);

    void SetVolume(float volume) { m_volume = volume; }
    float GetVolume() const { return m_volume; }
    const Slot& GetSlot(int32_t slot) const { return m_slots[static_cast<size_t>(slot & 1)]; }

private:
    void StartSlot(Slot& slot, const char* path, const Math::Vector3f& position, bool positioned,
                   uint32_t owner, int32_t event, uint32_t priority, float elapsed);
    static void ResetSlot(Slot& slot);

    const SpeechTuning* m_tuning;
    std::array<Slot, 2> m_slots;
    float m_volume = 1.0f;
};
