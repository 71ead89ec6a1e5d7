/*
 * Decides which voice lines may overlap and how loud they are. Play compares speaker and priority
 * with the primary slot first, and with the secondary slot only when the primary line is more
 * urgent. Update then fades the secondary line and clears slots whose sound ended. A slot counts
 * as free once its sound is no longer active, even before Update has cleared it.
 */
#include "game/gamemodui/speechchannel.h"

#include <algorithm>
#include <utility>

#include "game/gamemodui/speechtuning.h"

bool SpeechChannel::Play(const char* path, const Math::Vector3f& position, bool positioned,
                         uint32_t owner, int32_t event)
{
    const uint32_t p = m_tuning->GetDefaultRecord(event).priority;
    const float ducking = m_tuning->GetValues().overlapDuckingTime;
    Slot& primary = m_slots[kPrimary];
    Slot& secondary = m_slots[kSecondary];
    if (!primary.IsPlaying())
    {
        // The secondary slot isn't looked at, so a line still fading there plays on.
        StartSlot(primary, path, position, positioned, owner, event, p, 0.0f);
        return true;
    }
    if (owner == primary.owner)
    {
        // A speaker interrupts itself only with a strictly more urgent line: 2 replaces 3, but a
        // second 3 is refused.
        if (p < primary.priority)
        {
            StopSlot(kPrimary);
            StartSlot(primary, path, position, positioned, owner, event, p, 0.0f);
            return true;
        }
        return false;
    }
    if (p <= primary.priority)
    {
        // The playing line moves on into the secondary slot and fades there.
        StopSlot(kSecondary);
        // A primary line's elapsed time is still 0, so its fade starts from full volume.
        secondary = std::move(primary);
        primary = Slot();
        StartSlot(primary, path, position, positioned, owner, event, p, 0.0f);
        return true;
    }
    if (!secondary.IsPlaying())
    {
        // Starting with the whole ducking time elapsed puts the fade at its end, so Update holds
        // this line at the ducking percentage.
        StartSlot(secondary, path, position, positioned, owner, event, p, ducking);
        return true;
    }
    // Another speaker wins a tie for the secondary slot; the same speaker doesn't.
    const bool replace =
        owner == secondary.owner ? p < secondary.priority : p <= secondary.priority;
    if (!replace)
    {
        return false;
    }
    StopSlot(kSecondary);
    StartSlot(secondary, path, position, positioned, owner, event, p, ducking);
    return true;
}

void SpeechChannel::Update(float seconds)
{
    Slot& primary = m_slots[kPrimary];
    if (primary.sound != nullptr)
    {
        if (primary.sound->active())
        {
            primary.sound->setVolume(m_volume);
        }
        else
        {
            ResetSlot(primary);
        }
    }
    Slot& secondary = m_slots[kSecondary];
    if (secondary.sound == nullptr)
    {
        return;
    }
    if (!secondary.sound->active())
    {
        ResetSlot(secondary);
        return;
    }
    const float d = m_tuning->GetValues().overlapDuckingPercentage;
    const float t = m_tuning->GetValues().overlapDuckingTime;
    // A ducking time of 0 jumps straight to the ducking percentage.
    const float g = t > 0.0f ? (d - 1.0f) / t * secondary.elapsed + 1.0f : d;
    // With a percentage of 0.4 and a time of 2 s, the factor is 1 at 0 s, 0.7 at 1 s and 0.4 from
    // 2 s on, where max stops the fall.
    const float factor = std::max(d, g);
    secondary.elapsed += seconds;
    secondary.sound->setVolume(m_volume * factor);
    // A percentage of 0 fades the line out completely, so it is ended here rather than left
    // running silently.
    if (factor == 0.0f)
    {
        murmel::free(secondary.sound, 0);
        ResetSlot(secondary);
    }
}

void SpeechChannel::StopSlot(int32_t slot)
{
    Slot& s = m_slots[static_cast<size_t>(slot & 1)];
    if (s.sound != nullptr && s.sound->active())
    {
        murmel::free(s.sound, 1);
    }
    ResetSlot(s);
}

void SpeechChannel::StartSlot(Slot& slot, const char* path, const Math::Vector3f& position,
                              bool positioned, uint32_t owner, int32_t event, uint32_t priority,
                              float elapsed)
{
    // These fields are set whether or not a sound starts. If the handle stays null, IsPlaying is
    // false and the slot remains free for the next line.
    slot.owner = owner;
    slot.event = event;
    slot.elapsed = elapsed;
    slot.priority = priority;
    slot.sound.reset();
    if (positioned)
    {
        murmel::playStreamed(path, murmel::Vector3{position.x, position.y, position.z}, slot.sound,
                             0);
    }
    else
    {
        murmel::playStreamed(path, slot.sound, 0);
    }
    if (slot.sound != nullptr)
    {
        slot.sound->setVolume(m_volume);
    }
}

void SpeechChannel::ResetSlot(Slot& slot)
{
    slot.sound.reset();
    slot.owner = 0;
    slot.event = kSpeechEventNone;
    slot.elapsed = 0.0f;
    slot.priority = 0;
}
