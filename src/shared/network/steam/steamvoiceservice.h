#pragma once

// The voice service over Steam: it records the local player with the Steam client while there
// are talkers to speak with, hands the compressed voice to the network thread for the sessions,
// decodes the voice peers send and raises it as a VoiceReceivedEvent, tracks whether the local
// player is talking and tells Steam whether the player speaks in game. The switch "-novoice"
// turns recording off.
//
// Threads: the network thread captures (CaptureVoice); registration and submission run under
// the session manager's lock; UpdateTalking runs on the main thread. The talking state is
// atomic, the talker list has its own lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/network/core/serviceinterface.h"

namespace Net
{
class VoiceInterface;

class SteamVoiceService final : public VoiceService
{
public:
    static constexpr uint32_t kInitialBufferBytes = 8192;
    // Talking ends once this long passed without captured voice.
    static constexpr uint32_t kTalkingHoldMs = 500;
    static constexpr const char* kNoVoiceOption = "-novoice";

    SteamVoiceService() : m_buffer(kInitialBufferBytes / sizeof(int16_t)) {}

    // The voice logic asked for mutes before voice is decoded; by default the network
    // manager's voice object.
    void SetVoiceLogic(const VoiceInterface* logic) { m_logic = logic; }
    bool IsVoiceDisabled() const { return m_voiceDisabled; }
    uint32_t GetBufferBytes() const { return static_cast<uint32_t>(m_buffer.size() * 2); }
    // The most one packet may decode to: one second at the sample rate.
    static uint32_t MaxDecodedBytes(uint32_t sampleRate) { return sampleRate * 2; }

    // VoiceService
    OwnedJob Initialise() override;
    void UpdateTalking() override;
    void CaptureVoice(std::vector<uint8_t>& out) override;
    void SubmitVoiceForPlayer(uint64_t userId, const std::vector<uint8_t>& voice) override;
    bool IsTalking(uint64_t userId) override;
    bool IsSystemMuted(uint64_t /*userId*/) override { return false; }
    void SetTalkerMuted(uint64_t /*userId*/, bool /*muted*/) override {}
    void GetTalkers(std::vector<uint64_t>& out) override;
    bool RegisterTalker(uint64_t userId) override;
    bool UnregisterTalker(uint64_t userId) override;
    void SetSpeaking(bool speaking) override;

private:
    // The voice logic's mute state of the sender (0 without voice logic).
    int32_t MuteStateOf(uint64_t userId) const;

    std::atomic<bool> m_voiceDisabled = false;
    std::vector<int16_t> m_buffer;  // decoded voice; grows up to MaxDecodedBytes, never shrinks
    std::mutex m_talkerMutex;       // guards m_talkers
    std::vector<uint64_t> m_talkers;
    std::atomic<uint32_t> m_lastVoiceMs = 0;
    std::atomic<bool> m_talking = false;
    const VoiceInterface* m_logic = nullptr;
};
}  // namespace Net
