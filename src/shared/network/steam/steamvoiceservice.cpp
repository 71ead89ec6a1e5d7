/*
 * Moves voice between the Steam client and the game's listeners. The first registered talker
 * starts Steam's recording and the last one to leave stops it; in between, CaptureVoice fetches
 * compressed voice and marks the local player as talking, and UpdateTalking clears that mark after
 * a silence. In the other direction SubmitVoiceForPlayer checks the sender's mute state, decodes
 * the packet into the shared m_buffer and raises the samples as an event. Calls that submit voice
 * must not overlap, since that buffer has no lock of its own.
 */
#include "shared/network/steam/steamvoiceservice.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamuser.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/voiceevents.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
OwnedJob SteamVoiceService::Initialise()
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    std::string value;
    // The option counts by its presence: the text put in value is not looked at. Without a manager
    // voice stays enabled.
    m_voiceDisabled = manager != nullptr && manager->GetOption(kNoVoiceOption, value);
    if (m_voiceDisabled)
    {
        dbTracef("SteamVoiceService::Initialise : voice is disabled (%s)", kNoVoiceOption);
    }
    return nullptr;
}

void SteamVoiceService::UpdateTalking()
{
    // Unsigned: the millisecond clock wraps.
    if (m_talking && NetworkClock::Now() - m_lastVoiceMs >= kTalkingHoldMs)
    {
        m_talking = false;
    }
}

// Pass `out` empty: when there is nothing to capture it returns without touching it, and a failed
// or short read clears it.
void SteamVoiceService::CaptureVoice(std::vector<uint8_t>& out)
{
    ISteamUser* user = SteamUser();
    if (m_voiceDisabled || user == nullptr)
    {
        return;
    }
    uint32_t available = 0;
    if (user->GetAvailableVoice(&available) != k_EVoiceResultOK || available == 0)
    {
        return;
    }
    out.resize(available);
    uint32_t written = 0;
    if (user->GetVoice(true, out.data(), available, &written) != k_EVoiceResultOK ||
        written != available)
    {
        out.clear();
        return;
    }
    // The time is stored before the flag, so that UpdateTalking on another thread does not see a
    // new talking state beside an old time and end it at once.
    m_lastVoiceMs = NetworkClock::Now();
    m_talking = true;
}

int32_t SteamVoiceService::MuteStateOf(uint64_t userId) const
{
    const VoiceInterface* logic = m_logic;
    if (logic == nullptr)
    {
        NetworkManagerInternal* manager = NetworkManagerInternal::Get();
        logic = manager != nullptr ? manager->GetVoiceInterface() : nullptr;
    }
    return logic != nullptr ? logic->GetMuteState(userId) : VoiceInterface::kNotMuted;
}

