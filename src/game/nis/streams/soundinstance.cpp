/*
 * Starts pooled sounds and music for a stream's events and gives them back through
 * `SoundServices`. `PlaySound`, `StopAll` and `FindPlayingContainer` share one list, kept sorted
 * by event id so that an event is found by binary search. `StopAll` empties that list and ends
 * music whose `musicState` is 2. With no library bound, the play calls answer false.
 */
#include "game/nis/streams/soundinstance.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "game/nis/resourcenames.h"
#include "game/nis/soundservices.h"

namespace NIS
{
namespace
{
constexpr float kMusicFadeIn = 0.5f;
constexpr float kMusicFadeOut = 0.0f;
constexpr float kMusicStopFadeIn = 2.0f;
constexpr float kMusicStopFadeOut = 0.0f;
// The group of a stream that names none.
constexpr const char* kDefaultGroup = "SFX";

// Orders the list for `lower_bound`; insertions use the position it finds, which keeps the list
// sorted.
bool LessById(const SoundInstance::PlayingSound& sound, int32_t eventId)
{
    return sound.eventId < eventId;
}
}  // namespace

bool SoundInstance::PlaySound(const std::string& name, int32_t eventId, bool stopWithFade)
{
    if (sounds_ == nullptr || !sounds_->HasSoundPool() || eventId == lastSeekEventId)
    {
        return false;
    }
    if (!IsPlainSoundName(name))
    {
        dbTracef("NIS -- sound '%s' refused: not a plain relative name\n", name.c_str());
        return false;
    }
    const Stream* stream = GetStream();
    const auto* info =
        stream != nullptr ? dynamic_cast<const SoundStreamInfo*>(stream->GetInfo()) : nullptr;
    const std::string group =
        info != nullptr && !info->groupName.empty() ? info->groupName : std::string(kDefaultGroup);
    const uint32_t handle = sounds_->StartSound(name, group);
    // Handle 0 means nothing started. The list is still untouched here, so an older sound of the
    // same event plays on.
    if (handle == 0)
    {
        return false;
    }
    auto at = std::lower_bound(playing_.begin(), playing_.end(), eventId, LessById);
    if (at != playing_.end() && at->eventId == eventId)
    {
        // One event never plays two sounds: the older one goes first.
        sounds_->ReturnSound(at->handle, SoundServices::kStopAtOnce);
        // `erase` answers the position after the removed entry, which is still the sorted place
        // for the insertion below.
        at = playing_.erase(at);
    }
    playing_.insert(at, PlayingSound{eventId, handle, stopWithFade});
    return true;
}

bool SoundInstance::PlayMusic(const std::string& name, bool keep)
{
    if (sounds_ == nullptr || !sounds_->HasMusic())
    {
        return false;
    }
    if (!IsPlainSoundName(name))
    {
        dbTracef("NIS -- music '%s' refused: not a plain relative name\n", name.c_str());
        return false;
    }
    if (!sounds_->PlayMusic(name, kMusicFadeIn, kMusicFadeOut))
    {
        return false;
    }
    musicState = keep ? 1 : 2;
    return true;
}

void SoundInstance::StopAll(bool fromRelease)
{
    // Cleared even without an audio library, so that `PlaySound` accepts that event again.
    lastSeekEventId = 0;
    if (sounds_ != nullptr && sounds_->HasSoundPool())
    {
        for (const PlayingSound& sound : playing_)
        {
            const bool fade = fromRelease && sound.stopWithFade;
            sounds_->ReturnSound(sound.handle,
                                 fade ? SoundServices::kStopWithFade : SoundServices::kStopAtOnce);
        }
        playing_.clear();
    }
    // Kept music (state 1) plays on and its state stays 1.
    if (sounds_ != nullptr && sounds_->HasMusic() && musicState == 2)
    {
        sounds_->StopMusic(kMusicStopFadeIn, kMusicStopFadeOut);
        musicState = 0;
    }
}

uint32_t SoundInstance::FindPlayingContainer(int32_t eventId) const
{
    const auto at = std::lower_bound(playing_.begin(), playing_.end(), eventId, LessById);
    return at != playing_.end() && at->eventId == eventId ? at->handle : 0;
}
}  // namespace NIS
