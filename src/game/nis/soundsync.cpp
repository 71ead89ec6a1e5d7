/*
 * Paces a cinematic by one of its own sound events: it picks that event, hands it to the sound
 * executor and turns the sound's play cursor into frame times. FindMasterSound stores the stream
 * and event ids and rearms the stall watch, so for a new cinematic it has to run before
 * ApplyToExecutor and FollowMaster. FollowMaster reads the cursor through Refresh and adds up how
 * long it stands still.
 */
#include "game/nis/soundsync.h"

#include <algorithm>
#include <cmath>

#include "engine/debug/trace.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/executors/streamexecutor.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streams/streaminfos.h"

namespace NIS
{
void SoundSync::FindMasterSound()
{
    Reset();
    lastCursor_ = -1.0f;
    standingFor_ = 0.0f;
    stalled_ = false;
    const Cinematic* cinematic = player_ ? player_->GetCinematic() : nullptr;
    if (!cinematic)
    {
        return;
    }
    const Dictionary::Key soundKind = StreamKindKey(StreamKind::Sound);
    const Cinematic::StreamList* sounds = nullptr;
    for (const Cinematic::KindList& list : cinematic->GetKindLists())
    {
        if (list.first == soundKind)
        {
            sounds = &list.second;
            break;
        }
    }
    if (!sounds || sounds->empty())
    {
        return;
    }
    masterStreamId_ = 0;
    masterEventId_ = 0;
    for (const Stream* stream : *sounds)
    {
        const auto* info =
            stream ? dynamic_cast<const SoundStreamInfo*>(stream->GetInfo()) : nullptr;
        if (!info || info->groupName != "NIS")
        {
            continue;
        }
        const Controller* controller = info->GetController(0);
        const Channel* channel = controller ? controller->GetChannel() : nullptr;
        const auto* first = channel ? dynamic_cast<const EventSound*>(channel->GetKey(0)) : nullptr;
        if (!first)
        {
            return;  // an empty or foreign first event ends the search
        }
        // The comparison is exact: a stream whose first event starts at 0.02 is passed over and
        // the search goes on with the next one.
        if (first->GetTime() == 0.0f)
        {
            masterStreamId_ = stream->GetId();
            masterEventId_ = first->GetId();
            dbInternal::TimeStampedTracef("NIS master sound event found.  We will sync to that.");
            return;
        }
    }
}

void SoundSync::ApplyToExecutor()
{
    if (!HasMaster() || !player_)
    {
        return;
    }
    if (auto* source = dynamic_cast<MasterSoundSource*>(
            player_->GetExecutor(StreamKindKey(StreamKind::Sound))))
    {
        source->StartMasterSound(masterStreamId_, masterEventId_);
    }
}

bool SoundSync::Refresh()
{
    // Cleared first, so that a failed read leaves -1 and invalid instead of the previous frame's
    // position.
    Reset();
    if (!HasMaster() || !player_)
    {
        return false;
    }
    const Dictionary::Key soundKind = StreamKindKey(StreamKind::Sound);
    const auto* source = dynamic_cast<const MasterSoundSource*>(player_->GetExecutor(soundKind));
    const StreamInstance* instance = player_->GetInstance(soundKind, masterStreamId_);
    float seconds = 0.0f;
    if (!source || !instance || !source->GetPlayCursor(*instance, masterEventId_, seconds))
    {
        return false;
    }
    soundTime_ = seconds;
    soundTimeValid_ = true;
    return true;
}

void SoundSync::Reset()
{
    soundTime_ = -1.0f;
    soundTimeValid_ = false;
}

void SoundSync::Clear()
{
    Reset();
    masterStreamId_ = 0;
    masterEventId_ = 0;
}

bool SoundSync::FollowMaster(float clockSeconds, float& seconds)
{
    if (stalled_ || !Refresh())
    {
        return false;
    }
    // Any change counts as movement, a jump backwards too. lastCursor_ starts at -1, so a first
    // reading of 0 also counts.
    if (soundTime_ != lastCursor_)
    {
        lastCursor_ = soundTime_;
        standingFor_ = 0.0f;
    }
    else if (std::isfinite(clockSeconds) && clockSeconds > 0.0f)
    {
        // With frames of 0.25 s, the fourth in a row without movement brings this to 1.0 and gives
        // the master up. Frames with a zero, negative or non-finite clock add nothing.
        standingFor_ += clockSeconds;
        if (standingFor_ >= kStallSeconds)
        {
            stalled_ = true;
            dbTracef("NIS -- master sound stalled at %.3f s; following the frame clock\n",
                     static_cast<double>(soundTime_));
            return false;
        }
    }
    // Refresh has succeeded, so player_ is not null here. A sound at 5.5 s with the player at 5.25
    // gives 0.25; a sound behind the player gives 0, and the picture waits for it.
    seconds = std::max(0.0f, soundTime_ - player_->GetElapsedTime());
    return true;
}
}  // namespace NIS
