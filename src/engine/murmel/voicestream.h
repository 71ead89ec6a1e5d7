#pragma once

// Voice chat playback: one stream per remote talker, fed with the talker's decoded voice (mono
// 16-bit PCM) as it arrives. With a sound device each stream is a source of its own that
// plays its queue; without one the voice plays on the frame clock of the library's updates
// (what is queued drains at its rate). A stream holds at most kMaxVoiceBacklogSeconds of voice
// not yet played: more is dropped, so a talker who falls behind is not heard ever later. Main
// thread only; streams need the library running and end with it.

#include <cstddef>
#include <cstdint>

namespace murmel
{
inline constexpr double kMaxVoiceBacklogSeconds = 1.0;

// Queues the talker's voice (starting his stream); false while the library does not run, for
// no samples, a rate outside 8 to 192 kHz, voice beyond the backlog or a device that refuses.
bool playVoiceStream(uint64_t talker, const int16_t* samples, size_t count, int32_t sampleRate);
void stopVoiceStream(uint64_t talker);

struct VoiceStreamState
{
    bool onDevice = false;
    int64_t queuedSamples = 0;    // every sample the stream took
    double pendingSeconds = 0.0;  // queued, not played yet
};
// False when the talker has no stream.
bool getVoiceStream(uint64_t talker, VoiceStreamState& out);
size_t voiceStreamCount();

// The library's own calls: its update advances the streams, its shutdown ends them.
void advanceVoiceStreams(float dt);
void releaseVoiceStreams();
}  // namespace murmel
