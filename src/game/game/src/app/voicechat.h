#pragma once

// The application's side of voice chat: what the Steam client records (its capture source) and
// playing the voice of other players. There is no microphone: the client captures a synthetic
// tone, or the wave file the switch "voicesource" names, played in a loop. The playback hears
// the voice-chat events of the network layer and plays each remote talker's decoded voice
// through the audio library's voice streams (silent while the library does not run). Main
// thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shared/network/core/listener.h"

// The capture source from a wave file's bytes: its channels mixed to one; false with the
// reason in `error` (the source as it was) for a file the audio library does not read.
bool SetVoiceSourceFromWave(const std::vector<uint8_t>& bytes, std::string& error);
// The capture source from the wave file at `path` on disk (at most murmel::kMaxWaveFileBytes);
// false with the reason in `error`, the source as it was.
bool SetVoiceSourceFromFile(const std::string& path, std::string& error);
// Reads the switch "voicesource" (a path on disk) into the capture source; without it the
// client keeps the tone. A file that cannot be read is traced and leaves the tone; false then.
bool ConfigureVoiceSource();

class VoiceChatPlayback final : public Net::VoiceChatListener
{
public:
    // A talker counts as talking this long after his last voice arrived.
    static constexpr int64_t kTalkingHoldMs = 500;
    using Clock = std::function<int64_t()>;

    // `clock` gives milliseconds (empty: the platform's clock).
    explicit VoiceChatPlayback(Clock clock = {});
    ~VoiceChatPlayback() override;
    VoiceChatPlayback(const VoiceChatPlayback&) = delete;
    VoiceChatPlayback& operator=(const VoiceChatPlayback&) = delete;

    // The one the network start-up made; null without one.
    static VoiceChatPlayback* Instance();

    void OnVoiceChatEvent(const Net::VoiceChatEvent& event) override;

    // Samples heard from a talker since he became one (0 for anyone else).
    int64_t GetHeardSamples(uint64_t userId) const;
    // Whether voice of the talker arrived within the last kTalkingHoldMs.
    bool IsTalking(uint64_t userId) const;

private:
    struct Talker
    {
        int64_t heardSamples = 0;
        int64_t lastVoiceMs = 0;
    };
    Clock m_clock;
    std::map<uint64_t, Talker> m_talkers;
};
