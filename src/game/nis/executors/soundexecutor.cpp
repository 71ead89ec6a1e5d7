/*
 * Starts a sound stream's sounds as the cinematic's clock passes their events, and drives the
 * volume of the stream's group. Update does the regular work: it sets the group level from the
 * volume controller and the cinematic's fades, then plays the events of the step. StartMasterSound
 * plays a single event on request and records its ID on the instance, which keeps the regular walk
 * from starting it again. Both bind the sound services to the instance first, because playing goes
 * through the instance.
 */
#include "game/nis/executors/soundexecutor.h"

#include <algorithm>

#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/soundservices.h"
#include "game/nis/streams/soundinstance.h"

namespace NIS
{
namespace
{
const SoundStreamInfo* InfoOf(const StreamInstance& instance)
{
    const Stream* stream = instance.GetStream();
    return stream != nullptr ? dynamic_cast<const SoundStreamInfo*>(stream->GetInfo()) : nullptr;
}

const Channel* SoundEvents(const SoundStreamInfo& info)
{
    const Controller* events = info.GetController(0);
    return events != nullptr ? events->GetChannel() : nullptr;
}
}  // namespace

// Returns null for an instance that is not a sound. Services already set on the instance are kept.
SoundInstance* SoundExecutor::Bind(StreamInstance& instance) const
{
    auto* sound = dynamic_cast<SoundInstance*>(&instance);
    if (sound != nullptr && sound->GetSoundServices() == nullptr)
    {
        sound->SetSoundServices(sounds_);
    }
    return sound;
}

void SoundExecutor::InitInstance(StreamInstance& instance)
{
    Bind(instance);
}

// A seek starts no sound and changes no volume; playback begins from Update or StartMasterSound.
void SoundExecutor::SetTime(float /*time*/, StreamInstance& instance)
{
    Bind(instance);
}

// Blends between `base` and the volume curve, held at its value on the inner edge of the fade. A
// negative `base` turns both fades off, and the fade-out is tested first, so it wins where the two
// overlap.
float SoundExecutor::GroupLevel(const SoundStreamInfo& info, const FloatController& volume,
                                float start, float end, float base, float time)
{
    float level = 0.0f;
    if (base >= 0.0f && info.fadeOut > 0.0f && end - time <= info.fadeOut)
    {
        // With end 10, fadeOut 2 and time 9, g is 0.5; a curve value of 0.4 at time 8 and a base
        // of 1 then give 0.7.
        const float g = 1.0f - (end - time) / info.fadeOut;
        level = volume.Evaluate(end - info.fadeOut) * (1.0f - g) + base * g;
    }
    else if (base >= 0.0f && info.fadeIn > 0.0f && time - start <= info.fadeIn)
    {
        const float g = (time - start) / info.fadeIn;
        level = volume.Evaluate(start + info.fadeIn) * g + base * (1.0f - g);
    }
    else
    {
        level = volume.Evaluate(time);
    }
    // Past the end g exceeds 1: in the same example, time 11 gives g = 1.5 and a level of 1.3,
    // which is cut to 1.
    return std::clamp(level, 0.0f, 1.0f);
}

void SoundExecutor::Update(const UpdateInfo& info, StreamInstance& instance)
{
    SoundInstance* sound = Bind(instance);
    const SoundStreamInfo* streamInfo = sound != nullptr ? InfoOf(*sound) : nullptr;
    const auto* volume = streamInfo != nullptr
                             ? dynamic_cast<const FloatController*>(streamInfo->GetController(1))
                             : nullptr;
    const Cinematic* cinematic = player_.GetCinematic();
    // The volume controller is required for the events too: without it the stream starts no sounds
    // here.
    if (sound == nullptr || sound->enabled == 0 || volume == nullptr || cinematic == nullptr)
    {
        return;
    }
    // A negative previous time marks the first step, where the base level used by the fades
    // returns to full.
    if (info.previousTime < 0.0f)
    {
        sound->volume = 1.0f;
    }
    if (sounds_ != nullptr && sounds_->HasVolumes() && !streamInfo->groupName.empty())
    {
        const float level = GroupLevel(*streamInfo, *volume, cinematic->GetStartTime(),
                                       cinematic->GetEndTime(), sound->volume, info.time);
        sounds_->SetLayerVolume(streamInfo->groupName, level, 0.0f);
    }
    const Channel* events = SoundEvents(*streamInfo);
    int32_t cursor = -1;
    int32_t first = -1;
    int32_t last = -1;
    if (events == nullptr || !FindStepEvents(*events, info, cursor, first, last))
    {
        return;
    }
    // The exact group name selects the music path, which passes no event ID.
    const bool music = streamInfo->groupName == "Music";
    for (int32_t i = first; i <= last; ++i)
    {
        const auto* event = dynamic_cast<const EventSound*>(events->GetKey(i));
        if (event == nullptr)
        {
            continue;
        }
        if (music)
        {
            sound->PlayMusic(event->soundName, stopWithFade_);
        }
        else
        {
            // A fade on stopping needs both the executor's setting and the event's own flag.
            sound->PlaySound(event->soundName, event->GetId(),
                             stopWithFade_ && event->stopWithFade);
        }
    }
}

void SoundExecutor::SkipToEnd(float /*from*/, float /*to*/, StreamInstance& instance)
{
    if (SoundInstance* sound = Bind(instance))
    {
        sound->StopAll(false);
    }
}

// Unlike Update, this ignores time windows and the instance's enabled state: the event is found by
// ID alone.
void SoundExecutor::StartMasterSound(uint32_t streamId, int32_t eventId)
{
    StreamInstance* found = player_.FindInstance(streamId);
    SoundInstance* sound = found != nullptr ? Bind(*found) : nullptr;
    const SoundStreamInfo* info = sound != nullptr ? InfoOf(*sound) : nullptr;
    const Channel* events = info != nullptr ? SoundEvents(*info) : nullptr;
    if (events == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < events->GetKeyCount(); ++i)
    {
        if (events->KeyAt(i).GetId() != eventId)
        {
            continue;
        }
        const auto* event = dynamic_cast<const EventSound*>(&events->KeyAt(i));
        if (event != nullptr &&
            sound->PlaySound(event->soundName, eventId, stopWithFade_ && event->stopWithFade))
        {
            // The regular walk must not start it a second time.
            sound->lastSeekEventId = eventId;
        }
        // The first key with the ID ends the search, even if it is not a sound event or could not
        // be played.
        return;
    }
}

// A container handle of 0 means that nothing is playing for the event. `seconds` has meaning only
// when the result is true.
bool SoundExecutor::GetPlayCursor(const StreamInstance& instance, int32_t eventId,
                                  float& seconds) const
{
    const auto* sound = dynamic_cast<const SoundInstance*>(&instance);
    const uint32_t handle = sound != nullptr ? sound->FindPlayingContainer(eventId) : 0;
    return handle != 0 && sounds_ != nullptr && sounds_->GetSoundCursor(handle, seconds);
}
}  // namespace NIS