// Voice from a muted sender is dropped without an event, before any decoding. A packet that cannot
// be decoded raises a VoiceReceivedEvent with false instead.
void SteamVoiceService::SubmitVoiceForPlayer(uint64_t userId, const std::vector<uint8_t>& voice)
{
    if (MuteStateOf(userId) != VoiceInterface::kNotMuted)
    {
        return;
    }
    ISteamUser* user = SteamUser();
    if (user == nullptr)
    {
        return;
    }
    const uint32_t sampleRate = user->GetVoiceOptimalSampleRate();
    const auto decompress = [&](uint32_t& written)
    {
        return user->DecompressVoice(voice.data(), static_cast<uint32_t>(voice.size()),
                                     m_buffer.data(), GetBufferBytes(), &written, sampleRate);
    };
    uint32_t written = 0;
    EVoiceResult result = decompress(written);
    // Steam reports the size it needs in `written`, so one retry with a larger buffer is enough.
    // At 24,000 Hz the limit is 48,000 bytes: a packet needing 10,000 grows the buffer to 5,000
    // samples, one needing 50,000 is refused.
    if (result == k_EVoiceResultBufferTooSmall)
    {
        // One packet never holds more than a second of voice: a larger one is refused rather
        // than given a buffer of the size it asks for.
        if (written > MaxDecodedBytes(sampleRate))
        {
            dbTracef(
                "SteamVoiceService::SubmitVoiceForPlayer : packet decodes to %u bytes, more "
                "than one second (%u), dropped",
                written, MaxDecodedBytes(sampleRate));
            VoiceReceivedEvent dropped(false, userId);
            ListenerRegistry::Dispatch(dropped);
            return;
        }
        dbTracef(
            "SteamVoiceService::SubmitVoiceForPlayer : realloc m_UncompBuffer. old[%d], "
            "new[%d]",
            static_cast<int>(GetBufferBytes()), static_cast<int>(written));
        // Rounds up to whole 16-bit samples, so an odd byte count still fits.
        m_buffer.assign((written + 1) / 2, 0);
        result = decompress(written);
    }
    // The size check also protects the copy below, which reads written / 2 samples from m_buffer.
    if (result != k_EVoiceResultOK || written > GetBufferBytes())
    {
        dbTracef(
            "SteamVoiceService::SubmitVoiceForPlayer : iSteamUser->DecompressVoice() failed. "
            "result[%d]",
            static_cast<int>(result));
        VoiceReceivedEvent failed(false, userId);
        ListenerRegistry::Dispatch(failed);
        return;
    }
    VoiceReceivedEvent received(true, userId);
    received.sampleRate = sampleRate;
    // Copies just this packet's samples: 4,096 bytes give 2,048, and what an earlier, longer
    // packet left behind them stays out.
    received.pcm.assign(m_buffer.begin(), m_buffer.begin() + written / 2);
    ListenerRegistry::Dispatch(received);
}

// Answers for the local user alone; another user's id gives false even while that user's voice
// arrives.
bool SteamVoiceService::IsTalking(uint64_t userId)
{
    ISteamUser* user = SteamUser();
    return user != nullptr && user->GetSteamID().ToUint64() == userId && m_talking;
}

void SteamVoiceService::GetTalkers(std::vector<uint64_t>& out)
{
    std::lock_guard lock(m_talkerMutex);
    out = m_talkers;
}

bool SteamVoiceService::RegisterTalker(uint64_t userId)
{
    bool first = false;
    {
        std::lock_guard lock(m_talkerMutex);
        if (std::find(m_talkers.begin(), m_talkers.end(), userId) != m_talkers.end())
        {
            return false;
        }
        m_talkers.push_back(userId);
        // Only the step from no talkers to one starts recording. A duplicate has already returned
        // false, so it cannot start it again.
        first = m_talkers.size() == 1;
    }
    ISteamUser* user = SteamUser();
    if (first && !m_voiceDisabled && user != nullptr)
    {
        user->StartVoiceRecording();
    }
    return true;
}

bool SteamVoiceService::UnregisterTalker(uint64_t userId)
{
    bool last = false;
    {
        std::lock_guard lock(m_talkerMutex);
        const auto found = std::find(m_talkers.begin(), m_talkers.end(), userId);
        if (found == m_talkers.end())
        {
            return false;
        }
        m_talkers.erase(found);
        last = m_talkers.empty();
    }
    if (last)
    {
        if (ISteamUser* user = SteamUser())
        {
            user->StopVoiceRecording();
        }
        // Takes back the speaking mark shown in Steam, as nobody is left to hear the player.
        SetSpeaking(false);
    }
    // Dispatched after m_talkerMutex is released: the mutex is not recursive, so a listener
    // calling GetTalkers under it would deadlock.
    VoicePlayerLeftEvent left(userId);
    ListenerRegistry::Dispatch(left);
    return true;
}

void SteamVoiceService::SetSpeaking(bool speaking)
{
    ISteamUser* user = SteamUser();
    ISteamFriends* friends = SteamFriends();
    if (user != nullptr && friends != nullptr)
    {
        friends->SetInGameVoiceSpeaking(user->GetSteamID(), speaking);
    }
}
}  // namespace Net
